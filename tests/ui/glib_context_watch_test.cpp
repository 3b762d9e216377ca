// GLib's default context served on the test's main thread through the watch: a descriptor made ready by
// another thread, and a time-out falling due, wake the loop and are dispatched on the main thread by the next
// serve; with nothing due the watch stays asleep.
#include "ui/accessibility/glib_context_watch.h"

#include <glib-unix.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using quorvel_ui::GlibContextWatch;

class CountedWakes {
public:
    void wake() {
        {
            const std::lock_guard lock(mutex);
            ++count;
        }
        woken.notify_all();
    }
    // True once `wanted` wakes in all have come.
    bool wait_for(int wanted, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex);
        return woken.wait_for(lock, limit, [&] { return count >= wanted; });
    }
    int so_far() {
        const std::lock_guard lock(mutex);
        return count;
    }

private:
    std::mutex mutex;
    std::condition_variable woken;
    int count = 0;
};

struct Dispatched {
    int calls = 0;
    std::thread::id thread;
    std::chrono::steady_clock::time_point when;
};

gboolean record(gpointer data) {
    auto* dispatched = static_cast<Dispatched*>(data);
    ++dispatched->calls;
    dispatched->thread = std::this_thread::get_id();
    dispatched->when = std::chrono::steady_clock::now();
    return G_SOURCE_REMOVE;
}

gboolean record_descriptor(gint, GIOCondition, gpointer data) {
    return record(data);
}

TEST(GlibContextWatch, ADescriptorReadyFromAnotherThreadWakesTheLoopAndIsDispatchedOnTheMainThread) {
    CountedWakes wakes;
    GlibContextWatch watch([&] { wakes.wake(); });
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    Dispatched dispatched;
    g_unix_fd_add(ends[0], G_IO_IN, record_descriptor, &dispatched);
    // A source added on the main thread is watched from the next serve that says so. Adding a descriptor also
    // signals GLib's wake-up: a watch already polling reports it once (as it must when another thread adds
    // one), unless that serve took the poll back first.
    EXPECT_FALSE(watch.serve(true));
    if (wakes.wait_for(1, 300ms)) {
        EXPECT_FALSE(watch.serve(false));
    }
    const int settled = wakes.so_far();
    ASSERT_LE(settled, 1);
    EXPECT_FALSE(wakes.wait_for(settled + 1, 300ms)) << "woken with nothing due";
    EXPECT_FALSE(watch.serve(false));

    std::thread([&] { ASSERT_EQ(write(ends[1], "x", 1), 1); }).join();
    ASSERT_TRUE(wakes.wait_for(settled + 1, 10s));
    EXPECT_TRUE(watch.serve(false));
    EXPECT_EQ(dispatched.calls, 1);
    EXPECT_EQ(dispatched.thread, std::this_thread::get_id());
    // Removing the source changes what is polled, which GLib signals once; then the watch sleeps again.
    if (wakes.wait_for(settled + 2, 300ms))
        watch.serve(false);
    EXPECT_FALSE(wakes.wait_for(settled + 3, 300ms)) << "woken again and again";
    close(ends[0]);
    close(ends[1]);
}

TEST(GlibContextWatch, ATimeOutIsDispatchedOnceDueAndNotBefore) {
    CountedWakes wakes;
    GlibContextWatch watch([&] { wakes.wake(); });
    Dispatched dispatched;
    const auto added = std::chrono::steady_clock::now();
    const guint source = g_timeout_add(100, record, &dispatched);
    watch.serve(true);
    // A wake before the time-out is due (GLib's wake-up, left signalled by an earlier user of the context)
    // is served and dispatches nothing.
    for (int seen = 0; dispatched.calls == 0 && std::chrono::steady_clock::now() - added < 10s;) {
        if (wakes.wait_for(seen + 1, 1s)) {
            seen = wakes.so_far();
            watch.serve(false);
        }
    }
    if (dispatched.calls == 0)
        g_source_remove(source);
    ASSERT_EQ(dispatched.calls, 1);
    EXPECT_GE(dispatched.when - added, 90ms);
    EXPECT_EQ(dispatched.thread, std::this_thread::get_id());
}

} // namespace

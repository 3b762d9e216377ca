// The split GLib iteration: prepare, query, check and dispatch on the main thread, the poll on the watching
// thread; pairs with glib_context_watch.h.
#include "ui/accessibility/glib_context_watch.h"

#include <glib.h>

#include <cerrno>
#include <poll.h>
#include <stdexcept>

namespace quorvel_ui {

// Runs GLib's main context in two halves that pass one wait back and forth. hand_over prepares the
// context on the main thread and publishes the descriptors and time-out as Waiting; watch polls a
// copy, stores the readiness, sets Ready and calls the wake function. serve then takes the wait
// back, checks and dispatches it, and hands over the next. The mutex guards the phase and the
// published wait, while `descriptors`, `prepared` and `max_priority` stay with the main thread.
GlibContextWatch::GlibContextWatch(std::function<void()> wake_loop)
    : wake(std::move(wake_loop)), context(g_main_context_default()) {
    if (!g_main_context_acquire(context))
        throw std::runtime_error("GLib's main context belongs to another thread.");
    watcher = std::thread([this] { watch(); });
    hand_over();
}

GlibContextWatch::~GlibContextWatch() {
    {
        const std::lock_guard lock(mutex);
        // Set before the wake-up, so that the watcher finds it when its poll returns and does not
        // go on to another wait.
        quit = true;
    }
    phase_changed.notify_all();
    // Ends a poll in progress: the context's own wake-up descriptor is among those polled.
    g_main_context_wakeup(context);
    watcher.join();
    g_main_context_release(context);
}

bool GlibContextWatch::serve(bool changed) {
    {
        const std::lock_guard lock(mutex);
        if (phase != Phase::Ready && !changed)
            return false;
    }
    take_back();
    const bool dispatched = dispatch();
    hand_over();
    return dispatched;
}

void GlibContextWatch::take_back() {
    std::unique_lock lock(mutex);
    if (phase == Phase::Waiting) {
        // Tells the watcher that the main thread is already here, so this end of the poll needs no
        // wake.
        interrupted = true;
        g_main_context_wakeup(context);
        phase_changed.wait(lock, [this] { return phase != Phase::Waiting; });
    }
    if (phase == Phase::Ready)
        descriptors = waited;
    phase = Phase::Idle;
    interrupted = false;
}

bool GlibContextWatch::dispatch() {
    if (!prepared)
        return false;
    prepared = false;
    if (!g_main_context_check(context, max_priority, descriptors.data(),
                              static_cast<gint>(descriptors.size())))
        return false;
    g_main_context_dispatch(context);
    return true;
}

void GlibContextWatch::hand_over() {
    const bool due = g_main_context_prepare(context, &max_priority);
    gint timeout = -1;
    // The query returns how many descriptors it needs even when the array is too small: with an
    // empty array and 3 needed, the first turn only resizes to 3 and the second fills them.
    for (;;) {
        const gint count = g_main_context_query(context, max_priority, &timeout, descriptors.data(),
                                                static_cast<gint>(descriptors.size()));
        const bool fitted = static_cast<std::size_t>(count) <= descriptors.size();
        descriptors.resize(static_cast<std::size_t>(count));
        if (fitted)
            break;
    }
    for (GPollFD& descriptor : descriptors)
        descriptor.revents = 0;
    prepared = true;
    {
        const std::lock_guard lock(mutex);
        waited = descriptors;
        // A source already due makes the poll return at once, so it is dispatched on the next
        // pass.
        waited_timeout_ms = due ? 0 : timeout;
        phase = Phase::Waiting;
    }
    phase_changed.notify_all();
}

void GlibContextWatch::watch() {
    std::unique_lock lock(mutex);
    for (;;) {
        phase_changed.wait(lock, [this] { return quit || phase == Phase::Waiting; });
        if (quit)
            return;
        std::vector<GPollFD> polled = waited;
        const int timeout = waited_timeout_ms;
        lock.unlock();
        // GPollFD has pollfd's layout on Unix (GLib's own poll is poll(2) over the same array).
        static_assert(sizeof(GPollFD) == sizeof(pollfd));
        int result;
        do
            result = poll(reinterpret_cast<pollfd*>(polled.data()), polled.size(), timeout);
        while (result < 0 && errno == EINTR);
        lock.lock();
        if (quit)
            return;
        waited = std::move(polled);
        phase = Phase::Ready;
        // Read before unlocking, since take_back clears it as soon as it gets the mutex.
        const bool asked = interrupted;
        lock.unlock();
        phase_changed.notify_all();
        if (!asked)
            wake();
        lock.lock();
    }
}

} // namespace quorvel_ui

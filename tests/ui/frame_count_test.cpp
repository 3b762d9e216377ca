// The frames the window session draws, counted: this test program defines SDL_GL_SwapWindow itself, keeps
// each frame's pixels and passes the call on to SDL's, so the session under test is the one users run. An
// idle window draws nothing until something changes, what it last drew is what a fresh frame shows, and an
// animated progress bar keeps drawing until its animation ends. Other tests' windows on the same X server
// may send this one events (exposures) that rightly cost a frame; quiet stretches are told apart by
// watching the window's events.
#include "tests/ui/session_support.h"
#include "tests/web/web_test_support.h"

#include "official_website.h"
#include "web/test_seam.h"

#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <thread>
#include <vector>

namespace {

std::atomic<int> frames{0};
std::mutex last_frame_mutex;
std::vector<std::uint8_t> last_frame;

} // namespace

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    using Swap = void (*)(SDL_Window*);
    using ReadPixels = void (*)(int, int, int, int, unsigned, unsigned, void*);
    static const auto sdl_swap = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    static const auto read_pixels = reinterpret_cast<ReadPixels>(SDL_GL_GetProcAddress("glReadPixels"));
    constexpr unsigned rgba = 0x1908, bytes = 0x1401; // GL_RGBA, GL_UNSIGNED_BYTE
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    {
        const std::lock_guard lock(last_frame_mutex);
        last_frame.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
        read_pixels(0, 0, width, height, rgba, bytes, last_frame.data());
    }
    ++frames;
    sdl_swap(window);
}

namespace session_test {
namespace {

using namespace std::chrono_literals;
using quorvel_ui::Action;
using quorvel_ui::Status;
using quorvel_ui::StatusKind;
using quorvel_ui::Window;

// Waits until the window has drawn nothing for half a second; false when it is still drawing after 10 s.
bool settled() {
    const auto end = std::chrono::steady_clock::now() + 10s;
    for (int before = frames; std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(500ms);
        const int after = frames;
        if (after == before)
            return true;
        before = after;
    }
    return false;
}

std::vector<std::uint8_t> last_drawn() {
    const std::lock_guard lock(last_frame_mutex);
    return last_frame;
}

// Waits until more than `count` frames have been drawn; false when that takes longer than 10 s.
bool drawn_beyond(int count) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (frames <= count)
        if (std::chrono::steady_clock::now() >= end)
            return false;
        else
            std::this_thread::sleep_for(5ms);
    return true;
}

class FrameCount : public ::testing::Test {
protected:
    FrameCount() {
        quorvel_ui::test_seam::settings().connect_to = {std::string(quorvel_ui::official_website_host) +
                                                        ":443:127.0.0.1:1"};
    }

    // Main thread, in a session: from now on counts the events that reach the window, other than the
    // frame loop's own wakes.
    void watch_events() {
        wake_type = impl.loop_wake.event_type();
        SDL_AddEventWatch(count_event, this);
    }
    void stop_watching() { SDL_DelEventWatch(count_event, this); }

    // The frames drawn in one second in which no event reached the window; none when ten tries in a row
    // all had events.
    std::optional<int> frames_in_a_quiet_second() {
        for (int attempt = 0; attempt < 10; ++attempt) {
            const int events_before = events, frames_before = frames;
            std::this_thread::sleep_for(1s);
            if (events == events_before)
                return frames - frames_before;
        }
        return std::nullopt;
    }

    quorvel_test::SeamSettings seam;
    Window window{L"", true, L""};
    Window::Impl& impl = window.implementation();
    std::atomic<int> events{0};

private:
    // Read before watching: the watch runs inside SDL_PushEvent, which a wake calls with its lock held.
    std::uint32_t wake_type = 0;

    static int count_event(void* test, SDL_Event* event) {
        auto& self = *static_cast<FrameCount*>(test);
        if (event->type != self.wake_type)
            ++self.events;
        return 0;
    }
};

Status ready(const std::wstring& detail) {
    return {StatusKind::ReadyToInstall, L"Begin your adventure", detail, 0, L""};
}

TEST_F(FrameCount, AnIdleWindowDrawsNothingUntilSomethingChanges) {
    std::optional<int> idle_frames;
    bool changed_drawn = false, event_drawn = false;
    std::vector<std::uint8_t> idle_image, fresh_image, changed_image;
    std::jthread driver([&] {
        wait_for_kind(impl, StatusKind::ReadyToInstall);
        on_main([&] { watch_events(); });
        settled();
        idle_frames = frames_in_a_quiet_second();
        idle_image = last_drawn();

        // The same state drawn anew, as a task on the main thread asks for.
        const int before_task = frames;
        on_main([] {});
        drawn_beyond(before_task);
        settled();
        fresh_image = last_drawn();

        // A status from another thread, and an event from the window system, are drawn.
        const int before_status = frames;
        window.publish(ready(L"Something new"));
        changed_drawn = drawn_beyond(before_status);
        settled();
        changed_image = last_drawn();
        SDL_Event exposed{};
        exposed.type = SDL_WINDOWEVENT;
        exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
        exposed.window.windowID = on_main([&] { return SDL_GetWindowID(impl.window); });
        settled();
        const int before_event = frames;
        SDL_PushEvent(&exposed);
        event_drawn = drawn_beyond(before_event);
        on_main([&] {
            stop_watching();
            impl.element("close")->Click();
        });
    });
    EXPECT_EQ(window.run([](Window& owner, Action) { owner.publish(ready(L"Nothing moves")); }), 0);
    driver.join();
    EXPECT_EQ(idle_frames, 0);
    ASSERT_FALSE(idle_image.empty());
    EXPECT_TRUE(idle_image == fresh_image);
    // The pixels kept are the frame's own: the new detail shows in them.
    EXPECT_FALSE(changed_image == idle_image);
    EXPECT_TRUE(changed_drawn);
    EXPECT_TRUE(event_drawn);
}

TEST_F(FrameCount, AnAnimatedProgressBarKeepsDrawingUntilItStops) {
    std::binary_semaphore animated{0};
    bool kept_drawing = false, stopped = false;
    std::jthread driver([&] {
        // The first check shows a moving bar with nothing else happening.
        wait_until([&] { return impl.busy && impl.current_kind == StatusKind::Checking; });
        const int start = frames;
        kept_drawing = drawn_beyond(start + 30);
        animated.release();
        wait_for_kind(impl, StatusKind::ReadyToInstall);
        stopped = settled();
        on_main([&] { impl.element("close")->Click(); });
    });
    EXPECT_EQ(window.run([&](Window& owner, Action) {
        animated.acquire();
        owner.publish(ready(L"Done"));
    }),
              0);
    driver.join();
    EXPECT_TRUE(kept_drawing);
    EXPECT_TRUE(stopped);
}

} // namespace
} // namespace session_test

// The launcher window's frame loop: events to the document, the main thread's tasks, the pending slots
// applied through the presenters, and a frame drawn only when something changed or the document animates;
// in between the loop sleeps in SDL until an event, a wake (ui/loop_wake.h) or the next due update. Pairs
// with ui/window_session.cpp (which runs it) and ui/window_impl.h.
#include "ui/window_impl.h"

#include "platform/window_services.h"
#include "rml/backends/Platform_SDL.h"
#include "rml/core/Context.h"
#include "rml/core/Core.h"
#include "rml/core/SystemInterface.h"
#include "ui/accessibility/accessibility_bridge.h"
#include "ui/display_scale.h"
#include "ui/main_thread_tasks.h"
#include "ui/renderer.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace quorvel_ui {
namespace {

using Clock = std::chrono::steady_clock;

// Frames come at most this often, as when every pass drew and slept this long: an animation runs at the
// display's pace and a burst of pointer motion costs no more than it did.
constexpr double frame_interval = 0.016;
constexpr double never = std::numeric_limits<double>::infinity();

bool is_close_request(const SDL_Event& event, SDL_Window* window) {
    if (event.type == SDL_QUIT)
        return true;
    return event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
           event.window.windowID == SDL_GetWindowID(window);
}

// SDL's time-out for a wait of `seconds`: rounded up, so that the wait never ends before what it waits for.
int timeout_ms(double seconds) {
    if (seconds == never)
        return -1;
    if (seconds <= 0)
        return 0;
    return static_cast<int>(std::min(std::ceil(seconds * 1000.0), static_cast<double>(INT_MAX)));
}

// Seconds from now until `when`, on the steady clock; never for a time that has no deadline.
double seconds_until(Clock::time_point when, bool has_deadline) {
    if (!has_deadline)
        return never;
    return std::chrono::duration<double>(when - Clock::now()).count();
}

} // namespace

void Window::Impl::request_close() {
    if (!busy || closable_while_busy) {
        running = false;
        return;
    }
    refusal = current_kind == StatusKind::InGame
                  ? L"Close the game before closing the launcher."
                  : L"Please wait for the current operation to finish. You can minimise this window.";
    refusal_ends = Clock::now() + refusal_shown_for;
    show_detail();
}

void Window::Impl::show_detail() {
    // A refusal explains a wait; once the window is no longer busy there is none left to explain.
    if (!busy)
        refusal.clear();
    text("status-detail", refusal.empty() ? shown_detail : refusal);
}

bool Window::Impl::apply_slots() {
    bool changed = false;
    if (pending_status) {
        status(*pending_status);
        pending_status.reset();
        changed = true;
    } else if (pending_installation || pending_news || pending_server_state || !pending_images.empty()) {
        changed = true;
    }
    if (pending_installation) {
        show_installation(*pending_installation);
        pending_installation.reset();
    }
    apply_worker_results();
    return changed;
}

void Window::Impl::frame_loop() {
    Rml::SystemInterface* clock = Rml::GetSystemInterface();
    int drawn_width = 0, drawn_height = 0;
    float drawn_ratio = 0;
    bool drawn_maximised = false;
    // On the engine's clock: when the document next needs an update, and when the last frame was drawn.
    double next_update = 0;
    double last_drawn = -never;
    // Something happened since the last drawn frame; and the window can be drawn at all (not minimised).
    bool changed = true;
    bool drawable = true;

    const std::uint32_t wake_event = loop_wake.event_type();
    while (running) {
        if (finished)
            return;
        // What the last pass changed reaches the accessibility bus before the loop sleeps; a click or focus
        // move a client asked for is a change of its own.
        if (accessibility && accessibility->update(*document))
            changed = true;

        // Wait for whatever comes first: an event or wake, the frame a change asks for, the document's next
        // update, or the end of a shown refusal.
        const double now = clock->GetElapsedTime();
        double wait = seconds_until(refusal_ends, !refusal.empty());
        if (drawable)
            wait = std::min(wait,
                            std::max(changed ? 0.0 : next_update - now, last_drawn + frame_interval - now));
        SDL_Event event;
        const int timeout = timeout_ms(wait);
        bool taken = timeout == 0 ? SDL_PollEvent(&event) : SDL_WaitEventTimeout(&event, timeout);
        for (; taken; taken = SDL_PollEvent(&event)) {
            if (event.type == wake_event) {
                loop_wake.taken();
                continue;
            }
            changed = true;
            if (is_close_request(event, window))
                request_close();
            else
                RmlSDL::InputEventHandler(context, window, event);
        }
        if (finished)
            return;
        // The hand-off to the launcher waits on one of these tasks.
        if (main_thread_tasks().run_pending() > 0)
            changed = true;

        {
            const std::lock_guard lock(window_mutex);
            if (apply_slots())
                changed = true;
        }
        if (!refusal.empty() && Clock::now() >= refusal_ends) {
            refusal.clear();
            show_detail();
            changed = true;
        }
        if (come_forward.exchange(false)) {
            if (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED)
                SDL_RestoreWindow(window);
            SDL_RaiseWindow(window);
        }

        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(window, &width, &height);
        const Uint32 flags = SDL_GetWindowFlags(window);
        drawable = width > 0 && height > 0 && !(flags & SDL_WINDOW_MINIMIZED);
        if (!drawable) {
            // Drawn once the window can be seen again.
            changed = true;
            continue;
        }
        const float ratio = std::min(
            {static_cast<float>(width) / 720.0f, static_cast<float>(height) / 600.0f, display_scale(window)});
        const bool maximised = (flags & SDL_WINDOW_MAXIMIZED) != 0;
        if (width != drawn_width || height != drawn_height || ratio != drawn_ratio ||
            maximised != drawn_maximised) {
            round_window_frame(window, 12.0f * ratio);
            drawn_width = width;
            drawn_height = height;
            drawn_ratio = ratio;
            drawn_maximised = maximised;
            changed = true;
        }
        // The last pass after an accepted close draws at once.
        const double before = clock->GetElapsedTime();
        if (!(changed || before >= next_update) || (running && before < last_drawn + frame_interval))
            continue;
        renderer->SetViewport(width, height);
        context->SetDimensions({width, height});
        context->SetDensityIndependentPixelRatio(ratio);
        context->Update();
        const double drawn_at = clock->GetElapsedTime();
        const double delay = context->GetNextUpdateDelay();
        renderer->Clear();
        renderer->BeginFrame();
        context->Render();
        renderer->EndFrame();
        SDL_GL_SwapWindow(window);
        next_update = drawn_at + delay;
        last_drawn = drawn_at;
        changed = false;
    }
}

} // namespace quorvel_ui

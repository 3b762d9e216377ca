// The launcher window's frame loop: events to the document, the main thread's tasks, the pending slots
// applied through the presenters, and a frame drawn when something changed or the document animates.
// Pairs with ui/window_session.cpp (which runs it) and ui/window_impl.h.
#include "ui/window_impl.h"

#include "platform/window_services.h"
#include "rml/backends/Platform_SDL.h"
#include "rml/core/Context.h"
#include "rml/core/Core.h"
#include "rml/core/SystemInterface.h"
#include "ui/display_scale.h"
#include "ui/main_thread_tasks.h"
#include "ui/renderer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace quorvel_ui {
namespace {

constexpr auto pass_pause = std::chrono::milliseconds(16);

bool is_close_request(const SDL_Event& event, SDL_Window* window) {
    if (event.type == SDL_QUIT)
        return true;
    return event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
           event.window.windowID == SDL_GetWindowID(window);
}

} // namespace

void Window::Impl::request_close() {
    if (!busy) {
        running = false;
        return;
    }
    text("status-detail",
         current_kind == StatusKind::InGame
             ? L"Close the game before closing the launcher."
             : L"Please wait for the current operation to finish. You can minimise this window.");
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
    double next_update = 0;
    bool changed = true;

    while (running) {
        if (finished)
            return;

        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            changed = true;
            if (is_close_request(event, window))
                request_close();
            else
                RmlSDL::InputEventHandler(context, window, event);
        }
        // The hand-off to the launcher waits on one of these tasks.
        if (main_thread_tasks().run_pending() > 0)
            changed = true;

        {
            const std::lock_guard lock(window_mutex);
            if (apply_slots())
                changed = true;
        }

        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(window, &width, &height);
        const Uint32 flags = SDL_GetWindowFlags(window);
        if (width <= 0 || height <= 0 || (flags & SDL_WINDOW_MINIMIZED)) {
            changed = true;
        } else {
            const float ratio = std::min({static_cast<float>(width) / 720.0f,
                                          static_cast<float>(height) / 600.0f, display_scale(window)});
            const bool maximised = (flags & SDL_WINDOW_MAXIMIZED) != 0;
            bool draw =
                changed || current_kind != StatusKind::InGame || clock->GetElapsedTime() >= next_update;
            if (width != drawn_width || height != drawn_height || ratio != drawn_ratio ||
                maximised != drawn_maximised) {
                round_window_frame(window, 12.0f * ratio);
                drawn_width = width;
                drawn_height = height;
                drawn_ratio = ratio;
                drawn_maximised = maximised;
                draw = true;
            }
            if (draw) {
                renderer->SetViewport(width, height);
                context->SetDimensions({width, height});
                context->SetDensityIndependentPixelRatio(ratio);
                context->Update();
                const double now = clock->GetElapsedTime();
                const double delay = context->GetNextUpdateDelay();
                renderer->Clear();
                renderer->BeginFrame();
                context->Render();
                renderer->EndFrame();
                SDL_GL_SwapWindow(window);
                next_update = now + delay;
            }
            changed = false;
        }
        std::this_thread::sleep_for(pass_pause);
    }
}

} // namespace quorvel_ui

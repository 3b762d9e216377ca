// Wake events for the frame loop through SDL's own queue, which SDL_WaitEventTimeout watches; pairs with
// ui/loop_wake.h.
#include "ui/loop_wake.h"

#include <SDL.h>

namespace quorvel_ui {

void LoopWake::open(std::uint32_t event_type) {
    const std::lock_guard lock(mutex);
    type = event_type;
    posted = false;
}

void LoopWake::close() {
    const std::lock_guard lock(mutex);
    type = 0;
}

void LoopWake::wake() {
    // Held while pushing, so that close cannot let SDL shut its queue down under a push.
    const std::lock_guard lock(mutex);
    if (type == 0 || posted)
        return;
    SDL_Event event{};
    event.type = type;
    posted = SDL_PushEvent(&event) == 1;
}

void LoopWake::taken() {
    const std::lock_guard lock(mutex);
    posted = false;
}

std::uint32_t LoopWake::event_type() const {
    const std::lock_guard lock(mutex);
    return type;
}

} // namespace quorvel_ui

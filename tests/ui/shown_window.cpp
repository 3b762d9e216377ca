// Reads an X window's state through Xlib; pairs with shown_window.h.
#include "tests/ui/shown_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace session_test {

unsigned long x_window_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL compares this version with its own before filling the structure, so it must be set
    // first.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return info.info.x11.window;
}

bool is_mapped(unsigned long x_window) {
    // A private connection avoids sharing SDL's display between threads.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XWindowAttributes attributes{};
    // IsUnviewable, a mapped window under an unmapped ancestor, also counts as mapped.
    const bool mapped =
        XGetWindowAttributes(display, x_window, &attributes) && attributes.map_state != IsUnmapped;
    XCloseDisplay(display);
    return mapped;
}

} // namespace session_test

// Reads an X window's state through Xlib; pairs with shown_window.h.
#include "tests/ui/shown_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace session_test {

// Turns an SDL window into its X window id, then answers questions about that id over Xlib
// connections that each query opens and closes itself. The bare id is all that passes between the
// steps, so the queries need no SDL state. A connection that cannot be opened reads as not mapped,
// or as empty strings.
unsigned long x_window_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL reads this version to know the struct's layout, so it must be set before the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return info.info.x11.window;
}

bool is_mapped(unsigned long x_window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XWindowAttributes attributes{};
    const bool mapped =
        XGetWindowAttributes(display, x_window, &attributes) && attributes.map_state != IsUnmapped;
    XCloseDisplay(display);
    return mapped;
}

XIdentity identity_of(unsigned long x_window) {
    XIdentity identity;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return identity;
    XClassHint hint{};
    if (XGetClassHint(display, x_window, &hint)) {
        // Copied before Xlib's own strings are freed.
        identity.window_class = std::string(hint.res_name) + "/" + hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    // Two items from offset 0 are the width and height that precede the first picture's pixels.
    if (XGetWindowProperty(display, x_window, XInternAtom(display, "_NET_WM_ICON", False), 0, 2, False,
                           XA_CARDINAL, &type, &format, &items, &remaining, &data) == Success &&
        data && format == 32 && items == 2) {
        // Xlib hands 32-bit items over as longs.
        const auto* size = reinterpret_cast<const long*>(data);
        identity.icon_size = std::to_string(size[0]) + "x" + std::to_string(size[1]);
    }
    // Outside the check, since Xlib can allocate a buffer even for a property that fails it.
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return identity;
}

} // namespace session_test

// Whether the X server shows an SDL window, read on a connection of the test's own. Pairs with
// shown_window.cpp.
#pragma once

#include <string>

struct SDL_Window;

namespace session_test {

// The X window behind an SDL window; 0 when it has none. The thread that runs SDL's events.
unsigned long x_window_of(SDL_Window* window);

// True while that X window is mapped (shown). Any thread.
bool is_mapped(unsigned long x_window);

// What task bars match the window by: its WM_CLASS as "instance/class", and the size of the first picture of
// its _NET_WM_ICON as "WxH" (empty when it has none). Any thread.
struct XIdentity {
    std::string window_class;
    std::string icon_size;
};
XIdentity identity_of(unsigned long x_window);

} // namespace session_test

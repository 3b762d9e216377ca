// The launcher window's icon: the kit's own icon (scripts/kit/make-icon), embedded at build time, for the
// window systems that take a window's icon from the window itself (X11's _NET_WM_ICON). Pairs with
// ui/window_icon.cpp.
#pragma once

struct SDL_Window;

namespace quorvel_ui {

// Gives `window` the embedded icon; a window the icon cannot be given to keeps the desktop's default one.
// Main thread.
void set_window_icon(SDL_Window* window);

} // namespace quorvel_ui

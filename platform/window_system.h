// How SDL's window system comes up for the launcher window on this desktop: under the application's own
// name, with the window system libraries' own log lines kept off standard error, and with a framebuffer
// whose transparent pixels the desktop shows through where it can. Implemented per operating system
// (platform/linux/window_system.cpp). Main thread only.
#pragma once

#include <cstdint>

struct SDL_Window;

namespace quorvel_ui {

// The name desktops know the bootstrapper by: its desktop entry's name, the window's class and app id.
inline constexpr const char* application_id = "com.brevant.tessaryn.bootstrap";

// Initialises SDL's video and event subsystems. SDL_Init's result: 0, or negative with SDL's error text set.
int start_window_system();

// Creates the OpenGL window (SDL_CreateWindow's `flags`) of `width` by `height`, centred on the primary
// display. Its framebuffer has an alpha channel that the desktop composites where it can (Wayland; X11
// under a compositing manager, through a 32-bit visual); otherwise it is opaque. Null with SDL's error
// text set when no window can be made.
SDL_Window* create_window(const char* title, int width, int height, std::uint32_t flags);

} // namespace quorvel_ui

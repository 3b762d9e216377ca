// How SDL's window system comes up for the launcher window on this desktop: under the application's own
// name, with the window system libraries' own log lines kept off standard error. Implemented per operating
// system (platform/linux/window_system.cpp). Main thread only.
#pragma once

namespace quorvel_ui {

// The name desktops know the bootstrapper by: its desktop entry's name, the window's class and app id.
inline constexpr const char* application_id = "com.brevant.tessaryn.bootstrap";

// Initialises SDL's video and event subsystems for a borderless OpenGL window whose pixels outside the
// document's rounded body may be transparent. SDL_Init's result: 0, or negative with SDL's error text set.
int start_window_system();

} // namespace quorvel_ui

// What the launcher window needs from the desktop beyond SDL: the native frame of the borderless window, a
// folder chooser and the browser. Implemented per operating system (platform/linux/window_frame.cpp,
// folder_chooser.cpp, browser.cpp); main thread only, each call blocks until done.
#pragma once

#include <string>

struct SDL_Window;

namespace quorvel_ui {

// Once, right after the window is created and before its OpenGL context: a transparent, shadowed frame where
// the platform offers one.
void decorate_window(SDL_Window* window);

// Whenever the window's pixel size, layout scale or maximised state changed: clips the frame to rounded
// corners of `radius` pixels where the platform offers it (on X11 by shaping the window, so that the
// desktop shows in its corners); a maximised or full-screen window keeps square corners.
void round_window_frame(SDL_Window* window, float radius);

// Lets the user pick an installation folder, starting at `current`. The chosen folder, or an empty string
// when the user cancelled or no chooser is available. Throws the text conversion's std::range_error when
// `current` or the chosen name is not valid text.
std::wstring choose_install_folder(SDL_Window* window, const std::wstring& current);

// Hands a web address to the user's browser; true when the system accepted it for opening, false when no
// opener exists or it failed. Callers may ignore the result.
bool open_url(const std::string& address);

} // namespace quorvel_ui

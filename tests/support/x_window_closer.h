// Closing another process's window the way a window manager does, on the X server named by DISPLAY: the
// window is found by its class and title and sent WM_DELETE_WINDOW, which SDL reports as a close request.
#pragma once

#include <stop_token>
#include <string>

namespace quorvel_test {

// Waits until a top-level window of that WM_CLASS class shows `title`, then asks it to close. Returns false
// when `stop` is requested first or the X server cannot be reached.
bool close_window_when_titled(std::stop_token stop, const std::string& window_class, const std::string& title);

} // namespace quorvel_test

// Closing another process's window the way a window manager does, on the X server named by DISPLAY: the
// window is found by its class and title and sent WM_DELETE_WINDOW, which SDL reports as a close request.
// The title is read as window managers read it, for the other tests that look windows up by it too.
#pragma once

#include <optional>
#include <stop_token>
#include <string>

struct _XDisplay;

namespace quorvel_test {

// The title a top-level window shows: its UTF-8 _NET_WM_NAME, else its WM_NAME.
std::optional<std::string> window_title(_XDisplay* display, unsigned long window);

// Sends the window WM_DELETE_WINDOW, as a window manager's close button does.
void send_delete(_XDisplay* display, unsigned long window);

// Waits until a top-level window of that WM_CLASS class shows `title`, then asks it to close. Returns false
// when `stop` is requested first or the X server cannot be reached.
bool close_window_when_titled(std::stop_token stop, const std::string& window_class,
                              const std::string& title);

} // namespace quorvel_test

// Finds a top-level X window by class and title and sends it WM_DELETE_WINDOW; pairs with x_window_closer.h.
#include "tests/support/x_window_closer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace quorvel_test {
namespace {

// Polls the X server until a wanted window appears, then asks it to close.
// close_window_when_titled() opens its own display connection and has find_window() compare class
// and title of the top-level windows, pausing 50 ms between searches; a match is passed to
// send_delete(). DisplayHandle closes the connection on each way out.
struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

bool has_class(Display* display, ::Window window, const std::string& wanted) {
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint))
        return false;
    // Only the class half of WM_CLASS is compared, not the instance name. Xlib allocates both
    // strings, so both are freed below.
    const bool matches = hint.res_class && wanted == hint.res_class;
    XFree(hint.res_name);
    XFree(hint.res_class);
    return matches;
}

std::optional<::Window> find_window(Display* display, const std::string& window_class,
                                    const std::string& title) {
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return std::nullopt;
    std::optional<::Window> found;
    // Looks at the root's direct children only, where a window sits unless a window manager has
    // put it inside a frame. The first match ends the search.
    for (unsigned int k = 0; k < count && !found; ++k)
        if (has_class(display, children[k], window_class) && window_title(display, children[k]) == title)
            found = children[k];
    XFree(children);
    return found;
}

// Other programs' windows come and go while they are looked at; an error about a window that has just gone
// is no failure of the search (Xlib's default handler would end the process).
int ignore_error(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

void send_delete(Display* display, unsigned long window) {
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 makes Xlib read the data as longs, even where a long has 64 bits.
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    message.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the X server delivers the event to the client that created the
    // window.
    XSendEvent(display, window, False, NoEventMask, &message);
    // XSendEvent only queues the message; without the flush it could stay in the buffer.
    XFlush(display);
}

std::optional<std::string> window_title(Display* display, unsigned long window) {
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // A window without the property also yields Success but no data, hence both checks before
    // falling back to WM_NAME. The length of 1024 counts 32-bit units, so at most 4096 bytes of
    // title are read.
    if (XGetWindowProperty(display, window, net_name, 0, 1024, False, utf8, &type, &format, &count,
                           &remaining, &data) == Success &&
        data) {
        std::string title(reinterpret_cast<const char*>(data), count);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        std::string title(name);
        XFree(name);
        return title;
    }
    return std::nullopt;
}

bool close_window_when_titled(std::stop_token stop, const std::string& window_class,
                              const std::string& title) {
    const DisplayHandle display(XOpenDisplay(nullptr));
    if (!display)
        return false;
    // The handler applies to the whole process, not just this connection, and stays installed
    // after the return.
    XSetErrorHandler(ignore_error);
    while (!stop.stop_requested()) {
        if (const auto window = find_window(display.get(), window_class, title)) {
            send_delete(display.get(), *window);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

} // namespace quorvel_test

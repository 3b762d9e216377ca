// Windows, titles, photographs, clicks and key presses on the X server; pairs with x_screen.h.
#include "tests/e2e/x_screen.h"

#include "rml/viewer/png_writer.h"
#include "tests/support/x_window_closer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>
#include <thread>

namespace quorvel_test {

struct XScreen::Connection {
    Display* display = nullptr;
};

namespace {

// The windows directly below the root, the level where a session without window manager puts them.
std::vector<::Window> top_level_windows(Display* display) {
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    std::vector<::Window> windows;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        windows.assign(children, children + count);
        XFree(children);
    }
    return windows;
}

bool is_shown(Display* display, ::Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// Windows come and go while they are looked at; a request about one that has just gone fails, and is
// answered as a window that is not there rather than by Xlib's default of ending the process.
int ignore_error(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

void Photograph::write_png(const std::string& path) const {
    std::vector<std::uint8_t> rgba;
    rgba.reserve(rgb.size() / 3 * 4);
    for (std::size_t k = 0; k < rgb.size(); k += 3)
        rgba.insert(rgba.end(), {rgb[k], rgb[k + 1], rgb[k + 2], 255});
    rml_viewer::write_png(path, width, height, rgba);
}

XScreen::XScreen() : connection(std::make_unique<Connection>()) {
    // A test watches the screen from several threads, each with a connection of its own.
    static const bool threads_ready = XInitThreads() != 0;
    if (!threads_ready)
        throw std::runtime_error("Xlib cannot be used from several threads.");
    XSetErrorHandler(ignore_error);
    connection->display = XOpenDisplay(nullptr);
    if (!connection->display)
        throw std::runtime_error("The X server named by DISPLAY cannot be reached.");
}

XScreen::~XScreen() {
    XCloseDisplay(connection->display);
}

std::optional<std::string> XScreen::title(unsigned long window) {
    return window_title(connection->display, window);
}

std::optional<pid_t> XScreen::process_of(unsigned long window) {
    Display* display = connection->display;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::optional<pid_t> process;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success &&
        data) {
        if (format == 32 && count == 1)
            process = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return process;
}

std::optional<unsigned long> XScreen::window_of(pid_t process) {
    for (const ::Window window : top_level_windows(connection->display))
        if (is_shown(connection->display, window) && process_of(window) == process)
            return window;
    return std::nullopt;
}

std::optional<unsigned long> XScreen::window_titled(const std::string& wanted) {
    for (const ::Window window : top_level_windows(connection->display))
        if (is_shown(connection->display, window) && title(window) == wanted)
            return window;
    return std::nullopt;
}

std::optional<unsigned long> XScreen::wait_for_window_titled(const std::string& wanted,
                                                             std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        if (const auto window = window_titled(wanted))
            return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

std::optional<Photograph> XScreen::photograph(unsigned long window) {
    Display* display = connection->display;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return std::nullopt;
    // Read from the root window, whose visual is the screen's true colour one, at the window's place: an
    // OpenGL window may have a visual of its own (such as direct colour) whose raw pixels say nothing alone.
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(attributes.width),
                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return std::nullopt;
    Photograph photo{attributes.width, attributes.height, {}};
    photo.rgb.reserve(static_cast<std::size_t>(photo.width) * photo.height * 3);
    for (int y = 0; y < photo.height; ++y)
        for (int x = 0; x < photo.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            photo.rgb.insert(photo.rgb.end(), {static_cast<std::uint8_t>((pixel & image->red_mask) >> 16),
                                               static_cast<std::uint8_t>((pixel & image->green_mask) >> 8),
                                               static_cast<std::uint8_t>(pixel & image->blue_mask)});
        }
    XDestroyImage(image);
    return photo;
}

void XScreen::click(unsigned long window, int x, int y) {
    Display* display = connection->display;
    int root_x = 0, root_y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &root_x, &root_y, &child);
    XTestFakeMotionEvent(display, -1, root_x, root_y, CurrentTime);
    XSync(display, False);
    // The window sees the pointer arrive before the button goes down, as with a real mouse.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

void XScreen::press_key(unsigned long window, const std::string& key) {
    Display* display = connection->display;
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const unsigned int code = XKeysymToKeycode(display, XStringToKeysym(key.c_str()));
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
}

void XScreen::close(unsigned long window) {
    send_delete(connection->display, window);
}

} // namespace quorvel_test

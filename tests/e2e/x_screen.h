// The end-to-end tests' view of the X server named by DISPLAY, as a user sees it: top-level windows found by
// their process or title, their titles (_NET_WM_NAME, else WM_NAME), photographs of what they show, and
// pointer clicks and key presses made by the XTest extension. Pairs with x_screen.cpp.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quorvel_test {

// One window's pixels, rows top first, 3 bytes (red, green, blue) each.
struct Photograph {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    void write_png(const std::string& path) const;
};

// A rectangle in a window's own pixels.
struct Area {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
};

class XScreen {
public:
    // Throws std::runtime_error when the X server cannot be reached.
    XScreen();
    ~XScreen();
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    // The shown top-level window of that process, or the one showing exactly that title.
    std::optional<unsigned long> window_of(pid_t process);
    std::optional<unsigned long> window_titled(const std::string& title);
    std::optional<unsigned long> wait_for_window_titled(const std::string& title,
                                                        std::chrono::milliseconds limit);

    std::optional<std::string> title(unsigned long window);
    std::optional<pid_t> process_of(unsigned long window);
    std::optional<Photograph> photograph(unsigned long window);
    // A left click at a point of the window, through the X server's input.
    void click(unsigned long window, int x, int y);
    // Gives the window the keyboard focus and presses and releases the key of that X key name ("Tab").
    void press_key(unsigned long window, const std::string& key);
    // Asks the window to close, as a window manager's close button does.
    void close(unsigned long window);

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};

// The smallest area holding every pixel inside `within` whose colour `matches` accepts; empty for none.
template <typename Match> Area area_of(const Photograph& photo, const Area& within, Match matches) {
    Area found{within.right, within.bottom, within.left, within.top};
    for (int y = within.top; y < within.bottom; ++y)
        for (int x = within.left; x < within.right; ++x) {
            const std::uint8_t* pixel = &photo.rgb[(static_cast<std::size_t>(y) * photo.width + x) * 3];
            if (matches(pixel[0], pixel[1], pixel[2])) {
                found.left = std::min(found.left, x);
                found.top = std::min(found.top, y);
                found.right = std::max(found.right, x + 1);
                found.bottom = std::max(found.bottom, y + 1);
            }
        }
    return found;
}

} // namespace quorvel_test

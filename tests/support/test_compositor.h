// A compositor of a test's own on an X server of its own, for the tests of what the desktop shows of the
// launcher window: weston with its X11 backend (the pixman renderer, a private XDG_RUNTIME_DIR and socket,
// its protocol traffic logged), whose one output fills the X screen's top left, for Wayland clients; or
// picom as the X server's compositing manager. Pairs with test_compositor.cpp.
#pragma once

#include "tests/platform/bundle_fixture.h"
#include "tests/support/private_x_server.h"

#include "tests/support/child_environment.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quorvel_test {

// What an X screen shows, row by row, as 0xRRGGBB.
struct ScreenPicture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
// The screen of the X server `display` (such as ":5"); empty when it cannot be read.
ScreenPicture screen_of(const std::string& display);

class TestCompositor {
public:
    // weston with an output of `width` by `height` logical pixels at an output scale of `scale`, on an X
    // screen of `dpi`, which weston passes on as its output's physical size.
    struct Weston {
        int width = 840, height = 640, scale = 1, dpi = 96;
    };
    // picom on a white root window.
    struct Picom {};

    // Starts the X server and the compositor and returns once the compositor is at work; for weston,
    // points WAYLAND_DISPLAY and XDG_RUNTIME_DIR at it for this process. Throws std::runtime_error when it
    // cannot start.
    explicit TestCompositor(Weston output);
    explicit TestCompositor(Picom);
    // Stops the compositor and the X server, removes the private folder and gives the environment back.
    ~TestCompositor();
    TestCompositor(const TestCompositor&) = delete;
    TestCompositor& operator=(const TestCompositor&) = delete;

    // What the screen shows now.
    ScreenPicture screen() const { return screen_of(x_server.display()); }
    // The colour the desktop shows where no window lies.
    std::uint32_t desktop() const { return desktop_colour; }
    // weston's socket by its full path, for a client whose XDG_RUNTIME_DIR is another folder.
    std::filesystem::path wayland_socket() const;
    // What the compositor wrote (for weston, every protocol message it received and sent).
    std::string log() const;

    // Pure blue: a window's body that lets any of it through shows a tint of blue.
    static constexpr std::uint32_t weston_desktop = 0x0000ff;

private:
    void start(const std::vector<std::string>& arguments, const EnvironmentChanges& changes);

    PrivateXServer x_server;
    std::filesystem::path folder;
    pid_t compositor = -1;
    std::uint32_t desktop_colour = 0;
    std::optional<EnvironmentVariable> wayland_display, runtime_folder;
};

} // namespace quorvel_test

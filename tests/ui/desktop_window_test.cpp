// What the desktop shows of the launcher window's session, each case under a compositor of its own: on
// Wayland (weston) the corners outside the document's rounded body show the desktop and the body is opaque
// (premultiplied alpha, no blend that leaves it partly transparent), the layout keeps
// 800 by 600 dp at output scales 1 and 2 and the window names itself by the desktop entry's name; on X11
// under a compositing manager (picom) the corners are antialiased like the body, and without one the window
// is shaped, its corners the desktop's own pixels.
#include "tests/platform/bundle_fixture.h"
#include "tests/support/test_compositor.h"
#include "tests/ui/session_support.h"
#include "tests/web/web_test_support.h"

#include "official_website.h"
#include "rml/core/Context.h"
#include "web/test_seam.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

// Mesa's EGL driver, which these sessions load and SDL unloads at shutdown, and SDL 2.26's Wayland backend
// leave blocks that the leak check at exit would report as lost; this program runs without it. The session's
// own leaks are checked in process by window_session_tests.
extern "C" int __lsan_is_turned_off() {
    return 1;
}

namespace session_test {
namespace {

using quorvel_test::ScreenPicture;
using quorvel_test::TestCompositor;
using quorvel_ui::Action;
using quorvel_ui::Window;

// The rectangle a window covers on the screen: the rows and columns with more than `least` pixels unlike the
// desktop (a pointer's sprite has fewer).
struct Area {
    int left = 0, top = 0, width = 0, height = 0;
};
Area area_unlike_desktop(const ScreenPicture& shown, std::uint32_t desktop, int least = 100) {
    std::vector<int> in_column(static_cast<std::size_t>(shown.width)),
        in_row(static_cast<std::size_t>(shown.height));
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x)
            if (shown.at(x, y) != desktop) {
                ++in_column[static_cast<std::size_t>(x)];
                ++in_row[static_cast<std::size_t>(y)];
            }
    const auto span = [least](const std::vector<int>& counts, int& first, int& length) {
        const auto begin = std::find_if(counts.begin(), counts.end(), [least](int n) { return n > least; });
        const auto end = std::find_if(counts.rbegin(), counts.rend(), [least](int n) { return n > least; });
        first = static_cast<int>(begin - counts.begin());
        length = std::max(0, static_cast<int>(counts.rend() - end) - first);
    };
    Area area;
    span(in_column, area.left, area.width);
    span(in_row, area.top, area.height);
    return area;
}

// True when `pixel` lies between `desktop` and `body` in every channel and clearly apart from both: the
// partly covered pixel of an antialiased edge.
bool blended(std::uint32_t pixel, std::uint32_t desktop, std::uint32_t body) {
    bool apart_from_desktop = false, apart_from_body = false;
    for (const int shift : {16, 8, 0}) {
        const int p = static_cast<int>((pixel >> shift) & 0xff),
                  d = static_cast<int>((desktop >> shift) & 0xff),
                  b = static_cast<int>((body >> shift) & 0xff);
        if (p < std::min(d, b) - 2 || p > std::max(d, b) + 2)
            return false;
        apart_from_desktop |= std::abs(p - d) > 16;
        apart_from_body |= std::abs(p - b) > 16;
    }
    return apart_from_desktop && apart_from_body;
}

// What one corner of the window shows, in the square of the corner's radius.
struct Corner {
    bool under_pointer = false;        // weston draws its pointer at the output's top left: not read
    bool outermost_is_desktop = false; // the corner pixel itself
    int blended_pixels = 0;            // partly covered pixels of the rounded edge
};

// Runs a session under the compositor and returns what the screen showed once the window was drawn, with
// its four corners (top left, top right, bottom left, bottom right) and whether the body's centre is the
// window's own. The pixel density and the layout's size in dp come from the session itself.
class DesktopWindowTest : public ::testing::Test {
protected:
    DesktopWindowTest() {
        quorvel_ui::test_seam::settings().connect_to = {std::string(quorvel_ui::official_website_host) +
                                                        ":443:127.0.0.1:1"};
    }

    struct Seen {
        std::string driver;
        int window_width = 0, window_height = 0, pixel_width = 0, pixel_height = 0;
        float layout_width = 0, layout_height = 0;
        Area area;
        std::array<Corner, 4> corners{};
        bool body_shown = false;
        // Pixels of the body, clear of the corners, through which weston's blue desktop shows.
        int tinted_pixels = -1;
    };

    Seen run_window(const std::function<ScreenPicture()>& screen, std::uint32_t desktop) {
        Seen seen;
        Window window{L"", true, L""};
        Window::Impl& impl = window.implementation();
        EXPECT_EQ(window.run([&](Window& owner, Action) {
            on_main([&] {
                seen.driver = SDL_GetCurrentVideoDriver();
                SDL_GetWindowSize(impl.window, &seen.window_width, &seen.window_height);
                SDL_GL_GetDrawableSize(impl.window, &seen.pixel_width, &seen.pixel_height);
                const Rml::Vector2i size = impl.context->GetDimensions();
                const float ratio = impl.context->GetDensityIndependentPixelRatio();
                seen.layout_width = static_cast<float>(size.x) / ratio;
                seen.layout_height = static_cast<float>(size.y) / ratio;
            });
            // The compositor shows a frame once drawn and sent; a few more passes and it is on the screen.
            const auto end =
                std::chrono::steady_clock::now() + quorvel_test::scaled(std::chrono::seconds(20));
            ScreenPicture shown;
            do {
                on_main([] {});
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                shown = screen();
                seen.area = area_unlike_desktop(shown, desktop);
            } while ((seen.area.width != seen.pixel_width || seen.area.height != seen.pixel_height) &&
                     std::chrono::steady_clock::now() < end);
            read_corners(shown, desktop, seen);
            owner.finish(0);
        }),
                  0);
        return seen;
    }

    static void read_corners(const ScreenPicture& shown, std::uint32_t desktop, Seen& seen) {
        const Area& a = seen.area;
        if (a.width < 100 || a.height < 100)
            return;
        const int radius = 12 * seen.pixel_width / std::max(1, seen.window_width);
        const int pointer_size = 24 * seen.pixel_width / std::max(1, seen.window_width);
        seen.body_shown = shown.at(a.left + a.width / 2, a.top + a.height / 2) != desktop;
        seen.tinted_pixels = 0;
        for (int y = a.top; y < a.top + a.height; ++y)
            for (int x = a.left; x < a.left + a.width; ++x) {
                const bool in_corner = (x < a.left + radius || x >= a.left + a.width - radius) &&
                                       (y < a.top + radius || y >= a.top + a.height - radius);
                const std::uint32_t pixel = shown.at(x, y);
                seen.tinted_pixels += !in_corner && (pixel & 0xff) > ((pixel >> 16) & 0xff) + 24;
            }
        for (int k = 0; k < 4; ++k) {
            const bool right = k % 2 == 1, bottom = k >= 2;
            const int corner_x = right ? a.left + a.width - 1 : a.left;
            const int corner_y = bottom ? a.top + a.height - 1 : a.top;
            const int inward_x = right ? -1 : 1, inward_y = bottom ? -1 : 1;
            const std::uint32_t body = shown.at(corner_x + inward_x * radius, corner_y + inward_y * radius);
            Corner& corner = seen.corners[static_cast<std::size_t>(k)];
            corner.under_pointer = corner_x < 3 * pointer_size && corner_y < 3 * pointer_size;
            corner.outermost_is_desktop = shown.at(corner_x, corner_y) == desktop;
            for (int dy = 0; dy < radius; ++dy)
                for (int dx = 0; dx < radius; ++dx)
                    corner.blended_pixels +=
                        blended(shown.at(corner_x + inward_x * dx, corner_y + inward_y * dy), desktop, body);
        }
    }

    quorvel_test::SeamSettings seam;
};

void expect_corners_show_the_desktop(const std::array<Corner, 4>& corners, bool antialiased) {
    for (std::size_t k = 0; k < corners.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "corner " << k);
        if (corners[k].under_pointer)
            continue;
        EXPECT_TRUE(corners[k].outermost_is_desktop);
        if (antialiased)
            EXPECT_GE(corners[k].blended_pixels, 8);
        else
            EXPECT_EQ(corners[k].blended_pixels, 0);
    }
}

TEST_F(DesktopWindowTest, OnWaylandTheCornersShowTheDesktopAndTheLayoutKeepsItsSizeAtEachOutputScale) {
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "output scale " << scale);
        // A monitor of 120 dpi, whose physical figure is no scale of the desktop's.
        const TestCompositor weston(TestCompositor::Weston{.scale = scale, .dpi = 120});
        const quorvel_test::EnvironmentVariable driver("SDL_VIDEODRIVER", "wayland");
        const Seen seen = run_window([&] { return weston.screen(); }, weston.desktop());
        EXPECT_EQ(seen.driver, "wayland");
        EXPECT_EQ(seen.window_width, 800);
        EXPECT_EQ(seen.window_height, 600);
        EXPECT_EQ(seen.pixel_width, 800 * scale);
        EXPECT_EQ(seen.pixel_height, 600 * scale);
        EXPECT_FLOAT_EQ(seen.layout_width, 800);
        EXPECT_FLOAT_EQ(seen.layout_height, 600);
        EXPECT_EQ(seen.area.width, 800 * scale);
        EXPECT_EQ(seen.area.height, 600 * scale);
        EXPECT_TRUE(seen.body_shown);
        EXPECT_EQ(seen.tinted_pixels, 0);
        expect_corners_show_the_desktop(seen.corners, true);
        // Docks match the window to its desktop entry by its app id.
        EXPECT_NE(weston.log().find("set_app_id(\"com.brevant.tessaryn.bootstrap\")"), std::string::npos);
    }
}

TEST_F(DesktopWindowTest, OnX11TheCornersAreAntialiasedUnderACompositingManagerAndShapedWithoutOne) {
    const quorvel_test::EnvironmentVariable driver("SDL_VIDEODRIVER", "x11");
    for (const bool managed : {true, false}) {
        SCOPED_TRACE(managed ? "picom" : "no compositing manager");
        std::unique_ptr<TestCompositor> picom;
        std::unique_ptr<quorvel_test::PrivateXServer> plain;
        std::function<ScreenPicture()> screen;
        std::uint32_t desktop = 0xffffff;
        if (managed) {
            picom = std::make_unique<TestCompositor>(TestCompositor::Picom{});
            screen = [&] { return picom->screen(); };
            desktop = picom->desktop();
        } else {
            plain = std::make_unique<quorvel_test::PrivateXServer>(1024, 768);
            screen = [&] { return quorvel_test::screen_of(plain->display()); };
        }
        const Seen seen = run_window(screen, desktop);
        EXPECT_EQ(seen.area.width, seen.pixel_width);
        EXPECT_EQ(seen.area.height, seen.pixel_height);
        EXPECT_TRUE(seen.body_shown);
        expect_corners_show_the_desktop(seen.corners, managed);
    }
}

} // namespace
} // namespace session_test

// The launcher window's display scale on an X server of the test's own at 96 dpi: it follows the desktop's
// Xft.dpi resource (the root window's RESOURCE_MANAGER property, as xrdb sets it) while one is set, within
// 0.75 to 4, and SDL's figure otherwise.
#include "ui/display_scale.h"

#include "tests/support/private_x_server.h"

// Before Xlib, whose macros (None, Bool) would clash with it.
#include <gtest/gtest.h>

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

namespace {

class DisplayScaleTest : public testing::Test {
protected:
    void SetUp() override {
        screen = XOpenDisplay(server.display().c_str());
        ASSERT_NE(screen, nullptr);
    }
    void TearDown() override {
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
        if (screen)
            XCloseDisplay(screen);
    }

    void set_resources(const std::string& text) {
        XChangeProperty(screen, DefaultRootWindow(screen), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
        XSync(screen, False);
    }
    void open_window() {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("scale", 0, 0, 320, 240, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
    }

    quorvel_test::PrivateXServer server{640, 480};
    Display* screen = nullptr;
    SDL_Window* window = nullptr;
};

TEST_F(DisplayScaleTest, FollowsTheDesktopsXftDpiWhileOneIsSet) {
    set_resources("Xcursor.size:\t48\nXft.dpi:\t192\nXft.antialias:\t1\n");
    open_window();
    EXPECT_FLOAT_EQ(quorvel_ui::primary_display_scale(), 2.0f);
    EXPECT_FLOAT_EQ(quorvel_ui::display_scale(window), 2.0f);
    // The user changes the setting while the window is open.
    set_resources("Xft.dpi: 144\n");
    EXPECT_FLOAT_EQ(quorvel_ui::display_scale(window), 1.5f);
    // Without it, or with a value that is no resolution, SDL's figure for the 96 dpi screen holds.
    for (const std::string& resources : {std::string("Xft.antialias:\t1\n"), std::string("Xft.dpi:\thigh\n"),
                                         std::string("Xft.dpi:\t0\n"), std::string("Xft.dpix:\t192\n")}) {
        set_resources(resources);
        EXPECT_FLOAT_EQ(quorvel_ui::display_scale(window), 1.0f) << resources;
        EXPECT_FLOAT_EQ(quorvel_ui::primary_display_scale(), 1.0f) << resources;
    }
    // A setting too small to read or too large for any screen counts as the nearest of 0.75 and 4; the
    // window's scale never falls below its pixel density.
    const struct {
        std::string resources;
        float primary, in_window;
    } extremes[] = {
        {"Xft.dpi: 0.0001\n", 0.75f, 1.0f}, {"Xft.dpi: 60\n", 0.75f, 1.0f},    {"Xft.dpi: 72\n", 0.75f, 1.0f},
        {"Xft.dpi: 384\n", 4.0f, 4.0f},     {"Xft.dpi: 100000\n", 4.0f, 4.0f},
    };
    for (const auto& item : extremes) {
        set_resources(item.resources);
        EXPECT_FLOAT_EQ(quorvel_ui::primary_display_scale(), item.primary) << item.resources;
        EXPECT_FLOAT_EQ(quorvel_ui::display_scale(window), item.in_window) << item.resources;
    }
    XDeleteProperty(screen, DefaultRootWindow(screen), XA_RESOURCE_MANAGER);
    XSync(screen, False);
    EXPECT_FLOAT_EQ(quorvel_ui::display_scale(window), 1.0f);
}

} // namespace

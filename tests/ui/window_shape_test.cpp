// The launcher window's rounded frame on an X server of the test's own, without a compositor: the desktop
// (the root window) shows in the shaped window's corners and the window everywhere else, the shape follows a
// new size, and a maximised window keeps its square corners.
#include "platform/window_services.h"
#include "tests/support/gl_test_window.h"
#include "tests/support/private_x_server.h"

// Before Xlib, whose macros (None, Bool) would clash with it.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace {

constexpr int left = 100, top = 80;
constexpr unsigned long desktop = 0xffffff, painted = 0xff0000;

class WindowShapeTest : public testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<quorvel_test::PrivateXServer>(640, 480);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("shape", left, top, 200, 150, SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        context = SDL_GL_CreateContext(window);
        ASSERT_NE(context, nullptr) << SDL_GetError();
        quorvel_test::keep_loaded_libraries();
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
        sdl_display = info.info.x11.display;
        native = info.info.x11.window;
        screen = XOpenDisplay(server->display().c_str());
        ASSERT_NE(screen, nullptr);
        paint();
    }
    void TearDown() override {
        if (screen)
            XCloseDisplay(screen);
        if (context)
            SDL_GL_DeleteContext(context);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
        server.reset();
    }

    // Fills the whole window, as the launcher's document fills its body, and shows it.
    void paint() {
        settle();
        const auto clear_colour =
            reinterpret_cast<decltype(&glClearColor)>(SDL_GL_GetProcAddress("glClearColor"));
        const auto clear = reinterpret_cast<decltype(&glClear)>(SDL_GL_GetProcAddress("glClear"));
        clear_colour(1, 0, 0, 1);
        clear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
        settle();
    }
    // Lets SDL see what the server sent and the server carry out what SDL asked.
    void settle() {
        XSync(sdl_display, False);
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    // The pixel the screen shows at a point of the window.
    unsigned long shown(int x, int y) {
        settle();
        XImage* image =
            XGetImage(screen, DefaultRootWindow(screen), left + x, top + y, 1, 1, AllPlanes, ZPixmap);
        EXPECT_NE(image, nullptr);
        if (!image)
            return 0;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
        XDestroyImage(image);
        return pixel;
    }

    std::unique_ptr<quorvel_test::PrivateXServer> server;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    Display* sdl_display = nullptr;
    ::Window native = 0;
    Display* screen = nullptr;
};

TEST_F(WindowShapeTest, CornersShowTheDesktopAndTheShapeFollowsTheSize) {
    EXPECT_EQ(shown(0, 0), painted);
    quorvel_ui::round_window_frame(window, 24);
    // Each corner beyond the curve shows the desktop; the edges between the curves and the inside show the
    // window.
    for (const auto& [x, y] : {std::pair{0, 0}, {199, 0}, {199, 149}, {0, 149}, {4, 4}, {195, 145}})
        EXPECT_EQ(shown(x, y), desktop) << x << "," << y;
    for (const auto& [x, y] :
         {std::pair{100, 75}, {24, 0}, {175, 149}, {0, 24}, {199, 125}, {8, 8}, {191, 141}})
        EXPECT_EQ(shown(x, y), painted) << x << "," << y;

    // As the frame loop does on a new size: shape, then draw (the driver takes up the new size with the first
    // frame; the second fills it).
    SDL_SetWindowSize(window, 300, 200);
    settle();
    quorvel_ui::round_window_frame(window, 12);
    paint();
    paint();
    for (const auto& [x, y] : {std::pair{0, 0}, {299, 199}, {1, 198}})
        EXPECT_EQ(shown(x, y), desktop) << x << "," << y;
    for (const auto& [x, y] : {std::pair{199, 149}, {12, 0}, {299, 100}, {250, 199}})
        EXPECT_EQ(shown(x, y), painted) << x << "," << y;
}

TEST_F(WindowShapeTest, MaximisedWindowKeepsItsCorners) {
    quorvel_ui::round_window_frame(window, 24);
    ASSERT_EQ(shown(0, 0), desktop);
    // What a window manager does when it maximises the window.
    const Atom state = XInternAtom(screen, "_NET_WM_STATE", False);
    const Atom maximised[] = {XInternAtom(screen, "_NET_WM_STATE_MAXIMIZED_VERT", False),
                              XInternAtom(screen, "_NET_WM_STATE_MAXIMIZED_HORZ", False)};
    XChangeProperty(screen, native, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(maximised), 2);
    XSync(screen, False);
    for (int tries = 0; tries < 100 && !(SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED); ++tries) {
        SDL_Delay(10);
        settle();
    }
    ASSERT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED);
    quorvel_ui::round_window_frame(window, 24);
    paint();
    EXPECT_EQ(shown(0, 0), painted);
    EXPECT_EQ(shown(199, 149), painted);
}

} // namespace

// SDL's window system on Linux, X11 or Wayland as SDL chooses; pairs with platform/window_system.h.
// On X11 SDL 2 gives an OpenGL window the visual of its first framebuffer configuration, which has no
// alpha a compositor sees; under a compositing manager the window gets a 32-bit visual instead, drawn
// through EGL, since SDL's GLX would make the context for a configuration of another visual.
// SDL 2 reads the window's class (X11 WM_CLASS) and app id (Wayland) from its environment when its video
// subsystem starts, so they are set for that moment only: the programs the bootstrapper starts later (the
// launcher, the browser) keep the environment the user gave it. No other thread reads the environment then.
#include "platform/window_system.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <wayland-client-core.h>

#include <cstdarg>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel_ui {
namespace {

void discard_sdl_line(void*, int, SDL_LogPriority, const char*) {}
void discard_wayland_line(const char*, va_list) {}

// An environment variable set for the life of this object, then given its earlier value back.
class EnvironmentOverride {
public:
    EnvironmentOverride(const char* name, const char* value) : name(name) {
        if (const char* earlier_value = std::getenv(name))
            earlier = earlier_value;
        setenv(name, value, 1);
    }
    ~EnvironmentOverride() {
        if (earlier)
            setenv(name, earlier->c_str(), 1);
        else
            unsetenv(name);
    }
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    const char* name;
    std::optional<std::string> earlier;
};

// The id of a 32-bit true-colour visual whose top byte is alpha, when a compositing manager runs on the X
// server SDL uses; none otherwise (without one, the X server shows no alpha, and the window is shaped).
std::optional<VisualID> compositing_visual() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string_view(driver) != "x11")
        return std::nullopt;
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display)
        return std::nullopt;
    const int screen = DefaultScreen(display.get());
    const std::string manager = "_NET_WM_CM_S" + std::to_string(screen);
    if (XGetSelectionOwner(display.get(), XInternAtom(display.get(), manager.c_str(), False)) == None)
        return std::nullopt;
    XVisualInfo wanted{};
    wanted.screen = screen;
    wanted.depth = 32;
    wanted.c_class = TrueColor;
    int count = 0;
    const std::unique_ptr<XVisualInfo, int (*)(void*)> visuals(
        XGetVisualInfo(display.get(), VisualScreenMask | VisualDepthMask | VisualClassMask, &wanted, &count),
        XFree);
    for (int k = 0; k < count; ++k) {
        const XVisualInfo& visual = visuals.get()[k];
        if (visual.red_mask == 0xff0000 && visual.green_mask == 0xff00 && visual.blue_mask == 0xff)
            return visual.visualid;
    }
    return std::nullopt;
}

SDL_Window* create_centred(const char* title, int width, int height, std::uint32_t flags) {
    return SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED_DISPLAY(0), SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                            width, height, flags);
}

} // namespace

int start_window_system() {
    // Standard error carries the program's own messages only: SDL's log lines and libwayland-client's
    // (which SDL loads, the same library as linked here) go nowhere, such as "XDG_RUNTIME_DIR is invalid or
    // not set" when there is no Wayland session to reach.
    SDL_LogSetOutputFunction(discard_sdl_line, nullptr);
    wl_log_set_handler_client(discard_wayland_line);
    // The window draws its own title bar and borders; libdecor would add nothing but its plug-in search and
    // the lines it prints when it finds none.
    SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
    // The corners outside the document's rounded body are transparent; the compositor shows them so.
    SDL_SetHint(SDL_HINT_VIDEO_EGL_ALLOW_TRANSPARENCY, "1");
    const EnvironmentOverride x11_class("SDL_VIDEO_X11_WMCLASS", application_id);
    const EnvironmentOverride wayland_app_id("SDL_VIDEO_WAYLAND_WMCLASS", application_id);
    return SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

SDL_Window* create_window(const char* title, int width, int height, std::uint32_t flags) {
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    if (const auto visual = compositing_visual()) {
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
        SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(*visual).c_str());
        SDL_Window* window = create_centred(title, width, height, flags);
        SDL_ResetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID);
        if (window)
            return window;
        SDL_ResetHint(SDL_HINT_VIDEO_X11_FORCE_EGL);
    }
    if (SDL_Window* window = create_centred(title, width, height, flags))
        return window;
    // A driver without a framebuffer configuration that has alpha still shows the window, opaque.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    return create_centred(title, width, height, flags);
}

} // namespace quorvel_ui

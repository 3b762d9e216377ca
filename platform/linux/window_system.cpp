// SDL's window system on Linux, X11 or Wayland as SDL chooses; pairs with platform/window_system.h.
// SDL 2 reads the window's class (X11 WM_CLASS) and app id (Wayland) from its environment when its video
// subsystem starts, so they are set for that moment only: the programs the bootstrapper starts later (the
// launcher, the browser) keep the environment the user gave it. No other thread reads the environment then.
#include "platform/window_system.h"

#include <SDL.h>
#include <wayland-client-core.h>

#include <cstdarg>
#include <cstdlib>
#include <optional>
#include <string>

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

} // namespace quorvel_ui

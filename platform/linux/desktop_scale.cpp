// The desktop's scale on X11: the Xft.dpi resource on the root window divided by 96, as GTK and Qt programs
// read it, kept within 0.75 to 4. On Wayland window coordinates are the desktop's own logical pixels: the
// output's scale is the drawable's pixel density alone, and the desktop adds none. Pairs with
// platform/desktop_scale.h.
#include "platform/desktop_scale.h"

#include "platform/linux/x_resources.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace quorvel_ui {
namespace {

constexpr float reference_dpi = 96.0f;
// A setting beyond these makes the window and its text too small to read or larger than any screen.
constexpr float smallest_scale = 0.75f;
constexpr float largest_scale = 4.0f;
// Resource databases run to a few kilobytes; longer ones are read up to this many 32-bit units.
constexpr long longest_database = 1 << 18;

std::optional<float> scale_on(Display* display) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, 0, longest_database,
                           False, XA_STRING, &type, &format, &items, &remaining, &data) != Success)
        return std::nullopt;
    const std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
    if (!data || type != XA_STRING || format != 8)
        return std::nullopt;
    const auto dpi = xft_dpi({reinterpret_cast<const char*>(data), items});
    if (!dpi)
        return std::nullopt;
    return std::clamp(*dpi / reference_dpi, smallest_scale, largest_scale);
}

} // namespace

std::optional<float> desktop_scale(SDL_Window* window) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::string_view(driver) == "wayland")
        return 1.0f;
    if (window) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
            return std::nullopt;
        return scale_on(info.info.x11.display);
    }
    if (!driver || std::string_view(driver) != "x11")
        return std::nullopt;
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display)
        return std::nullopt;
    return scale_on(display.get());
}

} // namespace quorvel_ui

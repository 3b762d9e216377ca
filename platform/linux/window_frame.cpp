// The native frame of the borderless launcher window on Linux; pairs with platform/window_services.h.
// The document draws the window's rounded body over transparent pixels. Where the desktop composites them
// (Wayland; X11 under a compositing manager, for a window with a 32-bit visual, see window_system.cpp) the
// corners show the desktop, antialiased like the body. Otherwise X11 shows them black: there the window is
// shaped to its rounded corners instead (the X Shape extension), and the desktop shows there.
#include "platform/window_services.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace quorvel_ui {
namespace {

// One rectangle per row of the corner bands, one for everything between them: a pixel belongs to the shape
// when its centre lies inside the rounded rectangle.
std::vector<XRectangle> rounded_rows(int width, int height, float radius) {
    radius = std::min({radius, static_cast<float>(width) / 2, static_cast<float>(height) / 2});
    const int band = static_cast<int>(std::ceil(radius));
    std::vector<XRectangle> rows;
    for (int y = 0; y < band; ++y) {
        const float rise = radius - (static_cast<float>(y) + 0.5f);
        const float reach = rise > 0 ? std::sqrt(radius * radius - rise * rise) : radius;
        const int inset = std::max(0, static_cast<int>(std::ceil(radius - reach - 0.5f)));
        const auto row_width = static_cast<unsigned short>(std::max(0, width - 2 * inset));
        rows.push_back({static_cast<short>(inset), static_cast<short>(y), row_width, 1});
        rows.push_back({static_cast<short>(inset), static_cast<short>(height - 1 - y), row_width, 1});
    }
    if (height > 2 * band)
        rows.push_back({0, static_cast<short>(band), static_cast<unsigned short>(width),
                        static_cast<unsigned short>(height - 2 * band)});
    std::sort(rows.begin(), rows.end(), [](const XRectangle& a, const XRectangle& b) { return a.y < b.y; });
    return rows;
}

// True when the X server's compositing manager shows the window's alpha: the window has a 32-bit visual
// and a manager owns the screen's compositing selection. A shape would cut the soft edge of its corners.
bool composited(Display* display, ::Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.depth != 32)
        return false;
    const std::string manager = "_NET_WM_CM_S" + std::to_string(XScreenNumberOfScreen(attributes.screen));
    return XGetSelectionOwner(display, XInternAtom(display, manager.c_str(), False)) != None;
}

} // namespace

void decorate_window(SDL_Window*) {}

void round_window_frame(SDL_Window* window, float radius) {
    if (!window)
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    Display* display = info.info.x11.display;
    const ::Window native = info.info.x11.window;
    int event_base = 0, error_base = 0;
    if (!XShapeQueryExtension(display, &event_base, &error_base))
        return;
    int width = 0, height = 0, pixel_width = 0, pixel_height = 0;
    SDL_GetWindowSize(window, &width, &height);
    SDL_GL_GetDrawableSize(window, &pixel_width, &pixel_height);
    // The radius comes in drawable pixels; the shape is in window coordinates.
    const float per_pixel = pixel_width > 0 && width > 0 ? static_cast<float>(width) / pixel_width : 1.0f;
    const float corner = radius * per_pixel;
    // A maximised or full-screen window fills its area edge to edge, corners and all.
    const bool filling = (SDL_GetWindowFlags(window) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN)) != 0;
    if (filling || !(corner >= 0.5f) || width <= 0 || height <= 0 || composited(display, native)) {
        XShapeCombineMask(display, native, ShapeBounding, 0, 0, None, ShapeSet);
    } else {
        std::vector<XRectangle> rows = rounded_rows(width, height, corner);
        XShapeCombineRectangles(display, native, ShapeBounding, 0, 0, rows.data(),
                                static_cast<int>(rows.size()), ShapeSet, YSorted);
    }
    XFlush(display);
}

} // namespace quorvel_ui

// Which parts of the borderless launcher window resize or drag it: a resize border of 5 dp on every side
// and the title bar, 36 dp high, short of the window buttons at its right end. Pairs with ui/window_impl.h.
#include "ui/window_impl.h"

#include "rml/core/Context.h"
#include "ui/display_scale.h"

#include <SDL.h>

namespace quorvel_ui {

int Window::Impl::hit_test(SDL_Window* window, const SDL_Point* point, void* data) {
    const auto& impl = *static_cast<const Window::Impl*>(data);
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    const float dp_ratio =
        impl.context ? impl.context->GetDensityIndependentPixelRatio() : display_scale(window);
    // Window coordinates per dp.
    const float per_dp = dp_ratio / pixel_density(window);
    const int edge = static_cast<int>(5 * per_dp);
    const int x = point->x, y = point->y;

    if (x < edge && y < edge)
        return SDL_HITTEST_RESIZE_TOPLEFT;
    if (x >= width - edge && y < edge)
        return SDL_HITTEST_RESIZE_TOPRIGHT;
    if (x < edge && y >= height - edge)
        return SDL_HITTEST_RESIZE_BOTTOMLEFT;
    if (x < edge)
        return SDL_HITTEST_RESIZE_LEFT;
    if (x >= width - edge)
        return y >= height - edge ? SDL_HITTEST_RESIZE_BOTTOMRIGHT : SDL_HITTEST_RESIZE_RIGHT;
    if (y < edge)
        return SDL_HITTEST_RESIZE_TOP;
    if (y >= height - edge)
        return SDL_HITTEST_RESIZE_BOTTOM;
    if (y < static_cast<int>(36 * per_dp) && x < width - static_cast<int>(96 * per_dp))
        return SDL_HITTEST_DRAGGABLE;
    return SDL_HITTEST_NORMAL;
}

} // namespace quorvel_ui

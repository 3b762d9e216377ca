// Pixel density and display scale of the launcher window from SDL 2 and the desktop's own setting; pairs with
// ui/display_scale.h.
#include "ui/display_scale.h"

#include "platform/desktop_scale.h"

#include <SDL.h>

#include <algorithm>

namespace quorvel_ui {
namespace {

constexpr float reference_dpi = 96.0f;

// The display's horizontal DPI as a scale; 0 when SDL cannot tell.
float dpi_scale(int display) {
    float horizontal_dpi = 0;
    if (display < 0 || SDL_GetDisplayDPI(display, nullptr, &horizontal_dpi, nullptr) != 0)
        return 0;
    return horizontal_dpi / reference_dpi;
}

} // namespace

float pixel_density(SDL_Window* window) {
    int window_width = 0, window_height = 0, pixel_width = 0, pixel_height = 0;
    SDL_GetWindowSize(window, &window_width, &window_height);
    SDL_GL_GetDrawableSize(window, &pixel_width, &pixel_height);
    if (window_width <= 0 || pixel_width <= 0)
        return 1.0f;
    return static_cast<float>(pixel_width) / static_cast<float>(window_width);
}

float display_scale(SDL_Window* window) {
    const auto desktop = desktop_scale(window);
    return std::max(pixel_density(window), desktop ? *desktop : dpi_scale(SDL_GetWindowDisplayIndex(window)));
}

float primary_display_scale() {
    const float scale = desktop_scale(nullptr).value_or(dpi_scale(0));
    return scale > 0 ? scale : 1.0f;
}

} // namespace quorvel_ui

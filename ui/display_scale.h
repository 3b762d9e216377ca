// How many pixels the launcher window's drawable has per window coordinate and per dp; shared by the
// session, the frame loop and the hit test. Pairs with ui/display_scale.cpp.
#pragma once

struct SDL_Window;

namespace quorvel_ui {

// Drawable pixels per window coordinate; 1 while the window has no size.
float pixel_density(SDL_Window* window);
// The window's display scale: its pixel density, or its display's DPI divided by 96 when that is larger.
float display_scale(SDL_Window* window);
// The primary display's DPI divided by 96, or 1 when it cannot be read or is not positive.
float primary_display_scale();

} // namespace quorvel_ui

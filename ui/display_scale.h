// How many pixels the launcher window's drawable has per window coordinate and per dp; shared by the
// session, the frame loop and the hit test. Pairs with ui/display_scale.cpp.
#pragma once

struct SDL_Window;

namespace quorvel_ui {

// Drawable pixels per window coordinate; 1 while the window has no size.
float pixel_density(SDL_Window* window);
// The window's display scale: its pixel density, or when that is larger the desktop's scale where the user
// set one (on X11 the Xft.dpi resource divided by 96; on Wayland none beyond the output's scale, which is the
// pixel density), else its display's DPI divided by 96.
float display_scale(SDL_Window* window);
// The desktop's scale where the user set one, else the primary display's DPI divided by 96; 1 when neither
// can be read or the figure is not positive.
float primary_display_scale();

} // namespace quorvel_ui

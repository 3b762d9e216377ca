// The scale the user chose for the desktop, where the platform keeps one apart from the display's own
// figures; implemented per operating system (platform/linux/desktop_scale.cpp). Main thread only.
#pragma once

#include <optional>

struct SDL_Window;

namespace quorvel_ui {

// The desktop's scale for `window` (1 at 96 dpi), kept within 0.75 to 4, asked of the window's display
// connection; for a null window, of the display SDL's video driver uses. None when the desktop sets none; 1
// where window coordinates are already the desktop's scaled pixels (Wayland), whose output scale shows in the
// pixel density.
std::optional<float> desktop_scale(SDL_Window* window);

} // namespace quorvel_ui

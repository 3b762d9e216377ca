// The native frame of the borderless launcher window on Linux; pairs with platform/window_services.h.
// Neither call changes anything here: X11 and Wayland give a window no per-window transparency, shadow or
// corner mask that SDL 2 can reach, so the launcher document draws the rounded body itself and the pixels
// outside its corners show the document's background.
#include "platform/window_services.h"

namespace quorvel_ui {

void decorate_window(SDL_Window*) {}

void round_window_frame(SDL_Window*, float) {}

} // namespace quorvel_ui

// Opening a web address in the user's browser through SDL, which runs xdg-open on Linux; pairs with
// platform/window_services.h.
#include "platform/window_services.h"

#include <SDL.h>

namespace quorvel_ui {

bool open_url(const std::string& address) {
    return SDL_OpenURL(address.c_str()) == 0;
}

} // namespace quorvel_ui

// Opening a web address in the user's browser through xdg-open, started directly (never through a shell)
// when it is on PATH; pairs with platform/window_services.h. SDL_OpenURL is not used: it reports success even
// when xdg-open is missing or fails, and hands xdg-open and the browser every descriptor of this process.
#include "platform/window_services.h"

#include "platform/linux/program_search.h"
#include "platform/processes.h"

#include <chrono>

namespace quorvel_ui {

namespace {

// xdg-open hands the address on and ends within moments; one that runs the browser itself keeps running,
// which counts as accepted once this has passed.
constexpr std::chrono::milliseconds patience{2000};

} // namespace

bool open_url(const std::string& address) {
    const auto opener = find_on_path("xdg-open");
    return opener && start_watched(*opener, {"xdg-open", address}, patience);
}

} // namespace quorvel_ui

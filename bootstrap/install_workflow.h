// What the window's action button does, bound to the configuration read from bootstrap.plist; pairs with
// install_workflow.cpp.
#pragma once

#include "bootstrap/configuration.h"
#include "ui/status.h"

#include <optional>

namespace quorvel_ui {
class Window;
}

namespace quorvel_bootstrap {

// One run for one action, on the window's worker thread: hands over to an installed launcher and ends the
// window, or throws std::runtime_error with the message the window shows.
void handle_action(quorvel_ui::Window& window, quorvel_ui::Action action,
                   const std::optional<Configuration>& configuration);

} // namespace quorvel_bootstrap

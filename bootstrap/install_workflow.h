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

// One run for one action, on the window's worker thread. An installed launcher is opened and the window ended,
// whatever the action; otherwise the release is checked and offered (Check, Play), or downloaded, verified and
// run as the installer, after which a launcher it installed is opened (Install). Every state reaches the window
// through publish; every failure is a std::runtime_error with the message the window shows.
void handle_action(quorvel_ui::Window& window, quorvel_ui::Action action,
                   const std::optional<Configuration>& configuration);

} // namespace quorvel_bootstrap

// The hand-off to an installed launcher; downloading and running the installer are not part of this build
// yet. Pairs with install_workflow.h.
#include "bootstrap/install_workflow.h"

#include "bootstrap/launcher_discovery.h"
#include "ui/window.h"

#include <stdexcept>

namespace quorvel_bootstrap {

void handle_action(quorvel_ui::Window& window, quorvel_ui::Action,
                   const std::optional<Configuration>& configuration) {
    if (const auto launcher = installed_launcher()) {
        window.publish({quorvel_ui::StatusKind::Opening, L"Welcome back to Quorvel",
                        L"Opening your launcher to check for updates...", -1, L""});
        open_launcher(*launcher);
        window.finish(0);
        return;
    }
    if (!configuration || configuration->installer_url.empty())
        throw std::runtime_error(
            "Installer downloads are not available yet. Please visit the Tessaryn website.");
    throw std::runtime_error("Installing the game is not available in this build.");
}

} // namespace quorvel_bootstrap

// Reading bootstrap.plist through the platform's property-list reader; pairs with configuration.h.
#include "bootstrap/configuration.h"

#include "platform/property_list.h"

namespace quorvel_bootstrap {

std::optional<Configuration> read_configuration(const std::filesystem::path& file) {
    const auto list = quorvel_ui::PropertyList::read(file);
    if (!list)
        return std::nullopt;
    Configuration configuration;
    configuration.installer_url = list->string("InstallerUrl").value_or("");
    configuration.installer_sha256 = list->string("InstallerSha256").value_or("");
    configuration.installer_bytes = list->integer("InstallerBytes").value_or(0);
    configuration.installed_bytes = list->integer("InstalledBytes").value_or(0);
    configuration.installer_mirrors = list->strings("InstallerMirrors").value_or(std::vector<std::string>{});
    return configuration;
}

} // namespace quorvel_bootstrap

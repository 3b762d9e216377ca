// Reading bootstrap.plist through the platform's property-list reader; pairs with configuration.h.
#include "bootstrap/configuration.h"

#include "platform/property_list.h"

namespace quorvel_bootstrap {

std::optional<Configuration> read_configuration(const std::filesystem::path& file) {
    const auto dictionary = quorvel_ui::read_property_list(file);
    if (!dictionary)
        return std::nullopt;
    Configuration configuration;
    configuration.installer_url = quorvel_ui::string_property(*dictionary, "InstallerUrl").value_or("");
    configuration.installer_sha256 = quorvel_ui::string_property(*dictionary, "InstallerSha256").value_or("");
    configuration.installer_bytes = quorvel_ui::integer_property(*dictionary, "InstallerBytes").value_or(0);
    configuration.installed_bytes = quorvel_ui::integer_property(*dictionary, "InstalledBytes").value_or(0);
    return configuration;
}

} // namespace quorvel_bootstrap

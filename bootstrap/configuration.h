// The installer release that bootstrap.plist names, read once before the window opens; pairs with
// configuration.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorvel_bootstrap {

// A key that is missing, or holds a value of another type, reads as an empty string or as 0.
struct Configuration {
    std::string installer_url;         // InstallerUrl
    std::string installer_sha256;      // InstallerSha256
    std::uint64_t installer_bytes = 0; // InstallerBytes
    std::uint64_t installed_bytes = 0; // InstalledBytes
    // InstallerMirrors: further addresses of the same file, tried when a host fails; an element that is not
    // a string reads as an empty address.
    std::vector<std::string> installer_mirrors{};
};

// None (no configuration, not an error) when the file is missing or unreadable or its root is not a
// dictionary. XML and binary property lists are both accepted.
std::optional<Configuration> read_configuration(const std::filesystem::path& file);

} // namespace quorvel_bootstrap

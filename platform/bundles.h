// Reading an application bundle (a folder ending in .app) and testing the files inside it; implemented per
// operating system (platform/linux/bundles.cpp).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quorvel_ui {

struct BundleInfo {
    std::string identifier;           // CFBundleIdentifier; empty when absent or not a string
    std::string executable_name;      // CFBundleExecutable; empty when absent or not a string
    std::filesystem::path executable; // the file the bundle names as its executable; empty without a name
};

// None when the folder holds no readable Info.plist with a dictionary at its root.
std::optional<BundleInfo> read_bundle(const std::filesystem::path& bundle);

// True for a regular file (after following links) that the current user may execute.
bool is_executable_file(const std::filesystem::path& file);

} // namespace quorvel_ui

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

// True when `file`, the executable a bundle names, is an executable file that still lies inside `bundle`
// once every link of both is followed: a link leading out of the bundle does not make a program its own.
bool is_bundle_executable(const std::filesystem::path& bundle, const std::filesystem::path& file);

} // namespace quorvel_ui

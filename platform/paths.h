// Where the current user's folders and this program's own resources lie; implemented per operating system
// (platform/linux/paths.cpp).
#pragma once

#include <filesystem>

namespace quorvel_ui {

// The current user's home folder: HOME when it is an absolute path, else the password database's entry;
// empty when the system knows none.
std::filesystem::path home_folder();

// The current user's folder for caches (which may not exist yet); empty when no home folder is known.
std::filesystem::path caches_folder();

// The folder holding this program's resources, such as bootstrap.plist: resources_folder_for the running
// executable; empty when the program cannot tell where its executable lies.
std::filesystem::path resources_folder();

// X.app/Contents/Resources for an executable in X.app/Contents/MacOS, otherwise the executable's own folder.
std::filesystem::path resources_folder_for(const std::filesystem::path& executable);

} // namespace quorvel_ui

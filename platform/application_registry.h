// The operating system's register of installed applications, asked by bundle identifier; implemented per
// operating system (platform/linux/application_registry.cpp, over freedesktop desktop entries).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel_ui {

// The bundle of the application registered under `identifier`, or none when the registry knows none.
std::optional<std::filesystem::path> registered_application(std::string_view identifier);

// The program that the Exec key of a desktop entry's [Desktop Entry] group starts, unquoted and unescaped;
// none when the text has no such key, its value is malformed, or the entry is hidden (deleted).
std::optional<std::string> desktop_entry_program(std::string_view entry);

} // namespace quorvel_ui

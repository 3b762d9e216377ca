// Reading a whole small file that comes from outside (settings, bundle descriptions, desktop entries), with a
// bound on its size; shared by the Linux services, paired with bounded_file.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quorvel_ui {

// The bytes of a regular file of at most `limit` bytes; none when it is missing, larger or unreadable.
std::optional<std::string> read_bounded_file(const std::filesystem::path& file, std::uintmax_t limit);

} // namespace quorvel_ui

// Sizes as the window words them, and the free space of the drive that holds a folder; used by the
// installation presenters and the install workflow. Pairs with disk_space.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace quorvel_ui {

// The byte count in decimal gigabytes with one digit after the point and the unit, e.g. "1.5 GB"; rounded up
// to the next tenth when `round_up` is true (never less than the true size), down otherwise.
std::wstring space_gb(std::uint64_t bytes, bool round_up);

// Capacity, free and available bytes of the volume holding `path`, measured on its nearest existing ancestor
// when the folder does not exist yet. A path without a root directory sets `error` to EINVAL; a failed
// examination sets `error` too; the counts are then zero.
std::filesystem::space_info drive_space(const std::filesystem::path& path, std::error_code& error);

} // namespace quorvel_ui

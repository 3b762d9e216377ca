// Finding a desktop helper program (zenity, xdg-open) by name in the folders of PATH; shared by the window's
// desktop services, paired with program_search.cpp.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace quorvel_ui {

// The first executable regular file of that name in the folders of PATH; empty entries (the current folder)
// are skipped, so that no program is picked up from wherever the bootstrapper was started.
std::optional<std::filesystem::path> find_on_path(std::string_view program);

} // namespace quorvel_ui

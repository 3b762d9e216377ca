// The words of the installation panel's two notes, from the sizes of the offered installation and the free
// space of the chosen drive; pairs with installation_wording.cpp and is used by the installation presenter.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace quorvel_ui {

struct InstallSpaceNote {
    std::wstring text;
    // The drive was examined and holds less than the installation needs.
    bool short_of_space = false;
};

// The note under the folder field. `space` and `error` are what drive_space reported for the folder; both
// sizes 0 (or a required space that wraps to 0) mean no estimate.
InstallSpaceNote install_space_note(std::uint64_t installed_bytes, std::uint64_t installer_bytes,
                                    const std::filesystem::space_info& space, std::error_code error);

// The closing note of the panel: the installed size and the room to keep for updates, or a generic line
// when a size is unknown.
std::wstring install_size_note(std::uint64_t installed_bytes, std::uint64_t installer_bytes);

} // namespace quorvel_ui

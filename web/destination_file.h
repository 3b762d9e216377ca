// What stands at a download's destination before the download, judged by what it is and whose it is: only
// the user's own file that nobody else can write is checked and reused, and only what is a plain file is
// ever replaced. Pairs with destination_file.cpp; used by the installer download.
#pragma once

#include <filesystem>

namespace quorvel_ui {

enum class DestinationStanding {
    Missing,
    // The user's regular file that nobody else can write: checked, reused when it verifies, else deleted.
    Private,
    // The user's regular file that others can write: its bytes may change after any check, so it is never
    // reused, only deleted.
    Shared,
    // Another user's regular file: never reused nor deleted; the verified download is renamed over it.
    Foreign,
    // A folder, a symbolic link, a FIFO, a socket or a device: left as it is, and nothing is downloaded.
    NotAFile,
};

DestinationStanding destination_standing(const std::filesystem::path& destination);

} // namespace quorvel_ui

// The records that cross the window facade: one footer state (Status), what the window is doing
// (StatusKind) and what the action button asks the workflow to do (Action).
#pragma once

#include <cstdint>
#include <string>

namespace quorvel_ui {

enum class StatusKind : std::int32_t {
    Checking = 0,
    ChooseFolder = 1,
    Downloading = 2,
    Installing = 3,
    ReadyToPlay = 4,
    Opening = 5,
    InGame = 6,
    Failed = 7,
    ReadyToInstall = 8,
};

enum class Action : std::int32_t {
    Check = 0,
    Play = 1,
    Install = 2,
};

// One footer state, published whole.
struct Status {
    StatusKind kind = StatusKind::Checking;
    std::wstring title;
    std::wstring detail;
    std::int32_t progress = 0; // percent 0 to 100; any negative value means indeterminate
    std::wstring space;        // free-space line; shown only while non-empty
    // Busy, yet a close is accepted: the work under way only waits, and stopped it loses nothing (a
    // download waiting to try again).
    bool closable = false;
};

} // namespace quorvel_ui

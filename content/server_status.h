// The game server's state as the official website publishes it: one token, "online" or "offline".
#pragma once

#include <cstdint>
#include <string_view>

namespace quorvel_ui {

enum class ServerState : std::int32_t {
    Unavailable = 0,
    Online = 1,
    Offline = 2,
};

// Never fails: anything but the two tokens (after one byte-order mark and ASCII white space are removed,
// letters compared without case) is Unavailable.
ServerState parse_server_status(std::string_view text);

} // namespace quorvel_ui

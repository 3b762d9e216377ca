// The server status token; pairs with server_status.h.
#include "content/server_status.h"

#include "content/article_text.h"

#include <string>

namespace quorvel_ui {

namespace {

// Only the six ASCII white-space bytes: a no-break space or a second byte-order mark is part of the token.
bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

ServerState parse_server_status(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    const std::string token = lower(std::string(text));
    if (token == "online")
        return ServerState::Online;
    if (token == "offline")
        return ServerState::Offline;
    return ServerState::Unavailable;
}

} // namespace quorvel_ui

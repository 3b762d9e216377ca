// Small, strict GET requests to the official website: one fresh HTTPS transfer per call, a byte limit, no
// redirects, a 10-second transfer time-out and a 12-second wait.
#pragma once

#include "content/news_item.h"
#include "content/server_status.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_ui {

// Returns the response body exactly as received, or throws std::runtime_error with the user-facing message.
std::string fetch(const std::wstring& address, std::uint64_t limit, std::string_view accept);

// An empty address gives an empty list without any request.
std::vector<NewsItem> fetch_news(const std::wstring& address);
std::string fetch_news_image(const std::wstring& address);
ServerState fetch_server_status();

} // namespace quorvel_ui

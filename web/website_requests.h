// Small, strict GET requests to the official website: one fresh HTTPS transfer per call, a byte limit, no
// redirects, a 10-second transfer time-out and a 12-second wait.
#pragma once

#include "content/news_item.h"
#include "content/server_status.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_ui {

// Returns the response body exactly as received, or throws std::runtime_error with the user-facing message.
// Once `stop` is set (the window sets its own flag when it closes), a request in flight ends within
// milliseconds and fails like a broken transfer; a request asked for after that fails at once.
std::string fetch(const std::wstring& address, std::uint64_t limit, std::string_view accept,
                  const std::atomic<bool>* stop = nullptr);

// An empty address gives an empty list without any request.
std::vector<NewsItem> fetch_news(const std::wstring& address, const std::atomic<bool>* stop = nullptr);
std::string fetch_news_image(const std::wstring& address, const std::atomic<bool>* stop = nullptr);
ServerState fetch_server_status(const std::atomic<bool>* stop = nullptr);

} // namespace quorvel_ui

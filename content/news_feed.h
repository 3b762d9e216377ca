// The news feed: strict parsing of the website's JSON into articles, and the rule that turns an article's
// picture reference into an address on the official website.
#pragma once

#include "content/news_item.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorvel_ui {

// The whole feed or nothing: throws std::runtime_error with the user-facing message, the JSON library's
// own errors, or the UTF-8 conversion's error.
std::vector<NewsItem> parse_news(std::string_view text);

// The picture address for a raw "newsImg" value, or an empty string when it is empty or refused.
std::wstring news_image_url(std::string_view reference);

} // namespace quorvel_ui

// The markup of one news article in the launcher document's news panel, and the article index carried by the
// ids of its buttons; pairs with news_markup.cpp and is used by the news panel.
#pragma once

#include "content/news_item.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel_ui {

// The entry for article `index`: picture, title and summary, meta column, the two buttons and the hidden
// body, every text escaped so that an article never adds elements to the document.
std::string article_markup(std::size_t index, const NewsItem& item);

// The decimal index after `prefix` in an element id ("news-toggle-2" → 2); none when the id does not start
// with `prefix` or what follows is not a decimal number as the panel writes it (no sign, no leading zeros)
// that fits.
std::optional<std::size_t> article_index(std::string_view id, std::string_view prefix);

} // namespace quorvel_ui

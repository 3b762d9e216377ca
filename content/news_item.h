// One article of the news feed, with its texts already cleaned and its addresses resolved.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel_ui {

// A stretch of an article's text that its markup set in bold (`b`, `strong`) or italic (`i`, `em`), in wide
// characters of the cleaned text.
struct TextEmphasis {
    std::size_t start = 0, length = 0;
    bool bold = false, italic = false;
    friend bool operator==(const TextEmphasis&, const TextEmphasis&) = default;
};

struct NewsItem {
    std::int64_t id = 0;                        // always greater than 0
    std::wstring title;                         // one line, never empty
    std::wstring excerpt;                       // one line
    std::wstring date;                          // one line, shown as given
    std::wstring url;                           // the article's page on the official website
    std::wstring author;                        // one line
    std::wstring content;                       // plain text; lines separated by line feeds
    std::vector<TextEmphasis> content_emphasis; // in order, not overlapping
    std::wstring image;                         // resolved picture address; empty when there is none
    std::int64_t comments = 0;
};

} // namespace quorvel_ui

// One article of the news feed, with its texts already cleaned and its addresses resolved.
#pragma once

#include <cstdint>
#include <string>

namespace quorvel_ui {

struct NewsItem {
    std::int64_t id = 0;   // always greater than 0
    std::wstring title;    // one line, never empty
    std::wstring excerpt;  // one line
    std::wstring date;     // one line, shown as given
    std::wstring url;      // the article's page on the official website
    std::wstring author;   // one line
    std::wstring content;  // plain text; lines separated by line feeds
    std::wstring image;    // resolved picture address; empty when there is none
    std::int64_t comments = 0;
};

} // namespace quorvel_ui

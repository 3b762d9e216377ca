// Fuzz target of parse_news: only standard exceptions may leave it, and every accepted article holds what
// the news panel relies on.
#include "content/news_feed.h"
#include "fuzz/properties.h"
#include "official_website.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using quorvel_fuzz::check_clean;
    using quorvel_fuzz::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<quorvel_ui::NewsItem> items;
    try {
        items = quorvel_ui::parse_news(text);
    } catch (const std::exception&) {
        // A refused feed is a normal outcome: parsing is all or nothing, so no article is left to
        // check.
        return 0;
    }
    const std::wstring origin(quorvel_ui::official_website_origin_wide);
    for (const auto& item : items) {
        require(item.id > 0 && item.comments >= 0 && !item.title.empty());
        // Rebuilt with to_wstring, independently of the parser's to_chars; id 7 must end in
        // "id=7", without sign or padding.
        require(item.url == origin + L"/News/Article.asp?id=" + std::to_wstring(item.id));
        // Empty means no picture or a refused one. The slash keeps out a longer host name that
        // merely begins with the origin's text.
        require(item.image.empty() || item.image.starts_with(origin + L"/"));
        check_clean(item.title, false);
        check_clean(item.excerpt, false);
        check_clean(item.date, false);
        check_clean(item.author, false);
        // Only the body may hold line feeds, which markup_to_text writes at block ends.
        check_clean(item.content, true);
    }
    return 0;
}

// Article markup and button ids of the news panel; pairs with news_markup.h.
#include "ui/news_markup.h"

#include "ui/utf8.h"
#include "ui/window_impl.h"

#include <charconv>

namespace quorvel_ui {

namespace {

// Builds the markup of one news article and reads an article's index back out of its button ids.
// The item's texts are converted to UTF-8 and escaped before any tags are put around them.
// show_news joins the results for the whole list; toggle_article and open_article later pass an id
// to article_index and use the number to look up the same list.
std::string escaped(std::wstring_view text) {
    return Window::Impl::escape(to_utf8(text));
}

// Expects text that is already escaped: escaped afterwards, the inserted tags would show up as
// text.
std::string with_line_breaks(std::string_view text) {
    std::string broken;
    broken.reserve(text.size());
    for (const char c : text) {
        if (c == '\n')
            broken += "<br/>";
        else
            broken += c;
    }
    return broken;
}

// The article body's lines, each stretch of emphasis in the elements the theme sets in bold and italic.
std::string body_markup(const NewsItem& item) {
    std::string markup;
    std::size_t at = 0;
    // Cuts the raw wide content before converting it, because stretch offsets count its characters
    // and escaping would shift them. Moves the position on, so each call continues where the last
    // ended.
    const auto plain = [&](std::size_t end) {
        markup += with_line_breaks(escaped(std::wstring_view(item.content).substr(at, end - at)));
        at = end;
    };
    for (const TextEmphasis& stretch : item.content_emphasis) {
        // Drops a stretch that begins before the position reached or runs past the content. After
        // one with start 2 and length 3 the position is 5, so a stretch starting at 4 is skipped
        // and loses only its emphasis.
        if (stretch.start < at || stretch.start + stretch.length > item.content.size())
            continue;
        plain(stretch.start);
        markup += stretch.bold ? (stretch.italic ? "<b><i>" : "<b>") : "<i>";
        plain(stretch.start + stretch.length);
        markup += stretch.bold ? (stretch.italic ? "</i></b>" : "</b>") : "</i>";
    }
    plain(item.content.size());
    return markup;
}

} // namespace

std::string article_markup(std::size_t index, const NewsItem& item) {
    const std::string i = std::to_string(index);
    std::string markup;
    markup +=
        R"(<div class="article" role="listitem" aria-label=")" + escaped(item.title) +
        R"("><div class="article-row"><div class="article-image"><img id="news-image-)" +
        i + R"(" src="assets/news-default.jpg"/></div>)";
    markup += R"(<div class="article-copy"><div class="article-title">)" + escaped(item.title) +
              R"(</div><div class="article-summary">)" + escaped(item.excerpt) + "</div></div>";
    markup += R"(<div class="article-meta"><div class="article-time">)" + escaped(item.date) + "</div><div>" +
              escaped(item.author) + "</div><div>" + std::to_string(item.comments) +
              (item.comments == 1 ? " comment" : " comments") + "</div></div>";
    markup += R"(<div class="article-actions"><input type="button" class="article-toggle" id="news-toggle-)" +
              i + R"(" value="READ MORE"/>)";
    markup += R"(<input type="button" class="article-link" id="news-open-)" + i +
              R"(" value="VIEW ON WEBSITE"/></div></div>)";
    // Starts hidden beside READ MORE, matching the false that show_news stores in expanded for
    // each article.
    markup += R"(<div class="article-body" id="news-body-)" + i + R"(" style="display:none;">)" +
              body_markup(item) + "</div></div>";
    return markup;
}

std::optional<std::size_t> article_index(std::string_view id, std::string_view prefix) {
    if (!id.starts_with(prefix))
        return std::nullopt;
    const std::string_view digits = id.substr(prefix.size());
    // Only the form the panel writes: no sign, no leading zeros.
    if (digits.empty() || digits.front() < '0' || digits.front() > '9' ||
        (digits.front() == '0' && digits.size() > 1))
        return std::nullopt;
    std::size_t index = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // Too large a number sets the error; trailing characters, as in "2x", stop the parse early.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return index;
}

} // namespace quorvel_ui

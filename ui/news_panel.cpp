// The news panel of the launcher document: the article list replacing the teaser, each article's body opened
// and closed in place, and its page opened in the browser; pairs with ui/window_impl.h and ui/news_markup.h.
#include "ui/window_impl.h"

#include "rml/core/Element.h"
#include "ui/news_markup.h"
#include "ui/utf8.h"

namespace quorvel_ui {

void Window::Impl::show_news(std::vector<NewsItem> items) {
    if (items.empty())
        return;
    news_items = std::move(items);
    expanded.assign(news_items.size(), false);
    std::string markup;
    for (std::size_t i = 0; i < news_items.size(); ++i)
        markup += article_markup(i, news_items[i]);
    element("news")->SetInnerRML(markup);
    element("news")->SetAttribute("role", "list");
    element("news-heading")->SetInnerRML("LATEST FROM QUORVEL");
    element("news-footer")->SetProperty("display", "none");
}

bool Window::Impl::toggle_article(std::string_view id) {
    const std::optional<std::size_t> index = article_index(id, "news-toggle-");
    if (!index || *index >= news_items.size())
        return true;
    const bool open = !expanded[*index];
    expanded[*index] = open;
    const std::string suffix = std::to_string(*index);
    element("news-body-" + suffix)->SetProperty("display", open ? "block" : "none");
    element("news-toggle-" + suffix)->SetAttribute("value", open ? "SHOW LESS" : "READ MORE");
    return true;
}

bool Window::Impl::open_article(std::string_view id) {
    const std::optional<std::size_t> index = article_index(id, "news-open-");
    if (!index || *index >= news_items.size())
        return false;
    browser.open(to_utf8(news_items[*index].url));
    return true;
}

} // namespace quorvel_ui

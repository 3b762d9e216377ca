// Strict reading of the website's news feed into display-ready articles; pairs with news_feed.h.
#include "content/news_feed.h"

#include "content/article_text.h"
#include "official_website.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <stdexcept>

namespace quorvel_ui {

namespace {

using Json = nlohmann::json;

std::int64_t integer(const Json& article, const char* key) {
    const Json& value = article.at(key);
    // An unsigned value above the signed range reads as negative and is refused with the rest.
    if (!value.is_number_integer() || value.get<std::int64_t>() < 0)
        throw std::runtime_error("Invalid news identifier or comment count.");
    return value.get<std::int64_t>();
}

const std::string& field(const Json& article, const char* key, std::size_t limit) {
    const auto& text = article.at(key).get_ref<const std::string&>();
    if (text.size() > limit)
        throw std::runtime_error("News field is too long.");
    return text;
}

// `lowered` holds no capitals. Only ASCII letters fold: no other code point ever stands for one of them.
bool starts_with_folded(std::wstring_view text, std::wstring_view lowered) {
    if (text.size() < lowered.size())
        return false;
    for (std::size_t k = 0; k < lowered.size(); ++k) {
        const wchar_t c = text[k];
        if ((c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c) != lowered[k])
            return false;
    }
    return true;
}

std::wstring article_url(std::int64_t id) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, id).ptr;
    std::wstring url(official_website_origin_wide);
    url += L"/News/Article.asp?id=";
    url.append(digits, end);
    return url;
}

} // namespace

std::vector<NewsItem> parse_news(std::string_view text) {
    // The JSON library reads a NUL as the end of its input, so "{...}\0anything" would pass as the object
    // alone; a NUL can never be part of a JSON text.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
        throw Json::parse_error::create(101, nul + 1, "syntax error while parsing value - NUL byte", nullptr);
    const Json feed = Json::parse(text.begin(), text.end(), nullptr, true, false);
    if (feed.at("schema_version") != 1)
        throw std::runtime_error("Unsupported news response version.");
    const Json& articles = feed.at("articles");
    if (!articles.is_array())
        throw std::runtime_error("Invalid news article list.");
    std::vector<NewsItem> items;
    items.reserve(articles.size());
    for (const Json& article : articles) {
        NewsItem item;
        item.id = integer(article, "newsID");
        item.title = clean_text(field(article, "newsTitle", 480), false);
        item.excerpt = clean_text(field(article, "newsExcerpt", 2400), false);
        item.date = clean_text(field(article, "newsDate", 64), false);
        item.author = clean_text(field(article, "newsAuthor", 160), false);
        ArticleText body = clean_article(field(article, "newsContent", 131072));
        item.content = std::move(body.text);
        item.content_emphasis = std::move(body.emphasis);
        item.comments = integer(article, "CommentCount");
        if (const auto image = article.find("newsImg"); image != article.end() && !image->is_null())
            item.image = news_image_url(field(article, "newsImg", 2048));
        if (item.id == 0 || item.title.empty())
            throw std::runtime_error("Invalid news article.");
        item.url = article_url(item.id);
        items.push_back(std::move(item));
    }
    return items;
}

std::wstring news_image_url(std::string_view reference) {
    std::wstring text = clean_text(reference, false);
    if (text.empty() || text.find_first_of(L"\t\n\r \"#<>?\\") != std::wstring::npos ||
        text.find(L"..") != std::wstring::npos)
        return {};
    const std::wstring_view origin = official_website_origin_wide;
    if (text.starts_with(origin) && text.size() > origin.size() && text[origin.size()] == L'/')
        return text;
    if (text.starts_with(L'/') && !text.starts_with(L"//"))
        return std::wstring(origin) + text;
    if (text.find(L':') != std::wstring::npos || text.starts_with(L'/'))
        return {};
    std::wstring url(origin);
    if (starts_with_folded(text, L"news/"))
        url += L"/";
    else if (starts_with_folded(text, L"uploads/"))
        url += L"/News/";
    else
        url += L"/News/uploads/";
    return url + text;
}

} // namespace quorvel_ui

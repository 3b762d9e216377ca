// The news panel of the launcher document: the article markup, the list replacing the teaser, the bodies
// opened and closed in place, and the buttons' indexes.
#include "tests/ui/presenter_fixture.h"

#include "ui/news_markup.h"

namespace presenter_test {
namespace {

using quorvel_ui::NewsItem;

// Texts derived from the id let a test tell articles apart. The image is left empty, so the markup
// keeps the default picture.
NewsItem article(std::int64_t id, std::wstring title, std::int64_t comments = 2,
                 std::wstring content = L"Body") {
    return {.id = id,
            .title = std::move(title),
            .excerpt = L"Summary " + std::to_wstring(id),
            .date = L"22 Dec 2026",
            .url = L"https://tessaryn.example/news/" + std::to_wstring(id),
            .author = L"Quorvel Team",
            .content = std::move(content),
            .content_emphasis = {},
            .image = {},
            .comments = comments};
}

// The ids run from 1 to 3 while the panel numbers its elements from 0, so confusing an id with an
// index shows up in the tests.
std::vector<NewsItem> three_articles() {
    return {article(1, L"One"), article(2, L"Two"), article(3, L"Three")};
}

// Index 17 and article id 5 differ on purpose: the element ids must carry the index. The expected
// text also fixes that line breaks become br elements, quotes are escaped and letters outside
// ASCII are written as UTF-8.
TEST(ArticleMarkup, IsTheSixFragmentsWithEveryTextEscaped) {
    NewsItem item = article(5, L"Dragons & <knights>", 1, L"First \"line\"\nSecond line");
    item.excerpt = L"Caf\u00e9 talk";
    item.author = L"R&D";
    EXPECT_EQ(
        quorvel_ui::article_markup(17, item),
        "<div class=\"article\" role=\"listitem\" aria-label=\"Dragons &amp; &lt;knights&gt;\">"
        "<div class=\"article-row\"><div class=\"article-image\"><img "
        "id=\"news-image-17\" src=\"assets/news-default.jpg\"/></div>"
        "<div class=\"article-copy\"><div class=\"article-title\">Dragons &amp; &lt;knights&gt;</div>"
        "<div class=\"article-summary\">Caf\xC3\xA9 talk</div></div>"
        "<div class=\"article-meta\"><div class=\"article-time\">22 Dec 2026</div><div>R&amp;D</div>"
        "<div>1 comment</div></div>"
        "<div class=\"article-actions\"><input type=\"button\" class=\"article-toggle\" "
        "id=\"news-toggle-17\" "
        "value=\"READ MORE\"/>"
        "<input type=\"button\" class=\"article-link\" id=\"news-open-17\" value=\"VIEW ON WEBSITE\"/></div>"
        "</div>"
        "<div class=\"article-body\" id=\"news-body-17\" style=\"display:none;\">First &quot;line&quot;<br/>"
        "Second line</div></div>");
}

TEST(ArticleMarkup, SetsTheBodysEmphasisInBoldAndItalicElements) {
    NewsItem item = article(1, L"T", 1, L"a <b> both\nitalic end");
    // Each stretch is a start, a length, then bold and italic. Offsets count characters of the
    // unescaped text: "<b>" is 2 to 4, "both" 6 to 9, the line break 10 and "italic" 11 to 16.
    // Applying them after escaping would put the tags in the wrong places.
    item.content_emphasis = {{2, 3, true, false}, {6, 4, true, true}, {11, 6, false, true}};
    const std::string markup = quorvel_ui::article_markup(0, item);
    // Compares from the body's style attribute onwards, so changes to the rest of the article do
    // not disturb this test.
    const std::string body = markup.substr(markup.find("style=\"display:none;\">"));
    EXPECT_EQ(
        body,
        "style=\"display:none;\">a <b>&lt;b&gt;</b> <b><i>both</i></b><br/><i>italic</i> end</div></div>");
    // Stretches that do not fit the text are left out; the text stays whole.
    item.content_emphasis = {{2, 3, true, false}, {3, 1, true, false}, {20, 5, false, true}};
    // The second stretch starts inside the first, and the third starts at 20 but would end at 25
    // in a text of 21 characters. Both are dropped whole, not shortened, while the valid first one
    // still applies.
    EXPECT_NE(quorvel_ui::article_markup(0, item).find("a <b>&lt;b&gt;</b> both<br/>italic end"),
              std::string::npos);
}

// An index must read back exactly as it was written, so signs, leading zeros, trailing letters and
// another button's prefix yield no index. The last case has more digits than 64 bits can hold and
// must be refused, not wrapped to some smaller index.
TEST(ArticleIndex, ReadsOnlyTheDecimalIndexThePanelWrites) {
    const struct {
        const char* id;
        std::optional<std::size_t> index;
    } cases[] = {
        {"news-toggle-0", 0},
        {"news-toggle-2", 2},
        {"news-toggle-1234", 1234},
        {"news-toggle-", {}},
        {"news-toggle-x", {}},
        {"news-toggle-2x", {}},
        {"news-toggle--1", {}},
        {"news-toggle-+1", {}},
        {"news-toggle-02", {}},
        {"news-open-2", {}},
        {"news-toggle-99999999999999999999999", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quorvel_ui::article_index(c.id, "news-toggle-"), c.index) << c.id;
}

// Showing a list removes the teaser, hides the footer and creates one set of numbered elements per
// article, with one closed entry in the expanded flags for each.
TEST_F(PresenterTest, ArticlesReplaceTheTeaser) {
    impl.show_news(three_articles());
    EXPECT_EQ(impl.element("read-news"), nullptr);
    EXPECT_EQ(shown("news-heading"), "LATEST FROM QUORVEL");
    EXPECT_EQ(display("news-footer"), Rml::Display::None);
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        for (const char* prefix : {"news-image-", "news-toggle-", "news-open-", "news-body-"})
            EXPECT_NE(impl.element(prefix + n), nullptr) << prefix << n;
        EXPECT_EQ(display("news-body-" + n), Rml::Display::None);
        EXPECT_EQ(at("news-toggle-" + n).GetAttribute("value"), "READ MORE");
        EXPECT_EQ(at("news-open-" + n).GetAttribute("value"), "VIEW ON WEBSITE");
        EXPECT_EQ(at("news-image-" + n).GetAttribute("src"), "assets/news-default.jpg");
    }
    // Indexes start at 0, so three articles end at 2.
    EXPECT_EQ(impl.element("news-toggle-3"), nullptr);
    EXPECT_EQ(impl.news_items.size(), 3u);
    EXPECT_EQ(impl.expanded, std::vector<bool>(3, false));
}

TEST_F(PresenterTest, ArticleTextsShowLiterally) {
    impl.show_news({article(1, L"Ale & <mead>", 1, L"Line one\nLine <two>")});
    // Climbs from the picture through its frame to the article row, whose second child holds the
    // title and the summary. These elements have no ids, so reordering the markup breaks this
    // path.
    const Rml::Element& copy = *at("news-image-0").GetParentNode()->GetParentNode()->GetChild(1);
    EXPECT_EQ(engine_test::visible_text(*copy.GetChild(0)), "Ale & <mead>");
    // A single child means the title is one run of text; an unescaped "<mead>" would have been
    // parsed into an element of its own.
    EXPECT_EQ(copy.GetChild(0)->GetNumChildren(), 1);

    const Rml::Element& body = at("news-body-0");
    // Text, br and text. The assertion stops the test before the children are read by position.
    ASSERT_EQ(body.GetNumChildren(), 3);
    EXPECT_EQ(body.GetChild(0)->GetText(), "Line one");
    EXPECT_EQ(body.GetChild(1)->GetTagName(), "br");
    EXPECT_EQ(body.GetChild(2)->GetText(), "Line <two>");
}

// Only exactly 1 takes the singular. A count of -1 is shown as it stands, with the plural.
TEST_F(PresenterTest, TheCommentCountTakesItsWord) {
    impl.show_news({article(1, L"A", 0), article(2, L"B", 1), article(3, L"C", 2), article(4, L"D", -1)});
    const char* expected[] = {"0 comments", "1 comment", "2 comments", "-1 comments"};
    for (int i = 0; i < 4; ++i) {
        const Rml::Element& row = *at("news-image-" + std::to_string(i)).GetParentNode()->GetParentNode();
        // The row's third child holds the date, the author and the comment count, in that order.
        const Rml::Element& meta = *row.GetChild(2);
        EXPECT_EQ(engine_test::visible_text(*meta.GetChild(2)), expected[i]);
    }
}

// An empty list is ignored both before and after articles have arrived. In the second half an
// article is open, which shows that neither the list nor its open state is rebuilt.
TEST_F(PresenterTest, AnEmptyListLeavesThePanelAsItWas) {
    impl.show_news({});
    EXPECT_NE(impl.element("read-news"), nullptr);
    EXPECT_EQ(shown("news-heading"), "A WORLD WORTH RETURNING TO");
    EXPECT_EQ(display("news-footer"), Rml::Display::Block);

    impl.show_news(three_articles());
    impl.toggle_article("news-toggle-1");
    impl.show_news({});
    EXPECT_EQ(impl.news_items.size(), 3u);
    EXPECT_EQ(display("news-body-1"), Rml::Display::Block);
    EXPECT_TRUE(impl.expanded[1]);
}

// Element ids are reused by position: news-body-1 belonged to the second article and now belongs
// to "Eight". The flags must therefore be reset and resized with the list, or the new article
// would count as open while its body is hidden.
TEST_F(PresenterTest, ASecondListReplacesTheFirstAndClosesEveryBody) {
    impl.show_news(three_articles());
    impl.toggle_article("news-toggle-1");
    impl.show_news({article(7, L"Seven"), article(8, L"Eight")});
    EXPECT_EQ(impl.news_items.size(), 2u);
    EXPECT_EQ(impl.news_items[1].title, L"Eight");
    EXPECT_EQ(impl.expanded, std::vector<bool>(2, false));
    EXPECT_EQ(display("news-body-1"), Rml::Display::None);
    EXPECT_EQ(at("news-toggle-1").GetAttribute("value"), "READ MORE");
    EXPECT_EQ(impl.element("news-body-2"), nullptr);
}

// The flag, the body's display and the button's label have to change together, and only for the
// article whose index the id carries. A second call with the same id undoes the first.
TEST_F(PresenterTest, ReadMoreOpensAndClosesOneArticle) {
    impl.show_news(three_articles());
    EXPECT_TRUE(impl.toggle_article("news-toggle-2"));
    EXPECT_EQ(display("news-body-2"), Rml::Display::Block);
    EXPECT_EQ(at("news-toggle-2").GetAttribute("value"), "SHOW LESS");
    for (const char* other : {"0", "1"}) {
        EXPECT_EQ(display(std::string("news-body-") + other), Rml::Display::None);
        EXPECT_EQ(at(std::string("news-toggle-") + other).GetAttribute("value"), "READ MORE");
    }
    EXPECT_TRUE(impl.toggle_article("news-toggle-2"));
    EXPECT_EQ(display("news-body-2"), Rml::Display::None);
    EXPECT_EQ(at("news-toggle-2").GetAttribute("value"), "READ MORE");
    EXPECT_EQ(impl.expanded, std::vector<bool>(3, false));
}

// The return values differ: toggling returns true even when the id leads to no article, so true
// does not mean that something changed, while opening returns false.
TEST_F(PresenterTest, IndexesBeyondTheListChangeAndOpenNothing) {
    EXPECT_TRUE(impl.toggle_article("news-toggle-0"));
    EXPECT_FALSE(impl.open_article("news-open-0"));
    impl.show_news(three_articles());
    // The long number is 2^64 - 1. It can be read as a 64-bit index, so the list's size has to
    // reject it, and a check that adds 1 first would wrap to 0 and let it through. The id ending
    // in x fails earlier, when the index is read.
    for (const char* id : {"news-toggle-3", "news-toggle-18446744073709551615", "news-toggle-x"})
        EXPECT_TRUE(impl.toggle_article(id)) << id;
    for (const char* id : {"news-open-3", "news-open-18446744073709551615", "news-open-", "news-open-1x"})
        EXPECT_FALSE(impl.open_article(id)) << id;
    // Checks flags and bodies separately, since a stray toggle could change one without the other.
    EXPECT_EQ(impl.expanded, std::vector<bool>(3, false));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(display("news-body-" + std::to_string(i)), Rml::Display::None);
}

} // namespace
} // namespace presenter_test

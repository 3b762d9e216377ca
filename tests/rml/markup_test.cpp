// Markup and style sheet text: inner markup replacing children, character references, generated article
// markup with its ids and pictures, and parsers that read bad input without failing or overreaching.
#include "tests/rml/engine_fixture.h"

#include "rml/core/ElementImage.h"
#include "rml/core/MarkupParser.h"

namespace engine_test {
namespace {

// The index goes into the four ids, so several articles can sit in one document without clashing.
// Callers walk the result by child position: the article holds the row and then the body, the row
// holds picture, copy, meta and actions, and the title comes first in the copy. Adding a wrapper
// or reordering the divs breaks those lookups.
std::string article(int index) {
    const std::string i = std::to_string(index);
    return "<div class=\"article\"><div class=\"article-row\"><div class=\"article-image\"><img "
           "id=\"news-image-" +
           i +
           "\" src=\"assets/news-default.jpg\"/></div><div class=\"article-copy\"><div "
           "class=\"article-title\">Fire &amp; "
           "&lt;ice&gt;</div><div class=\"article-summary\">S</div></div><div class=\"article-meta\"><div "
           "class=\"article-time\">D</div><div>A</div><div>2 comments</div></div><div "
           "class=\"article-actions\"><input "
           "type=\"button\" class=\"article-toggle\" id=\"news-toggle-" +
           i + "\" value=\"READ MORE\"/><input type=\"button\" class=\"article-link\" id=\"news-open-" + i +
           "\" value=\"VIEW ON WEBSITE\"/></div></div><div class=\"article-body\" id=\"news-body-" + i +
           "\" style=\"display:none;\">line one<br/>line two</div></div>";
}

// Counts the element itself plus its descendants. A text node adds 0, so "<div><span>text" gives 2
// for the div.
int count_elements(const Rml::Element& element) {
    int count = element.IsTextNode() ? 0 : 1;
    for (int i = 0; i < element.GetNumChildren(); ++i)
        count += count_elements(*element.GetChild(i));
    return count;
}

// Counts the nodes on the longest path down, text nodes included: a lone node gives 1, and a div
// holding text gives 2.
int depth(const Rml::Element& element) {
    int deepest = 0;
    for (int i = 0; i < element.GetNumChildren(); ++i)
        deepest = std::max(deepest, depth(*element.GetChild(i)));
    return deepest + 1;
}

TEST_F(EngineTest, EscapedInnerMarkupShowsLiterallyAndAddsNoElement) {
    Rml::ElementDocument* document = load_launcher();
    ASSERT_NE(document, nullptr);
    Rml::Element* detail = document->GetElementById("status-detail");
    const int before = count_elements(*document);
    // The same element is filled again on each pass, so a call that appended instead of replacing
    // would show as a second child.
    for (const char* markup :
         {"a &amp; b &lt;c&gt;", "&lt;div id=&quot;x&quot;&gt;", "&amp;amp; &#xd7; &#215; &bogus; & alone"}) {
        detail->SetInnerRML(markup);
        ASSERT_EQ(detail->GetNumChildren(), 1) << markup;
        EXPECT_TRUE(detail->GetChild(0)->IsTextNode());
        EXPECT_EQ(count_elements(*document), before);
    }
    detail->SetInnerRML("a &amp; b &lt;c&gt;");
    EXPECT_EQ(detail->GetChild(0)->GetText(), "a & b <c>");
    detail->SetInnerRML("&lt;div id=&quot;x&quot;&gt;");
    EXPECT_EQ(detail->GetChild(0)->GetText(), "<div id=\"x\">");
    // The decoded text looks like a tag with an id, yet it must not be parsed a second time.
    EXPECT_EQ(document->GetElementById("x"), nullptr);
    // Decoding happens once, so "&amp;amp;" ends as "&amp;". Hexadecimal d7 and decimal 215 are
    // the same code point, C3 97 in UTF-8, while an unknown name and a lone ampersand stay as
    // written.
    detail->SetInnerRML("&amp;amp; &#xd7; &#215; &bogus; & alone");
    EXPECT_EQ(detail->GetChild(0)->GetText(), "&amp; \xC3\x97 \xC3\x97 &bogus; & alone");
    // Empty markup leaves no child at all, not an empty text node.
    detail->SetInnerRML("");
    EXPECT_EQ(detail->GetNumChildren(), 0);
}

TEST_F(EngineTest, ArticleMarkupBuildsItsFourIdsPerArticleAndSwapsPictures) {
    Rml::ElementDocument* document = load_launcher();
    ASSERT_NE(document, nullptr);
    Rml::Element* news = document->GetElementById("news");
    news->SetInnerRML(article(0) + article(1) + article(2));
    context->Update();
    EXPECT_EQ(news->GetNumChildren(), 3);
    EXPECT_EQ(document->GetElementById("read-news"), nullptr);
    for (int i = 0; i < 3; ++i) {
        const std::string suffix = std::to_string(i);
        for (const char* prefix : {"news-image-", "news-toggle-", "news-open-", "news-body-"})
            EXPECT_NE(document->GetElementById(prefix + suffix), nullptr) << prefix << suffix;
        Rml::Element* body = document->GetElementById("news-body-" + suffix);
        EXPECT_EQ(body->GetComputedValues().display, Rml::Display::None);
        // The body's children are text, br, text, which puts the br at index 1.
        EXPECT_EQ(body->GetChild(1)->GetTagName(), "br");
        EXPECT_EQ(document->GetElementById("news-toggle-" + suffix)->GetAttribute("value"), "READ MORE");
        // From the body up to the article, then down through the row and the copy to the title,
        // whose character references must come out decoded.
        EXPECT_EQ(visible_text(*body->GetParentNode()->GetChild(0)->GetChild(1)->GetChild(0)),
                  "Fire & <ice>");
    }
    // Three pictures of one source share one texture.
    EXPECT_EQ(std::count(renderer.loaded.begin(), renderer.loaded.end(), "ui/assets/news-default.jpg"), 1);

    // Article 2 alone is opened; article 1 is checked below to show that the inline style stays
    // with its own element.
    document->GetElementById("news-body-2")->SetProperty("display", "block");
    document->GetElementById("news-toggle-2")->SetAttribute("value", "SHOW LESS");
    context->Update();
    EXPECT_EQ(document->GetElementById("news-body-2")->GetComputedValues().display, Rml::Display::Block);
    EXPECT_EQ(document->GetElementById("news-body-1")->GetComputedValues().display, Rml::Display::None);
    EXPECT_EQ(visible_text(*document->GetElementById("news-toggle-2")), "SHOW LESS");

    auto* picture = dynamic_cast<Rml::ElementImage*>(document->GetElementById("news-image-0"));
    ASSERT_NE(picture, nullptr);
    picture->SetAttribute("src", "news-images/0.png");
    context->Update();
    // The source is written relative to the document, so the renderer is asked for it with "ui/"
    // in front.
    EXPECT_EQ(renderer.loaded.back(), "ui/news-images/0.png");
    EXPECT_EQ(picture->GetTextureSource(), "ui/news-images/0.png");
    EXPECT_NE(picture->GetTexture(), 0u);
    // A picture that cannot be loaded must drop the earlier texture: the handle falls to 0 and no
    // intrinsic size is reported.
    picture->SetAttribute("src", "news-images/missing.png");
    context->Update();
    EXPECT_EQ(picture->GetTexture(), 0u);
    Rml::Vector2f dimensions;
    float ratio = 0;
    EXPECT_FALSE(picture->GetIntrinsicDimensions(dimensions, ratio));

    // Replacing the list releases the pictures nobody shows any more.
    news->SetInnerRML("");
    context->Update();
    EXPECT_FALSE(renderer.released.empty());
}

TEST_F(EngineTest, MalformedMarkupIsReadWithoutFailing) {
    struct Case {
        const char* name;
        std::string rml;
        // Lower bound on the elements below the document's own element, which the check leaves out
        // of the count.
        int elements_at_least;
    };
    std::string deep;
    // None of these divs is closed, so the nesting grows by one with each.
    for (int i = 0; i < 5000; ++i)
        deep += "<div>";
    deep += "bottom";
    // The binary case passes its length because it contains a zero byte, where a plain C string
    // would end.
    const Case cases[] = {
        {"unclosed elements", "<div id=\"a\"><span>text", 2},
        {"stray closing tags", "</p></div><div id=\"a\"></span>x</div>", 1},
        {"unterminated comment", "<div id=\"a\"></div><!-- never ends <div>", 1},
        {"unterminated tag", "<div id=\"a\"></div><input value=\"x", 1},
        {"unterminated attribute", "<div id='a' class=\"never", 1},
        {"lone angle brackets", "<div id=\"a\">1 < 2 > 0 <</div><", 1},
        {"entities cut short", "<div id=\"a\">&#x; &#; &#xFFFFFFFFFF; &#0; &#xD800; &amp</div>", 1},
        {"binary", std::string("<div id=\"a\">\0\xff\xfe<\x80/>", 18), 1},
        {"deep nesting", deep, Rml::max_markup_depth},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rml::ElementDocument* document = context->LoadDocumentFromMemory(c.rml, "ui/bad.rml");
        // Even empty or broken text has to yield a document, not null.
        ASSERT_NE(document, nullptr);
        context->Update();
        EXPECT_GE(count_elements(*document) - 1, c.elements_at_least);
        // The 2 leaves room for the document element at the top and a text node such as "bottom"
        // under the deepest element.
        EXPECT_LE(depth(*document), Rml::max_markup_depth + 2);
        // The empty case has no elements and the deeply nested divs carry no id, so neither can be
        // looked up by "a".
        if (c.elements_at_least > 0 && std::string(c.name) != "deep nesting") {
            EXPECT_NE(document->GetElementById("a"), nullptr);
        }
        context->UnloadDocument(document);
    }
}

TEST_F(EngineTest, MalformedStyleSheetRulesAreSkippedAndTheRestApplies) {
    // Good and bad rules are mixed so that the checks show how far an error reaches: a bad colour
    // must not cost the width beside it, nor an unknown pseudo-class the plain p in the same
    // selector list.
    write("ui/sheet.rcss",
          "div { color: #zzzzzz; width: 10px } /* open comment */\n"
          "span { height: 5px; margin: 1px 2px 3px 4px 5px; padding: 1dp 2dp 3dp; }\n"
          "p:unknown, p { line-height: 2 }\n"
          "} stray { } @media screen { div { width: 99px } }\n"
          "#a.b > span { font-size: 30px }\n"
          "@keyframes k { from { left: 0px; } 50% { left: 10px; } }\n"
          "em { animation: 1s k; } h1 { color: #123; } h2 { color: rgb(1,2,3); color: #abcdef80 }\n"
          "div { height: 7px; unterminated: (");
    write("ui/sheet.rml",
          "<rml><head><link type=\"text/rcss\" href=\"sheet.rcss\"/></head><body>"
          "<div id=\"a\" class=\"b\"><span id=\"s\">x</span><p id=\"p\">y</p><em id=\"e\">z</em>"
          "<h1 id=\"h1\"/><h2 id=\"h2\"/></div></body></rml>");
    Rml::ElementDocument* document = context->LoadDocument("ui/sheet.rml");
    ASSERT_NE(document, nullptr);
    // Set before the first update, so that the animation starts at time 0.
    clock.now = 0;
    context->Update();
    const Rml::ComputedValues& div = document->GetElementById("a")->GetComputedValues();
    EXPECT_EQ(div.width, Rml::Length::px(10));
    // The invalid colour is dropped, which leaves white.
    EXPECT_EQ(div.colour, (Rml::Colourb{255, 255, 255, 255}));
    EXPECT_EQ(div.height, Rml::Length::px(7)); // a block left open at the end closes there
    const Rml::ComputedValues& span = document->GetElementById("s")->GetComputedValues();
    EXPECT_EQ(span.height, Rml::Length::px(5));
    // Five values are too many for margin, so the whole declaration is ignored and the margin
    // stays 0.
    EXPECT_EQ(span.margin[Rml::Left], Rml::Length::px(0));
    // Three padding values mean top, both sides, bottom: left takes the 2 and bottom the 3.
    EXPECT_EQ(span.padding[Rml::Left], Rml::Length::px(2));
    EXPECT_EQ(span.padding[Rml::Bottom], Rml::Length::px(3));
    EXPECT_FLOAT_EQ(span.font_size, 30);
    EXPECT_EQ(document->GetElementById("p")->GetComputedValues().line_height,
              (Rml::LineHeight{Rml::LineHeight::Kind::Number, 2}));
    // In the short form each digit is doubled, so #123 reads as 11, 22, 33.
    EXPECT_EQ(document->GetElementById("h1")->GetComputedValues().colour,
              (Rml::Colourb{0x11, 0x22, 0x33, 255}));
    // Of two valid colours in one block the later wins, and its last two digits are the alpha.
    EXPECT_EQ(document->GetElementById("h2")->GetComputedValues().colour,
              (Rml::Colourb{0xab, 0xcd, 0xef, 0x80}));
    // A quarter of the one-second run is halfway to the 50% keyframe, so left is half of 10px,
    // which is 5.
    clock.now = 0.25;
    context->Update();
    EXPECT_NEAR(document->GetElementById("e")->GetComputedValues().left.value, 5, 1e-4);
    // The animation ran once and is over after 1 s; no other rule sets left, so it returns to
    // auto.
    clock.now = 1.5;
    context->Update();
    EXPECT_TRUE(document->GetElementById("e")->GetComputedValues().left.is_auto());
}

} // namespace
} // namespace engine_test

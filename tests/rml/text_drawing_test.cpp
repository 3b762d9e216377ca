// News articles drawn through the launcher's renderer on the test's X server and read back, for how text is
// set: every script draws without missing-glyph boxes, right-to-left text reads from the right, Chinese
// and Thai break inside their box (between characters, between words), marks piled on a letter stay on its
// line, and bold and italic are faces of their own.
#include "content/article_text.h"
#include "rml/core/Context.h"
#include "rml/core/Element.h"
#include "rml/core/ElementDocument.h"
#include "rml/core/FontEngine.h"
#include "tests/rml/launcher_scene.h"
#include "tests/support/gl_test_window.h"
#include "ui/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using quorvel_test::Rgba;

// The window, the scene and the code that reads pixels share this size; frame_width is also the
// row stride with which a pixel is found in the frame read back.
constexpr int frame_width = 800, frame_height = 600;

class TextDrawingTest : public testing::Test {
protected:
    // The scene is made after the window and TearDown destroys it before the window, so a window
    // exists for the scene's whole life.
    void SetUp() override {
        window = std::make_unique<quorvel_test::GlTestWindow>(frame_width, frame_height);
        scene = std::make_unique<rml_test::LauncherScene>(frame_width, frame_height, 1.0f);
    }
    void TearDown() override {
        scene.reset();
        window.reset();
    }

    // The id, date and author are fixed, so two frames differ only by what a test passes in or
    // sets on the item afterwards. An item without content leaves the body without the text that
    // body_text looks for.
    static quorvel_ui::NewsItem article(std::wstring title, std::wstring excerpt,
                                        std::wstring content = L"") {
        quorvel_ui::NewsItem item;
        item.id = 1;
        item.title = std::move(title);
        item.excerpt = std::move(excerpt);
        item.date = L"12 March 2026";
        item.author = L"The Tessaryn team";
        item.content = std::move(content);
        return item;
    }
    // Shows the articles, the first one opened, and draws the frame.
    void draw(const std::vector<quorvel_ui::NewsItem>& items) {
        scene->show_articles(items);
        // The body is opened after the articles are in the document and before the frame is drawn.
        // If the id is not found, element throws and the test fails there, instead of judging a
        // frame without the text.
        element("news-body-0").SetProperty("display", "block");
        scene->draw();
    }
    Rml::Element& element(const std::string& id) {
        Rml::Element* found = scene->document().GetElementById(id);
        if (!found)
            throw std::runtime_error("no element " + id);
        return *found;
    }
    static Rml::Element& with_class(Rml::Element& root, const char* name) {
        if (Rml::Element* found = find_class(root, name))
            return *found;
        throw std::runtime_error(std::string("no element of class ") + name);
    }
    // Looks depth first and tests the root before its children, so the result is the first match
    // in document order, and it may be the root itself. A null result means the whole subtree has
    // none; with_class turns that into an exception.
    static Rml::Element* find_class(Rml::Element& root, const char* name) {
        if (root.IsClassSet(name))
            return &root;
        for (int i = 0; i < root.GetNumChildren(); ++i)
            if (Rml::Element* found = find_class(*root.GetChild(i), name))
                return found;
        return nullptr;
    }
    // The frame's pixels inside an element's border box, rows top first.
    std::vector<Rgba> pixels_of(const Rml::Element& of) const {
        const Rml::LayoutBox& box = of.GetLayoutBox();
        const auto frame = window->pixels();
        std::vector<Rgba> inside;
        // Both ends are cut to whole pixels, and the right and bottom ends are left out: a box
        // from x 10.6 with a width of 20 gives the columns 10 to 29.
        for (int y = static_cast<int>(box.position.y); y < static_cast<int>(box.position.y + box.size.y); ++y)
            for (int x = static_cast<int>(box.position.x); x < static_cast<int>(box.position.x + box.size.x);
                 ++x)
                if (x >= 0 && y >= 0 && x < frame_width && y < frame_height)
                    inside.push_back(frame[static_cast<std::size_t>(y) * frame_width + x]);
        // Pixels outside the frame were skipped, so the result can hold fewer pixels than the box
        // covers, and none at all for a box wholly outside. Tests that compare two results
        // therefore compare their sizes as well.
        return inside;
    }

    // How much an element's pixels differ from the colour at its bottom-right corner, its background.
    long ink_of(const Rml::Element& of) const {
        const std::vector<Rgba> inside = pixels_of(of);
        // The last pixel collected is the bottom-right one. The element must have at least one
        // pixel inside the frame, and its text must not reach that corner, or the ink would be
        // measured against the text's colour.
        const Rgba background = inside.back();
        long ink = 0;
        // Each pixel adds the differences of its three colour channels, so the soft edge of a
        // stroke counts for less than its middle: (10, 10, 10) on a black background adds 30.
        // Alpha is not counted.
        for (const Rgba& pixel : inside)
            ink += std::abs(pixel.r - background.r) + std::abs(pixel.g - background.g) +
                   std::abs(pixel.b - background.b);
        return ink;
    }

    // The text node of the first article's body and its lines.
    Rml::Element& body_text() {
        // Only direct children are looked at, and the first text node is taken, so the tests that
        // use this give the article one plain paragraph.
        Rml::Element& body = element("news-body-0");
        for (int i = 0; i < body.GetNumChildren(); ++i)
            if (body.GetChild(i)->IsTextNode())
                return *body.GetChild(i);
        throw std::runtime_error("no text in the body");
    }
    // The glyphs of one line of the body as drawn.
    std::vector<Rml::ShapedGlyph> glyphs_of(const Rml::TextRun& run) {
        // Shapes the run's text again with the font values and letter spacing computed for the
        // text node, and in the run's own direction. Byte offsets in the result count from the
        // start of run.text, not from the start of the paragraph.
        Rml::FontEngine& fonts = Rml::GetFontEngine();
        const Rml::ComputedValues& values = body_text().GetComputedValues();
        std::vector<Rml::ShapedGlyph> glyphs;
        fonts.ShapeText(fonts.GetFontFaceHandle(values.font_family, values.font_weight, values.font_size),
                        run.text, values.letter_spacing, glyphs,
                        run.right_to_left ? Rml::TextDirection::RightToLeft
                                          : Rml::TextDirection::LeftToRight);
        return glyphs;
    }

    // Members are destroyed in reverse order, so with the window declared first the scene still
    // goes before it where TearDown has not reset them.
    std::unique_ptr<quorvel_test::GlTestWindow> window;
    std::unique_ptr<rml_test::LauncherScene> scene;
};

// Two frames are drawn that differ only in the excerpt, and the title's pixels are compared. A
// mark stacked high enough to enter the title's box would change them.
TEST_F(TextDrawingTest, MarksPiledOnALetterStayOnItsLine) {
    std::string piled = "Gr";
    for (int i = 0; i < 240; ++i)
        piled += "\xCC\x81"; // U+0301, combining acute accent
    piled += "eat news";
    const std::wstring cleaned = quorvel_ui::clean_text(piled, false);
    // Of the 240 marks 30 are kept: 2 letters before them, 30 marks and 8 characters after them
    // make 40. If the cut changes, the test stops here and draws nothing.
    ASSERT_EQ(cleaned.size(), 2u + 30u + 8u);

    draw({article(L"Patch notes", L"Great news")});
    const std::vector<Rgba> plain = pixels_of(with_class(scene->document(), "article-title"));
    draw({article(L"Patch notes", cleaned)});
    EXPECT_EQ(pixels_of(with_class(scene->document(), "article-title")), plain)
        << "the excerpt's marks reach into the title above it";
}

TEST_F(TextDrawingTest, BoldAndItalicInTheArticleAreDrawnInTheirOwnFaces) {
    const std::wstring body = L"Forge your legacy in the ember roads";
    struct Case {
        bool bold, italic;
    };
    long regular_ink = 0;
    std::vector<Rgba> regular;
    // The plain case has to stay first, since the others are compared with the ink and pixels it
    // leaves in regular_ink and regular.
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        quorvel_ui::NewsItem item = article(L"Patch notes", L"Summary", body);
        // One range covers the whole text, from offset 0 to its length, so no regular letters are
        // mixed into the ink that is measured.
        if (c.bold || c.italic)
            item.content_emphasis = {{0, body.size(), c.bold, c.italic}};
        draw({item});
        // The trace shows bold and then italic as digits: 10 is bold and upright, 01 is italic
        // only.
        SCOPED_TRACE(std::to_string(c.bold) + std::to_string(c.italic));
        const long ink = ink_of(element("news-body-0"));
        if (!c.bold && !c.italic) {
            regular_ink = ink;
            regular = pixels_of(element("news-body-0"));
            ASSERT_GT(ink, 0);
            continue;
        }
        // If the emphasis were dropped, the text would be drawn in the regular face and the pixels
        // would be equal.
        EXPECT_NE(pixels_of(element("news-body-0")), regular);
        // With a regular ink of 8000, bold has to pass 10000 and italic has to stay under 9000.
        // Bold italic is judged as bold, so it must be heavier too.
        if (c.bold)
            EXPECT_GT(ink, regular_ink * 5 / 4) << "bold strokes are heavier";
        else
            EXPECT_LT(ink, regular_ink * 9 / 8) << "italic is not bold";
    }
}

TEST_F(TextDrawingTest, AnArticleInEveryScriptDrawsWithoutMissingGlyphs) {
    const struct {
        const char* script;
        const wchar_t* text;
    } cases[] = {
        {"Chinese", L"\u6E38\u620F\u66F4\u65B0\uFF1A\u65B0\u7684\u4EFB\u52A1\u548C\u5730\u56FE\u3002"},
        {"Japanese",
         L"\u30B2\u30FC\u30E0\u306E\u66F4\u65B0\uFF1A\u65B0\u3057\u3044\u30AF\u30A8\u30B9\u30C8\u3002"},
        {"Korean", L"\uAC8C\uC784 \uC5C5\uB370\uC774\uD2B8: \uC0C8\uB85C\uC6B4 \uD018\uC2A4\uD2B8"},
        {"Arabic", L"\u062A\u062D\u062F\u064A\u062B \u0627\u0644\u0644\u0639\u0628\u0629: "
                   L"\u0645\u0647\u0627\u0645 \u062C\u062F\u064A\u062F\u0629"},
        {"Hebrew", L"\u05E2\u05D3\u05DB\u05D5\u05DF \u05D4\u05DE\u05E9\u05D7\u05E7"},
        {"Devanagari", L"\u0916\u0947\u0932 \u0905\u0926\u094D\u092F\u0924\u0928: \u0928\u090F "
                       L"\u0915\u094D\u0937\u0947\u0924\u094D\u0930"},
        {"Thai", L"\u0E2D\u0E31\u0E1B\u0E40\u0E14\u0E15\u0E40\u0E01\u0E21 "
                 L"\u0E20\u0E32\u0E23\u0E01\u0E34\u0E08\u0E43\u0E2B\u0E21\u0E48"},
    };
    for (const auto& [script, text] : cases) {
        SCOPED_TRACE(script);
        draw({article(L"Patch notes", L"Summary", text)});
        const Rml::LayoutBox& box = body_text().GetLayoutBox();
        ASSERT_FALSE(box.runs.empty());
        std::size_t glyphs = 0;
        // These glyphs come from shaping the runs again, not from the frame. They show that the
        // fonts cover the script, while the ink measured below shows that the text reached the
        // screen.
        for (const Rml::TextRun& run : box.runs)
            for (const Rml::ShapedGlyph& glyph : glyphs_of(run)) {
                // Index 0 is the glyph a font reserves for characters it does not have.
                EXPECT_NE(glyph.glyph.index, 0u) << "a missing-glyph box at byte " << glyph.byte_offset;
                ++glyphs;
            }
        // Keeps the loop above from passing because it had next to nothing to look at.
        EXPECT_GT(glyphs, 5u);
        EXPECT_GT(ink_of(element("news-body-0")), 2000) << "the text is drawn";
    }
}

TEST_F(TextDrawingTest, RightToLeftTextReadsFromTheRightAndMixedRunsKeepTheirOrder) {
    const std::wstring hello = L"\u0645\u0631\u062D\u0628\u0627";       // marhaba
    const std::wstring world = L"\u0627\u0644\u0639\u0627\u0644\u0645"; // al-alam
    struct Case {
        std::wstring text;
        // Only the words change places here; the letters inside a word keep their reading order,
        // as they do in a run's text. Two Arabic words held in one run would join in reading
        // order, so the first case also needs them to be in separate runs.
        std::wstring drawn; // the line's words from left to right
        // True where the text begins with an Arabic letter: the first letter with a direction sets
        // that of the paragraph. The two cases that begin with a Latin word stay on the left
        // although they contain Arabic.
        bool right_aligned;
    };
    const Case cases[] = {
        {hello + L" " + world, world + L" " + hello, true},
        // Digits after Arabic letters are an Arabic number, which stays in the right-to-left run.
        {L"Tessaryn " + hello + L" " + world + L" notes 2026",
         L"Tessaryn " + world + L" " + hello + L" notes 2026", false},
        {L"Tessaryn " + hello + L" 2026", L"Tessaryn 2026 " + hello, false},
        {hello + L" Tessaryn 2026 " + world, world + L" Tessaryn 2026 " + hello, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(quorvel_ui::to_utf8(c.text));
        draw({article(L"Patch notes", L"Summary", c.text)});
        Rml::Element& text = body_text();
        const Rml::LayoutBox& box = text.GetLayoutBox();
        // One line, in runs of one direction each, from the left.
        std::string line;
        for (const Rml::TextRun& run : box.runs) {
            // Equal heights mean that the text did not wrap, without which the joined runs could
            // not be read as one line from left to right.
            EXPECT_NEAR(run.position.y, box.runs[0].position.y, 0.01f);
            line += run.text;
        }
        EXPECT_EQ(line, quorvel_ui::to_utf8(c.drawn));
        // Within the Arabic words the first letter is drawn rightmost.
        const auto with_hello = std::find_if(box.runs.begin(), box.runs.end(), [&](const Rml::TextRun& run) {
            return run.text.find(quorvel_ui::to_utf8(hello)) != std::string::npos;
        });
        // The iterator is used below, so the test has to stop if no single run holds the whole
        // word.
        ASSERT_NE(with_hello, box.runs.end());
        EXPECT_TRUE(with_hello->right_to_left);
        const std::vector<Rml::ShapedGlyph> glyphs = glyphs_of(*with_hello);
        const std::size_t first_letter = with_hello->text.find(quorvel_ui::to_utf8(hello));
        // If no glyph starts at the first letter, first_x stays at -1 and the strict comparison
        // below fails, because rest_max is -1 or more.
        float first_x = -1, rest_max = -1;
        for (const Rml::ShapedGlyph& glyph : glyphs) {
            // The word has five letters of two bytes each in UTF-8, so its other letters start 2
            // to 8 bytes after the first. The limit of 10 keeps glyphs of any text after the word
            // out of the comparison.
            if (glyph.byte_offset == first_letter)
                first_x = glyph.pen.x;
            else if (glyph.byte_offset > first_letter && glyph.byte_offset < first_letter + 10)
                rest_max = std::max(rest_max, glyph.pen.x);
        }
        EXPECT_GT(first_x, rest_max);
        // A right-to-left paragraph lines up on the right of its box.
        const Rml::LayoutBox& body = element("news-body-0").GetLayoutBox();
        // The distance from the right edge of the text's box to the right edge of the body's
        // content. A short line set from the left leaves a wide gap there, one set from the right
        // almost none.
        const float right_gap =
            body.content_position().x + body.content_size().x - (box.position.x + box.size.x);
        if (c.right_aligned)
            EXPECT_LT(right_gap, 1.0f);
        else
            EXPECT_GT(right_gap, 100.0f);
    }
}

// Chinese breaks between characters (never before its comma), Thai between the words of its dictionary
// (never before a vowel sign or tone mark): each line as full as its words let it be, none wider than the
// box, and nothing drawn beyond it.
TEST_F(TextDrawingTest, ParagraphsWithoutSpacesBreakInsideTheirBox) {
    struct Case {
        const char* script;
        std::vector<std::wstring> words; // the places a line may start, in order
        float fullness;                  // how far short of the right edge a full line may end
    };
    // A line falls short by less than the width of the word that no longer fitted. Thai words are
    // several letters long, so they are given more slack than single Chinese characters.
    std::vector<Case> cases{{"Chinese", {}, 40}, {"Thai", {}, 90}};
    for (int i = 0; i < 30; ++i)
        for (const wchar_t* character :
             {L"\u65B0", L"\u7684", L"\u4EFB", L"\u52A1", L"\u548C", L"\u5730", L"\u56FE\uFF0C"})
            cases[0].words.push_back(character);
    // The full stop joins the last entry, as the comma does in the list above, so that neither
    // counts as a place where a line may start.
    cases[0].words.back() += L"\u3002";
    for (int i = 0; i < 12; ++i)
        for (const wchar_t* word : {L"สวัสดี", L"ครับ", L"ยินดี", L"ต้อนรับ", L"สู่", L"เกม"})
            cases[1].words.push_back(word);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::wstring paragraph;
        std::vector<std::size_t> word_starts;
        for (const std::wstring& word : c.words) {
            // The offset is the UTF-8 length of all words before this one. The Chinese entries
            // start at 0, 3, 6 and so on up to 18, and the next at 24, since the seventh holds a
            // character and a comma.
            word_starts.push_back(quorvel_ui::to_utf8(paragraph).size());
            paragraph += word;
        }
        draw({article(L"Patch notes", L"Summary", paragraph)});
        Rml::Element& body = element("news-body-0");
        const Rml::LayoutBox& box = body_text().GetLayoutBox();
        const float content_right =
            body.GetLayoutBox().content_position().x + body.GetLayoutBox().content_size().x;
        // At least three lines are needed, so that two or more are checked for being full.
        ASSERT_GT(box.runs.size(), 2u);
        std::string joined;
        for (const Rml::TextRun& run : box.runs) {
            // Before the run is added, joined holds the text of the lines above, so its size is
            // the byte offset at which this line starts. This holds only if no text is lost
            // between lines, which the comparison after the loop checks.
            EXPECT_NE(std::find(word_starts.begin(), word_starts.end(), joined.size()), word_starts.end())
                << "a line starts inside a word: " << run.text;
            joined += run.text;
            EXPECT_LE(run.position.x + run.width, content_right + 0.5f);
            // The last run is told apart by its address; it holds what is left of the paragraph
            // and may end anywhere.
            if (&run != &box.runs.back()) {
                EXPECT_GT(run.position.x + run.width, content_right - c.fullness) << "the line is full";
            }
        }
        EXPECT_EQ(joined, quorvel_ui::to_utf8(paragraph));
        // Nothing is drawn right of the body's content: the frame there is as without the text.
        const auto right_of_body = [&] {
            const auto frame = window->pixels();
            const Rml::LayoutBox& outer = element("news-body-0").GetLayoutBox();
            std::vector<Rgba> strip;
            // Reads eleven columns beside the body, starting one past the edge: with content_right
            // at 700.4 they are 701 to 711. The strip is not clipped, so it has to lie inside the
            // frame.
            for (int y = static_cast<int>(outer.position.y);
                 y < static_cast<int>(outer.position.y + outer.size.y); ++y)
                for (int x = static_cast<int>(content_right) + 1; x < static_cast<int>(content_right) + 12;
                     ++x)
                    strip.push_back(frame[static_cast<std::size_t>(y) * frame_width + x]);
            return strip;
        };
        const std::vector<Rgba> with_text = right_of_body();
        // The same paragraph is laid out again, so the body keeps its height and the strips match
        // in size; only the glyphs are missing. The draw helper is not used here because the
        // colour has to be set before the frame is drawn.
        scene->show_articles({article(L"Patch notes", L"Summary", paragraph)});
        element("news-body-0").SetProperty("color", "transparent");
        element("news-body-0").SetProperty("display", "block");
        scene->draw();
        EXPECT_EQ(with_text, right_of_body());
    }
}

} // namespace

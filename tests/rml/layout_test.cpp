// Layout of documents built from markup and style sheets: the box model, block and inline flow, line
// breaking, flex, positioning, pictures, scrolling and clipping (rml/core/LayoutEngine.h).
#include "rml/core/Context.h"
#include "rml/core/Element.h"
#include "rml/core/ElementFormControlInput.h"
#include "rml/core/FontEngine.h"
#include "rml/core/LayoutEngine.h"
#include "rml/core/Utf8.h"
#include "tests/rml/headless_engine.h"
#include "tests/rml/shaper_width.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Rml::Element;
using Rml::LayoutBox;
using Rml::String;

// The document element as a plain block the size of the viewport, so cases start at the top-left.
constexpr std::string_view base_sheet =
    "body { display: block; width: 100%; height: 100%; font-family: Arimo; "
    "font-size: 10px; line-height: 20px; } div, p { display: block; } "
    "input { display: inline-block; } ";

// Lays out small documents in a headless engine and compares the resulting boxes with numbers
// worked out by hand, or with text widths measured by the engine's own fonts. A test calls show()
// first, which sets the document that by_id(), box() and text_of() then search. Those return
// references into the live document, so a later layout shows through them, and a test that calls
// show() twice has to copy what it wants to keep. Expected values are in pixels from the top-left
// of the viewport.
class LayoutTest : public testing::Test {
protected:
    // Puts base_sheet ahead of the test's own rules, so that a test rule of equal specificity
    // wins: a `body { font-size: 15dp }` in `rcss` replaces the 10px given there. Each call makes
    // the new document the one the lookups use.
    Element& show(const String& body, const String& rcss, Rml::Vector2i size = {800, 600}) {
        document = &engine.show(body, String(base_sheet) + rcss, size);
        return *document;
    }
    // Throws on an unknown id, which GoogleTest reports as a failure of the running test, so a
    // mistyped id never reaches a null dereference.
    Element& by_id(const char* id) {
        Element* element = document->GetElementById(id);
        if (!element)
            throw std::runtime_error(std::string("no element ") + id);
        return *element;
    }
    const LayoutBox& box(const char* id) { return by_id(id).GetLayoutBox(); }
    // The laid-out text of the first text node inside an element.
    const LayoutBox& text_of(const char* id) {
        // Looks at direct children only and skips text nodes that were not laid out. Text inside a
        // nested span has to be asked for by the span's id.
        Element& element = by_id(id);
        for (int i = 0; i < element.GetNumChildren(); ++i)
            if (element.GetChild(i)->IsTextNode() && element.GetChild(i)->GetLayoutBox().visible)
                return element.GetChild(i)->GetLayoutBox();
        throw std::runtime_error(std::string("no text in ") + id);
    }
    // Gives the expected width of a text by measuring it as one string at weight 400, kerning
    // included, rather than from fixed numbers. The defaults match base_sheet: Arimo at 10px
    // without letter spacing.
    float text_width(std::string_view text, float size = 10, float letter_spacing = 0,
                     const char* family = "Arimo") {
        Rml::FontEngine& fonts = Rml::GetFontEngine();
        return fonts.GetStringWidth(fonts.GetFontFaceHandle(family, 400, size), text, letter_spacing);
    }
    void relayout() { document->GetContext()->Update(); }

    rml_test::HeadlessEngine engine;
    // The document of the latest show(), null until the first one.
    Rml::ElementDocument* document = nullptr;
};

// Position and size are those of the border box: padding and border count, margins do not. The
// four values are checked separately, so one wrong edge does not hide the others.
void expect_box(const LayoutBox& box, float x, float y, float width, float height) {
    EXPECT_FLOAT_EQ(box.position.x, x);
    EXPECT_FLOAT_EQ(box.position.y, y);
    EXPECT_FLOAT_EQ(box.size.x, width);
    EXPECT_FLOAT_EQ(box.size.y, height);
}

TEST_F(LayoutTest, BlocksStackWithTheBoxModel) {
    show("<div id='outer'><div id='a'></div><div id='b'></div><div id='hidden'><div id='inner'></div></div>"
         "<div id='c'></div></div>",
         "#outer { margin: 10px 20px; padding: 5px; border: 2px #000000; width: 400px; }"
         "#a { height: 30px; margin-bottom: 12px; padding: 4px; }"
         "#b { height: 20px; margin-top: 8px; width: 50%; margin-left: auto; margin-right: auto;"
         "     box-sizing: border-box; padding: 0 10px; border: 1px #000000; }"
         "#hidden { display: none; height: 50px; }"
         "#c { height: 10%; min-width: 500px; max-height: 5px; }");

    // The width is 400 + 2 * 5 + 2 * 2 = 414. The content is 38 for `a`, a 12 margin, 20 for `b`
    // and 0 for `c`, which makes 70, and padding and border add 14.
    expect_box(box("outer"), 20, 10, 414, 84);
    EXPECT_EQ(box("outer").margin, (Rml::Edges{10, 20, 10, 20}));
    EXPECT_EQ(box("outer").border, (Rml::Edges{2, 2, 2, 2}));
    // Margin 20, border 2 and padding 5 add up to the left edge the children start from.
    EXPECT_FLOAT_EQ(box("outer").content_position().x, 27);
    // Content-box sizes grow by padding; the block fills its container's content width.
    expect_box(box("a"), 27, 17, 400, 38);
    // Adjoining margins collapse to the larger; auto margins centre a narrower box; border-box keeps 50 %.
    expect_box(box("b"), 127, 67, 200, 20);
    // Half of the 400 content width is 200, and the two auto margins share the other 200. That
    // puts the box at 27 + 100 = 127, and 12 below the end of `a` at 55.
    EXPECT_FLOAT_EQ(box("b").margin.left, 100);
    // An undisplayed box hides its descendants too and takes no room: its 50px height is missing
    // from the position of `c`, which follows `b` directly at 67 + 20 = 87.
    EXPECT_FALSE(box("hidden").visible);
    EXPECT_FALSE(box("inner").visible);
    // A percentage of an auto height counts as auto; min-width wins over the container.
    expect_box(box("c"), 27, 87, 500, 0);
    // A height of zero does not make a box invisible; only boxes left out of the layout are.
    EXPECT_TRUE(box("c").visible);
}

TEST_F(LayoutTest, TextWrapsIntoLinesOfTheLineHeight) {
    const String words = "The quick brown fox jumps over the lazy dog and keeps running far away";
    // The centred paragraph has spaces around its text, which must vanish: they may neither shift
    // a line nor show up in the joined text below.
    show("<p id='left'>" + words + "</p><p id='centre'>  " + words + "  </p><p id='right'>" + words + "</p>",
         "p { width: 100px; } #centre { text-align: center; } #right { text-align: right; line-height: 1.5; "
         "}");

    for (const char* id : {"left", "centre", "right"}) {
        SCOPED_TRACE(id);
        const LayoutBox& text = text_of(id);
        ASSERT_GT(text.runs.size(), 3u);
        // The unitless 1.5 multiplies the 10px font size, giving 15; the other two paragraphs
        // inherit 20px.
        const float line_height = std::string_view(id) == "right" ? 15 : 20;
        EXPECT_FLOAT_EQ(box(id).size.y, line_height * text.runs.size());
        String joined;
        for (std::size_t i = 0; i < text.runs.size(); ++i) {
            const Rml::TextRun& run = text.runs[i];
            // The space at which a line breaks belongs to neither run, so it is put back here to
            // compare with the source text.
            joined += (i ? " " : "") + run.text;
            EXPECT_LE(run.width, 100);
            EXPECT_FLOAT_EQ(run.width, text_width(run.text));
            // Each line is full: its first word would not have fitted on the line before.
            if (i > 0) {
                const String first_word = run.text.substr(0, run.text.find(' '));
                // The previous line plus a space and this line's first word must exceed the 100px
                // column, which proves that lines are filled greedily and not broken early.
                EXPECT_GT(text_width(text.runs[i - 1].text + " " + first_word), 100);
                EXPECT_FLOAT_EQ(run.position.y - text.runs[i - 1].position.y, line_height);
            }
            const float free = 100 - run.width;
            // Alignment only distributes the room a line leaves: none of it goes before the text
            // for left, half for centre, the whole for right.
            const float expected_x = std::string_view(id) == "left"     ? 0
                                     : std::string_view(id) == "centre" ? free / 2
                                                                        : free;
            EXPECT_NEAR(run.position.x - box(id).position.x, expected_x, 1e-3);
        }
        EXPECT_EQ(joined, words);
    }
}

TEST_F(LayoutTest, LineBreaksAndInlineBlocksShareLines) {
    show("<div id='lines'>first<br/>second <span id='span'>third</span><br/><br/>fifth</div>"
         "<div id='row'><input type='button' id='go' value='GO'/> <input type='button' id='stop' "
         "value='STOP'/></div>",
         "input { padding: 0 6px; height: 30px; line-height: 30px; }");

    // The text nodes "first", "second " and "fifth" around the span, the breaks and the span's "third".
    std::vector<Rml::TextRun> runs;
    for (int i = 0; i < by_id("lines").GetNumChildren(); ++i)
        for (const Rml::TextRun& run : by_id("lines").GetChild(i)->GetLayoutBox().runs)
            runs.push_back(run);
    // The loop reads the runs of direct children only, so "third" is not among them: it belongs to
    // the text node inside the span.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].text, "first");
    // The trailing space stays because the span continues the same line; the span starts after it.
    EXPECT_EQ(runs[1].text, "second ");
    EXPECT_EQ(runs[2].text, "fifth");
    EXPECT_FLOAT_EQ(runs[1].position.y - runs[0].position.y, 20);
    // The lines are "first" at 0, "second third" at 20, an empty one between the two breaks at 40
    // and "fifth" at 60, so the block is 80 high.
    EXPECT_FLOAT_EQ(runs[2].position.y - runs[0].position.y, 60) << "the empty line keeps its height";
    EXPECT_FLOAT_EQ(box("lines").size.y, 80);
    const LayoutBox& third = text_of("span");
    ASSERT_EQ(third.runs.size(), 1u);
    EXPECT_FLOAT_EQ(third.runs[0].position.y, runs[1].position.y);
    EXPECT_FLOAT_EQ(third.runs[0].position.x, runs[1].position.x + text_width("second "));
    EXPECT_FLOAT_EQ(box("span").position.x, third.runs[0].position.x);
    EXPECT_FLOAT_EQ(box("span").size.x, text_width("third"));

    // Inline-blocks fit their content and sit side by side on one baseline (the parser drops the white
    // space alone between the two tags).
    const LayoutBox& go = box("go");
    const LayoutBox& stop = box("stop");
    // The button shrinks to its label plus 6px of padding on either side.
    EXPECT_FLOAT_EQ(go.size.x, text_width("GO") + 12);
    EXPECT_FLOAT_EQ(stop.size.x, text_width("STOP") + 12);
    EXPECT_FLOAT_EQ(go.size.y, 30);
    EXPECT_FLOAT_EQ(stop.position.y, go.position.y);
    // There is no gap between the buttons, since the space between their tags is gone before
    // layout.
    EXPECT_FLOAT_EQ(stop.position.x, go.position.x + go.size.x);
    // The 30px buttons stretch the line beyond the inherited line height of 20px.
    EXPECT_FLOAT_EQ(box("row").size.y, 30);
}

TEST_F(LayoutTest, FormControlsAreSizedByTheirBorderBox) {
    show("<div id='control'><input type='button' id='button' value='PLAY'/></div><div id='block'>PLAY</div>",
         "#button, #block { width: 100px; height: 40px; padding: 5px; border: 1px #000000; }");
    // The same rules give two sizes: an input counts padding and border inside its 100 by 40,
    // leaving 100 - 2 * (5 + 1) = 88 by 28 for content, while a div adds them outside, for 112 by
    // 52.
    EXPECT_EQ(box("button").size, (Rml::Vector2f{100, 40}));
    EXPECT_EQ(box("button").content_size(), (Rml::Vector2f{88, 28}));
    EXPECT_EQ(box("block").size, (Rml::Vector2f{112, 52}));
}

TEST_F(LayoutTest, ATextFieldsCaretAndEditingKeysMoveByWholeClusters) {
    show("<input type='text' id='field'/>", "input { width: 300px; height: 20px; tab-index: auto; }");
    auto& field = dynamic_cast<Rml::ElementFormControlInput&>(by_id("field"));
    ASSERT_TRUE(field.Focus());
    Rml::Context& context = *document->GetContext();
    const std::string accented = "e\xCC\x81";                // e and a combining acute accent: one cluster
    const std::string syllable = "\xE0\xA4\x95\xE0\xA4\xBF"; // Devanagari ka and its vowel sign i
    context.ProcessTextInput("a" + accented + syllable + "b");
    context.ProcessKeyDown(Rml::Input::KI_LEFT, 0);
    context.ProcessKeyDown(Rml::Input::KI_LEFT, 0);
    EXPECT_EQ(field.GetCaretOffset(), 1 + accented.size()) << "before the syllable, not inside it";
    context.ProcessKeyDown(Rml::Input::KI_BACK, 0);
    EXPECT_EQ(field.GetValue(), "a" + syllable + "b") << "the accent goes with its letter";
    context.ProcessKeyDown(Rml::Input::KI_DELETE, 0);
    EXPECT_EQ(field.GetValue(), "ab");
    // A caret put inside a cluster stands at its start.
    field.SetValue("x" + accented);
    field.SetCaretOffset(2);
    EXPECT_EQ(field.GetCaretOffset(), 1u);
}

TEST_F(LayoutTest, LetterSpacingWidensTextAndTheBoxesFittedToIt) {
    show("<div id='spaced'>SERVER STATUS</div><div id='row'><input type='button' id='website' "
         "value='WEBSITE'/></div>",
         "#spaced { letter-spacing: 2px; } #website { letter-spacing: 1px; padding: 0 11px; font-size: 12px; "
         "}");
    const LayoutBox& text = text_of("spaced");
    ASSERT_EQ(text.runs.size(), 1u);
    EXPECT_FLOAT_EQ(text.runs[0].width, text_width("SERVER STATUS", 10, 2));
    // Spacing follows each of the 13 characters, the space and the last letter included, so 2px of
    // it adds 26 to the plain width.
    EXPECT_FLOAT_EQ(text.runs[0].width, text_width("SERVER STATUS") + 2 * 13);
    // The fitted width has to be measured with the spacing as well, or the label would be wider
    // than its box; 22 is the padding of 11 on both sides.
    EXPECT_FLOAT_EQ(box("website").size.x, text_width("WEBSITE", 12, 1) + 22);
}

TEST_F(LayoutTest, ClippingFollowsOverflowAndClipAlways) {
    show("<div id='outer'><div id='inner'><div id='leaf'></div></div><div id='free'></div></div>",
         "#outer { clip: always; width: 300px; height: 100px; padding: 10px; border: 2px #000000; }"
         "#inner { overflow: hidden; width: 400px; height: 50px; margin-left: 100px; }"
         "#leaf, #free { height: 200px; }");
    // A box that clips its children is not itself clipped by that rule; only an ancestor can clip
    // it.
    EXPECT_FALSE(box("outer").clipped);
    // Each box is drawn within the padding boxes of the ancestors that clip, intersected.
    EXPECT_TRUE(box("inner").clipped);
    // The outer padding box starts inside the 2px border and measures 300 + 20 by 100 + 20.
    EXPECT_EQ(box("inner").clip_position, (Rml::Vector2f{2, 2}));
    EXPECT_EQ(box("inner").clip_size, (Rml::Vector2f{320, 120}));
    EXPECT_TRUE(box("leaf").clipped);
    EXPECT_EQ(box("leaf").clip_position, (Rml::Vector2f{112, 12}));
    // `inner` spans x from 112 to 512 and y from 12 to 62, while `outer` ends at x 322. The
    // overlap runs from 112 to 322, so 210 wide, and keeps the full 50 of height.
    EXPECT_EQ(box("leaf").clip_size, (Rml::Vector2f{210, 50}));
    // `free` is a sibling of `inner`, so the narrower clip must not carry over to it.
    EXPECT_EQ(box("free").clip_size, (Rml::Vector2f{320, 120}));
}

TEST_F(LayoutTest, LongWordsBreakOnlyWhereAllowed) {
    const String word(120, 'w');
    show("<div id='breaking'>" + word + "</div><div id='overflowing'>" + word +
             "</div>"
             "<div id='cut'>An article title far too long for its column</div><div id='short'>Short</div>",
         "#breaking, #overflowing, #cut, #short { width: 100px; }"
         "#breaking { word-break: break-word; }"
         "#cut, #short { white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }");

    const LayoutBox& breaking = text_of("breaking");
    ASSERT_GT(breaking.runs.size(), 1u);
    String joined;
    for (const Rml::TextRun& run : breaking.runs) {
        EXPECT_LE(run.width, 100);
        // The last line holds whatever remains of the word, so only the lines before it must be
        // nearly full.
        if (&run != &breaking.runs.back()) {
            EXPECT_GT(run.width, 100 - text_width("w")) << "each line holds as much of the word as fits";
        }
        joined += run.text;
    }
    EXPECT_EQ(joined, word);
    EXPECT_FLOAT_EQ(box("breaking").size.y, 20 * breaking.runs.size());

    // Without word-break a word has no place to break, so it stays on one line and runs past the
    // 100px box.
    ASSERT_EQ(text_of("overflowing").runs.size(), 1u);
    EXPECT_GT(text_of("overflowing").runs[0].width, 100);

    const LayoutBox& cut = text_of("cut");
    ASSERT_EQ(cut.runs.size(), 1u);
    const String& shown = cut.runs[0].text;
    ASSERT_GT(shown.size(), 3u);
    // The ellipsis is one character but three bytes in UTF-8, hence the length check above and the
    // cut of three below.
    EXPECT_EQ(shown.substr(shown.size() - 3), "\xE2\x80\xA6");
    const String kept = shown.substr(0, shown.size() - 3);
    // A search that may match only at position 0 tests that the kept text is the start of the
    // title.
    EXPECT_EQ(String("An article title far too long for its column").rfind(kept, 0), 0u);
    EXPECT_LE(cut.runs[0].width, 100);
    EXPECT_FLOAT_EQ(cut.runs[0].width, text_width(shown));
    // With one more letter, here an "o", the text and its ellipsis would no longer fit in 100px.
    EXPECT_GT(text_width(kept + "o\xE2\x80\xA6"), 100) << "as much text as fits is kept";
    EXPECT_FLOAT_EQ(box("cut").size.y, 20);
    // Text that fits is left as it is, even though the same ellipsis rule applies.
    EXPECT_EQ(text_of("short").runs[0].text, "Short");
}

TEST_F(LayoutTest, FlexRowsGrowShrinkAndAlign) {
    show("<div id='row' class='row'><div id='fixed'></div><div id='grow'></div><div id='end'></div></div>"
         "<div id='nav' class='row'><div id='first'></div><div id='pushed'></div></div>"
         "<div id='tight' class='row'><div id='soft'></div><div id='hard'></div><div id='floor'></div></div>",
         ".row { display: flex; width: 500px; height: 40px; align-items: center; }"
         "#fixed { width: 100px; height: 10px; flex-shrink: 0; }"
         "#grow { flex-grow: 1; flex-basis: 0px; min-width: 0; height: 20px; }"
         "#end, #pushed { width: 50px; height: 40px; }"
         "#first { width: 100px; height: 40px; margin-right: 10px; }"
         "#pushed { margin-left: auto; }"
         "#tight { width: 300px; }"
         "#soft { width: 200px; height: 5px; flex-shrink: 1; }"
         "#hard { width: 200px; height: 5px; flex-shrink: 3; min-width: 150px; }"
         "#floor { width: 40px; height: 5px; flex-shrink: 0; }");

    const float row_y = box("row").position.y;
    // Items are centred across the 40px row: (40 - 10) / 2 = 15 for this one, (40 - 20) / 2 = 10
    // for the next, and 0 for the last, which fills it.
    expect_box(box("fixed"), 0, row_y + 15, 100, 10);
    // With a basis of 0 the growing item gets what the fixed widths leave: 500 - 100 - 50 = 350.
    expect_box(box("grow"), 100, row_y + 10, 350, 20);
    expect_box(box("end"), 450, row_y, 50, 40);
    // An auto margin takes the room the items leave.
    EXPECT_FLOAT_EQ(box("pushed").position.x, 450);
    // The items and the fixed margin use 100 + 10 + 50 of the 500, and the auto margin takes the
    // remaining 340.
    EXPECT_FLOAT_EQ(box("pushed").margin.left, 340);
    // Shrinking is weighted by base size and flex-shrink; an item held at its min-width leaves the rest.
    EXPECT_FLOAT_EQ(box("hard").size.x, 150);
    // The items want 200 + 200 + 40 = 440 in 300, so 140 has to go. Weighted 200 * 1 to 200 * 3,
    // `hard` would lose 105 and end at 95, below its minimum, so it is held at 150. `soft` then
    // gives up the remaining 90 alone: 200 - 90 = 110.
    EXPECT_FLOAT_EQ(box("soft").size.x, 110);
    // The widths now add up exactly, 110 + 150 + 40 = 300, so the last item starts at 260.
    EXPECT_FLOAT_EQ(box("floor").position.x, 260);
}

TEST_F(LayoutTest, TextDirectlyInAFlexContainerIsAnItemOfItsOwn) {
    show("<div id='row'>Hello<div id='after'></div></div>"
         "<div id='column'>The quick brown fox jumps over the lazy dog</div>",
         "#row { display: flex; align-items: center; height: 40px; width: 300px; }"
         "#after { width: 20px; height: 10px; }"
         "#column { display: flex; flex-direction: column; width: 100px; }");
    const LayoutBox& hello = text_of("row");
    ASSERT_EQ(hello.runs.size(), 1u);
    EXPECT_FLOAT_EQ(hello.runs[0].position.x, 0);
    // The text sits on its line as a browser puts it, the leading above it taken to whole pixels.
    EXPECT_NEAR(hello.position.y + hello.size.y / 2, box("row").position.y + 20, 0.5f)
        << "centred across the row";
    EXPECT_FLOAT_EQ(box("after").position.x, text_width("Hello"));

    const LayoutBox& words = text_of("column");
    ASSERT_GT(words.runs.size(), 2u);
    for (const Rml::TextRun& run : words.runs)
        EXPECT_LE(run.width, 100);
    EXPECT_FLOAT_EQ(box("column").size.y, 20 * words.runs.size());
}

TEST_F(LayoutTest, FlexColumnsShareTheHeight) {
    show("<div id='column'><div id='top'></div><div id='middle'>text</div><div "
         "id='bottom'>one<br/>two</div></div>"
         "<div id='small'><div id='squeezed'></div><div id='held'></div></div>"
         "<div id='centred'><input type='button' id='button' value='READ MORE'/></div>",
         "#column { display: flex; flex-direction: column; height: 300px; width: 200px; }"
         "#top { height: 50px; flex-shrink: 0; border-bottom: 1px #000000; }"
         "#middle { flex-grow: 1; margin: 10px 20px; padding: 5px; }"
         "#bottom { margin-bottom: 8px; }"
         "#small { display: flex; flex-direction: column; height: 100px; }"
         "#squeezed { height: 200px; flex-shrink: 1; }"
         "#held { height: 200px; flex-shrink: 1; min-height: 70px; }"
         "#centred { display: flex; flex-direction: column; align-items: center; width: 300px; }");

    // The bottom border is added to the height, as flex-shrink 0 keeps the full 50: 50 + 1 = 51.
    expect_box(box("top"), 0, 0, 200, 51);
    // The growing item takes what the fixed ones and every margin leave.
    expect_box(box("middle"), 20, 61, 160, 300 - 51 - 20 - 40 - 8);
    expect_box(box("bottom"), 0, 300 - 8 - 40, 200, 40);
    EXPECT_FLOAT_EQ(box("held").size.y, 70);
    // Two items of 200 in 100 would shrink equally to 50 each, but `held` stops at its minimum of
    // 70, so this one has to give up the other 20 as well.
    EXPECT_FLOAT_EQ(box("squeezed").size.y, 30);
    // Centred across the column, fitted to its content.
    EXPECT_FLOAT_EQ(box("button").size.x, text_width("READ MORE"));
    // Half the free width is on each side; a stretched button would start at 0 instead.
    EXPECT_FLOAT_EQ(box("button").position.x, (300 - box("button").size.x) / 2);
}

TEST_F(LayoutTest, PositionedBoxesUseTheirContainingBlock) {
    // The viewport is 600 wide here, narrower than the picture's 800px, so that max-width takes
    // effect.
    show("<div id='frame'><div id='static'><div id='corner'></div><div id='fill'></div></div>"
         "<div id='moved'></div><div id='after'></div></div>"
         "<div id='hero'><img id='picture' src='assets/hero.jpg'/></div>",
         "#frame { position: relative; width: 400px; height: 300px; margin-left: 50px; padding: 10px; }"
         "#static { padding: 7px; }"
         "#corner { position: absolute; right: 20px; bottom: 10px; width: 30px; height: 40px; }"
         "#fill { position: absolute; left: 0; width: 25%; height: 3px; }"
         "#moved { position: relative; top: 5px; left: -7px; height: 10px; }"
         "#after { height: 10px; }"
         "#hero { position: relative; height: 150px; overflow: hidden; }"
         "#picture { position: absolute; width: 800px; max-width: 100%; height: auto; left: 50%;"
         "           transform: translateX(-50%); top: -68px; }",
         {600, 600});

    // Against the padding box of the nearest positioned ancestor, not the static parent.
    expect_box(box("corner"), 50 + 420 - 20 - 30, 320 - 10 - 40, 30, 40);
    // Without top or bottom it stays where the flow had it.
    expect_box(box("fill"), 50, 10 + 7, 105, 3);
    // What remains is the 7px of padding above and below.
    EXPECT_FLOAT_EQ(box("static").size.y, 14) << "absolute boxes take no room";
    // A relative offset moves the box but not what follows it.
    expect_box(box("moved"), 50 + 10 - 7, 10 + 14 + 5, 400, 10);
    // The moved box still counts at its flow position of 24 with a height of 10, so this one
    // starts at 34 and not at 39.
    EXPECT_FLOAT_EQ(box("after").position.y, 10 + 14 + 10);

    // A picture's auto height keeps its ratio, after max-width narrowed it; translateX centres it.
    const LayoutBox& picture = box("picture");
    const float hero_y = box("hero").position.y;
    // The 600 width gives a height of 600 * 768 / 2000 = 230.4. `left: 50%` moves the picture by
    // 300 and the translation takes back half of its own 600, which leaves x at 0.
    expect_box(picture, 0, hero_y - 68, 600, 600 * 768.0f / 2000);
    EXPECT_TRUE(picture.clipped);
    EXPECT_EQ(picture.clip_position, box("hero").position);
    // The hero has no padding or border, so its clip area equals its own box, and the picture
    // shows through 150px of height.
    EXPECT_EQ(picture.clip_size, box("hero").size);
    EXPECT_FALSE(box("hero").clipped);
}

TEST_F(LayoutTest, OverflowingContentScrollsBesideItsScrollbar) {
    String items;
    for (int i = 0; i < 10; ++i)
        items += "<div class='item' id='item" + std::to_string(i) + "'></div>";
    show("<div id='list'>" + items + "</div><div id='short'><div class='item' id='only'></div></div>",
         "#list, #short { overflow-y: auto; height: 100px; width: 200px; padding: 5px; border: 1px #000000; }"
         ".item { height: 30px; }"
         "scrollbarvertical { width: 8px; margin-left: 4px; }"
         "scrollbarvertical sliderbar { width: 8px; min-height: 20px; }"
         "scrollbarvertical sliderarrowdec, scrollbarvertical sliderarrowinc { height: 0; }");

    Element& list = by_id("list");
    Element* bar = list.GetVerticalScrollbar();
    ASSERT_NE(bar, nullptr);
    const LayoutBox& list_box = list.GetLayoutBox();
    // Ten items of 30 make 300, three times the 100px content height; padding is not counted.
    EXPECT_FLOAT_EQ(list_box.scroll_height, 300);
    EXPECT_FLOAT_EQ(list_box.scroll_top, 0);
    // The bar stands in the padding box's right edge; the content gives it its margin box.
    expect_box(bar->GetLayoutBox(), 1 + 210 - 8, 1, 8, 110);
    // The bar's 8px width and 4px left margin are taken from the items, leaving 188.
    EXPECT_FLOAT_EQ(box("item0").size.x, 200 - 12);

    Element* slider = nullptr;
    Element* track = nullptr;
    for (int i = 0; i < bar->GetNumChildren(); ++i) {
        Element* part = bar->GetChild(i);
        // The parts are found by tag name, so their order does not matter. Whatever is neither
        // slider nor track is an arrow, which the sheet gives no height, so the track can fill the
        // whole bar.
        if (part->GetTagName() == "sliderbar")
            slider = part;
        else if (part->GetTagName() == "slidertrack")
            track = part;
        else
            EXPECT_FLOAT_EQ(part->GetLayoutBox().size.y, 0) << part->GetTagName();
    }
    ASSERT_TRUE(slider && track);
    expect_box(track->GetLayoutBox(), 1 + 210 - 8, 1, 8, 110);
    // The slider is to the track as the visible height is to the content: 110 * 100 / 300, about
    // 36.7, which is above its minimum of 20.
    EXPECT_FLOAT_EQ(slider->GetLayoutBox().size.y, 110 * 100 / 300.0f);
    EXPECT_FLOAT_EQ(slider->GetLayoutBox().position.y, 1);

    // Scrolled: the content moves up, the bar stays, the slider travels its share of the track.
    list.GetLayoutBox().scroll_top = 50;
    // Layout reads the scroll offset, so it has to run again after the change. The size repeats
    // the default viewport of show(), so nothing but the offset differs.
    Rml::LayoutDocument(*document, {800, 600});
    EXPECT_FLOAT_EQ(box("item0").position.y, 1 + 5 - 50);
    EXPECT_FLOAT_EQ(box("item9").position.y, 1 + 5 - 50 + 270);
    EXPECT_FLOAT_EQ(bar->GetLayoutBox().position.y, 1);
    // The content can scroll 300 - 100 = 200 and the slider can travel 110 - 36.7 = 73.3. A
    // quarter of the way down, at 50 of 200, it has moved by about 18.3 from the top at 1.
    EXPECT_FLOAT_EQ(slider->GetLayoutBox().position.y, 1 + (110 - 110 * 100 / 300.0f) * 50 / 200);
    EXPECT_TRUE(box("item0").clipped);
    EXPECT_EQ(box("item0").clip_position, (Rml::Vector2f{1, 1}));
    // The clip area is the list's padding box and does not move with the content, so an item
    // scrolled up to -44 is cut at 1.
    EXPECT_EQ(box("item0").clip_size, (Rml::Vector2f{210, 110}));
    // Scrolling past the end stops at it.
    list.GetLayoutBox().scroll_top = 1000;
    Rml::LayoutDocument(*document, {800, 600});
    // Layout writes the limited value back into the box: 300 of content less the 100 in view.
    EXPECT_FLOAT_EQ(list.GetLayoutBox().scroll_top, 200);

    // Content that fits shows no scrollbar and keeps the full width.
    ASSERT_NE(by_id("short").GetVerticalScrollbar(), nullptr);
    // `auto` creates the scrollbar element even when nothing overflows; it is merely not laid out,
    // so it takes no width from the item.
    EXPECT_FALSE(by_id("short").GetVerticalScrollbar()->GetLayoutBox().visible);
    EXPECT_FLOAT_EQ(box("only").size.x, 200);
    // The scroll height is never less than the visible height, although the item fills only 30 of
    // it.
    EXPECT_FLOAT_EQ(box("short").scroll_height, 100);
}

TEST_F(LayoutTest, ScrollbarsNeverScrollThemselves) {
    // A sheet that asks every element to scroll, the scrollbar's own parts included.
    show("<div id='list'><div style='height: 300px'></div></div>", "* { overflow-y: auto; height: 100px; }");

    Element* bar = by_id("list").GetVerticalScrollbar();
    ASSERT_NE(bar, nullptr);
    // The `*` rule matches the bar as well. A bar that followed it would get a bar of its own,
    // which would match again, and so on.
    EXPECT_EQ(bar->GetVerticalScrollbar(), nullptr);
    for (int i = 0; i < bar->GetNumChildren(); ++i)
        EXPECT_EQ(bar->GetChild(i)->GetVerticalScrollbar(), nullptr) << bar->GetChild(i)->GetTagName();
}

TEST_F(LayoutTest, RightToLeftLinesStartOnTheRightKeepBracketsFacingTheirTextAndEndInAnEllipsisOnTheLeft) {
    const String hello = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7";         // marhaba
    const String world = "\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85"; // al-alam
    show("<p id='line'>" + hello + " " + world + "</p><p id='cut'>" + hello + " " + world + " " + hello +
             "</p>",
         "p { width: 300px; } #cut { width: 70px; white-space: nowrap; overflow: hidden; text-overflow: "
         "ellipsis; }");
    const Rml::TextRun& line = text_of("line").runs.at(0);
    EXPECT_EQ(line.text, world + " " + hello);
    EXPECT_TRUE(line.right_to_left);
    EXPECT_FLOAT_EQ(line.position.x + line.width, 300) << "the line starts on the right";
    show("<p id='line'>" + hello + " " + world + "</p><p id='cut'>" + hello + " " + world + " " + hello +
             "</p>",
         "p { width: 300px; } #cut { width: 70px; white-space: nowrap; overflow: hidden; text-overflow: "
         "ellipsis; }");
    const Rml::TextRun& cut = text_of("cut").runs.at(0);
    EXPECT_EQ(cut.text.substr(0, 3), "\xE2\x80\xA6");
    EXPECT_TRUE(cut.text.ends_with(hello)) << "the first word stays, on the right";
    EXPECT_LE(cut.width, 70);
}

// Each run of one embedding level is shaped in its level's direction, as a browser draws it: spaces,
// punctuation and brackets of a right-to-left level read from the right, brackets turned to face their
// text, and digits of either kind from the left. The line as drawn, from the left, glyph by glyph.
TEST_F(LayoutTest, EachRunIsShapedInTheDirectionOfItsLevel) {
    const String shalom = "\u05E9\u05DC\u05D5\u05DD", olam = "\u05E2\u05D5\u05DC\u05DD";
    const String shalom_drawn = "\u05DD\u05D5\u05DC\u05E9", olam_drawn = "\u05DD\u05DC\u05D5\u05E2";
    const String arabic_digits = "\u0661\u0662\u0663";
    const struct {
        String text, drawn;
    } cases[] = {
        {shalom + " ?!", "!? " + shalom_drawn},
        {shalom + " :-) " + olam, olam_drawn + " (-: " + shalom_drawn},
        {shalom + " (Tessaryn) " + olam, olam_drawn + " (Tessaryn) " + shalom_drawn},
        {shalom + " Tessaryn!? " + olam, olam_drawn + " ?!Tessaryn " + shalom_drawn},
        {shalom + " " + arabic_digits, arabic_digits + " " + shalom_drawn},
        {shalom + " 12-14", "12-14 " + shalom_drawn},
        {"Tessaryn " + shalom + ", " + olam + "!", "Tessaryn " + olam_drawn + " ," + shalom_drawn + "!"},
    };
    Rml::FontEngine& fonts = Rml::GetFontEngine();
    const Rml::FontFaceHandle face = fonts.GetFontFaceHandle("Arimo", 400, 10);
    // The character a glyph draws: the one it was shaped from, or that character's mirror image.
    const auto glyph_alone = [&](std::string_view character) {
        std::vector<Rml::ShapedGlyph> glyphs;
        fonts.ShapeText(face, character, 0, glyphs);
        return glyphs.size() == 1 ? glyphs[0].glyph : Rml::GlyphId{};
    };
    const std::pair<std::string_view, std::string_view> mirrors[] = {{"(", ")"}, {")", "("}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        show("<p id='line'>" + c.text + "</p>", "p { width: 300px; }");
        std::vector<std::pair<float, String>> drawn; // x, character
        float width = 0;
        for (const Rml::TextRun& run : text_of("line").runs) {
            std::vector<Rml::ShapedGlyph> glyphs;
            const float shaped = fonts.ShapeText(face, run.text, 0, glyphs,
                                                 run.right_to_left ? Rml::TextDirection::RightToLeft
                                                                   : Rml::TextDirection::LeftToRight);
            EXPECT_NEAR(run.width, shaped, 0.01f) << "laid out as wide as drawn: " << run.text;
            width += run.width;
            for (const Rml::ShapedGlyph& glyph : glyphs) {
                std::size_t end = glyph.byte_offset;
                Rml::DecodeUtf8(run.text, end);
                String character = run.text.substr(glyph.byte_offset, end - glyph.byte_offset);
                for (const auto& [from, to] : mirrors)
                    if (character == from && glyph.glyph != glyph_alone(from) &&
                        glyph.glyph == glyph_alone(to))
                        character = String(to);
                drawn.emplace_back(run.position.x + glyph.pen.x, character);
            }
        }
        std::stable_sort(drawn.begin(), drawn.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        String line;
        for (const auto& [x, character] : drawn)
            line += character;
        EXPECT_EQ(line, c.drawn);
        EXPECT_NEAR(width, fonts.GetStringWidth(face, c.text), 0.5f);
    }
}

TEST_F(LayoutTest, LinesBreakAtTheShapedWidthsOfTheirText) {
    // Kerned, the line is narrower than its letters set one by one; a box exactly as wide as the shaped line
    // holds it, one pixel less breaks it, and a line cut short ends in an ellipsis within the box.
    const String line = "AVAVAV WAVE TOYS";
    const float shaped = text_width(line, 15);
    float letters = 0;
    for (const char letter : line)
        letters += text_width(String(1, letter), 15);
    // Guards the test itself: kerning has to save more than 4px, or layout that added up single
    // letters would pass the checks below too.
    ASSERT_LT(shaped + 4, letters);
    // The measured width goes into the sheet with its decimals, since a rounded one might no
    // longer hold the line.
    const String width = std::to_string(shaped) + "px";
    const String narrower = std::to_string(shaped - 1) + "px";
    show("<p id='fits'>" + line + "</p><p id='breaks'>" + line + "</p><p id='cut'>" + line + "</p>",
         "p { font-size: 15px; } #fits { width: " + width + "; } #breaks { width: " + narrower +
             "; } #cut { width: " + narrower +
             "; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }");
    ASSERT_EQ(text_of("fits").runs.size(), 1u);
    EXPECT_EQ(text_of("fits").runs[0].text, line);
    EXPECT_FLOAT_EQ(text_of("fits").runs[0].width, shaped);
    ASSERT_EQ(text_of("breaks").runs.size(), 2u);
    // One pixel less costs the line its last word, not just a letter, because lines break at
    // spaces.
    EXPECT_EQ(text_of("breaks").runs[1].text, "TOYS");
    const Rml::TextRun& cut = text_of("cut").runs.at(0);
    EXPECT_TRUE(cut.text.ends_with("\xE2\x80\xA6"));
    EXPECT_LE(cut.width, shaped - 1);
    // The width recorded for a shortened line is that of the text with its ellipsis, shaped as one
    // string.
    EXPECT_FLOAT_EQ(cut.width, text_width(cut.text, 15));
}

TEST_F(LayoutTest, LinesAreAsWideAsTheShaperSetsThem) {
    // Each line of a paragraph, at sizes of whole and fractional pixels (13 dp at ratios 1, 1.5 and 0.93), as
    // wide as HarfBuzz sets its text in one piece: the kerning of spaces with the "T", "W", "A" and "Y"
    // beside them included.
    const String text =
        "Select Install to download the game. The installer will guide you. Wave AVAT Ty To Yo "
        "Tessaryn Allow around 4.1 GB.";
    for (const float size : {13.0f, 19.5f, 12.09f}) {
        SCOPED_TRACE(size);
        show("<p id='text'>" + text + "</p>",
             "p { font-size: " + std::to_string(size) + "px; width: " + std::to_string(size * 20) + "px; }");
        const LayoutBox& lines = text_of("text");
        ASSERT_GT(lines.runs.size(), 1u);
        for (const Rml::TextRun& run : lines.runs) {
            SCOPED_TRACE(run.text);
            EXPECT_NEAR(run.width, rml_test::shaper_width("ui/assets/Arimo.ttf", size, run.text), 0.5f);
            EXPECT_NEAR(run.width, text_width(run.text, size), 0.01f) << "drawn as wide as laid out";
        }
    }
}

TEST_F(LayoutTest, EveryBoxDoublesWithTheDpRatio) {
    const String body = "<div id='bar'><span id='label'>STATUS UNAVAILABLE</span><div id='push'></div></div>"
                        "<div id='panel'><p id='text'>Find the latest news, events and community updates</p>"
                        "<input type='button' id='button' value='READ THE NEWS'/></div>";
    const String sheet =
        "body { display: flex; flex-direction: column; font-size: 15dp; line-height: 1.2; }"
        "#bar { display: flex; align-items: center; height: 36dp; border-bottom: 1dp #000000; }"
        "#label { letter-spacing: 0.5dp; margin-left: 18dp; font-family: Cinzel; }"
        "#push { margin-left: auto; width: 46dp; height: 35dp; }"
        "#panel { flex-grow: 1; margin: 16dp 22dp; padding: 12dp 20dp; }"
        "#text { width: 150dp; font-size: 14dp; line-height: 1.4; }"
        "#button { padding: 7dp 14dp; font-size: 11dp; letter-spacing: 1dp; }";
    document = &engine.show(body, String(base_sheet) + sheet, {800, 600}, 1);
    std::vector<LayoutBox> single;
    for (const char* id : {"bar", "label", "push", "panel", "text", "button"})
        single.push_back(box(id));
    const LayoutBox single_text = text_of("text");

    document = &engine.show(body, String(base_sheet) + sheet, {1600, 1200}, 2);
    int index = 0;
    for (const char* id : {"bar", "label", "push", "panel", "text", "button"}) {
        SCOPED_TRACE(id);
        const LayoutBox& one = single[static_cast<std::size_t>(index++)];
        // Text advances by the design's widths at the exact size, each glyph's to 1/64 of a pixel, so what a
        // text's width sizes (the label and the button) is doubled to within a fraction of a pixel; all else
        // exactly.
        if (String(id) == "label" || String(id) == "button") {
            EXPECT_EQ(box(id).position, one.position * 2);
            EXPECT_FLOAT_EQ(box(id).size.y, one.size.y * 2);
            EXPECT_NEAR(box(id).size.x, one.size.x * 2, 0.2f);
        } else {
            EXPECT_EQ(box(id).position, one.position * 2);
            EXPECT_EQ(box(id).size, one.size * 2);
        }
    }
    const LayoutBox& text = text_of("text");
    ASSERT_EQ(text.runs.size(), single_text.runs.size());
    ASSERT_GT(text.runs.size(), 1u);
    // A baseline lies below the whole pixels of half its line's leading, as browsers put it: doubled to
    // within a pixel.
    for (std::size_t i = 0; i < text.runs.size(); ++i) {
        EXPECT_EQ(text.runs[i].text, single_text.runs[i].text);
        EXPECT_FLOAT_EQ(text.runs[i].position.x, single_text.runs[i].position.x * 2);
        EXPECT_NEAR(text.runs[i].position.y, single_text.runs[i].position.y * 2, 1);
        EXPECT_NEAR(text.runs[i].width, single_text.runs[i].width * 2, 0.2f);
    }
}

} // namespace

// The cascade over the launcher theme: specificity then source order, state pseudo-classes, descendant
// selectors, inline properties above the sheet, inheritance, shorthands, and that a state change restyles
// only what it can affect.
#include "tests/rml/engine_fixture.h"
#include "tests/support/theme_colours.h"

namespace engine_test {
namespace {

namespace theme = quorvel_test::theme;

using Rml::Length;
using Rml::PseudoClass;

// One article as the tests below walk it: the row holds image, copy, meta and actions in that
// order, and the body follows the row. Elements without an id are reached by child index, so
// moving or wrapping a div here changes which element a test looks at.
const char* const article_markup =
    "<div class=\"article\"><div class=\"article-row\"><div class=\"article-image\"><img id=\"news-image-0\" "
    "src=\"assets/news-default.jpg\"/></div><div class=\"article-copy\"><div class=\"article-title\">T</div>"
    "<div class=\"article-summary\">S</div></div><div class=\"article-meta\"><div "
    "class=\"article-time\">D</div>"
    "<div>A</div><div>1 comment</div></div><div class=\"article-actions\"><input type=\"button\" "
    "class=\"article-toggle\" id=\"news-toggle-0\" value=\"READ MORE\"/><input type=\"button\" "
    "class=\"article-link\" "
    "id=\"news-open-0\" value=\"VIEW ON WEBSITE\"/></div></div><div class=\"article-body\" "
    "id=\"news-body-0\" "
    "style=\"display:none;\">B</div></div>";

// Two input buttons of different classes sit side by side in the same article, so a colour that
// differs between them must come from their class rules and not from their place in the tree.
TEST_F(EngineTest, TheLaterOfTwoEqualRulesColoursTheArticleLink) {
    Rml::ElementDocument* document = load_launcher();
    ASSERT_NE(document, nullptr);
    document->GetElementById("news")->SetInnerRML(article_markup);
    context->Update();
    Rml::Element* link = document->GetElementById("news-open-0");
    Rml::Element* toggle = document->GetElementById("news-toggle-0");
    EXPECT_EQ(link->GetComputedValues().colour, rgb(theme::secondary_text));
    EXPECT_EQ(toggle->GetComputedValues().colour, rgb(theme::gold));
    // A line height carries its kind beside its number, so this holds for a length of 20 and would
    // fail for a bare factor of 20.
    EXPECT_EQ(link->GetComputedValues().line_height, (Rml::LineHeight{Rml::LineHeight::Kind::Length, 20}));
    EXPECT_FLOAT_EQ(toggle->GetComputedValues().border_width[Rml::Left], 1);
    EXPECT_FLOAT_EQ(link->GetComputedValues().border_width[Rml::Left], 0);
    // The value text inherits the link's colour.
    EXPECT_EQ(link->GetChild(0)->GetComputedValues().colour, rgb(theme::secondary_text));

    // The state is set on the element directly, without a pointer event. The computed values are
    // read after the next Update, which applies the change.
    link->SetPseudoClass(PseudoClass::Hover, true);
    context->Update();
    EXPECT_EQ(link->GetComputedValues().colour, rgb(theme::gold));
    EXPECT_EQ(link->GetComputedValues().background_colour, rgb(theme::hover_background));

    // The path is article, row, the row's second child (the copy column), then that column's first
    // child.
    Rml::Element* title =
        document->GetElementById("news")->GetChild(0)->GetChild(0)->GetChild(1)->GetChild(0);
    // Stops the test if the child indices no longer lead to the title; the checks that follow
    // would otherwise describe some other element.
    ASSERT_TRUE(title->IsClassSet("article-title"));
    const Rml::ComputedValues& values = title->GetComputedValues();
    EXPECT_EQ(values.white_space, Rml::WhiteSpace::Nowrap);
    EXPECT_EQ(values.text_overflow, Rml::TextOverflow::Ellipsis);
    EXPECT_EQ(values.overflow_x, Rml::Overflow::Hidden);
    EXPECT_EQ(values.word_break, Rml::WordBreak::BreakWord);
    EXPECT_EQ(values.font_family, "Cinzel");
    // The hiding comes from the style attribute in the markup. An element that is not displayed
    // still has its other values computed, as the left margin on the next line shows.
    EXPECT_EQ(document->GetElementById("news-body-0")->GetComputedValues().display, Rml::Display::None);
    EXPECT_EQ(document->GetElementById("news-body-0")->GetComputedValues().margin[Rml::Left], Length::px(56));
    EXPECT_EQ(title->GetParentNode()->GetComputedValues().flex_basis, Length::px(0));
}

// Disabled is an attribute while hover and active are pseudo-classes, so the rows mix both kinds
// of state on one button and check which look wins.
TEST_F(EngineTest, TheDisabledActionButtonBeatsItsRestingAndHoverLooks) {
    Rml::ElementDocument* document = load_launcher();
    ASSERT_NE(document, nullptr);
    Rml::Element* play = document->GetElementById("play");
    // The four colours are 0xRRGGBB numbers from the theme, turned into engine colours by rgb() at
    // the comparison.
    struct Case {
        bool disabled, hover, active;
        unsigned top, bottom, border, text;
    };
    // The second row repeats the first row's colours with hover added: hovering a disabled button
    // must change nothing. The last row swaps the two gradient ends of the resting look, top for
    // bottom, but keeps the gold border of the hover look.
    const Case cases[] = {
        {true, false, false, theme::action_disabled_top, theme::action_disabled_bottom, theme::divider,
         theme::action_disabled_text},
        {true, true, false, theme::action_disabled_top, theme::action_disabled_bottom, theme::divider,
         theme::action_disabled_text},
        {false, false, false, theme::action_top, theme::action_bottom, theme::bronze, theme::main_text},
        {false, true, false, theme::action_hover_top, theme::action_hover_bottom, theme::gold,
         theme::main_text},
        {false, true, true, theme::action_bottom, theme::action_top, theme::gold, theme::main_text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.disabled << c.hover << c.active);
        // The same button serves all rows, so each state is set or cleared explicitly. If the
        // attribute were not removed, the third row would still show the disabled colours left by
        // the second.
        if (c.disabled)
            play->SetAttribute("disabled", "disabled");
        else
            play->RemoveAttribute("disabled");
        play->SetPseudoClass(PseudoClass::Hover, c.hover);
        play->SetPseudoClass(PseudoClass::Active, c.active);
        context->Update();
        const Rml::ComputedValues& values = play->GetComputedValues();
        EXPECT_TRUE(values.decorator.present);
        EXPECT_EQ(values.decorator.top, rgb(c.top));
        EXPECT_EQ(values.decorator.bottom, rgb(c.bottom));
        EXPECT_EQ(values.border_colour[Rml::Top], rgb(c.border));
        EXPECT_EQ(values.colour, rgb(c.text));
        // The cursor depends on disabled alone; a resting button already has the pointer.
        EXPECT_EQ(values.cursor, c.disabled ? "default" : "pointer");
    }
}

// The class is put on the status element, yet the colours are read from the dot, the label and the
// label's text, so a change on an ancestor has to restyle its descendants.
TEST_F(EngineTest, TheServerStateClassColoursTheDotThroughADescendantSelector) {
    Rml::ElementDocument* document = load_launcher();
    ASSERT_NE(document, nullptr);
    Rml::Element* status = document->GetElementById("server-status");
    Rml::Element* dot = document->GetElementById("server-dot");
    Rml::Element* label = document->GetElementById("server-label");
    struct Case {
        const char* set;
        unsigned colour;
    };
    // The empty name sets neither class and stands for the unknown state. It comes last, so the
    // colour must also return to the unknown one after a class has been taken away.
    for (const Case c : {Case{"online", theme::server_online}, Case{"offline", theme::server_offline},
                         Case{"", theme::server_unknown}}) {
        SCOPED_TRACE(c.set);
        // Both classes are written on each pass, which clears the one from the previous row. The
        // std::string makes this a comparison of text; two const char pointers would be compared
        // by address.
        status->SetClass("online", std::string(c.set) == "online");
        status->SetClass("offline", std::string(c.set) == "offline");
        context->Update();
        EXPECT_EQ(dot->GetComputedValues().background_colour, rgb(c.colour));
        EXPECT_EQ(label->GetComputedValues().colour, rgb(c.colour));
        EXPECT_EQ(label->GetChild(0)->GetComputedValues().colour, rgb(c.colour));
    }
}

TEST_F(EngineTest, InlinePropertiesBeatTheSheetUntilRemoved) {
    Rml::ElementDocument* document = load_launcher();
    ASSERT_NE(document, nullptr);
    Rml::Element* panel = document->GetElementById("install-panel");
    Rml::Element* fill = document->GetElementById("fill");
    EXPECT_EQ(panel->GetComputedValues().display, Rml::Display::None);
    EXPECT_TRUE(panel->SetProperty("display", "block"));
    EXPECT_TRUE(fill->SetProperty("width", "40%"));
    // A value that does not parse is refused with false and leaves the earlier one in place: after
    // the Update the width is still 40%. An unknown property name is refused in the same way.
    EXPECT_FALSE(fill->SetProperty("width", "wide"));
    EXPECT_FALSE(fill->SetProperty("no-such-property", "1"));
    context->Update();
    EXPECT_EQ(panel->GetComputedValues().display, Rml::Display::Block);
    EXPECT_EQ(fill->GetComputedValues().width, Length::percent(40));
    // An id rule with a class is more specific than the plain id rule, but not than the inline style.
    fill->RemoveProperty("width");
    context->Update();
    EXPECT_EQ(fill->GetComputedValues().width, Length::percent(25));
    // With the inline value gone the sheet's own display shows again, so the panel is hidden as it
    // was at the start.
    panel->RemoveProperty("display");
    context->Update();
    EXPECT_EQ(panel->GetComputedValues().display, Rml::Display::None);

    Rml::Element* content = document->GetElementById("content");
    EXPECT_EQ(content->GetComputedValues().overflow_y, Rml::Overflow::Auto);
    // An assertion that ends the test, because the pointer is dereferenced just below.
    ASSERT_NE(content->GetVerticalScrollbar(), nullptr);
    Rml::Element* scrollbar = content->GetVerticalScrollbar();
    EXPECT_EQ(scrollbar->GetComputedValues().width, Length::px(8));
    // The scrollbar's parts are reached by position. The tag name confirms that index 1 is the
    // slider bar before its colour and least height are checked.
    EXPECT_EQ(scrollbar->GetChild(1)->GetTagName(), "sliderbar");
    EXPECT_EQ(scrollbar->GetChild(1)->GetComputedValues().background_colour, rgb(theme::bronze));
    EXPECT_EQ(scrollbar->GetChild(1)->GetComputedValues().min_height, Length::px(20));
    EXPECT_EQ(scrollbar->GetChild(2)->GetComputedValues().height, Length::px(0));
    // The class turns vertical overflow from auto to hidden, and the scrollbar goes with it. The
    // pointer fetched above is not used past this point.
    content->SetClass("installation", true);
    context->Update();
    EXPECT_EQ(content->GetComputedValues().overflow_y, Rml::Overflow::Hidden);
    EXPECT_EQ(content->GetVerticalScrollbar(), nullptr);
}

TEST_F(EngineTest, TextPropertiesInheritAndShorthandsSpreadOverTheSides) {
    Rml::ElementDocument* document = load_launcher();
    ASSERT_NE(document, nullptr);
    // These are the values of the first child, not of status-detail itself, so colour, family and
    // size must have reached it from above.
    const Rml::ComputedValues& detail =
        document->GetElementById("status-detail")->GetChild(0)->GetComputedValues();
    EXPECT_EQ(detail.colour, rgb(theme::secondary_text));
    EXPECT_EQ(detail.font_family, "Arimo");
    EXPECT_FLOAT_EQ(detail.font_size, 13);
    EXPECT_EQ(document->GetElementById("brand")->GetComputedValues().font_family, "Cinzel");
    EXPECT_EQ(document->GetElementById("titlebar")->GetComputedValues().font_family, "Arimo");

    const Rml::ComputedValues& content = document->GetElementById("content")->GetComputedValues();
    EXPECT_EQ(content.margin[Rml::Top], Length::px(16));
    EXPECT_EQ(content.margin[Rml::Right], Length::px(22));
    EXPECT_EQ(content.margin[Rml::Bottom], Length::px(16));
    EXPECT_EQ(content.margin[Rml::Left], Length::px(22));
    EXPECT_EQ(content.padding[Rml::Left], Length::px(20));
    // For width and colour the index is a side, from top clockwise to left; for the radius it is a
    // corner, from top left clockwise. All four are equal here, so one loop serves both.
    for (int side = 0; side < 4; ++side) {
        EXPECT_FLOAT_EQ(content.border_width[side], 1);
        EXPECT_EQ(content.border_colour[side], rgb(theme::divider));
        EXPECT_FLOAT_EQ(content.border_radius[side], 10);
    }
    const Rml::ComputedValues& close = document->GetElementById("close")->GetComputedValues();
    // Corner 1 is the top right one, rounded by 12, while the top left corner stays square.
    EXPECT_FLOAT_EQ(close.border_radius[1], 12);
    EXPECT_FLOAT_EQ(close.border_radius[0], 0);
    EXPECT_EQ(close.background_colour, (Rml::Colourb{0, 0, 0, 0}));
    const Rml::ComputedValues& picture = document->GetElementById("hero")->GetChild(0)->GetComputedValues();
    EXPECT_EQ(picture.position, Rml::Position::Absolute);
    EXPECT_EQ(picture.width, Length::percent(100));
    EXPECT_TRUE(picture.height.is_auto());
    const Rml::ComputedValues& fade = document->GetElementById("hero")->GetChild(1)->GetComputedValues();
    // The gradient runs from full transparency, alpha 0, down to the window's background colour.
    EXPECT_EQ(fade.decorator.top, (Rml::Colourb{0, 0, 0, 0}));
    EXPECT_EQ(fade.decorator.bottom, rgb(theme::window_background));
    // The number and the auto flag are separate fields, so a z-index of 1 counts together with the
    // flag being false, which the next line checks.
    EXPECT_EQ(document->GetElementById("navigation")->GetComputedValues().z_index, 1);
    EXPECT_FALSE(document->GetElementById("navigation")->GetComputedValues().z_index_auto);
    EXPECT_EQ(document->GetElementById("hero")->GetComputedValues().clip, Rml::Clip::Always);
    EXPECT_EQ(document->GetElementById("website")->GetComputedValues().tab_index, Rml::TabIndex::Auto);
    EXPECT_EQ(document->GetElementById("install-path")->GetComputedValues().box_sizing,
              Rml::BoxSizing::BorderBox);
    // An automatic margin is a length of its own kind, not a margin of 0 px.
    EXPECT_EQ(document->GetElementById("tagline")->GetComputedValues().margin[Rml::Left],
              Length::automatic());
    EXPECT_EQ(document->GetComputedValues().display, Rml::Display::Flex);
    EXPECT_EQ(document->GetComputedValues().flex_direction, Rml::FlexDirection::Column);
    EXPECT_EQ(document->GetElementById("footer")->GetComputedValues().align_items, Rml::AlignItems::Center);
    EXPECT_EQ(document->GetElementById("news")->GetChild(0)->GetComputedValues().font_weight, 400);
}

// Each row is set as an inline property on one empty div, checked after an Update and removed
// again, so parsing and computing are tested without the launcher sheet.
TEST_F(EngineTest, EveryKeywordAndShorthandLandsInItsComputedValue) {
    Rml::ElementDocument* document = context->LoadDocumentFromMemory("<div id=\"d\"/>");
    Rml::Element* d = document->GetElementById("d");
    using V = Rml::ComputedValues;
    struct Case {
        const char* name;
        const char* value;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        bool (*check)(const V&);
    };
    const Case cases[] = {
        {"display", "inline-block", [](const V& v) { return v.display == Rml::Display::InlineBlock; }},
        {"position", "static", [](const V& v) { return v.position == Rml::Position::Static; }},
        {"right", "-3dp", [](const V& v) { return v.right == Length::px(-3); }},
        {"z-index", "auto", [](const V& v) { return v.z_index_auto; }},
        {"z-index", "-2", [](const V& v) { return !v.z_index_auto && v.z_index == -2; }},
        {"max-height", "none", [](const V& v) { return v.max_height == Length::none(); }},
        {"min-height", "50%", [](const V& v) { return v.min_height == Length::percent(50); }},
        {"margin", "auto 4px",
         [](const V& v) {
             // Two values mean top and bottom, then right and left: index 0 and 2 are auto, index
             // 1 is 4 px.
             return v.margin[0].is_auto() && v.margin[1] == Length::px(4) && v.margin[2].is_auto();
         }},
        {"border-width", "1px 2px",
         [](const V& v) {
             // The left side, index 3, takes the second value just as the right side does.
             return v.border_width[0] == 1 && v.border_width[1] == 2 && v.border_width[3] == 2;
         }},
        {"border-color", "#010101 #020202 #030303 #040404",
         [](const V& v) {
             // Four colours go round from the top, so the fourth lands on the left. Six hex digits
             // name no alpha, which becomes 255.
             return v.border_colour[3] == Rml::Colourb{4, 4, 4, 255} &&
                    v.border_colour[1] == Rml::Colourb{2, 2, 2, 255};
         }},
        {"border-top", "3px", [](const V& v) { return v.border_width[0] == 3 && v.border_width[1] == 0; }},
        {"border-radius", "1px 2px 3px 4px",
         [](const V& v) {
             return v.border_radius[0] == 1 && v.border_radius[2] == 3 && v.border_radius[3] == 4;
         }},
        {"overflow", "hidden auto",
         [](const V& v) {
             // The first of two values is the horizontal overflow, the second the vertical; the
             // next row shows a single value going to both.
             return v.overflow_x == Rml::Overflow::Hidden && v.overflow_y == Rml::Overflow::Auto;
         }},
        {"overflow", "scroll",
         [](const V& v) {
             return v.overflow_x == Rml::Overflow::Scroll && v.overflow_y == Rml::Overflow::Scroll;
         }},
        {"clip", "none", [](const V& v) { return v.clip == Rml::Clip::None; }},
        {"transform", "translateX(12px)", [](const V& v) { return v.translate_x == Length::px(12); }},
        {"flex-direction", "row", [](const V& v) { return v.flex_direction == Rml::FlexDirection::Row; }},
        {"align-items", "baseline", [](const V& v) { return v.align_items == Rml::AlignItems::Baseline; }},
        {"flex-grow", "2.5", [](const V& v) { return v.flex_grow == 2.5f; }},
        {"flex-basis", "30%", [](const V& v) { return v.flex_basis == Length::percent(30); }},
        {"background-color", "#abc",
         [](const V& v) {
             // Each digit of the short form is doubled: a becomes aa, b becomes bb, c becomes cc.
             return v.background_colour == Rml::Colourb{0xaa, 0xbb, 0xcc, 255};
         }},
        {"decorator", "none", [](const V& v) { return !v.decorator.present; }},
        {"font-weight", "bold", [](const V& v) { return v.font_weight == 700; }},
        {"font-family", "\"Cinzel\"", [](const V& v) { return v.font_family == "Cinzel"; }},
        {"letter-spacing", "normal", [](const V& v) { return v.letter_spacing == 0; }},
        {"line-height", "normal", [](const V& v) { return v.line_height == Rml::LineHeight{}; }},
        {"text-align", "justify", [](const V& v) { return v.text_align == Rml::TextAlign::Justify; }},
        {"white-space", "pre-line", [](const V& v) { return v.white_space == Rml::WhiteSpace::PreLine; }},
        {"word-break", "break-all", [](const V& v) { return v.word_break == Rml::WordBreak::BreakAll; }},
        {"text-overflow", "clip", [](const V& v) { return v.text_overflow == Rml::TextOverflow::Clip; }},
        {"tab-index", "none", [](const V& v) { return v.tab_index == Rml::TabIndex::None; }},
        {"box-sizing", "content-box", [](const V& v) { return v.box_sizing == Rml::BoxSizing::ContentBox; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ": " << c.value);
        EXPECT_TRUE(d->SetProperty(c.name, c.value));
        context->Update();
        EXPECT_TRUE(c.check(d->GetComputedValues()));
        // Rows must not leak into each other. The border-width row leaves 2 on the right side, and
        // if removing the shorthand did not clear it, the border-top row, which expects 0 there,
        // would fail.
        d->RemoveProperty(c.name);
    }
    // Besides unknown keywords, the table has values of the right form but out of range or number:
    // a negative width, although right accepts -3dp above, a fractional z-index, and a margin with
    // five values.
    const std::pair<const char*, const char*> rejected[] = {
        {"display", "inline-flex"},
        {"color", "#12"},
        {"color", "12"},
        {"transform", "translateY(1px)"},
        {"decorator", "linear-gradient(#000)"},
        {"width", "-1px"},
        {"flex-grow", "-1"},
        {"margin", "1px 2px 3px 4px 5px"},
        {"border", "1px 2px"},
        {"animation", "travel"},
        {"z-index", "1.5"},
        {"font-weight", "heavy"},
    };
    // No Update is needed, since the refusal is SetProperty's return value.
    for (const auto& [name, value] : rejected)
        EXPECT_FALSE(d->SetProperty(name, value)) << name << ": " << value;
}

TEST_F(EngineTest, AClassToggleRestylesOnlyWhatItCanAffect) {
    Rml::ElementDocument* document = load_launcher();
    ASSERT_NE(document, nullptr);
    Rml::Element* title = document->GetElementById("status-title");
    Rml::Element* detail = document->GetElementById("status-detail");
    // A value set behind the engine's back shows whether an element was restyled.
    detail->GetChild(0)->SetText("x");
    // Settles the text change first, so the class change below is the one thing pending at the
    // next Update. A restyle caused by SetText would otherwise overwrite the planted 99.
    context->Update();
    const_cast<Rml::ComputedValues&>(detail->GetComputedValues()).font_size = 99;
    title->SetClass("error", true);
    context->Update();
    EXPECT_EQ(title->GetComputedValues().colour, rgb(theme::error_text));
    // The title's text child must be restyled too, since it inherits the colour.
    EXPECT_EQ(title->GetChild(0)->GetComputedValues().colour, rgb(theme::error_text));
    // The planted 99 survives, so this element was not computed again; a restyle would have put
    // the sheet's size back.
    EXPECT_FLOAT_EQ(detail->GetComputedValues().font_size, 99);
    // A class no selector names restyles nothing at all.
    const_cast<Rml::ComputedValues&>(title->GetComputedValues()).font_size = 77;
    title->SetClass("unstyled", true);
    context->Update();
    EXPECT_FLOAT_EQ(title->GetComputedValues().font_size, 77);
}

// The four items have the same class and differ in id and parent. Those that selectors cannot tell
// apart may share a match result, and the test checks that such sharing never gives an item the
// wrong colour.
TEST_F(EngineTest, ElementsAlikeShareTheirMatchesAndWhatSelectorsNameTellsThemApart) {
    Rml::ElementDocument* document = context->LoadDocumentFromMemory(
        "<rml><body><div class='panel'><div class='item' id='a'/></div>"
        "<div class='other'><div class='item' id='b'/></div>"
        "<div class='panel unnamed'><div class='item' id='c'/></div>"
        "<div class='panel'><div class='item' id='special'/></div></body></rml>");
    ASSERT_NE(document, nullptr);
    // Two classes, or a class and a pseudo-class, outweigh one class, and an id outweighs both. So
    // a and c are red through .panel .item, b is green through .item, and special is blue although
    // it also sits in a panel.
    document->SetStyleSheet(".item { color: #00ff00; } .panel .item { color: #ff0000; } "
                            ".item:hover { color: #ffff00; } #special { color: #0000ff; }");
    document->Show();
    context->Update();
    // Looks the element up anew on each call, so it follows renamed ids and moved elements.
    const auto colour = [&](const char* id) {
        return document->GetElementById(id)->GetComputedValues().colour;
    };
    EXPECT_EQ(colour("a"), rgb(0xff0000));
    EXPECT_EQ(colour("b"), rgb(0x00ff00));
    EXPECT_EQ(colour("c"), rgb(0xff0000)) << "a class no selector names changes nothing";
    EXPECT_EQ(colour("special"), rgb(0x0000ff));

    // Changes of what selectors name, on the element or an ancestor, and new places in the tree.
    document->GetElementById("c")->GetParentNode()->SetClass("panel", false);
    // Hover makes .item:hover match, which outweighs plain .item, so b turns from green to yellow.
    document->GetElementById("b")->SetPseudoClass(PseudoClass::Hover, true);
    // Without its old id the element loses the #special rule and falls back to the panel's red.
    // From here on it is found as plain.
    document->GetElementById("special")->SetAttribute("id", "plain");
    Rml::Element* other = document->GetElementById("b")->GetParentNode();
    // Moves a from its panel into b's parent, where .panel .item no longer matches, so it turns
    // green. Both lookups of a run before RemoveChild takes it out of the tree.
    other->AppendChild(
        document->GetElementById("a")->GetParentNode()->RemoveChild(document->GetElementById("a")));
    // One Update has to take in all four changes at once.
    context->Update();
    EXPECT_EQ(colour("c"), rgb(0x00ff00));
    EXPECT_EQ(colour("b"), rgb(0xffff00));
    EXPECT_EQ(colour("plain"), rgb(0xff0000));
    EXPECT_EQ(colour("a"), rgb(0x00ff00));

    // A new dp ratio keeps every match; a new sheet matches afresh.
    context->SetDensityIndependentPixelRatio(2);
    context->Update();
    EXPECT_EQ(colour("b"), rgb(0xffff00));
    EXPECT_EQ(colour("plain"), rgb(0xff0000));
    // The new sheet has no hover rule, so b, still hovered, takes .other .item like a, which was
    // moved beside it. Plain sits in a panel, which no selector names now, and gets the .item
    // colour.
    document->SetStyleSheet(".item { color: #123456; } .other .item { color: #654321; }");
    context->Update();
    EXPECT_EQ(colour("plain"), rgb(0x123456));
    EXPECT_EQ(colour("a"), rgb(0x654321));
    EXPECT_EQ(colour("b"), rgb(0x654321));
}

} // namespace
} // namespace engine_test

// The cascade over the launcher theme: specificity then source order, state pseudo-classes, descendant
// selectors, inline properties above the sheet, inheritance, shorthands, and that a state change restyles
// only what it can affect.
#include "tests/rml/engine_fixture.h"

namespace engine_test {
namespace {

using Rml::Length;
using Rml::PseudoClass;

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

TEST_F(EngineTest, TheLaterOfTwoEqualRulesColoursTheArticleLink) {
    Rml::ElementDocument* document = load_launcher();
    ASSERT_NE(document, nullptr);
    document->GetElementById("news")->SetInnerRML(article_markup);
    context->Update();
    Rml::Element* link = document->GetElementById("news-open-0");
    Rml::Element* toggle = document->GetElementById("news-toggle-0");
    EXPECT_EQ(link->GetComputedValues().colour, rgb(0xc4b6a2));
    EXPECT_EQ(toggle->GetComputedValues().colour, rgb(0xe3ad52));
    EXPECT_EQ(link->GetComputedValues().line_height, (Rml::LineHeight{false, 20}));
    EXPECT_FLOAT_EQ(toggle->GetComputedValues().border_width[Rml::Left], 1);
    EXPECT_FLOAT_EQ(link->GetComputedValues().border_width[Rml::Left], 0);
    // The value text inherits the link's colour.
    EXPECT_EQ(link->GetChild(0)->GetComputedValues().colour, rgb(0xc4b6a2));

    link->SetPseudoClass(PseudoClass::Hover, true);
    context->Update();
    EXPECT_EQ(link->GetComputedValues().colour, rgb(0xe3ad52));
    EXPECT_EQ(link->GetComputedValues().background_colour, rgb(0x302015));

    Rml::Element* title =
        document->GetElementById("news")->GetChild(0)->GetChild(0)->GetChild(1)->GetChild(0);
    ASSERT_TRUE(title->IsClassSet("article-title"));
    const Rml::ComputedValues& values = title->GetComputedValues();
    EXPECT_EQ(values.white_space, Rml::WhiteSpace::Nowrap);
    EXPECT_EQ(values.text_overflow, Rml::TextOverflow::Ellipsis);
    EXPECT_EQ(values.overflow_x, Rml::Overflow::Hidden);
    EXPECT_EQ(values.word_break, Rml::WordBreak::BreakWord);
    EXPECT_EQ(values.font_family, "Cinzel");
    EXPECT_EQ(document->GetElementById("news-body-0")->GetComputedValues().display, Rml::Display::None);
    EXPECT_EQ(document->GetElementById("news-body-0")->GetComputedValues().margin[Rml::Left], Length::px(56));
    EXPECT_EQ(title->GetParentNode()->GetComputedValues().flex_basis, Length::px(0));
}

TEST_F(EngineTest, TheDisabledActionButtonBeatsItsRestingAndHoverLooks) {
    Rml::ElementDocument* document = load_launcher();
    ASSERT_NE(document, nullptr);
    Rml::Element* play = document->GetElementById("play");
    struct Case {
        bool disabled, hover, active;
        unsigned top, bottom, border, text;
    };
    const Case cases[] = {
        {true, false, false, 0x37231a, 0x1b120e, 0x3b2b1d, 0x967f68},
        {true, true, false, 0x37231a, 0x1b120e, 0x3b2b1d, 0x967f68},
        {false, false, false, 0x8e130e, 0x4c0a07, 0x8a6a3e, 0xeadfc8},
        {false, true, false, 0xb22416, 0x681009, 0xe3ad52, 0xeadfc8},
        {false, true, true, 0x4c0a07, 0x8e130e, 0xe3ad52, 0xeadfc8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.disabled << c.hover << c.active);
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
        EXPECT_EQ(values.cursor, c.disabled ? "default" : "pointer");
    }
}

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
    for (const Case c : {Case{"online", 0x8fc88c}, Case{"offline", 0xee8b75}, Case{"", 0xa99a87}}) {
        SCOPED_TRACE(c.set);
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
    EXPECT_FALSE(fill->SetProperty("width", "wide"));
    EXPECT_FALSE(fill->SetProperty("no-such-property", "1"));
    context->Update();
    EXPECT_EQ(panel->GetComputedValues().display, Rml::Display::Block);
    EXPECT_EQ(fill->GetComputedValues().width, Length::percent(40));
    // An id rule with a class is more specific than the plain id rule, but not than the inline style.
    fill->RemoveProperty("width");
    context->Update();
    EXPECT_EQ(fill->GetComputedValues().width, Length::percent(25));
    panel->RemoveProperty("display");
    context->Update();
    EXPECT_EQ(panel->GetComputedValues().display, Rml::Display::None);

    Rml::Element* content = document->GetElementById("content");
    EXPECT_EQ(content->GetComputedValues().overflow_y, Rml::Overflow::Auto);
    ASSERT_NE(content->GetVerticalScrollbar(), nullptr);
    Rml::Element* scrollbar = content->GetVerticalScrollbar();
    EXPECT_EQ(scrollbar->GetComputedValues().width, Length::px(8));
    EXPECT_EQ(scrollbar->GetChild(1)->GetTagName(), "sliderbar");
    EXPECT_EQ(scrollbar->GetChild(1)->GetComputedValues().background_colour, rgb(0x8a6a3e));
    EXPECT_EQ(scrollbar->GetChild(1)->GetComputedValues().min_height, Length::px(20));
    EXPECT_EQ(scrollbar->GetChild(2)->GetComputedValues().height, Length::px(0));
    content->SetClass("installation", true);
    context->Update();
    EXPECT_EQ(content->GetComputedValues().overflow_y, Rml::Overflow::Hidden);
    EXPECT_EQ(content->GetVerticalScrollbar(), nullptr);
}

TEST_F(EngineTest, TextPropertiesInheritAndShorthandsSpreadOverTheSides) {
    Rml::ElementDocument* document = load_launcher();
    ASSERT_NE(document, nullptr);
    const Rml::ComputedValues& detail =
        document->GetElementById("status-detail")->GetChild(0)->GetComputedValues();
    EXPECT_EQ(detail.colour, rgb(0xc4b6a2));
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
    for (int side = 0; side < 4; ++side) {
        EXPECT_FLOAT_EQ(content.border_width[side], 1);
        EXPECT_EQ(content.border_colour[side], rgb(0x3b2b1d));
        EXPECT_FLOAT_EQ(content.border_radius[side], 10);
    }
    const Rml::ComputedValues& close = document->GetElementById("close")->GetComputedValues();
    EXPECT_FLOAT_EQ(close.border_radius[1], 12);
    EXPECT_FLOAT_EQ(close.border_radius[0], 0);
    EXPECT_EQ(close.background_colour, (Rml::Colourb{0, 0, 0, 0}));
    const Rml::ComputedValues& picture = document->GetElementById("hero")->GetChild(0)->GetComputedValues();
    EXPECT_EQ(picture.position, Rml::Position::Absolute);
    EXPECT_EQ(picture.translate_x, Length::percent(-50));
    EXPECT_EQ(picture.top, Length::px(-68));
    EXPECT_EQ(picture.max_width, Length::percent(100));
    EXPECT_TRUE(picture.height.is_auto());
    const Rml::ComputedValues& fade = document->GetElementById("hero")->GetChild(1)->GetComputedValues();
    EXPECT_EQ(fade.decorator.top, (Rml::Colourb{0, 0, 0, 0}));
    EXPECT_EQ(fade.decorator.bottom, rgb(0x0b0706));
    EXPECT_EQ(document->GetElementById("navigation")->GetComputedValues().z_index, 1);
    EXPECT_FALSE(document->GetElementById("navigation")->GetComputedValues().z_index_auto);
    EXPECT_EQ(document->GetElementById("hero")->GetComputedValues().clip, Rml::Clip::Always);
    EXPECT_EQ(document->GetElementById("website")->GetComputedValues().tab_index, Rml::TabIndex::Auto);
    EXPECT_EQ(document->GetElementById("install-path")->GetComputedValues().box_sizing,
              Rml::BoxSizing::BorderBox);
    EXPECT_EQ(document->GetElementById("tagline")->GetComputedValues().margin[Rml::Left],
              Length::automatic());
    EXPECT_EQ(document->GetComputedValues().display, Rml::Display::Flex);
    EXPECT_EQ(document->GetComputedValues().flex_direction, Rml::FlexDirection::Column);
    EXPECT_EQ(document->GetElementById("footer")->GetComputedValues().align_items, Rml::AlignItems::Center);
    EXPECT_EQ(document->GetElementById("news")->GetChild(0)->GetComputedValues().font_weight, 400);
}

TEST_F(EngineTest, AClassToggleRestylesOnlyWhatItCanAffect) {
    Rml::ElementDocument* document = load_launcher();
    ASSERT_NE(document, nullptr);
    Rml::Element* title = document->GetElementById("status-title");
    Rml::Element* detail = document->GetElementById("status-detail");
    // A value set behind the engine's back shows whether an element was restyled.
    detail->GetChild(0)->SetText("x");
    context->Update();
    const_cast<Rml::ComputedValues&>(detail->GetComputedValues()).font_size = 99;
    title->SetClass("error", true);
    context->Update();
    EXPECT_EQ(title->GetComputedValues().colour, rgb(0xf08a56));
    EXPECT_EQ(title->GetChild(0)->GetComputedValues().colour, rgb(0xf08a56));
    EXPECT_FLOAT_EQ(detail->GetComputedValues().font_size, 99);
    // A class no selector names restyles nothing at all.
    const_cast<Rml::ComputedValues&>(title->GetComputedValues()).font_size = 77;
    title->SetClass("unstyled", true);
    context->Update();
    EXPECT_FLOAT_EQ(title->GetComputedValues().font_size, 77);
}

} // namespace
} // namespace engine_test

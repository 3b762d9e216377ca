// The launcher document as the build generates it, loaded through a file interface over real files: its
// ids and initial texts, its head, its picture, its animated progress bar and how often it needs updates.
#include "tests/rml/engine_fixture.h"

#include "official_website.h"
#include "rml/core/ElementFormControlInput.h"
#include "tests/support/theme_colours.h"

#include <cmath>
#include <limits>

namespace engine_test {
namespace {

namespace theme = quorvel_test::theme;

using Rml::Length;

// Walks a table of ids and compares tag, shown text and input value for each, then spot-checks
// attributes, classes and line breaks. The table pins the wording exactly, so changing a label in
// the document means changing its own row and the row of every listed container around it.
TEST_F(EngineTest, EveryIdOfTheLauncherDocumentExistsWithItsInitialText) {
    Rml::ElementDocument* document = load_launcher();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetTitle(), "Tessaryn");

    // The footer shows the website's host in capitals, so the expected text is derived from the
    // same constant the launcher uses and follows it when the host changes.
    std::string host_capitals(quorvel_ui::official_website_host);
    // The cast to unsigned char is required: std::toupper is undefined for negative values other
    // than EOF, which a plain char can hold.
    for (char& c : host_capitals)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    struct Case {
        const char* id;
        const char* tag;
        std::string text; // what the element shows (an input's value)
    };
    // A container's text is that of its descendants joined in document order with no separator,
    // inputs adding their value. The title bar therefore reads "TESSARYN" + "EMBERHOLD" + "SERVER
    // STATUS UNAVAILABLE" + "-" + the multiplication sign, written as its UTF-8 bytes C3 97. The
    // folder row reads just "CHANGE..." because the path field in it starts empty.
    const Case cases[] = {
        {"titlebar", "div", "TESSARYNEMBERHOLDSERVER STATUS UNAVAILABLE-\xC3\x97"},
        {"brand", "span", "TESSARYN"},
        {"edition", "span", "EMBERHOLD"},
        {"server-status", "div", "SERVER STATUS UNAVAILABLE"},
        {"server-dot", "span", ""},
        {"server-label", "span", "SERVER STATUS UNAVAILABLE"},
        {"window-controls", "div", "-\xC3\x97"},
        {"minimise", "input", "-"},
        {"close", "input", "\xC3\x97"},
        {"hero", "div", ""},
        {"navigation", "div", "WEBSITECREATE ACCOUNTSUPPORTEMBERHOLD"},
        {"website", "input", "WEBSITE"},
        {"account", "input", "CREATE ACCOUNT"},
        {"support", "input", "SUPPORT"},
        {"tagline", "span", "EMBERHOLD"},
        {"install-panel", "div",
         "INSTALL TESSARYNA new adventure starts here.INSTALLATION FOLDERCHANGE...Future updates will use "
         "this location. Select INSTALL when you are ready."},
        {"install-label", "div", "INSTALLATION FOLDER"},
        {"install-location-row", "div", "CHANGE..."},
        {"install-path", "input", ""},
        {"install-browse", "input", "CHANGE..."},
        {"install-space", "div", ""},
        {"install-error", "div", ""},
        {"install-note", "div", "Future updates will use this location. Select INSTALL when you are ready."},
        {"news-heading", "div", "A WORLD WORTH RETURNING TO"},
        {"news", "div",
         "Choose your path.Forge your legacy.Find the latest news, events and community updatesfrom the "
         "world of Quorvel.READ THE NEWS"},
        {"read-news", "input", "READ THE NEWS"},
        {"news-footer", "div", host_capitals},
        {"footer", "div",
         "Preparing your adventureChecking your installation...TESSARYNPLEASE WAITBy playing you agree to "
         "ourTerms & conditions"},
        {"status-column", "div", "Preparing your adventureChecking your installation...TESSARYN"},
        {"status-title", "div", "Preparing your adventure"},
        {"status-detail", "div", "Checking your installation..."},
        {"status-space", "div", ""},
        {"progress-row", "div", ""},
        {"track", "div", ""},
        {"fill", "div", ""},
        {"progress-percent", "span", ""},
        {"version", "div", "TESSARYN"},
        {"actions", "div", "PLEASE WAITBy playing you agree to ourTerms & conditions"},
        {"play", "input", "PLEASE WAIT"},
        {"terms", "input", "Terms & conditions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Rml::Element* element = document->GetElementById(c.id);
        // Ends the whole test at the first missing id. The checks after the loop rely on this:
        // they dereference their lookups untested, and each id they use is in the table.
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->GetTagName(), c.tag);
        EXPECT_EQ(visible_text(*element), c.text);
        // For inputs the text on show and the form value are checked apart; for other elements the
        // cast gives null and the step is skipped.
        if (auto* input = dynamic_cast<Rml::ElementFormControlInput*>(element)) {
            EXPECT_EQ(input->GetValue(), c.text);
        }
    }

    EXPECT_EQ(document->GetElementById("install-path")->GetAttribute("type"), "text");
    EXPECT_EQ(document->GetElementById("close")->GetAttribute("type"), "button");
    EXPECT_TRUE(document->GetElementById("fill")->IsClassSet("indeterminate"));
    EXPECT_TRUE(document->GetElementById("install-browse")->IsClassSet("outline"));
    EXPECT_TRUE(document->GetElementById("news-heading")->IsClassSet("eyebrow"));
    Rml::Element* play = document->GetElementById("play");
    // The attribute comes from the markup; the pseudo-class must follow from it without any call
    // by the test, since that is what a :disabled style rule matches.
    EXPECT_EQ(play->GetAttribute("disabled"), "disabled");
    EXPECT_TRUE(play->IsPseudoClassSet(Rml::PseudoClass::Disabled));
    // Both line breaks of the teaser are elements of their own, not text.
    EXPECT_EQ(document->GetElementById("news")->GetChild(0)->GetChild(1)->GetTagName(), "br");
    EXPECT_EQ(document->GetElementById("news")->GetChild(1)->GetChild(1)->GetTagName(), "br");
}

TEST_F(EngineTest, TheHeroPictureResolvesAgainstTheDocumentPath) {
    Rml::ElementDocument* document = load_launcher();
    ASSERT_NE(document, nullptr);
    // Comparing the whole list also proves that the picture is loaded once and that no other
    // texture is loaded with it. The path has the document's folder in front.
    EXPECT_EQ(renderer.loaded, std::vector<Rml::String>{"ui/assets/hero.jpg"});
    Rml::Element* hero_picture = document->GetElementById("hero")->GetChild(0);
    Rml::Vector2f dimensions;
    float ratio = 0;
    ASSERT_TRUE(hero_picture->GetIntrinsicDimensions(dimensions, ratio));
    EXPECT_EQ(dimensions, (Rml::Vector2f{2000, 768}));
    EXPECT_FLOAT_EQ(ratio, 2000.0f / 768.0f);
}

// The bar is a quarter of the track wide, so moving its left edge from 0 to 75% takes its right
// edge exactly to the end of the track.
TEST_F(EngineTest, TheIndeterminateBarTravelsAcrossThreeQuartersOfTheTrackEveryOneAndAHalfSeconds) {
    // Set before loading, because the animation counts from the time at which the document gets
    // its styles; the samples below are offsets from this 10.
    clock.now = 10;
    Rml::ElementDocument* document = load_launcher();
    ASSERT_NE(document, nullptr);
    Rml::Element* fill = document->GetElementById("fill");
    EXPECT_EQ(fill->GetComputedValues().width, Length::percent(25));
    EXPECT_EQ(fill->GetComputedValues().background_colour, rgb(theme::indeterminate_bar));

    struct Sample {
        double seconds;
        float left_percent;
    };
    // Left is 75% times the elapsed part of a 1.5 s pass. At 1.2 s that is 0.8 * 75 = 60; at 1.5 s
    // a new pass begins at 0; 2.25 s is halfway through the second pass, 37.5. 301.5 s is 201 full
    // passes, so the position must not drift over a long wait.
    for (const Sample sample : {Sample{0, 0}, Sample{0.75, 37.5f}, Sample{1.2, 60}, Sample{1.5, 0},
                                Sample{2.25, 37.5f}, Sample{301.5, 0}}) {
        SCOPED_TRACE(sample.seconds);
        clock.now = 10 + sample.seconds;
        context->Update();
        const Length left = fill->GetComputedValues().left;
        EXPECT_EQ(left.unit, Length::Unit::Percent);
        // A tolerance is needed because 10 + 1.2 is not exact in binary.
        EXPECT_NEAR(left.value, sample.left_percent, 1e-3);
        // A delay of 0 asks for the next frame at once, as long as the bar moves.
        EXPECT_EQ(context->GetNextUpdateDelay(), 0);
    }

    // Without the class the bar stands still at its resting place and nothing asks for updates.
    fill->SetClass("indeterminate", false);
    // Computed values change only on an update, so the class removal shows after this call.
    context->Update();
    EXPECT_EQ(fill->GetComputedValues().left, Length::px(0));
    EXPECT_EQ(fill->GetComputedValues().width, Length::percent(0));
    EXPECT_EQ(context->GetNextUpdateDelay(), std::numeric_limits<double>::infinity());

    // Set again, it starts over from the left edge.
    clock.now = 50;
    fill->SetClass("indeterminate", true);
    // Checked before the update on purpose: setting the class must itself ask for a frame, or a
    // loop waiting on the infinite delay from before would not wake to start the bar.
    EXPECT_EQ(context->GetNextUpdateDelay(), 0);
    context->Update();
    EXPECT_EQ(fill->GetComputedValues().left, Length::percent(0));
    clock.now = 50.375;
    context->Update();
    // 0.375 s of 1.5 s is a quarter of the pass, 0.25 * 75 = 18.75. Had the bar kept its first
    // start at 10, it would have stood at 50% when the clock read 50.
    EXPECT_NEAR(fill->GetComputedValues().left.value, 18.75f, 1e-3);
}

TEST_F(EngineTest, AnimationsFollowTheirDelayTweenIterationsAndDirection) {
    Rml::ElementDocument* document =
        context->LoadDocumentFromMemory("<div id=\"delayed\"/><div id=\"eased\"/><div id=\"alternating\"/>"
                                        "<div id=\"paused\"/><div id=\"unknown\"/>");
    // In the shorthand the first time is the duration and the second the delay; a bare number is
    // the count of passes.
    document->SetStyleSheet("@keyframes slide { from { left: 0px; } to { left: 100px; } }\n"
                            "#delayed { left: 7px; animation: 1s 2s slide; }\n"
                            "#eased { animation: 1s quadratic-in 2 slide; }\n"
                            "#alternating { animation: 1s linear infinite alternate slide; }\n"
                            "#paused { animation: 1s paused slide; }\n"
                            "#unknown { animation: 1s missing; }");
    const auto left = [&](const char* id) { return document->GetElementById(id)->GetComputedValues().left; };
    struct Sample {
        double seconds;
        Length delayed, eased, alternating;
    };
    // Delayed keeps its own 7px until 2 s, is halfway at 2.5 s and returns to 7px after 3 s. Eased
    // squares its progress, so 1.75 s gives 0.75 * 0.75 = 56.25px, and after two passes it falls
    // back to auto. Alternating runs every second pass backwards: 1.75 s gives 25px, 3.25 s gives
    // 75px. These times are exact in binary, which allows exact comparison.
    const Sample samples[] = {
        {0, Length::px(7), Length::px(0), Length::px(0)},
        {0.5, Length::px(7), Length::px(25), Length::px(50)},
        {1.5, Length::px(7), Length::px(25), Length::px(50)},
        {1.75, Length::px(7), Length::px(56.25f), Length::px(25)},
        {2.5, Length::px(50), Length::automatic(), Length::px(50)},
        {3.25, Length::px(7), Length::automatic(), Length::px(75)},
    };
    for (const Sample& sample : samples) {
        SCOPED_TRACE(sample.seconds);
        clock.now = sample.seconds;
        context->Update();
        EXPECT_EQ(left("delayed"), sample.delayed);
        EXPECT_EQ(left("eased"), sample.eased);
        EXPECT_EQ(left("alternating"), sample.alternating);
        // A paused animation still applies, held at its first keyframe; one naming missing
        // keyframes leaves the property untouched.
        EXPECT_EQ(left("paused"), Length::px(0));
        EXPECT_TRUE(left("unknown").is_auto());
    }
}

TEST_F(EngineTest, DpLengthsScaleWithTheContextRatio) {
    Rml::ElementDocument* document = load_launcher();
    ASSERT_NE(document, nullptr);
    Rml::Element* titlebar = document->GetElementById("titlebar");
    Rml::Element* play = document->GetElementById("play");
    // The values at the initial ratio of 1, where one dp is one pixel, as the base for the doubled
    // ones below.
    EXPECT_EQ(titlebar->GetComputedValues().height, Length::px(36));
    EXPECT_FLOAT_EQ(titlebar->GetComputedValues().border_width[Rml::Bottom], 1);
    EXPECT_FLOAT_EQ(document->GetComputedValues().font_size, 15);

    context->SetDensityIndependentPixelRatio(2);
    // The new ratio reaches the computed lengths through this update.
    context->Update();
    EXPECT_EQ(titlebar->GetComputedValues().height, Length::px(72));
    EXPECT_FLOAT_EQ(titlebar->GetComputedValues().border_width[Rml::Bottom], 2);
    EXPECT_FLOAT_EQ(titlebar->GetComputedValues().border_radius[Rml::Top], 24);
    EXPECT_FLOAT_EQ(titlebar->GetComputedValues().border_radius[Rml::Bottom], 0);
    EXPECT_FLOAT_EQ(document->GetComputedValues().font_size, 30);
    EXPECT_FLOAT_EQ(play->GetComputedValues().letter_spacing, 4);
    EXPECT_EQ(play->GetComputedValues().width, Length::px(400));
    // Percentages and bare line heights do not scale.
    EXPECT_EQ(document->GetComputedValues().width, Length::percent(100));
    // A bare number multiplies the font size, which has already doubled, so scaling it too would
    // count the ratio twice.
    EXPECT_EQ(document->GetElementById("install-note")->GetComputedValues().line_height,
              (Rml::LineHeight{Rml::LineHeight::Kind::Number, 1.4f}));
    // A line height given as a length does scale: 35dp becomes 70 pixels.
    EXPECT_EQ(document->GetElementById("tagline")->GetComputedValues().line_height,
              (Rml::LineHeight{Rml::LineHeight::Kind::Length, 70}));
}

// Only the document itself is essential: without its file loading returns null, while a broken
// style sheet link still yields a usable document.
TEST_F(EngineTest, AMissingDocumentFailsAndAMissingStyleSheetLeavesItUnstyled) {
    EXPECT_EQ(context->LoadDocument("ui/absent.rml"), nullptr);
    write("ui/unstyled.rml", "<rml><head><link type=\"text/rcss\" href=\"nowhere.rcss\"/></head>"
                             "<body><div id=\"a\">x</div></body></rml>");
    Rml::ElementDocument* document = context->LoadDocument("ui/unstyled.rml");
    ASSERT_NE(document, nullptr);
    context->Update();
    // With no sheet applied even a div has the initial display, inline; block layout has to come
    // from a style sheet.
    EXPECT_EQ(document->GetElementById("a")->GetComputedValues().display, Rml::Display::Inline);
}

} // namespace
} // namespace engine_test

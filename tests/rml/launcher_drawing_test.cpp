// The launcher document drawn through the launcher's renderer on the test's X server and read back: palette
// colours of the chrome, panel and footer, the action button's gradient and disabled look (also hovered and
// pressed), the gold brand text, the rounded window corners, clipping of the hero picture, frames drawn again
// equal to the first, rounded clipping of the article pictures and the scrollbar, geometry rebuilt only
// where something changed, and the footer inside the window in every state the presenters show. Each size
// leaves a PNG of its frame in the build folder.
#include "rml/core/Context.h"
#include "rml/core/Element.h"
#include "rml/core/ElementDocument.h"
#include "rml/core/ElementFormControlInput.h"
#include "rml/core/FontEngine.h"
#include "rml/viewer/png_writer.h"
#include "tests/rml/launcher_scene.h"
#include "tests/support/gl_test_window.h"
#include "tests/support/theme_colours.h"
#include "ui/window.h"
#include "ui/window_impl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace theme = quorvel_test::theme;

using quorvel_test::Rgba;

struct FrameSize {
    int width, height;
    float ratio;
};

void PrintTo(const FrameSize& size, std::ostream* out) {
    *out << size.width << "x" << size.height << " at ratio " << size.ratio;
}

Rgba hex(unsigned rgb) {
    return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
            static_cast<std::uint8_t>(rgb), 255};
}

int distance(Rgba a, Rgba b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

int brightness(Rgba colour) {
    return colour.r + colour.g + colour.b;
}

class LauncherDrawingTest : public testing::TestWithParam<FrameSize> {
protected:
    void SetUp() override {
        const FrameSize size = GetParam();
        window = std::make_unique<quorvel_test::GlTestWindow>(size.width, size.height);
        scene = std::make_unique<rml_test::LauncherScene>(size.width, size.height, size.ratio);
        scene->draw();
    }
    void TearDown() override {
        scene.reset();
        window.reset();
    }

    Rml::Element& element(const char* id) {
        Rml::Element* found = scene->document().GetElementById(id);
        EXPECT_NE(found, nullptr) << id;
        return *found;
    }
    float dp(float length) const { return length * GetParam().ratio; }
    // A point of an element's border box, in dp from its top-left corner (negative: from the far edge).
    Rgba at(const char* id, float x, float y) {
        const Rml::LayoutBox& box = element(id).GetLayoutBox();
        const float px = box.position.x + (x < 0 ? box.size.x + dp(x) : dp(x));
        const float py = box.position.y + (y < 0 ? box.size.y + dp(y) : dp(y));
        return window->pixel(static_cast<int>(px), static_cast<int>(py));
    }
    // The pixels of a laid-out box in the frame last drawn, row by row.
    std::vector<Rgba> pixels_of(const Rml::LayoutBox& box) const {
        const auto frame = window->pixels();
        std::vector<Rgba> pixels;
        for (int y = static_cast<int>(box.position.y); y < static_cast<int>(box.position.y + box.size.y); ++y)
            for (int x = static_cast<int>(box.position.x); x < static_cast<int>(box.position.x + box.size.x);
                 ++x)
                pixels.push_back(frame[static_cast<std::size_t>(y) * window->width + x]);
        return pixels;
    }
    // How many pixels of an element's border box pass a test.
    template <typename Test> int count_pixels(const char* id, Test test) {
        const Rml::LayoutBox& box = element(id).GetLayoutBox();
        const auto frame = window->pixels();
        int count = 0;
        // Only the part of the box inside the frame.
        const int left = std::max(0, static_cast<int>(box.position.x));
        const int top = std::max(0, static_cast<int>(box.position.y));
        const int right = std::min(window->width, static_cast<int>(box.position.x + box.size.x));
        const int bottom = std::min(window->height, static_cast<int>(box.position.y + box.size.y));
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                count += test(frame[static_cast<std::size_t>(y) * window->width + x]) ? 1 : 0;
        return count;
    }
    int count_near(const char* id, Rgba colour, int tolerance) {
        return count_pixels(id, [&](Rgba pixel) { return distance(pixel, colour) <= tolerance; });
    }
    // Pixels showing `colour` laid over `background` with at least half coverage: antialiased glyph strokes
    // seldom reach the full colour.
    int count_text(const char* id, Rgba colour, Rgba background) {
        return count_pixels(id, [&](Rgba pixel) {
            for (const float share : {0.5f, 0.625f, 0.75f, 0.875f, 1.0f}) {
                const auto mix = [share](int over, int under) {
                    return static_cast<std::uint8_t>(under + (over - under) * share + 0.5f);
                };
                const Rgba expected{mix(colour.r, background.r), mix(colour.g, background.g),
                                    mix(colour.b, background.b), 255};
                if (distance(pixel, expected) <= 12)
                    return true;
            }
            return false;
        });
    }

    std::unique_ptr<quorvel_test::GlTestWindow> window;
    std::unique_ptr<rml_test::LauncherScene> scene;
};

#define EXPECT_COLOUR(actual, expected, tolerance)                                                           \
    EXPECT_LE(distance((actual), (expected)), (tolerance))                                                   \
        << quorvel_test::describe(actual) << " expected " << quorvel_test::describe(expected)

TEST_P(LauncherDrawingTest, ChromePanelAndFooterShowThePaletteAndTheFrameIsSaved) {
    const FrameSize size = GetParam();
    const auto frame = window->pixels();
    const std::string name = std::string(QUORVEL_FRAME_FOLDER) + "/launcher-" + std::to_string(size.width) +
                             "x" + std::to_string(size.height) + ".png";
    rml_viewer::write_png(name, size.width, size.height,
                          {reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size() * 4});

    // Title bar between the brand and the server status, its gold line below.
    EXPECT_COLOUR(at("titlebar", 300, 18), hex(theme::panel), 3);
    EXPECT_COLOUR(at("titlebar", 300, 36.5f), hex(theme::bronze), 6);
    // Navigation bar beside its buttons, and its line.
    EXPECT_COLOUR(at("navigation", 500, 18), hex(theme::panel), 3);
    // Content panel in its padding, its border, and the window's background around it.
    EXPECT_COLOUR(at("content", 8, -6), hex(theme::panel), 3);
    EXPECT_COLOUR(at("content", 300, -0.5f), hex(theme::divider), 6);
    EXPECT_COLOUR(at("content", -100, -0.5f), hex(theme::divider), 6);
    EXPECT_COLOUR(at("footer", 300, 0.5f), hex(theme::divider), 6);
    EXPECT_COLOUR(at("footer", 300, 6), hex(theme::window_background), 3);
    // The version line and the status title carry their own text colours.
    EXPECT_GT(count_text("status-title", hex(theme::main_text), hex(theme::window_background)), dp(40));
    EXPECT_GT(count_text("website", hex(theme::secondary_text), hex(theme::panel)), dp(20));
}

TEST_P(LauncherDrawingTest, WindowTopCornersAreRoundedAndClear) {
    const FrameSize size = GetParam();
    for (const auto& [x, y] : {std::pair{0, 0}, {size.width - 1, 0}, {1, 1}, {size.width - 2, 1}})
        EXPECT_COLOUR(window->pixel(x, y), (Rgba{0, 0, 0, 255}), 0) << x << "," << y;
    // Just inside the curve the title bar is solid.
    const int inside = static_cast<int>(dp(12));
    EXPECT_COLOUR(window->pixel(inside, inside / 2), hex(theme::panel), 3);
}

TEST_P(LauncherDrawingTest, DisabledActionButtonIsDarkerAtTheBottomWithMutedText) {
    ASSERT_TRUE(element("play").HasAttribute("disabled"));
    const Rgba top = at("play", 20, 3);
    const Rgba bottom = at("play", 20, -3);
    EXPECT_GT(brightness(top), brightness(bottom) + 30);
    EXPECT_COLOUR(top, hex(theme::action_disabled_top), 16);
    EXPECT_COLOUR(bottom, hex(theme::action_disabled_bottom), 16);
    EXPECT_GT(count_near("play", hex(theme::action_disabled_text), 24), dp(20));
    EXPECT_EQ(count_near("play", hex(theme::main_text), 24), 0);
}

TEST_P(LauncherDrawingTest, ADisabledActionButtonLooksTheSameHoveredAndPressed) {
    const Rml::LayoutBox& box = element("play").GetLayoutBox();
    const auto look = [&] {
        scene->draw();
        return pixels_of(box);
    };
    Rml::Context& context = scene->context();
    const auto centre_x = static_cast<int>(box.position.x + box.size.x / 2);
    const auto centre_y = static_cast<int>(box.position.y + box.size.y / 2);

    ASSERT_TRUE(element("play").HasAttribute("disabled"));
    const std::vector<Rgba> resting = look();
    context.ProcessMouseMove(centre_x, centre_y, 0);
    EXPECT_TRUE(look() == resting) << "hovered";
    context.ProcessMouseButtonDown(0, 0);
    EXPECT_TRUE(look() == resting) << "pressed";
    context.ProcessMouseButtonUp(0, 0);

    // Enabled, the same press shows.
    element("play").RemoveAttribute("disabled");
    const std::vector<Rgba> enabled = look();
    context.ProcessMouseButtonDown(0, 0);
    EXPECT_FALSE(look() == enabled);
    EXPECT_COLOUR(at("play", 20, 3), hex(theme::action_bottom), 24);
    context.ProcessMouseButtonUp(0, 0);
}

TEST_P(LauncherDrawingTest, AFocusedButtonWearsARingAtItsEdgeAndNoCaret) {
    element("play").RemoveAttribute("disabled");
    // Nothing else moves, so a blinking caret would be the only change between two frames.
    element("fill").SetClass("indeterminate", false);
    const auto box_pixels = [&](const Rml::LayoutBox& box, double now) {
        scene->clock().now = now;
        scene->draw();
        return pixels_of(box);
    };
    for (const char* id : {"minimise", "close", "website", "read-news", "play", "terms"}) {
        SCOPED_TRACE(id);
        Rml::Element& button = element(id);
        const Rml::LayoutBox& box = button.GetLayoutBox();
        scene->clock().now = 10;
        ASSERT_TRUE(button.Focus());
        EXPECT_TRUE(box_pixels(box, 10) == box_pixels(box, 10.5)) << "a caret blinks in the button";
        EXPECT_EQ(scene->context().GetNextUpdateDelay(), std::numeric_limits<double>::infinity());

        const Rml::ComputedValues& values = button.GetComputedValues();
        ASSERT_GE(values.outline_width, dp(2));
        const Rgba ring{values.outline_colour.red, values.outline_colour.green, values.outline_colour.blue,
                        255};
        scene->draw();
        const float w = box.size.x / GetParam().ratio, h = box.size.y / GetParam().ratio;
        for (const auto& [x, y] : {std::pair{w / 2, 1.0f}, {w / 2, -1.0f}, {1.0f, h / 2}, {-1.0f, h / 2}})
            EXPECT_COLOUR(at(id, x, y), ring, 12) << "at " << x << "," << y;
        button.Blur();
        scene->draw();
        EXPECT_GT(distance(at(id, w / 2, 1), ring), 60) << "no ring without the focus";
    }
}

TEST_P(LauncherDrawingTest, TheMinimiseGlyphSitsOnTheCloseGlyphsMiddleLine) {
    // The rows of a window button where its glyph has ink: brighter than the title bar behind it.
    const auto ink_middle = [&](const char* id) {
        const Rml::LayoutBox& box = element(id).GetLayoutBox();
        const auto frame = window->pixels();
        int first = -1, last = -1;
        for (int y = static_cast<int>(box.position.y); y < static_cast<int>(box.position.y + box.size.y); ++y)
            for (int x = static_cast<int>(box.position.x) + 2;
                 x < static_cast<int>(box.position.x + box.size.x) - 2; ++x)
                if (brightness(frame[static_cast<std::size_t>(y) * window->width + x]) > 200) {
                    if (first < 0)
                        first = y;
                    last = y;
                    break;
                }
        return (first + last) / 2.0f;
    };
    const float minimise = ink_middle("minimise"), close = ink_middle("close");
    EXPECT_NEAR(minimise, close, std::max(1.0f, dp(0.5f))) << "minimise " << minimise << ", close " << close;
}

// The folder field shown and laid out, for the tests of its caret and text.
class FolderFieldTest : public LauncherDrawingTest {
protected:
    void SetUp() override {
        LauncherDrawingTest::SetUp();
        element("install-panel").SetProperty("display", "block");
        element("content").SetClass("installation", true);
        element("news-heading").SetProperty("display", "none");
        element("news").SetProperty("display", "none");
        // Nothing else moves, so the caret alone decides when the next frame is due.
        element("fill").SetClass("indeterminate", false);
        scene->draw();
    }
    Rml::ElementFormControlInput& field() {
        return dynamic_cast<Rml::ElementFormControlInput&>(element("install-path"));
    }
    const Rml::LayoutBox& box() { return field().GetLayoutBox(); }
    std::vector<Rgba> frame_at(double now) {
        scene->clock().now = now;
        scene->draw();
        return window->pixels();
    }
    // The columns of the field's box where the frame at `now` differs from the frame half a blink later:
    // where the caret is. Empty when nothing blinks.
    std::vector<int> blinking_columns(double now) {
        const std::vector<Rgba> shown = frame_at(now);
        const std::vector<Rgba> hidden = frame_at(now + 0.5);
        std::vector<int> columns;
        const Rml::LayoutBox& field_box = box();
        for (int x = static_cast<int>(field_box.position.x);
             x < static_cast<int>(field_box.position.x + field_box.size.x); ++x)
            for (int y = static_cast<int>(field_box.position.y);
                 y < static_cast<int>(field_box.position.y + field_box.size.y); ++y)
                if (shown[static_cast<std::size_t>(y) * window->width + x] !=
                    hidden[static_cast<std::size_t>(y) * window->width + x]) {
                    columns.push_back(x);
                    break;
                }
        return columns;
    }
    // Width of the start of a text as the field sets it.
    float width_of(const Rml::String& text) {
        const Rml::ComputedValues& values = field().GetComputedValues();
        Rml::FontEngine& fonts = Rml::GetFontEngine();
        return fonts.GetStringWidth(
            fonts.GetFontFaceHandle(values.font_family, values.font_weight, values.font_size), text,
            values.letter_spacing);
    }
    // The pixels of the folder row right of the field's content box: the field's padding and border and the
    // CHANGE... button.
    std::vector<Rgba> right_of_content(const std::vector<Rgba>& frame) {
        const Rml::LayoutBox& row = element("install-location-row").GetLayoutBox();
        const Rml::LayoutBox& field_box = box();
        std::vector<Rgba> pixels;
        const int left =
            static_cast<int>(std::ceil(field_box.content_position().x + field_box.content_size().x)) + 1;
        for (int y = static_cast<int>(field_box.position.y);
             y < static_cast<int>(field_box.position.y + field_box.size.y); ++y)
            for (int x = left; x < static_cast<int>(row.position.x + row.size.x); ++x)
                pixels.push_back(frame[static_cast<std::size_t>(y) * window->width + x]);
        return pixels;
    }
};

TEST_P(FolderFieldTest, TheCaretBlinksWhereTheUserTypesAndMovesWithTheKeys) {
    Rml::Context& context = scene->context();
    const float content_left = box().content_position().x;
    EXPECT_TRUE(blinking_columns(1).empty()) << "no caret without the focus";

    scene->clock().now = 10;
    ASSERT_TRUE(field().Focus());
    std::vector<int> caret = blinking_columns(10);
    ASSERT_FALSE(caret.empty());
    EXPECT_EQ(caret.size(), static_cast<std::size_t>(std::max(1.0f, dp(1))));
    EXPECT_NEAR(caret.front(), content_left, 1);

    scene->clock().now = 20;
    context.ProcessTextInput("games");
    caret = blinking_columns(20);
    ASSERT_FALSE(caret.empty());
    EXPECT_NEAR(caret.front(), content_left + width_of("games"), 1.5);
    scene->clock().now = 25;
    context.ProcessKeyDown(Rml::Input::KI_LEFT, 0);
    context.ProcessKeyDown(Rml::Input::KI_LEFT, 0);
    caret = blinking_columns(25);
    ASSERT_FALSE(caret.empty());
    EXPECT_NEAR(caret.front(), content_left + width_of("gam"), 1.5);

    // Each edit shows the caret again at once, and the frame loop hears when it next blinks.
    scene->clock().now = 30.2;
    context.ProcessKeyDown(Rml::Input::KI_HOME, 0);
    scene->draw();
    EXPECT_NEAR(context.GetNextUpdateDelay(), 0.5, 1e-6);
    scene->clock().now = 30.9;
    scene->draw();
    EXPECT_NEAR(context.GetNextUpdateDelay(), 0.3, 1e-6);

    field().Blur();
    EXPECT_TRUE(blinking_columns(40).empty());
    EXPECT_EQ(context.GetNextUpdateDelay(), std::numeric_limits<double>::infinity());
}

TEST_P(FolderFieldTest, ALongPathStaysInsideTheFieldAndScrollsToTheCaret) {
    const std::vector<Rgba> empty = right_of_content(frame_at(0));
    Rml::String path = "/home/player";
    while (path.size() < 240)
        path += "/a rather long folder name";
    field().SetValue(path);
    const std::vector<Rgba> unfocused = frame_at(0);
    EXPECT_TRUE(right_of_content(unfocused) == empty) << "the text is cut at the content box";

    scene->clock().now = 5;
    ASSERT_TRUE(field().Focus());
    const std::vector<Rgba> focused_empty_value = [&] {
        field().SetValue("");
        return right_of_content(frame_at(5));
    }();
    field().SetValue(path);
    std::vector<int> caret = blinking_columns(5);
    EXPECT_TRUE(right_of_content(frame_at(5)) == focused_empty_value);
    const Rml::LayoutBox& field_box = box();
    const float content_right = field_box.content_position().x + field_box.content_size().x;
    ASSERT_FALSE(caret.empty());
    EXPECT_LE(caret.back(), content_right);
    EXPECT_GE(caret.front(), content_right - dp(3)) << "scrolled to the caret at the end";

    scene->clock().now = 6;
    scene->context().ProcessKeyDown(Rml::Input::KI_HOME, 0);
    caret = blinking_columns(6);
    ASSERT_FALSE(caret.empty());
    EXPECT_NEAR(caret.front(), field_box.content_position().x, 1) << "scrolled back to the start";

    // Left scrolled to its end, the field shows the start of the path again once it loses the focus.
    scene->context().ProcessKeyDown(Rml::Input::KI_END, 0);
    scene->draw();
    field().Blur();
    EXPECT_TRUE(frame_at(0) == unfocused);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FolderFieldTest,
                         testing::Values(FrameSize{800, 600, 1}, FrameSize{1600, 1200, 2}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

TEST_P(LauncherDrawingTest, BrandTextIsGold) {
    EXPECT_GT(count_text("brand", hex(theme::gold), hex(theme::panel)), dp(40));
}

TEST_P(LauncherDrawingTest, HeroPictureStaysInsideTheHero) {
    // The picture reaches below the hero; what lies there is the window's background.
    const Rml::LayoutBox& hero = element("hero").GetLayoutBox();
    const Rml::LayoutBox& picture = element("hero").GetFirstChild()->GetLayoutBox();
    ASSERT_GT(picture.position.y + picture.size.y, element("content").GetLayoutBox().position.y);
    EXPECT_COLOUR(window->pixel(static_cast<int>(dp(10)),
                                static_cast<int>(hero.position.y + hero.size.y + dp(36) + dp(8))),
                  hex(theme::window_background), 3);
    // Inside the hero the picture shows above the fade: not the hero's black background.
    EXPECT_GT(brightness(window->pixel(static_cast<int>(hero.size.x / 2),
                                       static_cast<int>(hero.position.y + dp(40)))),
              30);
}

// From the second frame on the hero is drawn from the copy of its scaled picture; the frames stay the same
// to the pixel.
TEST_P(LauncherDrawingTest, FramesDrawnAgainShowExactlyTheFirstFrame) {
    const std::vector<Rgba> first = window->pixels();
    for (int frame = 0; frame < 2; ++frame) {
        scene->draw();
        const std::vector<Rgba> again = window->pixels();
        for (std::size_t i = 0; i < first.size(); ++i)
            ASSERT_EQ(again[i], first[i])
                << "frame " << frame + 2 << " at (" << i % window->width << ", " << i / window->width << ")";
    }
}

TEST_P(LauncherDrawingTest, OnlyWhatChangedIsCompiledAgain) {
    rml_test::CountingRenderer& renderer = scene->renderer();
    renderer.compiled = 0;
    scene->draw();
    EXPECT_EQ(renderer.compiled, 0);

    // The action button turns to its resting look: its box and its text are rebuilt, nothing else.
    element("play").RemoveAttribute("disabled");
    scene->draw();
    EXPECT_GE(renderer.compiled, 1);
    EXPECT_LE(renderer.compiled, 2);
    const Rgba top = at("play", 20, 3);
    const Rgba bottom = at("play", 20, -3);
    EXPECT_COLOUR(top, hex(theme::action_top), 24);
    EXPECT_COLOUR(bottom, hex(theme::action_bottom), 24);
    EXPECT_GT(count_near("play", hex(theme::main_text), 24), dp(20));
}

TEST_P(LauncherDrawingTest, LongNewsScrollsInsideThePanelWithTheThemedScrollbar) {
    std::string paragraphs;
    for (int i = 0; i < 30; ++i)
        paragraphs += "<p" + std::string(i == 29 ? " id=\"last\"" : "") + ">Paragraph " + std::to_string(i) +
                      " of a long list of news.</p>";
    element("news").SetInnerRML(paragraphs);
    scene->draw();

    Rml::Element& content = element("content");
    Rml::Element* bar = content.GetVerticalScrollbar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->GetLayoutBox().visible);
    Rml::Element* slider = nullptr;
    for (int i = 0; i < bar->GetNumChildren(); ++i)
        if (bar->GetChild(i)->GetTagName() == "sliderbar")
            slider = bar->GetChild(i);
    ASSERT_NE(slider, nullptr);
    const auto centre = [this](const Rml::Element& part) {
        const Rml::LayoutBox& box = part.GetLayoutBox();
        return window->pixel(static_cast<int>(box.position.x + box.size.x / 2),
                             static_cast<int>(box.position.y + box.size.y / 2));
    };
    EXPECT_COLOUR(centre(*slider), hex(theme::bronze), 3);
    const Rml::LayoutBox slider_before = slider->GetLayoutBox();
    const Rml::LayoutBox& bar_box = bar->GetLayoutBox();
    const int track_x = static_cast<int>(bar_box.position.x + bar_box.size.x / 2);
    // Near the track's ends the panel's rounded corner cuts into its outer half.
    const int inner_track_x = static_cast<int>(bar_box.position.x + dp(2));
    const int below_slider = static_cast<int>(slider_before.position.y + slider_before.size.y + dp(4));
    EXPECT_COLOUR(window->pixel(track_x, below_slider), hex(theme::raised_background), 3);

    // Nothing of the overflowing text shows between the panel and the footer.
    const Rml::LayoutBox& panel = content.GetLayoutBox();
    const int gap_top = static_cast<int>(panel.position.y + panel.size.y + 1);
    const int gap_bottom = static_cast<int>(element("footer").GetLayoutBox().position.y - 1);
    ASSERT_LT(gap_top, gap_bottom);
    const auto frame = window->pixels();
    int stray = 0;
    for (int y = gap_top; y < gap_bottom; ++y)
        for (int x = 0; x < window->width; ++x)
            if (distance(frame[static_cast<std::size_t>(y) * window->width + x],
                         hex(theme::window_background)) > 3)
                ++stray;
    EXPECT_EQ(stray, 0);

    // Scrolled by the wheel, the slider moves down its track.
    scene->context().ProcessMouseMove(static_cast<int>(panel.position.x + panel.size.x / 2),
                                      static_cast<int>(panel.position.y + panel.size.y / 2), 0);
    scene->context().ProcessMouseWheel({0, 3}, 0);
    scene->draw();
    EXPECT_GT(slider->GetLayoutBox().position.y, slider_before.position.y);
    EXPECT_COLOUR(centre(*slider), hex(theme::bronze), 3);
    EXPECT_COLOUR(window->pixel(inner_track_x, static_cast<int>(slider_before.position.y + dp(1))),
                  hex(theme::raised_background), 3);

    // At the end of the list the last paragraph, out of sight before, is drawn inside the panel.
    EXPECT_EQ(count_text("last", hex(theme::secondary_text), hex(theme::panel)), 0);
    scene->context().ProcessMouseWheel({0, 100}, 0);
    scene->draw();
    const Rml::LayoutBox& last = element("last").GetLayoutBox();
    ASSERT_LT(last.position.y + last.size.y, panel.position.y + panel.size.y);
    EXPECT_GT(count_text("last", hex(theme::secondary_text), hex(theme::panel)), dp(40));
}

TEST_P(LauncherDrawingTest, ArticlePicturesAndTheScrollbarFollowTheRoundedCornersOfWhatClipsThem) {
    scene->show_articles(12);
    scene->draw();
    // The pictures' corners show the panel behind their rounded boxes; their middle shows the picture.
    Rml::Element& picture_box = *element("news-image-0").GetParentNode();
    const Rml::LayoutBox& picture = picture_box.GetLayoutBox();
    const auto px = [this](float x, float y) {
        return window->pixel(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
    };
    const float left = picture.position.x, top = picture.position.y;
    const float right = left + picture.size.x - 1, bottom = top + picture.size.y - 1;
    for (const auto& [x, y] : {std::pair{left, top}, {right, top}, {right, bottom}, {left, bottom}})
        EXPECT_COLOUR(px(x, y), hex(theme::panel), 3) << x << "," << y;
    const Rgba middle = px(left + picture.size.x / 2, top + picture.size.y / 2);
    EXPECT_GT(distance(middle, hex(theme::panel)), 30) << quorvel_test::describe(middle);

    // Near its ends the scrollbar follows the panel's inner corners: its outer column shows what lies behind
    // the panel's own rounded corner, the window's background; its inner column the slider (at the top, where
    // the list starts) and the track (at the bottom).
    Rml::Element* bar = element("content").GetVerticalScrollbar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->GetLayoutBox().visible);
    const Rml::LayoutBox& track = bar->GetLayoutBox();
    const float outer = track.position.x + track.size.x - 1, inner = track.position.x + dp(1);
    const float near_top = track.position.y + dp(2), near_bottom = track.position.y + track.size.y - dp(2);
    EXPECT_COLOUR(px(outer, near_top), hex(theme::window_background), 6);
    EXPECT_COLOUR(px(inner, near_top), hex(theme::bronze), 3);
    EXPECT_COLOUR(px(outer, near_bottom), hex(theme::window_background), 6);
    EXPECT_COLOUR(px(inner, near_bottom), hex(theme::raised_background), 3);
    EXPECT_COLOUR(px(outer, track.position.y + track.size.y / 2), hex(theme::raised_background), 3);
}

TEST_P(LauncherDrawingTest, ABoxOutsideThePanelStillShowsWhatItHoldsInsideThePanel) {
    // The holder lies below the panel's clip; the box it holds is moved back up into the panel.
    element("news").SetInnerRML(
        R"(<div id="holder" style="position: relative; top: 600px; height: 10px;">)"
        R"(<div id="held" style="position: relative; top: -600px; height: 20px; background: #ff0000;"></div>)"
        "</div>");
    scene->draw();
    const Rml::LayoutBox& panel = element("content").GetLayoutBox();
    ASSERT_GT(element("holder").GetLayoutBox().position.y, panel.position.y + panel.size.y);
    EXPECT_COLOUR(at("held", 10, 5), hex(0xff0000), 0);
}

TEST_P(LauncherDrawingTest, StackingFollowsZIndexThenPositionedAfterTheFlow) {
    scene->document().Hide();
    const auto box = [](const char* id, const char* style) {
        return std::string("<div id=\"") + id + "\" style=\"display: block; width: 60px; height: 60px; " +
               style + "\"></div>";
    };
    Rml::ElementDocument* stack = scene->context().LoadDocumentFromMemory(
        "<rml><body style=\"display: block; width: 100%; height: 100%; background: #000000;\">" +
        box("high", "position: absolute; left: 10px; top: 10px; z-index: 2; background: #ff0000;") +
        box("low", "position: absolute; left: 40px; top: 40px; z-index: 1; background: #00ff00;") +
        box("moved", "position: relative; left: 150px; top: 30px; background: #0000ff;") +
        box("flow", "margin-left: 170px; background: #ffff00;") +
        box("under", "position: absolute; left: 180px; top: 100px; z-index: -1; background: #ff00ff;") +
        "</body></rml>");
    ASSERT_NE(stack, nullptr);
    stack->Show();
    scene->draw();
    const auto px = [this](int x, int y) { return window->pixel(x, y); };
    // A higher z-index wins over tree order.
    EXPECT_COLOUR(px(55, 55), hex(0xff0000), 0);
    EXPECT_COLOUR(px(85, 85), hex(0x00ff00), 0);
    // A positioned box without z-index lies over the normal flow that follows it.
    EXPECT_COLOUR(px(190, 75), hex(0x0000ff), 0);
    EXPECT_COLOUR(px(220, 75), hex(0xffff00), 0);
    // A negative z-index lies under the flow but over the root's background.
    EXPECT_COLOUR(px(200, 110), hex(0xffff00), 0);
    EXPECT_COLOUR(px(200, 140), hex(0xff00ff), 0);
}

// The footer in each state the window shows, through the window's own presenters, at the default size, at the
// smallest window (whose height shrinks the dp ratio) and at twice the ratio.
// What the presenters show in the footer through the road of an installation, and the folder panel (which
// takes the footer's room for the space line, as it shows none).
struct FooterState {
    const char* name;
    std::function<void(quorvel_ui::Window::Impl&)> apply;
    bool folder_panel = false;
};

std::vector<FooterState> footer_states() {
    using quorvel_ui::Status;
    using quorvel_ui::StatusKind;
    using Impl = quorvel_ui::Window::Impl;
    const std::wstring estimate =
        L"Download: about 12.9 GB. Allow around 88.8 GB free to install, and 188.8 GB "
        L"free for future updates (estimated).";
    const auto show = [](Status status) { return [status](Impl& window) { window.status(status); }; };
    return {
        {"as loaded", [](Impl&) {}},
        {"starting", show({StatusKind::Checking, L"Preparing your adventure", L"Please wait...", -1, L""})},
        {"offered",
         show({StatusKind::ReadyToInstall, L"Begin your adventure",
               L"Select Install to download the game. macOS Installer will guide you through installation.",
               0, estimate})},
        {"download begun", show({StatusKind::Downloading, L"Your adventure is on its way",
                                 L"Downloading the Tessaryn installer...", 0, estimate})},
        {"downloading", show({StatusKind::Downloading, L"Your adventure is on its way",
                              L"Downloading the Tessaryn installer...", 100,
                              L"1.4 GB of 1.5 GB \u00b7 24.1 MB/s \u00b7 about 1 min left"})},
        {"checking the download",
         show({StatusKind::Checking, L"Checking your download", L"Verifying installer files...", -1, L""})},
        {"installing",
         show({StatusKind::Installing, L"Ready to install",
               L"Opening macOS Installer. Follow its instructions to finish installation.", -1, L""})},
        {"not finished",
         show({StatusKind::ReadyToInstall, L"Installation is not finished",
               L"Select Install to reopen the installer, or close this window and continue later.", 0,
               estimate})},
        {"failed",
         show({StatusKind::Failed, L"Unable to continue",
               L"The installer failed its integrity check. Select Retry to download a fresh copy.", 0, L""})},
        {"ready to play",
         show({StatusKind::ReadyToPlay, L"Ready to play", L"Your adventure awaits.", -1, L""})},
        {"folder panel",
         [](Impl& window) {
             window.show_installation({L"/home/player/Games/Tessaryn", L"The folder cannot be created.",
                                       12'000'000'000, 3'000'000'000, true});
         },
         true},
        {"welcome back", show({StatusKind::Opening, L"Welcome back to Quorvel",
                               L"Opening your launcher to check for updates...", -1, L""})},
    };
}

class FooterTest : public LauncherDrawingTest {
protected:
    void SetUp() override {
        LauncherDrawingTest::SetUp();
        impl.document = &scene->document();
        impl.context = &scene->context();
        impl.text("version", L"TESSARYN \u00b7 INSTALLER");
    }
    void TearDown() override {
        impl.document = nullptr;
        impl.context = nullptr;
        LauncherDrawingTest::TearDown();
    }
    float bottom(const char* id) {
        const Rml::LayoutBox& box = element(id).GetLayoutBox();
        return box.position.y + box.size.y;
    }

    quorvel_ui::Window owner{L"", true, L""};
    quorvel_ui::Window::Impl& impl = owner.implementation();
};

TEST_P(FooterTest, EveryFooterLineAndTheFolderPanelFitTheWindowInEveryState) {
    const float height = static_cast<float>(GetParam().height);
    const float margin = dp(14);
    for (const FooterState& state : footer_states()) {
        SCOPED_TRACE(state.name);
        state.apply(impl);
        scene->draw();
        EXPECT_LE(bottom("footer"), height - margin + 0.01f);
        for (const char* id :
             {"status-title", "status-detail", "status-space", "progress-row", "version", "play", "terms"})
            if (element(id).GetLayoutBox().visible) {
                EXPECT_LE(bottom(id), bottom("footer") + 0.01f) << id;
            }
        const Rml::LayoutBox& version = element("version").GetLayoutBox();
        EXPECT_GE(version.position.y, bottom("progress-row"));
        EXPECT_GT(count_text("version", hex(theme::bronze_text), hex(theme::window_background)), dp(20));
        // The folder panel's last line stays inside the content panel's padding.
        if (element("install-panel").GetLayoutBox().visible) {
            const Rml::LayoutBox& content = element("content").GetLayoutBox();
            EXPECT_LE(bottom("install-note"),
                      content.content_position().y + content.content_size().y + 0.01f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FooterTest,
                         testing::Values(FrameSize{800, 600, 1}, FrameSize{720, 560, 560 / 600.0f},
                                         FrameSize{1600, 1200, 2}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// Where the footer, the status title, the action button and the news panel's lower edge lie, in dp from the
// window's edges they hang from: the same in every state at each size, and the footer as high at every size.
TEST(FooterLayout, HoldsStillThroughEveryStateAtEverySize) {
    struct Placement {
        float footer_top, footer_height, title_left, title_top, play_left, play_top, play_width, play_height,
            content_bottom;
    };
    std::optional<float> footer_height;
    for (const FrameSize size :
         {FrameSize{800, 600, 1}, FrameSize{720, 560, 560 / 600.0f}, FrameSize{1600, 1200, 2}}) {
        SCOPED_TRACE(testing::PrintToString(size));
        quorvel_test::GlTestWindow window(size.width, size.height);
        rml_test::LauncherScene scene(size.width, size.height, size.ratio);
        quorvel_ui::Window owner{L"", true, L""};
        quorvel_ui::Window::Impl& impl = owner.implementation();
        impl.document = &scene.document();
        impl.context = &scene.context();
        impl.text("version", L"TESSARYN \u00b7 INSTALLER");
        const auto box = [&](const char* id) { return scene.document().GetElementById(id)->GetLayoutBox(); };
        const float width = static_cast<float>(size.width), height = static_cast<float>(size.height);
        std::optional<Placement> first;
        for (const FooterState& state : footer_states()) {
            if (state.folder_panel)
                continue;
            SCOPED_TRACE(state.name);
            state.apply(impl);
            scene.draw();
            const Rml::LayoutBox footer = box("footer"), title = box("status-title"), play = box("play"),
                                 content = box("content");
            const Placement placement{(height - footer.position.y) / size.ratio,
                                      footer.size.y / size.ratio,
                                      title.position.x / size.ratio,
                                      (height - title.position.y) / size.ratio,
                                      (width - play.position.x) / size.ratio,
                                      (height - play.position.y) / size.ratio,
                                      play.size.x / size.ratio,
                                      play.size.y / size.ratio,
                                      (height - content.position.y - content.size.y) / size.ratio};
            if (!first)
                first = placement;
            if (!footer_height)
                footer_height = placement.footer_height;
            EXPECT_NEAR(placement.footer_height, *footer_height, 0.01f);
            const float tolerance = 0.01f / size.ratio;
            EXPECT_NEAR(placement.footer_top, first->footer_top, tolerance);
            EXPECT_NEAR(placement.footer_height, first->footer_height, tolerance);
            EXPECT_NEAR(placement.title_left, first->title_left, tolerance);
            EXPECT_NEAR(placement.title_top, first->title_top, tolerance);
            EXPECT_NEAR(placement.play_left, first->play_left, tolerance);
            EXPECT_NEAR(placement.play_top, first->play_top, tolerance);
            EXPECT_NEAR(placement.play_width, first->play_width, tolerance);
            EXPECT_NEAR(placement.play_height, first->play_height, tolerance);
            EXPECT_NEAR(placement.content_bottom, first->content_bottom, tolerance);
        }
        impl.document = nullptr;
        impl.context = nullptr;
    }
}

// One line of a TextDrawing: its text and what its div's style adds to (or overrides in) the drawing's.
struct TextLine {
    std::string text;
    std::string style;
};

// Black text on white in a document of its own, in place of the launcher's: each line a div at a fractional
// position, so that only the engine's own placement puts glyphs on whole pixels.
class TextDrawing {
public:
    TextDrawing(rml_test::LauncherScene& scene, const std::vector<TextLine>& lines, float font_size) {
        scene.document().Hide();
        std::string body;
        for (std::size_t i = 0; i < lines.size(); ++i)
            body += "<div id=\"line" + std::to_string(i) +
                    "\" style=\"position: absolute; left: 20.4dp; top: " +
                    std::to_string(10.3f + 40.0f * static_cast<float>(i)) + "dp; " + lines[i].style + "\">" +
                    lines[i].text + "</div>";
        document = scene.context().LoadDocumentFromMemory(
            "<rml><body style=\"display: block; width: 100%; height: 100%; background: #ffffff; color: "
            "#000000; "
            "font-family: Arimo; font-size: " +
            std::to_string(font_size) + "dp;\">" + body + "</body></rml>");
        if (!document)
            throw std::runtime_error("the text document did not load");
        document->Show();
        scene.draw();
    }
    // Darkness (0 white to 255 black) of each column of one pixel row through a line, `above` pixels over its
    // baseline, from a little before the line's box to a little after it.
    std::vector<int> row(const quorvel_test::GlTestWindow& window, std::size_t line, int above) const {
        const Rml::Element* text = document->GetElementById("line" + std::to_string(line))->GetFirstChild();
        const Rml::LayoutBox& box = text->GetLayoutBox();
        const int y = static_cast<int>(std::round(box.runs.at(0).position.y)) - above;
        std::vector<int> darkness;
        for (int x = static_cast<int>(box.position.x) - 4;
             x < static_cast<int>(box.position.x + box.size.x) + 4; ++x)
            darkness.push_back(255 - window.pixel(x, y).g);
        return darkness;
    }
    // Darkness of a block of the frame, `columns` wide from column `left`, from `above` pixels over a line's
    // baseline to `below` pixels under it, rows top first.
    std::vector<int> block(const std::vector<Rgba>& frame, int frame_width, std::size_t line, int left,
                           int columns, int above, int below) const {
        const int baseline = static_cast<int>(std::round(run(line).position.y));
        std::vector<int> darkness;
        for (int y = baseline - above; y < baseline + below; ++y)
            for (int x = left; x < left + columns; ++x)
                darkness.push_back(255 - frame[static_cast<std::size_t>(y * frame_width + x)].g);
        return darkness;
    }
    const Rml::TextRun& run(std::size_t line) const {
        return document->GetElementById("line" + std::to_string(line))
            ->GetFirstChild()
            ->GetLayoutBox()
            .runs.at(0);
    }
    // Width of the ink of a line: from its leftmost to its rightmost column with any ink, over its whole
    // height.
    int ink_width(const quorvel_test::GlTestWindow& window, std::size_t line, int height) const {
        int first = std::numeric_limits<int>::max(), last = -1;
        for (int above = 0; above < height; ++above) {
            const std::vector<int> columns = row(window, line, above);
            for (int x = 0; x < static_cast<int>(columns.size()); ++x)
                if (columns[static_cast<std::size_t>(x)] > 40) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        }
        return last < 0 ? 0 : last - first + 1;
    }

private:
    Rml::ElementDocument* document = nullptr;
};

TEST_P(LauncherDrawingTest, KernedPairsAreDrawnCloserThanTheirLetters) {
    const TextDrawing text(*scene, {{"AVAVAVAV", ""}, {"AAAAVVVV", ""}, {"To", ""}, {"Tx", ""}}, 15);
    const int height = static_cast<int>(dp(11));
    const int alternating = text.ink_width(*window, 0, height);
    const int grouped = text.ink_width(*window, 1, height);
    EXPECT_GT(alternating, dp(60));
    EXPECT_LE(alternating + dp(4), grouped);
    // "o" tucks under the bar of the "T"; an "x" of about its width does not.
    EXPECT_LT(text.ink_width(*window, 2, height), text.ink_width(*window, 3, height));
}

TEST_P(LauncherDrawingTest, GlyphsStandOnQuarterPixelsAndWholePixelsMoveThemUnchanged) {
    // The same words at x, x + 0.5 px and x + 1 px: half a pixel on draws other pixels, a whole pixel on the
    // same pixels one column further.
    const TextDrawing text(
        *scene, {{"Wave lit", "left: 40.3px;"}, {"Wave lit", "left: 40.8px;"}, {"Wave lit", "left: 41.3px;"}},
        13);
    const std::vector<Rgba> frame = window->pixels();
    const int above = static_cast<int>(dp(14)), below = static_cast<int>(dp(4));
    const int columns = static_cast<int>(dp(60));
    const std::vector<int> at_x = text.block(frame, window->width, 0, 38, columns, above, below);
    EXPECT_GT(*std::max_element(at_x.begin(), at_x.end()), 200) << "the words are drawn";
    EXPECT_EQ(text.block(frame, window->width, 2, 39, columns, above, below), at_x);
    EXPECT_NE(text.block(frame, window->width, 1, 38, columns, above, below), at_x);
    EXPECT_NE(text.block(frame, window->width, 1, 39, columns, above, below), at_x);
}

TEST_P(LauncherDrawingTest, SmallTextKeepsItsLettersTogether) {
    // Text as the window's smallest size (a dp ratio of 0.93) sets the server label, the news dates and
    // meta: every gap between the letters of a word stays narrower than the gaps at the spaces.
    const std::vector<TextLine> lines = {
        {"SERVER ONLINE", "font-size: 8.37px; letter-spacing: 0.47px;"},
        {"2026-12-21 12 comments", "font-size: 9.3px;"},
        {"VIEW ON WEBSITE", "font-family: Cinzel; font-size: 10.23px; letter-spacing: 0.93px;"},
        {"The Quorvel team", "font-size: 9.3px;"},
    };
    const TextDrawing text(*scene, lines, 10);
    const std::vector<Rgba> frame = window->pixels();
    for (std::size_t line = 0; line < lines.size(); ++line) {
        SCOPED_TRACE(lines[line].text);
        const Rml::TextRun& run = text.run(line);
        const int left = static_cast<int>(run.position.x) - 2;
        const int columns = static_cast<int>(run.width) + 4;
        const std::vector<int> darkness = text.block(frame, window->width, line, left, columns, 10, 3);
        std::vector<bool> ink(static_cast<std::size_t>(columns), false);
        for (std::size_t i = 0; i < darkness.size(); ++i)
            ink[i % static_cast<std::size_t>(columns)] =
                ink[i % static_cast<std::size_t>(columns)] || darkness[i] > 40;
        std::vector<int> gaps;
        int blank = -1; // -1 before the first ink
        for (const bool inked : ink) {
            if (inked && blank > 0)
                gaps.push_back(blank);
            if (inked)
                blank = 0;
            else if (blank >= 0)
                ++blank;
        }
        const auto spaces =
            static_cast<std::size_t>(std::count(lines[line].text.begin(), lines[line].text.end(), ' '));
        ASSERT_GT(gaps.size(), spaces);
        std::sort(gaps.begin(), gaps.end(), std::greater<>());
        EXPECT_GT(gaps[spaces - 1], gaps[spaces]) << "a gap inside a word as wide as a space";
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, LauncherDrawingTest,
                         testing::Values(FrameSize{800, 600, 1}, FrameSize{1600, 1200, 2}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

} // namespace

// Contrast of the launcher's texts and focus ring against what they are drawn over, from the colours the
// engine computes with the theme: every text of the document in each state the window shows (hovered,
// focused, pressed, disabled, the error and server classes, the folder panel, the news list with an article
// open), to WCAG 2.1 AA (4.5:1, or 3:1 for text of 24 dp, or 18.66 dp bold, and up; a dp counting as a CSS
// px), and the focus ring at 3:1 against both sides of it. A text's background is every box behind it, from
// the window up, composited with its alpha; a gradient counts at its worst point.
#include "rml/core/Element.h"
#include "tests/rml/headless_engine.h"
#include "tests/rml/launcher_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

namespace {

using Rml::Element;
using Rml::String;

struct Linear {
    double r = 0, g = 0, b = 0; // sRGB channels from 0 to 1, straight
};

Linear channels(Rml::Colourb colour) {
    return {colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0};
}

// `over` with its alpha laid on `under`, channel by channel as blending does.
Linear over(Rml::Colourb over, const Linear& under) {
    const double a = over.alpha / 255.0;
    const Linear top = channels(over);
    return {top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a), top.b * a + under.b * (1 - a)};
}

double luminance(const Linear& colour) {
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.r) + 0.7152 * linear(colour.g) + 0.0722 * linear(colour.b);
}

double contrast(const Linear& a, const Linear& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colours an element's box paints, each a possible background of what lies on it: its background
// colour, then its gradient sampled along its height.
void paint(const Rml::ComputedValues& values, std::vector<Linear>& below) {
    if (values.background_colour.alpha > 0)
        for (Linear& colour : below)
            colour = over(values.background_colour, colour);
    if (!values.decorator.present)
        return;
    std::vector<Linear> painted;
    constexpr int samples = 16;
    for (const Linear& colour : below)
        for (int i = 0; i <= samples; ++i) {
            const double t = static_cast<double>(i) / samples;
            const auto mix = [t](Rml::byte top, Rml::byte bottom) {
                return static_cast<Rml::byte>(std::lround(top + (bottom - top) * t));
            };
            const Rml::Colourb &top = values.decorator.top, &bottom = values.decorator.bottom;
            painted.push_back(over({mix(top.red, bottom.red), mix(top.green, bottom.green),
                                    mix(top.blue, bottom.blue), mix(top.alpha, bottom.alpha)},
                                   colour));
        }
    below = std::move(painted);
}

// What the boxes of `element` and its ancestors paint behind its content, from the window's black up.
std::vector<Linear> backgrounds(const Element& element) {
    std::vector<const Element*> chain;
    for (const Element* e = &element; e; e = e->GetParentNode())
        if (!e->IsTextNode())
            chain.push_back(e);
    std::vector<Linear> below{Linear{}};
    for (auto e = chain.rbegin(); e != chain.rend(); ++e)
        paint((*e)->GetComputedValues(), below);
    return below;
}

double worst_contrast(Rml::Colourb colour, const std::vector<Linear>& behind) {
    double worst = 1e9;
    for (const Linear& background : behind)
        worst = std::min(worst, contrast(over(colour, background), background));
    return worst;
}

// The nearest element with an id, or else a class, and the text, to name a finding.
String describe(const Element& text) {
    String name;
    for (const Element* e = text.GetParentNode(); e && name.empty(); e = e->GetParentNode())
        name = !e->GetId().empty()                 ? "#" + e->GetId()
               : !e->GetAttribute("class").empty() ? "." + e->GetAttribute("class")
                                                   : String();
    return name + " \"" + text.GetText().substr(0, 24) + "\"";
}

bool has_words(const String& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c != ' ' && c != '\n' && c != '\t'; });
}

void each_element(Element& element, const std::function<void(Element&)>& visit) {
    visit(element);
    for (int i = 0; i < element.GetNumChildren(); ++i)
        each_element(*element.GetChild(i), visit);
}

class ContrastTest : public testing::Test {
protected:
    void SetUp() override {
        folder = rml_test::make_temporary_folder("contrast");
        rml_test::copy_launcher_files(folder);
        engine = std::make_unique<rml_test::HeadlessEngine>(folder);
    }
    void TearDown() override {
        engine.reset();
        std::filesystem::remove_all(folder);
    }
    Element& by_id(const char* id) { return *document->GetElementById(id); }
    void on_every_input(Rml::PseudoClass state) {
        each_element(*document, [state](Element& e) {
            if (e.GetTagName() == "input")
                e.SetPseudoClass(state, true);
        });
    }

    std::filesystem::path folder;
    std::unique_ptr<rml_test::HeadlessEngine> engine;
    Rml::ElementDocument* document = nullptr;
};

TEST_F(ContrastTest, EveryTextInEveryStateMeetsAaAndTheFocusRingThreeToOne) {
    const auto enable_play = [this] { by_id("play").RemoveAttribute("disabled"); };
    const struct {
        const char* name;
        std::function<void()> apply;
    } states[] = {
        {"as loaded: checking, PLEASE WAIT", [] {}},
        {"ready: the action button enabled", enable_play},
        {"every control hovered",
         [&] {
             enable_play();
             on_every_input(Rml::PseudoClass::Hover);
         }},
        {"every control focused",
         [&] {
             enable_play();
             on_every_input(Rml::PseudoClass::Focus);
         }},
        {"every control pressed",
         [&] {
             enable_play();
             on_every_input(Rml::PseudoClass::Hover);
             on_every_input(Rml::PseudoClass::Active);
         }},
        {"disabled action button hovered and focused",
         [&] {
             by_id("play").SetPseudoClass(Rml::PseudoClass::Hover, true);
             by_id("play").SetPseudoClass(Rml::PseudoClass::Focus, true);
         }},
        {"failed, server online, download line and percentage",
         [&] {
             by_id("status-title").SetClass("error", true);
             by_id("server-status").SetClass("online", true);
             by_id("status-space").SetInnerRML("312 MB of 1.5 GB \xc2\xb7 24.1 MB/s");
             by_id("status-space").SetProperty("display", "block");
             by_id("progress-percent").SetInnerRML("42%");
             by_id("progress-percent").SetProperty("display", "inline-block");
         }},
        {"server offline", [&] { by_id("server-status").SetClass("offline", true); }},
        {"folder panel, short of space, with an error",
         [&] {
             by_id("install-panel").SetProperty("display", "block");
             by_id("content").SetClass("installation", true);
             by_id("footer").SetClass("installation", true);
             by_id("news").SetProperty("display", "none");
             by_id("news-heading").SetProperty("display", "none");
             by_id("install-space").SetClass("error", true);
             by_id("install-space").SetInnerRML("Allow 16.6 GB free to install (estimated).");
             by_id("install-error").SetInnerRML("The folder cannot be created.");
             by_id("install-path").SetAttribute("value", "/home/player/Games");
         }},
        {"folder panel focused and hovered",
         [&] {
             by_id("install-panel").SetProperty("display", "block");
             by_id("install-space").SetInnerRML("Allow 16.6 GB free to install (estimated).");
             by_id("install-path").SetAttribute("value", "/home/player/Games");
             on_every_input(Rml::PseudoClass::Focus);
             on_every_input(Rml::PseudoClass::Hover);
         }},
        {"news list with an article open",
         [&] {
             by_id("news").SetInnerRML(rml_test::article(0, "Emberhold opens its gates", "What is new.") +
                                       rml_test::article(1, "Patch notes", "Fixes."));
             by_id("news-footer").SetProperty("display", "none");
             by_id("news-body-0").SetProperty("display", "block");
         }},
        {"news list hovered and focused",
         [&] {
             by_id("news").SetInnerRML(rml_test::article(0, "Emberhold opens its gates", "What is new."));
             on_every_input(Rml::PseudoClass::Hover);
             on_every_input(Rml::PseudoClass::Focus);
         }},
    };
    double lowest_text = 1e9, lowest_ring = 1e9;
    std::ostringstream lowest;
    for (const auto& state : states) {
        SCOPED_TRACE(state.name);
        document = &engine->load("ui/launcher.rml", {800, 600}, 1);
        state.apply();
        document->GetContext()->Update();
        int texts = 0;
        each_element(*document, [&](Element& element) {
            const Rml::LayoutBox& box = element.GetLayoutBox();
            if (element.IsTextNode() && box.visible && !box.runs.empty() && has_words(element.GetText())) {
                const Rml::ComputedValues& values = element.GetComputedValues();
                const float size =
                    values.font_size / document->GetContext()->GetDensityIndependentPixelRatio();
                const bool large = size >= 24 || (values.font_weight >= 700 && size >= 18.66f);
                const double ratio = worst_contrast(values.colour, backgrounds(*element.GetParentNode()));
                ++texts;
                EXPECT_GE(ratio, large ? 3.0 : 4.5) << describe(element);
                if (ratio < lowest_text) {
                    lowest_text = ratio;
                    lowest.str(describe(element) + " in " + state.name);
                }
            }
            const Rml::ComputedValues& values = element.GetComputedValues();
            if (!element.IsTextNode() && box.visible && values.outline_width > 0 &&
                values.outline_colour.alpha > 0) {
                // The ring lies just inside the box's edge: on the box's own paint, beside its parent's.
                for (const Element* side : {&element, element.GetParentNode()}) {
                    const double ratio = worst_contrast(values.outline_colour, backgrounds(*side));
                    EXPECT_GE(ratio, 3.0) << "the focus ring of #" << element.GetId() << " against "
                                          << (side == &element ? "its box" : "its surroundings");
                    lowest_ring = std::min(lowest_ring, ratio);
                }
            }
        });
        EXPECT_GT(texts, 15);
    }
    EXPECT_LT(lowest_ring, 1e9) << "no focus ring was seen";
    std::printf("lowest text contrast %.2f:1 (%s); lowest focus ring contrast %.2f:1\n", lowest_text,
                lowest.str().c_str(), lowest_ring);
}

} // namespace

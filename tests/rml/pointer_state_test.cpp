// What the context tells the system interface as the pointer and the focus move over the launcher document:
// the `cursor` of the hovered element each time it changes (and only then), and the text keyboard while the
// text field has the focus, however the focus leaves it; what a press makes :active; and where a value set
// from outside leaves the text field's caret.
#include "rml/core/ElementFormControlInput.h"
#include "tests/rml/headless_engine.h"
#include "tests/rml/launcher_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace {

using Rml::Element;
using Rml::String;

class Watching : public rml_test::StillClock {
public:
    void SetMouseCursor(const String& cursor_name) override { cursors.push_back(cursor_name); }
    void ActivateKeyboard(Rml::Vector2f, float) override { ++activations; }
    void DeactivateKeyboard() override { ++deactivations; }
    std::vector<String> cursors;
    int activations = 0;
    int deactivations = 0;
};

class PointerStateTest : public testing::Test {
protected:
    void SetUp() override {
        rml_test::copy_launcher_files(folder);
        engine = std::make_unique<rml_test::HeadlessEngine>(folder);
        Rml::SetSystemInterface(&watching);
        document = &engine->load("ui/launcher.rml", {800, 600}, 1);
        context = document->GetContext();
    }
    void TearDown() override {
        engine.reset();
        std::filesystem::remove_all(folder);
    }
    Element& by_id(const char* id) {
        Element* element = document->GetElementById(id);
        if (!element)
            throw std::runtime_error(String("no element ") + id);
        return *element;
    }
    void point_at(const char* id) {
        const Rml::LayoutBox& box = by_id(id).GetLayoutBox();
        context->ProcessMouseMove(static_cast<int>(box.position.x + box.size.x / 2),
                                  static_cast<int>(box.position.y + box.size.y / 2), 0);
        context->Update();
    }

    std::filesystem::path folder = rml_test::make_temporary_folder("pointer-state");
    Watching watching;
    std::unique_ptr<rml_test::HeadlessEngine> engine;
    Rml::ElementDocument* document = nullptr;
    Rml::Context* context = nullptr;
};

TEST_F(PointerStateTest, TheCursorIsToldOnlyWhenItChanges) {
    point_at("website");
    point_at("account");
    EXPECT_EQ(watching.cursors, std::vector<String>{"pointer"}) << "two buttons, one cursor";
    point_at("status-title");
    point_at("website");
    EXPECT_EQ(watching.cursors, (std::vector<String>{"pointer", "", "pointer"}));

    // The button under a pointer that stands still turns disabled: its cursor follows after the style pass.
    Element& play = by_id("play");
    play.RemoveAttribute("disabled");
    context->Update();
    point_at("play");
    EXPECT_EQ(watching.cursors.size(), 3u);
    play.SetAttribute("disabled", "disabled");
    context->Update();
    EXPECT_EQ(watching.cursors.back(), "default");
    context->ProcessMouseLeave();
    EXPECT_EQ(watching.cursors.back(), "");
}

TEST_F(PointerStateTest, TheKeyboardIsOnWhileTheTextFieldHasTheFocus) {
    by_id("install-panel").SetProperty("display", "block");
    context->Update();
    Element& field = by_id("install-path");
    ASSERT_TRUE(field.Focus());
    EXPECT_EQ(watching.activations, 1);
    context->ProcessKeyDown(Rml::Input::KI_TAB, 0);
    EXPECT_EQ(context->GetFocusElement(), &by_id("install-browse"));
    EXPECT_EQ(watching.deactivations, 1);

    ASSERT_TRUE(field.Focus());
    EXPECT_EQ(watching.activations, 2);
    by_id("install-location-row").SetInnerRML("");
    EXPECT_EQ(context->GetFocusElement(), nullptr);
    EXPECT_EQ(watching.deactivations, 2) << "the field went away with the focus";
    EXPECT_EQ(watching.activations, 2);
}

TEST_F(PointerStateTest, ADisabledButtonIsNeverActiveWhileWhatHoldsItIs) {
    Element& play = by_id("play");
    const auto active = [](const Element& element) {
        return element.IsPseudoClassSet(Rml::PseudoClass::Active);
    };
    ASSERT_TRUE(play.HasAttribute("disabled"));
    point_at("play");
    context->ProcessMouseButtonDown(0, 0);
    EXPECT_FALSE(active(play));
    EXPECT_TRUE(active(by_id("actions")));
    context->ProcessMouseButtonUp(0, 0);
    EXPECT_FALSE(active(by_id("actions")));

    // Enabled it takes the press; disabled while held it lets go of it, and shows its disabled look.
    play.RemoveAttribute("disabled");
    context->Update();
    context->ProcessMouseButtonDown(0, 0);
    context->Update();
    EXPECT_TRUE(active(play));
    EXPECT_EQ(play.GetComputedValues().decorator.top, (Rml::Colourb{0x4c, 0x0a, 0x07, 255}));
    play.SetAttribute("disabled", "disabled");
    context->Update();
    EXPECT_FALSE(active(play));
    EXPECT_EQ(play.GetComputedValues().decorator.top, (Rml::Colourb{0x37, 0x23, 0x1a, 255}));
    context->ProcessMouseButtonUp(0, 0);
}

TEST_F(PointerStateTest, AValueSetFromOutsideMovesTheCaretToItsEndUnlessItIsTheSame) {
    by_id("install-panel").SetProperty("display", "block");
    context->Update();
    auto& field = dynamic_cast<Rml::ElementFormControlInput&>(by_id("install-path"));
    ASSERT_TRUE(field.Focus());
    field.SetValue("/games");
    EXPECT_EQ(field.GetCaretOffset(), 6u);
    field.SetCaretOffset(2);
    field.SetValue("/games");
    EXPECT_EQ(field.GetCaretOffset(), 2u);
    field.SetValue("/media/games");
    EXPECT_EQ(field.GetCaretOffset(), 12u);
    // Inside a code point the caret goes to its start.
    field.SetValue("a\xE2\x82\xAC");
    field.SetCaretOffset(3);
    EXPECT_EQ(field.GetCaretOffset(), 1u);
}

} // namespace

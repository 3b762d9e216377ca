// The document's change count and the context's layout count, by which a reader of the document (the
// accessibility tree) knows whether what it read still holds: every kind of change moves the change count,
// a change that changes nothing and the engine's own work (styling, animating, laying out, drawing) do not;
// only a layout moves the layout count.
#include "tests/rml/engine_fixture.h"

#include <functional>

namespace engine_test {
namespace {

TEST_F(EngineTest, EveryChangeOfTheDocumentMovesItsChangeCount) {
    Rml::ElementDocument* document = load_launcher();
    ASSERT_NE(document, nullptr);
    Rml::Element* title = document->GetElementById("status-title");
    Rml::Element* play = document->GetElementById("play");
    Rml::Element* news = document->GetElementById("news");
    ASSERT_TRUE(title && play && news);
    struct Case {
        const char* change;
        std::function<void()> make;
        bool counted;
    };
    const Case cases[] = {
        {"text of a text node", [&] { title->GetFirstChild()->SetText("Begin your adventure"); }, true},
        {"the same text again", [&] { title->GetFirstChild()->SetText("Begin your adventure"); }, false},
        {"inner markup", [&] { title->SetInnerRML("Unable to continue"); }, true},
        {"a child appended", [&] { news->AppendChild(document->CreateElement("div")); }, true},
        {"a child removed", [&] { news->RemoveChild(news->GetLastChild()); }, true},
        {"a new attribute", [&] { play->SetAttribute("aria-label", "Install the game"); }, true},
        {"an attribute's value", [&] { play->SetAttribute("value", "INSTALL"); }, true},
        {"the same value again", [&] { play->SetAttribute("value", "INSTALL"); }, false},
        {"an attribute removed", [&] { play->RemoveAttribute("disabled"); }, true},
        {"an absent attribute removed", [&] { play->RemoveAttribute("disabled"); }, false},
        {"a class set", [&] { play->SetClass("busy", true); }, true},
        {"a class already set", [&] { play->SetClass("busy", true); }, false},
        {"a pseudo-class", [&] { play->SetPseudoClass(Rml::PseudoClass::Hover, true); }, true},
        {"the focus", [&] { play->Focus(); }, true},
        {"an inline property", [&] { play->SetProperty("width", "180dp"); }, true},
        {"an inline property removed", [&] { play->RemoveProperty("width"); }, true},
        {"a property never set removed", [&] { play->RemoveProperty("height"); }, false},
        {"the style sheet", [&] { document->SetStyleSheet("body { color: #fff; }"); }, true},
        {"the document hidden", [&] { document->Hide(); }, true},
        {"the document shown", [&] { document->Show(); }, true},
        {"styled and laid out",
         [&] {
             clock.now += 0.5;
             context->Update();
         },
         false},
        {"drawn", [&] { context->Render(); }, false},
    };
    for (const Case& each : cases) {
        const std::uint64_t before = document->GetChangeCount();
        each.make();
        EXPECT_EQ(document->GetChangeCount() != before, each.counted) << each.change;
    }
}

TEST_F(EngineTest, OnlyALayoutMovesTheLayoutCount) {
    Rml::ElementDocument* document = load_launcher();
    ASSERT_NE(document, nullptr);
    const std::uint64_t laid_out = context->GetLayoutCount();
    context->Update();
    EXPECT_EQ(context->GetLayoutCount(), laid_out) << "nothing changed, yet the document was laid out again";
    // The indeterminate bar travels: each step moves its box.
    clock.now += 0.25;
    context->Update();
    EXPECT_GT(context->GetLayoutCount(), laid_out);
}

} // namespace
} // namespace engine_test

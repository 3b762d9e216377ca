// Events through the document: capture, target and bubble phases, stopping, listeners attached and
// detached; and the context's input entry points over boxes placed by hand (hover chain, press, click,
// focus, keyboard and typing into a text field).
#include "tests/rml/engine_fixture.h"

#include "rml/core/ElementFormControlInput.h"
#include "rml/core/Event.h"
#include "rml/core/EventListener.h"
#include "tests/support/theme_colours.h"

namespace engine_test {
namespace {

namespace theme = quorvel_test::theme;

// One heard event, with the ids copied as strings, so an entry can still be compared after its
// elements have left the document.
struct Seen {
    std::string type, target, current;
    Rml::EventPhase phase;
};

class Recorder : public Rml::EventListener {
public:
    // The log is held by reference and must outlive the recorder. Several recorders given the same
    // log write into one sequence, so the order of its entries is the order in which different
    // listeners were called.
    explicit Recorder(std::vector<Seen>& log, bool stop = false) : seen(log), stop_propagation(stop) {}
    void ProcessEvent(Rml::Event& event) override {
        seen.push_back({event.GetType(), event.GetTargetElement()->GetId(),
                        event.GetCurrentElement()->GetId(), event.GetPhase()});
        // Stopping comes after the entry is logged, so a stopping recorder still counts itself.
        if (stop_propagation)
            event.StopPropagation();
    }
    // These two lists belong to each recorder, unlike the shared log, so a test can tell which
    // listener was attached to or detached from which element.
    void OnAttach(Rml::Element* element) override { attached.push_back(element); }
    void OnDetach(Rml::Element* element) override { detached.push_back(element); }
    std::vector<Seen>& seen;
    bool stop_propagation;
    std::vector<Rml::Element*> attached, detached;
};

// Keeps a listener attached to the document for one scope, as listeners must not outlive their attachment.
struct Attached {
    // Declare it after the recorder it attaches: locals are destroyed in reverse order, so the
    // listener is removed while it still exists. The element must also last until the end of the
    // scope. No capture flag is passed here or in the destructor, so both concern the same
    // bubble-side registration.
    Attached(Rml::Element* on, const char* event_type, Rml::EventListener* attached_listener)
        : element(on), type(event_type), listener(attached_listener) {
        element->AddEventListener(type, listener);
    }
    ~Attached() { element->RemoveEventListener(type, listener); }
    Rml::Element* element;
    std::string type;
    Rml::EventListener* listener;
};

// Writes through the reference into the element's own box, replacing what layout put there. Call
// it after load_launcher, whose Update comes first, so that pointer tests work with known
// coordinates.
void place(Rml::Element& element, float x, float y, float width, float height) {
    Rml::LayoutBox& box = element.GetLayoutBox();
    box.visible = true;
    box.position = {x, y};
    box.size = {width, height};
}

TEST_F(EngineTest, EventsRunCaptureThenTargetThenBubbleUpToTheDocument) {
    Rml::ElementDocument* document = load_launcher();
    ASSERT_NE(document, nullptr);
    // The log names elements by id, so the document needs one to be recognised in it.
    document->SetId("doc");
    std::vector<Seen> seen;
    Recorder bubbling(seen), capturing(seen), on_button(seen);
    document->AddEventListener("click", &bubbling);
    // The third argument registers for the capture phase, on the way down; the removal further on
    // has to pass it too.
    document->AddEventListener("click", &capturing, true);
    Rml::Element* terms = document->GetElementById("terms");
    terms->AddEventListener("click", &on_button);
    EXPECT_EQ(bubbling.attached, std::vector<Rml::Element*>{document});

    // A click on the text inside the button reaches the button and the document through the parents.
    terms->GetChild(0)->Click();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].current, "doc");
    EXPECT_EQ(seen[0].phase, Rml::EventPhase::Capture);
    EXPECT_EQ(seen[1].current, "terms");
    // The target here is the text node, so the button is only an ancestor on the way up and hears
    // the click as Bubble. Clicking the button itself, below, gives Target.
    EXPECT_EQ(seen[1].phase, Rml::EventPhase::Bubble);
    EXPECT_EQ(seen[2].current, "doc");
    EXPECT_EQ(seen[2].phase, Rml::EventPhase::Bubble);
    EXPECT_EQ(seen[2].type, "click");

    seen.clear();
    terms->Click();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].phase, Rml::EventPhase::Target);
    EXPECT_EQ(seen[2].target, "terms");

    // A listener that stops the propagation keeps the event from the document's bubble listener.
    seen.clear();
    Recorder stopper(seen, true);
    terms->AddEventListener("click", &stopper);
    // The result is false because the propagation was stopped. The three entries are the
    // document's capture listener, on_button and the stopper; the document's bubbling listener
    // would have made a fourth.
    EXPECT_FALSE(terms->DispatchEvent("click"));
    EXPECT_EQ(seen.size(), 3u);
    terms->RemoveEventListener("click", &stopper);
    EXPECT_EQ(stopper.detached, std::vector<Rml::Element*>{terms});

    // Other event types pass by; removed listeners hear nothing.
    seen.clear();
    terms->DispatchEvent("change");
    EXPECT_TRUE(seen.empty());
    document->RemoveEventListener("click", &bubbling);
    document->RemoveEventListener("click", &capturing, true);
    terms->Click();
    // Only on_button is left on the path, as both document listeners and the stopper have been
    // removed.
    EXPECT_EQ(seen.size(), 1u);

    // Listeners still attached when their element goes away hear OnDetach.
    Rml::Element* actions = document->GetElementById("actions");
    actions->SetInnerRML("");
    // Only the pointer's value is compared, since the button has gone from the document. This also
    // leaves none of the local recorders attached when the test ends.
    EXPECT_EQ(on_button.detached, std::vector<Rml::Element*>{terms});
}

// Replaces the inner markup of an element when it hears an event: the event's own path goes away under it.
class Replacer : public Rml::EventListener {
public:
    Replacer(Rml::Element* to_replace, std::vector<Seen>& log) : element(to_replace), seen(log) {}
    void ProcessEvent(Rml::Event& event) override {
        // The entry is logged before the markup is replaced, while the event's path is still
        // whole.
        seen.push_back({event.GetType(), "", "", event.GetPhase()});
        element->SetInnerRML("<span id=\"new\">new</span>");
    }
    Rml::Element* element;
    std::vector<Seen>& seen;
};

TEST_F(EngineTest, ADispatchWhoseListenerRemovesItsPathStopsThere) {
    Rml::ElementDocument* document = load_launcher();
    ASSERT_NE(document, nullptr);
    std::vector<Seen> seen;
    Recorder later(seen);
    // The replaced element is an ancestor of the button that listens, so both the text node
    // targeted and the current element vanish during the call.
    Replacer replacer(document->GetElementById("actions"), seen);
    Rml::Element* terms = document->GetElementById("terms");
    terms->AddEventListener("click", &replacer);
    Attached on_document(document, "click", &later);
    // Nobody calls StopPropagation, yet the dispatch reports false: losing its path ends it, and
    // the document's recorder adds no second entry.
    EXPECT_FALSE(terms->GetChild(0)->DispatchEvent("click"));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(document->GetElementById("new"), nullptr);
    EXPECT_EQ(document->GetElementById("terms"), nullptr);
}

TEST_F(EngineTest, PointerInputHoversPressesAndClicks) {
    Rml::ElementDocument* document = load_launcher();
    ASSERT_NE(document, nullptr);
    Rml::Element* navigation = document->GetElementById("navigation");
    Rml::Element* website = document->GetElementById("website");
    Rml::Element* account = document->GetElementById("account");
    place(*document, 0, 0, 800, 600);
    place(*navigation, 0, 186, 800, 36);
    place(*website, 18, 186, 80, 35);
    // The text's box covers the point 40, 200 as well, yet the button must be reported as hovered,
    // not its text node.
    place(*website->GetChild(0), 29, 186, 58, 35);
    place(*account, 98, 186, 120, 35);
    std::vector<Seen> seen;
    Recorder clicks(seen);
    Attached attached(document, "click", &clicks);

    context->ProcessMouseMove(40, 200, 0);
    EXPECT_EQ(context->GetHoverElement(), website);
    EXPECT_TRUE(website->IsPseudoClassSet(Rml::PseudoClass::Hover));
    EXPECT_TRUE(navigation->IsPseudoClassSet(Rml::PseudoClass::Hover));
    // The pseudo-class is set at once, but the computed colour follows only when the context
    // updates.
    context->Update();
    EXPECT_EQ(website->GetComputedValues().colour, rgb(theme::gold));

    context->ProcessMouseButtonDown(0, 0);
    EXPECT_TRUE(website->IsPseudoClassSet(Rml::PseudoClass::Active));
    EXPECT_EQ(context->GetFocusElement(), website);
    context->ProcessMouseButtonUp(0, 0);
    EXPECT_FALSE(website->IsPseudoClassSet(Rml::PseudoClass::Active));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, "website");

    // A press on one button released over another clicks nothing.
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseMove(150, 200, 0);
    EXPECT_FALSE(website->IsPseudoClassSet(Rml::PseudoClass::Hover));
    // The point 150, 200 lies in the account button, from 98 to 218 across, and still in the
    // navigation bar, so only the website button leaves the hover chain.
    EXPECT_TRUE(navigation->IsPseudoClassSet(Rml::PseudoClass::Hover));
    context->ProcessMouseButtonUp(0, 0);
    EXPECT_EQ(seen.size(), 1u);

    // Enter on the focused button clicks it.
    context->ProcessKeyDown(Rml::Input::KI_RETURN, 0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].target, "website");

    // An element that goes away stops being hovered.
    navigation->SetInnerRML("");
    EXPECT_EQ(context->GetHoverElement(), navigation);
    // Hover falls back to the surviving parent without a pointer move, whereas focus is dropped
    // altogether.
    EXPECT_EQ(context->GetFocusElement(), nullptr);
}

TEST_F(EngineTest, TabMovesFocusAndTypingEditsTheFocusedTextField) {
    Rml::ElementDocument* document = load_launcher();
    ASSERT_NE(document, nullptr);
    document->GetElementById("install-panel")->SetProperty("display", "block");
    // The panel needs a layout before Tab can reach its controls.
    context->Update();
    auto* field = dynamic_cast<Rml::ElementFormControlInput*>(document->GetElementById("install-path"));
    Rml::Element* browse = document->GetElementById("install-browse");
    ASSERT_NE(field, nullptr);
    std::vector<Seen> seen;
    Recorder changes(seen);
    Attached attached(document, "change", &changes);

    // Tab walks the laid-out focusable elements in document order, Shift+Tab back.
    context->ProcessKeyDown(Rml::Input::KI_TAB, 0);
    EXPECT_EQ(context->GetFocusElement(), document->GetElementById("minimise"));
    context->ProcessKeyDown(Rml::Input::KI_TAB, 0);
    EXPECT_EQ(context->GetFocusElement(), document->GetElementById("close"));
    context->ProcessKeyDown(Rml::Input::KI_TAB, Rml::Input::KM_SHIFT);
    EXPECT_EQ(context->GetFocusElement(), document->GetElementById("minimise"));
    // Focusing the browse button directly avoids tabbing through everything before it; one step
    // back then lands on the field.
    ASSERT_TRUE(browse->Focus());
    context->ProcessKeyDown(Rml::Input::KI_TAB, Rml::Input::KM_SHIFT);
    EXPECT_EQ(context->GetFocusElement(), field);
    EXPECT_TRUE(field->IsPseudoClassSet(Rml::PseudoClass::Focus));
    EXPECT_FALSE(browse->IsPseudoClassSet(Rml::PseudoClass::Focus));
    context->Update();
    EXPECT_EQ(field->GetComputedValues().border_colour[Rml::Top], rgb(theme::gold));

    // The last character takes two bytes in UTF-8, and one Backspace must remove both. The value
    // then runs "/home/", "/home/e", "home/e", "~home/e" and, with x typed one place before the
    // end, "~home/xe".
    context->ProcessTextInput("/home/\xC3\xA9");
    context->ProcessKeyDown(Rml::Input::KI_BACK, 0);
    context->ProcessTextInput("e");
    context->ProcessKeyDown(Rml::Input::KI_HOME, 0);
    context->ProcessKeyDown(Rml::Input::KI_DELETE, 0);
    context->ProcessTextInput("~");
    context->ProcessKeyDown(Rml::Input::KI_END, 0);
    context->ProcessKeyDown(Rml::Input::KI_LEFT, 0);
    context->ProcessTextInput("x");
    EXPECT_EQ(field->GetValue(), "~home/xe");
    EXPECT_EQ(visible_text(*field), "~home/xe");
    // Four text inputs, one Backspace and one Delete make six changes. A text input counts once
    // however many characters it brings, and Home, End and Left only move the cursor.
    EXPECT_EQ(seen.size(), 6u);
    for (const Seen& s : seen)
        EXPECT_EQ(s.target, "install-path");
    // Keys that change nothing send nothing.
    context->ProcessKeyDown(Rml::Input::KI_HOME, 0);
    context->ProcessKeyDown(Rml::Input::KI_BACK, 0);
    EXPECT_EQ(seen.size(), 6u);
}

} // namespace
} // namespace engine_test

// The SDL input handler on a shown window of the test's X server, with the launcher document in a context
// sized to the window: pointer, wheel and keyboard input made by the X server's XTest extension, read by SDL
// from its own connection and passed to the handler, as the frame loop does. Also the handler's key, button
// and modifier conversions.
#include "rml/backends/Platform_SDL.h"
#include "rml/backends/SystemInterface_SDL.h"
#include "rml/core/ElementFormControlInput.h"
#include "rml/core/ElementScroll.h"
#include "rml/core/Event.h"
#include "rml/core/EventListener.h"
#include "rml/core/FontEngine.h"
#include "tests/rml/headless_engine.h"
#include "tests/rml/launcher_files.h"
#include "tests/support/gl_test_window.h"
#include "tests/support/theme_colours.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

namespace theme = quorvel_test::theme;

using Rml::Element;
using Rml::String;

// Takes a colour packed as 0xRRGGBB and returns it fully opaque. The casts keep the low eight
// bits, so no masking is needed: 0x102030 shifted by 16 gives 0x10, shifted by 8 gives 0x1020,
// which is cut to 0x20, and unshifted is cut to 0x30.
Rml::Colourb rgb(unsigned value) {
    return {static_cast<Rml::byte>(value >> 16), static_cast<Rml::byte>(value >> 8),
            static_cast<Rml::byte>(value), 255};
}

// What a document listener reads from each event: its type, the target's id, the ids of the target's
// parents from the nearest up, and the changed value.
struct Heard {
    // The fields are copies, so an entry stays readable after the event is over or the element has
    // changed.
    String type, target;
    std::vector<String> parents;
    // Empty for an event without a "value" parameter.
    String value;
};

// One listener serves both event types the fixture registers, so clicks and changes stand in one
// list in the order they were heard. Tests that want one kind filter by type or clear the list
// first.
class Listener : public Rml::EventListener {
public:
    void ProcessEvent(Rml::Event& event) override {
        Heard entry{event.GetType(), event.GetTargetElement()->GetId(), {}, event.GetParameter("value", "")};
        // Starts at the parent, so the target is not in its own list, and runs until there is no
        // parent left. An element without an id adds an empty string, which is why the expected
        // lists in the tests end in "".
        for (Element* e = event.GetTargetElement()->GetParentNode(); e; e = e->GetParentNode())
            entry.parents.push_back(e->GetId());
        heard.push_back(entry);
    }
    std::vector<Heard> heard;
};

// An SDL window shown on the X server, and SDL's own X connection to it; SDL is started and stopped with it.
class ShownWindow {
public:
    // Throws when SDL, the window or its X11 handles are not to be had. A constructor that throws
    // gets no destructor call, so the failure path below has to undo by hand what was started.
    ShownWindow(int width, int height) {
        // As the launcher's window does: a click that brings the window the focus is a click too.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            throw std::runtime_error(SDL_GetError());
        // The OpenGL flag goes with the drawable size queried later. High DPI is allowed, so the
        // drawable may have more pixels than the window has units; code here converts between the
        // two instead of taking them as equal.
        window = SDL_CreateWindow("input", 0, 0, width, height,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        SDL_SysWMinfo info;
        // SDL_GetWindowWMInfo reads the version from the struct the caller passes and fails if it
        // is not filled in, so this has to come before the call.
        SDL_VERSION(&info.version);
        if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
            // The message is copied before the clean-up, because the pointer SDL returns refers to
            // a buffer that later SDL calls may overwrite.
            const std::string reason = SDL_GetError();
            if (window)
                SDL_DestroyWindow(window);
            SDL_Quit();
            throw std::runtime_error("No X11 window: " + reason);
        }
        // This connection belongs to SDL and is not closed here. Sending the XTest requests over
        // the same connection that SDL reads is what lets a single XSync in deliver() cover both
        // the requests and the events they cause.
        display = info.info.x11.display;
        x_window = info.info.x11.window;
        quorvel_test::keep_loaded_libraries();
    }
    // The window goes before SDL_Quit, which ends the video subsystem it lives in.
    ~ShownWindow() {
        SDL_DestroyWindow(window);
        SDL_Quit();
    }
    // A copy would destroy the same window and stop SDL a second time.
    ShownWindow(const ShownWindow&) = delete;
    ShownWindow& operator=(const ShownWindow&) = delete;

    SDL_Window* window = nullptr;
    Display* display = nullptr;
    ::Window x_window = 0;
};

// Each test gets its own window, engine and folder of launcher files. The small helpers build on
// each other: click() and press() are made of single pointer, button and key changes, and each of
// those ends in deliver(), so a test can check the document straight after any step.
class InputTest : public testing::Test {
protected:
    // The order matters: the system interface needs the window, the engine needs the copied files,
    // and the document needs the drawable's size.
    void SetUp() override {
        folder = rml_test::make_temporary_folder("input");
        rml_test::copy_launcher_files(folder);
        shown = std::make_unique<ShownWindow>(800, 600);
        system = std::make_unique<SystemInterface_SDL>(shown->window);
        engine = std::make_unique<rml_test::HeadlessEngine>(folder);
        // The engine's constructor installs its own still clock as the system interface. Replacing
        // it has to come after that, or cursor, clipboard and text input requests would not reach
        // SDL.
        Rml::SetSystemInterface(system.get());
        int width = 0, height = 0;
        // The context is measured in drawable pixels, not window units, so layout positions in the
        // tests are pixels too.
        SDL_GL_GetDrawableSize(shown->window, &width, &height);
        document = &engine->load("ui/launcher.rml", {width, height}, 1);
        context = document->GetContext();
        // Registered on the document, the listener hears events of the elements inside it as they
        // pass up through their parents.
        document->AddEventListener("click", &listener);
        document->AddEventListener("change", &listener);
        // SDL 2 starts with text input on; here only a text field's focus turns it on.
        SDL_StopTextInput();
        // Without a window manager the keyboard goes where the server is told.
        XSetInputFocus(shown->display, shown->x_window, RevertToParent, CurrentTime);
        // Handles the events made by showing and focusing the window before the test body begins.
        // They stay recorded in `types` and `window_events`.
        deliver();
    }
    // Undoes SetUp in reverse. The engine shuts down while its system interface still exists, that
    // interface goes before the window it was given, and the folder is removed once nothing reads
    // from it. `document` and `context` must not be used after the engine is gone.
    void TearDown() override {
        document->RemoveEventListener("click", &listener);
        document->RemoveEventListener("change", &listener);
        engine.reset();
        system.reset();
        shown.reset();
        std::filesystem::remove_all(folder);
    }

    // Waits until the X server has handled every request so far: SDL's connection then holds the events they
    // made, which SDL's queue takes in and the handler passes to the context, as one pass of the frame loop.
    void deliver() {
        // False keeps the events that have arrived in the queue; True would discard them and SDL
        // would see no input.
        XSync(shown->display, False);
        SDL_PumpEvents();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            // Recorded before handling, so a test can tell that SDL really produced an event apart
            // from what the document made of it.
            types.push_back(event.type);
            if (event.type == SDL_WINDOWEVENT)
                window_events.push_back(event.window.event);
            RmlSDL::InputEventHandler(context, shown->window, event);
        }
        // One update after the whole batch brings styles and layout up to date, so checks made
        // after deliver() read the new state.
        context->Update();
    }

    // Moves the pointer to a point given in context pixels.
    void move_to(Rml::Vector2f pixel) {
        // XTest takes positions on the root window, so the window's origin is first translated to
        // root coordinates. The pixel is then scaled to window units: with an 800 wide window and
        // a 1600 wide drawable, pixel 400 becomes 200. The cast drops fractions. Points outside
        // the window are allowed and make the pointer leave it.
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates(shown->display, shown->x_window, DefaultRootWindow(shown->display), 0, 0, &x,
                              &y, &child);
        int window_width = 0, window_height = 0, pixel_width = 0, pixel_height = 0;
        SDL_GetWindowSize(shown->window, &window_width, &window_height);
        SDL_GL_GetDrawableSize(shown->window, &pixel_width, &pixel_height);
        // A screen number of -1 means the screen the pointer is on.
        XTestFakeMotionEvent(shown->display, -1, x + static_cast<int>(pixel.x * window_width / pixel_width),
                             y + static_cast<int>(pixel.y * window_height / pixel_height), CurrentTime);
        deliver();
    }
    // The centre is read from the latest layout, so after changing the document a test must update
    // the context before calling this.
    void move_to(const char* id) { move_to(centre(by_id(id))); }
    // Takes X button numbers: 1 is left, 3 is right, and 4 and 5 are the wheel turned up and down.
    // The button acts wherever the pointer is, so move it first.
    void button(unsigned x_button, bool down) {
        XTestFakeButtonEvent(shown->display, x_button, down ? True : False, CurrentTime);
        deliver();
    }
    // Movement, press and release are delivered one by one, so the document is hovered and updated
    // before the press arrives.
    void click(Rml::Vector2f pixel) {
        move_to(pixel);
        button(Button1, true);
        button(Button1, false);
    }
    void click(const char* id) { click(centre(by_id(id))); }
    // A key code stands for the physical key, not for the character, so the modifiers a symbol
    // needs are not pressed along with it. Tests hold Shift or Ctrl through separate calls around
    // the key, and must release them again.
    void key(KeySym symbol, bool down) {
        XTestFakeKeyEvent(shown->display, XKeysymToKeycode(shown->display, symbol), down ? True : False,
                          CurrentTime);
        deliver();
    }
    void press(KeySym symbol) {
        key(symbol, true);
        key(symbol, false);
    }
    // Types lower-case letters, digits and punctuation of the US keyboard, whose key symbols are the
    // characters themselves.
    void type(const String& text) {
        // Each character is pressed, released and delivered by itself, so the field handles them
        // one at a time and sends a change for each.
        for (const char c : text)
            press(static_cast<KeySym>(c));
    }

    // Throws instead of returning null, so a mistyped id fails the test with its name rather than
    // crashing it.
    Element& by_id(const char* id) {
        Element* element = document->GetElementById(id);
        if (!element)
            throw std::runtime_error(String("no element ") + id);
        return *element;
    }
    // In context pixels, from the last layout: a box at 10 that is 80 wide has its centre at 50.
    static Rml::Vector2f centre(const Element& element) {
        const Rml::LayoutBox& box = element.GetLayoutBox();
        return {box.position.x + box.size.x / 2, box.position.y + box.size.y / 2};
    }
    // The target ids of the clicks heard since the list was last cleared, oldest first. Counts
    // therefore grow over a test, and a step that must not click is checked by the count staying
    // the same.
    std::vector<String> clicked() const {
        std::vector<String> targets;
        for (const Heard& heard : listener.heard)
            if (heard.type == "click")
                targets.push_back(heard.target);
        return targets;
    }
    // Thirty articles in the news list, laid out; the content panel then scrolls.
    Rml::ElementFormControlInput& focused_field(const String& value);
    // Replaces the content of the news list and updates the context, since the scroll range and
    // the articles' positions are known only after layout. Articles are numbered from 0 to 29,
    // which is where ids such as "news-toggle-29" come from. Returns the panel that scrolls, not
    // the list.
    Element& show_thirty_articles() {
        String markup;
        for (int i = 0; i < 30; ++i)
            markup += rml_test::article(i, "Article " + std::to_string(i), "What happened in the world.");
        by_id("news").SetInnerRML(markup);
        context->Update();
        return by_id("content");
    }

    std::filesystem::path folder;
    // Held by pointers so that SetUp can create these three once the folder is ready, and TearDown
    // can destroy them in its own order.
    std::unique_ptr<ShownWindow> shown;
    std::unique_ptr<SystemInterface_SDL> system;
    std::unique_ptr<rml_test::HeadlessEngine> engine;
    // Owned by the engine, like the context; both are valid until the engine is reset.
    Rml::ElementDocument* document = nullptr;
    Rml::Context* context = nullptr;
    Listener listener;
    // Both lists grow from SetUp to the end of the test and are not cleared in between.
    std::vector<Uint32> types;
    std::vector<Uint8> window_events;
};

TEST_F(InputTest, HoveringANavigationButtonLightsItAndShowsTheHand) {
    move_to("hero");
    // The cursor over the picture is the baseline that the button's cursor must differ from.
    SDL_Cursor* const over_picture = SDL_GetCursor();
    Element& website = by_id("website");
    EXPECT_FALSE(website.IsPseudoClassSet(Rml::PseudoClass::Hover));

    move_to("website");
    EXPECT_EQ(context->GetHoverElement(), &website);
    // Hover is set on the parents of the element under the pointer as well.
    EXPECT_TRUE(by_id("navigation").IsPseudoClassSet(Rml::PseudoClass::Hover));
    EXPECT_EQ(website.GetComputedValues().colour, rgb(theme::gold));
    EXPECT_EQ(website.GetComputedValues().background_colour, rgb(theme::raised_background));
    SDL_Cursor* const over_button = SDL_GetCursor();
    EXPECT_NE(over_button, over_picture);

    // Leaving the window ends the hover.
    move_to({1000, 1000});
    EXPECT_NE(std::find(window_events.begin(), window_events.end(), SDL_WINDOWEVENT_LEAVE),
              window_events.end());
    EXPECT_EQ(context->GetHoverElement(), nullptr);
    EXPECT_FALSE(website.IsPseudoClassSet(Rml::PseudoClass::Hover));
    EXPECT_NE(website.GetComputedValues().colour, rgb(theme::gold));
    // Asking for the cursor by name must give the very object seen over the button. Comparing
    // pointers works because the system interface hands out the same SDL cursor for the same name.
    system->SetMouseCursor("pointer");
    EXPECT_EQ(SDL_GetCursor(), over_button) << "the hand of the `pointer` cursor";
}

TEST_F(InputTest, ClicksReachTheDocumentWithTheirTargetAndItsParents) {
    Element& close = by_id("close");
    move_to("close");
    button(Button1, true);
    // The press marks the button and its parents as active; the click follows only with the
    // release.
    EXPECT_TRUE(close.IsPseudoClassSet(Rml::PseudoClass::Active));
    EXPECT_TRUE(by_id("window-controls").IsPseudoClassSet(Rml::PseudoClass::Active));
    EXPECT_TRUE(clicked().empty()) << "a click needs the release";
    button(Button1, false);
    EXPECT_FALSE(close.IsPseudoClassSet(Rml::PseudoClass::Active));
    // Stops the test if the list differs, because the first entry is read below.
    ASSERT_EQ(clicked(), std::vector<String>{"close"});
    EXPECT_EQ(context->GetFocusElement(), &close) << "a button takes focus on click";
    EXPECT_EQ(listener.heard[0].parents, (std::vector<String>{"window-controls", "titlebar", ""}));

    // On the text of a button: the button and, through its parents, the document hear the click.
    Element& terms = by_id("terms");
    // The button's label is a text node of its own. The checks make sure it was laid out before
    // its first run is used, and the click must name the button as the target, not the text.
    const Element& words = *terms.GetChild(0);
    ASSERT_TRUE(words.IsTextNode());
    ASSERT_FALSE(words.GetLayoutBox().runs.empty());
    const Rml::TextRun& run = words.GetLayoutBox().runs.front();
    click({run.position.x + run.width / 2, run.position.y - 2});
    ASSERT_EQ(clicked(), (std::vector<String>{"close", "terms"}));
    EXPECT_EQ(listener.heard.back().parents, (std::vector<String>{"actions", "footer", ""}));

    // Pressed on one button and released over another: no click.
    move_to("website");
    button(Button1, true);
    move_to("account");
    button(Button1, false);
    // Still the two earlier clicks, on "close" and "terms".
    EXPECT_EQ(clicked().size(), 2u);

    // The other buttons press but do not click.
    move_to("support");
    button(Button3, true);
    button(Button3, false);
    EXPECT_EQ(clicked().size(), 2u);
}

TEST_F(InputTest, ADisabledButtonTakesNoClickNorFocusNorPressUntilEnabled) {
    Element& play = by_id("play");
    ASSERT_TRUE(play.HasAttribute("disabled"));
    // A copy, not a reference, so that it keeps the look from before the pointer arrives.
    const Rml::VerticalGradient resting = play.GetComputedValues().decorator;
    move_to("play");
    button(Button1, true);
    EXPECT_FALSE(play.IsPseudoClassSet(Rml::PseudoClass::Active));
    EXPECT_EQ(play.GetComputedValues().decorator, resting)
        << "hovered and pressed, it keeps its disabled look";
    button(Button1, false);
    EXPECT_TRUE(clicked().empty());
    EXPECT_EQ(context->GetFocusElement(), nullptr);

    // The same pointer action now has to click, which shows that the attribute alone held it back.
    // The update applies the change before the pointer is used.
    play.RemoveAttribute("disabled");
    context->Update();
    click("play");
    EXPECT_EQ(clicked(), std::vector<String>{"play"});
    EXPECT_EQ(context->GetFocusElement(), &play);

    // Disabled while it has the focus, as when the action it started makes the window busy: the keys that
    // press a button do nothing.
    play.SetAttribute("disabled", "disabled");
    context->Update();
    press(XK_Return);
    press(XK_space);
    // The one click is the earlier one made with the pointer.
    EXPECT_EQ(clicked().size(), 1u);
}

TEST_F(InputTest, TabMovesTheFocusAndEnterSpaceAndKeypadEnterClick) {
    // With nothing focused, Tab goes to the first button; the next Tab moves on, and Shift with
    // Tab moves back.
    press(XK_Tab);
    EXPECT_EQ(context->GetFocusElement(), &by_id("minimise"));
    press(XK_Tab);
    EXPECT_EQ(context->GetFocusElement(), &by_id("close"));
    key(XK_Shift_L, true);
    press(XK_Tab);
    key(XK_Shift_L, false);
    EXPECT_EQ(context->GetFocusElement(), &by_id("minimise"));
    EXPECT_TRUE(by_id("minimise").IsPseudoClassSet(Rml::PseudoClass::Focus));
    EXPECT_FALSE(by_id("close").IsPseudoClassSet(Rml::PseudoClass::Focus));

    press(XK_Return);
    press(XK_KP_Enter);
    press(XK_space);
    // One click for each of the three keys, with the focused button as the target although the
    // pointer is not used.
    EXPECT_EQ(clicked(), (std::vector<String>{"minimise", "minimise", "minimise"}));
    // Keys that press nothing click nothing.
    press(XK_Down);
    press(XK_a);
    EXPECT_EQ(clicked().size(), 3u);
}

TEST_F(InputTest, AHeldKeyPressesAButtonOnceWhileTabAndEditingKeysRepeat) {
    // The key events SDL makes of a key held down: the press, then repetitions flagged as such.
    const auto key_down = [&](SDL_Keycode key, bool repeat) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.sym = key;
        RmlSDL::InputEventHandler(context, shown->window, event);
        context->Update();
    };
    const struct {
        SDL_Keycode key;
        bool repeat;
        std::size_t clicks;
    } cases[] = {
        {SDLK_SPACE, false, 1}, {SDLK_SPACE, true, 0},     {SDLK_RETURN, false, 1},
        {SDLK_RETURN, true, 0}, {SDLK_KP_ENTER, false, 1}, {SDLK_KP_ENTER, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(SDL_GetKeyName(c.key)) + (c.repeat ? " repeated" : " pressed"));
        // Focus and list are set afresh for each case, so the count belongs to this key alone.
        ASSERT_TRUE(by_id("website").Focus());
        listener.heard.clear();
        key_down(c.key, c.repeat);
        EXPECT_EQ(clicked().size(), c.clicks);
    }

    // Held on RETRY: one click, however long the key stays down.
    Element& play = by_id("play");
    play.RemoveAttribute("disabled");
    context->Update();
    ASSERT_TRUE(play.Focus());
    listener.heard.clear();
    key_down(SDLK_SPACE, false);
    for (int i = 0; i < 30; ++i)
        key_down(SDLK_SPACE, true);
    EXPECT_EQ(clicked(), std::vector<String>{"play"});

    // Tab held walks on; Backspace held in the folder field deletes on.
    ASSERT_TRUE(by_id("minimise").Focus());
    // The press goes from "minimise" to "close" and the repetition on to "website". Likewise one
    // press and two repetitions of Backspace take three characters off "/games".
    key_down(SDLK_TAB, false);
    key_down(SDLK_TAB, true);
    EXPECT_EQ(context->GetFocusElement(), &by_id("website"));
    Rml::ElementFormControlInput& field = focused_field("/games");
    key_down(SDLK_BACKSPACE, false);
    key_down(SDLK_BACKSPACE, true);
    key_down(SDLK_BACKSPACE, true);
    EXPECT_EQ(field.GetValue(), "/ga");
}

TEST_F(InputTest, TypingIntoTheInstallPathChangesItsValueAndSendsChangeEachTime) {
    // The panel is shown and laid out first, because the click below aims at the centre of the
    // field's box.
    by_id("install-panel").SetProperty("display", "block");
    context->Update();
    auto& field = dynamic_cast<Rml::ElementFormControlInput&>(by_id("install-path"));
    click("install-path");
    ASSERT_EQ(context->GetFocusElement(), &field);
    EXPECT_TRUE(SDL_IsTextInputActive()) << "the field's focus starts SDL's text input";

    // "/games" loses its last letter and becomes "/game". Two steps left put the caret between "a"
    // and "m", so "x" gives "/gaxme". Home and Delete remove the slash, and End and "1" append,
    // leaving "gaxme1".
    type("/games");
    EXPECT_EQ(field.GetValue(), "/games");
    press(XK_BackSpace);
    press(XK_Left);
    press(XK_Left);
    type("x");
    press(XK_Home);
    press(XK_Delete);
    press(XK_End);
    type("1");
    EXPECT_EQ(field.GetValue(), "gaxme1");

    std::vector<String> values;
    for (const Heard& heard : listener.heard) {
        // The click that focused the field is in the list too and is passed over.
        if (heard.type != "change")
            continue;
        EXPECT_EQ(heard.target, "install-path");
        values.push_back(heard.value);
    }
    // Six typed characters and four later edits make ten changes. Left, Home and End move the
    // caret without sending one.
    EXPECT_EQ(values, (std::vector<String>{"/", "/g", "/ga", "/gam", "/game", "/games", "/game", "/gaxme",
                                           "gaxme", "gaxme1"}));

    // The focus moving to a button stops the text input: typing then changes nothing.
    click("install-browse");
    EXPECT_FALSE(SDL_IsTextInputActive());
    type("zz");
    EXPECT_EQ(field.GetValue(), "gaxme1");
}

// The folder field shown and given the focus by a click, holding `value` with the caret at its end.
Rml::ElementFormControlInput& InputTest::focused_field(const String& value) {
    by_id("install-panel").SetProperty("display", "block");
    context->Update();
    auto& field = dynamic_cast<Rml::ElementFormControlInput&>(by_id("install-path"));
    click("install-path");
    field.SetValue(value);
    context->Update();
    listener.heard.clear();
    return field;
}

TEST_F(InputTest, EditingKeysWorkOnWholeCodePoints) {
    // Characters of three, four and two bytes in UTF-8. An edit that worked on single bytes would
    // leave broken text behind.
    const String euro = "\xE2\x82\xAC", clef = "\xF0\x9D\x84\x9E", e_acute = "\xC3\xA9";
    const struct {
        String start;
        std::vector<KeySym> keys;
        String value;
        std::size_t caret;
        // Moving the caret, and deleting at an end where nothing is left, send no change. In the
        // "abc" case Backspace at the start and Delete at the end do nothing, so it expects 0.
        std::size_t changes;
    } cases[] = {
        {"a" + euro + "b", {XK_Left, XK_BackSpace}, "ab", 1, 1},
        {"a" + euro + "b", {XK_Home, XK_Right, XK_Delete}, "ab", 1, 1},
        {clef + "x", {XK_Left, XK_Left, XK_Delete}, "x", 0, 1},
        {e_acute + "/" + e_acute, {XK_BackSpace, XK_BackSpace, XK_BackSpace}, "", 0, 3},
        {"abc", {XK_Home, XK_Left, XK_BackSpace, XK_End, XK_Right, XK_Delete}, "abc", 3, 0},
        {"path", {XK_Home, XK_Right, XK_Right, XK_End, XK_Left, XK_BackSpace}, "pah", 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        Rml::ElementFormControlInput& field = focused_field(c.start);
        // In the first case Left puts the caret before "b", and Backspace then takes the whole
        // three-byte character, leaving "ab" with the caret at 1. In the last, End and Left put it
        // at 3, and Backspace removes "t", leaving "pah" with the caret at 2.
        for (const KeySym key : c.keys)
            press(key);
        EXPECT_EQ(field.GetValue(), c.value);
        EXPECT_EQ(field.GetCaretOffset(), c.caret);
        ASSERT_EQ(listener.heard.size(), c.changes);
        // Guards the reads below: a case without changes leaves the list empty, and an empty
        // vector has no last element.
        if (c.changes > 0) {
            EXPECT_EQ(listener.heard.back().type, "change");
            EXPECT_EQ(listener.heard.back().value, c.value);
        }
    }
}

TEST_F(InputTest, CtrlVAndShiftInsertPasteTheClipboardAsOneLine) {
    Rml::ElementFormControlInput& field = focused_field("A:");
    // Holds both kinds of line break. Pasting must drop them and join the parts, giving
    // "/mnt/gameslibrary".
    ASSERT_EQ(SDL_SetClipboardText("/mnt/games\nlibrary\r\n"), 0) << SDL_GetError();
    key(XK_Control_L, true);
    press(XK_v);
    key(XK_Control_L, false);
    EXPECT_EQ(field.GetValue(), "A:/mnt/gameslibrary");
    press(XK_Home);
    key(XK_Shift_L, true);
    press(XK_Insert);
    key(XK_Shift_L, false);
    EXPECT_EQ(field.GetValue(), "/mnt/gameslibraryA:/mnt/gameslibrary");
    // The caret stands after the pasted text, not at the start where it was pasted nor at the end
    // of the field.
    EXPECT_EQ(field.GetCaretOffset(), String("/mnt/gameslibrary").size());
    std::vector<String> changes;
    for (const Heard& heard : listener.heard)
        changes.push_back(heard.type + " " + heard.value);
    // A paste sends one change with the full new value, however many characters it brings in.
    EXPECT_EQ(changes, (std::vector<String>{"change A:/mnt/gameslibrary",
                                            "change /mnt/gameslibraryA:/mnt/gameslibrary"}));

    // Without Ctrl, v is typed.
    press(XK_End);
    press(XK_v);
    EXPECT_EQ(field.GetValue(), "/mnt/gameslibraryA:/mnt/gameslibraryv");
}

TEST_F(InputTest, AClickPlacesTheCaretAtTheNearestCharacterBoundary) {
    Rml::ElementFormControlInput& field = focused_field("/home/player/Games");
    const Rml::ComputedValues& values = field.GetComputedValues();
    Rml::FontEngine& fonts = Rml::GetFontEngine();
    // Measures with the field's own font, weight, size and letter spacing, so that the ends of
    // prefixes of the value match the places where its characters are drawn.
    const auto width = [&](const String& text) {
        return fonts.GetStringWidth(
            fonts.GetFontFaceHandle(values.font_family, values.font_weight, values.font_size), text,
            values.letter_spacing);
    };
    const Rml::LayoutBox& box = field.GetLayoutBox();
    // The text begins at the content box, inside the padding, while the click's height is taken
    // from the whole box.
    const float left = box.content_position().x;
    const float y = box.position.y + box.size.y / 2;
    // Three quarters across the "e" of "/home" is nearer its right edge, so the caret goes to 5. A
    // quarter across the "l" after "/home/p" is nearer its left edge, giving 7. A click left of
    // the text gives 0, and one beyond it gives 18, the length of the value.
    const struct {
        float x;
        std::size_t caret;
    } cases[] = {
        {left + width("/hom") + (width("/home") - width("/hom")) * 0.75f, 5},
        {left + width("/home/p") + (width("/home/pl") - width("/home/p")) * 0.25f, 7},
        {box.position.x + 2, 0},
        {box.content_position().x + box.content_size().x - 2, 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caret);
        click({c.x, y});
        EXPECT_EQ(field.GetCaretOffset(), c.caret);
    }
    // The loop ends with the caret at 18, so the first point is clicked again; the typed "x" then
    // shows that the caret is also where text goes in.
    click({cases[0].x, y});
    type("x");
    EXPECT_EQ(field.GetValue(), "/homex/player/Games");
}

TEST_F(InputTest, TheWheelScrollsTheNewsListByStepsAndStopsAtItsEnd) {
    Element& content = show_thirty_articles();
    const float range = Rml::scrolling::scroll_range(content);
    ASSERT_GT(range, 1000) << "thirty articles overflow the panel";
    // A reference, so the checks below read the new scroll position after each turn of the wheel.
    const Rml::LayoutBox& box = content.GetLayoutBox();
    move_to("news-toggle-0");
    // The expected positions are whole pixels, so the step is rounded as well.
    const float step = std::round(Rml::scrolling::wheel_step);

    button(Button5, true);
    button(Button5, false);
    EXPECT_FLOAT_EQ(box.scroll_top, step);
    // Shows that the button reached SDL as a wheel event and not as a plain button.
    EXPECT_NE(std::find(types.begin(), types.end(), SDL_MOUSEWHEEL), types.end());
    button(Button5, true);
    button(Button5, false);
    EXPECT_FLOAT_EQ(box.scroll_top, 2 * step);
    button(Button4, true);
    button(Button4, false);
    EXPECT_FLOAT_EQ(box.scroll_top, step);

    // The articles moved up under the pointer, and what is under it now is hovered.
    EXPECT_NE(context->GetHoverElement(), &by_id("news-toggle-0"));
    // The list already stands one step down, so this many steps reach the end and the two extra
    // ones try to pass it. With a range of 1000 and a step of 100, twelve turns from 100 would ask
    // for 1300 and must stop at 1000.
    const auto steps_to_end = static_cast<int>(std::ceil(range / step));
    for (int i = 0; i < steps_to_end + 2; ++i) {
        button(Button5, true);
        button(Button5, false);
    }
    EXPECT_FLOAT_EQ(box.scroll_top, range);
    const Rml::LayoutBox& last = by_id("news-toggle-29").GetLayoutBox();
    // Half a pixel is allowed for rounding in the layout.
    EXPECT_LE(last.position.y + last.size.y, box.content_position().y + box.content_size().y + 0.5f)
        << "the last article shows at the end";
}

TEST_F(InputTest, DraggingTheSliderScrollsAndPressingTheTrackPages) {
    Element& content = show_thirty_articles();
    Element* bar = content.GetVerticalScrollbar();
    ASSERT_NE(bar, nullptr);
    Element* slider = nullptr;
    Element* track = nullptr;
    // The parts of the scrollbar are found by tag name, as they have no ids the test could use.
    for (int i = 0; i < bar->GetNumChildren(); ++i) {
        if (bar->GetChild(i)->GetTagName() == "sliderbar")
            slider = bar->GetChild(i);
        if (bar->GetChild(i)->GetTagName() == "slidertrack")
            track = bar->GetChild(i);
    }
    ASSERT_TRUE(slider && track);
    const Rml::LayoutBox& box = content.GetLayoutBox();
    const float range = Rml::scrolling::scroll_range(content);
    // The distance the slider can move. Over it the content covers its whole range, so one pixel
    // of pointer movement scrolls range / travel pixels: with a range of 2000, a track of 500 and
    // a slider of 100, dragging by 40 scrolls 40 * 2000 / 400 = 200.
    const float travel = track->GetLayoutBox().size.y - slider->GetLayoutBox().size.y;
    // Leaves room for the 40 pixel drag below to stay clear of the track's end.
    ASSERT_GT(travel, 100);

    const Rml::Vector2f grab = centre(*slider);
    move_to(grab);
    EXPECT_EQ(context->GetHoverElement(), slider);
    button(Button1, true);
    move_to({grab.x, grab.y + 40});
    EXPECT_NEAR(box.scroll_top, 40 * range / travel, 0.01f);
    EXPECT_NEAR(slider->GetLayoutBox().position.y, grab.y + 40 - slider->GetLayoutBox().size.y / 2, 0.5f)
        << "the slider follows the pointer";
    // Past the track's end the content stops at its end; the pointer need not stay on the bar.
    move_to({grab.x - 200, grab.y + travel + 80});
    EXPECT_FLOAT_EQ(box.scroll_top, range);
    // The position follows from where the slider was grabbed, not from adding up movements: after
    // overshooting the end, a pointer 10 pixels below the grab point gives a 10 pixel drag again.
    move_to({grab.x, grab.y + 10});
    EXPECT_NEAR(box.scroll_top, 10 * range / travel, 0.01f);
    button(Button1, false);
    move_to({grab.x, grab.y + 60});
    EXPECT_NEAR(box.scroll_top, 10 * range / travel, 0.01f) << "released, the slider stays";

    // The track under the slider pages down by the panel's visible height, above it back up.
    const float page = box.content_size().y;
    // Copied, since `box` changes with each click. The slider now stands 10 pixels below the top
    // of the track, which leaves bare track above it for the clicks 2 pixels from the top.
    const float before = box.scroll_top;
    const Rml::LayoutBox& track_box = track->GetLayoutBox();
    click({grab.x, track_box.position.y + track_box.size.y - 2});
    EXPECT_FLOAT_EQ(box.scroll_top, before + page);
    click({grab.x, track_box.position.y + 2});
    EXPECT_FLOAT_EQ(box.scroll_top, before);
    click({grab.x, track_box.position.y + 2});
    EXPECT_FLOAT_EQ(box.scroll_top, std::max(0.0f, before - page)) << "clamped at the top";
}

// The size is changed through SDL rather than by the test telling the context, so the new
// dimensions can come only from the handler passing on the window's event.
TEST_F(InputTest, AWindowResizeResizesTheContext) {
    SDL_SetWindowSize(shown->window, 1000, 700);
    deliver();
    EXPECT_NE(std::find(window_events.begin(), window_events.end(), SDL_WINDOWEVENT_SIZE_CHANGED),
              window_events.end());
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(shown->window, &width, &height);
    EXPECT_EQ(context->GetDimensions(), (Rml::Vector2i{width, height}));
    EXPECT_EQ(width, 1000);
    EXPECT_FLOAT_EQ(by_id("close").GetLayoutBox().position.x + by_id("close").GetLayoutBox().size.x, 1000)
        << "laid out again at the new width";
}

// Needs no fixture: the conversions are plain functions of their argument, so neither a window nor
// an engine is started.
TEST(InputConversion, KeysButtonsAndModifiersBecomeTheEnginesOwn) {
    // The last two keys have no counterpart and become unknown. For a letter this does not stop
    // typing, since characters reach a field as text input; "v" is mapped because pasting needs it
    // as a key.
    const std::pair<SDL_Keycode, Rml::Input::KeyIdentifier> keys[] = {
        {SDLK_TAB, Rml::Input::KI_TAB},
        {SDLK_RETURN, Rml::Input::KI_RETURN},
        {SDLK_KP_ENTER, Rml::Input::KI_NUMPADENTER},
        {SDLK_SPACE, Rml::Input::KI_SPACE},
        {SDLK_BACKSPACE, Rml::Input::KI_BACK},
        {SDLK_DELETE, Rml::Input::KI_DELETE},
        {SDLK_LEFT, Rml::Input::KI_LEFT},
        {SDLK_RIGHT, Rml::Input::KI_RIGHT},
        {SDLK_UP, Rml::Input::KI_UP},
        {SDLK_DOWN, Rml::Input::KI_DOWN},
        {SDLK_HOME, Rml::Input::KI_HOME},
        {SDLK_END, Rml::Input::KI_END},
        {SDLK_ESCAPE, Rml::Input::KI_ESCAPE},
        {SDLK_INSERT, Rml::Input::KI_INSERT},
        {SDLK_v, Rml::Input::KI_V},
        {SDLK_a, Rml::Input::KI_UNKNOWN},
        {SDLK_KP_4, Rml::Input::KI_UNKNOWN},
    };
    for (const auto& [sdl, engine] : keys)
        EXPECT_EQ(RmlSDL::ConvertKey(sdl), engine) << SDL_GetKeyName(sdl);

    // Not a plain subtraction of one: SDL counts left, middle, right as 1, 2, 3, while the engine
    // has right as 1 and middle as 2.
    EXPECT_EQ(RmlSDL::ConvertMouseButton(SDL_BUTTON_LEFT), 0);
    EXPECT_EQ(RmlSDL::ConvertMouseButton(SDL_BUTTON_RIGHT), 1);
    EXPECT_EQ(RmlSDL::ConvertMouseButton(SDL_BUTTON_MIDDLE), 2);
    EXPECT_EQ(RmlSDL::ConvertMouseButton(SDL_BUTTON_X1), 3);

    EXPECT_EQ(RmlSDL::ConvertKeyModifiers(KMOD_NONE), 0);
    EXPECT_EQ(RmlSDL::ConvertKeyModifiers(KMOD_RSHIFT), Rml::Input::KM_SHIFT);
    // The left and right keys of a pair give the same modifier, and Num Lock and Caps Lock are
    // dropped.
    EXPECT_EQ(RmlSDL::ConvertKeyModifiers(KMOD_LCTRL | KMOD_RALT | KMOD_NUM | KMOD_CAPS),
              Rml::Input::KM_CTRL | Rml::Input::KM_ALT);
}

} // namespace

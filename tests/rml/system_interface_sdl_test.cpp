// The SDL system interface on the test's X server: its clock, the cursor chosen for each `cursor` value and
// text input following the keyboard activation.
#include "rml/backends/SystemInterface_SDL.h"

#include "tests/support/gl_test_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

// Each test gets its own 32 by 32 hidden window and an interface built on it. The window is
// declared first, so SDL is running before the interface is constructed and shuts down only after
// the interface is destroyed. Cursor checks go through a helper that sets a cursor by name and
// hands back the pointer SDL then reports as current.
class SystemInterfaceSDLTest : public testing::Test {
protected:
    quorvel_test::GlTestWindow window{32, 32};
    SystemInterface_SDL system{window.window()};

    SDL_Cursor* cursor_for(const char* name) {
        system.SetMouseCursor(name);
        return SDL_GetCursor();
    }
};

TEST_F(SystemInterfaceSDLTest, ClockStartsNearZeroAndNeverGoesBack) {
    const double first = system.GetElapsedTime();
    const double second = system.GetElapsedTime();
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 60.0);
    EXPECT_GE(second, first);
}

TEST_F(SystemInterfaceSDLTest, PointerAndTextHaveTheirOwnCursorsAndEverythingElseIsTheArrow) {
    SDL_Cursor* const arrow = cursor_for("default");
    SDL_Cursor* const hand = cursor_for("pointer");
    SDL_Cursor* const beam = cursor_for("text");
    ASSERT_NE(arrow, nullptr);
    EXPECT_NE(hand, arrow);
    EXPECT_NE(beam, arrow);
    EXPECT_NE(beam, hand);
    // Names match exactly and by case: "Pointer" must give the arrow although "pointer" gives the
    // hand.
    for (const char* other : {"", "move", "Pointer", "wait"})
        EXPECT_EQ(cursor_for(other), arrow) << other;
    // The same SDL_Cursor must come back after other cursors were set.
    EXPECT_EQ(cursor_for("pointer"), hand);
}

TEST_F(SystemInterfaceSDLTest, KeyboardActivationStartsAndStopsTextInput) {
    // SDL 2 can switch text input on when video starts, so begin from a known off state.
    system.DeactivateKeyboard();
    EXPECT_FALSE(SDL_IsTextInputActive());
    system.ActivateKeyboard({10, 20}, 16);
    EXPECT_TRUE(SDL_IsTextInputActive());
    system.DeactivateKeyboard();
    EXPECT_FALSE(SDL_IsTextInputActive());
}

} // namespace

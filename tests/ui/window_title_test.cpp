// The native window title that follows each applied status, on a real hidden window of the test's X server.
#include "tests/support/gl_test_window.h"
#include "tests/ui/presenter_fixture.h"

#include <SDL.h>

namespace presenter_test {
namespace {

TEST_F(PresenterTest, TheWindowTitleFollowsTheStatusTitle) {
    const quorvel_test::GlTestWindow shown_window(64, 64);
    EXPECT_STREQ(SDL_GetWindowTitle(shown_window.window()), "test");
    impl.window = shown_window.window();
    impl.status(
        {quorvel_ui::StatusKind::Downloading, L"Your adventure is on its way \u00b7 <50%>", L"", 50, {}});
    EXPECT_STREQ(SDL_GetWindowTitle(shown_window.window()),
                 "Tessaryn - Your adventure is on its way \xC2\xB7 <50%>");
    impl.status({quorvel_ui::StatusKind::Failed, L"", L"", 0, {}});
    EXPECT_STREQ(SDL_GetWindowTitle(shown_window.window()), "Tessaryn - ");
    impl.window = nullptr;
}

} // namespace
} // namespace presenter_test

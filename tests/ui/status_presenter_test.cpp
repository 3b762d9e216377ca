// The footer, panels and action button of the launcher document as one status after another is applied,
// and the game server's state in the title bar.
#include "tests/support/theme_colours.h"
#include "tests/ui/presenter_fixture.h"

namespace presenter_test {
namespace {

namespace theme = quorvel_test::theme;

using quorvel_ui::ServerState;
using quorvel_ui::Status;
using quorvel_ui::StatusKind;

// Applies statuses, news and server states to the window's implementation and reads the effect
// back from the document as attributes, classes, computed styles and text. The tables send their
// rows through one document in turn, so a row also checks that what earlier rows set has been
// undone, and the order of rows matters. This helper builds a status with a fixed detail text and,
// unless told otherwise, no space line. The escape test at the end needs no document and calls its
// function directly.
Status with(StatusKind kind, std::int32_t progress, std::wstring title = L"Title", std::wstring space = {}) {
    return {kind, std::move(title), L"Detail", progress, std::move(space)};
}

TEST_F(PresenterTest, EachKindSetsBusyAndTheButton) {
    const struct {
        // Plain numbers, so that values such as -1 can be cast in as well; 12 and -1 must act like
        // kind 0, busy with PLEASE WAIT.
        std::int32_t kind;
        bool busy;
        const char* label;
    } cases[] = {
        {0, true, "PLEASE WAIT"},  {1, false, "INSTALL"},     {2, true, "PLEASE WAIT"},
        {3, true, "PLEASE WAIT"},  {4, false, "PLAY"},        {5, true, "PLEASE WAIT"},
        {6, true, "IN GAME"},      {7, false, "RETRY"},       {8, false, "INSTALL"},
        {12, true, "PLEASE WAIT"}, {-1, true, "PLEASE WAIT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const auto kind = static_cast<StatusKind>(c.kind);
        impl.status(with(kind, 10));
        EXPECT_EQ(impl.current_kind, kind);
        EXPECT_EQ(impl.busy, c.busy);
        EXPECT_EQ(at("play").GetAttribute("value"), c.label);
        EXPECT_EQ(at("play").HasAttribute("disabled"), c.busy);
        if (c.busy) {
            EXPECT_EQ(at("play").GetAttribute("disabled"), "disabled");
        }
        // The row for kind 8 follows the one for kind 7, so the error class must also come off
        // again.
        EXPECT_EQ(at("status-title").IsClassSet("error"), c.kind == 7);
    }
}

TEST_F(PresenterTest, ProgressBarAndPercentage) {
    // A progress of 150 is cut to 100, and any negative one gives a bar of width 25 marked
    // indeterminate, except for kind 7, whose bar stays still and empty. The percentage belongs to
    // kind 2 alone: kind 0 at 60 fills the bar to 60 but shows no number.
    const struct {
        std::int32_t kind;
        std::int32_t progress;
        bool indeterminate;
        float width;
        const char* percent; // null: hidden
    } cases[] = {
        {2, 150, false, 100, "100%"}, {2, 0, false, 0, "0%"},      {2, 42, false, 42, "42%"},
        {2, -1, true, 25, nullptr},   {2, -7, true, 25, nullptr},  {7, -1, false, 0, nullptr},
        {0, 60, false, 60, nullptr},  {12, -1, true, 25, nullptr}, {8, 100, false, 100, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " at " + std::to_string(c.progress));
        impl.status(with(static_cast<StatusKind>(c.kind), c.progress));
        EXPECT_EQ(at("fill").IsClassSet("indeterminate"), c.indeterminate);
        EXPECT_EQ(style("fill").width, Rml::Length::percent(c.width));
        EXPECT_EQ(display("progress-percent"), c.percent ? Rml::Display::InlineBlock : Rml::Display::None);
        EXPECT_EQ(shown("progress-percent"), c.percent ? c.percent : "");
    }
}

TEST_F(PresenterTest, AFailureWithoutProgressShowsAStillEmptyBarAndAnEnabledRetry) {
    // Leaves the bar indeterminate and the button disabled first, so the failure has something to
    // clear.
    impl.status(with(StatusKind::Downloading, -1));
    impl.status({StatusKind::Failed, L"Unable to continue", L"The download failed.", -1, {}});
    EXPECT_FALSE(impl.busy);
    EXPECT_FALSE(at("fill").IsClassSet("indeterminate"));
    EXPECT_EQ(style("fill").width, Rml::Length::percent(0));
    EXPECT_TRUE(at("status-title").IsClassSet("error"));
    EXPECT_EQ(style("status-title").colour, engine_test::rgb(theme::error_text));
    EXPECT_EQ(at("play").GetAttribute("value"), "RETRY");
    EXPECT_FALSE(at("play").HasAttribute("disabled"));
    EXPECT_EQ(shown("status-title"), "Unable to continue");
    EXPECT_EQ(shown("status-detail"), "The download failed.");
}

TEST_F(PresenterTest, TextsFromDataShowLiterally) {
    impl.status({StatusKind::Checking, L"<b>Caf\u00e9 & co</b>", L"a \"quoted\" line\nand more", -1,
                 L"<img src=\"x\"/>"});
    // Text taken as markup would add elements such as b or img; a single child means it stayed one
    // run of text.
    for (const char* id : {"status-title", "status-detail", "status-space"})
        EXPECT_EQ(at(id).GetNumChildren(), 1) << id;
    EXPECT_EQ(shown("status-title"), "<b>Caf\xC3\xA9 & co</b>");
    EXPECT_EQ(shown("status-detail"), "a \"quoted\" line\nand more");
    EXPECT_EQ(shown("status-space"), "<img src=\"x\"/>");
}

TEST_F(PresenterTest, TheSpaceLineShowsOnlyWithText) {
    impl.status(with(StatusKind::ReadyToInstall, 0, L"Begin your adventure", L"12.0 GB available"));
    EXPECT_EQ(display("status-space"), Rml::Display::Block);
    EXPECT_EQ(shown("status-space"), "12.0 GB available");
    // The empty space text must both hide the line and clear what the status before left in it.
    impl.status(with(StatusKind::ReadyToInstall, 0));
    EXPECT_EQ(display("status-space"), Rml::Display::None);
    EXPECT_EQ(shown("status-space"), "");
}

TEST_F(PresenterTest, ChoosingAFolderSwapsTheNewsForTheInstallationPanel) {
    impl.status(with(StatusKind::ChooseFolder, 0));
    EXPECT_EQ(display("install-panel"), Rml::Display::Block);
    EXPECT_TRUE(at("content").IsClassSet("installation"));
    EXPECT_TRUE(at("footer").IsClassSet("installation"));
    EXPECT_EQ(style("content").overflow_y, Rml::Overflow::Hidden);
    for (const char* id : {"news-heading", "news", "news-footer"})
        EXPECT_EQ(display(id), Rml::Display::None) << id;

    // Leaving the folder choice has to undo each part of the swap, not just hide the panel.
    impl.status(with(StatusKind::ReadyToInstall, 0));
    EXPECT_EQ(display("install-panel"), Rml::Display::None);
    EXPECT_FALSE(at("content").IsClassSet("installation"));
    EXPECT_FALSE(at("footer").IsClassSet("installation"));
    for (const char* id : {"news-heading", "news", "news-footer"})
        EXPECT_EQ(display(id), Rml::Display::Block) << id;
}

TEST_F(PresenterTest, TheWebsiteLineStaysHiddenOnceNewsArrived) {
    for (std::int32_t kind = 0; kind <= 8; ++kind) {
        impl.status(with(static_cast<StatusKind>(kind), 0));
        // Kind 1 is the folder choice, whose panel takes the place of the whole news area, this
        // line included.
        EXPECT_EQ(display("news-footer"), kind == 1 ? Rml::Display::None : Rml::Display::Block) << kind;
    }
    quorvel_ui::NewsItem item;
    item.id = 1;
    item.title = L"Patch notes";
    impl.show_news({item});
    // One item is enough to hide the line for good. The loop passes through kind 1 again, so
    // leaving the folder choice, which brings the news area back, must not bring this line back
    // with it.
    for (std::int32_t kind = 0; kind <= 8; ++kind) {
        impl.status(with(static_cast<StatusKind>(kind), 0));
        EXPECT_EQ(display("news-footer"), Rml::Display::None) << kind;
    }
}

// Online and offline are separate classes and at most one may be set; neither means unavailable.
// Online comes a second time after Unavailable to show that the state can recover, and the
// unlisted value 9 falls back to the unavailable label and colour.
TEST_F(PresenterTest, ServerStateColoursAndLabelsTheTitleBar) {
    const struct {
        ServerState state;
        bool online;
        bool offline;
        const char* label;
        unsigned colour;
    } cases[] = {
        {ServerState::Online, true, false, "SERVER ONLINE", theme::server_online},
        {ServerState::Offline, false, true, "SERVER OFFLINE", theme::server_offline},
        {ServerState::Unavailable, false, false, "SERVER STATUS UNAVAILABLE", theme::server_unknown},
        {ServerState::Online, true, false, "SERVER ONLINE", theme::server_online},
        {static_cast<ServerState>(9), false, false, "SERVER STATUS UNAVAILABLE", theme::server_unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        impl.show_server_state(c.state);
        EXPECT_EQ(at("server-status").IsClassSet("online"), c.online);
        EXPECT_EQ(at("server-status").IsClassSet("offline"), c.offline);
        EXPECT_EQ(shown("server-label"), c.label);
        EXPECT_EQ(style("server-dot").background_colour, engine_test::rgb(c.colour));
    }
}

// Escaping must treat each input character once. If the ampersand were replaced after the others,
// "<" would end as "&amp;lt;" instead of "&lt;". The apostrophe stays as it is.
TEST(MarkupEscape, ReplacesTheFourMarkupCharactersOnly) {
    using quorvel_ui::Window;
    EXPECT_EQ(Window::Impl::escape(""), "");
    EXPECT_EQ(Window::Impl::escape("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e'f");
    // Text that already looks escaped is escaped again, so the reader sees the same five
    // characters that came in.
    EXPECT_EQ(Window::Impl::escape("&amp;"), "&amp;amp;");
    // Bytes of multi-byte UTF-8 characters and the newline pass through unchanged.
    EXPECT_EQ(Window::Impl::escape("caf\xC3\xA9 \xF0\x9F\x98\x80\n"), "caf\xC3\xA9 \xF0\x9F\x98\x80\n");
}

} // namespace
} // namespace presenter_test

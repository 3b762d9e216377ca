// The installation panel of the launcher document: the offered folder and its wording, and the free-space
// note worded from the sizes and the real drive the folder field names.
#include "tests/ui/presenter_fixture.h"

#include "tests/platform/bundle_fixture.h"
#include "tests/support/theme_colours.h"
#include "ui/installation_wording.h"
#include "ui/utf8.h"

#include <algorithm>
#include <cctype>

namespace presenter_test {
namespace {

namespace theme = quorvel_test::theme;

using quorvel_ui::install_size_note;
using quorvel_ui::install_space_note;
using Installation = quorvel_ui::Window::Impl::Installation;

// Download sizes behind the expected figures, in decimal gigabytes. The 16.6 GB estimate fits the
// installed size plus twice the installer plus 536'870'912 bytes: 16'536'870'912 in all, rounded
// up to a tenth. Changing either constant means working out the expected texts again.
constexpr std::uint64_t installed = 10'000'000'000;
constexpr std::uint64_t installer = 3'000'000'000;

// Capacity is twice the free space, so a note worded from the wrong member shows a different
// figure. Free and available are equal, so these cases cannot tell those two apart.
std::filesystem::space_info available(std::uint64_t bytes) {
    return {bytes * 2, bytes, bytes};
}

// Covers the estimate known or unknown and the drive readable or not. The shortage boundary is
// exact: 16'536'870'912 bytes are enough and one byte less is short, though both read 16.5 GB. The
// available figure is rounded to the nearest tenth, so 49'950'000'000 reads 50.0, while the
// estimate is rounded up.
TEST(InstallSpaceNote, WordsTheEstimateAndTheAvailableSpace) {
    const std::error_code fine;
    const std::error_code unreadable = std::make_error_code(std::errc::invalid_argument);
    // With an installer of 1 byte the sum is this value plus 2 plus 536'870'912, which is 2^64 and
    // so 0 in 64 bits. The note must then call the estimate unavailable, not ask for 0 GB or
    // report that space suffices.
    const std::uint64_t wraps_to_zero = 0 - 536'870'912ull - 2;
    const struct {
        std::uint64_t installed, installer, available;
        std::error_code error;
        const wchar_t* text;
        bool short_of_space;
    } cases[] = {
        {installed, installer, 50'123'456'789, fine,
         L"Allow 16.6 GB free to install (estimated). 50.1 GB available.", false},
        {installed, installer, 12'000'000'000, fine,
         L"Allow 16.6 GB free to install (estimated). 12.0 GB available. Choose another drive or free up "
         L"space.",
         true},
        {installed, installer, 16'536'870'912, fine,
         L"Allow 16.6 GB free to install (estimated). 16.5 GB available.", false},
        {installed, installer, 16'536'870'911, fine,
         L"Allow 16.6 GB free to install (estimated). 16.5 GB available. Choose another drive or free up "
         L"space.",
         true},
        {installed, installer, 0, unreadable,
         L"Allow 16.6 GB free to install (estimated). Select a drive to check available space.", false},
        {0, 0, 0, fine, L"Installation space estimate unavailable. 0.0 GB available.", false},
        {installed, 0, 49'950'000'000, fine, L"Installation space estimate unavailable. 50.0 GB available.",
         false},
        {0, 0, 0, unreadable,
         L"Installation space estimate unavailable. Select a drive to check available space.", false},
        {wraps_to_zero, 1, 0, fine, L"Installation space estimate unavailable. 0.0 GB available.", false},
    };
    for (const auto& c : cases) {
        // An unreadable drive is passed with 0 bytes available, yet must not count as short: the
        // error takes precedence over the figures.
        const auto note = install_space_note(c.installed, c.installer, available(c.available), c.error);
        EXPECT_EQ(note.text, c.text);
        EXPECT_EQ(note.short_of_space, c.short_of_space) << c.available;
    }
}

// Here 13.0 GB is the two sizes added together. The 23.6 GB fits twice the installed size plus one
// installer plus 536'870'912 bytes, 23'536'870'912, again rounded up.
TEST(InstallSizeNote, NamesTheInstalledSizeAndTheUpdateReserve) {
    EXPECT_EQ(
        install_size_note(installed, installer),
        L"Installed size: about 13.0 GB. Keep around 23.6 GB free for future updates; temporary files are "
        L"removed afterwards.");
    // One missing size is enough to drop both figures, because a sum with a zero in it would
    // understate the space.
    for (const auto& [a, b] : {std::pair<std::uint64_t, std::uint64_t>{0, 0}, {installed, 0}, {0, installer}})
        EXPECT_EQ(install_size_note(a, b),
                  L"Installation and updates need temporary free space on this drive.");
}

TEST_F(PresenterTest, AnOfferedInstallationFillsThePanel) {
    const quorvel_test::TemporaryFolder folder;
    const std::wstring path = quorvel_ui::from_utf8((folder.path() / "Tessaryn").string());
    // The members are the folder, the error text, the installed size, the installer size and
    // whether this is a repair. The error holds markup characters to prove that it is shown as
    // text and not parsed.
    impl.show_installation({path, L"Choose an empty <folder> & retry.", installed, installer, false});

    EXPECT_EQ(window.installation_path(), path);
    EXPECT_EQ(impl.installed_bytes, installed);
    EXPECT_EQ(impl.installer_bytes, installer);
    // The window hands the path back as wide text while the document's field holds UTF-8, so the
    // same path is compared in both encodings.
    EXPECT_EQ(at("install-path").GetAttribute("value"), quorvel_ui::to_utf8(path));
    EXPECT_EQ(impl.current_kind, quorvel_ui::StatusKind::ChooseFolder);
    EXPECT_FALSE(impl.busy);
    EXPECT_EQ(display("install-panel"), Rml::Display::Block);
    EXPECT_EQ(shown("status-title"), "Make room for adventure");
    EXPECT_EQ(shown("status-detail"), "Confirm your installation folder, then select Install.");
    EXPECT_EQ(at("play").GetAttribute("value"), "INSTALL");
    EXPECT_FALSE(at("play").HasAttribute("disabled"));
    EXPECT_EQ(style("fill").width, Rml::Length::percent(0));
    EXPECT_EQ(shown("install-error"), "Choose an empty <folder> & retry.");
    // Only the estimate is fixed; the rest of the note depends on the free space of the machine
    // running the test.
    EXPECT_TRUE(shown("install-space").starts_with("Allow 16.6 GB free to install (estimated). "));
    EXPECT_EQ(shown("install-note"),
              "Installed size: about 13.0 GB. Keep around 23.6 GB free for future updates; "
              "temporary files are removed afterwards.");
}

// The repair flag changes the title, the detail and the button, while the panel stays the same.
TEST_F(PresenterTest, ARepairOfferAsksToReinstall) {
    impl.show_installation({L"/opt/Tessaryn", L"first error", installed, installer, true});
    EXPECT_EQ(shown("status-title"), "Repair your installation");
    EXPECT_EQ(shown("status-detail"),
              "The installed launcher is missing. Choose a new or empty folder to reinstall.");
    EXPECT_EQ(at("play").GetAttribute("value"), "REINSTALL");

    // A second offer on the same document must overwrite everything the first one left: the error
    // text, the REINSTALL label and the stored sizes.
    impl.show_installation({L"/opt/Tessaryn", L"", 0, 0, false});
    EXPECT_EQ(at("play").GetAttribute("value"), "INSTALL");
    EXPECT_EQ(shown("install-error"), "");
    EXPECT_EQ(shown("install-note"), "Installation and updates need temporary free space on this drive.");
    EXPECT_EQ(impl.installed_bytes, 0u);
}

// Neither an empty nor a relative path names a drive to measure, so the note asks for one and is
// not coloured as a shortage.
TEST_F(PresenterTest, AnEmptyOrRelativeFolderFieldAsksForADrive) {
    impl.show_installation({L"", L"", installed, installer, false});
    EXPECT_EQ(shown("install-space"),
              "Allow 16.6 GB free to install (estimated). Select a drive to check available space.");
    EXPECT_FALSE(at("install-space").IsClassSet("error"));

    // Setting the attribute stands in for typing in the field. The update then reads the folder
    // from the document and the sizes from the last offer, which is why the estimate is still 16.6
    // GB.
    at("install-path").SetAttribute("value", "relative/folder");
    impl.update_install_space();
    EXPECT_EQ(shown("install-space"),
              "Allow 16.6 GB free to install (estimated). Select a drive to check available space.");
}

TEST_F(PresenterTest, AFolderNotYetMadeIsMeasuredOnItsExistingParentsDrive) {
    const quorvel_test::TemporaryFolder folder;
    // Two levels that do not exist, one of them named in letters outside ASCII.
    const std::string field = (folder.path() / "Caf\xC3\xA9" / "Tessaryn").string();
    impl.show_installation({quorvel_ui::from_utf8(field), L"", installed, installer, false});
    const std::string estimate = "Allow 16.6 GB free to install (estimated). ";
    const std::string short_of_space = " Choose another drive or free up space.";
    std::string note = shown("install-space");
    ASSERT_TRUE(note.starts_with(estimate)) << note;
    // Whether the machine's drive has room is unknown, so the test takes it from the wording and
    // requires the error class to agree.
    const bool coloured = note.ends_with(short_of_space);
    EXPECT_EQ(at("install-space").IsClassSet("error"), coloured);
    // Cuts the estimate off the front and, if present, the advice off the end, leaving for example
    // "50.1 GB available." The assertion above guarantees that the estimate is there to cut.
    note =
        note.substr(estimate.size(), note.size() - estimate.size() - (coloured ? short_of_space.size() : 0));
    // What is left is the measured figure: digits, a point, one digit, then the unit.
    ASSERT_TRUE(note.ends_with(" GB available.")) << note;
    const std::string figure = note.substr(0, note.size() - std::string(" GB available.").size());
    // The shortest valid figure is like "0.0". Stopping here on anything shorter keeps the index
    // of the second last character from wrapping below zero.
    ASSERT_GE(figure.size(), 3u) << figure;
    EXPECT_EQ(figure[figure.size() - 2], '.') << figure;
    EXPECT_TRUE(std::all_of(figure.begin(), figure.end(), [](char c) { return c == '.' || std::isdigit(c); }))
        << figure;
}

TEST_F(PresenterTest, ADriveTooSmallForTheInstallationColoursTheNote) {
    const quorvel_test::TemporaryFolder folder;
    // Larger than the free space expected on any test machine, yet small enough that adding the
    // installer sizes and the reserve stays within 64 bits. A sum that wrapped could make the
    // estimate unavailable and hide the shortage.
    const std::uint64_t exabyte = 1'000'000'000'000'000'000;
    impl.show_installation({quorvel_ui::from_utf8(folder.path().string()), L"", exabyte, installer, false});
    EXPECT_TRUE(shown("install-space").ends_with(" GB available. Choose another drive or free up space."));
    EXPECT_TRUE(at("install-space").IsClassSet("error"));
    // Checks the resolved colour as well as the class, so a style sheet without a matching rule
    // fails too.
    EXPECT_EQ(style("install-space").colour, engine_test::rgb(theme::error_text));

    // A later folder that cannot be examined clears the colour again.
    at("install-path").SetAttribute("value", "");
    impl.update_install_space();
    EXPECT_FALSE(at("install-space").IsClassSet("error"));
}

} // namespace
} // namespace presenter_test

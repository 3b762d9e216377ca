// The window's desktop services on Linux, run against real programs of the test's own put first on PATH:
// a zenity that answers with a folder or cancels, and an xdg-open that passes on the address it was given or
// fails.
#include "tests/ui/presenter_fixture.h"

#include "platform/window_services.h"
#include "tests/platform/bundle_fixture.h"
#include "tests/support/time_bounds.h"
#include "tests/ui/fake_programs.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace presenter_test {
namespace {

using quorvel_test::EnvironmentVariable;
using quorvel_test::FakePrograms;
using quorvel_test::TemporaryFolder;
using quorvel_ui::choose_install_folder;

// Runs the folder chooser and the URL opener against shell scripts placed on PATH, which record
// their arguments in files or end in a chosen way. The tests then compare the returned value with
// what the script printed and the recorded file with the expected arguments. Each set of scripts
// has to outlive the call that uses it. A file that cannot be opened reads as empty, which
// opened_address relies on while it waits.
std::string read_all(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(FolderChooser, ReturnsTheFolderZenityPrints) {
    FakePrograms programs;
    // Writes one argument per line, and > empties the file on each run, so the second check below
    // sees only the second call. The octal \303\251 is the UTF-8 form of é.
    programs.add("zenity", "printf '%s\\n' \"$@\" > '" + programs.file("arguments").string() +
                               "'\nprintf '/home/player/Jeux \\303\\251piques\\n'\n");
    EXPECT_EQ(choose_install_folder(nullptr, L"/home/player/Caf\u00e9"), L"/home/player/Jeux \u00e9piques");
    // The folder goes out as UTF-8 with a slash added at its end.
    EXPECT_EQ(read_all(programs.file("arguments")),
              "--file-selection\n--directory\n--filename=/home/player/Caf\xC3\xA9/\n");

    // Without a current folder zenity is left to open where it likes.
    EXPECT_EQ(choose_install_folder(nullptr, L""), L"/home/player/Jeux \u00e9piques");
    EXPECT_EQ(read_all(programs.file("arguments")), "--file-selection\n--directory\n");
}

TEST(FolderChooser, CancelledOrMissingChoosersGiveNothing) {
    {
        FakePrograms programs;
        // A path is printed, but the exit status 1 must outweigh it.
        programs.add("zenity", "printf '/half/typed\\n'\nexit 1\n");
        EXPECT_EQ(choose_install_folder(nullptr, L"/opt"), L"");
    }
    {
        FakePrograms programs;
        // Ends by a signal, so there is no exit status to read.
        programs.add("zenity", "kill -9 $$\n");
        EXPECT_EQ(choose_install_folder(nullptr, L"/opt"), L"");
    }
    {
        // No folder name is that long.
        FakePrograms programs;
        // The pipeline itself succeeds, so only its output can be the reason for the empty result.
        programs.add("zenity", "head -c 70000 /dev/zero | tr '\\0' a\n");
        EXPECT_EQ(choose_install_folder(nullptr, L"/opt"), L"");
    }
    {
        const TemporaryFolder empty;
        // Replaces the whole PATH, so a zenity installed on the machine cannot be found either.
        const EnvironmentVariable path("PATH", empty.path().string());
        EXPECT_EQ(choose_install_folder(nullptr, L"/opt"), L"");
    }
    {
        // Not executable: not a chooser.
        const TemporaryFolder folder;
        // The temporary stream closes at the end of this statement, so the script is complete
        // before the chooser looks for it.
        std::ofstream(folder.path() / "zenity") << "#!/bin/sh\nprintf '/chosen\\n'\n";
        const EnvironmentVariable path("PATH", folder.path().string());
        EXPECT_EQ(choose_install_folder(nullptr, L"/opt"), L"");
    }
}

TEST(FolderChooser, NamesThatAreNotTextThrowTheConversionError) {
    FakePrograms programs;
    // Octal 377 is the byte 0xFF, which occurs nowhere in UTF-8.
    programs.add("zenity", "printf '/bad\\377name\\n'\n");
    // The inner catch checks the text, then rethrows so that EXPECT_THROW still sees the
    // exception.
    EXPECT_THROW(
        try { choose_install_folder(nullptr, L"/opt"); } catch (const std::range_error& error) {
            EXPECT_STREQ(error.what(), "wstring_convert: from_bytes error");
            throw;
        },
        std::range_error);
    // A lone surrogate in the current folder has no UTF-8 form.
    EXPECT_THROW(choose_install_folder(nullptr, std::wstring(1, static_cast<wchar_t>(0xD800))),
                 std::range_error);
}

// What the opener wrote, once it has written something; empty after ten seconds without.
std::string opened_address(const std::filesystem::path& file) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string text;
    // Reads before looking at the clock, so the file is tried at least once.
    while ((text = read_all(file)).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return text;
}

TEST_F(PresenterTest, ViewOnWebsiteHandsTheArticlesAddressToTheBrowserWithoutHoldingTheWindow) {
    FakePrograms programs;
    const std::filesystem::path opened = programs.file("opened");
    // An opener that runs the browser itself and stays until it closes.
    programs.add("xdg-open", "printf '%s' \"$1\" > '" + opened.string() + "'\nexec >/dev/null 2>&1\nsleep 3\n");
    std::vector<quorvel_ui::NewsItem> items(2);
    items[0].title = L"Four";
    items[0].url = L"https://tessaryn.example/news/4?x=1&y=\u00e9";
    items[1].title = L"Five";
    items[1].url = L"https://tessaryn.example/news/5";
    impl.show_news(std::move(items));

    // The opener stays for three seconds, so a click that waited for its exit would far exceed the
    // 200 ms allowed, before scaling.
    const auto clicked = std::chrono::steady_clock::now();
    EXPECT_TRUE(impl.open_article("news-open-0"));
    EXPECT_LT(std::chrono::steady_clock::now() - clicked,
              quorvel_test::scaled(std::chrono::milliseconds(200)));
    // Has to poll, since open_article may return before the script has written. The ? and & must
    // arrive untouched and é as UTF-8.
    EXPECT_EQ(opened_address(opened), "https://tessaryn.example/news/4?x=1&y=\xC3\xA9");
    // Two items give the indices 0 and 1, so 2 is the first one past the end.
    EXPECT_FALSE(impl.open_article("news-open-2"));
}

TEST(OpenUrl, ReportsWhetherXdgOpenTookTheAddress) {
    // Only a normal exit with status 0 counts as accepted; another status or a death by signal
    // does not.
    const std::pair<std::string, bool> cases[] = {
        {"exit 0\n", true}, {"exit 4\n", false}, {"kill -9 $$\n", false}};
    for (const auto& [script, accepted] : cases) {
        FakePrograms programs;
        programs.add("xdg-open", script);
        EXPECT_EQ(quorvel_ui::open_url("https://tessaryn.example/"), accepted) << script;
    }
    const TemporaryFolder empty;
    const EnvironmentVariable path("PATH", empty.path().string());
    EXPECT_FALSE(quorvel_ui::open_url("https://tessaryn.example/"));
}

TEST(WindowFrame, DoesNothingWithoutAWindow) {
    // There is nothing to compare here: the test passes if both calls return with a null window.
    quorvel_ui::decorate_window(nullptr);
    quorvel_ui::round_window_frame(nullptr, 24.0f);
}

} // namespace
} // namespace presenter_test

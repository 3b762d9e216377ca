// The window's desktop services on Linux, run against real programs of the test's own put first on PATH:
// a zenity that answers with a folder or cancels, and an xdg-open that passes on the address it was given or
// fails.
#include "tests/ui/presenter_fixture.h"

#include "platform/window_services.h"
#include "tests/platform/bundle_fixture.h"
#include "tests/ui/fake_programs.h"

#include <fstream>
#include <iterator>

namespace presenter_test {
namespace {

using quorvel_test::EnvironmentVariable;
using quorvel_test::FakePrograms;
using quorvel_test::TemporaryFolder;
using quorvel_ui::choose_install_folder;

std::string read_all(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(FolderChooser, ReturnsTheFolderZenityPrints) {
    FakePrograms programs;
    programs.add("zenity", "printf '%s\\n' \"$@\" > '" + programs.file("arguments").string() +
                               "'\nprintf '/home/player/Jeux \\303\\251piques\\n'\n");
    EXPECT_EQ(choose_install_folder(nullptr, L"/home/player/Caf\u00e9"), L"/home/player/Jeux \u00e9piques");
    EXPECT_EQ(read_all(programs.file("arguments")),
              "--file-selection\n--directory\n--filename=/home/player/Caf\xC3\xA9/\n");

    // Without a current folder zenity is left to open where it likes.
    EXPECT_EQ(choose_install_folder(nullptr, L""), L"/home/player/Jeux \u00e9piques");
    EXPECT_EQ(read_all(programs.file("arguments")), "--file-selection\n--directory\n");
}

TEST(FolderChooser, CancelledOrMissingChoosersGiveNothing) {
    {
        FakePrograms programs;
        programs.add("zenity", "printf '/half/typed\\n'\nexit 1\n");
        EXPECT_EQ(choose_install_folder(nullptr, L"/opt"), L"");
    }
    {
        FakePrograms programs;
        programs.add("zenity", "kill -9 $$\n");
        EXPECT_EQ(choose_install_folder(nullptr, L"/opt"), L"");
    }
    {
        // No folder name is that long.
        FakePrograms programs;
        programs.add("zenity", "head -c 70000 /dev/zero | tr '\\0' a\n");
        EXPECT_EQ(choose_install_folder(nullptr, L"/opt"), L"");
    }
    {
        const TemporaryFolder empty;
        const EnvironmentVariable path("PATH", empty.path().string());
        EXPECT_EQ(choose_install_folder(nullptr, L"/opt"), L"");
    }
    {
        // Not executable: not a chooser.
        const TemporaryFolder folder;
        std::ofstream(folder.path() / "zenity") << "#!/bin/sh\nprintf '/chosen\\n'\n";
        const EnvironmentVariable path("PATH", folder.path().string());
        EXPECT_EQ(choose_install_folder(nullptr, L"/opt"), L"");
    }
}

TEST(FolderChooser, NamesThatAreNotTextThrowTheConversionError) {
    FakePrograms programs;
    programs.add("zenity", "printf '/bad\\377name\\n'\n");
    EXPECT_THROW(
        try { choose_install_folder(nullptr, L"/opt"); } catch (const std::range_error& error) {
            EXPECT_STREQ(error.what(), "wstring_convert: from_bytes error");
            throw;
        },
        std::range_error);
    EXPECT_THROW(choose_install_folder(nullptr, std::wstring(1, static_cast<wchar_t>(0xD800))),
                 std::range_error);
}

TEST_F(PresenterTest, ViewOnWebsiteHandsTheArticlesAddressToTheBrowser) {
    FakePrograms programs;
    const std::filesystem::path opened = programs.file("opened");
    programs.add("xdg-open", "printf '%s' \"$1\" > '" + opened.string() + "'\n");
    std::vector<quorvel_ui::NewsItem> items(2);
    items[0].title = L"Four";
    items[0].url = L"https://tessaryn.example/news/4?x=1&y=\u00e9";
    items[1].title = L"Five";
    items[1].url = L"https://tessaryn.example/news/5";
    impl.show_news(std::move(items));

    // xdg-open has ended, and written the address, by the time its acceptance is known.
    EXPECT_TRUE(impl.open_article("news-open-0"));
    EXPECT_EQ(read_all(opened), "https://tessaryn.example/news/4?x=1&y=\xC3\xA9");
    EXPECT_TRUE(quorvel_ui::open_url("https://tessaryn.example/"));
    EXPECT_EQ(read_all(opened), "https://tessaryn.example/");
}

TEST(OpenUrl, ReportsWhetherXdgOpenTookTheAddress) {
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
    quorvel_ui::decorate_window(nullptr);
    quorvel_ui::round_window_frame(nullptr, 24.0f);
}

} // namespace
} // namespace presenter_test

// The application registry over real desktop entries: the Exec key's program, the folders searched in order,
// and the bundle above the program.
#include "platform/application_registry.h"
#include "tests/platform/bundle_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace quorvel_test;
using quorvel_ui::desktop_entry_program;
using quorvel_ui::registered_application;

// Checks how an application identifier leads to the bundle folder of its program.
// desktop_entry_program is tested on its own, on entry texts, for the program it reads from Exec.
// The Registry fixture then points HOME and the XDG variables into a temporary folder, where the
// tests write entries and ask registered_application, which searches the user's data folder before
// the others and answers with the nearest .app folder above the program.
constexpr const char* identifier = "com.brevant.tessaryn.launcher";

TEST(DesktopEntryProgram, ReadsTheFirstWordOfExecInTheMainGroup) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"[Desktop Entry]\nExec=/opt/T.app/Contents/MacOS/QuorvelLauncher %U\n",
         "/opt/T.app/Contents/MacOS/QuorvelLauncher"},
        {"[Desktop Entry]\r\nName=T\r\nExec = /opt/T.app/L\r\n", "/opt/T.app/L"},
        {"# comment\n[Desktop Entry]\nExec=\"/opt/My Games/T.app/Contents/MacOS/L\" --flag\n",
         "/opt/My Games/T.app/Contents/MacOS/L"},
        {"[Desktop Entry]\nExec=\"/opt/a\\\\\\\\b\\\\\"c/L\"\n", "/opt/a\\b\"c/L"},
        {"[Desktop Entry]\nExec=/opt/My\\sGames/L\n", "/opt/My"},
        {"[Desktop Action New]\nExec=/other\n[Desktop Entry]\nExec=/main\n", "/main"},
        {"[Desktop Entry]\nExec[de]=/localised\nExecutable=/x\nTryExec=/y\nExec=/main\n", "/main"},
        {"[Desktop Entry]\nName=T\n[Desktop Action New]\nExec=/other\n", std::nullopt},
        {"Exec=/outside/any/group\n", std::nullopt},
        {"[Desktop Entry]\nExec=\"/unterminated\n", std::nullopt},
        {"[Desktop Entry]\nExec=\"/a\"b\n", std::nullopt},
        {"[Desktop Entry]\nExec=\n", std::nullopt},
        {"[Desktop Entry]\nExec=/trailing\\\n", std::nullopt},
        {"", std::nullopt},
        // "%%" is a literal percent sign; any other field code cannot be part of the program.
        {"[Desktop Entry]\nExec=/opt/100%%.app/L %U\n", "/opt/100%.app/L"},
        {"[Desktop Entry]\nExec=\"/opt/My %% Games/L\"\n", "/opt/My % Games/L"},
        {"[Desktop Entry]\nExec=/opt/100%.app/L\n", std::nullopt},
        {"[Desktop Entry]\nExec=/opt/L%\n", std::nullopt},
        {"[Desktop Entry]\nExec=%U\n", std::nullopt},
        // A hidden entry is deleted, wherever the key stands in the group.
        {"[Desktop Entry]\nHidden=true\nExec=/main\n", std::nullopt},
        {"[Desktop Entry]\nExec=/main\nHidden = true\n", std::nullopt},
        {"[Desktop Entry]\nExec=/main\nHidden=false\n", "/main"},
        {"[Desktop Entry]\nExec=/main\n[Desktop Action New]\nHidden=true\n", "/main"},
    };
    for (const auto& [entry, expected] : cases)
        EXPECT_EQ(desktop_entry_program(entry), expected) << entry;
}

class Registry : public testing::Test {
protected:
    // Declared first, since the paths and variables below are built from it.
    TemporaryFolder folder;
    std::filesystem::path data_home = folder.path() / "data-home";
    std::filesystem::path first_dir = folder.path() / "dirs-1";
    std::filesystem::path second_dir = folder.path() / "dirs-2";
    EnvironmentVariable home{"HOME", (folder.path() / "home").string()};
    EnvironmentVariable xdg_data_home{"XDG_DATA_HOME", data_home.string()};
    // The relative folder stands between the two so that the search has to pass over it and still
    // reach the second.
    EnvironmentVariable xdg_data_dirs{"XDG_DATA_DIRS",
                                      first_dir.string() + ":relative/dir:" + second_dir.string()};

    static std::string program_in(const std::filesystem::path& bundle) {
        return (bundle / "Contents" / "MacOS" / "QuorvelLauncher").string();
    }
};

TEST_F(Registry, FindsTheBundleAboveTheProgram) {
    const auto bundle = folder.path() / "Games" / "Tessaryn Launcher.app";
    // The quotes keep the space in the bundle's name within one word; %U after them is no part of
    // the program.
    write_desktop_entry(second_dir, identifier, "\"" + program_in(bundle) + "\" %U");
    EXPECT_EQ(registered_application(identifier), bundle);
}

TEST_F(Registry, SearchesTheUserDataFolderFirstThenEachDataFolderInOrder) {
    // Written in reverse of the search order, so the answer cannot come from the order of writing.
    write_desktop_entry(second_dir, identifier, program_in("/second/T.app"));
    write_desktop_entry(first_dir, identifier, program_in("/first/T.app"));
    EXPECT_EQ(registered_application(identifier), "/first/T.app");
    write_desktop_entry(data_home, identifier, program_in("/home/T.app"));
    EXPECT_EQ(registered_application(identifier), "/home/T.app");
    EXPECT_EQ(registered_application("com.brevant.other"), std::nullopt);
}

TEST_F(Registry, DefaultUserDataFolderIsUnderHome) {
    EnvironmentVariable unset("XDG_DATA_HOME", std::nullopt);
    write_desktop_entry(folder.path() / "home" / ".local" / "share", identifier, program_in("/home/T.app"));
    EXPECT_EQ(registered_application(identifier), "/home/T.app");
}

TEST_F(Registry, KnowsNoneWithoutABundleAboveTheProgramOrWithAnUnusableEntry) {
    // In turn: no .app folder above, no absolute path, an unclosed quote, a folder named only
    // .app, a path that climbs out to /bin/sh, and one that resolves to /opt/Other.app/L. The last
    // would have a bundle once resolved, yet none is expected, so resolving ".." must not lead to
    // an answer.
    const std::string unusable[] = {"/usr/bin/tessaryn",
                                    "tessaryn",
                                    "\"/broken",
                                    "/opt/.app/L",
                                    "/opt/Real.app/../../../bin/sh",
                                    "/opt/T.app/Contents/MacOS/../../../Other.app/L"};
    for (const auto& exec : unusable) {
        write_desktop_entry(data_home, identifier, exec);
        EXPECT_EQ(registered_application(identifier), std::nullopt) << exec;
    }
    // The first entry found shadows later ones, even when it is unusable.
    write_desktop_entry(first_dir, identifier, program_in("/first/T.app"));
    // The user's data folder still holds the loop's last entry.
    EXPECT_EQ(registered_application(identifier), std::nullopt);
    std::filesystem::remove(data_home / "applications" / (std::string(identifier) + ".desktop"));
    EXPECT_EQ(registered_application(identifier), "/first/T.app");
}

TEST_F(Registry, AHiddenEntryHidesTheSameEntryInLaterFolders) {
    write_desktop_entry(first_dir, identifier, program_in("/first/T.app"));
    // Unlike removing the file, which uncovers the entry in the next folder, a hidden entry ends
    // the search with no answer.
    write_file(data_home / "applications" / (std::string(identifier) + ".desktop"),
               "[Desktop Entry]\nType=Application\nExec=" + program_in("/home/T.app") + "\nHidden=true\n");
    EXPECT_EQ(registered_application(identifier), std::nullopt);
}

TEST_F(Registry, NearestBundleFolderWins) {
    write_desktop_entry(data_home, identifier, "/outer.app/inner.app/Contents/MacOS/L");
    EXPECT_EQ(registered_application(identifier), "/outer.app/inner.app");
    // Here inner lacks the .app ending, so the walk upwards goes on to outer.app, past the dot and
    // the doubled separator.
    write_desktop_entry(data_home, identifier, "/outer.app//inner/./Contents/MacOS/L");
    // Compared as strings, because path equality would overlook a doubled separator inside the
    // answer.
    EXPECT_EQ(registered_application(identifier)->string(), "/outer.app");
}

} // namespace

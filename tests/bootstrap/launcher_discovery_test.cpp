// Launcher discovery over real bundle folders and desktop entries (the candidates, each of the four
// conditions, the order) and the hand-off to a real launcher program through the main thread's queue.
#include "bootstrap/launcher_discovery.h"
#include "tests/bootstrap/serving_main_thread.h"
#include "tests/platform/bundle_fixture.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace {

using namespace quorvel_test;
using quorvel_bootstrap::first_installed_launcher;
using quorvel_bootstrap::installed_launcher;
using quorvel_bootstrap::is_installed_launcher;
using quorvel_bootstrap::launcher_candidates;
using quorvel_bootstrap::open_launcher;

constexpr const char* identifier = "com.brevant.tessaryn.launcher";
const std::filesystem::path system_bundle = "/Applications/Tessaryn.app";

// Discovery in this process, with its environment pointing at the test user's folders.
class Discovery : public testing::Test, protected UserFolders {
protected:
    Discovery() {
        for (const auto& [name, value] : environment())
            variables.push_back(std::make_unique<EnvironmentVariable>(name, value));
    }

    void register_bundle(const std::filesystem::path& bundle) {
        // The entry holds the program's path, not the bundle's. Discovery has to climb from
        // Contents/MacOS/QuorvelLauncher back to the bundle folder, and to remove the quotes that
        // protect spaces in the path.
        write_desktop_entry(data_dir, identifier,
                            "\"" + (bundle / "Contents/MacOS/QuorvelLauncher").string() + "\"");
    }

private:
    std::vector<std::unique_ptr<EnvironmentVariable>> variables;
};

TEST_F(Discovery, CandidatesAreTheUserFolderTheSystemFolderThenTheRegistry) {
    // No bundle has been created yet: the candidates are places to look, listed whether or not
    // anything is there.
    EXPECT_EQ(launcher_candidates(), (std::vector<std::filesystem::path>{user_bundle, system_bundle}));
    const auto elsewhere = root.path() / "Games" / "Tessaryn.app";
    register_bundle(elsewhere);
    EXPECT_EQ(launcher_candidates(),
              (std::vector<std::filesystem::path>{user_bundle, system_bundle, elsewhere}));
}

TEST_F(Discovery, EachConditionMustHold) {
    // BundleParts starts out complete and each row spoils one condition, so a refusal can be
    // traced to it.
    const std::pair<const char*, std::function<void(BundleParts&)>> failing[] = {
        {"other identifier", [](BundleParts& p) { p.identifier = "com.brevant.tessaryn.game"; }},
        {"identifier in other case", [](BundleParts& p) { p.identifier = "com.Brevant.tessaryn.launcher"; }},
        {"no identifier", [](BundleParts& p) { p.identifier.reset(); }},
        {"executable name in other case",
         [](BundleParts& p) {
             // Name and file change together, so the executable exists under the name the bundle
             // gives; what fails is the name's exact spelling.
             p.executable_name = "quorvelLauncher";
             p.executable_file = "quorvelLauncher";
         }},
        {"no executable name", [](BundleParts& p) { p.executable_name.reset(); }},
        {"executable missing", [](BundleParts& p) { p.executable_file.clear(); }},
        {"executable not executable",
         [](BundleParts& p) {
             p.permissions = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
         }},
        {"no version marker", [](BundleParts& p) { p.marker = false; }},
        {"executable a link out of the bundle",
         [](BundleParts& p) { p.link_to = "../../../QuorvelLauncher"; }},
    };
    for (const auto& [name, change] : failing) {
        const auto bundle = root.path() / name / "Tessaryn.app";
        // Made anew for each row, so one row's change does not carry over to the next.
        BundleParts parts;
        change(parts);
        make_bundle(bundle, parts);
        EXPECT_FALSE(is_installed_launcher(bundle)) << name;
    }
    EXPECT_FALSE(is_installed_launcher(root.path() / "Missing.app"));
    write_file(root.path() / "Broken.app" / "Contents" / "Info.plist", "<plist>");
    EXPECT_FALSE(is_installed_launcher(root.path() / "Broken.app"));

    // The untouched bundle has to pass in both encodings; without this, the refusals above could
    // all come from a fault in the fixture.
    for (const auto encoding : {PlistEncoding::Xml, PlistEncoding::Binary}) {
        const auto bundle =
            root.path() / (encoding == PlistEncoding::Xml ? "xml" : "binary") / "Tessaryn.app";
        make_bundle(bundle, {.encoding = encoding});
        EXPECT_TRUE(is_installed_launcher(bundle));
    }
    // A link that stays inside the bundle is the bundle's own program.
    make_bundle(root.path() / "linked" / "Tessaryn.app", {.link_to = "../Helpers/QuorvelLauncher"});
    // From Contents/MacOS the link leads to Contents/Helpers. The refused link above climbs three
    // levels, which ends beside Tessaryn.app.
    EXPECT_TRUE(is_installed_launcher(root.path() / "linked" / "Tessaryn.app"));
}

TEST_F(Discovery, TheExecutableIsTheOneTheBundleNames) {
    // A file that is executable but not under the bundle's own executable name does not count.
    make_bundle(user_bundle, {.executable_file = "Launcher"});
    EXPECT_FALSE(is_installed_launcher(user_bundle));
}

TEST_F(Discovery, FirstCompleteCandidateWinsAsBuilt) {
    const auto incomplete = root.path() / "a" / "Tessaryn.app";
    // The "." makes the path differ from its normalised form, which the comparison of native()
    // below relies on: the candidate must come back character for character.
    const auto complete = root.path() / "b" / "." / "Tessaryn.app";
    const auto also_complete = root.path() / "c" / "Tessaryn.app";
    make_bundle(incomplete, {.marker = false});
    make_bundle(complete);
    make_bundle(also_complete);
    const auto found = first_installed_launcher({incomplete, complete, also_complete});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->native(), complete.native());
    // Both are complete, so the order of the list decides.
    EXPECT_EQ(first_installed_launcher({also_complete, complete}), also_complete);
    EXPECT_EQ(first_installed_launcher({incomplete}), std::nullopt);
    EXPECT_EQ(first_installed_launcher({}), std::nullopt);
}

TEST_F(Discovery, FindsTheUserBundleOrTheRegisteredOneOrNothing) {
    // The system folder comes before the registry among the candidates, so a launcher there would
    // win over the registered bundle and fail the test.
    if (is_installed_launcher(system_bundle))
        GTEST_SKIP() << "a launcher is installed in /Applications on this machine";
    EXPECT_EQ(installed_launcher(), std::nullopt);

    const auto elsewhere = root.path() / "Games" / "Tessaryn.app";
    make_bundle(elsewhere, {.encoding = PlistEncoding::Binary});
    register_bundle(elsewhere);
    EXPECT_EQ(installed_launcher(), elsewhere);

    // A user bundle that fails a condition does not hide the registered one.
    make_bundle(user_bundle, {.executable_name = "QuorvelLauncher2"});
    EXPECT_EQ(installed_launcher(), elsewhere);
    make_bundle(user_bundle);
    // The user folder is first in the list, so its bundle wins as soon as it is complete.
    EXPECT_EQ(installed_launcher(), user_bundle);
}

// open_launcher hands over through the main thread's queue, so something has to serve that queue
// while it runs. The result is the failure's message, or nothing.
std::optional<std::string> open_while_serving(const std::filesystem::path& bundle) {
    return run_while_serving([&] { open_launcher(bundle); });
}

TEST_F(Discovery, OpenLauncherReturnsOnceTheLauncherRuns) {
    const auto report = root.path() / "report";
    // A FIFO replaces polling: the script's redirection blocks until this test opens the other
    // end. Since that happens after open_launcher has returned, the call must not wait for the
    // launcher to exit, or both would hang.
    ASSERT_EQ(mkfifo(report.c_str(), 0600), 0);
    make_bundle(user_bundle, {.script = "#!/bin/sh\necho \"$0\" > '" + report.string() + "'\n"});
    EXPECT_EQ(open_while_serving(user_bundle), std::nullopt);
    std::ifstream stream(report);
    std::string started;
    std::getline(stream, started);
    // $0 is the path the script was started by, so this shows that the program inside the bundle
    // ran, under its full path.
    EXPECT_EQ(started, (user_bundle / "Contents" / "MacOS" / "QuorvelLauncher").string());
}

TEST_F(Discovery, OpenLauncherFailsWithTheMessageWhenNothingStarts) {
    const std::string message = "The system could not open the launcher or installer. Please try again.";
    const auto not_executable = root.path() / "a" / "Tessaryn.app";
    make_bundle(not_executable, {.permissions = std::filesystem::perms::owner_read});
    const auto broken_interpreter = root.path() / "b" / "Tessaryn.app";
    make_bundle(broken_interpreter, {.script = "#!/nonexistent/interpreter\n"});
    const auto no_executable_name = root.path() / "c" / "Tessaryn.app";
    make_bundle(no_executable_name, {.executable_name = std::nullopt});
    // No permission to execute, a missing interpreter, no program name in the plist and no bundle
    // at all give the same message. The interpreter case comes to light just when the program is
    // started, as the file itself looks executable.
    for (const auto& bundle :
         {not_executable, broken_interpreter, no_executable_name, root.path() / "Missing.app"})
        EXPECT_EQ(open_while_serving(bundle), message) << bundle;
}

} // namespace

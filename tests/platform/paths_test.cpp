// The user's folders from the environment with their fall-backs, and where the resources of an executable
// lie.
#include "platform/paths.h"
#include "tests/platform/bundle_fixture.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

using namespace quorvel_test;
using quorvel_ui::caches_folder;
using quorvel_ui::home_folder;

TEST(HomeFolder, ComesFromHomeElseThePasswordDatabase) {
    {
        // The block puts HOME back as it was before the fall-back cases set it in turn.
        EnvironmentVariable home("HOME", "/srv/player");
        EXPECT_EQ(home_folder(), "/srv/player");
    }
    // The effective user's entry supplies the expected fall-back, so the test does not depend on
    // who runs it.
    const passwd* entry = getpwuid(geteuid());
    ASSERT_NE(entry, nullptr);
    // A relative HOME counts as none, as a relative XDG variable does.
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("player"),
          std::optional<std::string>("./home/player")}) {
        // No value removes HOME, while "" leaves it set but empty; both must fall back, as must
        // the two relative paths.
        EnvironmentVariable home("HOME", value);
        EXPECT_EQ(home_folder(), entry->pw_dir);
    }
}

TEST(CachesFolder, ComesFromXdgCacheHomeElseTheHomeFolder) {
    // A fixed HOME makes the fall-back predictable: without a usable XDG_CACHE_HOME the answer is
    // /srv/player/.cache.
    EnvironmentVariable home("HOME", "/srv/player");
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {"/var/cache/player", "/var/cache/player"},
        {std::nullopt, "/srv/player/.cache"},
        {"", "/srv/player/.cache"},
        {"relative/cache", "/srv/player/.cache"}, // only absolute paths count
    };
    for (const auto& [value, expected] : cases) {
        EnvironmentVariable caches("XDG_CACHE_HOME", value);
        EXPECT_EQ(caches_folder(), expected) << value.value_or("(unset)");
    }
}

TEST(ResourcesFolder, IsTheBundleResourcesOrTheExecutablesFolder) {
    using quorvel_ui::resources_folder_for;
    // Only the first path has the full shape: a folder ending in .app, then Contents, then MacOS.
    // The others have no bundle folders at all, no .app ending, Other in place of MacOS, or no
    // Contents, and each gives the executable's own folder.
    const std::pair<std::string, std::string> cases[] = {
        {"/opt/Tessaryn Bootstrap.app/Contents/MacOS/QuorvelBootstrap",
         "/opt/Tessaryn Bootstrap.app/Contents/Resources"},
        {"/opt/bin/QuorvelBootstrap", "/opt/bin"},
        {"/opt/Bootstrap/Contents/MacOS/QuorvelBootstrap", "/opt/Bootstrap/Contents/MacOS"},
        {"/opt/B.app/Contents/Other/QuorvelBootstrap", "/opt/B.app/Contents/Other"},
        {"/opt/B.app/MacOS/QuorvelBootstrap", "/opt/B.app/MacOS"},
    };
    for (const auto& [executable, expected] : cases)
        EXPECT_EQ(resources_folder_for(executable), expected) << executable;
    // The form without an argument is checked against the running test program, which must itself
    // lie outside a bundle for this to hold.
    EXPECT_EQ(quorvel_ui::resources_folder(), std::filesystem::read_symlink("/proc/self/exe").parent_path());
}

} // namespace

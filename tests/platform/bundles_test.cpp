// Reading real bundle folders: what Info.plist gives in both encodings, and which files count as executable.
#include "platform/bundles.h"
#include "tests/platform/bundle_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace quorvel_test;
using quorvel_ui::is_executable_file;
using quorvel_ui::read_bundle;

TEST(ReadBundle, GivesIdentifierExecutableNameAndPathInBothEncodings) {
    for (const auto encoding : {PlistEncoding::Xml, PlistEncoding::Binary}) {
        // Each encoding gets its own folder, so the second pass cannot read the Info.plist left by
        // the first.
        TemporaryFolder folder;
        const auto bundle = folder.path() / "Tessaryn.app";
        // Only the encoding differs from the BundleParts defaults; the identifier and executable
        // name expected below are those defaults.
        make_bundle(bundle, {.encoding = encoding});
        const auto info = read_bundle(bundle);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->identifier, "com.brevant.tessaryn.launcher");
        EXPECT_EQ(info->executable_name, "QuorvelLauncher");
        EXPECT_EQ(info->executable, bundle / "Contents" / "MacOS" / "QuorvelLauncher");
    }
}

TEST(ReadBundle, MissingOrWronglyTypedKeysReadAsEmpty) {
    TemporaryFolder folder;
    const auto bundle = folder.path() / "Tessaryn.app";
    // Only Info.plist is written, not a whole bundle: the identifier has the wrong type and
    // CFBundleExecutable is absent, while the dictionary itself stays readable.
    write_plist(bundle / "Contents" / "Info.plist",
                {{"CFBundleIdentifier", std::uint64_t{7}}, {"CFBundleName", std::string("Tessaryn")}},
                PlistEncoding::Xml);
    const auto info = read_bundle(bundle);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->identifier, "");
    EXPECT_EQ(info->executable_name, "");
    // With no executable name the path stays empty too, instead of naming the Contents/MacOS
    // folder.
    EXPECT_EQ(info->executable, "");
}

TEST(ReadBundle, NoReadableInfoPlistIsNoBundle) {
    TemporaryFolder folder;
    EXPECT_EQ(read_bundle(folder.path() / "Missing.app"), std::nullopt);
    write_file(folder.path() / "Broken.app" / "Contents" / "Info.plist", "not a property list");
    EXPECT_EQ(read_bundle(folder.path() / "Broken.app"), std::nullopt);
    // This list is well formed, so its root alone gets it refused: an array where a dictionary is
    // needed.
    write_plist_array(folder.path() / "Array.app" / "Contents" / "Info.plist", {"x"}, PlistEncoding::Binary);
    EXPECT_EQ(read_bundle(folder.path() / "Array.app"), std::nullopt);
}

TEST(IsExecutableFile, OnlyRegularFilesWithExecutePermission) {
    TemporaryFolder folder;
    const auto runnable = folder.path() / "runnable";
    const auto plain = folder.path() / "plain";
    write_file(runnable, "#!/bin/sh\n", executable_permissions);
    // The same text as `runnable`, but write_file defaults to owner read and write, so only the
    // execute permission differs.
    write_file(plain, "#!/bin/sh\n");
    std::filesystem::create_symlink(runnable, folder.path() / "link");
    EXPECT_TRUE(is_executable_file(runnable));
    EXPECT_TRUE(is_executable_file(folder.path() / "link"));
    EXPECT_FALSE(is_executable_file(plain));
    // A folder normally has execute permission as well, meaning search, so the permission bits
    // alone would accept it.
    EXPECT_FALSE(is_executable_file(folder.path()));
    EXPECT_FALSE(is_executable_file(folder.path() / "missing"));
    EXPECT_FALSE(is_executable_file(""));
}

} // namespace

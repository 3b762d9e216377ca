// bootstrap.plist read from real files in both encodings: its keys, wrong types as missing, the
// files that mean no configuration at all, and the file the release script (scripts/make-bootstrap-plist)
// writes.
#include "bootstrap/configuration.h"
#include "tests/platform/bundle_fixture.h"
#include "tests/support/file_digests.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using namespace quorvel_test;
using quorvel_bootstrap::read_configuration;

// Sixty-four lowercase hex characters. No test compares it with hashed content, so just its form
// matters; the NUL test depends on its exact length.
const std::string digest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

class Configuration : public testing::TestWithParam<PlistEncoding> {
protected:
    TemporaryFolder folder;
    // Members initialise in declaration order, so folder has to stay above file, which takes its
    // path.
    std::filesystem::path file = folder.path() / "bootstrap.plist";
};

TEST_P(Configuration, ReadsItsKeysAndIgnoresOthers) {
    const std::vector<std::string> mirrors{"https://mirror-a.example/Tessaryn-1.0.pkg",
                                           "https://mirror-b.example/Tessaryn-1.0.pkg"};
    // 4000000000 fits in 32 unsigned bits but is above the signed limit of 2147483647, so a reader
    // that narrows to a signed int fails the size check below.
    write_plist(file,
                {{"InstallerUrl", std::string("https://downloads.tessaryn.example/Tessaryn-1.0.pkg")},
                 {"InstallerMirrors", mirrors},
                 {"InstallerSha256", digest},
                 {"InstallerBytes", std::uint64_t{1500000000}},
                 {"InstalledBytes", std::uint64_t{4000000000}},
                 {"Unrelated", std::string("ignored")}},
                GetParam());
    const auto configuration = read_configuration(file);
    ASSERT_TRUE(configuration);
    EXPECT_EQ(configuration->installer_url, "https://downloads.tessaryn.example/Tessaryn-1.0.pkg");
    EXPECT_EQ(configuration->installer_sha256, digest);
    EXPECT_EQ(configuration->installer_bytes, 1500000000u);
    EXPECT_EQ(configuration->installed_bytes, 4000000000u);
    EXPECT_EQ(configuration->installer_mirrors, mirrors);
}

// Four keys hold a value of the wrong type and InstalledBytes is left out; both cases must give an
// empty or zero field. The text "1500000000" must not be parsed into a number, nor a single string
// turned into a list of one mirror.
TEST_P(Configuration, WrongTypesAndMissingKeysReadAsEmptyOrZero) {
    write_plist(file,
                {{"InstallerUrl", std::uint64_t{443}},
                 {"InstallerMirrors", std::string("https://mirror-a.example/Tessaryn-1.0.pkg")},
                 {"InstallerSha256", std::vector<std::string>{digest}},
                 {"InstallerBytes", std::string("1500000000")}},
                GetParam());
    const auto configuration = read_configuration(file);
    // A dictionary root is enough for a configuration to exist. Its fields are judged later: the
    // install workflow reports an empty address or a zero size with its own message.
    ASSERT_TRUE(configuration);
    EXPECT_EQ(configuration->installer_url, "");
    EXPECT_EQ(configuration->installer_sha256, "");
    EXPECT_EQ(configuration->installer_bytes, 0u);
    EXPECT_EQ(configuration->installed_bytes, 0u);
    EXPECT_TRUE(configuration->installer_mirrors.empty());
}

TEST_P(Configuration, ARootThatIsNotADictionaryIsNoConfiguration) {
    write_plist_array(file, {"InstallerUrl", "https://downloads.tessaryn.example/Tessaryn-1.0.pkg"},
                      GetParam());
    EXPECT_EQ(read_configuration(file), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Encodings, Configuration,
                         testing::Values(PlistEncoding::Xml, PlistEncoding::Binary));

TEST(ConfigurationFile, MissingOrUnreadableIsNoConfiguration) {
    TemporaryFolder folder;
    EXPECT_EQ(read_configuration(folder.path() / "bootstrap.plist"), std::nullopt);
    std::filesystem::create_directory(folder.path() / "bootstrap.plist");
    EXPECT_EQ(read_configuration(folder.path() / "bootstrap.plist"), std::nullopt);
    // The text breaks off inside the address. The key before it is complete, yet the half-read
    // value must not come back as a configuration.
    write_file(folder.path() / "broken.plist", "<plist><dict><key>InstallerUrl</key><string>https://x");
    EXPECT_EQ(read_configuration(folder.path() / "broken.plist"), std::nullopt);
}

TEST(ConfigurationFile, ADigestFollowedByANulByteIsNotSixtyFourCharacters) {
    TemporaryFolder folder;
    BinaryPlist plist;
    // Adding '\0' to the std::string gives 65 characters. The file is assembled as a binary plist,
    // whose strings carry a length and so can hold a NUL.
    plist.set_root(plist.dictionary({{plist.ascii("InstallerSha256"), plist.ascii(digest + '\0')}}));
    write_file(folder.path() / "bootstrap.plist", plist.bytes());
    const auto configuration = read_configuration(folder.path() / "bootstrap.plist");
    ASSERT_TRUE(configuration);
    // The comparison covers all 65 characters. A reader that went through a C string would stop at
    // the NUL, return the 64 before it and make a damaged digest look well formed.
    EXPECT_EQ(configuration->installer_sha256, digest + '\0');
}

TEST(ConfigurationFile, AMirrorThatIsNotAStringReadsAsAnEmptyAddress) {
    TemporaryFolder folder;
    BinaryPlist plist;
    plist.set_root(plist.dictionary(
        {{plist.ascii("InstallerMirrors"), plist.array({plist.ascii("https://a.example/p"), plist.integer(7)})}}));
    write_file(folder.path() / "bootstrap.plist", plist.bytes());
    const auto configuration = read_configuration(folder.path() / "bootstrap.plist");
    ASSERT_TRUE(configuration);
    // The integer keeps its place as "" instead of being dropped, so the list still has two
    // entries. The workflow refuses a release with an empty mirror address, which makes the
    // mistake show.
    EXPECT_EQ(configuration->installer_mirrors, (std::vector<std::string>{"https://a.example/p", ""}));
}

TEST(ConfigurationFile, ReadsWhatTheReleaseScriptWrites) {
    const TemporaryFolder folder;
    const std::string package = "#!/bin/sh\nexit 0\n";
    write_file(folder.path() / "Tessaryn-1.0.pkg", package);
    // The single quotes keep spaces in the paths from splitting the shell's arguments.
    // QUORVEL_SOURCE_DIR must expand to a string literal to join its neighbours.
    const std::string command = "python3 '" QUORVEL_SOURCE_DIR
                                "/scripts/make-bootstrap-plist' --installer '" +
                                (folder.path() / "Tessaryn-1.0.pkg").string() +
                                "' --url https://downloads.tessaryn.example/Tessaryn-1.0.pkg"
                                " --mirror https://mirror.tessaryn.example/Tessaryn-1.0.pkg"
                                " --installed-bytes 4000000000 --output '" +
                                (folder.path() / "bootstrap.plist").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const auto configuration = read_configuration(folder.path() / "bootstrap.plist");
    ASSERT_TRUE(configuration);
    EXPECT_EQ(configuration->installer_url, "https://downloads.tessaryn.example/Tessaryn-1.0.pkg");
    // Digest and size are not among the arguments, so the script has to take them from the package
    // file itself; here that is 17 bytes.
    EXPECT_EQ(configuration->installer_sha256, sha256_hex(package));
    EXPECT_EQ(configuration->installer_bytes, package.size());
    EXPECT_EQ(configuration->installed_bytes, 4000000000u);
    EXPECT_EQ(configuration->installer_mirrors,
              std::vector<std::string>{"https://mirror.tessaryn.example/Tessaryn-1.0.pkg"});
}

} // namespace

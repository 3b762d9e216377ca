// Property lists in both encodings read from real files: the types kept, the roots and files refused.
#include "platform/property_list.h"
#include "tests/platform/bundle_fixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

using namespace quorvel_test;
using quorvel_ui::PropertyList;

class PropertyListFile : public testing::TestWithParam<PlistEncoding> {
protected:
    TemporaryFolder folder;
    std::filesystem::path file = folder.path() / "settings.plist";
};

TEST_P(PropertyListFile, KeepsStringsAndIntegersAndOnlyThoseTypes) {
    write_plist(file,
                {{"Name", std::string("Tessaryn \xC3\xA9")},
                 {"Size", std::uint64_t{4000000000}},
                 {"Largest", std::uint64_t{18446744073709551615u}},
                 {"Flag", true},
                 {"List", std::vector<std::string>{"a", "b"}}},
                GetParam());
    const auto list = PropertyList::read(file);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->string("Name"), "Tessaryn \xC3\xA9");
    EXPECT_EQ(list->integer("Size"), 4000000000u);
    EXPECT_EQ(list->integer("Largest"), 18446744073709551615u);
    // A value of another type reads as absent, whichever type was asked for.
    EXPECT_EQ(list->string("Size"), std::nullopt);
    EXPECT_EQ(list->integer("Name"), std::nullopt);
    EXPECT_EQ(list->integer("Flag"), std::nullopt);
    EXPECT_EQ(list->string("List"), std::nullopt);
    EXPECT_EQ(list->string("Missing"), std::nullopt);
    // Keys are exact.
    EXPECT_EQ(list->string("name"), std::nullopt);
}

TEST_P(PropertyListFile, RefusesARootThatIsNotADictionary) {
    write_plist_array(file, {"InstallerUrl"}, GetParam());
    EXPECT_FALSE(PropertyList::read(file));
}

INSTANTIATE_TEST_SUITE_P(Encodings, PropertyListFile,
                         testing::Values(PlistEncoding::Xml, PlistEncoding::Binary));

TEST(PropertyListFile, MissingUnreadableOrBrokenFilesGiveNothing) {
    TemporaryFolder folder;
    EXPECT_FALSE(PropertyList::read(folder.path() / "missing.plist"));
    EXPECT_FALSE(PropertyList::read(folder.path())); // a folder
    const std::pair<const char*, std::string> broken[] = {
        {"empty", ""},
        {"text", "InstallerUrl = https://example.invalid/"},
        {"cut", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>A</key>"},
        {"binary header only", std::string("bplist00\x00\x01\x02", 11)},
    };
    for (const auto& [name, bytes] : broken) {
        write_file(folder.path() / name, bytes);
        EXPECT_FALSE(PropertyList::read(folder.path() / name)) << name;
    }
}

TEST(PropertyListFile, AKeyHoldingANulByteIsHarmless) {
    TemporaryFolder folder;
    const auto file = folder.path() / "Info.plist";
    write_plist(file, {{"CFBundleIdentifieZ", std::string("com.brevant.other")}, {"Size", std::uint64_t{7}}},
                PlistEncoding::Binary);
    std::string bytes;
    {
        std::ifstream stream(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(stream), {});
    }
    // The binary encoding keeps the key's bytes as they are, so a NUL can stand in for its last letter.
    const auto at = bytes.find("CFBundleIdentifieZ");
    ASSERT_NE(at, std::string::npos);
    bytes[at + 17] = '\0';
    write_file(file, bytes);
    const auto list = PropertyList::read(file);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->string("CFBundleIdentifier"), std::nullopt);
    EXPECT_EQ(list->integer("Size"), 7u);
}

} // namespace

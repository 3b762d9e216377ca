// Property lists in both encodings read from real files: the types kept, the roots and files refused.
#include "platform/property_list.h"
#include "tests/platform/bundle_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace quorvel_test;
using quorvel_ui::integer_property;
using quorvel_ui::read_property_list;
using quorvel_ui::string_property;

class PropertyList : public testing::TestWithParam<PlistEncoding> {
protected:
    TemporaryFolder folder;
    std::filesystem::path file = folder.path() / "settings.plist";
};

TEST_P(PropertyList, KeepsStringsAndIntegersAndOnlyThoseTypes) {
    write_plist(file,
                {{"Name", std::string("Tessaryn \xC3\xA9")},
                 {"Size", std::uint64_t{4000000000}},
                 {"Largest", std::uint64_t{18446744073709551615u}},
                 {"Flag", true},
                 {"List", std::vector<std::string>{"a", "b"}}},
                GetParam());
    const auto dictionary = read_property_list(file);
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(string_property(*dictionary, "Name"), "Tessaryn \xC3\xA9");
    EXPECT_EQ(integer_property(*dictionary, "Size"), 4000000000u);
    EXPECT_EQ(integer_property(*dictionary, "Largest"), 18446744073709551615u);
    // A value of another type reads as absent, whichever type was asked for.
    EXPECT_EQ(string_property(*dictionary, "Size"), std::nullopt);
    EXPECT_EQ(integer_property(*dictionary, "Name"), std::nullopt);
    EXPECT_EQ(integer_property(*dictionary, "Flag"), std::nullopt);
    EXPECT_EQ(string_property(*dictionary, "List"), std::nullopt);
    EXPECT_EQ(string_property(*dictionary, "Missing"), std::nullopt);
    // Keys are exact.
    EXPECT_EQ(string_property(*dictionary, "name"), std::nullopt);
}

TEST_P(PropertyList, RefusesARootThatIsNotADictionary) {
    write_plist_array(file, {"InstallerUrl"}, GetParam());
    EXPECT_EQ(read_property_list(file), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Encodings, PropertyList, testing::Values(PlistEncoding::Xml, PlistEncoding::Binary));

TEST(PropertyListFile, MissingUnreadableOrBrokenFilesGiveNothing) {
    TemporaryFolder folder;
    EXPECT_EQ(read_property_list(folder.path() / "missing.plist"), std::nullopt);
    EXPECT_EQ(read_property_list(folder.path()), std::nullopt); // a folder
    write_file(folder.path() / "empty.plist", "");
    EXPECT_EQ(read_property_list(folder.path() / "empty.plist"), std::nullopt);
    write_file(folder.path() / "text.plist", "InstallerUrl = https://example.invalid/");
    EXPECT_EQ(read_property_list(folder.path() / "text.plist"), std::nullopt);
    write_file(folder.path() / "cut.plist",
               "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>A</key>");
    EXPECT_EQ(read_property_list(folder.path() / "cut.plist"), std::nullopt);
    write_file(folder.path() / "bplist.plist", std::string("bplist00\x00\x01\x02", 11));
    EXPECT_EQ(read_property_list(folder.path() / "bplist.plist"), std::nullopt);
}

} // namespace

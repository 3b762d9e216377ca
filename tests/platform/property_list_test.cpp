// Property lists in both encodings read from real files: the types kept, the roots and files refused, hostile
// nesting and NUL bytes made at test time.
#include "platform/property_list.h"
#include "tests/platform/bundle_fixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

using namespace quorvel_test;
using quorvel_ui::PropertyList;

// Checks what PropertyList accepts and returns, through read for files and parse for bytes in
// memory. The TEST_P cases run once for each encoding, on a fresh file in the fixture's temporary
// folder, while the plain TEST cases run once and bring their own input. Well-formed lists come
// from the fixture's libplist writers; broken or unusual ones are built with BinaryPlist or as XML
// text. Many accepted lists also carry a plain integer, read back to show that the rest of the
// list survived the odd part.
class PropertyListFile : public testing::TestWithParam<PlistEncoding> {
protected:
    TemporaryFolder folder;
    // Uses folder, so it must stay declared after it.
    std::filesystem::path file = folder.path() / "settings.plist";
};

TEST_P(PropertyListFile, KeepsStringsIntegersAndStringArraysAndOnlyThoseTypes) {
    // The values sit at the edges: a name with a two-byte UTF-8 letter, a size too large for a
    // signed 32-bit integer, and the largest unsigned 64-bit integer.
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
    EXPECT_EQ(list->strings("List"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(list->strings("Name"), std::nullopt);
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
    // The explicit length of 11 keeps the NUL and the two bytes after it; a bare literal would end
    // after the eight header bytes.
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
    // Going on without a match would be wrong in silence: npos + 17 wraps round to 16, a valid
    // index of some other byte.
    ASSERT_NE(at, std::string::npos);
    // Index 17 is the last of the key's 18 letters. Overwriting it leaves the length as it was, so
    // the file's offsets still hold.
    bytes[at + 17] = '\0';
    write_file(file, bytes);
    const auto list = PropertyList::read(file);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->string("CFBundleIdentifier"), std::nullopt);
    EXPECT_EQ(list->integer("Size"), 7u);
}

TEST_P(PropertyListFile, RefusesNestingBeyondThirtyTwoLevels) {
    // The root dictionary is one level. Hundreds of thousands of levels once exhausted the stack.
    const std::pair<std::size_t, bool> cases[] = {
        {1, true}, {31, true}, {32, false}, {100000, false}, {270000, false}};
    for (const auto& [arrays, accepted] : cases) {
        // The 270000 case runs for XML only. The limit itself lies between the second and third
        // cases: 31 arrays and the root make 32 levels, 32 arrays make 33.
        if (GetParam() == PlistEncoding::Binary && arrays > 100000)
            continue;
        write_file(file, deeply_nested_plist(arrays, GetParam()));
        const auto list = PropertyList::read(file);
        EXPECT_EQ(list.has_value(), accepted) << arrays << " arrays";
    }
}

TEST(BinaryPropertyList, StringsKeepEveryByte) {
    // A NUL byte does not end a string: neither value below is what a shorter key or check would take it for.
    const std::string identifier = "com.brevant.tessaryn.launcher";
    const std::string digest(64, 'a');
    // Built by hand because write_plist cuts strings at a NUL byte. The explicit lengths below
    // count the NUL: 5 for the value's tail, and 19 for the 18-letter key and its NUL. That key
    // must not answer to the name without it.
    BinaryPlist plist;
    plist.set_root(plist.dictionary({
        {plist.ascii("CFBundleIdentifier"), plist.ascii(identifier + std::string("\0junk", 5))},
        {plist.ascii("InstallerSha256"), plist.ascii(digest + '\0')},
        {plist.ascii(std::string("CFBundleExecutable\0", 19)), plist.ascii("QuorvelLauncher")},
        {plist.ascii("InstallerBytes"), plist.integer(7)},
    }));
    const auto list = PropertyList::parse(plist.bytes());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->string("CFBundleIdentifier"), identifier + std::string("\0junk", 5));
    EXPECT_EQ(list->string("InstallerSha256"), digest + '\0');
    EXPECT_EQ(list->string("CFBundleExecutable"), std::nullopt);
    EXPECT_EQ(list->integer("InstallerBytes"), 7u);
}

TEST(XmlPropertyList, ANulByteMakesTheFileBroken) {
    for (const std::string& nul : {std::string("\0", 1), std::string("&#0;")}) {
        const std::string text =
            "<plist><dict><key>CFBundleIdentifier</key><string>com.brevant.tessaryn.launcher" + nul +
            "junk</string></dict></plist>";
        EXPECT_FALSE(PropertyList::parse(text)) << nul.size();
    }
    EXPECT_FALSE(PropertyList::parse(std::string("<plist><dict><key>InstallerUrl\0x</key><string>a</string>"
                                                 "</dict></plist>",
                                                 62)));
}

TEST(BinaryPropertyList, RefusesEveryMalformedStructure) {
    // Each case changes one thing in a well-formed list whose root dictionary maps "A" to "b".
    const auto build = [](auto change) {
        // The key is object 0 and the value object 1, so whatever a case adds starts at index 2.
        // Each case must set a root, as the default, object 0, is a string.
        BinaryPlist plist;
        const auto key = plist.ascii("A");
        const auto value = plist.ascii("b");
        change(plist, key, value);
        return plist.bytes();
    };
    const auto root = [](BinaryPlist& plist, std::uint32_t key, std::uint32_t value) {
        plist.set_root(plist.dictionary({{key, value}}));
    };
    const std::string valid = build(root);
    // Shows that the unchanged list is accepted, so that a refusal below comes from the change and
    // not from the builder.
    ASSERT_TRUE(PropertyList::parse(valid));
    const std::pair<const char*, std::string> cases[] = {
        {"cut short", valid.substr(0, valid.size() - 1)},
        {"root beyond the objects", build([](BinaryPlist& plist, std::uint32_t key, std::uint32_t value) {
             plist.dictionary({{key, value}});
             plist.set_root(7);
         })},
        {"reference to no object", build([](BinaryPlist& plist, std::uint32_t key, std::uint32_t) {
             plist.set_root(plist.dictionary({{key, 99}}));
         })},
        {"unknown type", build([](BinaryPlist& plist, std::uint32_t key, std::uint32_t) {
             plist.set_root(plist.dictionary({{key, plist.raw("\x70")}}));
         })},
        {"key not a string", build([](BinaryPlist& plist, std::uint32_t, std::uint32_t value) {
             plist.set_root(plist.dictionary({{plist.integer(1), value}}));
         })},
        {"string longer than the file", build([](BinaryPlist& plist, std::uint32_t key, std::uint32_t) {
             // 5F announces a length that follows and 13 an eight-byte integer, here 2^63 - 1.
             // Adding an offset to it can overflow, so a careless bounds check might let it
             // through.
             plist.set_root(plist.dictionary(
                 {{key, plist.raw(std::string("\x5F\x13\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 10))}}));
         })},
        {"array holding itself", build([](BinaryPlist& plist, std::uint32_t key, std::uint32_t) {
             const auto self = plist.raw("\xA1" + BinaryPlist::reference(3));
             plist.set_root(plist.dictionary({{key, self}}));
         })},
        {"arrays holding each other", build([](BinaryPlist& plist, std::uint32_t key, std::uint32_t) {
             // The first array is object 2 and refers to object 3 before that exists; the next raw
             // call creates it, pointing back to 2.
             const auto first = plist.raw("\xA1" + BinaryPlist::reference(3));
             plist.raw("\xA1" + BinaryPlist::reference(first));
             plist.set_root(plist.dictionary({{key, first}}));
         })},
        {"lone UTF-16 surrogate", build([](BinaryPlist& plist, std::uint32_t key, std::uint32_t) {
             // Marker 61 is a UTF-16 string of one unit, here D800, which means nothing without a
             // second half. The length of 3 keeps the final zero byte.
             plist.set_root(plist.dictionary({{key, plist.raw(std::string("\x61\xD8\x00", 3))}}));
         })},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE(PropertyList::parse(bytes)) << name;
}

TEST(BinaryPropertyList, SharedObjectsAreCheckedOnce) {
    // Thirty arrays, each holding the next twice: 2^30 paths, thirty-one objects.
    BinaryPlist plist;
    // With the root this makes 31 levels, within the limit of 32, so depth is no ground for
    // refusal. Walking every path would visit arrays 1 + 2 + 4 + ... + 2^29 = 2^30 - 1 times.
    std::uint32_t inner = plist.array({});
    for (int i = 1; i < 30; ++i)
        inner = plist.array({inner, inner});
    plist.set_root(
        plist.dictionary({{plist.ascii("Shared"), inner}, {plist.ascii("Size"), plist.integer(9)}}));
    const auto list = PropertyList::parse(plist.bytes());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->integer("Size"), 9u);
}

// A dictionary whose "Deep" key holds `value`, the way libplist reads XML.
std::string xml_plist(const std::string& value) {
    // The value must leave the dictionary alternating between keys and values, since the "Size"
    // entry follows it directly.
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist "
           "version=\"1.0\"><dict><key>Deep</key>" +
           value + "<key>Size</key><integer>9</integer></dict></plist>\n";
}

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

TEST(XmlPropertyList, CountsArraysWhereverLibplistReadsThem) {
    // Each case nests forty levels under the root but tempts a simple scan to miss them. Stopping
    // at the first "/>" would take every quoted tag for an empty array, and looking for the next
    // "?>" after "<?>" would skip all the arrays up to the one inside the key.
    const std::pair<const char*, std::string> refused[] = {
        {"a quoted '/>' in each tag", repeated("<array x=\"/>\">", 40) + repeated("</array>", 40)},
        {"tags spread over lines", repeated("<array\n>", 40) + repeated("</array\n>", 40)},
        {"dictionaries", repeated("<dict><key>k</key>", 40) + repeated("</dict>", 40)},
        {"after an instruction that ends where it starts",
         "<?>" + repeated("<array>", 40) + "<true/>" + repeated("</array>", 40) + "<key>x?></key><true/>"},
    };
    for (const auto& [name, value] : refused)
        EXPECT_FALSE(PropertyList::parse(xml_plist(value))) << name;
    // The opposite mistake, counting too much: the first case reaches exactly 32 levels with the
    // root, arrays in comments and character data are only text, and the eighty empty arrays close
    // at once, so that case is three levels deep.
    const std::pair<const char*, std::string> accepted[] = {
        {"thirty-one levels with quoted '/>'", repeated("<array x=\"/>\">", 31) + repeated("</array>", 31)},
        {"arrays in a comment", "<!--" + repeated("<array>", 40) + "--><true/>"},
        {"arrays in character data", "<string><![CDATA[" + repeated("<array>", 40) + "]]></string>"},
        {"empty arrays side by side", "<array>" + repeated("<array/><array />", 40) + "</array>"},
    };
    for (const auto& [name, value] : accepted) {
        const auto list = PropertyList::parse(xml_plist(value));
        // Ends the whole test at the first refusal, before an empty result is dereferenced.
        ASSERT_TRUE(list) << name;
        EXPECT_EQ(list->integer("Size"), 9u) << name;
    }
}

} // namespace

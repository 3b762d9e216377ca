// Strict UTF-8 conversions: accepted forms, every class of malformed input, and the exact error texts.
#include "ui/utf8.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using quorvel_ui::from_utf8;
using quorvel_ui::to_utf8;

// Checks both directions of the conversion against exact bytes and exact wide strings, with
// bytes() building the UTF-8 side from plain values. Malformed input must raise std::range_error
// with a fixed text that differs by direction. The last test joins the two conversions.
std::string bytes(std::initializer_list<unsigned char> list) {
    return std::string(list.begin(), list.end());
}

TEST(FromUtf8, DecodesEveryLengthInShortestForm) {
    // The pair C3 A9 carries the bits 00011 and 101001, which join to 0xE9.
    EXPECT_EQ(from_utf8(bytes({0x63, 0x61, 0x66, 0xC3, 0xA9})), std::wstring(L"caf\u00e9"));
    EXPECT_EQ(from_utf8(bytes({0xE2, 0x82, 0xAC})), std::wstring(1, wchar_t(0x20AC)));
    // One wchar_t is expected for a code point above U+FFFF, so these cases need a wchar_t wider
    // than 16 bits.
    EXPECT_EQ(from_utf8(bytes({0xF0, 0x9F, 0x98, 0x80})), std::wstring(1, wchar_t(0x1F600)));
    EXPECT_EQ(from_utf8(bytes({0xF4, 0x8F, 0xBF, 0xBF})), std::wstring(1, wchar_t(0x10FFFF)));
    EXPECT_EQ(from_utf8(""), L"");
}

TEST(FromUtf8, KeepsByteOrderMark) {
    EXPECT_EQ(from_utf8(bytes({0xEF, 0xBB, 0xBF, 'a'})), (std::wstring{wchar_t(0xFEFF), L'a'}));
}

TEST(FromUtf8, RefusesMalformedInput) {
    const std::string cases[] = {
        bytes({0xFF}),                   // never a lead byte
        bytes({0xC0, 0x80}),             // overlong two-byte form
        bytes({0xC1, 0xBF}),             // overlong two-byte form
        bytes({0xE0, 0x9F, 0xBF}),       // overlong three-byte form
        bytes({0xED, 0xA0, 0x80}),       // encoded surrogate
        bytes({0xF0, 0x8F, 0xBF, 0xBF}), // overlong four-byte form
        bytes({0xF4, 0x90, 0x80, 0x80}), // above U+10FFFF
        bytes({0xF5, 0x80, 0x80, 0x80}), // lead byte above 0xF4
        bytes({'x', 0xE2, 0x82}),        // cut off by the end
        bytes({0x80}),                   // lone continuation byte
        bytes({0xC3, 0x28}),             // continuation missing
    };
    for (const auto& input : cases) {
        try {
            from_utf8(input);
            // Reached only when nothing was thrown. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << "accepted " << testing::PrintToString(input);
        } catch (const std::range_error& error) {
            EXPECT_STREQ(error.what(), "wstring_convert: from_bytes error");
        }
    }
}

TEST(ToUtf8, EncodesAndRefusesNonScalarValues) {
    EXPECT_EQ(to_utf8(std::wstring(1, wchar_t(0x1F600))), bytes({0xF0, 0x9F, 0x98, 0x80}));
    EXPECT_EQ(to_utf8(L"caf\u00e9"), bytes({0x63, 0x61, 0x66, 0xC3, 0xA9}));
    EXPECT_EQ(to_utf8(L""), "");
    // The first and last surrogates, then the first value past U+10FFFF.
    for (const wchar_t bad : {wchar_t(0xD800), wchar_t(0xDFFF), wchar_t(0x110000)}) {
        try {
            to_utf8(std::wstring(1, bad));
            ADD_FAILURE() << "accepted " << static_cast<unsigned>(bad);
        } catch (const std::range_error& error) {
            EXPECT_STREQ(error.what(), "wstring_convert: to_bytes error");
        }
    }
}

TEST(Utf8, RoundTripsEveryScalarValue) {
    std::wstring all;
    // Counts from U+0001 and skips the 2,048 surrogates, which to_utf8 refuses: 1,112,063
    // characters in one string, crossing each change of encoded length.
    for (char32_t c = 1; c <= 0x10FFFF; ++c)
        if (c < 0xD800 || c > 0xDFFF)
            all.push_back(static_cast<wchar_t>(c));
    EXPECT_EQ(from_utf8(to_utf8(all)), all);
}

} // namespace

// Markup reduction, entity decoding, code point encoding and white-space normalisation of the website's
// texts; exercises content/article_text.cpp.
#include "content/article_text.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace quorvel_ui {
namespace {

// Both strings hold raw bytes, compared exactly. A case built from a plain literal ends at its
// first NUL, so an input containing one needs a string made with an explicit length.
struct BytesCase {
    std::string input;
    std::string expected;
};

// N is deduced from the table, so a case can be added without updating a count. The converter is a
// plain function pointer, which lets the entity and markup tests share this loop; a function with
// a second parameter, such as clean_text, does not fit and has its own loop.
template <std::size_t N>
void expect_each(const BytesCase (&cases)[N], std::string (*convert)(std::string_view)) {
    for (const auto& [input, expected] : cases) {
        // PrintToString escapes bytes that are not printable, so a failure still names its input
        // readably when that holds control characters or partial UTF-8.
        SCOPED_TRACE(testing::PrintToString(input));
        EXPECT_EQ(convert(input), expected);
    }
}

// The characters @ and [ sit directly before A and after Z in ASCII, and ` and { do the same
// around a to z, so a range check that is off by one at any end changes one of them.
TEST(Lower, FoldsOnlyAsciiCapitals) {
    EXPECT_EQ(lower("HeLLo 123 @[`{ZAz"), "hello 123 @[`{zaz");
    // Accented and Greek capitals must come through byte for byte: folding single bytes above 0x7F
    // would corrupt UTF-8 sequences.
    EXPECT_EQ(lower("\xC3\x80\xC3\x89 \xCE\xA3"), "\xC3\x80\xC3\x89 \xCE\xA3");
    EXPECT_EQ(lower(""), "");
}

// The valid values sit on both sides of each change in encoded length: 0x7F and 0x80 (one to two
// bytes), 0x7FF and 0x800 (two to three), 0xFFFF and 0x10000 (three to four). 0xD7FF and 0xE000
// enclose the surrogates. Zero, surrogates and anything above 0x10FFFF give a single question mark
// instead of bytes that a later UTF-8 conversion would refuse.
TEST(AppendCodepoint, EncodesValidCodePointsAndMarksTheRest) {
    struct Case {
        std::uint32_t codepoint;
        std::string expected;
    };
    const Case cases[] = {
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xD7FF, "\xED\x9F\xBF"},
        {0xE000, "\xEE\x80\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0, "?"},
        {0xD800, "?"},
        {0xDBFF, "?"},
        {0xDC00, "?"},
        {0xDFFF, "?"},
        {0x110000, "?"},
        {0xFFFFFFFF, "?"},
    };
    for (const auto& [codepoint, expected] : cases) {
        SCOPED_TRACE(codepoint);
        // Starting from a non-empty string shows that the function appends and leaves what was
        // already there.
        std::string out = "x";
        append_codepoint(out, codepoint);
        EXPECT_EQ(out, "x" + expected);
    }
}

TEST(DecodeEntities, KnowsExactlyTheNamedTable) {
    const BytesCase cases[] = {
        {"&amp;", "&"},
        {"&lt;", "<"},
        {"&gt;", ">"},
        {"&quot;", "\""},
        {"&apos;", "'"},
        {"&nbsp;", " "},
        {"&ndash;", "\u2013"},
        {"&mdash;", "\u2014"},
        {"&lsquo;", "\u2018"},
        {"&rsquo;", "\u2019"},
        {"&ldquo;", "\u201C"},
        {"&rdquo;", "\u201D"},
        {"&hellip;", "\u2026"},
        {"&bull;", "\u2022"},
        {"&copy;", "\u00A9"},
        {"&reg;", "\u00AE"},
        {"&trade;", "\u2122"},
        {"&times;", "\u00D7"},
        {"&ensp;", " "},
        {"&emsp;", " "},
        // Names are exact, case-sensitive bytes, and common entities outside the table stay as written.
        {"&AMP;", "&AMP;"},
        {"&Amp;", "&Amp;"},
        {"&euro;", "&euro;"},
        {"&shy;", "&shy;"},
        {"&amp ;", "&amp ;"},
        {"& amp;", "& amp;"},
    };
    expect_each(cases, decode_entities);
}

// Two kinds of bad number end differently. Zero and surrogates (57343 is 0xDFFF) are replaced by a
// question mark, while values above 0x10FFFF leave the reference as written, although
// append_codepoint alone would mark those too. The conversion must also consume everything before
// the semicolon: in "&#0x41;" base 10 stops at the x, so it stays, whereas "&#x0x41;" is read in
// base 16, which accepts its own 0x prefix, and gives A.
TEST(DecodeEntities, ReadsNumericReferencesAsTheStandardConversionDoes) {
    const BytesCase cases[] = {
        {"&#65;", "A"},
        {"&#x41;", "A"},
        {"&#X41;", "A"},
        {"&#x6a;", "j"},
        {"&#0000065;", "A"},
        {"&#233;", "\xC3\xA9"},
        {"&#x1F600;", "\xF0\x9F\x98\x80"},
        {"&#1114111;", "\xF4\x8F\xBF\xBF"},
        // What the conversion itself accepts before the digits.
        {"&#+65;", "A"},
        {"&# 65;", "A"},
        {"&#\t\n65;", "A"},
        {"&#x 41;", "A"},
        {"&#x+41;", "A"},
        {"&#x0x41;", "A"},
        {"&#x0X41;", "A"},
        {"&#X-0;", "?"},
        // A minus negates modulo the width of the result, so any other negative value is far out of range.
        {"&#-0;", "?"},
        {"&#-1;", "&#-1;"},
        {"&#-65;", "&#-65;"},
        {"&#x-41;", "&#x-41;"},
        // Values that are not code points of text.
        {"&#0;", "?"},
        {"&#x0;", "?"},
        {"&#xD800;", "?"},
        {"&#57343;", "?"},
        {"&#1114112;", "&#1114112;"},
        {"&#x110000;", "&#x110000;"},
        {"&#99999999999999;", "&#99999999999999;"},
        // Digits missing, not all bytes digits, or a prefix that does not belong to the base.
        {"&#;", "&#;"},
        {"&#x;", "&#x;"},
        {"&#X;", "&#X;"},
        {"&#xg;", "&#xg;"},
        {"&#x0x;", "&#x0x;"},
        {"&# ;", "&# ;"},
        {"&#+;", "&#+;"},
        {"&#65abc;", "&#65abc;"},
        {"&#65 ;", "&#65 ;"},
        {"&#6 5;", "&#6 5;"},
        {"&#0x41;", "&#0x41;"},
        {"&#A;", "&#A;"},
        {"&#x41g;", "&#x41g;"},
        {"&#--65;", "&#--65;"},
    };
    expect_each(cases, decode_entities);
}

// Decoding is a single pass: "&amp;amp;" becomes "&amp;" and is not decoded again. When a
// reference is not recognised, only its ampersand is copied and the scan goes on right behind it,
// which is how the second ampersand in "&&amp;" still starts a valid one.
TEST(DecodeEntities, LooksForTheSemicolonOnlyWithinReach) {
    const BytesCase cases[] = {
        {"a &amp; b", "a & b"},
        {"&lt;b&gt;bold&lt;/b&gt;", "<b>bold</b>"},
        {"&amp;amp;", "&amp;"},
        {"&&amp;", "&&"},
        {"&amp", "&amp"},
        {"&", "&"},
        {"&;", "&;"},
        {"x;&#65;", "x;A"},
        // A name of 15 bytes is still in reach, one of 16 is not.
        {"&#00000000000065;", "A"},
        {"&#000000000000065;", "&#000000000000065;"},
        {"&abcdefghijklmnopq;&amp;", "&abcdefghijklmnopq;&"},
        {"&abcdefghijklmno;x", "&abcdefghijklmno;x"},
        // The first ";" decides, even when a later one would close a known name.
        {"&am;p;", "&am;p;"},
        {"&#6;5;", "\x06"
                   "5;"},
        {"caf\xC3\xA9 &copy; 2026", "caf\xC3\xA9 \xC2\xA9 2026"},
    };
    expect_each(cases, decode_entities);
}

// Line breaks do not pile up: "</li></ul>" or two <br> give one, and a break before any text gives
// none. An opening <li> starts a new line if needed and adds the dash. Tag names match whole and
// in any case, so <lix> is just dropped. A ">" inside quotes does not end a tag. Entities stay
// encoded here, so that "&lt;p&gt;" is not taken for a tag; clean_text decodes them afterwards.
TEST(MarkupToText, TurnsBlocksIntoLinesAndDropsOtherTags) {
    const BytesCase cases[] = {
        {"<p>One</p><p>Two</p>", "One\nTwo\n"},
        {"a<br>b", "a\nb"},
        {"a<br/>b", "a\nb"},
        {"a<br />b", "a\nb"},
        {"a<BR class=\"gap\">b", "a\nb"},
        {"a</br>b", "a\nb"},
        {"a<br><br>b", "a\nb"},
        {"a <br> b", "a\nb"},
        {"<br>a", "a"},
        {"<ul><li>A</li><li>B</li></ul>", "- A\n- B\n"},
        {"x<li>y", "x\n- y"},
        {"<LI>y", "- y"},
        {"a</h3>b", "a\nb"},
        {"a</h4>b", "ab"},
        {"a<h1>b", "ab"},
        {"<h1>T</h1><h2>U</h2>v", "T\nU\nv"},
        {"a<div>b</div>c", "ab\nc"},
        {"a</ul>b</ol>c</tr>d</DIV>e", "a\nb\nc\nd\ne"},
        {"a</h5>b</h6>c</span>d", "abcd"},
        {"a< /p>b", "a\nb"},
        {"a</ p>b", "ab"},
        {"a<lix>b", "ab"},
        {"a</pre>b", "ab"},
        {"a<p>b", "ab"},
        {"<b>bold</b> <i>it</i>", "bold it"},
        {"a<>b", "ab"},
        {"a<!DOCTYPE html>b", "ab"},
        {"<a title=\"x>y\">link</a>", "link"},
        {"<a title='x>y'>link</a>", "link"},
        {"<a title=\"it's\">z</a>", "z"},
        {"<a title='say \"hi\" >'>z</a>", "z"},
        {"&lt;p&gt;a&amp;b", "&lt;p&gt;a&amp;b"},
        {"caf\xC3\xA9\xC2\xA0ok", "caf\xC3\xA9\xC2\xA0ok"},
    };
    expect_each(cases, markup_to_text);
}

// A newline in the source is ordinary white space; only tags make lines. White space next to such
// a line break disappears, but a single space at the end of the text is kept, as in "a b ", and is
// left for clean_text to trim.
TEST(MarkupToText, CollapsesWhiteSpaceWithoutMakingLines) {
    const BytesCase cases[] = {
        {"  a \t\n\v\f\r b  ", "a b "}, {"a\n\nb", "a b"},       {"a<br>\n\n  b", "a\nb"},
        {"<li> \n A", "- A"},           {"a \n<li>b", "a\n- b"}, {"\n", ""},
    };
    expect_each(cases, markup_to_text);
}

// Whatever is opened and never closed swallows the rest of the text, be it a comment, a script, a
// quoted attribute or a bare "<", hence "a " for "a < b and more". A block ends only at its own
// closing tag, so </style> does not end a script. The two dashes of "<!--" cannot also serve as
// the closing ones: "<!-->b-->" is one comment up to the second arrow.
TEST(MarkupToText, RemovesCommentsAndScriptLikeBlocks) {
    const BytesCase cases[] = {
        {"a<!-- note -->b", "ab"},
        {"a<!----><br>b", "a\nb"},
        {"a<!-->b-->c", "ac"},
        {"a<!-- <p>x</p> -->b", "ab"},
        {"a<!-- open", "a"},
        {"a<script>var s = '<p>';</script>b", "ab"},
        {"a<SCRIPT type=\"x\">x</Script >b", "ab"},
        {"a<style>p { color: red }</style>b", "ab"},
        {"a<iframe src=\"v\"></iframe>b", "ab"},
        {"a<object>o</object>b", "ab"},
        {"a<template><li>t</li></template>b", "ab"},
        {"a<script>one</script>b<script>two</script>c", "abc"},
        {"a<script>x", "a"},
        {"a<script>x</script", "a"},
        {"a<script>x</style>b", "a"},
        {"a</script>b", "ab"},
        {"a < b and more", "a "},
        {"a<p class=\"open>b", "a"},
    };
    expect_each(cases, markup_to_text);
}

struct CleanCase {
    std::string input;
    bool keep_line_breaks;
    std::wstring expected;
};

// A run of white space shrinks to one character: a newline if the run contains one and line breaks
// are kept, otherwise a space. Both ends are trimmed. Entities count by their decoded value, so
// "&#10;" can make a line and "&#160;" is trimmed. Control characters such as 0x01 and 0x1F act as
// white space, but 0x7F does not.
TEST(CleanText, NormalisesWhiteSpaceInBothModes) {
    const CleanCase cases[] = {
        {"a\n\nb", true, L"a\nb"},
        {"a\n\nb", false, L"a b"},
        {"a \n b", true, L"a\nb"},
        {"a\r\nb", true, L"a\nb"},
        {"\n\n a \n\n", true, L"a"},
        {" \t a \t ", false, L"a"},
        {"a\xC2\xA0\tb", false, L"a b"},
        {"a\xC2\xA0\n b", true, L"a\nb"},
        {"a &nbsp; &ensp;&emsp; b", false, L"a b"},
        {"&nbsp;&nbsp;", false, L""},
        {"", false, L""},
        {"a&#10;b", true, L"a\nb"},
        {"a&#10;b", false, L"a b"},
        {"&#160;x&#xA0;", false, L"x"},
        {"a\x01\x1F"
         "b",
         false, L"a b"},
        {"a\x7F", false, L"a\x7F"},
        {"caf&#xE9; &amp; cr\xC3\xA8me", false, L"caf\u00E9 & cr\u00E8me"},
        {"&#0;&#xDFFF;", false, L"??"},
        {"\xF0\x9F\x98\x80", false, L"\U0001F600"},
        {"\xEF\xBB\xBFx", false, L"\uFEFFx"},
    };
    for (const auto& [input, keep_line_breaks, expected] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(clean_text(input, keep_line_breaks), expected);
    }
}

// The limit applies to each base character separately: after the space, the "o" gets thirty marks
// of its own. Spacing marks count like non-spacing ones, and text after the surplus marks is kept.
// The last case is an ordinary Devanagari cluster, which must pass unchanged.
TEST(CleanText, KeepsAtMostThirtyCombiningMarksOnACharacter) {
    const auto repeated = [](std::string_view unit, std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            text += unit;
        return text;
    };
    const std::string acute = "\xCC\x81";             // U+0301, non-spacing
    const std::string devanagari_aa = "\xE0\xA4\xBE"; // U+093E, spacing
    struct Case {
        std::string input;
        std::wstring expected;
    };
    const Case cases[] = {
        {"e" + repeated(acute, 30), L"e" + std::wstring(30, L'\u0301')},
        {"e" + repeated(acute, 65000) + "x", L"e" + std::wstring(30, L'\u0301') + L"x"},
        {"e" + repeated(acute, 31) + " " + "o" + repeated(acute, 31),
         L"e" + std::wstring(30, L'\u0301') + L" o" + std::wstring(30, L'\u0301')},
        {"\xE0\xA4\x95" + repeated(devanagari_aa, 40), L"\u0915" + std::wstring(30, L'\u093E')},
        {"\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xBF", L"\u0915\u094D\u0937\u093F"},
    };
    for (const auto& [input, expected] : cases) {
        // One input is about 130,000 bytes long, so only its start goes into the failure message.
        SCOPED_TRACE(input.substr(0, 16));
        EXPECT_EQ(clean_text(input, false), expected);
    }
}

// An emphasis entry is start, length, bold, italic, counted in characters of the finished text. In
// "all both bold" the stretches are 0 to 4, 4 to 8 and 8 to 13, split where italic changes. Nested
// <b> tags need as many closing ones, and a line break splits bold text into two entries.
// Stretches left with no visible text vanish, and one still open ends with the trimmed text: 5 +
// 15 = 20. The explicit length of 12 keeps the NUL in its input.
TEST(CleanArticle, KeepsTheBoldAndItalicStretchesBesideTheText) {
    using quorvel_ui::TextEmphasis;
    struct Case {
        std::string html;
        std::wstring text;
        std::vector<TextEmphasis> emphasis;
    };
    const Case cases[] = {
        {"plain <span>text</span>", L"plain text", {}},
        {"a <b>bold</b> word", L"a bold word", {{2, 4, true, false}}},
        {"<STRONG>x</STRONG> <em>y</em> <I>z</I>",
         L"x y z",
         {{0, 1, true, false}, {2, 1, false, true}, {4, 1, false, true}}},
        {"<b>all <i>both</i> bold</b>",
         L"all both bold",
         {{0, 4, true, false}, {4, 4, true, true}, {8, 5, true, false}}},
        {"<b><b>x</b>y</b>z", L"xyz", {{0, 2, true, false}}},
        {"<p>One <b>two</b></p><p><b>three</b> &amp; four</p>",
         L"One two\nthree & four",
         {{4, 3, true, false}, {8, 5, true, false}}},
        {"<b> </b>x<i></i>", L"x", {}},
        {"tail <b>open to the end   ", L"tail open to the end", {{5, 15, true, false}}},
        {"</b>stray close<b>", L"stray close", {}},
        {std::string("nul\0<b>b</b>", 12), L"nul b", {{4, 1, true, false}}},
        {"&#0;<b>&#x0;</b>", L"??", {{1, 1, true, false}}},
        {"<script><b>x</b></script>y", L"y", {}},
    };
    for (const auto& [html, text, emphasis] : cases) {
        SCOPED_TRACE(html);
        const quorvel_ui::ArticleText article = quorvel_ui::clean_article(html);
        EXPECT_EQ(article.text, text);
        EXPECT_EQ(article.emphasis, emphasis);
        // The text must equal that of the two-step path, or the offsets would point at the wrong
        // characters of text cleaned that way. A change to white space or tag handling therefore
        // has to reach both.
        EXPECT_EQ(article.text, clean_text(markup_to_text(html), true))
            << "the same text as without emphasis";
    }
}

// The indentation and newlines between the list's tags must not show up as blank lines or spaces,
// and the final break that markup_to_text leaves is trimmed here.
TEST(CleanText, GivesBulletLinesForAList) {
    EXPECT_EQ(clean_text(markup_to_text("<ul>\n  <li>A</li>\n  <li>B &amp; C</li>\n</ul>"), true),
              L"- A\n- B & C");
    EXPECT_EQ(clean_text(markup_to_text("<p>One</p>\n<p>Two</p>"), true), L"One\nTwo");
}

// The inputs cover a byte that never occurs in UTF-8, sequences cut short after one or two bytes,
// an overlong zero, an encoded surrogate (0xD800) and a value just past the range (0x110000). Raw
// bytes like these raise an error, unlike numeric references to the same values, which become a
// question mark or stay as written.
TEST(CleanText, FailsOnMalformedUtf8WithTheConversionError) {
    const std::string cases[] = {"\xFF",         "a\xC3",       "\xC0\x80",
                                 "\xED\xA0\x80", "ok \xE2\x82", "\xF4\x90\x80\x80"};
    for (const std::string& input : cases) {
        SCOPED_TRACE(testing::PrintToString(input));
        for (const bool keep_line_breaks : {false, true}) {
            try {
                clean_text(input, keep_line_breaks);
                ADD_FAILURE() << "no error";
            } catch (const std::range_error& error) {
                // The exact wording is that of the standard library's wstring_convert, so
                // replacing the conversion means throwing a std::range_error with this same
                // message or changing the test.
                EXPECT_STREQ(error.what(), "wstring_convert: from_bytes error");
            }
        }
    }
}

} // namespace
} // namespace quorvel_ui

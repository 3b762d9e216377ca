// Line breaking over measured fragments (rml/core/LineBreaker.h) with a measure that counts its work: text
// without spaces breaks where Unicode's line breaking rules allow (Thai between the words of its
// dictionary), a word far longer than a line is cut line by line, the bytes measured stay proportional
// to the text, and malformed UTF-8 breaks like the replacement characters it is drawn as.
#include "rml/core/LineBreaker.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Rml::layout::Fragment;
using Rml::layout::Line;

// Every code point is `advance` pixels wide; counts the bytes it was asked to measure.
struct CountingMeasure {
    float advance = 7;
    std::size_t bytes = 0;
    float operator()(const Fragment&, std::string_view text) {
        bytes += text.size();
        float width = 0;
        for (const char c : text)
            width += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : advance;
        return width;
    }
};

Fragment word(std::string_view text, float width) {
    Fragment fragment;
    fragment.text = text;
    fragment.width = width;
    fragment.break_word = true;
    return fragment;
}

TEST(LineBreaker, ALongWordIsCutLineByLineMeasuringOnlyWhatEachLineHolds) {
    struct Case {
        std::string unit; // one character, which a line never splits
        std::size_t characters;
        float line_width;
    };
    const Case cases[] = {
        {"w", 128 * 1024, 300},       // a whole article body in one word
        {"w", 4096, 40},              // narrow column, short lines
        {"\xE4\xB8\xAD", 20000, 200}, // three bytes per character
        {"w", 10, 300},               // fits on one line
        {"e\xCC\x81", 1000, 105},     // a letter and its accent stay together
    };
    for (const Case& c : cases) {
        std::string text;
        for (std::size_t i = 0; i < c.characters; ++i)
            text += c.unit;
        CountingMeasure counter;
        const Rml::layout::MeasureText measure = [&counter](const Fragment& f, std::string_view t) {
            return counter(f, t);
        };
        const float unit_width = counter(Fragment{}, c.unit);
        counter.bytes = 0;
        std::vector<Fragment> fragments{word(text, unit_width * static_cast<float>(c.characters))};
        std::vector<Line> lines;
        Rml::layout::break_lines(fragments, c.line_width, measure, lines);

        const std::size_t per_line = static_cast<std::size_t>(c.line_width / unit_width);
        const std::size_t expected_lines = (c.characters + per_line - 1) / per_line;
        SCOPED_TRACE(std::to_string(c.characters) + " x " + c.unit);
        ASSERT_EQ(lines.size(), expected_lines);
        std::string joined;
        for (const Line& line : lines) {
            ASSERT_EQ(line.end - line.begin, 1u);
            const Fragment& piece = fragments[line.begin];
            joined += piece.text;
            EXPECT_FLOAT_EQ(piece.width, unit_width * static_cast<float>(std::min(
                                                          per_line, piece.text.size() / c.unit.size())));
            EXPECT_LE(line.width, c.line_width);
        }
        EXPECT_EQ(joined, text);
        EXPECT_LE(counter.bytes, 24 * text.size())
            << "measured bytes grow with the text, not with its square";
    }
}

// Each character 7 pixels wide; `|` in the text separates the lines expected, ` ` is a space.
TEST(LineBreaker, TextWithoutSpacesBreaksWhereUnicodesRulesAllow) {
    struct Case {
        const char* text;
        float width;
        const char* lines;
    };
    const Case cases[] = {
        {"\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87", 28,
         "\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87|\xE4\xB8\xAD\xE6\x96\x87"},
        // After a Latin word, the Chinese fills the rest of its line.
        {"Hello \xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87", 63,
         "Hello \xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD|\xE6\x96\x87"},
        // Japanese: the full stop never starts a line, so the character before it goes along.
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\xE3\x80\x82", 21,
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E|\xE3\x81\xAE\xE6\x96\x87|\xE7\xAB\xA0\xE3\x80\x82"},
        // Thai has no spaces between words: it breaks between words, never before a vowel sign or tone
        // mark, and a word wider than the line stands alone.
        {"สวัสดีครับยินดีต้อนรับสู่เกม", 70, "สวัสดีครับ|ยินดี|ต้อนรับสู่|เกม"},
        {"สวัสดีครับยินดีต้อนรับสู่เกม", 35, "สวัสดี|ครับ|ยินดี|ต้อนรับ|สู่|เกม"},
        {"News: สวัสดีครับยินดี", 91, "News: สวัสดี|ครับยินดี"},
        {"well-known words", 40, "well-|known|words"},
        {"unbreakable text", 40, "unbreakable|text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CountingMeasure counter;
        const Rml::layout::MeasureText measure = [&counter](const Fragment& f, std::string_view t) {
            return counter(f, t);
        };
        std::vector<Fragment> fragments;
        const std::string_view text = c.text;
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = std::min(text.find(' ', start), text.size());
            Fragment piece = word(text.substr(start, end - start), 0);
            piece.width = counter(piece, piece.text);
            piece.break_word = false;
            piece.may_break_inside = true;
            fragments.push_back(piece);
            if (end < text.size()) {
                Fragment space = word(" ", counter.advance);
                space.kind = Fragment::Kind::Space;
                fragments.push_back(space);
            }
            start = end + 1;
        }
        std::vector<Line> lines;
        Rml::layout::break_lines(fragments, c.width, measure, lines);
        std::string shown;
        for (const Line& line : lines) {
            if (!shown.empty())
                shown += "|";
            for (std::size_t i = line.begin; i < line.end; ++i)
                shown += fragments[i].text;
            EXPECT_FLOAT_EQ(line.width, counter(fragments[line.begin], shown.substr(shown.rfind('|') + 1)));
        }
        EXPECT_EQ(shown, c.lines);
    }
}

// Markup from outside may hold bytes that are no UTF-8: each counts as one U+FFFD, which holds to the letters
// beside it as a letter does, and a sequence cut short (also at the end of the text) is never read past.
TEST(LineBreaker, MalformedBytesBreakAsReplacementCharacters) {
    struct Case {
        std::string word;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"ab\xE4\xB8", {"ab\xE4\xB8"}},
        {"\xE4\xB8\xAD\xE4", {"\xE4\xB8\xAD", "\xE4"}},
        {"\xFF\xFF\xFF", {"\xFF\xFF\xFF"}},
        {"x\xF0\x9F\x98", {"x\xF0\x9F\x98"}},
        {std::string("y\0\0\xAC\0z", 6), {std::string("y\0\0\xAC\0z", 6)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.word));
        std::vector<std::string> parts;
        Rml::layout::for_each_unbreakable_part(c.word,
                                               [&parts](std::string_view part) { parts.emplace_back(part); });
        EXPECT_EQ(parts, c.parts);

        CountingMeasure counter;
        const Rml::layout::MeasureText measure = [&counter](const Fragment& f, std::string_view t) {
            return counter(f, t);
        };
        Fragment piece = word(c.word, counter(Fragment{}, c.word));
        piece.break_word = false;
        piece.may_break_inside = true;
        std::vector<Fragment> fragments{piece};
        std::vector<Line> lines;
        Rml::layout::break_lines(fragments, counter.advance, measure, lines);
        std::string joined;
        for (const Fragment& fragment : fragments)
            joined += fragment.text;
        EXPECT_EQ(joined, c.word);
    }
}

} // namespace

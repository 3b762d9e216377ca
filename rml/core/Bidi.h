// The Unicode bidirectional algorithm for inline layout (private to rml/core): embedding levels of one
// paragraph, its direction taken from its first strong character, and the visual order of a line's pieces.
// Implemented over FriBidi in Bidi.cpp; LayoutInline.cpp splits the text where its level changes and places
// each line's pieces in visual order, and the font engine shapes right-to-left letters right to left.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Rml::layout {

// Whether UTF-8 text may hold right-to-left characters at all (none below U+0590), so that most text skips
// the algorithm.
bool may_hold_right_to_left(std::string_view text);

// The embedding level of each code point of a paragraph (even: left to right, odd: right to left); returns
// whether the paragraph runs right to left. A paragraph without strong characters runs left to right.
bool paragraph_levels(std::span<const char32_t> text, std::vector<std::uint8_t>& levels);

// Whether a character is a letter of a right-to-left script (strong right-to-left: Hebrew, Arabic ...).
bool is_right_to_left_letter(char32_t character);

// Indexes [0, levels.size()) in visual order: each maximal run at a level of at least L reversed, for every
// odd and even L from the highest level down to the lowest odd one.
void visual_order(std::span<const std::uint8_t> levels, std::vector<std::size_t>& order);

} // namespace Rml::layout

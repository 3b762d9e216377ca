// The Unicode bidirectional algorithm for inline layout (private to rml/core): embedding levels of one
// paragraph, its direction taken from its first strong character, and the visual order of a line's pieces.
// Implemented over FriBidi in Bidi.cpp; LayoutInline.cpp splits the text where its level changes and places
// each line's pieces in visual order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Rml::layout {

// Whether UTF-8 text may hold right-to-left characters at all (none below U+0590), so that most text skips
// the algorithm.
bool may_hold_right_to_left(std::string_view text);

// The embedding level of each code point of a paragraph (even: left to right, odd: right to left); returns
// whether the paragraph runs right to left. A paragraph without strong characters runs left to right.
bool paragraph_levels(std::span<const char32_t> text, std::vector<std::uint8_t>& levels);

// Whether text of a right-to-left level must have its mirrored characters (brackets) swapped before it is
// shaped: only when it holds no right-to-left letter, since the shaper mirrors them itself in right-to-left
// runs.
bool needs_mirroring(std::string_view text);

// Appends `text` with each character that has a mirror image replaced by it ("(" by ")").
void append_mirrored(std::string_view text, std::string& out);

// Indexes [0, levels.size()) in visual order: each maximal run at a level of at least L reversed, for every
// odd and even L from the highest level down to the lowest odd one.
void visual_order(std::span<const std::uint8_t> levels, std::vector<std::size_t>& order);

} // namespace Rml::layout

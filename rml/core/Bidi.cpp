// FriBidi behind Bidi.h: character types, bracket pairs and the paragraph's levels come from FriBidi; the
// reordering of whole pieces (words, pictures) is the algorithm's rule L2 applied to them.
#include "rml/core/Bidi.h"

#include <fribidi.h>

#include <algorithm>

namespace Rml::layout {

bool may_hold_right_to_left(std::string_view text) {
    // U+0590 is 0xD6 0x90 in UTF-8: every lead byte below 0xD6 starts a character before it, and a right-to-
    // left mark or embedding (U+200F, U+202B ...) starts with 0xE2.
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0xD6; });
}

bool paragraph_levels(std::span<const char32_t> text, std::vector<std::uint8_t>& levels) {
    const auto length = static_cast<FriBidiStrIndex>(text.size());
    std::vector<FriBidiCharType> types(text.size());
    std::vector<FriBidiBracketType> brackets(text.size());
    std::vector<FriBidiLevel> resolved(text.size());
    const auto* characters = reinterpret_cast<const FriBidiChar*>(text.data());
    fribidi_get_bidi_types(characters, length, types.data());
    fribidi_get_bracket_types(characters, length, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;
    levels.assign(text.size(), 0);
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction,
                                            resolved.data()) == 0)
        return false;
    std::copy(resolved.begin(), resolved.end(), levels.begin());
    return FRIBIDI_IS_RTL(direction);
}

bool is_right_to_left_letter(char32_t character) {
    const FriBidiCharType type = fribidi_get_bidi_type(character);
    return FRIBIDI_IS_LETTER(type) && FRIBIDI_IS_RTL(type);
}

void visual_order(std::span<const std::uint8_t> levels, std::vector<std::size_t>& order) {
    order.resize(levels.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    if (levels.empty())
        return;
    const std::uint8_t highest = *std::max_element(levels.begin(), levels.end());
    std::uint8_t lowest_odd = *std::min_element(levels.begin(), levels.end());
    lowest_odd = static_cast<std::uint8_t>(lowest_odd | 1);
    for (int level = highest; level >= lowest_odd; --level)
        for (std::size_t i = 0; i < order.size();) {
            if (levels[order[i]] < level) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < order.size() && levels[order[end]] >= level)
                ++end;
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i),
                         order.begin() + static_cast<std::ptrdiff_t>(end));
            i = end;
        }
}

} // namespace Rml::layout

// FriBidi behind Bidi.h: character types, bracket pairs and the paragraph's levels come from FriBidi; the
// reordering of whole pieces (words, pictures) is the algorithm's rule L2 applied to them.
#include "rml/core/Bidi.h"

#include "rml/core/Utf8.h"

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

bool needs_mirroring(std::string_view text) {
    bool mirrors = false;
    for (std::size_t offset = 0; offset < text.size();) {
        const char32_t character = DecodeUtf8(text, offset);
        if (FRIBIDI_IS_LETTER(fribidi_get_bidi_type(character)) &&
            FRIBIDI_IS_RTL(fribidi_get_bidi_type(character)))
            return false;
        FriBidiChar mirror = 0;
        mirrors = mirrors || fribidi_get_mirror_char(character, &mirror);
    }
    return mirrors;
}

void append_mirrored(std::string_view text, std::string& out) {
    for (std::size_t offset = 0; offset < text.size();) {
        const std::size_t start = offset;
        const char32_t character = DecodeUtf8(text, offset);
        FriBidiChar mirror = 0;
        if (!fribidi_get_mirror_char(character, &mirror)) {
            out.append(text.substr(start, offset - start));
            continue;
        }
        // Mirror images are all below U+10000.
        if (mirror < 0x80) {
            out.push_back(static_cast<char>(mirror));
        } else if (mirror < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (mirror >> 6)));
            out.push_back(static_cast<char>(0x80 | (mirror & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (mirror >> 12)));
            out.push_back(static_cast<char>(0x80 | ((mirror >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (mirror & 0x3F)));
        }
    }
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

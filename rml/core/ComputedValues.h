// The resolved style of one element: what the cascade produces and layout and drawing read. Lengths written
// in dp are already multiplied by the context's density-independent pixel ratio, so everything is in pixels;
// percentages and `auto` stay symbolic because they depend on the containing block.
#pragma once

#include "rml/core/Types.h"

#include <cstdint>
#include <limits>

namespace Rml {

struct Length {
    enum class Unit : std::uint8_t { Px, Percent, Auto, None };
    Unit unit = Unit::Px;
    float value = 0; // pixels, or percent (50 means 50 %)

    static constexpr Length px(float pixels) { return {Unit::Px, pixels}; }
    static constexpr Length percent(float percentage) { return {Unit::Percent, percentage}; }
    static constexpr Length automatic() { return {Unit::Auto, 0}; }
    static constexpr Length none() { return {Unit::None, 0}; } // max-width / max-height without a limit

    bool is_auto() const { return unit == Unit::Auto; }
    // Pixels against a base for percentages; `fallback` for auto and none.
    float resolve(float base, float fallback = 0) const {
        switch (unit) {
        case Unit::Px:
            return value;
        case Unit::Percent:
            return value * base / 100.0f;
        default:
            return fallback;
        }
    }
    friend bool operator==(const Length&, const Length&) = default;
};

// line-height: `normal` (the initial value) takes the font's own line spacing, a bare number multiplies the
// font size, a length is used as it is.
struct LineHeight {
    enum class Kind : std::uint8_t { Normal, Number, Length };
    Kind kind = Kind::Normal;
    float value = 0;
    // `normal` is the height of the font's normal line (FontMetrics::normal_line_height).
    float resolve(float font_size, float normal) const {
        return kind == Kind::Normal ? normal : kind == Kind::Number ? value * font_size : value;
    }
    friend bool operator==(const LineHeight&, const LineHeight&) = default;
};

// The `linear-gradient(top colour, bottom colour)` decorator; absent unless set.
struct VerticalGradient {
    bool present = false;
    Colourb top;
    Colourb bottom;
    friend bool operator==(const VerticalGradient&, const VerticalGradient&) = default;
};

enum class Display : std::uint8_t { None, Block, Inline, InlineBlock, Flex };
enum class Position : std::uint8_t { Static, Relative, Absolute };
enum class BoxSizing : std::uint8_t { ContentBox, BorderBox };
enum class FlexDirection : std::uint8_t { Row, Column };
enum class AlignItems : std::uint8_t { Stretch, FlexStart, FlexEnd, Center, Baseline };
enum class TextAlign : std::uint8_t { Left, Right, Center, Justify };
enum class FontStyle : std::uint8_t { Normal, Italic };
enum class WhiteSpace : std::uint8_t { Normal, Pre, Nowrap, PreWrap, PreLine };
enum class WordBreak : std::uint8_t { Normal, BreakAll, BreakWord };
enum class TextOverflow : std::uint8_t { Clip, Ellipsis };
enum class Overflow : std::uint8_t { Visible, Hidden, Auto, Scroll };
enum class Clip : std::uint8_t { Auto, None, Always };
enum class TabIndex : std::uint8_t { None, Auto };

// Four sides in the order top, right, bottom, left; four corners in the order top-left, top-right,
// bottom-right, bottom-left.
enum Side : int { Top = 0, Right = 1, Bottom = 2, Left = 3 };

struct ComputedValues {
    // Box
    Display display = Display::Inline;
    Position position = Position::Static;
    Length top = Length::automatic(), right = Length::automatic(), bottom = Length::automatic(),
           left = Length::automatic();
    bool z_index_auto = true;
    int z_index = 0;
    Length width = Length::automatic(), height = Length::automatic();
    Length min_width = Length::px(0), min_height = Length::px(0);
    Length max_width = Length::none(), max_height = Length::none();
    BoxSizing box_sizing = BoxSizing::ContentBox;
    Length margin[4] = {Length::px(0), Length::px(0), Length::px(0), Length::px(0)}; // may be auto
    Length padding[4] = {Length::px(0), Length::px(0), Length::px(0), Length::px(0)};
    float border_width[4] = {0, 0, 0, 0};
    Colourb border_colour[4] = {{0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}};
    float border_radius[4] = {0, 0, 0, 0};
    Overflow overflow_x = Overflow::Visible, overflow_y = Overflow::Visible;
    Clip clip = Clip::Auto;
    Length translate_x =
        Length::px(0); // transform: translateX(); a percentage refers to the element's own width

    // Flex containers and items
    FlexDirection flex_direction = FlexDirection::Row;
    AlignItems align_items = AlignItems::Stretch;
    float flex_grow = 0, flex_shrink = 1;
    Length flex_basis = Length::automatic();

    // Decoration
    Colourb background_colour = {0, 0, 0, 0};
    VerticalGradient decorator;
    // A ring drawn over the box's edge without taking room in the layout: around the border box, `offset`
    // pixels outside it (inside when negative), following the rounded corners.
    float outline_width = 0;
    Colourb outline_colour = {0, 0, 0, 255};
    float outline_offset = 0;

    // Text (inherited)
    Colourb colour = {255, 255, 255, 255};
    String font_family;
    float font_size = 12;
    int font_weight = 400; // normal 400, bold 700
    FontStyle font_style = FontStyle::Normal;
    float letter_spacing = 0;
    LineHeight line_height;
    TextAlign text_align = TextAlign::Left;
    WhiteSpace white_space = WhiteSpace::Normal;
    WordBreak word_break = WordBreak::Normal;
    String cursor;

    // Not inherited
    TextOverflow text_overflow = TextOverflow::Clip;
    TabIndex tab_index = TabIndex::None;

    friend bool operator==(const ComputedValues&, const ComputedValues&) = default;
};

} // namespace Rml

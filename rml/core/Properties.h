// Style properties: their ids, their parsed values and the parsing of one RCSS declaration (shorthands
// expanded into longhands). Private to the engine; the style sheet parser, inline styles and the cascade use
// it.
#pragma once

#include "rml/core/Types.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Rml {

enum class PropertyId : std::uint8_t {
    Display,
    Position,
    Top,
    Right,
    Bottom,
    Left,
    ZIndex,
    Width,
    Height,
    MinWidth,
    MinHeight,
    MaxWidth,
    MaxHeight,
    BoxSizing,
    MarginTop,
    MarginRight,
    MarginBottom,
    MarginLeft,
    PaddingTop,
    PaddingRight,
    PaddingBottom,
    PaddingLeft,
    BorderTopWidth,
    BorderRightWidth,
    BorderBottomWidth,
    BorderLeftWidth,
    BorderTopColor,
    BorderRightColor,
    BorderBottomColor,
    BorderLeftColor,
    BorderTopLeftRadius,
    BorderTopRightRadius,
    BorderBottomRightRadius,
    BorderBottomLeftRadius,
    OverflowX,
    OverflowY,
    Clip,
    Transform,
    FlexDirection,
    AlignItems,
    FlexGrow,
    FlexShrink,
    FlexBasis,
    BackgroundColor,
    Decorator,
    OutlineWidth,
    OutlineColor,
    OutlineOffset,
    Color,
    FontFamily,
    FontSize,
    FontWeight,
    FontStyle,
    LetterSpacing,
    LineHeight,
    TextAlign,
    WhiteSpace,
    WordBreak,
    Cursor,
    TextOverflow,
    TabIndex,
    Animation,
    Count
};

inline constexpr int property_count = static_cast<int>(PropertyId::Count);

enum class Unit : std::uint8_t { Number, Px, Dp, Percent, Seconds, Auto, None };

// One parsed longhand value. Which members matter depends on the property: lengths and numbers use
// `number` and `unit`; keywords `keyword` (the index of the keyword in the property's own list, which
// follows the order of the matching enum of ComputedValues.h); colours `colour`; the gradient decorator
// `colour` and `colour_end`; font-family and cursor `text`; the animation `number` (duration in seconds),
// `delay` (seconds), `keyword` (the Tween), `iterations` (-1 without end), `alternate`, `paused` and `text`
// (keyframes name).
struct PropertyValue {
    float number = 0;
    Unit unit = Unit::Number;
    int keyword = 0;
    int iterations = 1;
    float delay = 0;
    bool alternate = false;
    bool paused = false;
    Colourb colour;
    Colourb colour_end;
    bool present = true; // false for decorator: none and animation: none
    String text;
    friend bool operator==(const PropertyValue&, const PropertyValue&) = default;
};

struct Declaration {
    PropertyId id;
    PropertyValue value;
};

using DeclarationBlock = std::vector<Declaration>;

// Parses one declaration ("margin", "16dp 22dp 16dp") and appends its longhands to `out`. Returns false,
// appending nothing, when the name is unknown or the value does not parse.
bool parse_declaration(std::string_view name, std::string_view value, std::vector<Declaration>& out);

// Parses the body of a style attribute ("display:none; width: 50%") and appends every valid declaration.
void parse_declaration_list(std::string_view text, std::vector<Declaration>& out);

// The longhands a property name stands for (one for a longhand, several for a shorthand); false when the
// name is unknown.
bool property_ids(std::string_view name, std::vector<PropertyId>& out);

// Text properties are inherited from the parent when no rule sets them.
bool is_inherited(PropertyId id);

// The tweening functions of the animation property, as RCSS names them: a curve and a direction. "linear",
// "linear-in", "linear-out" and "linear-in-out" are all the straight line.
enum class TweenCurve : std::uint8_t { Linear, Quadratic, Cubic, Sine };
enum class TweenDirection : std::uint8_t { In, Out, InOut };
// Packs a tween into PropertyValue::keyword and back.
constexpr int tween_keyword(TweenCurve curve, TweenDirection direction) {
    return static_cast<int>(curve) * 3 + static_cast<int>(direction);
}
// The eased progress, 0 to 1, of a linear progress `x` from 0 to 1.
float tween(int keyword, float x);

} // namespace Rml

// Parsing of RCSS declarations into longhand property values: the property table, the value grammar of
// each kind and the shorthands. Pairs with Properties.h.
#include "rml/core/Properties.h"
#include "rml/core/StringUtilities.h"

#include <array>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <span>

namespace Rml {
namespace {

// Turns the text of a style declaration into typed property values, one for each longhand it sets.
// parse_declaration first offers the name to parse_shorthand, and a name that is no shorthand is
// looked up in the definitions table. Apart from parse_border, which builds its values itself,
// both paths reach parse_longhand, where the row's Kind selects the grammar in parse_value.
// Nothing is appended to the output until the whole declaration has parsed, so a rejected one
// leaves it unchanged. The shared state is constant tables, and rows are reached by using a
// PropertyId as the index.
enum class Kind : std::uint8_t {
    Keyword,
    Length, // number with a unit; flags say whether %, auto, none and negatives are allowed
    Number, // bare non-negative number
    ZIndex, // integer or auto
    Colour,
    Text, // font-family, cursor
    FontWeight,
    LineHeight,
    Decorator,
    Transform,
    Animation,
};

// One bit each, so a row can combine them: Percent | Auto | Negative is 1 + 2 + 8 = 11. NormalZero
// accepts the keyword "normal" and stores it as 0 px.
enum LengthFlags : std::uint8_t { Percent = 1, Auto = 2, None = 4, Negative = 8, NormalZero = 16 };

// One row of the property table. flags is read for Kind::Length and keywords for Kind::Keyword;
// the other kinds carry their rules in parse_value and the functions it calls.
struct Definition {
    std::string_view name;
    PropertyId id;
    Kind kind;
    std::uint8_t flags;
    // The position of a keyword here is the number stored in PropertyValue::keyword, so reordering
    // a list changes the parsed values. Five is the limit, already reached by display, align-items
    // and white-space.
    std::array<std::string_view, 5> keywords; // unused entries stay empty
    bool inherited;
};

constexpr std::array<std::string_view, 5> no_keywords = {};
constexpr std::array<std::string_view, 5> overflow_keywords = {"visible", "hidden", "auto", "scroll"};

const std::array<Definition, property_count> definitions = {{
    {"display",
     PropertyId::Display,
     Kind::Keyword,
     0,
     {"none", "block", "inline", "inline-block", "flex"},
     false},
    {"position", PropertyId::Position, Kind::Keyword, 0, {"static", "relative", "absolute"}, false},
    {"top", PropertyId::Top, Kind::Length, Percent | Auto | Negative, no_keywords, false},
    {"right", PropertyId::Right, Kind::Length, Percent | Auto | Negative, no_keywords, false},
    {"bottom", PropertyId::Bottom, Kind::Length, Percent | Auto | Negative, no_keywords, false},
    {"left", PropertyId::Left, Kind::Length, Percent | Auto | Negative, no_keywords, false},
    {"z-index", PropertyId::ZIndex, Kind::ZIndex, 0, no_keywords, false},
    {"width", PropertyId::Width, Kind::Length, Percent | Auto, no_keywords, false},
    {"height", PropertyId::Height, Kind::Length, Percent | Auto, no_keywords, false},
    {"min-width", PropertyId::MinWidth, Kind::Length, Percent, no_keywords, false},
    {"min-height", PropertyId::MinHeight, Kind::Length, Percent, no_keywords, false},
    {"max-width", PropertyId::MaxWidth, Kind::Length, Percent | None, no_keywords, false},
    {"max-height", PropertyId::MaxHeight, Kind::Length, Percent | None, no_keywords, false},
    {"box-sizing", PropertyId::BoxSizing, Kind::Keyword, 0, {"content-box", "border-box"}, false},
    {"margin-top", PropertyId::MarginTop, Kind::Length, Percent | Auto | Negative, no_keywords, false},
    {"margin-right", PropertyId::MarginRight, Kind::Length, Percent | Auto | Negative, no_keywords, false},
    {"margin-bottom", PropertyId::MarginBottom, Kind::Length, Percent | Auto | Negative, no_keywords, false},
    {"margin-left", PropertyId::MarginLeft, Kind::Length, Percent | Auto | Negative, no_keywords, false},
    {"padding-top", PropertyId::PaddingTop, Kind::Length, Percent, no_keywords, false},
    {"padding-right", PropertyId::PaddingRight, Kind::Length, Percent, no_keywords, false},
    {"padding-bottom", PropertyId::PaddingBottom, Kind::Length, Percent, no_keywords, false},
    {"padding-left", PropertyId::PaddingLeft, Kind::Length, Percent, no_keywords, false},
    {"border-top-width", PropertyId::BorderTopWidth, Kind::Length, 0, no_keywords, false},
    {"border-right-width", PropertyId::BorderRightWidth, Kind::Length, 0, no_keywords, false},
    {"border-bottom-width", PropertyId::BorderBottomWidth, Kind::Length, 0, no_keywords, false},
    {"border-left-width", PropertyId::BorderLeftWidth, Kind::Length, 0, no_keywords, false},
    {"border-top-color", PropertyId::BorderTopColor, Kind::Colour, 0, no_keywords, false},
    {"border-right-color", PropertyId::BorderRightColor, Kind::Colour, 0, no_keywords, false},
    {"border-bottom-color", PropertyId::BorderBottomColor, Kind::Colour, 0, no_keywords, false},
    {"border-left-color", PropertyId::BorderLeftColor, Kind::Colour, 0, no_keywords, false},
    {"border-top-left-radius", PropertyId::BorderTopLeftRadius, Kind::Length, 0, no_keywords, false},
    {"border-top-right-radius", PropertyId::BorderTopRightRadius, Kind::Length, 0, no_keywords, false},
    {"border-bottom-right-radius", PropertyId::BorderBottomRightRadius, Kind::Length, 0, no_keywords, false},
    {"border-bottom-left-radius", PropertyId::BorderBottomLeftRadius, Kind::Length, 0, no_keywords, false},
    {"overflow-x", PropertyId::OverflowX, Kind::Keyword, 0, overflow_keywords, false},
    {"overflow-y", PropertyId::OverflowY, Kind::Keyword, 0, overflow_keywords, false},
    {"clip", PropertyId::Clip, Kind::Keyword, 0, {"auto", "none", "always"}, false},
    {"transform", PropertyId::Transform, Kind::Transform, 0, no_keywords, false},
    {"flex-direction", PropertyId::FlexDirection, Kind::Keyword, 0, {"row", "column"}, false},
    {"align-items",
     PropertyId::AlignItems,
     Kind::Keyword,
     0,
     {"stretch", "flex-start", "flex-end", "center", "baseline"},
     false},
    {"flex-grow", PropertyId::FlexGrow, Kind::Number, 0, no_keywords, false},
    {"flex-shrink", PropertyId::FlexShrink, Kind::Number, 0, no_keywords, false},
    {"flex-basis", PropertyId::FlexBasis, Kind::Length, Percent | Auto, no_keywords, false},
    {"background-color", PropertyId::BackgroundColor, Kind::Colour, 0, no_keywords, false},
    {"decorator", PropertyId::Decorator, Kind::Decorator, 0, no_keywords, false},
    {"outline-width", PropertyId::OutlineWidth, Kind::Length, 0, no_keywords, false},
    {"outline-color", PropertyId::OutlineColor, Kind::Colour, 0, no_keywords, false},
    {"outline-offset", PropertyId::OutlineOffset, Kind::Length, Negative, no_keywords, false},
    {"color", PropertyId::Color, Kind::Colour, 0, no_keywords, true},
    {"font-family", PropertyId::FontFamily, Kind::Text, 0, no_keywords, true},
    {"font-size", PropertyId::FontSize, Kind::Length, 0, no_keywords, true},
    {"font-weight", PropertyId::FontWeight, Kind::FontWeight, 0, no_keywords, true},
    {"font-style", PropertyId::FontStyle, Kind::Keyword, 0, {"normal", "italic"}, true},
    {"letter-spacing", PropertyId::LetterSpacing, Kind::Length, Negative | NormalZero, no_keywords, true},
    {"line-height", PropertyId::LineHeight, Kind::LineHeight, 0, no_keywords, true},
    {"text-align", PropertyId::TextAlign, Kind::Keyword, 0, {"left", "right", "center", "justify"}, true},
    {"white-space",
     PropertyId::WhiteSpace,
     Kind::Keyword,
     0,
     {"normal", "pre", "nowrap", "pre-wrap", "pre-line"},
     true},
    {"word-break", PropertyId::WordBreak, Kind::Keyword, 0, {"normal", "break-all", "break-word"}, true},
    {"cursor", PropertyId::Cursor, Kind::Text, 0, no_keywords, true},
    {"text-overflow", PropertyId::TextOverflow, Kind::Keyword, 0, {"clip", "ellipsis"}, false},
    {"tab-index", PropertyId::TabIndex, Kind::Keyword, 0, {"none", "auto"}, false},
    {"animation", PropertyId::Animation, Kind::Animation, 0, no_keywords, false},
}};

// Counted in bytes after trimming; a value of exactly 1024 is still accepted.
constexpr std::size_t max_value_length = 1024;

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// Splits a value at top-level white space (or at top-level commas), keeping parenthesised groups whole.
// Returns false on unbalanced parentheses.
bool split(std::string_view value, char separator, std::vector<std::string_view>& parts) {
    int depth = 0;
    std::size_t start = 0;
    const auto flush = [&](std::size_t end) {
        // Trimming and dropping empty parts makes a run of spaces act as one separator: "1px
        // 2px" gives two parts. Callers can therefore rely on each part having a first character.
        const std::string_view part = trim(value.substr(start, end - start));
        if (!part.empty())
            parts.push_back(part);
    };
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // Separators count only at depth 0, so "a(b, c), d" split at commas gives "a(b, c)" and
        // "d". A closing parenthesis that takes the depth below zero ends the split at once.
        if (c == '(')
            ++depth;
        else if (c == ')' && --depth < 0)
            return false;
        else if (depth == 0 && (separator == ' ' ? is_space(c) : c == separator)) {
            flush(i);
            start = i + 1;
        }
    }
    if (depth != 0)
        return false;
    // The last part has no separator after it, so it is added here.
    flush(value.size());
    return true;
}

// Reads a number from the front of text and reports in used how many characters it took, leaving
// any unit to the caller. out may be overwritten even when the result is false, for instance by a
// number outside the range.
bool parse_float(std::string_view text, float& out, std::size_t& used) {
    if (text.empty())
        return false;
    // from_chars rejects a leading '+'; accept it as CSS does.
    std::size_t skip = text.front() == '+' ? 1 : 0;
    const char* first = text.data() + skip;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), out);
    // from_chars also reads "inf" and "nan". The self-comparison is false only for NaN, and the
    // bounds remove infinities. The limit of 1e9 also keeps later conversions to a 32-bit int in
    // range.
    if (error != std::errc() || !(out == out) || out > 1e9f || out < -1e9f)
        return false;
    // Measured from the start of text rather than from first, so a skipped '+' is counted: "+5px"
    // gives 2 and the unit starts at "px".
    used = static_cast<std::size_t>(end - text.data());
    return true;
}

// The number must fill the whole text; "12px" fails because used is 2 and the size is 4.
bool parse_number(std::string_view text, float& out) {
    std::size_t used = 0;
    return parse_float(text, out, used) && used == text.size();
}

// A length: a number followed by dp, px or % (when allowed); 0 may stand alone. The keywords auto and none
// when allowed.
bool parse_length(std::string_view text, std::uint8_t flags, PropertyValue& out) {
    // Keywords are tested before the number, and each needs its flag; without it the word goes on
    // to parse_float and is rejected there.
    if ((flags & Auto) && equals_ignoring_case(text, "auto")) {
        out.unit = Unit::Auto;
        return true;
    }
    if ((flags & None) && equals_ignoring_case(text, "none")) {
        out.unit = Unit::None;
        return true;
    }
    if ((flags & NormalZero) && equals_ignoring_case(text, "normal")) {
        out.unit = Unit::Px;
        out.number = 0;
        return true;
    }
    std::size_t used = 0;
    if (!parse_float(text, out.number, used))
        return false;
    // Negative zero passes, as it does not compare below 0.
    if (out.number < 0 && !(flags & Negative))
        return false;
    // For "12dp" used is 2 and the suffix is "dp". White space before the unit is not skipped, so
    // "12 dp" is rejected.
    const std::string_view suffix = text.substr(used);
    if (suffix.empty()) {
        // Unitless lengths are pixels, as RCSS reads them.
        out.unit = Unit::Px;
        return true;
    }
    if (equals_ignoring_case(suffix, "dp"))
        out.unit = Unit::Dp;
    else if (equals_ignoring_case(suffix, "px"))
        out.unit = Unit::Px;
    else if (suffix == "%" && (flags & Percent))
        out.unit = Unit::Percent;
    else
        return false;
    return true;
}

// The value 0 to 15 of a hexadecimal digit in either case, or -1 for any other character.
int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = lower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Accepts three colour names and the # forms with 3, 4, 6 or 8 digits, in the order red, green,
// blue, alpha. out is written only on success.
bool parse_colour(std::string_view text, Colourb& out) {
    if (equals_ignoring_case(text, "transparent")) {
        out = {0, 0, 0, 0};
        return true;
    }
    if (equals_ignoring_case(text, "black")) {
        out = {0, 0, 0, 255};
        return true;
    }
    if (equals_ignoring_case(text, "white")) {
        out = {255, 255, 255, 255};
        return true;
    }
    if (text.empty() || text.front() != '#')
        return false;
    text.remove_prefix(1);
    std::array<int, 8> digits{};
    if (text.size() != 3 && text.size() != 4 && text.size() != 6 && text.size() != 8)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((digits[i] = hex_digit(text[i])) < 0)
            return false;
    // Alpha starts at 255, so the forms with 3 and 6 digits are opaque.
    std::array<int, 4> channels{0, 0, 0, 255};
    if (text.size() <= 4) {
        // Multiplying by 17 repeats the digit: a is 10 and 10 * 17 = 170, the same as aa, and f
        // gives 255.
        for (std::size_t i = 0; i < text.size(); ++i)
            channels[i] = digits[i] * 17;
    } else {
        // Two digits make one channel: "80" is 8 * 16 + 0 = 128. Six digits fill three channels
        // and eight fill all four.
        for (std::size_t i = 0; i < text.size() / 2; ++i)
            channels[i] = digits[2 * i] * 16 + digits[2 * i + 1];
    }
    out = {static_cast<byte>(channels[0]), static_cast<byte>(channels[1]), static_cast<byte>(channels[2]),
           static_cast<byte>(channels[3])};
    return true;
}

// "1.5s" or "200ms" in seconds.
bool parse_time(std::string_view text, float& seconds) {
    std::size_t used = 0;
    if (!parse_float(text, seconds, used) || seconds < 0)
        return false;
    const std::string_view suffix = text.substr(used);
    if (equals_ignoring_case(suffix, "s"))
        return true;
    if (equals_ignoring_case(suffix, "ms")) {
        seconds /= 1000;
        return true;
    }
    return false;
}

// `name(arguments)`: the arguments without the parentheses.
bool parse_function(std::string_view text, std::string_view name, std::string_view& arguments) {
    // The added 2 stands for the parentheses, the least that can follow the name.
    if (text.size() < name.size() + 2 || !equals_ignoring_case(text.substr(0, name.size()), name))
        return false;
    // Trimming allows white space between the name and the opening parenthesis.
    const std::string_view rest = trim(text.substr(name.size()));
    // Only the outermost characters are checked, not that they belong together: "f(a)(b)" yields
    // "a)(b", which split or parse_length then rejects. Empty parentheses yield an empty argument
    // and still return true.
    if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')')
        return false;
    arguments = trim(rest.substr(1, rest.size() - 2));
    return true;
}

// Position of text in the list, ignoring case, or -1. Empty entries are padding: they match
// nothing, not even empty text, but still count towards the index.
int keyword_index(std::span<const std::string_view> keywords, std::string_view text) {
    int index = 0;
    for (const std::string_view keyword : keywords) {
        if (!keyword.empty() && equals_ignoring_case(keyword, text))
            return index;
        ++index;
    }
    return -1;
}

// Supports "none" and a linear gradient between two colours, stored in colour and colour_end. For
// "linear-gradient(to bottom, #000, #fff)" split gives three parts, the direction is removed and
// two colours remain. With another direction, such as "90deg", three parts are left and the size
// test fails.
bool parse_decorator(std::string_view text, PropertyValue& out) {
    if (equals_ignoring_case(text, "none")) {
        out.present = false;
        return true;
    }
    std::string_view arguments;
    std::vector<std::string_view> parts;
    if (!parse_function(text, "linear-gradient", arguments) || !split(arguments, ',', parts))
        return false;
    // A leading direction may only be the default, top to bottom.
    if (parts.size() == 3 &&
        (equals_ignoring_case(parts[0], "to bottom") || equals_ignoring_case(parts[0], "180deg")))
        parts.erase(parts.begin());
    return parts.size() == 2 && parse_colour(parts[0], out.colour) && parse_colour(parts[1], out.colour_end);
}

// "none" is stored as a shift of 0 px, the same number and unit as "translateX(0)", so no separate
// state is needed for it.
bool parse_transform(std::string_view text, PropertyValue& out) {
    if (equals_ignoring_case(text, "none")) {
        out.unit = Unit::Px;
        out.number = 0;
        return true;
    }
    std::string_view argument;
    return parse_function(text, "translateX", argument) && parse_length(argument, Percent | Negative, out);
}

// A tweening function: "linear", or a curve with "-in", "-out" or "-in-out".
bool parse_tween(std::string_view text, int& keyword) {
    static constexpr std::pair<std::string_view, TweenCurve> curves[] = {{"linear", TweenCurve::Linear},
                                                                         {"quadratic", TweenCurve::Quadratic},
                                                                         {"cubic", TweenCurve::Cubic},
                                                                         {"sine", TweenCurve::Sine}};
    static constexpr std::pair<std::string_view, TweenDirection> directions[] = {
        {"-in-out", TweenDirection::InOut}, {"-in", TweenDirection::In}, {"-out", TweenDirection::Out}};
    for (const auto& [curve_name, curve] : curves) {
        if (!equals_ignoring_case(text.substr(0, curve_name.size()), curve_name))
            continue;
        const std::string_view suffix = text.substr(curve_name.size());
        if (suffix.empty() && curve == TweenCurve::Linear) {
            keyword = tween_keyword(curve, TweenDirection::InOut);
            return true;
        }
        for (const auto& [direction_name, direction] : directions)
            if (equals_ignoring_case(suffix, direction_name)) {
                keyword = tween_keyword(curve, direction);
                return true;
            }
    }
    return false;
}

// <duration> <delay>? <tweening-function>? [<num-iterations> | infinite]? alternate? paused?
// <keyframes-name>, in that order, one animation per element.
bool parse_animation(std::string_view text, PropertyValue& out) {
    if (equals_ignoring_case(text, "none")) {
        out.present = false;
        return true;
    }
    std::vector<std::string_view> parts;
    if (!split(text, ' ', parts) || parts.size() < 2 || !parse_time(parts.front(), out.number))
        return false;
    out.keyword = tween_keyword(TweenCurve::Linear, TweenDirection::InOut);
    std::size_t next = 1;
    const auto optional = [&](auto&& accept) {
        if (next + 1 < parts.size() && accept(parts[next]))
            ++next;
    };
    optional([&](std::string_view part) { return parse_time(part, out.delay); });
    optional([&](std::string_view part) { return parse_tween(part, out.keyword); });
    optional([&](std::string_view part) {
        float count = 0;
        if (equals_ignoring_case(part, "infinite")) {
            out.iterations = -1;
            return true;
        }
        if (!parse_number(part, count) || count < 1 || count > 1e6f ||
            count != static_cast<float>(static_cast<int>(count)))
            return false;
        out.iterations = static_cast<int>(count);
        return true;
    });
    optional([&](std::string_view part) { return out.alternate = equals_ignoring_case(part, "alternate"); });
    optional([&](std::string_view part) { return out.paused = equals_ignoring_case(part, "paused"); });
    const std::string_view name = parts[next];
    if (next + 1 != parts.size() || !(name.front() == '-' || name.front() == '_' ||
                                      (lower(name.front()) >= 'a' && lower(name.front()) <= 'z')))
        return false;
    out.text = String(name);
    return true;
}

bool parse_value(const Definition& definition, std::string_view text, PropertyValue& out) {
    switch (definition.kind) {
    case Kind::Keyword:
        out.keyword = keyword_index(definition.keywords, text);
        return out.keyword >= 0;
    case Kind::Length:
        return parse_length(text, definition.flags, out);
    case Kind::Number:
        return parse_number(text, out.number) && out.number >= 0;
    case Kind::ZIndex:
        if (equals_ignoring_case(text, "auto")) {
            out.unit = Unit::Auto;
            return true;
        }
        return parse_number(text, out.number) &&
               out.number == static_cast<float>(static_cast<int>(out.number));
    case Kind::Colour:
        return parse_colour(text, out.colour);
    case Kind::Text: {
        // Quotes around a family name are dropped; the value is otherwise kept as written.
        if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
            text = text.substr(1, text.size() - 2);
        out.text = String(text);
        return !out.text.empty();
    }
    case Kind::FontWeight:
        if (equals_ignoring_case(text, "normal"))
            out.number = 400;
        else if (equals_ignoring_case(text, "bold"))
            out.number = 700;
        else if (!parse_number(text, out.number) || out.number < 1 || out.number > 1000)
            return false;
        return true;
    case Kind::LineHeight:
        // `normal` is kept as no unit: the font it applies to decides the height.
        if (equals_ignoring_case(text, "normal")) {
            out.unit = Unit::None;
            return true;
        }
        if (parse_number(text, out.number)) {
            out.unit = Unit::Number;
            return out.number >= 0;
        }
        return parse_length(text, 0, out);
    case Kind::Decorator:
        return parse_decorator(text, out);
    case Kind::Transform:
        return parse_transform(text, out);
    case Kind::Animation:
        return parse_animation(text, out);
    }
    return false;
}

// Linear search by name, ignoring case; null when the name is not a longhand.
const Definition* find_definition(std::string_view name) {
    for (const Definition& definition : definitions)
        if (equals_ignoring_case(definition.name, name))
            return &definition;
    return nullptr;
}

// Parses into a local value and appends it only on success, so a failed attempt leaves no
// half-filled declaration in out.
bool parse_longhand(PropertyId id, std::string_view text, std::vector<Declaration>& out) {
    const Definition& definition = definitions[static_cast<std::size_t>(id)];
    PropertyValue value;
    if (!parse_value(definition, text, value))
        return false;
    out.push_back({id, std::move(value)});
    return true;
}

// One to four values for the four sides (top, right, bottom, left) as CSS spreads them.
bool parse_sides(std::string_view text, PropertyId top, std::vector<Declaration>& out) {
    std::vector<std::string_view> parts;
    if (!split(text, ' ', parts) || parts.empty() || parts.size() > 4)
        return false;
    // The row is the number of values minus one, the column is the side, and the entry is the part
    // to use. "1px 2px" uses row 1, {0, 1, 0, 1}: top and bottom get 1px, right and left 2px.
    // Three values reuse the second for the left side.
    static constexpr int spread[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
    // Sides are collected here first, so a bad third or fourth value does not leave the earlier
    // sides in out.
    std::vector<Declaration> sides;
    for (int side = 0; side < 4; ++side)
        if (!parse_longhand(static_cast<PropertyId>(static_cast<int>(top) + side),
                            parts[static_cast<std::size_t>(spread[parts.size() - 1][side])], sides))
            return false;
    out.insert(out.end(), sides.begin(), sides.end());
    return true;
}

// border, border-top, ..., outline: a width and / or a colour in any order; style keywords are accepted and
// ignored (every border and outline is drawn solid). Each of `sides` names the width and the colour property
// that the value sets.
bool parse_width_and_colour(std::string_view text,
                            std::initializer_list<std::pair<PropertyId, PropertyId>> sides,
                            std::vector<Declaration>& out) {
    std::vector<std::string_view> parts;
    if (!split(text, ' ', parts) || parts.empty() || parts.size() > 3)
        return false;
    PropertyValue width, colour;
    bool have_width = false, have_colour = false;
    for (const std::string_view part : parts) {
        PropertyValue candidate;
        if (!have_width && parse_length(part, 0, candidate)) {
            width = candidate;
            have_width = true;
        } else if (!have_colour && parse_colour(part, candidate.colour)) {
            colour = candidate;
            have_colour = true;
        } else if (!equals_ignoring_case(part, "solid") && !equals_ignoring_case(part, "none")) {
            return false;
        }
    }
    for (const auto& [width_id, colour_id] : sides) {
        if (have_width)
            out.push_back({width_id, width});
        if (have_colour)
            out.push_back({colour_id, colour});
    }
    return true;
}

std::pair<PropertyId, PropertyId> border_side(int side) {
    return {static_cast<PropertyId>(static_cast<int>(PropertyId::BorderTopWidth) + side),
            static_cast<PropertyId>(static_cast<int>(PropertyId::BorderTopColor) + side)};
}

bool parse_shorthand(std::string_view name, std::string_view text, std::vector<Declaration>& out,
                     bool& known) {
    known = true;
    if (equals_ignoring_case(name, "margin"))
        return parse_sides(text, PropertyId::MarginTop, out);
    if (equals_ignoring_case(name, "padding"))
        return parse_sides(text, PropertyId::PaddingTop, out);
    if (equals_ignoring_case(name, "border-width"))
        return parse_sides(text, PropertyId::BorderTopWidth, out);
    if (equals_ignoring_case(name, "border-color"))
        return parse_sides(text, PropertyId::BorderTopColor, out);
    if (equals_ignoring_case(name, "border-radius"))
        return parse_sides(text, PropertyId::BorderTopLeftRadius, out);
    if (equals_ignoring_case(name, "border"))
        return parse_width_and_colour(text, {border_side(0), border_side(1), border_side(2), border_side(3)},
                                      out);
    if (equals_ignoring_case(name, "outline"))
        return parse_width_and_colour(text, {{PropertyId::OutlineWidth, PropertyId::OutlineColor}}, out);
    static constexpr std::string_view side_names[4] = {"border-top", "border-right", "border-bottom",
                                                       "border-left"};
    for (int side = 0; side < 4; ++side)
        if (equals_ignoring_case(name, side_names[side]))
            return parse_width_and_colour(text, {border_side(side)}, out);
    if (equals_ignoring_case(name, "background"))
        return parse_longhand(PropertyId::BackgroundColor, text, out);
    if (equals_ignoring_case(name, "overflow")) {
        std::vector<std::string_view> parts;
        if (!split(text, ' ', parts) || parts.empty() || parts.size() > 2)
            return false;
        std::vector<Declaration> both;
        if (!parse_longhand(PropertyId::OverflowX, parts[0], both) ||
            !parse_longhand(PropertyId::OverflowY, parts.back(), both))
            return false;
        out.insert(out.end(), both.begin(), both.end());
        return true;
    }
    known = false;
    return false;
}

} // namespace

// Appends the longhands of one declaration, or returns false and leaves out as it was for an
// unknown name, an invalid value, or one that is empty or too long.
bool parse_declaration(std::string_view name, std::string_view value, std::vector<Declaration>& out) {
    name = trim(name);
    value = trim(value);
    if (value.empty() || value.size() > max_value_length)
        return false;
    bool known = false;
    // known is tested after the call has set it. A recognised shorthand ends here whether or not
    // its value parsed.
    if (const bool parsed = parse_shorthand(name, value, out, known); known)
        return parsed;
    const Definition* definition = find_definition(name);
    return definition && parse_longhand(definition->id, value, out);
}

// Appends in text order and ignores the result for each declaration, so an invalid one is skipped
// and those after it still count. "width: 10px; bogus; color: #fff" yields a width and a colour.
void parse_declaration_list(std::string_view text, std::vector<Declaration>& out) {
    while (!text.empty()) {
        const std::size_t end = text.find(';');
        const std::string_view declaration = text.substr(0, end);
        // The first colon ends the name; any later colon belongs to the value. A piece without a
        // colon, such as the blank after a final semicolon, is passed over.
        const std::size_t colon = declaration.find(':');
        if (colon != std::string_view::npos)
            parse_declaration(declaration.substr(0, colon), declaration.substr(colon + 1), out);
        // Leaving the loop here is essential: npos + 1 wraps to 0, so remove_prefix would remove
        // nothing and the loop would never end.
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

// Appends the ids that a property name stands for, in the order parsing would produce them; false
// for an unknown name.
bool property_ids(std::string_view name, std::vector<PropertyId>& out) {
    // A shorthand's longhands are those a value setting every part produces.
    std::vector<Declaration> declarations;
    bool shorthand = false;
    // Samples are tried until the shorthand accepts one: "margin" fails on "0 #000" and takes "0",
    // "border-color" takes "#000", "overflow" takes "hidden". "0 #000" must come before "0",
    // otherwise "border" would report widths without colours. Failed samples add nothing, so
    // declarations needs no clearing. A new shorthand needs a sample here that sets all its
    // longhands.
    for (const std::string_view sample : {"0 #000", "0", "#000", "hidden"}) {
        bool known = false;
        shorthand = parse_shorthand(trim(name), sample, declarations, known);
        // An unknown name is no shorthand whatever the value, so the other samples are not tried
        // and the longhand table decides.
        if (shorthand || !known)
            break;
    }
    if (!shorthand) {
        const Definition* definition = find_definition(trim(name));
        if (!definition)
            return false;
        out.push_back(definition->id);
        return true;
    }
    for (const Declaration& declaration : declarations)
        out.push_back(declaration.id);
    return true;
}

float tween(int keyword, float x) {
    const auto curve = static_cast<TweenCurve>(keyword / 3);
    const auto direction = static_cast<TweenDirection>(keyword % 3);
    const auto ease_in = [curve](float t) {
        switch (curve) {
        case TweenCurve::Linear:
            return t;
        case TweenCurve::Quadratic:
            return t * t;
        case TweenCurve::Cubic:
            return t * t * t;
        case TweenCurve::Sine:
            return 1 - std::cos(t * 1.57079632679f);
        }
        return t;
    };
    switch (direction) {
    case TweenDirection::In:
        return ease_in(x);
    case TweenDirection::Out:
        return 1 - ease_in(1 - x);
    case TweenDirection::InOut:
        return x < 0.5f ? ease_in(2 * x) / 2 : 1 - ease_in(2 * (1 - x)) / 2;
    }
    return x;
}

// The id must be a valid row index; there is no bounds check.
bool is_inherited(PropertyId id) {
    return definitions[static_cast<std::size_t>(id)].inherited;
}

} // namespace Rml

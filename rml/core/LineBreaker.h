// Line breaking of inline content (private to rml/core): the measured pieces of one run of inline content,
// split into lines of a given width at spaces and inside words where Unicode's line breaking rules allow
// (libunibreak, and libthai's word boundaries inside Thai; anywhere where `word-break: break-word` allows),
// and lines cut to fit with an ellipsis.
// Implemented by LineBreaker.cpp; LayoutInline.cpp builds the pieces and places the lines.
#pragma once

#include "rml/core/Element.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace Rml::layout {

struct Fragment {
    enum class Kind : std::uint8_t {
        Word,   // text without white space
        Space,  // collapsed white space
        Atomic, // an inline-block or a picture, already laid out
        Break,  // a forced line break (`br`)
        Open,   // the start of an inline element: its left margin, border and padding
        Close,  // its end: the right ones
    };
    Kind kind = Kind::Word;
    Element* node = nullptr; // the text node, atomic box, `br` or inline element
    std::string_view text;   // Word and Space: a view into the text node's text (Space: " ")
    float width = 0;
    float min_width = 0; // Atomic, when measuring intrinsic widths: its narrowest
    int font = 0;        // Word and Space: index of the text style in the run's style list
    bool wrap = true;    // Space: a soft wrap opportunity; Word: may be broken inside when too long
    bool break_word = false;
    // Word: it may break inside by Unicode's line breaking rules (text without spaces: Chinese, Japanese;
    // after hyphens); false where it surely cannot, which spares the look.
    bool may_break_inside = false;
    // Word: the rest of a word broken on an earlier line; a line may end before it.
    bool continues = false;
    // Word: `width` is the whole word's less what earlier lines took of it, not yet measured as it stands.
    bool estimated = false;
    // Its embedding level by the bidirectional algorithm (odd: right to left), and whether its paragraph
    // runs right to left.
    std::uint8_t level = 0;
    bool right_to_left_paragraph = false;
};

struct Line {
    std::size_t begin = 0, end = 0; // fragments [begin, end), trailing spaces excluded
    float width = 0;
    bool forced = false; // ended by the Break at fragment `break_at`
    std::size_t break_at = 0;
    // Set when the line was cut: "…" follows fragment `ellipsis_after` (a Word), or starts the line when
    // nothing of it fits.
    bool ellipsis = false;
    std::size_t ellipsis_after = 0;
    float ellipsis_width = 0;
};

// Measures text in the style of a Word fragment.
using MeasureText = std::function<float(const Fragment& fragment, std::string_view text)>;

// Greedy line breaking: as much as fits on each line; a word without spaces fills a line up to its last
// break opportunity; a piece wider than a line stands alone, broken inside where it allows it (which
// splits fragments in place). Only what a line holds is measured, so a long word costs its length once.
// Leading spaces of a line and trailing ones take no width. Fills `lines`, which it empties first.
void break_lines(std::vector<Fragment>& fragments, float width, const MeasureText& measure,
                 std::vector<Line>& lines);

// The parts of a word between the places where Unicode's line breaking rules let a line end, in order.
void for_each_unbreakable_part(std::string_view word, const std::function<void(std::string_view)>& visit);

// Cuts a line wider than `width` so that its content and the ellipsis (measured by `ellipsis_width`) fit.
void cut_with_ellipsis(std::vector<Fragment>& fragments, Line& line, float width, const MeasureText& measure,
                       const std::function<float(const Fragment* last_word)>& ellipsis_width);

} // namespace Rml::layout

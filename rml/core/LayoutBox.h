// Where layout put one element: its boxes in pixels, in the context's coordinates, and for a text node the
// positioned runs of its lines. Written by layout, read by drawing, hit testing and tests.
#pragma once

#include "rml/core/Types.h"

#include <vector>

namespace Rml {

struct Edges {
    float top = 0, right = 0, bottom = 0, left = 0;
    friend bool operator==(const Edges&, const Edges&) = default;
};

// One run of text on one line: `text` is UTF-8, `position` the left end of its baseline. A run holds text of
// one direction: right-to-left text in visual order, its words from the left, each shaped right to left.
struct TextRun {
    String text;
    Vector2f position;
    float width = 0;
    bool right_to_left = false;
};

struct LayoutBox {
    // The border box's top-left corner relative to the context's top-left, scroll offsets of the ancestors
    // already applied; and its size.
    Vector2f position;
    Vector2f size;
    Edges margin, border, padding;

    // For elements that scroll (overflow auto or scroll): the height of their content and how far it is
    // scrolled, both in pixels.
    float scroll_height = 0;
    float scroll_top = 0;

    // The rectangle this element and its descendants are clipped to, in context pixels; absent when
    // unclipped.
    bool clipped = false;
    Vector2f clip_position, clip_size;

    // Text nodes only.
    std::vector<TextRun> runs;

    // Laid out at all (false for display: none and what is inside it).
    bool visible = false;

    Vector2f content_position() const {
        return {position.x + border.left + padding.left, position.y + border.top + padding.top};
    }
    Vector2f content_size() const {
        return {size.x - border.left - border.right - padding.left - padding.right,
                size.y - border.top - border.bottom - padding.top - padding.bottom};
    }
};

} // namespace Rml

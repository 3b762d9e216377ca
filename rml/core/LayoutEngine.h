// Layout of a document: fills the LayoutBox of every element from its ComputedValues and the tree, measuring
// text with the font engine (FontEngine.h). The context calls it after the style pass; drawing, hit testing
// and scrolling read the boxes. Implemented by LayoutEngine.cpp and the Layout*.cpp files beside it.
#pragma once

#include "rml/core/Types.h"

namespace Rml {

class ElementDocument;
class FontEngine;

// Lays out `document` (RmlUi's document element, the `body`, placed at the viewport's top-left with the
// viewport as its containing block) in a viewport of the given pixel size. Boxes come out in context pixels.
//
// Scrolling: for an element whose overflow-y is auto or scroll, LayoutBox::scroll_height is the height of its
// content (never less than its content box), and scroll_top, which the caller may change between layouts, is
// kept and clamped to [0, scroll_height - content box height]; the children move up by it. Its vertical
// scrollbar (Element::GetVerticalScrollbar) is laid out only while the content overflows, inside the padding
// box along its right edge, and then narrows the content by its margin box width.
//
// Clipping: LayoutBox::clipped and the clip rectangle give the region an element is drawn within: the padding
// boxes of its ancestors that clip (overflow other than visible, or `clip: always`), intersected. A text
// field clips its value to its content box and moves it left by the field's scroll
// (ElementFormControlInput::UpdateScroll), which keeps the caret in view.
void LayoutDocument(ElementDocument& document, Vector2f viewport);
// The same with a given font engine instead of GetFontEngine().
void LayoutDocument(ElementDocument& document, Vector2f viewport, FontEngine& fonts);

} // namespace Rml

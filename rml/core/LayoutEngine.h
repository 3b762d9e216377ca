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
// scrollable content including its vertical padding (never less than its padding box), and scroll_top, which
// the caller may change between layouts, is kept and clamped to [0, scroll_height - padding box height]. Its
// vertical scrollbar (Element::GetVerticalScrollbar) is laid out only while the content overflows, and then
// narrows the content by its margin box width.
void LayoutDocument(ElementDocument& document, Vector2f viewport);
// The same with a given font engine instead of GetFontEngine().
void LayoutDocument(ElementDocument& document, Vector2f viewport, FontEngine& fonts);

} // namespace Rml

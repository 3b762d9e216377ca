// The entry point of layout: one pass over a document with a fresh layout state. Pairs with LayoutEngine.h;
// the work is done by the Layout*.cpp files through LayoutDetails.h.
#include "rml/core/LayoutEngine.h"

#include "rml/core/ElementDocument.h"
#include "rml/core/LayoutDetails.h"

namespace Rml {

void LayoutDocument(ElementDocument& document, Vector2f viewport) {
    LayoutDocument(document, viewport, GetFontEngine());
}

void LayoutDocument(ElementDocument& document, Vector2f viewport, FontEngine& fonts) {
    layout::LayoutState state(fonts);
    layout::position_document(state, document, viewport);
}

} // namespace Rml

// The entry point of layout: a flow pass (skipped when the retained record of the last one still holds) and
// a position pass over a document. Pairs with LayoutEngine.h; the work is done by the Layout*.cpp files
// through LayoutDetails.h.
#include "rml/core/LayoutEngine.h"

#include "rml/core/ElementDocument.h"
#include "rml/core/LayoutDetails.h"

namespace Rml {

void LayoutDocument(ElementDocument& document, Vector2f viewport) {
    LayoutDocument(document, viewport, GetFontEngine());
}

void LayoutDocument(ElementDocument& document, Vector2f viewport, FontEngine& fonts) {
    if (!document.retained_layout)
        document.retained_layout = std::make_unique<layout::RetainedLayout>();
    layout::LayoutState& state = document.retained_layout->pass_state(fonts);
    if (!document.retained_layout->restore(document, viewport, fonts)) {
        layout::layout_document(state, document, viewport);
        document.retained_layout->record(document, viewport, fonts);
    }
    layout::position_document(state, document, viewport);
}

} // namespace Rml

// The document root: element factory, style sheet replacement, showing and hiding. Pairs with
// ElementDocument.h; loading from markup lives in Context.cpp.
#include "rml/core/ElementDocument.h"

#include "rml/core/Context.h"
#include "rml/core/ElementFactory.h"
#include "rml/core/LayoutDetails.h"
#include "rml/core/StyleEngine.h"
#include "rml/core/StyleSheet.h"

namespace Rml {

ElementDocument::ElementDocument(Context* owner_context, const String& tag)
    : Element(tag), context(owner_context), style_sheet(StyleSheet::parse("")) {
    set_owner_document(this);
}

ElementDocument::~ElementDocument() {
    // The elements may refer to the sheet's rules until they are gone.
    children.clear();
}

void ElementDocument::Show(ModalFlag, FocusFlag, ScrollFlag) {
    visible = true;
    ++changes;
    StyleEngine::mark_layout_dirty(*this);
}

void ElementDocument::Hide() {
    visible = false;
    ++changes;
    if (context)
        context->on_element_removed(this);
}

ElementPtr ElementDocument::CreateElement(const String& tag) {
    return instance_element(tag);
}

ElementPtr ElementDocument::CreateTextNode(const String& node_text) {
    return instance_text(node_text);
}

void ElementDocument::SetStyleSheet(const String& rcss) {
    style_sheet = StyleSheet::parse(rcss);
    ++changes;
    StyleEngine::mark_subtree_match_dirty(*this);
}

} // namespace Rml

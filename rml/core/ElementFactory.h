// Making elements: the class of element for a tag, and elements built from parsed markup nodes.
// Private to the engine; used by ElementDocument, Element::SetInnerRML and Context.
#pragma once

#include "rml/core/Element.h"
#include "rml/core/MarkupParser.h"

namespace Rml {

ElementPtr instance_element(const String& tag);
ElementPtr instance_text(const String& text);
// Appends an element (with its attributes) or a text node per markup node, recursively.
void build_elements(Element& parent, const std::vector<MarkupNode>& nodes);

} // namespace Rml

// Selector matching: the last compound against the element, then the earlier compounds against its
// ancestors (descendant) or its parent (child), backtracking over ancestors. Pairs with StyleSheet.h.
#include "rml/core/Element.h"
#include "rml/core/StyleSheet.h"

#include <algorithm>

namespace Rml {
namespace {

bool matches_compound(const CompoundSelector& compound, const Element& element) {
    if (element.IsTextNode())
        return false;
    if (!compound.tag.empty() && compound.tag != element.GetTagName())
        return false;
    if (!compound.id.empty() && compound.id != element.GetId())
        return false;
    for (const String& class_name : compound.classes)
        if (!element.IsClassSet(class_name))
            return false;
    for (std::uint8_t bit = 1; bit != 0; bit = static_cast<std::uint8_t>(bit << 1))
        if ((compound.pseudo_classes & bit) && !element.IsPseudoClassSet(static_cast<PseudoClass>(bit)))
            return false;
    return true;
}

// Backtracking over ancestors is exponential on hostile sheets; past this many steps the selector fails.
constexpr int step_budget = 4096;

// Whether compounds [0, last] match with compound `last` on `element`.
bool matches_from(const std::vector<CompoundSelector>& compounds, std::size_t last, const Element& element,
                  int& budget) {
    if (--budget < 0 || !matches_compound(compounds[last], element))
        return false;
    if (last == 0)
        return true;
    const CompoundSelector& previous = compounds[last - 1];
    if (previous.child_combinator) {
        const Element* parent = element.GetParentNode();
        return parent && matches_from(compounds, last - 1, *parent, budget);
    }
    for (const Element* ancestor = element.GetParentNode(); ancestor && budget > 0;
         ancestor = ancestor->GetParentNode())
        if (matches_from(compounds, last - 1, *ancestor, budget))
            return true;
    return false;
}

} // namespace

bool matches(const Selector& selector, const Element& element) {
    int budget = step_budget;
    return !selector.compounds.empty() &&
           matches_from(selector.compounds, selector.compounds.size() - 1, element, budget);
}

} // namespace Rml

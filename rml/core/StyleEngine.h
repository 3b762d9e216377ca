// The style pass: the cascade (sheet rules by specificity then source order, inline declarations above
// them, inheritance of the text properties, animations last) into each element's ComputedValues, visiting
// only elements whose dirty flags ask for it. Private to the engine; the context runs it in Update.
#pragma once

#include "rml/core/Types.h"

namespace Rml {

class Element;
class ElementDocument;
struct ComputedValues;
struct StylePass;

struct StyleResult {
    bool animating = false;      // an animation is running: the next update is due at once
    bool layout_changed = false; // a value that layout reads changed (not only colours), or a picture loaded
};

class StyleEngine {
public:
    static StyleResult update(ElementDocument& document, double now, float dp_ratio);
    // Marks an element for a new selector match and every ancestor as having a dirty descendant.
    static void mark_match_dirty(Element& element);
    static void mark_values_dirty(Element& element);
    // A new place in the tree or a new sheet: the element and everything below it match again.
    static void mark_subtree_match_dirty(Element& element);
    // Everything below computes its values again, matching as before (a new dp ratio changes lengths only).
    static void mark_subtree_values_dirty(Element& element);
    static void mark_layout_dirty(Element& element);
    // Marks what a change of `feature` ("#id", ".class", ":hover") on the element can restyle.
    static void on_feature_change(Element& element, const String& feature);
    // Whether a style pass is pending below (or at) the element.
    static bool is_dirty(const Element& element);

private:
    static void style_element(StylePass& pass, Element& element, const ComputedValues* parent,
                              int parent_likeness, bool inherited_changed);
};

} // namespace Rml

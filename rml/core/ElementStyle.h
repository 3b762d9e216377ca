// The style state the engine keeps per element: its inline declarations, the rules that matched it at
// the last style pass, the dirty flags that let a pass restyle only what changed, and its running
// animation. Private to the engine; pairs with StyleEngine.h.
#pragma once

#include "rml/core/Properties.h"

#include <cstdint>
#include <vector>

namespace Rml {

struct StyleRule;

class ElementStyle {
public:
    DeclarationBlock inline_declarations;
    std::vector<const StyleRule*> matched_rules;

    // The selectors must be matched again (classes, id, pseudo-classes, tree position changed).
    bool match_dirty = true;
    // The values must be computed again from the matched rules (inline style, inheritance, animation).
    bool values_dirty = true;
    // The element's box must be laid out again though its values may not change (new, text changed,
    // children removed, picture changed).
    bool layout_dirty = true;
    // Some element below this one is dirty; every ancestor of a dirty element carries this flag.
    bool descendant_dirty = false;

    // The element's likeness for matching (StyleSheet::likeness) while `likeness_known`: valid as long as the
    // parent's likeness is `likeness_parent`, the sheet's numbering is `likeness_generation` and none of the
    // element's own features that the sheet names changed.
    bool likeness_known = false;
    int likeness = 0;
    int likeness_parent = 0;
    std::uint64_t likeness_generation = 0;

    // The running animation, started when the cascade first gave the element this animation value.
    PropertyValue animation;
    bool animating = false;
    double animation_start = 0;
};

} // namespace Rml

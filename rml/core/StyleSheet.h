// A parsed RCSS style sheet: rules (one per selector of a comma group, sharing the group's declarations),
// keyframes, and the indexes the cascade uses to find candidate rules and to tell which state changes can
// alter which elements. Private to the engine; pairs with StyleSheet.cpp (the parser) and Selector.cpp.
#pragma once

#include "rml/core/Properties.h"

#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Rml {

class Element;

// One compound selector: an optional tag (empty for any), an optional id, classes and pseudo-classes.
struct CompoundSelector {
    String tag;
    String id;
    std::vector<String> classes;
    std::uint8_t pseudo_classes = 0;
    // How this compound relates to the next one to its right.
    bool child_combinator = false;
};

struct Selector {
    std::vector<CompoundSelector> compounds; // left to right; the last one is matched against the element
    int specificity = 0;
};

struct StyleRule {
    Selector selector;
    std::shared_ptr<const DeclarationBlock> declarations;
    int order = 0; // source order across the sheet
};

struct Keyframe {
    float offset = 0; // 0 to 1
    DeclarationBlock declarations;
};

struct Keyframes {
    std::vector<Keyframe> frames; // sorted by offset
};

class StyleSheet {
public:
    // Parses RCSS text; malformed rules and declarations are skipped, never fatal.
    static std::unique_ptr<StyleSheet> parse(std::string_view rcss);

    const std::vector<StyleRule>& rules() const { return all_rules; }
    const Keyframes* keyframes(const String& name) const;

    // The rules whose last compound could match the element, sorted by specificity then source order.
    void candidate_rules(const Element& element, std::vector<const StyleRule*>& out) const;

    // Elements alike for matching match the same rules: the same tag, the same id, classes and pseudo-classes
    // among those the sheet's selectors name, and parents alike in the same way. The style pass numbers
    // likenesses top-down (`no_likeness` above the root); the rules found for a likeness are kept and shared.
    static constexpr int no_likeness = -1;
    int likeness(const Element& element, int parent_likeness) const;
    // candidate_rules of an element of that likeness, found once.
    void matched_rules(const Element& element, int likeness, std::vector<const StyleRule*>& out) const;
    // Forgets every likeness when there are too many to keep, which starts a new numbering; call between
    // passes only.
    void bound_likenesses() const;
    std::uint64_t likeness_generation() const { return generation; }

    // Whether a selector names the feature ("#id", ".class", ":hover", ...) in its last compound (the
    // element's own state) or in an earlier one (an ancestor's state, so descendants restyle too).
    bool affects_self(const String& feature) const { return self_features.count(feature) != 0; }
    bool affects_descendants(const String& feature) const { return ancestor_features.count(feature) != 0; }

private:
    void add_rule(Selector selector, std::shared_ptr<const DeclarationBlock> declarations);
    void index_features();

    std::vector<StyleRule> all_rules;
    std::unordered_map<String, Keyframes> keyframes_by_name;
    std::unordered_map<String, std::vector<int>> by_id, by_class, by_tag;
    std::vector<int> universal;
    std::unordered_set<String> self_features, ancestor_features;
    // What selectors name at all: nothing else can change what an element matches.
    std::unordered_set<String> named_ids, named_classes;
    std::uint8_t named_pseudo_classes = 0;

    struct Likeness {
        int parent;
        String tag, id;
        std::vector<String> classes;
        std::uint8_t pseudo_classes;
        bool matched = false;
        std::vector<const StyleRule*> rules;
    };
    // Kept between passes (the rules never change after parsing); keyed by a hash of the likeness.
    mutable std::unordered_multimap<std::size_t, int> likeness_index;
    mutable std::vector<Likeness> likenesses;
    mutable std::uint64_t generation = 0;
};

// Matching of one selector against an element and its ancestors.
bool matches(const Selector& selector, const Element& element);

// The feature names used by affects_self / affects_descendants.
String pseudo_class_feature(std::uint8_t pseudo_class);

} // namespace Rml

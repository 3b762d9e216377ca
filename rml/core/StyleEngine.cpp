// The style pass and the dirty marking that bounds it. Values are computed from scratch for each element
// it visits (defaults, inherited text properties, matched rules in order, inline declarations, the
// animation's current values), then compared with the previous values to decide what else must follow:
// children when an inherited value changed, layout when anything but paint changed.
#include "rml/core/StyleEngine.h"

#include "rml/core/ElementDocument.h"
#include "rml/core/ElementImage.h"
#include "rml/core/ElementStyle.h"
#include "rml/core/StyleSheet.h"

#include <algorithm>
#include <cmath>

namespace Rml {

// What one walk of the tree shares between its recursive calls. The sheet is held by reference, so
// it has to outlive the pass; the walk only ever switches flags of `result` on, so one element's
// finding is never undone by a later one.
struct StylePass {
    const StyleSheet& sheet;
    // Seconds, on the same clock as ElementStyle::animation_start, since the two are subtracted
    // and compared with delays and durations in seconds.
    double now;
    // Pixels per dp: at 1.5, a value of 16dp becomes 24 pixels.
    float ratio;
    StyleResult result;
};

namespace {

// Scales only dp; a number in any other unit comes back as it is, so callers that must tell units
// apart have to look at `unit` first.
float to_px(const PropertyValue& value, float ratio) {
    return value.unit == Unit::Dp ? value.number * ratio : value.number;
}

// Percentages stay symbolic because the size they refer to is not known during the style pass. Px,
// dp and plain numbers all end as pixels through the default case.
Length to_length(const PropertyValue& value, float ratio) {
    switch (value.unit) {
    case Unit::Percent:
        return Length::percent(value.number);
    case Unit::Auto:
        return Length::automatic();
    case Unit::None:
        return Length::none();
    default:
        return Length::px(to_px(value, ratio));
    }
}

// Writes one longhand over whatever `values` held, so among several declarations of a property the
// one applied last wins. The keyword casts do no mapping: they rely on each keyword list having
// the order of its enum.
void apply(ComputedValues& values, const Declaration& declaration, float ratio) {
    const PropertyValue& value = declaration.value;
    const int id = static_cast<int>(declaration.id);
    // Turns a property of a group of four into its array index: MarginBottom is two places after
    // MarginTop, giving 2. The members of such a group must therefore stay adjacent in PropertyId
    // and in the order of the array, clockwise from the top or the top-left.
    const auto side = [id](PropertyId first) { return id - static_cast<int>(first); };
    switch (declaration.id) {
    case PropertyId::Display:
        values.display = static_cast<Display>(value.keyword);
        break;
    case PropertyId::Position:
        values.position = static_cast<Position>(value.keyword);
        break;
    case PropertyId::Top:
        values.top = to_length(value, ratio);
        break;
    case PropertyId::Right:
        values.right = to_length(value, ratio);
        break;
    case PropertyId::Bottom:
        values.bottom = to_length(value, ratio);
        break;
    case PropertyId::Left:
        values.left = to_length(value, ratio);
        break;
    case PropertyId::ZIndex:
        values.z_index_auto = value.unit == Unit::Auto;
        // With auto the number is reset to 0, so that one left by an earlier declaration neither
        // lingers nor makes two auto values compare as different.
        values.z_index = values.z_index_auto ? 0 : static_cast<int>(value.number);
        break;
    case PropertyId::Width:
        values.width = to_length(value, ratio);
        break;
    case PropertyId::Height:
        values.height = to_length(value, ratio);
        break;
    case PropertyId::MinWidth:
        values.min_width = to_length(value, ratio);
        break;
    case PropertyId::MinHeight:
        values.min_height = to_length(value, ratio);
        break;
    case PropertyId::MaxWidth:
        values.max_width = to_length(value, ratio);
        break;
    case PropertyId::MaxHeight:
        values.max_height = to_length(value, ratio);
        break;
    case PropertyId::BoxSizing:
        values.box_sizing = static_cast<BoxSizing>(value.keyword);
        break;
    case PropertyId::MarginTop:
    case PropertyId::MarginRight:
    case PropertyId::MarginBottom:
    case PropertyId::MarginLeft:
        values.margin[side(PropertyId::MarginTop)] = to_length(value, ratio);
        break;
    case PropertyId::PaddingTop:
    case PropertyId::PaddingRight:
    case PropertyId::PaddingBottom:
    case PropertyId::PaddingLeft:
        values.padding[side(PropertyId::PaddingTop)] = to_length(value, ratio);
        break;
    case PropertyId::BorderTopWidth:
    case PropertyId::BorderRightWidth:
    case PropertyId::BorderBottomWidth:
    case PropertyId::BorderLeftWidth:
        values.border_width[side(PropertyId::BorderTopWidth)] = to_px(value, ratio);
        break;
    case PropertyId::BorderTopColor:
    case PropertyId::BorderRightColor:
    case PropertyId::BorderBottomColor:
    case PropertyId::BorderLeftColor:
        values.border_colour[side(PropertyId::BorderTopColor)] = value.colour;
        break;
    case PropertyId::BorderTopLeftRadius:
    case PropertyId::BorderTopRightRadius:
    case PropertyId::BorderBottomRightRadius:
    case PropertyId::BorderBottomLeftRadius:
        values.border_radius[side(PropertyId::BorderTopLeftRadius)] = to_px(value, ratio);
        break;
    case PropertyId::OverflowX:
        values.overflow_x = static_cast<Overflow>(value.keyword);
        break;
    case PropertyId::OverflowY:
        values.overflow_y = static_cast<Overflow>(value.keyword);
        break;
    case PropertyId::Clip:
        values.clip = static_cast<Clip>(value.keyword);
        break;
    case PropertyId::Transform:
        // The parsed transform carries a single length, which becomes the horizontal shift.
        values.translate_x = to_length(value, ratio);
        break;
    case PropertyId::FlexDirection:
        values.flex_direction = static_cast<FlexDirection>(value.keyword);
        break;
    case PropertyId::AlignItems:
        values.align_items = static_cast<AlignItems>(value.keyword);
        break;
    case PropertyId::FlexGrow:
        values.flex_grow = value.number;
        break;
    case PropertyId::FlexShrink:
        values.flex_shrink = value.number;
        break;
    case PropertyId::FlexBasis:
        values.flex_basis = to_length(value, ratio);
        break;
    case PropertyId::BackgroundColor:
        values.background_colour = value.colour;
        break;
    case PropertyId::Decorator:
        // `none` arrives as present == false and is written like any other value, so it can switch
        // off a gradient set by an earlier rule.
        values.decorator = {value.present, value.colour, value.colour_end};
        break;
    case PropertyId::OutlineWidth:
        values.outline_width = to_px(value, ratio);
        break;
    case PropertyId::OutlineColor:
        values.outline_colour = value.colour;
        break;
    case PropertyId::OutlineOffset:
        values.outline_offset = to_px(value, ratio);
        break;
    case PropertyId::Color:
        values.colour = value.colour;
        break;
    case PropertyId::FontFamily:
        values.font_family = value.text;
        break;
    case PropertyId::FontSize:
        values.font_size = to_px(value, ratio);
        break;
    case PropertyId::FontWeight:
        // The cast drops the fraction an interpolated weight may have between two keyframes.
        values.font_weight = static_cast<int>(value.number);
        break;
    case PropertyId::FontStyle:
        values.font_style = static_cast<FontStyle>(value.keyword);
        break;
    case PropertyId::LetterSpacing:
        values.letter_spacing = to_px(value, ratio);
        break;
    case PropertyId::LineHeight:
        // The kind is stored along with the number: 1.5 stays a plain number and is not scaled,
        // while 20dp becomes a length of 30 pixels at a ratio of 1.5.
        if (value.unit == Unit::None)
            values.line_height = {};
        else if (value.unit == Unit::Number)
            values.line_height = {LineHeight::Kind::Number, value.number};
        else
            values.line_height = {LineHeight::Kind::Length, to_px(value, ratio)};
        break;
    case PropertyId::TextAlign:
        values.text_align = static_cast<TextAlign>(value.keyword);
        break;
    case PropertyId::WhiteSpace:
        values.white_space = static_cast<WhiteSpace>(value.keyword);
        break;
    case PropertyId::WordBreak:
        values.word_break = static_cast<WordBreak>(value.keyword);
        break;
    case PropertyId::Cursor:
        values.cursor = value.text;
        break;
    case PropertyId::TextOverflow:
        values.text_overflow = static_cast<TextOverflow>(value.keyword);
        break;
    case PropertyId::TabIndex:
        values.tab_index = static_cast<TabIndex>(value.keyword);
        break;
    // Has no computed value: compute() sets the declaration aside for animation_progress(). An
    // animation declared inside a keyframe ends here too and does nothing.
    case PropertyId::Animation:
    case PropertyId::Count:
        break;
    }
}

// Copies the text properties before any declaration is applied, so that the element's own rules
// can override them. The list must match the one in inherited_equal().
void inherit(ComputedValues& values, const ComputedValues& parent) {
    values.colour = parent.colour;
    values.font_family = parent.font_family;
    values.font_size = parent.font_size;
    values.font_weight = parent.font_weight;
    values.font_style = parent.font_style;
    values.letter_spacing = parent.letter_spacing;
    values.line_height = parent.line_height;
    values.text_align = parent.text_align;
    values.white_space = parent.white_space;
    values.word_break = parent.word_break;
    values.cursor = parent.cursor;
}

// Decides whether children are recomputed after their parent. A property copied by inherit() but
// left out here would leave descendants with a stale value when it alone changes.
bool inherited_equal(const ComputedValues& a, const ComputedValues& b) {
    return a.colour == b.colour && a.font_size == b.font_size && a.font_weight == b.font_weight &&
           a.font_style == b.font_style && a.letter_spacing == b.letter_spacing &&
           a.line_height == b.line_height && a.text_align == b.text_align && a.white_space == b.white_space &&
           a.word_break == b.word_break && a.font_family == b.font_family && a.cursor == b.cursor;
}

// Equal but for what only drawing reads.
bool layout_equal(const ComputedValues& next, const ComputedValues& previous) {
    // Takes the paint-only members from `previous` and compares the rest as a whole. A member not
    // copied here counts as layout, so forgetting one costs a needless layout rather than missing
    // a needed one.
    ComputedValues masked = next;
    masked.background_colour = previous.background_colour;
    masked.decorator = previous.decorator;
    masked.colour = previous.colour;
    std::copy(std::begin(previous.border_colour), std::end(previous.border_colour),
              std::begin(masked.border_colour));
    masked.cursor = previous.cursor;
    return masked == previous;
}

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// Blends the number and both colours of two values of the same kind. Values that differ in unit,
// keyword, presence or text have nothing between them and switch halfway: from auto to 50%, `a`
// holds below 0.5 and `b` applies from there on.
PropertyValue interpolate(const PropertyValue& a, const PropertyValue& b, float t) {
    if (a.unit != b.unit || a.keyword != b.keyword || a.present != b.present || a.text != b.text)
        return t < 0.5f ? a : b;
    // Starting from a copy keeps the unit, keyword and text, which the test above found equal on
    // both sides.
    PropertyValue out = a;
    out.number = lerp(a.number, b.number, t);
    // Rounds to the nearest step instead of truncating: 0 to 255 at 0.5 gives 127.5 and so 128.
    // With `t` within 0 to 1 the result stays in the range of a byte.
    const auto channel = [t](byte x, byte y) { return static_cast<byte>(std::lround(lerp(x, y, t))); };
    out.colour = {channel(a.colour.red, b.colour.red), channel(a.colour.green, b.colour.green),
                  channel(a.colour.blue, b.colour.blue), channel(a.colour.alpha, b.colour.alpha)};
    out.colour_end = {
        channel(a.colour_end.red, b.colour_end.red), channel(a.colour_end.green, b.colour_end.green),
        channel(a.colour_end.blue, b.colour_end.blue), channel(a.colour_end.alpha, b.colour_end.alpha)};
    return out;
}

// The animated values at a progress of 0 to 1 through one iteration, per property between the nearest
// keyframes that set it.
void apply_keyframes(ComputedValues& values, const Keyframes& keyframes, float progress, int tween_keyword,
                     float ratio) {
    // Properties already handled. Each is resolved once against all frames, at its first
    // appearance, however many frames repeat it.
    std::vector<PropertyId> done;
    for (const Keyframe& frame : keyframes.frames)
        for (const Declaration& declaration : frame.declarations) {
            if (std::find(done.begin(), done.end(), declaration.id) != done.end())
                continue;
            done.push_back(declaration.id);
            const PropertyValue* before = nullptr;
            const PropertyValue* after = nullptr;
            float before_offset = 0, after_offset = 1;
            for (const Keyframe& other : keyframes.frames)
                for (const Declaration& candidate : other.declarations) {
                    if (candidate.id != declaration.id)
                        continue;
                    // The last frame at or before `progress` wins as `before`, the first one
                    // beyond it as `after`. These are the nearest ones only while the frames are
                    // in ascending order of offset. With frames at 0, 0.5 and 1, a progress of 0.6
                    // picks 0.5 and 1.
                    if (other.offset <= progress) {
                        before = &candidate.value;
                        before_offset = other.offset;
                    } else if (!after) {
                        after = &candidate.value;
                        after_offset = other.offset;
                    }
                }
            PropertyValue value;
            if (before && after) {
                const float span = after_offset - before_offset;
                // Progress between the two frames, which is what the tween eases, not the progress
                // of the whole iteration: 0.6 between 0.5 and 1 gives 0.1 / 0.5 = 0.2.
                const float local = span > 0 ? (progress - before_offset) / span : 1;
                value = interpolate(*before, *after, tween(tween_keyword, local));
            } else {
                // With frames on one side only, that frame's value holds unblended. One of the two
                // pointers is set, because the declaration that led here is itself among the
                // candidates.
                value = before ? *before : *after;
            }
            apply(values, {declaration.id, value}, ratio);
        }
}

// Starts, continues or ends the element's animation; returns its progress through the current iteration,
// or a negative number when nothing runs.
float animation_progress(StylePass& pass, ElementStyle& style, const PropertyValue* cascaded) {
    // No animation any more. The stored value is replaced by an absent one, so that the same
    // animation, when it comes back, compares as different and starts from the beginning.
    if (!cascaded || !cascaded->present) {
        style.animating = false;
        style.animation = PropertyValue();
        style.animation.present = false;
        return -1;
    }
    // Only a changed value starts the clock. Recomputing the element for another reason finds the
    // same value and lets the animation run on. `paused` is part of the comparison, so releasing a
    // pause starts the animation afresh.
    if (!(*cascaded == style.animation)) {
        style.animation = *cascaded;
        style.animation_start = pass.now;
        // A name without keyframes in the sheet leaves the element not animating, so it asks for
        // no further passes.
        style.animating = pass.sheet.keyframes(cascaded->text) != nullptr;
    }
    const PropertyValue& animation = style.animation;
    if (animation.paused) {
        style.animating = false; // held at its first frame until the value changes
        return pass.sheet.keyframes(animation.text) ? 0 : -1;
    }
    if (!style.animating)
        return -1;
    const double duration = animation.number;
    // Negative while the delay lasts. `animating` stays true meanwhile, which keeps the element
    // visited until its start comes.
    const double elapsed = pass.now - style.animation_start - animation.delay;
    if (elapsed < 0)
        return -1; // waiting out the delay: the cascade's own values apply
    // The first test also keeps a zero duration out of the divisions below. An iteration count of
    // -1 fails the second test and so runs without end; 3 iterations of 2 seconds end at 6.
    // `style.animation` is kept, so a finished animation does not start again on the next pass.
    if (duration <= 0 || (animation.iterations > 0 && elapsed >= duration * animation.iterations)) {
        style.animating = false; // finished: the cascade's own values apply again
        return -1;
    }
    // The number of whole iterations behind us: 5 seconds into a duration of 2 gives 2, with a
    // progress of (5 - 4) / 2 = 0.5.
    const double iteration = std::floor(elapsed / duration);
    const float progress = static_cast<float>((elapsed - iteration * duration) / duration);
    // Odd iterations, counted from 0, run backwards. With a duration of 2, 2.5 seconds is
    // iteration 1 at 0.25, returned as 0.75.
    const bool backwards = animation.alternate && std::fmod(iteration, 2.0) == 1.0;
    return backwards ? 1 - progress : progress;
}

// Builds the values anew instead of editing the old ones, so a declaration that no longer applies
// falls back to the inherited or default value by itself. Later steps overwrite earlier ones:
// inheritance, rules in their matched order, inline declarations, then the animation.
ComputedValues compute(StylePass& pass, ElementStyle& style, const ComputedValues* parent) {
    ComputedValues values;
    if (parent)
        inherit(values, *parent);
    // Points at the last animation declaration met, inside a rule's block or the inline block, so
    // it is used before either can change.
    const PropertyValue* animation = nullptr;
    const auto apply_all = [&](const DeclarationBlock& declarations) {
        for (const Declaration& declaration : declarations) {
            if (declaration.id == PropertyId::Animation)
                animation = &declaration.value;
            else
                apply(values, declaration, pass.ratio);
        }
    };
    for (const StyleRule* rule : style.matched_rules)
        apply_all(*rule->declarations);
    apply_all(style.inline_declarations);
    const float progress = animation_progress(pass, style, animation);
    if (progress >= 0)
        apply_keyframes(values, *pass.sheet.keyframes(style.animation.text), progress,
                        style.animation.keyword, pass.ratio);
    return values;
}

// A text node has only its parent's text properties; everything else, such as margins and
// backgrounds, stays at the defaults rather than being repeated from the parent.
ComputedValues text_values(const ComputedValues& parent) {
    ComputedValues values;
    inherit(values, parent);
    return values;
}

} // namespace

void StyleEngine::mark_match_dirty(Element& element) {
    element.style().match_dirty = true;
    // Leaves a trail from the root for the pass to follow. The climb may stop at the first marked
    // ancestor because a marked one has its own ancestors marked already; setting descendant_dirty
    // on an element without marking those above it would break this and hide later changes from
    // the pass.
    for (Element* ancestor = element.parent; ancestor && !ancestor->style().descendant_dirty;
         ancestor = ancestor->parent)
        ancestor->style().descendant_dirty = true;
}

// Has the values computed again from the rules already matched, for changes that cannot alter
// which selectors match.
void StyleEngine::mark_values_dirty(Element& element) {
    element.style().values_dirty = true;
    for (Element* ancestor = element.parent; ancestor && !ancestor->style().descendant_dirty;
         ancestor = ancestor->parent)
        ancestor->style().descendant_dirty = true;
}

void StyleEngine::mark_subtree_match_dirty(Element& element) {
    // Marks the trail above the element once; the walk below then sets flags directly, without
    // climbing from every node.
    mark_match_dirty(element);
    // A new place in the tree or a new sheet: every likeness below is to be found again.
    const auto mark_below = [](auto& self, Element& parent) -> void {
        ElementStyle& style = parent.style();
        style.match_dirty = true;
        style.likeness_known = false;
        style.descendant_dirty = true;
        for (const ElementPtr& child : parent.children)
            self(self, *child);
        // The scrollbar is not among the children, so each walk over the tree has to visit it
        // separately.
        if (parent.vertical_scrollbar)
            self(self, *parent.vertical_scrollbar);
    };
    mark_below(mark_below, element);
}

// Like mark_subtree_match_dirty(), but matched rules and likenesses stay as they are.
void StyleEngine::mark_subtree_values_dirty(Element& element) {
    mark_values_dirty(element);
    const auto mark_below = [](auto& self, Element& parent) -> void {
        ElementStyle& style = parent.style();
        style.values_dirty = true;
        style.descendant_dirty = true;
        for (const ElementPtr& child : parent.children)
            self(self, *child);
        if (parent.vertical_scrollbar)
            self(self, *parent.vertical_scrollbar);
    };
    mark_below(mark_below, element);
}

// For a change that affects layout but no style value: the pass does not recompute this element
// for it and only reports that layout is needed.
void StyleEngine::mark_layout_dirty(Element& element) {
    element.style().layout_dirty = true;
    for (Element* ancestor = element.parent; ancestor && !ancestor->style().descendant_dirty;
         ancestor = ancestor->parent)
        ancestor->style().descendant_dirty = true;
}

void StyleEngine::on_feature_change(Element& element, const String& feature) {
    // Without a document there is no sheet to ask whether the feature matters, so matching is
    // marked in any case.
    const ElementDocument* document = element.owner_document;
    if (!document) {
        element.style().match_dirty = true;
        element.style().likeness_known = false;
        return;
    }
    const StyleSheet& sheet = document->GetStyleSheet();
    // A feature the sheet names is part of the element's likeness, and so of its descendants'.
    if (sheet.affects_descendants(feature)) {
        // Asked first because it covers more: the subtree includes the element itself. A feature
        // the sheet uses in neither way causes no restyling.
        mark_subtree_match_dirty(element);
    } else if (sheet.affects_self(feature)) {
        mark_match_dirty(element);
        element.style().likeness_known = false;
    }
}

// An element without style state counts as dirty. As marks leave a trail upwards, asking an
// ancestor also answers for what lies below it.
bool StyleEngine::is_dirty(const Element& element) {
    const ElementStyle* style = element.style_state.get();
    return !style || style->match_dirty || style->values_dirty || style->descendant_dirty ||
           style->layout_dirty;
}

namespace {

// The bar and its four parts are ordinary elements, so style sheet rules reach them by tag name.
// The caller gets ownership.
ElementPtr make_scrollbar() {
    auto scrollbar = std::make_unique<Element>("scrollbarvertical");
    for (const char* part : {"slidertrack", "sliderbar", "sliderarrowdec", "sliderarrowinc"})
        scrollbar->AppendChild(std::make_unique<Element>(part));
    return scrollbar;
}

// The engine's scrollbar elements never scroll themselves, whatever a style sheet says: a scrollbar of a
// scrollbar would ask for another one at every level.
bool part_of_scrollbar(const Element& element) {
    // Checks at each level whether the node is its parent's scrollbar, so the answer is true for
    // the bar itself and for anything inside it.
    for (const Element* part = &element; part->GetParentNode(); part = part->GetParentNode())
        if (part->GetParentNode()->GetVerticalScrollbar() == part)
            return true;
    return false;
}

} // namespace

// Brings one element up to date and then its children, in that order because they inherit from
// `element.computed` and their likeness builds on its own. `parent` is null for the document,
// which then starts from the defaults.
void StyleEngine::style_element(StylePass& pass, Element& element, const ComputedValues* parent,
                                int parent_likeness, bool inherited_changed) {
    ElementStyle& style = element.style();
    // An animating element is recomputed on each visit, since its values depend on the time of the
    // pass.
    bool recompute = style.values_dirty || inherited_changed || style.animating;
    // Text nodes match nothing and have no children.
    if (!element.IsTextNode() && (!style.likeness_known || style.likeness_parent != parent_likeness ||
                                  style.likeness_generation != pass.sheet.likeness_generation())) {
        // Found again when the parent's likeness or the sheet's generation is no longer the one it
        // was found with. This is how a change above reaches a child even though nothing reset its
        // own likeness_known.
        style.likeness = pass.sheet.likeness(element, parent_likeness);
        style.likeness_parent = parent_likeness;
        style.likeness_generation = pass.sheet.likeness_generation();
        style.likeness_known = true;
    }
    const int likeness = element.IsTextNode() ? StyleSheet::no_likeness : style.likeness;
    // The matched rules are kept between passes, so a change of values alone, such as a step of an
    // animation, does no selector matching.
    if (style.match_dirty) {
        if (element.IsTextNode())
            style.matched_rules.clear();
        else
            pass.sheet.matched_rules(element, likeness, style.matched_rules);
        style.match_dirty = false;
        recompute = true;
    }
    if (style.layout_dirty) {
        pass.result.layout_changed = true;
        style.layout_dirty = false;
    }
    bool children_inherit_change = false;
    if (recompute) {
        ComputedValues next =
            element.IsTextNode() && parent ? text_values(*parent) : compute(pass, style, parent);
        // The inherited values come first: they are few, and a change of font size, as a new dp ratio makes,
        // shows there at once.
        const bool same_inherited = inherited_equal(next, element.computed);
        // When an inherited value differs, the comparison of all values is skipped. If nothing
        // differs, the old values stay and the children are not visited on this element's account.
        if (!same_inherited || !(next == element.computed)) {
            // Once one value that layout reads changed, the pass lays out anyway.
            if (!pass.result.layout_changed && !layout_equal(next, element.computed))
                pass.result.layout_changed = true;
            // Only inherited values concern the children: a new background here does not make them
            // recompute, a new font size does.
            children_inherit_change = !same_inherited;
            element.computed = std::move(next);
        }
        style.values_dirty = false;

        const bool scrolls = (element.computed.overflow_y == Overflow::Auto ||
                              element.computed.overflow_y == Overflow::Scroll) &&
                             !part_of_scrollbar(element);
        if (scrolls != (element.vertical_scrollbar != nullptr)) {
            // Replacing or removing the bar happens only when the need for one changes, so an
            // existing bar keeps its elements and their state across passes.
            element.set_vertical_scrollbar(scrolls ? make_scrollbar() : nullptr);
            // Set before visit_children is read below, so a new scrollbar gets its style in this
            // same pass.
            style.descendant_dirty = true;
            pass.result.layout_changed = true;
        }
        // The tag comparison spares other elements the cast. This sits within the recompute
        // branch, so a change of picture has to mark the element's values or matching dirty as
        // well to be seen here.
        if (auto* image = element.GetTagName() == "img" ? dynamic_cast<ElementImage*>(&element) : nullptr;
            image && image->texture_dirty) {
            image->load_texture();
            pass.result.layout_changed = true;
        }
    }
    // Where neither holds, the whole subtree is skipped, which is what keeps a pass small after a
    // small change.
    const bool visit_children = style.descendant_dirty || children_inherit_change;
    // Cleared before the children are visited, because an animating descendant marks its ancestors
    // again for the next pass; clearing afterwards would wipe that mark.
    style.descendant_dirty = false;
    if (visit_children) {
        for (const ElementPtr& child : element.children)
            style_element(pass, *child, &element.computed, likeness, children_inherit_change);
        if (element.vertical_scrollbar)
            style_element(pass, *element.vertical_scrollbar, &element.computed, likeness,
                          children_inherit_change);
    }
    // Runs after values_dirty was cleared above, so the mark lasts until the next pass and leads
    // it back here. An animation that ended in this pass has `animating` false and leaves no mark.
    if (style.animating) {
        pass.result.animating = true;
        StyleEngine::mark_values_dirty(element);
    }
}

// Restyles what is marked dirty, starting at the document, and reports whether layout is needed
// and whether an animation wants another pass. It does no layout itself.
StyleResult StyleEngine::update(ElementDocument& document, double now, float dp_ratio) {
    StylePass pass{document.GetStyleSheet(), now, dp_ratio, {}};
    // Done before the walk, which reads the sheet's likeness generation and stores likenesses
    // found under it.
    pass.sheet.bound_likenesses();
    style_element(pass, document, nullptr, StyleSheet::no_likeness, false);
    return pass.result;
}

} // namespace Rml

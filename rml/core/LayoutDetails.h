// What the pieces of layout share (private to rml/core): the state of one layout pass, the box model of one
// element, intrinsic widths, and the entry points of block, inline, flex, scroll and position layout.
// Implemented by LayoutDetails.cpp; each Layout*.cpp implements its own part.
//
// During layout every box's LayoutBox::position is relative to its parent's border box (runs of a text node
// relative to the text node's box); the position pass (LayoutPosition.cpp) then makes them absolute.
#pragma once

#include "rml/core/ComputedValues.h"
#include "rml/core/Element.h"
#include "rml/core/FontEngine.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace Rml::layout {

struct IntrinsicWidths {
    float min = 0; // the narrowest the content can be laid out without overflowing (longest word)
    float max = 0; // the width the content takes without any soft line break
};

// The font of a text style, resolved once per style.
struct FontChoice {
    FontFaceHandle handle = 0;
    const FontMetrics* metrics = nullptr;
};

// What one pass learns about an element on the way.
struct ElementScratch {
    std::optional<IntrinsicWidths> intrinsic;
    // The baseline of the element's last line box, from its border box's top, when it has one.
    std::optional<float> baseline;
    // The content width the element's block flow was last laid out at, and the height it came to, so that
    // laying it out again at that width (to give it a definite height) can keep its children where they are.
    std::optional<float> flowed_width;
    float flowed_height = 0;
};

// A table from addresses to small values for one pass: open addressing over a power of two of slots, at most
// half full, so that finding costs no allocation and adding seldom one.
template <typename Value> class AddressTable {
public:
    // The value for `key`; a new one is default-made and `added` says so. Valid until the next add.
    Value& find_or_add(const void* key, bool& added) {
        if ((used + 1) * 2 > slots.size())
            grow(std::max<std::size_t>(16, slots.size() * 2));
        std::size_t slot = slot_of(key, slots.size());
        while (slots[slot].first) {
            if (slots[slot].first == key) {
                added = false;
                return slots[slot].second;
            }
            slot = (slot + 1) & (slots.size() - 1);
        }
        ++used;
        added = true;
        slots[slot] = {key, Value()};
        return slots[slot].second;
    }
    // Empties the table and keeps its room.
    void clear() {
        std::fill(slots.begin(), slots.end(), std::pair<const void*, Value>());
        used = 0;
    }
    void reserve(std::size_t count) {
        std::size_t size = 16;
        while (size < count * 2)
            size *= 2;
        if (size > slots.size())
            grow(size);
    }

private:
    static std::size_t slot_of(const void* key, std::size_t size) {
        // Objects lie at least 16 bytes apart; the multiplier spreads neighbours over the table.
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(key) >> 4) *
                                        0x9e3779b97f4a7c15ull) &
               (size - 1);
    }
    void grow(std::size_t size) {
        std::vector<std::pair<const void*, Value>> grown(size);
        for (auto& entry : slots)
            if (entry.first) {
                std::size_t slot = slot_of(entry.first, size);
                while (grown[slot].first)
                    slot = (slot + 1) & (size - 1);
                grown[slot] = std::move(entry);
            }
        slots = std::move(grown);
    }

    std::vector<std::pair<const void*, Value>> slots;
    std::size_t used = 0;
};

class LayoutState {
public:
    // Both defined in LayoutInline.cpp, where the inline buffers are complete.
    explicit LayoutState(FontEngine& fonts);
    ~LayoutState();
    LayoutState(const LayoutState&) = delete;
    LayoutState& operator=(const LayoutState&) = delete;

    FontEngine& fonts;
    // Starts a new pass: forgets what the last one learnt and keeps the storage it grew.
    void begin_pass();
    FontChoice font(const ComputedValues& style);
    // The element's record for this pass, made empty on first use; it stays where it is for the whole pass.
    ElementScratch& scratch(const Element& element);
    // Room for a pass over this many elements without growing the index.
    void reserve(std::size_t elements) { scratch_index.reserve(elements); }

    // Working storage of one run of inline content (LayoutInline.cpp), lent for the run and given back, so
    // that a pass allocates it once rather than for every run; runs nest through inline-blocks.
    struct InlineBuffers;
    InlineBuffers& borrow_inline_buffers();
    void return_inline_buffers() { --inline_buffers_lent; }

private:
    struct KnownFont {
        String family;
        int weight;
        bool italic;
        float size;
        FontChoice choice;
    };

    // Records live in blocks that never move, found through the index; the first `scratch_used` are this
    // pass's.
    static constexpr std::size_t scratch_block = 512;
    std::vector<std::unique_ptr<ElementScratch[]>> scratch_blocks;
    std::size_t scratch_used = 0;
    AddressTable<ElementScratch*> scratch_index;
    AddressTable<FontChoice> font_by_style;
    // A document uses a handful of fonts; most styles share one of them.
    std::vector<KnownFont> known_fonts;
    std::vector<std::unique_ptr<InlineBuffers>> inline_buffers;
    std::size_t inline_buffers_lent = 0;
};

// Resolved margins, borders and padding of one box, in pixels; auto margins count as 0 and are flagged.
struct BoxEdges {
    Edges margin, border, padding;
    bool auto_margin[4] = {false, false, false, false};

    float horizontal() const { return border.left + border.right + padding.left + padding.right; }
    float vertical() const { return border.top + border.bottom + padding.top + padding.bottom; }
    float margin_horizontal() const { return margin.left + margin.right; }
    float margin_vertical() const { return margin.top + margin.bottom; }
};

// Tag comparison that settles most mismatches on the first letter.
inline bool has_tag(const Element& element, std::string_view tag) {
    const String& name = element.GetTagName();
    return name.size() == tag.size() && !name.empty() && name[0] == tag[0] && name == tag;
}

// The style that lays out a node: a text node takes its parent's.
inline const ComputedValues& style_of(const Element& element) {
    if (element.IsTextNode() && element.GetParentNode())
        return element.GetParentNode()->GetComputedValues();
    return element.GetComputedValues();
}
inline bool is_absolute(const Element& element) {
    return !element.IsTextNode() && element.GetComputedValues().position == Position::Absolute;
}
inline bool is_displayed(const Element& element) {
    return element.IsTextNode() || element.GetComputedValues().display != Display::None;
}
// Block-level in a block container: block and flex boxes, and everything absolutely positioned.
bool is_block_level(const Element& element);
// Pictures and other boxes whose size comes from their content's natural dimensions.
bool is_replaced(Element& element);
// Overflow or `clip: always` cut the element's descendants at its padding box.
bool clips_content(const ComputedValues& style);
bool scrolls_vertically(const ComputedValues& style);

// Marks a subtree as not laid out.
void hide_subtree(Element& element);

// Percentages of margins and padding refer to the containing block's width.
BoxEdges resolve_edges(const ComputedValues& style, float containing_width);

// Whether width and height give the content box or the border box of an element.
BoxSizing box_sizing_of(const Element& element);
// A width, height, min- or max- property of `element` as a content-box size, honouring its box sizing;
// nullopt for auto, none, and percentages of an indefinite base.
std::optional<float> content_size(const Element& element, const Length& length, std::optional<float> base,
                                  float edges);
float clamp_width(const Element& element, float content_width, float containing_width, float edges);
float clamp_height(const Element& element, float content_height, std::optional<float> containing_height,
                   float edges);

// The content-box size of a replaced element from its natural size, its width and height properties and its
// min/max limits, keeping its width to height ratio where a side is auto.
Vector2f replaced_content_size(Element& element, const BoxEdges& edges, float containing_width,
                               std::optional<float> containing_height);

// Content widths of an element (its content box) and of a child including its own edges and margins.
IntrinsicWidths content_intrinsic_widths(LayoutState& state, Element& element);
IntrinsicWidths outer_intrinsic_widths(LayoutState& state, Element& element, float containing_width);
// Shrink-to-fit: the max-content width, but no wider than the space available and no narrower than the
// min-content width. Returns a content-box width.
float shrink_to_fit_width(LayoutState& state, Element& element, const BoxEdges& edges, float available);

// Lays out `element` with a content width its caller decided and, when definite, a content height: sets its
// LayoutBox size and edges and lays out its children. Without a definite height the content decides it,
// within min- and max-height.
void layout_box(LayoutState& state, Element& element, const BoxEdges& edges, float content_width,
                std::optional<float> content_height, std::optional<float> containing_height);

// Sizes a block-level child in a block container and lays it out (its position is the caller's).
void layout_block_level(LayoutState& state, Element& element, float containing_width,
                        std::optional<float> containing_height);

// Block containers: lays out the children of `element` in its content box (block flow, with runs of inline
// content in line boxes). Returns the height of the content; records the last line's baseline.
float layout_flow(LayoutState& state, Element& element, float content_width,
                  std::optional<float> content_height);

struct InlineResult {
    float height = 0;
    std::optional<float> last_baseline; // from the top of the first line
};

// Inline formatting: lays out `children` of `container` (a run of inline-level nodes) in line boxes of the
// given width whose top-left is `origin` in the container's border box.
InlineResult layout_inline(LayoutState& state, Element& container, std::span<Element* const> children,
                           Vector2f origin, float width);

// Inline content of `children` without any soft line break (max) and at its narrowest (min).
IntrinsicWidths inline_intrinsic_widths(LayoutState& state, std::span<Element* const> children);

// Flex containers: lays out the children in one line along the flex direction. Returns the content height.
float layout_flex(LayoutState& state, Element& container, float content_width,
                  std::optional<float> content_height);
IntrinsicWidths flex_intrinsic_widths(LayoutState& state, Element& container);

// Lays out the children of `element` in its content box as its display asks (flex or block flow); returns
// the height of the content.
float lay_out_children(LayoutState& state, Element& element, float content_width,
                       std::optional<float> content_height);

// Scroll containers. Whether the vertical scrollbar showed at the end of the last layout of the element; the
// content width left beside it.
bool scrollbar_shown(Element& element);
float scrolled_content_width(Element& element, float content_width);
// After the content of `element` was laid out (beside the scrollbar or not), decides whether the bar shows:
// when the height is `constrained`, exactly when the content overflows it. Lays the content out again if it
// was laid out for the other case, places the bar, and sets the scroll height. Returns the content height.
float fit_scrolling_content(LayoutState& state, Element& element, float content_width, float content_height,
                            float laid_out_height, bool beside_bar, bool constrained);

// The flow pass: the document element sized in the viewport and everything in flow inside it, each box
// positioned relative to its parent.
void layout_document(LayoutState& state, Element& document, Vector2f viewport);
// The position pass, after the flow pass: absolute boxes laid out in their containing blocks, relative
// offsets, translation, scroll offsets and clipping; every position becomes absolute.
void position_document(LayoutState& state, Element& document, Vector2f viewport);

// What a flow pass left, kept between passes of one document: when the tree then differs only in what the
// position pass redoes (offsets and translation of positioned boxes, paint-only properties, anything inside
// an absolutely positioned box), the flow pass can be skipped.
class RetainedLayout {
public:
    RetainedLayout();
    ~RetainedLayout();
    // The working state of a pass over the document with `fonts`, kept between passes so that its storage
    // stays allocated (and warm in the cache); begun afresh.
    LayoutState& pass_state(FontEngine& fonts);
    // Takes the state of the tree right after a flow pass.
    void record(Element& document, Vector2f viewport, const FontEngine& fonts);
    // When the tree still matches the record, puts the flow pass's relative positions back and returns true.
    bool restore(Element& document, Vector2f viewport, const FontEngine& fonts);

    struct Entry;

private:
    std::vector<Entry> entries;
    Vector2f viewport;
    const FontEngine* fonts = nullptr;
    std::unique_ptr<LayoutState> state;
};

} // namespace Rml::layout

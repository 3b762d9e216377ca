// Inline formatting: text, `br`, inline elements and inline-blocks of one run of inline content turned into
// line boxes: white space collapsed, lines broken (LineBreaker.h), cut with an ellipsis, aligned, and each
// line's height and baseline from the fonts and line heights on it. Pairs with LayoutDetails.h.
#include "rml/core/Bidi.h"
#include "rml/core/LayoutDetails.h"
#include "rml/core/LineBreaker.h"
#include "rml/core/Utf8.h"

#include <algorithm>

namespace Rml::layout {
namespace {

// Turns a run of inline-level nodes into placed boxes and text runs. InlineBuilder flattens the
// nodes depth first into fragments, resolve_levels gives these their direction, break_lines groups
// them into lines, and layout_inline walks the lines to place them. Positions are gathered in the
// container's coordinates and made relative to the parents at the very end, when the inline boxes
// are complete. inline_intrinsic_widths uses the same builder in measuring mode and adds up widths
// without breaking lines. The working lists are on loan from LayoutState for as long as the
// builder lives.
constexpr std::string_view ellipsis_text = "\xE2\x80\xA6";

Fragment fragment_of(Fragment::Kind kind, Element* node, std::string_view text = {}, float width = 0) {
    Fragment fragment;
    fragment.kind = kind;
    fragment.node = node;
    fragment.text = text;
    fragment.width = width;
    return fragment;
}

// Whether Unicode's line breaking rules may find a break opportunity inside a word (between two characters
// that are not spaces): only next to characters beyond ASCII and a few punctuation marks.
bool may_break_inside(std::string_view word) {
    // The cast matters where char is signed, as bytes from 0x80 up would otherwise compare as
    // negative. A word like "hello" answers false and is later measured whole, while "well-known"
    // answers true and is looked at part by part.
    return std::any_of(word.begin(), word.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x80 || c == '-' || c == '/' || c == '?' || c == '!' ||
               c == ')' || c == ']' || c == '}' || c == '%';
    });
}

TextDirection direction_of(const Fragment& fragment) {
    // Embedding levels are odd for right-to-left text and even for left-to-right, so a number at
    // level 2 inside Arabic text still reads left to right.
    return (fragment.level & 1) ? TextDirection::RightToLeft : TextDirection::LeftToRight;
}

// One entry per style met in the run. Fragment::font is an index into the list of these, so
// entries are appended and not moved about while fragments refer to them.
struct TextStyle {
    const ComputedValues* style;
    FontChoice font;
    float space_width;
};

// Above and below the baseline, the room an inline box of this style takes on a line: its font's ascent and
// descent with the leading of its line height shared on both sides, as FontMetrics::baseline_in places it.
struct VerticalExtent {
    float above = 0;
    float below = 0;
};

VerticalExtent extent_of(const ComputedValues& style, const FontChoice& font) {
    const FontMetrics& metrics = *font.metrics;
    // The two parts add up to the line height: a line height of 20 whose baseline lies at 15 gives
    // 15 above and 5 below.
    const float line_height = style.line_height.resolve(style.font_size, metrics.normal_line_height());
    const float above = metrics.baseline_in(line_height);
    return {above, line_height - above};
}

// Text fields hold one line.
bool holds_one_line(const Element& text_node) {
    const Element* parent = text_node.GetParentNode();
    // An input without a type attribute counts as a text field, as the fallback value is "text".
    return parent && has_tag(*parent, "input") && parent->GetAttribute("type", "text") == "text";
}

// Grows to cover the boxes added to it. The `empty` flag makes the first box count as it is;
// joining it with the initial zeros would stretch a box that begins at 50 back to 0.
struct Rect {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool empty = true;
    void add(float l, float t, float r, float b) {
        if (empty) {
            *this = {l, t, r, b, false};
            return;
        }
        left = std::min(left, l), top = std::min(top, t), right = std::max(right, r),
        bottom = std::max(bottom, b);
    }
};

} // namespace

struct LayoutState::InlineBuffers {
    std::vector<Fragment> fragments;
    std::vector<TextStyle> styles;
    std::vector<WordWidth> words;
    std::vector<Line> lines;
    std::vector<std::pair<Element*, Rect>> inline_boxes;
    std::vector<float> open_starts;
    std::vector<Element*> open_elements, touched_text, atomics;
    // For the bidirectional algorithm: a paragraph's code points, the fragment each comes from and its
    // level; fragments split where levels change; a line's visual order.
    std::vector<char32_t> characters;
    std::vector<std::size_t> owners;
    std::vector<std::uint8_t> levels, fragment_levels;
    std::vector<Fragment> reordered;
    std::vector<std::size_t> order;
};

LayoutState::LayoutState(FontEngine& fonts) : fonts(fonts) {}
LayoutState::~LayoutState() = default;

// Loans work as a stack: an outer run holds the first set while an inline-block inside it lays out
// its own text with the second. Each set is allocated on its own, so the outer run's references
// survive growth of the list. The characters, owners, fragment_levels, reordered and order lists
// are not cleared here but where they are filled.
LayoutState::InlineBuffers& LayoutState::borrow_inline_buffers() {
    if (inline_buffers_lent == inline_buffers.size())
        inline_buffers.push_back(std::make_unique<InlineBuffers>());
    InlineBuffers& buffers = *inline_buffers[inline_buffers_lent++];
    buffers.fragments.clear();
    buffers.styles.clear();
    buffers.lines.clear();
    buffers.inline_boxes.clear();
    buffers.open_starts.clear();
    buffers.open_elements.clear();
    buffers.touched_text.clear();
    buffers.atomics.clear();
    return buffers;
}

namespace {

// Collects the fragments of one run. It borrows the buffers on construction and gives them back in
// its destructor, which is why it cannot be copied: a copy would return the same loan twice. With
// `measuring` set, inline-blocks and pictures have their intrinsic widths taken; otherwise they
// are laid out on the spot.
class InlineBuilder {
public:
    InlineBuilder(LayoutState& state, float width, bool measuring)
        : state(state), width(width), measuring(measuring), buffers(state.borrow_inline_buffers()),
          fragments(buffers.fragments), styles(buffers.styles), words(buffers.words) {}
    ~InlineBuilder() { state.return_inline_buffers(); }
    InlineBuilder(const InlineBuilder&) = delete;
    InlineBuilder& operator=(const InlineBuilder&) = delete;

    void add(Element& node) {
        // An undisplayed node adds no fragment and leaves `after_space` alone, so white space on
        // both sides of it collapses together.
        if (!is_displayed(node)) {
            hide_subtree(node);
            return;
        }
        LayoutBox& box = node.GetLayoutBox();
        if (node.IsTextNode()) {
            add_text(node);
            return;
        }
        if (has_tag(node, "br")) {
            if (!measuring) {
                box.visible = true;
                box.size = {0, 0};
            }
            fragments.push_back(fragment_of(Fragment::Kind::Break, &node));
            // White space that follows a forced break would start the next line, so it collapses
            // away.
            after_space = true;
            return;
        }
        if (is_absolute(node)) {
            // Laid out by the position pass, from the start of its parent.
            if (!measuring) {
                box.visible = true;
                box.position = {0, 0};
            }
            return;
        }
        const ComputedValues& style = node.GetComputedValues();
        // A replaced element with inline display, such as a picture, has a size of its own and is
        // handled as an atomic box below.
        if (style.display == Display::Inline && !is_replaced(node)) {
            const BoxEdges edges = resolve_edges(style, width);
            if (!measuring) {
                box.visible = true;
                box.margin = edges.margin;
                box.border = edges.border;
                box.padding = edges.padding;
            }
            // The element's left edges take up room on the line as a fragment: margin 4, border 1
            // and padding 5 make a width of 10. Neither this fragment nor the closing one touches
            // `after_space`, so white space also collapses across the borders of inline elements.
            fragments.push_back(fragment_of(Fragment::Kind::Open, &node, {},
                                            edges.margin.left + edges.border.left + edges.padding.left));
            for (int i = 0; i < node.GetNumChildren(); ++i)
                add(*node.GetChild(i));
            fragments.push_back(fragment_of(Fragment::Kind::Close, &node, {},
                                            edges.margin.right + edges.border.right + edges.padding.right));
            return;
        }
        add_atomic(node);
    }

    // Text of a right-to-left level is measured as it is drawn, shaped right to left.
    float measure(const Fragment& fragment, std::string_view text) const {
        // The fragment supplies the font and direction, and `text` may be just a piece of it. Its
        // `font` index must be set, which add_text does for words and spaces.
        const TextStyle& text_style = styles[static_cast<std::size_t>(fragment.font)];
        return state.fonts.GetStringWidth(text_style.font.handle, text, text_style.style->letter_spacing,
                                          direction_of(fragment));
    }

    LayoutState& state;
    float width;
    bool measuring;
    // Must stay declared before the references below, because members are initialised in this
    // order and those references bind to lists inside it.
    LayoutState::InlineBuffers& buffers;
    std::vector<Fragment>& fragments;
    std::vector<TextStyle>& styles;

private:
    int style_index(const ComputedValues& style) {
        // Compares addresses, not contents: nodes under one parent share its style and so find the
        // same entry. The run is expected to have few styles, and a linear search keeps their
        // indices stable.
        for (std::size_t i = 0; i < styles.size(); ++i)
            if (styles[i].style == &style)
                return static_cast<int>(i);
        const FontChoice font = state.font(style);
        styles.push_back({&style, font, state.fonts.GetStringWidth(font.handle, " ", style.letter_spacing)});
        return static_cast<int>(styles.size() - 1);
    }

    void add_text(Element& node) {
        if (!measuring) {
            // Shown once a line holds some of it.
            LayoutBox& box = node.GetLayoutBox();
            box.visible = false;
            box.runs.clear();
        }
        const ComputedValues& style = style_of(node);
        const int font = style_index(style);
        // The reference stays valid for the rest of the function, since no style is added until
        // the next text node.
        const TextStyle& text_style = styles[static_cast<std::size_t>(font)];
        const bool wrap = style.white_space != WhiteSpace::Nowrap && style.white_space != WhiteSpace::Pre &&
                          !holds_one_line(node);
        const bool break_word = style.word_break != WordBreak::Normal;
        const std::string_view text = node.GetText();
        if (holds_one_line(node)) {
            // A text field shows its value as typed, spaces and all, so that the caret lies where it is.
            if (!text.empty()) {
                // The value becomes a single word that may not wrap, so it keeps its inner spaces
                // and stays on one line however narrow the field is.
                Fragment value = fragment_of(Fragment::Kind::Word, &node, text);
                value.font = font;
                value.width = state.fonts.GetStringWidth(text_style.font.handle, text, style.letter_spacing);
                value.wrap = false;
                fragments.push_back(value);
                after_space = false;
            }
            return;
        }
        state.fonts.GetWordWidths(text_style.font.handle, text, style.letter_spacing, words);
        // White space between, before and after the words collapses to one space each time.
        const auto add_space = [&](float kerning) {
            // The flag lives in the builder, so a space that ends one text node swallows the space
            // that starts the next.
            if (after_space)
                return;
            Fragment space = fragment_of(Fragment::Kind::Space, &node, " ", text_style.space_width + kerning);
            space.font = font;
            space.wrap = wrap;
            fragments.push_back(space);
            after_space = true;
        };
        // End of the last word, in bytes. A gap before the next word means white space: in "a  b"
        // the first word ends at 1 and the second starts at 3, so a single space fragment goes
        // between them. Text left over after the last word is white space too.
        std::size_t end = 0;
        for (const WordWidth& measured : words) {
            if (measured.start > end)
                add_space(measured.kerning_before);
            Fragment word = fragment_of(Fragment::Kind::Word, &node,
                                        text.substr(measured.start, measured.length), measured.width);
            word.font = font;
            word.wrap = wrap;
            // Breaking inside words has an effect just where the text may wrap at all.
            word.break_word = break_word && wrap;
            word.may_break_inside = wrap && may_break_inside(word.text);
            fragments.push_back(word);
            after_space = false;
            end = measured.start + measured.length;
        }
        if (end < text.size())
            add_space(0);
    }

    void add_atomic(Element& node) {
        Fragment atomic = fragment_of(Fragment::Kind::Atomic, &node);
        // Measuring has no real line width yet, so percentages in the box's edges and limits
        // resolve against 0. Both widths are kept: the widest goes into the line, the narrowest
        // sets a floor for the minimum.
        if (measuring) {
            const IntrinsicWidths widths = outer_intrinsic_widths(state, node, 0);
            atomic.width = widths.max;
            atomic.min_width = widths.min;
        } else {
            const ComputedValues& style = node.GetComputedValues();
            const BoxEdges edges = resolve_edges(style, width);
            float content_width = 0;
            std::optional<float> content_height;
            if (is_replaced(node)) {
                const Vector2f size = replaced_content_size(node, edges, width, std::nullopt);
                content_width = size.x;
                content_height = size.y;
            } else {
                // A declared width wins; without one the box shrinks to fit its content within the
                // line width. The limits apply in both cases.
                const auto declared = content_size(node, style.width, width, edges.horizontal());
                content_width =
                    clamp_width(node, declared ? *declared : shrink_to_fit_width(state, node, edges, width),
                                width, edges.horizontal());
                // There is no containing height to refer to, so a percentage height counts as auto
                // and the content decides it in layout_box.
                content_height = content_size(node, style.height, std::nullopt, edges.vertical());
                if (content_height)
                    content_height = clamp_height(node, *content_height, std::nullopt, edges.vertical());
            }
            layout_box(state, node, edges, content_width, content_height, std::nullopt);
            // The size is known only after layout_box ran, and break_lines needs it, so the box is
            // laid out now and given its position later. On the line it takes its border box plus
            // its margins.
            atomic.width = node.GetLayoutBox().size.x + edges.margin_horizontal();
        }
        fragments.push_back(atomic);
        after_space = false;
    }

    bool after_space = true; // white space at the start of the run collapses away
    std::vector<WordWidth>& words;
};

// Gives every fragment of each paragraph (the fragments between forced line breaks) its embedding level by
// the bidirectional algorithm, splitting words where the level changes inside them (a Latin name in an
// Arabic word run); paragraphs without right-to-left characters stay as they are, at level 0.
void resolve_levels(InlineBuilder& builder) {
    LayoutState::InlineBuffers& buffers = builder.buffers;
    std::vector<Fragment>& fragments = builder.fragments;
    const auto is_text = [](const Fragment& f) {
        return f.kind == Fragment::Kind::Word || f.kind == Fragment::Kind::Space;
    };
    // Text without right-to-left characters takes this early way out, and its fragments keep the
    // widths and default levels they were built with.
    bool any = false;
    for (const Fragment& fragment : fragments)
        any = any || (is_text(fragment) && may_hold_right_to_left(fragment.text));
    if (!any)
        return;
    std::vector<Fragment>& out = buffers.reordered;
    out.clear();
    for (std::size_t begin = 0; begin < fragments.size();) {
        std::size_t end = begin;
        while (end < fragments.size() && fragments[end].kind != Fragment::Kind::Break)
            ++end;
        buffers.characters.clear();
        buffers.owners.clear();
        // The algorithm sees a paragraph as one sequence of code points, so words influence each
        // other across fragments. An atomic box stands in it as one character; the opening and
        // closing edges of inline elements add none and take the base level.
        for (std::size_t i = begin; i < end; ++i) {
            if (is_text(fragments[i])) {
                for (std::size_t offset = 0; offset < fragments[i].text.size();) {
                    buffers.characters.push_back(DecodeUtf8(fragments[i].text, offset));
                    buffers.owners.push_back(i);
                }
            } else if (fragments[i].kind == Fragment::Kind::Atomic) {
                buffers.characters.push_back(U'\uFFFC'); // the object replacement character
                buffers.owners.push_back(i);
            }
        }
        const bool right_to_left = paragraph_levels(buffers.characters, buffers.levels);
        const auto base = static_cast<std::uint8_t>(right_to_left ? 1 : 0);
        // Has to advance in step with the loop above, by one for each code point and one for each
        // atomic box, or levels would go to the wrong characters.
        std::size_t next = 0; // into this paragraph's characters
        for (std::size_t i = begin; i < end; ++i) {
            Fragment fragment = fragments[i];
            fragment.right_to_left_paragraph = right_to_left;
            fragment.level = base;
            if (fragment.kind == Fragment::Kind::Atomic) {
                fragment.level = buffers.levels[next++];
            } else if (is_text(fragment)) {
                // Each stretch of one level becomes a fragment of its own, measured as it stands.
                const std::string_view text = fragment.text;
                std::size_t start = 0;
                for (std::size_t offset = 0; offset < text.size();) {
                    const std::uint8_t level = buffers.levels[next++];
                    const std::size_t character = offset;
                    DecodeUtf8(text, offset);
                    if (character == 0) {
                        // The first character sets the level of the fragment, against which later
                        // characters are compared.
                        fragment.level = level;
                    } else if (level != fragment.level) {
                        // With levels 2, 2, 1, 1 the third character differs: the first two leave
                        // as a part of level 2, and the rest goes on as a fragment of level 1.
                        Fragment part = fragment;
                        part.text = text.substr(start, character - start);
                        part.width = builder.measure(part, part.text);
                        out.push_back(part);
                        fragment.text = text.substr(character);
                        fragment.level = level;
                        // A negative width marks the remainder as unmeasured. It is measured after
                        // the loop, or again split if the level changes once more.
                        fragment.width = -1;
                        start = character;
                    }
                }
                // Words were measured left to right, before their levels were known.
                if (fragment.width < 0 || (fragment.kind == Fragment::Kind::Word && (fragment.level & 1)))
                    fragment.width = builder.measure(fragment, fragment.text);
            }
            out.push_back(fragment);
        }
        // The break ends its paragraph and is carried over, so that a line made of nothing but a
        // break still knows which side it starts from.
        if (end < fragments.size()) {
            out.push_back(fragments[end]);
            out.back().right_to_left_paragraph = right_to_left;
            out.back().level = base;
        }
        begin = end + 1;
    }
    fragments.swap(out);
}

// How far above its baseline an inline-block or picture reaches: to its last line's baseline, or to its
// bottom margin edge when it has no line or clips its content.
VerticalExtent atomic_extent(LayoutState& state, Element& node) {
    // Needs the box to have been laid out in this pass, as the size and the recorded baseline come
    // from there. With margins of 5, a height of 40 and a baseline at 30, the box reaches 35 above
    // the line's baseline and 15 below it.
    const LayoutBox& box = node.GetLayoutBox();
    const float outer = box.margin.top + box.size.y + box.margin.bottom;
    const std::optional<float> baseline = state.scratch(node).baseline;
    if (!baseline || clips_content(node.GetComputedValues()))
        return {outer, 0};
    const float above = box.margin.top + *baseline;
    return {above, outer - above};
}

} // namespace

InlineResult layout_inline(LayoutState& state, Element& container, std::span<Element* const> children,
                           Vector2f origin, float width) {
    InlineBuilder builder(state, width, false);
    for (Element* child : children)
        builder.add(*child);
    InlineResult result;
    // Happens when the nodes are undisplayed, absolutely positioned or hold nothing but white
    // space: the run then takes no height and has no baseline.
    if (builder.fragments.empty())
        return result;

    const MeasureText measure = [&builder](const Fragment& fragment, std::string_view text) {
        return builder.measure(fragment, text);
    };
    std::vector<Line>& lines = builder.buffers.lines;
    // Must come before the lines are broken: it splits fragments and measures right-to-left words
    // again, while lines refer to fragments by index and depend on their widths.
    resolve_levels(builder);
    break_lines(builder.fragments, width, measure, lines);
    std::vector<Fragment>& fragments = builder.fragments;

    const ComputedValues& container_style = container.GetComputedValues();
    if (container_style.text_overflow == TextOverflow::Ellipsis &&
        container_style.overflow_x != Overflow::Visible) {
        const auto ellipsis_width = [&](const Fragment* last_word) {
            const TextStyle& text_style = builder.styles[static_cast<std::size_t>(last_word->font)];
            return state.fonts.GetStringWidth(text_style.font.handle, ellipsis_text,
                                              text_style.style->letter_spacing);
        };
        for (Line& line : lines)
            cut_with_ellipsis(fragments, line, width, measure, ellipsis_width);
    }

    const FontChoice container_font = state.font(container_style);
    // The least room a line takes, from the container's own font. It gives height to a line that
    // holds only a forced break.
    const VerticalExtent strut = extent_of(container_style, container_font);
    // Few per run: a list beats a map.
    std::vector<std::pair<Element*, Rect>>& inline_boxes = builder.buffers.inline_boxes;
    // The pointer is good until the next inline box is added to the list, so callers use it at
    // once.
    const auto inline_box = [&inline_boxes](const Element* element) -> Rect* {
        for (auto& entry : inline_boxes)
            if (entry.first == element)
                return &entry.second;
        return nullptr;
    };
    // These two lists run in parallel: the inline elements opened but not yet closed, and where
    // each one's border box starts on the current line. The elements carry over from line to line.
    std::vector<float>& open_starts = builder.buffers.open_starts;
    std::vector<Element*>& open_elements = builder.buffers.open_elements;
    std::vector<Element*>& touched_text = builder.buffers.touched_text;
    std::vector<Element*>& atomics = builder.buffers.atomics;

    float y = origin.y;
    for (const Line& line : lines) {
        // The first walk over the line finds its height, because the baseline has to be known
        // before anything can be placed. Above and below grow separately: 15 and 5 from the
        // container with 18 and 4 from a word give 18 and 5, so a line of 23.
        VerticalExtent extent = strut;
        const auto include = [&extent](VerticalExtent other) {
            extent.above = std::max(extent.above, other.above);
            extent.below = std::max(extent.below, other.below);
        };
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const Fragment& fragment = fragments[i];
            if (fragment.kind == Fragment::Kind::Word || fragment.kind == Fragment::Kind::Space) {
                const TextStyle& text_style = builder.styles[static_cast<std::size_t>(fragment.font)];
                include(extent_of(*text_style.style, text_style.font));
            } else if (fragment.kind == Fragment::Kind::Atomic) {
                include(atomic_extent(state, *fragment.node));
            } else if (fragment.kind == Fragment::Kind::Open) {
                const ComputedValues& style = fragment.node->GetComputedValues();
                include(extent_of(style, state.font(style)));
            }
        }
        const float baseline = y + extent.above;

        // A line wider than the room has no free space and starts at the left edge whatever its
        // alignment. With 100 free, centring moves it by 50 and right alignment by 100.
        float free = std::max(0.0f, width - line.width);
        float x = origin.x;
        // A right-to-left paragraph starts at the right, where left alignment (the default) is asked for.
        const bool starts_right = line.begin < line.end && fragments[line.begin].right_to_left_paragraph;
        if (container_style.text_align == TextAlign::Center)
            x += free / 2;
        else if (container_style.text_align == TextAlign::Right ||
                 (container_style.text_align == TextAlign::Left && starts_right))
            x += free;

        // The line's fragments in visual order.
        std::vector<std::size_t>& order = builder.buffers.order;
        order.clear();
        bool reordered = false;
        for (std::size_t i = line.begin; i < line.end; ++i)
            reordered = reordered || fragments[i].level != 0;
        // A line whose levels are all 0 is already in visual order and skips the reordering.
        if (reordered) {
            std::vector<std::uint8_t>& levels = builder.buffers.fragment_levels;
            levels.clear();
            for (std::size_t i = line.begin; i < line.end; ++i)
                levels.push_back(fragments[i].level);
            visual_order(levels, order);
            // The order is counted from the start of the line, while fragments are indexed over
            // the whole run: 2, 1, 0 on a line beginning at 10 becomes 12, 11, 10.
            for (std::size_t& index : order)
                index += line.begin;
        } else {
            for (std::size_t i = line.begin; i < line.end; ++i)
                order.push_back(i);
        }

        // Adds the current line's piece to the element's rectangle, so an element that spans lines
        // gets one box around its pieces. The height comes from the font and the vertical edges,
        // not the line height: a baseline at 30 with an ascent of 12, padding 2 and border 1 puts
        // the top at 15.
        const auto extend_inline_box = [&](Element* element, float left, float right) {
            const ComputedValues& style = element->GetComputedValues();
            const FontChoice font = state.font(style);
            const LayoutBox& box = element->GetLayoutBox();
            Rect* rect = inline_box(element);
            if (!rect) {
                inline_boxes.emplace_back(element, Rect{});
                rect = &inline_boxes.back().second;
            }
            rect->add(left, baseline - font.metrics->ascent - box.padding.top - box.border.top, right,
                      baseline + font.metrics->descent + box.padding.bottom + box.border.bottom);
        };
        // Elements still open from the line before begin again at this line's start, without their
        // left edges.
        open_starts.assign(open_elements.size(), x);

        Element* run_node = nullptr;
        TextRun* run = nullptr;
        bool started = false;
        bool ellipsis_placed = false;
        for (const std::size_t i : order) {
            Fragment& fragment = fragments[i];
            switch (fragment.kind) {
            case Fragment::Kind::Space:
                // Spaces before the first word or box on the line are dropped and do not move `x`.
                if (!started)
                    continue;
                [[fallthrough]];
            case Fragment::Kind::Word: {
                started = true;
                const bool right_to_left = direction_of(fragment) == TextDirection::RightToLeft;
                // A new run starts at another text node, at a change of direction, and after a box
                // or an element's edge, which reset `run_node`. That reset state also keeps `run`
                // from being read while it is still null, as the first comparison already decides.
                if (run_node != fragment.node || run->right_to_left != right_to_left) {
                    run_node = fragment.node;
                    LayoutBox& text_box = fragment.node->GetLayoutBox();
                    // add_text left the node hidden, so the flag also tells whether the node is
                    // already listed; a text that spans several lines is listed once.
                    if (!text_box.visible) {
                        text_box.visible = true;
                        touched_text.push_back(fragment.node);
                    }
                    text_box.runs.push_back({String(), {x, baseline}, 0, right_to_left});
                    run = &text_box.runs.back();
                }
                // A right-to-left line ends on the left: its ellipsis comes first.
                if (line.ellipsis && starts_right && !ellipsis_placed) {
                    run->text.append(ellipsis_text);
                    run->width += line.ellipsis_width;
                    x += line.ellipsis_width;
                    ellipsis_placed = true;
                }
                run->text.append(fragment.text);
                run->width += fragment.width;
                x += fragment.width;
                // In a left-to-right paragraph the ellipsis joins the run of the last fragment
                // kept, and its width counts towards the run.
                if (line.ellipsis && !starts_right && i == line.ellipsis_after) {
                    run->text.append(ellipsis_text);
                    run->width += line.ellipsis_width;
                    x += line.ellipsis_width;
                }
                break;
            }
            case Fragment::Kind::Atomic: {
                started = true;
                run_node = nullptr;
                LayoutBox& box = fragment.node->GetLayoutBox();
                const VerticalExtent atomic = atomic_extent(state, *fragment.node);
                // Lines the box up on the baseline: with the baseline at 100, a reach of 35 above
                // it and a top margin of 5, the border box begins at 70.
                box.position = {x + box.margin.left, baseline - atomic.above + box.margin.top};
                atomics.push_back(fragment.node);
                x += fragment.width;
                break;
            }
            case Fragment::Kind::Open:
                run_node = nullptr;
                open_elements.push_back(fragment.node);
                // The border box starts after the margin, whereas `x` moves past margin, border
                // and padding together: from 20, edges of 4, 1 and 5 give a start of 24 and
                // content at 30.
                open_starts.push_back(x + fragment.node->GetLayoutBox().margin.left);
                x += fragment.width;
                break;
            case Fragment::Kind::Close: {
                run_node = nullptr;
                x += fragment.width;
                const auto open = std::find(open_elements.rbegin(), open_elements.rend(), fragment.node);
                // The element may be missing, since a line with an ellipsis empties the list; its
                // closing edge then just takes up its width.
                if (open != open_elements.rend()) {
                    // Converts the reverse iterator to a forward index: the last of three elements
                    // gives 3 - 1 = 2. The same index is erased from both lists to keep them
                    // paired.
                    const std::size_t index = static_cast<std::size_t>(open_elements.rend() - open) - 1;
                    extend_inline_box(fragment.node, open_starts[index],
                                      x - fragment.node->GetLayoutBox().margin.right);
                    open_elements.erase(open_elements.begin() + static_cast<std::ptrdiff_t>(index));
                    open_starts.erase(open_starts.begin() + static_cast<std::ptrdiff_t>(index));
                }
                break;
            }
            case Fragment::Kind::Break:
                break;
            }
        }
        if (line.forced) {
            // A line break sits where its line ends.
            Element* line_break = fragments[line.break_at].node;
            line_break->GetLayoutBox().position = {x, y};
            // Listed with the atomic boxes so that its position is made relative to its parent
            // too.
            atomics.push_back(line_break);
        }
        // Inline elements that go on past this line end here for this line.
        for (std::size_t i = 0; i < open_elements.size(); ++i)
            extend_inline_box(open_elements[i], open_starts[i], x);
        // The cut may have dropped the closing edges of these elements, and they must not stretch
        // into the next line.
        if (line.ellipsis)
            open_elements.clear();

        // Overwritten on each line, so the last line's baseline remains, measured from the top of
        // the run.
        result.last_baseline = baseline - origin.y;
        y += extent.above + extent.below;
    }
    result.height = y - origin.y;

    // An inline element no line holds any of (empty, or cut off by an ellipsis) shows nothing.
    for (const Fragment& fragment : fragments)
        if (fragment.kind == Fragment::Kind::Open && !inline_box(fragment.node))
            hide_subtree(*fragment.node);

    // Boxes so far are in the container's coordinates; each is kept relative to its parent's box.
    for (auto& [element, rect] : inline_boxes) {
        LayoutBox& box = element->GetLayoutBox();
        box.position = {rect.left, rect.top};
        box.size = {rect.right - rect.left, rect.bottom - rect.top};
    }
    for (Element* text_node : touched_text) {
        LayoutBox& box = text_node->GetLayoutBox();
        const FontChoice font = state.font(style_of(*text_node));
        Rect rect;
        // The text node's box encloses its runs on all lines, using the font's ascent and descent
        // without the leading of the line height.
        for (const TextRun& run : box.runs)
            rect.add(run.position.x, run.position.y - font.metrics->ascent, run.position.x + run.width,
                     run.position.y + font.metrics->descent);
        box.position = {rect.left, rect.top};
        box.size = {rect.right - rect.left, rect.bottom - rect.top};
        // Runs and box are both in the container's coordinates at this point. This has to happen
        // before the box is made relative to its parent, or the runs would be shifted by the wrong
        // amount.
        for (TextRun& run : box.runs)
            run.position = run.position - box.position;
    }
    const auto relative_to_parent = [&](Element* element) {
        const Element* parent = element->GetParentNode();
        if (parent == &container)
            return;
        // Reads the parent's rectangle, not its LayoutBox, because the rectangle stays in the
        // container's coordinates while the box may already have been converted. A text at (45,
        // 12) in a parent at (40, 10) ends up at (5, 2). Direct children of the container need no
        // change.
        if (const Rect* rect = inline_box(parent))
            element->GetLayoutBox().position =
                element->GetLayoutBox().position - Vector2f{rect->left, rect->top};
    };
    for (Element* text_node : touched_text)
        relative_to_parent(text_node);
    for (Element* atomic : atomics)
        relative_to_parent(atomic);
    for (auto& entry : inline_boxes)
        relative_to_parent(entry.first);
    return result;
}

IntrinsicWidths inline_intrinsic_widths(LayoutState& state, std::span<Element* const> children) {
    // The width of 0 makes percentage margins and padding of inline elements count as nothing.
    InlineBuilder builder(state, 0, true);
    for (Element* child : children)
        builder.add(*child);

    IntrinsicWidths widths;
    float line = 0; // the current line without its trailing spaces
    float pending_space = 0;
    float unbreakable = 0; // the current piece between wrap opportunities
    bool has_content = false;
    const auto end_piece = [&] {
        widths.min = std::max(widths.min, unbreakable);
        unbreakable = 0;
    };
    // Two sums run side by side: `line` for the widest line and `unbreakable` for the longest
    // piece that cannot wrap. Words of 20 and 30 with a space of 5 between them give a maximum of
    // 55 and, if they may wrap, a minimum of 30.
    for (const Fragment& fragment : builder.fragments) {
        switch (fragment.kind) {
        case Fragment::Kind::Break:
            widths.max = std::max(widths.max, line);
            line = pending_space = 0;
            has_content = false;
            end_piece();
            break;
        case Fragment::Kind::Space:
            // Spaces wait until something follows them, so those at either end of a line do not
            // count towards the maximum.
            if (has_content)
                pending_space += fragment.width;
            if (fragment.wrap)
                end_piece();
            else
                unbreakable += fragment.width;
            break;
        case Fragment::Kind::Atomic:
            // Lines may wrap before and after the box, so it ends the current piece and is
            // compared with the minimum on its own.
            end_piece();
            widths.min = std::max(widths.min, fragment.min_width);
            line += pending_space + fragment.width;
            pending_space = 0;
            has_content = true;
            break;
        case Fragment::Kind::Word:
            if (fragment.break_word) {
                // Any character may start a new line here, so the minimum is the widest single
                // code point, measured one at a time.
                end_piece();
                std::size_t offset = 0;
                while (offset < fragment.text.size()) {
                    const std::size_t start = offset;
                    DecodeUtf8(fragment.text, offset);
                    widths.min = std::max(
                        widths.min, builder.measure(fragment, fragment.text.substr(start, offset - start)));
                }
            } else if (fragment.may_break_inside) {
                // The first part continues what came before, the last one goes on to what follows.
                bool first = true;
                for_each_unbreakable_part(fragment.text, [&](std::string_view part) {
                    // With 10 already in the piece, parts of 40 and 50 first end a piece of 50,
                    // and the second part stays open for whatever comes after the word.
                    if (!first)
                        end_piece();
                    first = false;
                    unbreakable += builder.measure(fragment, part);
                });
            } else {
                unbreakable += fragment.width;
            }
            // The widest line takes the word unbroken, however its minimum was found above.
            line += pending_space + fragment.width;
            pending_space = 0;
            has_content = true;
            break;
        case Fragment::Kind::Open:
        case Fragment::Kind::Close:
            // Edges of an inline element offer no place to wrap, so they stick to the text beside
            // them.
            unbreakable += fragment.width;
            line += fragment.width;
            break;
        }
    }
    // The last piece and the last line have nothing after them to end them, so they are counted
    // here.
    end_piece();
    widths.max = std::max(widths.max, line);
    return widths;
}

} // namespace Rml::layout

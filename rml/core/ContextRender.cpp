// Drawing of a context's documents: the paint order of stacking contexts (z-index, positioned boxes after
// the normal flow, tree order otherwise), clipping through the scissor region and each element's cached
// geometry. Pairs with Context.h, ElementGeometry.h and GlyphAtlas.h.
#include "rml/core/Context.h"

#include "rml/core/Element.h"
#include "rml/core/ElementDocument.h"
#include "rml/core/ElementFormControlInput.h"
#include "rml/core/ElementGeometry.h"
#include "rml/core/GlyphAtlas.h"
#include "rml/core/RenderInterface.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Rml {
namespace {

bool positioned(const Element& element) {
    return element.GetComputedValues().position != Position::Static;
}

// The layers of one stacking context, filled in tree order.
struct Layers {
    std::vector<std::pair<int, Element*>> stacked; // positioned descendants, each painted as a whole
    std::vector<Element*> flow;                    // everything else, in tree order
};

void gather(Element& parent, Layers& layers) {
    const auto visit = [&layers](Element& child) {
        if (!child.GetLayoutBox().visible)
            return;
        if (!child.IsTextNode() && positioned(child)) {
            const ComputedValues& values = child.GetComputedValues();
            layers.stacked.emplace_back(values.z_index_auto ? 0 : values.z_index, &child);
            return;
        }
        layers.flow.push_back(&child);
        gather(child, layers);
    };
    for (int i = 0; i < parent.GetNumChildren(); ++i)
        visit(*parent.GetChild(i));
    // The scrollbar lies over the content it scrolls.
    if (Element* bar = parent.GetVerticalScrollbar())
        visit(*bar);
}

// The root's own box first, then positioned descendants of negative z-index, the normal flow, and the other
// positioned descendants by z-index (auto counts as 0); each group in tree order.
void paint_order(Element& root, std::vector<Element*>& order) {
    Layers layers;
    gather(root, layers);
    std::stable_sort(layers.stacked.begin(), layers.stacked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto first_non_negative = std::find_if(layers.stacked.begin(), layers.stacked.end(),
                                                 [](const auto& entry) { return entry.first >= 0; });
    order.push_back(&root);
    for (auto entry = layers.stacked.begin(); entry != first_non_negative; ++entry)
        paint_order(*entry->second, order);
    order.insert(order.end(), layers.flow.begin(), layers.flow.end());
    for (auto entry = first_non_negative; entry != layers.stacked.end(); ++entry)
        paint_order(*entry->second, order);
}

std::optional<Rectanglei> scissor_of(const LayoutBox& box) {
    if (!box.clipped)
        return std::nullopt;
    const int left = static_cast<int>(std::lround(box.clip_position.x));
    const int top = static_cast<int>(std::lround(box.clip_position.y));
    const int right = static_cast<int>(std::lround(box.clip_position.x + box.clip_size.x));
    const int bottom = static_cast<int>(std::lround(box.clip_position.y + box.clip_size.y));
    return Rectanglei{left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// Whether none of the element's own drawing can fall inside its clip rectangle (an article scrolled out of
// its panel). A text node's box spans its lines from ascent to descent; glyphs may reach a little beyond.
bool outside(const LayoutBox& box, bool text, const Rectanglei& clip) {
    if (clip.width == 0 || clip.height == 0)
        return true;
    const float reach = text ? box.size.y / 2 : 0;
    return box.position.x - reach >= static_cast<float>(clip.left + clip.width) ||
           box.position.y - reach >= static_cast<float>(clip.top + clip.height) ||
           box.position.x + box.size.x + reach <= static_cast<float>(clip.left) ||
           box.position.y + box.size.y + reach <= static_cast<float>(clip.top);
}

} // namespace

void Context::Render() {
    if (!render_interface)
        return;
    if (!glyph_atlas)
        glyph_atlas = std::make_unique<GlyphAtlas>(*render_interface);
    std::vector<Element*> order;
    for (const auto& document : documents)
        if (document->IsVisible() && document->GetLayoutBox().visible)
            paint_order(*document, order);

    std::vector<Element*> drawn;
    drawn.reserve(order.size());
    for (Element* element : order) {
        const LayoutBox& box = element->GetLayoutBox();
        if (const auto clip = scissor_of(box); clip && outside(box, element->IsTextNode(), *clip))
            continue;
        if (!element->geometry)
            element->geometry = std::make_unique<ElementGeometry>(*render_interface);
        element->geometry->update(*element, *glyph_atlas);
        drawn.push_back(element);
    }
    // New glyphs reach their textures before the first quad that samples them is drawn.
    glyph_atlas->upload();

    std::optional<Rectanglei> scissor;
    bool first = true;
    for (Element* element : drawn) {
        const auto clip = scissor_of(element->GetLayoutBox());
        if (first || clip != scissor) {
            if (clip)
                render_interface->SetScissorRegion(*clip);
            if (first || clip.has_value() != scissor.has_value())
                render_interface->EnableScissorRegion(clip.has_value());
            scissor = clip;
            first = false;
        }
        element->geometry->render(*element, *glyph_atlas);
    }
    if (scissor)
        render_interface->EnableScissorRegion(false);
    if (auto* field = dynamic_cast<ElementFormControlInput*>(focus))
        field->RenderCaret(*render_interface, field->IsCaretVisible(update_time));
}

} // namespace Rml

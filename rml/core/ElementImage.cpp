// The img element: its texture, loaded through the shared texture cache when `src` changed and released
// when it changes again or the element goes away. Pairs with ElementImage.h and TextureCache.h.
#include "rml/core/ElementImage.h"

#include "rml/core/Context.h"
#include "rml/core/Core.h"
#include "rml/core/ElementDocument.h"
#include "rml/core/StyleEngine.h"
#include "rml/core/SystemInterface.h"
#include "rml/core/TextureCache.h"

namespace Rml {

ElementImage::ElementImage(const String& tag) : Element(tag) {}

ElementImage::~ElementImage() {
    release_texture();
}

bool ElementImage::GetIntrinsicDimensions(Vector2f& dimensions, float& ratio) {
    if (texture_dirty)
        load_texture();
    // On failure both outputs are left untouched. The size test also keeps the division below from
    // dividing by zero; 400 by 200 gives a ratio of 2.
    if (!texture || texture_dimensions.x <= 0 || texture_dimensions.y <= 0)
        return false;
    dimensions = {static_cast<float>(texture_dimensions.x), static_cast<float>(texture_dimensions.y)};
    ratio = dimensions.x / dimensions.y;
    return true;
}

TextureHandle ElementImage::GetTexture() {
    if (texture_dirty)
        load_texture();
    return texture;
}

void ElementImage::OnAttributeChange(const String& name) {
    if (name != "src")
        return;
    // Only marks the texture; loading waits for the next request, so several changes in a row cost
    // one load.
    texture_dirty = true;
    StyleEngine::mark_values_dirty(*this);
}

void ElementImage::load_texture() {
    // Cleared before anything can fail, so a missing or broken picture is not tried again on every
    // call, only after `src` changes.
    texture_dirty = false;
    release_texture();
    const String source = GetAttribute("src");
    if (source.empty())
        return;
    const ElementDocument* document = GetOwnerDocument();
    const String document_path = document ? document->GetSourceURL() : String();
    if (SystemInterface* system = GetSystemInterface())
        system->JoinPath(texture_source, document_path, source);
    else
        texture_source = source;
    // The context's own interface comes first; the global one serves an element outside any
    // context.
    RenderInterface* render = GetContext() ? GetContext()->GetRenderInterface() : GetRenderInterface();
    if (!render)
        return;
    const TextureCache::Entry entry = texture_cache().acquire(*render, texture_source);
    texture = entry.handle;
    texture_dimensions = entry.dimensions;
}

void ElementImage::release_texture() {
    // The cache is given the name, so the name may be cleared only afterwards. A second call finds
    // it empty and releases nothing.
    if (!texture_source.empty())
        texture_cache().release(texture_source);
    texture_source.clear();
    texture = 0;
    texture_dimensions = {};
}

} // namespace Rml

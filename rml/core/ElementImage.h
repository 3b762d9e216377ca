// The `img` element: a picture named by `src`, resolved against the document's path through the system
// interface's JoinPath and loaded through the render interface's LoadTexture. Changing `src` loads the new
// picture; the old texture is released. Pairs with Element.h.
#pragma once

#include "rml/core/Element.h"

namespace Rml {

class ElementImage : public Element {
public:
    explicit ElementImage(const String& tag = "img");
    ~ElementImage() override;

    // Loads the texture first when `src` changed since the last load.
    bool GetIntrinsicDimensions(Vector2f& dimensions, float& ratio) override;
    // The loaded texture (0 when there is none or it failed to load); loads it first like
    // GetIntrinsicDimensions.
    TextureHandle GetTexture();
    // The full source name asked of the render interface at the last load ("ui/assets/hero.jpg").
    const String& GetTextureSource() const { return texture_source; }

protected:
    void OnAttributeChange(const String& name) override;

private:
    friend class StyleEngine;

    void load_texture();
    void release_texture();

    bool texture_dirty = true;
    TextureHandle texture = 0;
    Vector2i texture_dimensions;
    String texture_source;
};

} // namespace Rml

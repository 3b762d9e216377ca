// What the engine asks of a renderer: compiled triangle geometry drawn with an optional texture, textures
// loaded by name or generated from pixels, and a scissor rectangle for clipping.
#pragma once

#include "rml/core/Types.h"

namespace Rml {

class RenderInterface {
public:
    virtual ~RenderInterface();

    // Vertex colours are premultiplied; indices form triangles. Returns 0 on failure.
    virtual CompiledGeometryHandle CompileGeometry(Span<const Vertex> vertices, Span<const int> indices) = 0;
    // Draws at the given translation in pixels; texture 0 means untextured.
    virtual void RenderGeometry(CompiledGeometryHandle geometry, Vector2f translation,
                                TextureHandle texture) = 0;
    virtual void ReleaseGeometry(CompiledGeometryHandle geometry) = 0;

    // Loads the picture the engine names (an img src or decorator source, already joined with the
    // document's path). Writes the size; returns 0 on failure.
    virtual TextureHandle LoadTexture(Vector2i& texture_dimensions, const String& source) = 0;
    // Pixels are RGBA, 8 bits each, premultiplied, rows top first.
    virtual TextureHandle GenerateTexture(Span<const byte> source, Vector2i source_dimensions) = 0;
    virtual void ReleaseTexture(TextureHandle texture) = 0;

    virtual void EnableScissorRegion(bool enable) = 0;
    // In pixels, origin at the top-left of the context.
    virtual void SetScissorRegion(Rectanglei region) = 0;
};

} // namespace Rml

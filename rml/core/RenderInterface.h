// What the engine asks of a renderer: compiled triangle geometry drawn with an optional texture, textures
// loaded by name or generated from pixels, a scissor rectangle for clipping and rounded clip masks.
#pragma once

#include "rml/core/Types.h"

#include <array>

namespace Rml {

// A rectangle with circular corners, in pixels from the context's top-left: what an element with rounded
// corners that hides its overflow clips its content to.
struct RoundedClip {
    Vector2f top_left;
    Vector2f bottom_right;
    // Top-left, top-right, bottom-right, bottom-left; no two on one side longer than the side.
    std::array<float, 4> radii{};
    friend bool operator==(const RoundedClip&, const RoundedClip&) = default;
};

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

    // What is drawn from now on shows only inside every one of `masks` (nested clips intersect), with smooth
    // curves, within the scissor region; an empty span lifts the mask. A renderer without masks may ignore
    // it: rounded clips then stay square.
    virtual void SetClipMask(Span<const RoundedClip> masks);
};

} // namespace Rml

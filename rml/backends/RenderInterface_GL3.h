// The engine's renderer over OpenGL 3.3 core: shader programs with and without texture and rounded clip
// masks, one vertex array; geometry drawn during a frame is gathered and sent at EndFrame in as few draw
// calls as texture, scissor and mask changes allow. Pairs with the GL function loader (RmlGL3::Initialize)
// and an SDL window whose OpenGL context is current.
#pragma once

#include "rml/core/RenderInterface.h"

#include <memory>

namespace RmlGL3 {

// Loads the OpenGL functions of the current context; false (with "Failed to initialize OpenGL context." in
// out_message) when there is no current 3.3 context. Call before constructing a RenderInterface_GL3.
bool Initialize(Rml::String* out_message = nullptr);
// Asks SDL for the context this renderer draws in: OpenGL 3.3 core, forward-compatible, double-buffered and
// without a depth buffer (the renderer uses none, and without one Mesa's software renderer fills rectangles
// on its fast path). Call after SDL_Init and before the window is created.
void RequestContextAttributes();
void Shutdown();

} // namespace RmlGL3

namespace Rml::GL3 {
struct RendererState;
}

class RenderInterface_GL3 : public Rml::RenderInterface {
public:
    RenderInterface_GL3();
    ~RenderInterface_GL3() override;
    RenderInterface_GL3(const RenderInterface_GL3&) = delete;
    RenderInterface_GL3& operator=(const RenderInterface_GL3&) = delete;

    // False when the shaders did not build; such a renderer draws nothing.
    explicit operator bool() const;

    // The size of the framebuffer in pixels; geometry coordinates are pixels from its top-left corner.
    void SetViewport(int viewport_width, int viewport_height);
    // Clears the framebuffer to transparent black, when the frame's drawing is sent (EndFrame), leaving out
    // what opaque rectangles of the frame paint over.
    void Clear();
    void BeginFrame();
    // Sends everything drawn since BeginFrame.
    void EndFrame();

    Rml::CompiledGeometryHandle CompileGeometry(Rml::Span<const Rml::Vertex> vertices,
                                                Rml::Span<const int> indices) override;
    void RenderGeometry(Rml::CompiledGeometryHandle geometry, Rml::Vector2f translation,
                        Rml::TextureHandle texture) override;
    void ReleaseGeometry(Rml::CompiledGeometryHandle geometry) override;

    // This backend decodes no picture format: it returns 0. Applications override it with their own sources.
    Rml::TextureHandle LoadTexture(Rml::Vector2i& texture_dimensions, const Rml::String& source) override;
    Rml::TextureHandle GenerateTexture(Rml::Span<const Rml::byte> source_data,
                                       Rml::Vector2i source_dimensions) override;
    void ReleaseTexture(Rml::TextureHandle texture_handle) override;

    void EnableScissorRegion(bool enable) override;
    void SetScissorRegion(Rml::Rectanglei region) override;
    // Honours the four innermost masks.
    void SetClipMask(Rml::Span<const Rml::RoundedClip> masks) override;

private:
    std::unique_ptr<Rml::GL3::RendererState> state;
};

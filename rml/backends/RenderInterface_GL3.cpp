// OpenGL 3.3 core renderer: gathers a frame's geometry into one vertex and one index stream, uploads both
// once and draws one range per run of equal texture and scissor state. Pairs with RenderInterface_GL3.h.
#include "rml/backends/RenderInterface_GL3.h"

#include "rml/backends/RenderInterface_GL3_Loader.h"

#include <cmath>
#include <cstddef>
#include <unordered_set>
#include <vector>

namespace Rml::GL3 {
namespace {

constexpr const char* vertex_shader_source = R"(#version 330 core
uniform vec2 viewport;
in vec2 in_position;
in vec4 in_colour;
in vec2 in_tex_coord;
out vec4 colour;
out vec2 tex_coord;
void main() {
    colour = in_colour;
    tex_coord = in_tex_coord;
    vec2 clip = in_position / viewport * 2.0 - 1.0;
    gl_Position = vec4(clip.x, -clip.y, 0.0, 1.0);
}
)";

constexpr const char* fragment_shader_source = R"(#version 330 core
uniform sampler2D picture;
in vec4 colour;
in vec2 tex_coord;
out vec4 final_colour;
void main() {
    final_colour = colour * texture(picture, tex_coord);
}
)";

// Untextured geometry (most of a document) skips the texture fetch, the costliest step per fragment on a
// software renderer.
constexpr const char* colour_fragment_shader_source = R"(#version 330 core
in vec4 colour;
out vec4 final_colour;
void main() {
    final_colour = colour;
}
)";

enum Attribute : GLuint { position_attribute, colour_attribute, tex_coord_attribute };

// In large geometry the triangles whose three corners are opaque come first: untextured, they are drawn
// without blending, which saves a software renderer the read of every covered pixel. Moving them ahead of
// the translucent ones is exact for geometry whose triangles do not overlap, such as box geometry's rings
// and fill.
struct CompiledGeometry {
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    std::size_t opaque_index_count = 0;
};

// A run of indices drawn with one texture (0: untextured), one blending state and one scissor state.
struct DrawRange {
    GLuint texture = 0;
    bool blend = true;
    bool scissor = false;
    Rectanglei region;
    std::size_t first_index = 0;
    std::size_t index_count = 0;
};

GLuint compile_shader(GLenum type, const char* source) {
    const Functions& f = gl();
    const GLuint shader = f.CreateShader(type);
    f.ShaderSource(shader, 1, &source, nullptr);
    f.CompileShader(shader);
    GLint compiled = GL_FALSE;
    f.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        f.DeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint build_program(const char* fragment_source) {
    const Functions& f = gl();
    const GLuint vertex_shader = compile_shader(GL_VERTEX_SHADER, vertex_shader_source);
    const GLuint fragment_shader = vertex_shader ? compile_shader(GL_FRAGMENT_SHADER, fragment_source) : 0;
    if (!fragment_shader) {
        if (vertex_shader)
            f.DeleteShader(vertex_shader);
        return 0;
    }
    GLuint program = f.CreateProgram();
    f.AttachShader(program, vertex_shader);
    f.AttachShader(program, fragment_shader);
    f.BindAttribLocation(program, position_attribute, "in_position");
    f.BindAttribLocation(program, colour_attribute, "in_colour");
    f.BindAttribLocation(program, tex_coord_attribute, "in_tex_coord");
    f.LinkProgram(program);
    // The program keeps the attached shaders alive as long as it needs them.
    f.DeleteShader(vertex_shader);
    f.DeleteShader(fragment_shader);
    GLint linked = GL_FALSE;
    f.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        f.DeleteProgram(program);
        program = 0;
    }
    return program;
}

} // namespace

struct RendererState {
    GLuint program = 0; // textured
    GLint viewport_uniform = -1;
    GLuint colour_program = 0; // untextured
    GLint colour_viewport_uniform = -1;
    GLuint vertex_array = 0;
    GLuint vertex_buffer = 0;
    GLuint index_buffer = 0;
    int viewport_width = 1;
    int viewport_height = 1;
    bool scissor_enabled = false;
    Rectanglei scissor_region;
    std::vector<Vertex> frame_vertices;
    std::vector<GLuint> frame_indices;
    std::vector<DrawRange> ranges;
    // Textures without a translucent texel, which opaque geometry draws without blending (pictures).
    std::unordered_set<GLuint> opaque_textures;

    void flush();
    GLuint create_texture(const byte* pixels, int width, int height) const;
};

GLuint RendererState::create_texture(const byte* pixels, int width, int height) const {
    const Functions& f = gl();
    GLuint texture = 0;
    f.GenTextures(1, &texture);
    f.BindTexture(GL_TEXTURE_2D, texture);
    f.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    f.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // Pictures are drawn smaller than they are (the hero at 40 %, news pictures at 44 of 64 pixels); mipmaps
    // keep their edges from breaking up into jagged steps. Drawn at their own size (glyphs) they sample the
    // full-size level.
    f.GenerateMipmap(GL_TEXTURE_2D);
    f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

void RendererState::flush() {
    if (ranges.empty())
        return;
    const Functions& f = gl();
    f.Viewport(0, 0, viewport_width, viewport_height);
    f.Disable(GL_DEPTH_TEST);
    f.Disable(GL_CULL_FACE);
    f.Disable(GL_STENCIL_TEST);
    f.Enable(GL_BLEND);
    bool blending = true;
    f.BlendEquation(GL_FUNC_ADD);
    // Colours arrive premultiplied by alpha.
    f.BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const auto width = static_cast<float>(viewport_width);
    const auto height = static_cast<float>(viewport_height);
    f.UseProgram(colour_program);
    f.Uniform2f(colour_viewport_uniform, width, height);
    f.UseProgram(program);
    f.Uniform2f(viewport_uniform, width, height);
    GLuint current_program = program;
    f.ActiveTexture(GL_TEXTURE0);
    f.BindVertexArray(vertex_array);
    f.BindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    f.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(frame_vertices.size() * sizeof(Vertex)),
                 frame_vertices.data(), GL_STREAM_DRAW);
    f.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(frame_indices.size() * sizeof(GLuint)),
                 frame_indices.data(), GL_STREAM_DRAW);
    for (const DrawRange& range : ranges) {
        if (range.scissor) {
            f.Enable(GL_SCISSOR_TEST);
            const Rectanglei& r = range.region;
            f.Scissor(r.left, viewport_height - (r.top + r.height), r.width < 0 ? 0 : r.width,
                      r.height < 0 ? 0 : r.height);
        } else {
            f.Disable(GL_SCISSOR_TEST);
        }
        const GLuint wanted_program = range.texture ? program : colour_program;
        if (wanted_program != current_program) {
            f.UseProgram(wanted_program);
            current_program = wanted_program;
        }
        if (range.texture)
            f.BindTexture(GL_TEXTURE_2D, range.texture);
        if (range.blend != blending) {
            if (range.blend)
                f.Enable(GL_BLEND);
            else
                f.Disable(GL_BLEND);
            blending = range.blend;
        }
        f.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(range.index_count), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(range.first_index * sizeof(GLuint)));
    }
    f.Disable(GL_SCISSOR_TEST);
    f.BindVertexArray(0);
    frame_vertices.clear();
    frame_indices.clear();
    ranges.clear();
}

} // namespace Rml::GL3

using Rml::GL3::gl;

RenderInterface_GL3::RenderInterface_GL3() : state(std::make_unique<Rml::GL3::RendererState>()) {
    if (!gl().CreateShader)
        return;
    const Rml::GL3::Functions& f = gl();
    state->program = Rml::GL3::build_program(Rml::GL3::fragment_shader_source);
    state->colour_program =
        state->program ? Rml::GL3::build_program(Rml::GL3::colour_fragment_shader_source) : 0;
    if (!state->colour_program) {
        if (state->program)
            f.DeleteProgram(state->program);
        state->program = 0;
        return;
    }
    state->viewport_uniform = f.GetUniformLocation(state->program, "viewport");
    state->colour_viewport_uniform = f.GetUniformLocation(state->colour_program, "viewport");
    f.UseProgram(state->program);
    f.Uniform1i(f.GetUniformLocation(state->program, "picture"), 0);
    f.UseProgram(0);

    f.GenVertexArrays(1, &state->vertex_array);
    f.GenBuffers(1, &state->vertex_buffer);
    f.GenBuffers(1, &state->index_buffer);
    f.BindVertexArray(state->vertex_array);
    f.BindBuffer(GL_ARRAY_BUFFER, state->vertex_buffer);
    f.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, state->index_buffer);
    f.EnableVertexAttribArray(Rml::GL3::position_attribute);
    f.VertexAttribPointer(Rml::GL3::position_attribute, 2, GL_FLOAT, GL_FALSE, sizeof(Rml::Vertex),
                          reinterpret_cast<const void*>(offsetof(Rml::Vertex, position)));
    f.EnableVertexAttribArray(Rml::GL3::colour_attribute);
    f.VertexAttribPointer(Rml::GL3::colour_attribute, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Rml::Vertex),
                          reinterpret_cast<const void*>(offsetof(Rml::Vertex, colour)));
    f.EnableVertexAttribArray(Rml::GL3::tex_coord_attribute);
    f.VertexAttribPointer(Rml::GL3::tex_coord_attribute, 2, GL_FLOAT, GL_FALSE, sizeof(Rml::Vertex),
                          reinterpret_cast<const void*>(offsetof(Rml::Vertex, tex_coord)));
    f.BindVertexArray(0);
    f.BindBuffer(GL_ARRAY_BUFFER, 0);
}

RenderInterface_GL3::~RenderInterface_GL3() {
    // Once the functions are unloaded the context is going away, and its objects with it.
    if (!state->program || !gl().DeleteProgram)
        return;
    const Rml::GL3::Functions& f = gl();
    f.DeleteBuffers(1, &state->index_buffer);
    f.DeleteBuffers(1, &state->vertex_buffer);
    f.DeleteVertexArrays(1, &state->vertex_array);
    f.DeleteProgram(state->program);
    f.DeleteProgram(state->colour_program);
}

RenderInterface_GL3::operator bool() const {
    return state->program != 0;
}

void RenderInterface_GL3::SetViewport(int viewport_width, int viewport_height) {
    state->viewport_width = viewport_width > 0 ? viewport_width : 1;
    state->viewport_height = viewport_height > 0 ? viewport_height : 1;
}

void RenderInterface_GL3::Clear() {
    if (!*this)
        return;
    const Rml::GL3::Functions& f = gl();
    f.Disable(GL_SCISSOR_TEST);
    f.ClearColor(0, 0, 0, 0);
    f.Clear(GL_COLOR_BUFFER_BIT);
}

void RenderInterface_GL3::BeginFrame() {
    state->frame_vertices.clear();
    state->frame_indices.clear();
    state->ranges.clear();
    state->scissor_enabled = false;
}

void RenderInterface_GL3::EndFrame() {
    if (*this)
        state->flush();
}

Rml::CompiledGeometryHandle RenderInterface_GL3::CompileGeometry(Rml::Span<const Rml::Vertex> vertices,
                                                                 Rml::Span<const int> indices) {
    // An index past the vertices would make the driver read outside the vertex buffer.
    for (int index : indices)
        if (index < 0 || static_cast<std::size_t>(index) >= vertices.size())
            return 0;
    auto geometry = new Rml::GL3::CompiledGeometry{
        {vertices.begin(), vertices.end()}, {indices.begin(), indices.end()}, 0};
    const auto opaque = [&vertices](int index) {
        return vertices[static_cast<std::size_t>(index)].colour.alpha == 255;
    };
    std::vector<int> solid, translucent;
    float solid_area = 0;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const int a = indices[i], b = indices[i + 1], c = indices[i + 2];
        const bool is_solid = opaque(a) && opaque(b) && opaque(c);
        (is_solid ? solid : translucent).insert((is_solid ? solid : translucent).end(), {a, b, c});
        if (is_solid) {
            const Rml::Vector2f u = vertices[static_cast<std::size_t>(b)].position -
                                    vertices[static_cast<std::size_t>(a)].position;
            const Rml::Vector2f v = vertices[static_cast<std::size_t>(c)].position -
                                    vertices[static_cast<std::size_t>(a)].position;
            solid_area += std::abs(u.x * v.y - u.y * v.x) / 2;
        }
    }
    // Below this many pixels the saving does not pay for the extra draw call.
    constexpr float worth_splitting = 64 * 64;
    if (solid_area >= worth_splitting && indices.size() % 3 == 0) {
        geometry->indices = std::move(solid);
        geometry->opaque_index_count = geometry->indices.size();
        geometry->indices.insert(geometry->indices.end(), translucent.begin(), translucent.end());
    }
    return reinterpret_cast<Rml::CompiledGeometryHandle>(geometry);
}

void RenderInterface_GL3::RenderGeometry(Rml::CompiledGeometryHandle handle, Rml::Vector2f translation,
                                         Rml::TextureHandle texture) {
    if (!*this || !handle)
        return;
    const auto& geometry = *reinterpret_cast<const Rml::GL3::CompiledGeometry*>(handle);
    if (geometry.indices.empty())
        return;
    const auto texture_name = static_cast<GLuint>(texture);
    const auto base = static_cast<GLuint>(state->frame_vertices.size());
    for (Rml::Vertex vertex : geometry.vertices) {
        vertex.position = vertex.position + translation;
        state->frame_vertices.push_back(vertex);
    }
    const std::size_t opaque_count =
        !texture_name || state->opaque_textures.contains(texture_name) ? geometry.opaque_index_count : 0;
    const auto append = [&](std::size_t first, std::size_t count, bool blend) {
        if (count == 0)
            return;
        auto& ranges = state->ranges;
        const bool continues = !ranges.empty() && ranges.back().texture == texture_name &&
                               ranges.back().blend == blend &&
                               ranges.back().scissor == state->scissor_enabled &&
                               (!state->scissor_enabled || ranges.back().region == state->scissor_region);
        if (!continues)
            ranges.push_back({texture_name, blend, state->scissor_enabled, state->scissor_region,
                              state->frame_indices.size(), 0});
        for (std::size_t i = first; i < first + count; ++i)
            state->frame_indices.push_back(base + static_cast<GLuint>(geometry.indices[i]));
        ranges.back().index_count += count;
    };
    append(0, opaque_count, false);
    append(opaque_count, geometry.indices.size() - opaque_count, true);
}

void RenderInterface_GL3::ReleaseGeometry(Rml::CompiledGeometryHandle handle) {
    delete reinterpret_cast<Rml::GL3::CompiledGeometry*>(handle);
}

Rml::TextureHandle RenderInterface_GL3::LoadTexture(Rml::Vector2i&, const Rml::String&) {
    return 0;
}

Rml::TextureHandle RenderInterface_GL3::GenerateTexture(Rml::Span<const Rml::byte> source_data,
                                                        Rml::Vector2i source_dimensions) {
    const auto [width, height] = source_dimensions;
    if (!*this || width <= 0 || height <= 0 ||
        source_data.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return 0;
    const GLuint texture = state->create_texture(source_data.data(), width, height);
    bool opaque = true;
    for (std::size_t alpha = 3; opaque && alpha < static_cast<std::size_t>(width) * height * 4; alpha += 4)
        opaque = source_data[alpha] == 255;
    if (texture && opaque)
        state->opaque_textures.insert(texture);
    return texture;
}

void RenderInterface_GL3::ReleaseTexture(Rml::TextureHandle texture_handle) {
    if (!*this || !texture_handle)
        return;
    // Geometry gathered this frame may still sample the texture.
    state->flush();
    const auto texture = static_cast<GLuint>(texture_handle);
    state->opaque_textures.erase(texture);
    gl().DeleteTextures(1, &texture);
}

void RenderInterface_GL3::EnableScissorRegion(bool enable) {
    state->scissor_enabled = enable;
}

void RenderInterface_GL3::SetScissorRegion(Rml::Rectanglei region) {
    state->scissor_region = region;
}

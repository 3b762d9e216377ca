// OpenGL 3.3 core renderer: gathers a frame's geometry into one vertex and one index stream, uploads both
// once and draws one range per run of equal texture, scissor and clip mask state. Pairs with
// RenderInterface_GL3.h.
#include "rml/backends/RenderInterface_GL3.h"

#include "rml/backends/RenderInterface_GL3_Loader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

namespace Rml::GL3 {
namespace {

constexpr const char* vertex_shader_source = R"(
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

// One source for the four fragment programs: textured or not (untextured geometry, most of a document, skips
// the texture fetch, the costliest step per fragment on a software renderer), masked or not (the mask's
// arithmetic is paid only by what lies near a rounded clip's corners).
constexpr const char* fragment_shader_source = R"(
in vec4 colour;
in vec2 tex_coord;
out vec4 final_colour;
#ifdef TEXTURED
uniform sampler2D picture;
#endif
#ifdef MASKED
uniform vec2 viewport;
uniform int mask_count;
uniform vec4 mask_edges[MASKS];
uniform vec4 mask_radii[MASKS];
// How much of the pixel centred at p lies inside the rounded rectangle, from its signed distance.
float coverage(vec2 p, vec4 edges, vec4 radii) {
    vec2 centre = (edges.xy + edges.zw) * 0.5;
    vec2 half_size = (edges.zw - edges.xy) * 0.5;
    float radius = p.x < centre.x ? (p.y < centre.y ? radii.x : radii.w) : (p.y < centre.y ? radii.y : radii.z);
    vec2 q = abs(p - centre) - half_size + radius;
    float distance = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
    return clamp(0.5 - distance, 0.0, 1.0);
}
#endif
void main() {
#ifdef TEXTURED
    final_colour = colour * texture(picture, tex_coord);
#else
    final_colour = colour;
#endif
#ifdef MASKED
    vec2 p = vec2(gl_FragCoord.x, viewport.y - gl_FragCoord.y);
    float covered = 1.0;
    for (int i = 0; i < mask_count; ++i)
        covered *= coverage(p, mask_edges[i], mask_radii[i]);
    final_colour *= covered;
#endif
}
)";

// The most masks one draw honours: the innermost ones. Rounded clips nest this deep only in contrived
// documents.
constexpr int max_masks = 4;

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

// A run of indices drawn with one texture (0: untextured), one blending state, one scissor state and one set
// of clip masks (an index into the frame's mask sets, -1: none).
struct DrawRange {
    GLuint texture = 0;
    bool blend = true;
    bool scissor = false;
    Rectanglei region;
    int mask = -1;
    std::size_t first_index = 0;
    std::size_t index_count = 0;
};

// Clip masks as the masked programs take them: edges (left, top, right, bottom) and radii per mask.
struct MaskSet {
    int count = 0;
    std::array<std::array<float, 4>, max_masks> edges{};
    std::array<std::array<float, 4>, max_masks> radii{};
    friend bool operator==(const MaskSet&, const MaskSet&) = default;
};

struct Program {
    GLuint name = 0;
    GLint viewport = -1;
    GLint mask_count = -1;
    GLint mask_edges = -1;
    GLint mask_radii = -1;
};

GLuint compile_shader(GLenum type, const std::string& header, const char* source) {
    const Functions& f = gl();
    const GLuint shader = f.CreateShader(type);
    const char* const parts[] = {header.c_str(), source};
    f.ShaderSource(shader, 2, parts, nullptr);
    f.CompileShader(shader);
    GLint compiled = GL_FALSE;
    f.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        f.DeleteShader(shader);
        return 0;
    }
    return shader;
}

// Name 0 when a shader does not compile or the program does not link.
Program build_program(bool textured, bool masked) {
    const Functions& f = gl();
    const std::string version = "#version 330 core\n";
    std::string defines = version;
    if (textured)
        defines += "#define TEXTURED\n";
    if (masked)
        defines += "#define MASKED\n#define MASKS " + std::to_string(max_masks) + "\n";
    const GLuint vertex_shader = compile_shader(GL_VERTEX_SHADER, version, vertex_shader_source);
    const GLuint fragment_shader =
        vertex_shader ? compile_shader(GL_FRAGMENT_SHADER, defines, fragment_shader_source) : 0;
    if (!fragment_shader) {
        if (vertex_shader)
            f.DeleteShader(vertex_shader);
        return {};
    }
    Program program;
    program.name = f.CreateProgram();
    f.AttachShader(program.name, vertex_shader);
    f.AttachShader(program.name, fragment_shader);
    f.BindAttribLocation(program.name, position_attribute, "in_position");
    f.BindAttribLocation(program.name, colour_attribute, "in_colour");
    f.BindAttribLocation(program.name, tex_coord_attribute, "in_tex_coord");
    f.LinkProgram(program.name);
    // The program keeps the attached shaders alive as long as it needs them.
    f.DeleteShader(vertex_shader);
    f.DeleteShader(fragment_shader);
    GLint linked = GL_FALSE;
    f.GetProgramiv(program.name, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        f.DeleteProgram(program.name);
        return {};
    }
    program.viewport = f.GetUniformLocation(program.name, "viewport");
    program.mask_count = f.GetUniformLocation(program.name, "mask_count");
    program.mask_edges = f.GetUniformLocation(program.name, "mask_edges");
    program.mask_radii = f.GetUniformLocation(program.name, "mask_radii");
    if (textured) {
        f.UseProgram(program.name);
        f.Uniform1i(f.GetUniformLocation(program.name, "picture"), 0);
        f.UseProgram(0);
    }
    return program;
}

} // namespace

struct RendererState {
    // By index: textured + 2 * masked. The masked two are built when a frame first needs them, so that
    // documents without rounded clips never pay for their compilation.
    std::array<Program, 4> programs{};
    bool masked_programs_failed = false;
    GLuint vertex_array = 0;
    GLuint vertex_buffer = 0;
    GLuint index_buffer = 0;
    int viewport_width = 1;
    int viewport_height = 1;
    bool scissor_enabled = false;
    Rectanglei scissor_region;
    int mask = -1;
    std::vector<Vertex> frame_vertices;
    std::vector<GLuint> frame_indices;
    std::vector<DrawRange> ranges;
    std::vector<MaskSet> masks;
    // Textures without a translucent texel, which opaque geometry draws without blending (pictures).
    std::unordered_set<GLuint> opaque_textures;

    bool usable() const { return programs[0].name != 0; }
    bool masked_programs();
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

bool RendererState::masked_programs() {
    if (programs[2].name || masked_programs_failed)
        return !masked_programs_failed;
    programs[2] = build_program(false, true);
    programs[3] = programs[2].name ? build_program(true, true) : Program{};
    if (!programs[3].name) {
        gl().DeleteProgram(programs[2].name);
        programs[2] = {};
        masked_programs_failed = true;
    }
    return !masked_programs_failed;
}

void RendererState::flush() {
    if (ranges.empty())
        return;
    // Without masked programs, masked geometry is drawn clipped to its scissor region only.
    const bool masking =
        std::any_of(ranges.begin(), ranges.end(), [](const DrawRange& range) { return range.mask >= 0; }) &&
        masked_programs();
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
    for (const Program& program : programs)
        if (program.name) {
            f.UseProgram(program.name);
            f.Uniform2f(program.viewport, width, height);
        }
    const Program* current_program = nullptr;
    std::array<int, 2> loaded_mask{-1, -1}; // per masked program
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
        const bool masked = masking && range.mask >= 0;
        const Program* wanted_program = &programs[(range.texture ? 1 : 0) + (masked ? 2 : 0)];
        if (wanted_program != current_program) {
            f.UseProgram(wanted_program->name);
            current_program = wanted_program;
        }
        if (masked && loaded_mask[range.texture ? 1 : 0] != range.mask) {
            const MaskSet& set = masks[static_cast<std::size_t>(range.mask)];
            f.Uniform1i(wanted_program->mask_count, set.count);
            f.Uniform4fv(wanted_program->mask_edges, max_masks, set.edges[0].data());
            f.Uniform4fv(wanted_program->mask_radii, max_masks, set.radii[0].data());
            loaded_mask[range.texture ? 1 : 0] = range.mask;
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
    // The mask in force stays in force: it moves to the front of the emptied list.
    if (mask >= 0) {
        const MaskSet current = masks[static_cast<std::size_t>(mask)];
        masks.assign(1, current);
        mask = 0;
    } else {
        masks.clear();
    }
}

} // namespace Rml::GL3

using Rml::GL3::gl;

RenderInterface_GL3::RenderInterface_GL3() : state(std::make_unique<Rml::GL3::RendererState>()) {
    if (!gl().CreateShader)
        return;
    const Rml::GL3::Functions& f = gl();
    state->programs[0] = Rml::GL3::build_program(false, false);
    state->programs[1] = state->programs[0].name ? Rml::GL3::build_program(true, false) : Rml::GL3::Program{};
    if (!state->programs[1].name) {
        if (state->programs[0].name)
            f.DeleteProgram(state->programs[0].name);
        state->programs[0] = {};
        return;
    }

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
    if (!state->usable() || !gl().DeleteProgram)
        return;
    const Rml::GL3::Functions& f = gl();
    f.DeleteBuffers(1, &state->index_buffer);
    f.DeleteBuffers(1, &state->vertex_buffer);
    f.DeleteVertexArrays(1, &state->vertex_array);
    for (const Rml::GL3::Program& program : state->programs)
        if (program.name)
            f.DeleteProgram(program.name);
}

RenderInterface_GL3::operator bool() const {
    return state->usable();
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
    state->masks.clear();
    state->scissor_enabled = false;
    state->mask = -1;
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
    // Under a mask every pixel may be partly covered, so everything blends.
    const std::size_t opaque_count =
        state->mask < 0 && (!texture_name || state->opaque_textures.contains(texture_name))
            ? geometry.opaque_index_count
            : 0;
    const auto append = [&](std::size_t first, std::size_t count, bool blend) {
        if (count == 0)
            return;
        auto& ranges = state->ranges;
        const bool continues = !ranges.empty() && ranges.back().texture == texture_name &&
                               ranges.back().blend == blend &&
                               ranges.back().scissor == state->scissor_enabled &&
                               (!state->scissor_enabled || ranges.back().region == state->scissor_region) &&
                               ranges.back().mask == state->mask;
        if (!continues)
            ranges.push_back({texture_name, blend, state->scissor_enabled, state->scissor_region, state->mask,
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

void RenderInterface_GL3::SetClipMask(Rml::Span<const Rml::RoundedClip> masks) {
    if (masks.empty()) {
        state->mask = -1;
        return;
    }
    Rml::GL3::MaskSet set;
    const std::size_t first = masks.size() > Rml::GL3::max_masks ? masks.size() - Rml::GL3::max_masks : 0;
    for (std::size_t i = first; i < masks.size(); ++i) {
        const Rml::RoundedClip& mask = masks[i];
        const auto slot = static_cast<std::size_t>(set.count++);
        set.edges[slot] = {mask.top_left.x, mask.top_left.y, mask.bottom_right.x, mask.bottom_right.y};
        set.radii[slot] = mask.radii;
    }
    auto& sets = state->masks;
    // Runs of elements under the same clip ask for the same set again and again.
    if (state->mask >= 0 && sets[static_cast<std::size_t>(state->mask)] == set)
        return;
    sets.push_back(set);
    state->mask = static_cast<int>(sets.size() - 1);
}

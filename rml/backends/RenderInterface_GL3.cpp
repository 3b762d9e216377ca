// OpenGL 3.3 core renderer: gathers a frame's geometry into one vertex and one index stream, uploads both
// once and draws one range per run of equal texture, scissor and clip mask state, leaving out what opaque
// rectangles drawn later cover, scaled pictures drawn unchanged from a copy of their pixels and geometry
// drawn texel for pixel (text) sampled from the nearest texel. Pairs with RenderInterface_GL3.h.
#include "rml/backends/RenderInterface_GL3.h"

#include "rml/backends/RenderInterface_GL3_Loader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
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
// arithmetic is paid only by what lies near a rounded clip's corners); and for the program that puts the
// copy of a picture back (PictureCopy).
constexpr const char* fragment_shader_source = R"(
in vec4 colour;
in vec2 tex_coord;
out vec4 final_colour;
#if defined(TEXTURED) || defined(COPY)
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
#if defined(COPY)
    final_colour = texture(picture, tex_coord);
#elif defined(TEXTURED)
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

// Whole pixels, right and bottom exclusive; empty when right <= left or bottom <= top.
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
    long long area() const { return empty() ? 0 : static_cast<long long>(right - left) * (bottom - top); }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Stands for a range drawn whole, in its own scissor state.
constexpr PixelRect full_range{0, 0, -1, -1};

PixelRect intersection(const PixelRect& a, const PixelRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// Appends what of `area` lies outside `hole`: up to four bands.
void subtract(const PixelRect& area, const PixelRect& hole, std::vector<PixelRect>& out) {
    const PixelRect overlap = intersection(area, hole);
    if (overlap.empty()) {
        out.push_back(area);
        return;
    }
    const PixelRect bands[] = {{area.left, area.top, area.right, overlap.top},
                               {area.left, overlap.bottom, area.right, area.bottom},
                               {area.left, overlap.top, overlap.left, overlap.bottom},
                               {overlap.right, overlap.top, area.right, overlap.bottom}};
    for (const PixelRect& band : bands)
        if (!band.empty())
            out.push_back(band);
}

// Rectangles in the geometry's own coordinates.
struct Extent {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// The pixels an extent moved by `translation` covers whatever the rasteriser's rounding (their centres at
// least half a pixel inside it), and those it may touch at all.
PixelRect pixels_inside(const Extent& extent, Vector2f translation) {
    return {static_cast<int>(std::ceil(extent.left + translation.x)),
            static_cast<int>(std::ceil(extent.top + translation.y)),
            static_cast<int>(std::floor(extent.right + translation.x)),
            static_cast<int>(std::floor(extent.bottom + translation.y))};
}

PixelRect pixels_touched(const Extent& extent, Vector2f translation) {
    return {static_cast<int>(std::floor(extent.left + translation.x)),
            static_cast<int>(std::floor(extent.top + translation.y)),
            static_cast<int>(std::ceil(extent.right + translation.x)),
            static_cast<int>(std::ceil(extent.bottom + translation.y))};
}

// In large geometry the triangles whose three corners are opaque come first: untextured, they are drawn
// without blending, which saves a software renderer the read of every covered pixel. Moving them ahead of
// the translucent ones is exact for geometry whose triangles do not overlap, such as box geometry's rings
// and fill. An axis-aligned rectangle of two such triangles (a box's fill between its corners, a picture, a
// border's side) overwrites whatever was drawn under it before, so earlier draws may leave that area out.
struct CompiledGeometry {
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    std::size_t opaque_index_count = 0;
    // The area of the triangles before and from opaque_index_count.
    float opaque_area = 0;
    float translucent_area = 0;
    Extent bounds;
    // The largest such rectangle first, then a few more (a border's sides).
    std::vector<Extent> covers;
    // Whether it was last drawn texel for pixel, for that translation and texture size: text is drawn at
    // the same place frame after frame.
    struct Sampling {
        Vector2f translation;
        Vector2i texture_size;
        bool texel_for_pixel = false;
    };
    mutable std::optional<Sampling> sampling;
};

// Whether every triangle, moved by `translation`, puts each texel of a texture of `texture_size` on exactly
// one pixel: its pixels lie where its texture coordinates times the size lie, moved by whole pixels (as a
// glyph's quad is drawn). Then each pixel's centre samples a texel's centre at the full-size level, where
// bilinear filtering and the nearest texel give the same colour.
bool texel_for_pixel(const CompiledGeometry& geometry, Vector2f translation, Vector2i texture_size) {
    if (geometry.indices.size() % 3 != 0)
        return false;
    // Far below what could move a sample off its texel's centre by a visible fraction.
    constexpr float tolerance = 1.0f / 1024;
    const Vector2f size{static_cast<float>(texture_size.x), static_cast<float>(texture_size.y)};
    const auto offset = [&](int index) {
        const Vertex& vertex = geometry.vertices[static_cast<std::size_t>(index)];
        return Vector2f{vertex.position.x + translation.x - vertex.tex_coord.x * size.x,
                        vertex.position.y + translation.y - vertex.tex_coord.y * size.y};
    };
    for (std::size_t i = 0; i < geometry.indices.size(); i += 3) {
        const Vector2f first = offset(geometry.indices[i]);
        const Vector2f whole{std::round(first.x), std::round(first.y)};
        for (std::size_t corner = i; corner < i + 3; ++corner) {
            const Vector2f o = offset(geometry.indices[corner]);
            if (!(std::abs(o.x - whole.x) <= tolerance && std::abs(o.y - whole.y) <= tolerance))
                return false;
        }
    }
    return true;
}

// The rectangle two triangles make up exactly, if they do: four distinct corners on two x and two y values,
// the triangles sharing the diagonal.
std::optional<Extent> rectangle_of(const Vertex* vertices, const int* first, const int* second) {
    float xs[2] = {vertices[first[0]].position.x, 0}, ys[2] = {vertices[first[0]].position.y, 0};
    bool have_x = false, have_y = false;
    for (const int* triangle : {first, second})
        for (int i = 0; i < 3; ++i) {
            const Vector2f p = vertices[triangle[i]].position;
            if (p.x != xs[0]) {
                if (have_x && p.x != xs[1])
                    return std::nullopt;
                xs[1] = p.x;
                have_x = true;
            }
            if (p.y != ys[0]) {
                if (have_y && p.y != ys[1])
                    return std::nullopt;
                ys[1] = p.y;
                have_y = true;
            }
        }
    if (!have_x || !have_y)
        return std::nullopt;
    // Each triangle covers half the rectangle: three of its corners.
    const float width = std::abs(xs[1] - xs[0]), height = std::abs(ys[1] - ys[0]);
    const auto area = [vertices](const int* t) {
        const Vector2f u = vertices[t[1]].position - vertices[t[0]].position;
        const Vector2f v = vertices[t[2]].position - vertices[t[0]].position;
        return std::abs(u.x * v.y - u.y * v.x) / 2;
    };
    // Two corners in common, and those opposite each other.
    const auto share_diagonal = [vertices, first, second] {
        std::vector<Vector2f> shared;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (vertices[first[i]].position == vertices[second[j]].position)
                    shared.push_back(vertices[first[i]].position);
        return shared.size() == 2 && shared[0].x != shared[1].x && shared[0].y != shared[1].y;
    };
    if (area(first) != width * height / 2 || area(second) != width * height / 2 || !share_diagonal())
        return std::nullopt;
    return Extent{std::min(xs[0], xs[1]), std::min(ys[0], ys[1]), std::max(xs[0], xs[1]),
                  std::max(ys[0], ys[1])};
}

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
    PixelRect bounds{0, 0, 0, 0};
    float area = 0; // of the triangles
    // Every triangle is drawn texel for pixel: sampled from the nearest texel, the cheapest way.
    bool nearest = false;
};

// An area that a range's unblended geometry paints over completely.
struct Cover {
    std::size_t range = 0;
    PixelRect area;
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

enum class Fragments { untextured, textured, copy };

// Name 0 when a shader does not compile or the program does not link.
Program build_program(Fragments fragments, bool masked) {
    const Functions& f = gl();
    const std::string version = "#version 330 core\n";
    std::string defines = version;
    if (fragments == Fragments::textured)
        defines += "#define TEXTURED\n";
    if (fragments == Fragments::copy)
        defines += "#define COPY\n";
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
    if (fragments != Fragments::untextured) {
        f.UseProgram(program.name);
        f.Uniform1i(f.GetUniformLocation(program.name, "picture"), 0);
        f.UseProgram(0);
    }
    return program;
}

// The pixels an axis-aligned rectangle covers inside `clip` when each of its edges lies on a whole pixel or
// outside `clip`: then exactly the pixels of the result, whatever the rasteriser's rounding and fill rule.
std::optional<PixelRect> pixels_of_rectangle(const Extent& rectangle, const PixelRect& clip) {
    // An edge on a whole pixel stays where it is, within the clip; one between pixels must lie outside it.
    const auto near_edge = [](float edge, int clip_edge) -> std::optional<int> {
        if (edge == std::floor(edge))
            return std::max(static_cast<int>(edge), clip_edge);
        if (edge < static_cast<float>(clip_edge))
            return clip_edge;
        return std::nullopt;
    };
    const auto far_edge = [](float edge, int clip_edge) -> std::optional<int> {
        if (edge == std::floor(edge))
            return std::min(static_cast<int>(edge), clip_edge);
        if (edge > static_cast<float>(clip_edge))
            return clip_edge;
        return std::nullopt;
    };
    const auto left = near_edge(rectangle.left, clip.left), top = near_edge(rectangle.top, clip.top);
    const auto right = far_edge(rectangle.right, clip.right),
               bottom = far_edge(rectangle.bottom, clip.bottom);
    if (!left || !top || !right || !bottom)
        return std::nullopt;
    return PixelRect{*left, *top, *right, *bottom};
}

bool same_vertex(const Vertex& a, const Vertex& b) {
    return a.position == b.position && a.colour == b.colour && a.tex_coord == b.tex_coord;
}

// A picture drawn opaque as one rectangle (the hero) samples its texture through mipmaps and bilinear
// filtering at every pixel, the costliest drawing a software renderer does per pixel. Drawn the same way in
// two frames running (same texture, vertices, viewport and clip), the pixels that drawing produces are kept
// in a texture of their own, made by that very drawing in an offscreen framebuffer of the viewport's size,
// and from then on drawn in the picture's place texel for pixel (nearest texel, no vertex colour), which
// costs a software renderer less than half as much. A copy not drawn in a frame is let go.
struct PictureCopy {
    GLuint source = 0;
    std::array<Vertex, 6> corners{};
    int viewport_width = 0, viewport_height = 0;
    PixelRect area;
    // 0 while the picture has been drawn once only.
    GLuint copy = 0;
    bool drawn = false; // in the current frame

    bool same(const PictureCopy& other) const {
        return source == other.source && viewport_width == other.viewport_width &&
               viewport_height == other.viewport_height && area == other.area &&
               std::equal(corners.begin(), corners.end(), other.corners.begin(), same_vertex);
    }
};

// Below this many pixels a copy does not pay for its texture.
constexpr long long least_copied_area = 64 * 64;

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
    std::vector<Cover> covers;
    std::vector<MaskSet> masks;
    // Textures without a translucent texel, which opaque geometry draws without blending (pictures).
    std::unordered_set<GLuint> opaque_textures;
    std::unordered_map<GLuint, Vector2i> texture_sizes;
    // Takes the place of a texture's own mipmapped, bilinear sampling for ranges drawn texel for pixel.
    GLuint nearest_sampler = 0;
    std::vector<PictureCopy> picture_copies;
    // Asked for by Clear and done by the next flush, which leaves out what opaque rectangles paint over.
    bool clear_pending = false;
    // Puts a picture's copy back, texel for pixel.
    Program copy_program;
    bool copy_program_failed = false;

    bool usable() const { return programs[0].name != 0; }
    bool masked_programs();
    bool copy_programs();
    // The copy of the picture a range draws (an index into picture_copies), -1 when the range draws its own
    // geometry; notes what may be copied next time.
    int picture_copy_for(const DrawRange& range);
    void make_copy(PictureCopy& copy, const DrawRange& range);
    void release_copies(bool keep_drawn);
    // Clears what no cover of the frame paints over.
    void clear();
    void flush();
    void visible_parts(std::size_t range, std::vector<PixelRect>& parts) const;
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
    // keep their edges from breaking up into jagged steps. Geometry drawn texel for pixel (glyphs) samples
    // through the nearest sampler instead.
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
    programs[2] = build_program(Fragments::untextured, true);
    programs[3] = programs[2].name ? build_program(Fragments::textured, true) : Program{};
    if (!programs[3].name) {
        gl().DeleteProgram(programs[2].name);
        programs[2] = {};
        masked_programs_failed = true;
    }
    return !masked_programs_failed;
}

bool RendererState::copy_programs() {
    if (copy_program.name || copy_program_failed)
        return !copy_program_failed;
    copy_program = build_program(Fragments::copy, false);
    copy_program_failed = copy_program.name == 0;
    return !copy_program_failed;
}

int RendererState::picture_copy_for(const DrawRange& range) {
    // Drawn texel for pixel, a picture costs no more than its copy would.
    if (!range.texture || range.blend || range.nearest || range.index_count != 6 ||
        !opaque_textures.contains(range.texture))
        return -1;
    const GLuint* indices = frame_indices.data() + range.first_index;
    const int first[] = {static_cast<int>(indices[0]), static_cast<int>(indices[1]),
                         static_cast<int>(indices[2])};
    const int second[] = {static_cast<int>(indices[3]), static_cast<int>(indices[4]),
                          static_cast<int>(indices[5])};
    const std::optional<Extent> rectangle = rectangle_of(frame_vertices.data(), first, second);
    if (!rectangle)
        return -1;
    PixelRect clip{0, 0, viewport_width, viewport_height};
    if (range.scissor)
        clip =
            intersection(clip, {range.region.left, range.region.top, range.region.left + range.region.width,
                                range.region.top + range.region.height});
    const std::optional<PixelRect> area = pixels_of_rectangle(*rectangle, clip);
    if (!area || area->area() < least_copied_area)
        return -1;
    PictureCopy drawn{range.texture, {}, viewport_width, viewport_height, *area};
    for (std::size_t i = 0; i < drawn.corners.size(); ++i)
        drawn.corners[i] = frame_vertices[indices[i]];
    for (std::size_t i = 0; i < picture_copies.size(); ++i) {
        PictureCopy& known = picture_copies[i];
        if (!known.same(drawn))
            continue;
        known.drawn = true;
        return known.copy || copy_programs() ? static_cast<int>(i) : -1;
    }
    drawn.drawn = true;
    picture_copies.push_back(drawn);
    return -1;
}

// Draws the range as the frame would into a framebuffer of the viewport's size and keeps the copy's area.
void RendererState::make_copy(PictureCopy& copy, const DrawRange& range) {
    const Functions& f = gl();
    GLuint target = 0, framebuffer = 0;
    f.GenTextures(1, &target);
    f.BindTexture(GL_TEXTURE_2D, target);
    f.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, viewport_width, viewport_height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    f.GenFramebuffers(1, &framebuffer);
    f.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    f.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    if (f.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        const PixelRect& area = copy.area;
        const int width = area.right - area.left, height = area.bottom - area.top;
        f.Disable(GL_BLEND);
        f.Enable(GL_SCISSOR_TEST);
        f.Scissor(area.left, viewport_height - area.bottom, width, height);
        f.UseProgram(programs[1].name);
        f.BindTexture(GL_TEXTURE_2D, range.texture);
        f.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(range.index_count), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(range.first_index * sizeof(GLuint)));
        f.GenTextures(1, &copy.copy);
        f.BindTexture(GL_TEXTURE_2D, copy.copy);
        f.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        f.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, area.left, viewport_height - area.bottom, width, height);
    }
    f.BindFramebuffer(GL_FRAMEBUFFER, 0);
    f.DeleteFramebuffers(1, &framebuffer);
    f.DeleteTextures(1, &target);
}

void RendererState::release_copies(bool keep_drawn) {
    std::erase_if(picture_copies, [keep_drawn](PictureCopy& copy) {
        if (keep_drawn && copy.drawn) {
            copy.drawn = false;
            return false;
        }
        if (copy.copy)
            gl().DeleteTextures(1, &copy.copy);
        return true;
    });
}

// The parts of a range's drawing that no later cover paints over: nothing when all of it is covered, the
// marker `full_range` when leaving parts out would not pay (too little saved, or too many pieces to draw).
void RendererState::visible_parts(std::size_t range, std::vector<PixelRect>& parts) const {
    parts.assign(1, full_range);
    const DrawRange& drawn = ranges[range];
    PixelRect area = intersection(drawn.bounds, {0, 0, viewport_width, viewport_height});
    if (drawn.scissor)
        area =
            intersection(area, {drawn.region.left, drawn.region.top, drawn.region.left + drawn.region.width,
                                drawn.region.top + drawn.region.height});
    if (area.empty()) {
        parts.clear();
        return;
    }
    const auto later =
        std::upper_bound(covers.begin(), covers.end(), range,
                         [](std::size_t index, const Cover& cover) { return index < cover.range; });
    if (later == covers.end())
        return;
    // Each piece draws all the range's triangles again, which pays only for ranges that fill most of their
    // bounds (a box's fill, not the thin ring of its border).
    constexpr std::size_t most_pieces = 32;
    constexpr long long least_saving = 64 * 64;
    const bool dense = 2 * static_cast<double>(drawn.area) >= static_cast<double>(area.area());
    std::vector<PixelRect> pieces{area}, remaining;
    for (auto cover = later; cover != covers.end(); ++cover) {
        remaining.clear();
        for (const PixelRect& piece : pieces)
            subtract(piece, cover->area, remaining);
        pieces.swap(remaining);
        if (pieces.size() > 4 * most_pieces)
            return;
    }
    long long kept = 0;
    for (const PixelRect& piece : pieces)
        kept += piece.area();
    if (pieces.empty() || (dense && pieces.size() <= most_pieces && area.area() - kept >= least_saving))
        parts = pieces;
}

void RendererState::clear() {
    const Functions& f = gl();
    clear_pending = false;
    std::vector<PixelRect> bare{{0, 0, viewport_width, viewport_height}}, remaining;
    for (const Cover& cover : covers) {
        remaining.clear();
        for (const PixelRect& piece : bare)
            subtract(piece, cover.area, remaining);
        bare.swap(remaining);
    }
    f.ClearColor(0, 0, 0, 0);
    if (covers.empty()) {
        f.Disable(GL_SCISSOR_TEST);
        f.Clear(GL_COLOR_BUFFER_BIT);
        return;
    }
    f.Enable(GL_SCISSOR_TEST);
    for (const PixelRect& piece : bare) {
        f.Scissor(piece.left, viewport_height - piece.bottom, piece.right - piece.left,
                  piece.bottom - piece.top);
        f.Clear(GL_COLOR_BUFFER_BIT);
    }
}

void RendererState::flush() {
    if (ranges.empty()) {
        if (clear_pending)
            clear();
        return;
    }
    // Without masked programs, masked geometry is drawn clipped to its scissor region only.
    const bool masking =
        std::any_of(ranges.begin(), ranges.end(), [](const DrawRange& range) { return range.mask >= 0; }) &&
        masked_programs();
    // A range drawn from a picture's copy draws a rectangle of the copy's texels instead, appended here.
    struct CopiedRange {
        std::size_t copy = 0;
        std::size_t first_index = 0;
    };
    std::vector<std::optional<CopiedRange>> copied(ranges.size());
    for (std::size_t index = 0; index < ranges.size(); ++index) {
        const int found = picture_copy_for(ranges[index]);
        if (found < 0)
            continue;
        const PixelRect& area = picture_copies[static_cast<std::size_t>(found)].area;
        const auto left = static_cast<float>(area.left), right = static_cast<float>(area.right);
        const auto top = static_cast<float>(area.top), bottom = static_cast<float>(area.bottom);
        const auto base = static_cast<GLuint>(frame_vertices.size());
        const ColourbPremultiplied white{255, 255, 255, 255};
        // The copy's rows run bottom up, as the framebuffer's do.
        frame_vertices.insert(frame_vertices.end(), {{{left, top}, white, {0, 1}},
                                                     {{right, top}, white, {1, 1}},
                                                     {{left, bottom}, white, {0, 0}},
                                                     {{right, bottom}, white, {1, 0}}});
        copied[index] = CopiedRange{static_cast<std::size_t>(found), frame_indices.size()};
        frame_indices.insert(frame_indices.end(), {base, base + 1, base + 2, base + 2, base + 1, base + 3});
    }
    // The parts of each range to draw, and per part the run of indices to draw there: a range drawn in
    // pieces sends each piece only the triangles that reach into it (its own indices, appended here), so
    // that the driver does not set up every triangle of a large box once per piece.
    struct Part {
        PixelRect area;
        std::size_t first_index = 0;
        std::size_t index_count = 0;
    };
    std::vector<std::vector<Part>> parts_of(ranges.size());
    std::vector<PixelRect> parts;
    for (std::size_t index = 0; index < ranges.size(); ++index) {
        const DrawRange& range = ranges[index];
        visible_parts(index, parts);
        const std::size_t first = copied[index] ? copied[index]->first_index : range.first_index;
        const bool pieces = !parts.empty() && parts[0] != full_range;
        for (const PixelRect& part : parts) {
            if (!pieces || copied[index] || range.index_count <= 6) {
                parts_of[index].push_back({part, first, range.index_count});
                continue;
            }
            const std::size_t start = frame_indices.size();
            for (std::size_t i = range.first_index; i + 2 < range.first_index + range.index_count; i += 3) {
                const Vector2f a = frame_vertices[frame_indices[i]].position;
                const Vector2f b = frame_vertices[frame_indices[i + 1]].position;
                const Vector2f c = frame_vertices[frame_indices[i + 2]].position;
                if (std::min({a.x, b.x, c.x}) < static_cast<float>(part.right) &&
                    std::max({a.x, b.x, c.x}) > static_cast<float>(part.left) &&
                    std::min({a.y, b.y, c.y}) < static_cast<float>(part.bottom) &&
                    std::max({a.y, b.y, c.y}) > static_cast<float>(part.top))
                    frame_indices.insert(frame_indices.end(),
                                         {frame_indices[i], frame_indices[i + 1], frame_indices[i + 2]});
            }
            if (frame_indices.size() > start)
                parts_of[index].push_back({part, start, frame_indices.size() - start});
        }
    }
    const Functions& f = gl();
    f.Viewport(0, 0, viewport_width, viewport_height);
    f.Disable(GL_DEPTH_TEST);
    f.Disable(GL_CULL_FACE);
    f.Disable(GL_STENCIL_TEST);
    const auto width = static_cast<float>(viewport_width);
    const auto height = static_cast<float>(viewport_height);
    for (const Program* program : {&programs[0], &programs[1], &programs[2], &programs[3], &copy_program})
        if (program->name) {
            f.UseProgram(program->name);
            f.Uniform2f(program->viewport, width, height);
        }
    f.ActiveTexture(GL_TEXTURE0);
    f.BindVertexArray(vertex_array);
    f.BindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    f.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(frame_vertices.size() * sizeof(Vertex)),
                 frame_vertices.data(), GL_STREAM_DRAW);
    f.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(frame_indices.size() * sizeof(GLuint)),
                 frame_indices.data(), GL_STREAM_DRAW);
    for (std::size_t index = 0; index < ranges.size(); ++index) {
        if (!copied[index])
            continue;
        PictureCopy& copy = picture_copies[copied[index]->copy];
        if (!copy.copy)
            make_copy(copy, ranges[index]);
        // A copy that could not be made leaves its range to draw its own geometry.
        if (!copy.copy)
            copied[index].reset();
    }
    if (clear_pending)
        clear();
    f.Enable(GL_BLEND);
    bool blending = true;
    f.BlendEquation(GL_FUNC_ADD);
    // Colours arrive premultiplied by alpha.
    f.BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const Program* current_program = nullptr;
    std::array<int, 2> loaded_mask{-1, -1}; // per masked program
    bool sampling_nearest = false;
    for (std::size_t index = 0; index < ranges.size(); ++index) {
        const DrawRange& range = ranges[index];
        if (parts_of[index].empty())
            continue;
        const bool masked = masking && range.mask >= 0;
        const Program* wanted_program =
            copied[index] ? &copy_program : &programs[(range.texture ? 1 : 0) + (masked ? 2 : 0)];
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
        if (copied[index])
            f.BindTexture(GL_TEXTURE_2D, picture_copies[copied[index]->copy].copy);
        else if (range.texture)
            f.BindTexture(GL_TEXTURE_2D, range.texture);
        if (const bool nearest = range.nearest && !copied[index]; nearest != sampling_nearest) {
            f.BindSampler(0, nearest ? nearest_sampler : 0);
            sampling_nearest = nearest;
        }
        if (range.blend != blending) {
            if (range.blend)
                f.Enable(GL_BLEND);
            else
                f.Disable(GL_BLEND);
            blending = range.blend;
        }
        for (const auto& [part, first_index, index_count] : parts_of[index]) {
            if (part == full_range) {
                if (range.scissor) {
                    f.Enable(GL_SCISSOR_TEST);
                    const Rectanglei& r = range.region;
                    f.Scissor(r.left, viewport_height - (r.top + r.height), r.width < 0 ? 0 : r.width,
                              r.height < 0 ? 0 : r.height);
                } else {
                    f.Disable(GL_SCISSOR_TEST);
                }
            } else {
                f.Enable(GL_SCISSOR_TEST);
                f.Scissor(part.left, viewport_height - part.bottom, part.right - part.left,
                          part.bottom - part.top);
            }
            f.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(index_count), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(first_index * sizeof(GLuint)));
        }
    }
    f.Disable(GL_SCISSOR_TEST);
    if (sampling_nearest)
        f.BindSampler(0, 0);
    f.BindVertexArray(0);
    frame_vertices.clear();
    frame_indices.clear();
    ranges.clear();
    covers.clear();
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
    state->programs[0] = Rml::GL3::build_program(Rml::GL3::Fragments::untextured, false);
    state->programs[1] = state->programs[0].name
                             ? Rml::GL3::build_program(Rml::GL3::Fragments::textured, false)
                             : Rml::GL3::Program{};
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

    f.GenSamplers(1, &state->nearest_sampler);
    f.SamplerParameteri(state->nearest_sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    f.SamplerParameteri(state->nearest_sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    f.SamplerParameteri(state->nearest_sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    f.SamplerParameteri(state->nearest_sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

RenderInterface_GL3::~RenderInterface_GL3() {
    // Once the functions are unloaded the context is going away, and its objects with it.
    if (!state->usable() || !gl().DeleteProgram)
        return;
    const Rml::GL3::Functions& f = gl();
    f.DeleteBuffers(1, &state->index_buffer);
    f.DeleteBuffers(1, &state->vertex_buffer);
    f.DeleteVertexArrays(1, &state->vertex_array);
    f.DeleteSamplers(1, &state->nearest_sampler);
    for (const Rml::GL3::Program& program : state->programs)
        if (program.name)
            f.DeleteProgram(program.name);
    if (state->copy_program.name)
        f.DeleteProgram(state->copy_program.name);
    state->release_copies(false);
}

RenderInterface_GL3::operator bool() const {
    return state->usable();
}

void RenderInterface_GL3::SetViewport(int viewport_width, int viewport_height) {
    state->viewport_width = viewport_width > 0 ? viewport_width : 1;
    state->viewport_height = viewport_height > 0 ? viewport_height : 1;
}

void RenderInterface_GL3::Clear() {
    state->clear_pending = true;
}

void RenderInterface_GL3::BeginFrame() {
    state->frame_vertices.clear();
    state->frame_indices.clear();
    state->ranges.clear();
    state->covers.clear();
    state->masks.clear();
    state->scissor_enabled = false;
    state->mask = -1;
}

void RenderInterface_GL3::EndFrame() {
    if (!*this)
        return;
    state->flush();
    state->release_copies(true);
}

Rml::CompiledGeometryHandle RenderInterface_GL3::CompileGeometry(Rml::Span<const Rml::Vertex> vertices,
                                                                 Rml::Span<const int> indices) {
    // An index past the vertices would make the driver read outside the vertex buffer.
    for (int index : indices)
        if (index < 0 || static_cast<std::size_t>(index) >= vertices.size())
            return 0;
    auto geometry = new Rml::GL3::CompiledGeometry{
        {vertices.begin(), vertices.end()}, {indices.begin(), indices.end()}, 0, 0, 0, {}, {}, {}};
    const auto opaque = [&vertices](int index) {
        return vertices[static_cast<std::size_t>(index)].colour.alpha == 255;
    };
    std::vector<int> solid, translucent;
    float solid_area = 0, translucent_area = 0;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const int a = indices[i], b = indices[i + 1], c = indices[i + 2];
        const bool is_solid = opaque(a) && opaque(b) && opaque(c);
        (is_solid ? solid : translucent).insert((is_solid ? solid : translucent).end(), {a, b, c});
        const Rml::Vector2f u =
            vertices[static_cast<std::size_t>(b)].position - vertices[static_cast<std::size_t>(a)].position;
        const Rml::Vector2f v =
            vertices[static_cast<std::size_t>(c)].position - vertices[static_cast<std::size_t>(a)].position;
        (is_solid ? solid_area : translucent_area) += std::abs(u.x * v.y - u.y * v.x) / 2;
    }
    // Below this many pixels the saving does not pay for the extra draw call.
    constexpr float worth_splitting = 64 * 64;
    if (solid_area >= worth_splitting && indices.size() % 3 == 0) {
        const auto area = [](const Rml::GL3::Extent& e) { return (e.right - e.left) * (e.bottom - e.top); };
        // Thin ones (a one-pixel border's side) keep earlier draws from being cut into slivers around them.
        constexpr float least_cover_area = 64;
        constexpr std::size_t most_covers = 8;
        std::vector<Rml::GL3::Extent>& covers = geometry->covers;
        for (std::size_t i = 0; i + 5 < solid.size(); i += 3)
            if (const auto rectangle = Rml::GL3::rectangle_of(vertices.data(), &solid[i], &solid[i + 3]);
                rectangle && area(*rectangle) >= least_cover_area)
                covers.push_back(*rectangle);
        std::stable_sort(covers.begin(), covers.end(),
                         [&area](const auto& a, const auto& b) { return area(a) > area(b); });
        if (covers.size() > most_covers)
            covers.resize(most_covers);
        geometry->indices = std::move(solid);
        geometry->opaque_index_count = geometry->indices.size();
        geometry->opaque_area = solid_area;
        geometry->translucent_area = translucent_area;
        geometry->indices.insert(geometry->indices.end(), translucent.begin(), translucent.end());
    } else {
        geometry->translucent_area = solid_area + translucent_area;
    }
    if (!vertices.empty()) {
        Rml::GL3::Extent& bounds = geometry->bounds;
        bounds = {vertices[0].position.x, vertices[0].position.y, vertices[0].position.x,
                  vertices[0].position.y};
        for (const Rml::Vertex& vertex : vertices) {
            bounds.left = std::min(bounds.left, vertex.position.x);
            bounds.top = std::min(bounds.top, vertex.position.y);
            bounds.right = std::max(bounds.right, vertex.position.x);
            bounds.bottom = std::max(bounds.bottom, vertex.position.y);
        }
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
    bool nearest = false;
    if (const auto size = state->texture_sizes.find(texture_name); size != state->texture_sizes.end()) {
        auto& sampling = geometry.sampling;
        if (!sampling || sampling->translation != translation || sampling->texture_size != size->second)
            sampling = {translation, size->second,
                        Rml::GL3::texel_for_pixel(geometry, translation, size->second)};
        nearest = sampling->texel_for_pixel;
    }
    // Under a mask every pixel may be partly covered, so everything blends.
    const std::size_t opaque_count =
        state->mask < 0 && (!texture_name || state->opaque_textures.contains(texture_name))
            ? geometry.opaque_index_count
            : 0;
    const Rml::GL3::PixelRect scissor{state->scissor_region.left, state->scissor_region.top,
                                      state->scissor_region.left + state->scissor_region.width,
                                      state->scissor_region.top + state->scissor_region.height};
    const auto clipped = [&](const Rml::GL3::PixelRect& area) {
        return state->scissor_enabled ? Rml::GL3::intersection(area, scissor) : area;
    };
    const auto append = [&](std::size_t first, std::size_t count, bool blend) {
        if (count == 0)
            return;
        auto& ranges = state->ranges;
        // What covers earlier draws starts a range of its own, so that all before it may leave its area out.
        const bool covers = !blend && !geometry.covers.empty();
        const bool continues = !covers && !ranges.empty() && ranges.back().texture == texture_name &&
                               ranges.back().blend == blend && ranges.back().nearest == nearest &&
                               ranges.back().scissor == state->scissor_enabled &&
                               (!state->scissor_enabled || ranges.back().region == state->scissor_region) &&
                               ranges.back().mask == state->mask;
        if (!continues) {
            ranges.push_back({texture_name, blend, state->scissor_enabled, state->scissor_region, state->mask,
                              state->frame_indices.size(), 0});
            ranges.back().nearest = nearest;
        }
        for (std::size_t i = first; i < first + count; ++i)
            state->frame_indices.push_back(base + static_cast<GLuint>(geometry.indices[i]));
        ranges.back().index_count += count;
        ranges.back().area += first > 0 ? geometry.translucent_area
                              : count == geometry.indices.size()
                                  ? geometry.opaque_area + geometry.translucent_area
                                  : geometry.opaque_area;
        const Rml::GL3::PixelRect touched = Rml::GL3::pixels_touched(geometry.bounds, translation);
        Rml::GL3::PixelRect& bounds = ranges.back().bounds;
        bounds = bounds.empty() ? touched
                                : Rml::GL3::PixelRect{std::min(bounds.left, touched.left),
                                                      std::min(bounds.top, touched.top),
                                                      std::max(bounds.right, touched.right),
                                                      std::max(bounds.bottom, touched.bottom)};
        if (covers)
            for (const Rml::GL3::Extent& cover : geometry.covers)
                if (const auto area = clipped(Rml::GL3::pixels_inside(cover, translation)); !area.empty())
                    state->covers.push_back({ranges.size() - 1, area});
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
    if (texture)
        state->texture_sizes[texture] = source_dimensions;
    return texture;
}

void RenderInterface_GL3::ReleaseTexture(Rml::TextureHandle texture_handle) {
    if (!*this || !texture_handle)
        return;
    // Geometry gathered this frame may still sample the texture.
    state->flush();
    const auto texture = static_cast<GLuint>(texture_handle);
    state->opaque_textures.erase(texture);
    state->texture_sizes.erase(texture);
    // A later texture may get the same name.
    std::erase_if(state->picture_copies, [texture](const Rml::GL3::PictureCopy& copy) {
        if (copy.source == texture && copy.copy)
            gl().DeleteTextures(1, &copy.copy);
        return copy.source == texture;
    });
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

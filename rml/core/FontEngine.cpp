// FreeType behind the font engine of FontEngine.h: one memory face per loaded file and size, with the
// advances and kerning that layout asks for again and again cached per size.
#include "rml/core/FontEngine.h"

#include "rml/core/FileInterface.h"
#include "rml/core/Utf8.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>
#include <unordered_map>

namespace Rml {
namespace {

// Light hinting snaps outlines vertically only, so drawn glyphs keep the horizontal design metrics that
// layout measures with.
constexpr FT_Int32 render_flags = FT_LOAD_TARGET_LIGHT | FT_LOAD_RENDER;

constexpr std::int32_t unknown = std::numeric_limits<std::int32_t>::min();

// Advances and kerning in design units are the same at every size, so each file measures them once.
struct DesignMetrics {
    std::array<std::int32_t, 128> ascii_advances;
    std::vector<std::int32_t> ascii_kerning; // 128 x 128 pairs, left major
    std::unordered_map<char32_t, std::int32_t> advances;
    std::unordered_map<std::uint64_t, std::int32_t> kerning;

    DesignMetrics() : ascii_kerning(128 * 128, unknown) { ascii_advances.fill(unknown); }

    std::int32_t advance(FT_Face face, char32_t character) {
        std::int32_t* slot = nullptr;
        if (character < 128) {
            slot = &ascii_advances[character];
            if (*slot != unknown)
                return *slot;
        } else if (const auto found = advances.find(character); found != advances.end()) {
            return found->second;
        }
        std::int32_t units = 0;
        if (FT_Load_Glyph(face, FT_Get_Char_Index(face, character), FT_LOAD_NO_SCALE) == 0)
            units = static_cast<std::int32_t>(face->glyph->advance.x);
        if (slot)
            *slot = units;
        else
            advances.emplace(character, units);
        return units;
    }

    std::int32_t pair_kerning(FT_Face face, char32_t left, char32_t right) {
        std::int32_t* slot = nullptr;
        const std::uint64_t key = (static_cast<std::uint64_t>(left) << 32) | right;
        if (left < 128 && right < 128) {
            slot = &ascii_kerning[left * 128 + right];
            if (*slot != unknown)
                return *slot;
        } else if (const auto found = kerning.find(key); found != kerning.end()) {
            return found->second;
        }
        FT_Vector delta{0, 0};
        std::int32_t units = 0;
        if (FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right),
                           FT_KERNING_UNSCALED, &delta) == 0)
            units = static_cast<std::int32_t>(delta.x);
        if (slot)
            *slot = units;
        else
            kerning.emplace(key, units);
        return units;
    }
};

struct LoadedFile {
    String family;
    int weight = 400;
    bool fallback = false;
    String bytes; // FreeType reads the face from here for as long as any face of it lives
    DesignMetrics design;
};

struct SizedFace {
    FT_Face face = nullptr;
    FontMetrics metrics;
    float scale = 0; // pixels per design unit
    bool has_kerning = false;
    DesignMetrics* design = nullptr;
    std::size_t file_index = 0;
    // Characters beyond ASCII this face lacks, with the fallback face of the same size that draws them.
    std::unordered_map<char32_t, SizedFace*> substitutes;

    SizedFace() = default;
    SizedFace(const SizedFace&) = delete;
    SizedFace& operator=(const SizedFace&) = delete;
    ~SizedFace() {
        if (face)
            FT_Done_Face(face);
    }
};

String lower_ascii(std::string_view text) {
    String lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lowered;
}

SizedFace& sized(FontFaceHandle handle) {
    return *reinterpret_cast<SizedFace*>(handle);
}

} // namespace

struct FontEngine::Data {
    FT_Library library = nullptr;
    std::vector<std::unique_ptr<LoadedFile>> files;
    // Keyed by the index into `files` and the pixel size.
    std::map<std::pair<std::size_t, int>, std::unique_ptr<SizedFace>> faces;
    std::map<std::tuple<String, int, int>, FontFaceHandle> chosen;

    ~Data() {
        faces.clear();
        if (library)
            FT_Done_FreeType(library);
    }

    std::size_t choose_file(std::string_view family, int weight) const {
        const String wanted = lower_ascii(family);
        std::size_t best = files.size();
        int best_distance = 0;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (lower_ascii(files[i]->family) != wanted)
                continue;
            const int distance = std::abs(files[i]->weight - weight);
            if (best == files.size() || distance < best_distance)
                best = i, best_distance = distance;
        }
        if (best != files.size())
            return best;
        for (std::size_t i = 0; i < files.size(); ++i)
            if (files[i]->fallback)
                return i;
        return 0;
    }

    SizedFace* open_size(std::size_t file_index, int size) {
        auto& slot = faces[{file_index, size}];
        if (slot)
            return slot.get();
        const LoadedFile& file = *files[file_index];
        auto face = std::make_unique<SizedFace>();
        if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(file.bytes.data()),
                               static_cast<FT_Long>(file.bytes.size()), 0, &face->face) != 0 ||
            FT_Set_Pixel_Sizes(face->face, 0, static_cast<FT_UInt>(size)) != 0) {
            faces.erase({file_index, size});
            return nullptr;
        }
        // Measured from the design units without hinting, so that text at twice the size is exactly twice as
        // wide and high, whatever the pixel grid does to the drawn glyphs.
        FT_Face ft = face->face;
        face->scale = static_cast<float>(size) / static_cast<float>(ft->units_per_EM);
        FontMetrics& metrics = face->metrics;
        metrics.size = size;
        metrics.ascent = static_cast<float>(ft->ascender) * face->scale;
        metrics.descent = static_cast<float>(-ft->descender) * face->scale;
        metrics.line_height = static_cast<float>(ft->height) * face->scale;
        metrics.line_gap = std::max(0.0f, metrics.line_height - metrics.ascent - metrics.descent);
        const FT_UInt x_index = FT_Get_Char_Index(ft, 'x');
        if (x_index != 0 && FT_Load_Glyph(ft, x_index, FT_LOAD_NO_SCALE) == 0)
            metrics.x_height = static_cast<float>(ft->glyph->metrics.height) * face->scale;
        else
            metrics.x_height = metrics.ascent * 0.5f;
        face->has_kerning = FT_HAS_KERNING(face->face);
        face->design = &files[file_index]->design;
        face->file_index = file_index;
        slot = std::move(face);
        return slot.get();
    }

    // The face that draws `character` at the size of `face`: the face itself when it has the character (or
    // no fallback face does), else the first fallback face that has it.
    SizedFace& glyph_face(SizedFace& face, char32_t character) {
        if (character < 128 || !has_fallback)
            return face;
        if (const auto found = face.substitutes.find(character); found != face.substitutes.end())
            return *found->second;
        SizedFace* chosen = &face;
        if (FT_Get_Char_Index(face.face, character) == 0)
            for (std::size_t i = 0; i < files.size(); ++i) {
                if (!files[i]->fallback || i == face.file_index)
                    continue;
                SizedFace* other = open_size(i, face.metrics.size);
                if (other && FT_Get_Char_Index(other->face, character) != 0) {
                    chosen = other;
                    break;
                }
            }
        face.substitutes.emplace(character, chosen);
        return *chosen;
    }

    bool has_fallback = false;
};

FontEngine::FontEngine() : data(std::make_unique<Data>()) {}
FontEngine::~FontEngine() = default;

bool FontEngine::LoadFontFace(FileInterface& files, const String& path, bool fallback_face, int weight) {
    if (!data->library && FT_Init_FreeType(&data->library) != 0) {
        data->library = nullptr;
        return false;
    }
    auto file = std::make_unique<LoadedFile>();
    if (!files.LoadFile(path, file->bytes) || file->bytes.empty())
        return false;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(data->library, reinterpret_cast<const FT_Byte*>(file->bytes.data()),
                           static_cast<FT_Long>(file->bytes.size()), 0, &face) != 0)
        return false;
    const bool scalable = FT_IS_SCALABLE(face);
    file->family = face->family_name ? face->family_name : "";
    file->weight = weight > 0 ? weight : (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
    FT_Done_Face(face);
    if (!scalable)
        return false;
    file->fallback = fallback_face;
    data->has_fallback = data->has_fallback || fallback_face;
    data->files.push_back(std::move(file));
    // Characters a face lacked may now have a fallback.
    for (auto& [key, face] : data->faces)
        face->substitutes.clear();
    // A new face can change which face a family and weight resolve to.
    data->chosen.clear();
    return true;
}

FontFaceHandle FontEngine::GetFontFaceHandle(std::string_view family, int weight, float size) {
    if (data->files.empty())
        return 0;
    const int pixels = std::max(1, static_cast<int>(std::lround(size)));
    auto key = std::make_tuple(String(family), weight, pixels);
    if (const auto found = data->chosen.find(key); found != data->chosen.end())
        return found->second;
    SizedFace* face = data->open_size(data->choose_file(family, weight), pixels);
    const FontFaceHandle handle = reinterpret_cast<FontFaceHandle>(face);
    data->chosen.emplace(std::move(key), handle);
    return handle;
}

const FontMetrics& FontEngine::GetMetrics(FontFaceHandle handle) const {
    static const FontMetrics none;
    return handle ? sized(handle).metrics : none;
}

float FontEngine::GetAdvance(FontFaceHandle handle, char32_t character) {
    if (!handle)
        return 0;
    SizedFace& face = data->glyph_face(sized(handle), character);
    return static_cast<float>(face.design->advance(face.face, character)) * face.scale;
}

float FontEngine::GetKerning(FontFaceHandle handle, char32_t left, char32_t right) {
    if (!handle || left == 0)
        return 0;
    SizedFace& face = sized(handle);
    if (!face.has_kerning)
        return 0;
    return static_cast<float>(face.design->pair_kerning(face.face, left, right)) * face.scale;
}

float FontEngine::GetStringWidth(FontFaceHandle handle, std::string_view text, float letter_spacing,
                                 char32_t prior) {
    if (!handle)
        return 0;
    SizedFace& primary = sized(handle);
    float width = 0;
    std::size_t offset = 0;
    const SizedFace* prior_face = nullptr;
    while (offset < text.size()) {
        const char32_t character = DecodeUtf8(text, offset);
        SizedFace& face = data->glyph_face(primary, character);
        std::int32_t units = face.design->advance(face.face, character);
        // Kerning pairs only glyphs of one face.
        if (face.has_kerning && prior != 0 && (prior_face == &face || !prior_face))
            units += face.design->pair_kerning(face.face, prior, character);
        width += static_cast<float>(units) * face.scale + letter_spacing;
        prior = character;
        prior_face = &face;
    }
    return std::max(0.0f, width);
}

bool FontEngine::RasteriseGlyph(FontFaceHandle handle, char32_t character, GlyphBitmap& out) {
    if (!handle)
        return false;
    SizedFace& face = data->glyph_face(sized(handle), character);
    const FT_UInt index = FT_Get_Char_Index(face.face, character);
    if (FT_Load_Glyph(face.face, index, render_flags) != 0)
        return false;
    const FT_GlyphSlot glyph = face.face->glyph;
    const FT_Bitmap& bitmap = glyph->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows != 0)
        return false;
    const int width = static_cast<int>(bitmap.width);
    const int rows = static_cast<int>(bitmap.rows);
    std::vector<byte> coverage(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        // A negative pitch means FreeType stores the rows bottom first.
        const int source_row = bitmap.pitch >= 0 ? row : rows - 1 - row;
        const byte* source = bitmap.buffer + static_cast<std::ptrdiff_t>(source_row) * std::abs(bitmap.pitch);
        std::copy(source, source + width, coverage.begin() + static_cast<std::ptrdiff_t>(row) * width);
    }
    out.dimensions = {width, rows};
    out.bearing = {glyph->bitmap_left, glyph->bitmap_top};
    out.coverage = std::move(coverage);
    return true;
}

FontEngine& GetFontEngine() {
    static FontEngine engine;
    return engine;
}

void FontEngine::ReleaseFontResources() {
    data->chosen.clear();
    data->faces.clear();
    data->files.clear();
    data->has_fallback = false;
}

} // namespace Rml

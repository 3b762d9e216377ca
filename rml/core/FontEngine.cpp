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
#include <map>
#include <tuple>
#include <unordered_map>

namespace Rml {
namespace {

// Light hinting snaps outlines vertically only, so drawn glyphs keep the horizontal design metrics that
// layout measures with.
constexpr FT_Int32 render_flags = FT_LOAD_TARGET_LIGHT | FT_LOAD_RENDER;

struct LoadedFile {
    String family;
    int weight = 400;
    bool fallback = false;
    String bytes; // FreeType reads the face from here for as long as any face of it lives
};

struct SizedFace {
    FT_Face face = nullptr;
    FontMetrics metrics;
    float scale = 0; // pixels per design unit
    bool has_kerning = false;
    std::array<float, 128> ascii_advances{};
    std::array<bool, 128> ascii_known{};
    std::unordered_map<char32_t, float> advances;
    std::unordered_map<std::uint64_t, float> kerning;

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
        slot = std::move(face);
        return slot.get();
    }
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
    data->files.push_back(std::move(file));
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
    SizedFace& face = sized(handle);
    if (character < 128 && face.ascii_known[character])
        return face.ascii_advances[character];
    if (character >= 128)
        if (const auto found = face.advances.find(character); found != face.advances.end())
            return found->second;
    float advance = 0;
    const FT_UInt index = FT_Get_Char_Index(face.face, character);
    if (FT_Load_Glyph(face.face, index, FT_LOAD_NO_SCALE) == 0)
        advance = static_cast<float>(face.face->glyph->advance.x) * face.scale;
    if (character < 128) {
        face.ascii_advances[character] = advance;
        face.ascii_known[character] = true;
    } else {
        face.advances.emplace(character, advance);
    }
    return advance;
}

float FontEngine::GetKerning(FontFaceHandle handle, char32_t left, char32_t right) {
    if (!handle || left == 0)
        return 0;
    SizedFace& face = sized(handle);
    if (!face.has_kerning)
        return 0;
    const std::uint64_t key = (static_cast<std::uint64_t>(left) << 32) | right;
    if (const auto found = face.kerning.find(key); found != face.kerning.end())
        return found->second;
    FT_Vector delta{0, 0};
    float kerning = 0;
    if (FT_Get_Kerning(face.face, FT_Get_Char_Index(face.face, left), FT_Get_Char_Index(face.face, right),
                       FT_KERNING_UNSCALED, &delta) == 0)
        kerning = static_cast<float>(delta.x) * face.scale;
    face.kerning.emplace(key, kerning);
    return kerning;
}

float FontEngine::GetStringWidth(FontFaceHandle handle, std::string_view text, float letter_spacing,
                                 char32_t prior) {
    if (!handle)
        return 0;
    float width = 0;
    std::size_t offset = 0;
    while (offset < text.size()) {
        const char32_t character = DecodeUtf8(text, offset);
        width += GetKerning(handle, prior, character) + GetAdvance(handle, character) + letter_spacing;
        prior = character;
    }
    return std::max(0.0f, width);
}

bool FontEngine::RasteriseGlyph(FontFaceHandle handle, char32_t character, GlyphBitmap& out) {
    if (!handle)
        return false;
    SizedFace& face = sized(handle);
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
}

} // namespace Rml

// Text measuring and glyph rasterising for the document engine: font faces loaded by path through the file
// interface, chosen by family and weight at a pixel size. Implemented over FreeType in FontEngine.cpp; layout
// measures text with it and drawing rasterises glyphs with it.
#pragma once

#include "rml/core/Types.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Rml {

class FileInterface;

// One face of one family at one size; 0 means none. Valid until the engine is destroyed.
using FontFaceHandle = std::uintptr_t;

// Metrics and advances come from the design units scaled to the size, without rounding to the pixel grid.
struct FontMetrics {
    int size = 0;       // the em size in pixels
    float ascent = 0;   // above the baseline
    float descent = 0;  // below the baseline, as a positive distance
    float line_gap = 0; // what the face adds between lines beyond ascent and descent
    float line_height =
        0; // the face's normal line height; FreeType rounds it and the three above on their own
    float x_height = 0;
};

// An 8-bit coverage bitmap of one glyph. `bearing` goes from the pen position on the baseline to the bitmap's
// top-left corner, x to the right and y upwards (so the top row lies `bearing.y` pixels above the baseline).
struct GlyphBitmap {
    Vector2i dimensions;
    Vector2i bearing;
    std::vector<byte> coverage; // rows top first, dimensions.x bytes each
};

class FontEngine {
public:
    FontEngine();
    ~FontEngine();
    FontEngine(const FontEngine&) = delete;
    FontEngine& operator=(const FontEngine&) = delete;

    // Reads the whole file through `files` and registers its face under the family name it declares and
    // `weight` (0 takes the face's own weight). A fallback face draws the characters other faces lack, and
    // serves families that were never loaded (before the first loaded face does). Returns false when the file
    // cannot be read or holds no usable face.
    bool LoadFontFace(FileInterface& files, const String& path, bool fallback_face, int weight);

    // The face of `family` closest to `weight`, at `size` pixels (rounded to whole pixels, at least 1). An
    // unknown family falls back as LoadFontFace describes; 0 only while no face is loaded.
    FontFaceHandle GetFontFaceHandle(std::string_view family, int weight, float size);

    const FontMetrics& GetMetrics(FontFaceHandle handle) const;
    // Horizontal advance of one code point, in pixels (from a fallback face when this one lacks it; so for
    // every call below).
    float GetAdvance(FontFaceHandle handle, char32_t character);
    // Adjustment between two neighbouring code points (usually zero or negative), in pixels.
    float GetKerning(FontFaceHandle handle, char32_t left, char32_t right);
    // Width of UTF-8 text set in one line: advances, kerning, and `letter_spacing` after every character.
    // `prior` is the character before the text, for the kerning of its first character; 0 for none.
    float GetStringWidth(FontFaceHandle handle, std::string_view text, float letter_spacing = 0,
                         char32_t prior = 0);

    // Renders one code point; false when the face cannot render it. An empty bitmap (a space) is a success.
    bool RasteriseGlyph(FontFaceHandle handle, char32_t character, GlyphBitmap& out);

    // Forgets every face and size; handles given out before become invalid.
    void ReleaseFontResources();

private:
    struct Data;
    std::unique_ptr<Data> data;
};

// The engine's one font engine, which Rml::LoadFontFace fills and layout and drawing use. It lives until the
// program ends; Shutdown empties it with ReleaseFontResources.
FontEngine& GetFontEngine();

} // namespace Rml

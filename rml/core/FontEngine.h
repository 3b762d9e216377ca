// Text shaping, measuring and glyph rasterising for the document engine: font faces loaded by path through
// the file interface, chosen by family and weight at a pixel size. Implemented over HarfBuzz and FreeType in
// FontEngine.cpp; layout measures text with it, drawing places and rasterises the glyphs it shapes, and text
// fields place their caret with it.
#pragma once

#include "rml/core/Types.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Rml {

class FileInterface;

// One face of one family at one size; 0 means none. Valid until the engine is destroyed.
using FontFaceHandle = std::uintptr_t;

// Vertical metrics come from the design units scaled to the size, without rounding to the pixel grid, so
// that lines at twice the size are exactly twice as high.
struct FontMetrics {
    float size = 0;        // the em size in pixels, to 1/64 of a pixel
    float ascent = 0;      // above the baseline
    float descent = 0;     // below the baseline, as a positive distance
    float line_gap = 0;    // what the face adds between lines beyond ascent and descent
    float line_height = 0; // the face's own distance between baselines: ascent, descent and line gap
    float x_height = 0;

    // As browsers take a face's lines: the height `line-height: normal` gives, ascent, descent and line gap
    // each to whole pixels; and the baseline's distance from the top of a line box `line_height` high, the
    // ascent to whole pixels below the whole pixels of half the leading.
    float normal_line_height() const {
        return std::round(ascent) + std::round(descent) + std::round(line_gap);
    }
    float baseline_in(float line_height) const {
        return std::floor((line_height - std::round(ascent) - std::round(descent)) / 2) + std::round(ascent);
    }
};

// A glyph of one face at one size: the face asked for, or the fallback face that draws a character it lacks.
struct GlyphId {
    FontFaceHandle face = 0;
    std::uint32_t index = 0; // the glyph's index in that face
    friend bool operator==(const GlyphId&, const GlyphId&) = default;
};

// One glyph of shaped text. Its origin lies `pen` pixels from where the text starts on the baseline (x to the
// right, y upwards), in fractions of a pixel. `byte_offset` is where the characters it draws begin in the
// text.
struct ShapedGlyph {
    GlyphId glyph;
    Vector2f pen;
    std::uint32_t byte_offset = 0;
};

// One word of a text: where it lies in the text, in bytes, and how wide it is set.
struct WordWidth {
    std::uint32_t start = 0, length = 0;
    float width = 0;
    // What kerning adds to one space that joins the word before to this one (as layout collapses the white
    // space between them), as a line shaped whole sets it and as shaped text draws it; 0 for the first word.
    float kerning_before = 0;
    friend bool operator==(const WordWidth&, const WordWidth&) = default;
};

// An 8-bit coverage bitmap of one glyph. `bearing` goes from the glyph's origin on the baseline to the
// bitmap's top-left corner, x to the right and y upwards (so the top row lies `bearing.y` pixels above the
// baseline).
struct GlyphBitmap {
    Vector2i dimensions;
    Vector2i bearing;
    std::vector<byte> coverage; // rows top first, dimensions.x bytes each
};

// The direction a text is shaped in. Layout shapes each run of one embedding level of the bidirectional
// algorithm in its level's direction, as browsers do: right to left at odd levels, its spaces, punctuation
// and digits included (so that "?!" reads "!?" and brackets turn to face their text), each piece of it
// following the one before from the right. Left to right, the direction of even levels and of text set
// without the algorithm (a text field), shapes only stretches holding a right-to-left letter right to left.
enum class TextDirection { LeftToRight, RightToLeft };

// How many positions between two whole pixels a glyph is rasterised at: drawn text puts each glyph on the
// nearest of them, as browsers on Linux do.
constexpr int glyph_phases = 4;

// Text is set as a browser sets it: shaped with the face's own kerning and default features at the exact
// size, glyphs advanced by the design's unhinted advances in fractions of a pixel (so a line is as wide at
// any size and dp ratio as the design says), hinted vertically only and rasterised at a few horizontal
// phases. Every text is shaped in pieces, each run of characters other than spaces, each space and each
// ellipsis "…" alone, so that a line measured fragment by fragment and cut with an ellipsis is drawn exactly
// as wide as it was measured; a space between two pieces takes the kerning the face sets between it and the
// letters beside it, so that a line is as wide as when shaped whole. `letter_spacing` follows every
// character (code point); where it is not zero, optional ligatures are not formed. Characters a face lacks
// come from a fallback face (see LoadFontFace), else from the system's fonts (fontconfig's best face for the
// character in the face's weight and style); a character no face has draws the face's missing-glyph box.
// Pieces are shaped once per face and kept.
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

    // The face of `family` closest to `weight` and the style, at `size` pixels (to 1/64 of a pixel, at least
    // 1). An unknown family falls back as LoadFontFace describes; 0 only while no face is loaded. Where the
    // loaded faces lack a bold (600 and above) or italic face of the family, the system's face of that style
    // serves, found through fontconfig, when there is one.
    FontFaceHandle GetFontFaceHandle(std::string_view family, int weight, float size, bool italic = false);

    const FontMetrics& GetMetrics(FontFaceHandle handle) const;

    // Width of UTF-8 text set in one line, in pixels. Malformed bytes count as U+FFFD each.
    float GetStringWidth(FontFaceHandle handle, std::string_view text, float letter_spacing = 0,
                         TextDirection direction = TextDirection::LeftToRight);
    // The words of a text, in order, each with its width as GetStringWidth measures it: the runs of
    // characters between white space (space, tab, line feed, carriage return, form feed); width 0 without a
    // face. One look-up for a whole text, shaped left to right.
    void GetWordWidths(FontFaceHandle handle, std::string_view text, float letter_spacing,
                       std::vector<WordWidth>& words);
    // Appends the glyphs of the text set in one line, right-to-left text given in visual order (its pieces
    // from the left); returns its width (as GetStringWidth).
    float ShapeText(FontFaceHandle handle, std::string_view text, float letter_spacing,
                    std::vector<ShapedGlyph>& glyphs, TextDirection direction = TextDirection::LeftToRight);

    // Caret positions in text set in one line. The x offset of a caret placed before byte `byte_index` (at
    // most the text's size; between two caret stops it counts as the earlier one; inside a ligature the caret
    // divides the glyph evenly among its letters; in right-to-left text it stands at the right of the cluster
    // that follows it).
    float GetCaretOffset(FontFaceHandle handle, std::string_view text, std::size_t byte_index,
                         float letter_spacing = 0);
    // Where a caret may stand, as byte indexes in increasing order from 0 to the text's size: before each
    // cluster shaping made (a letter with its marks, a syllable) and before each letter of a ligature; the
    // text field moves its caret and edits by these.
    void GetCaretStops(FontFaceHandle handle, std::string_view text, float letter_spacing,
                       std::vector<std::size_t>& stops);
    // The byte index, at a caret stop, of the caret position nearest to `x`.
    std::size_t GetCaretIndex(FontFaceHandle handle, std::string_view text, float x,
                              float letter_spacing = 0);

    // Renders one glyph as drawn at its face's size with its origin `phase` / glyph_phases of a pixel right
    // of a whole pixel (0 <= phase < glyph_phases); false when the face cannot render it. An empty bitmap (a
    // space) is a success.
    bool RasteriseGlyph(GlyphId glyph, int phase, GlyphBitmap& out);

    // Starts reading the system's font list on a thread of its own, so that the first text with a character
    // no loaded face has does not wait for it (Rml::PrepareSystemFonts); that text then takes it over.
    void PrepareSystemFonts();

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

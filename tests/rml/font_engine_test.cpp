// Tests of the font engine (rml/core/FontEngine.h) with the two embedded font files: faces, metrics, shaped
// widths with the fonts' own kerning against HarfBuzz's own, fallback, caret positions and rasterising at
// horizontal phases.
#include "rml/core/FontEngine.h"

#include "tests/rml/disk_files.h"
#include "tests/rml/launcher_files.h"
#include "tests/rml/shaper_width.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

namespace {

// Loads real font files into an engine and checks what it reports about faces, widths, glyph
// positions, carets and bitmaps. A test asks for a handle by family, weight and size, then passes
// it to the measuring, shaping or rasterising calls, and mostly compares one result of the engine
// with another, so few expected pixel values depend on the fonts. SetUp loads Arimo before Cinzel,
// and that order matters, as the first face loaded answers for unknown families. Tests that need
// other fallback rules or an empty engine build their own and share only the file interface.
class FontEngineTest : public testing::Test {
protected:
    // Neither face is marked as a fallback. A failed load is fatal here, so the test body does not
    // run without its fonts.
    void SetUp() override {
        ASSERT_TRUE(fonts.LoadFontFace(files, "ui/assets/Arimo.ttf", false, 400));
        ASSERT_TRUE(fonts.LoadFontFace(files, "ui/assets/Cinzel.ttf", false, 400));
    }

    // Returns a new vector for each call, so that two shapings can be held and compared side by
    // side.
    std::vector<Rml::ShapedGlyph> shape(Rml::FontFaceHandle face, std::string_view text,
                                        float letter_spacing = 0) {
        std::vector<Rml::ShapedGlyph> glyphs;
        fonts.ShapeText(face, text, letter_spacing, glyphs);
        return glyphs;
    }
    // The one glyph a character shapes to.
    Rml::GlyphId glyph_of(Rml::FontFaceHandle face, std::string_view character) {
        const std::vector<Rml::ShapedGlyph> glyphs = shape(face, character);
        EXPECT_EQ(glyphs.size(), 1u) << character;
        return glyphs.empty() ? Rml::GlyphId{} : glyphs.front().glyph;
    }

    rml_test::DiskFiles files;
    Rml::FontEngine fonts;
};

TEST_F(FontEngineTest, ChoosesFacesByFamilyAndFallsBackToTheFirstLoaded) {
    const Rml::FontFaceHandle arimo = fonts.GetFontFaceHandle("Arimo", 400, 15);
    const Rml::FontFaceHandle cinzel = fonts.GetFontFaceHandle("Cinzel", 400, 15);
    ASSERT_NE(arimo, 0u);
    ASSERT_NE(cinzel, 0u);
    EXPECT_NE(arimo, cinzel);
    EXPECT_EQ(fonts.GetFontFaceHandle("cinzel", 400, 15), cinzel);
    EXPECT_EQ(fonts.GetFontFaceHandle("Nonexistent Sans", 400, 15), arimo);
    EXPECT_EQ(fonts.GetFontFaceHandle("", 400, 15), arimo);
    // Sizes count to 1/64 of a pixel: 19.5 px (13 dp at a ratio of 1.5) is a size of its own.
    EXPECT_EQ(fonts.GetFontFaceHandle("Arimo", 400, 15.004f), arimo);
    EXPECT_NE(fonts.GetFontFaceHandle("Arimo", 400, 15.5f), arimo);
    EXPECT_FLOAT_EQ(fonts.GetMetrics(fonts.GetFontFaceHandle("Arimo", 400, 19.5f)).size, 19.5f);
    EXPECT_NE(fonts.GetStringWidth(cinzel, "TESSARYN"), fonts.GetStringWidth(arimo, "TESSARYN"));
}

// Cinzel is loaded second but marked as fallback, and that mark outweighs the loading order for an
// unknown family. A family that is loaded still gets its own face.
TEST_F(FontEngineTest, PrefersAFallbackFaceForUnknownFamilies) {
    Rml::FontEngine engine;
    ASSERT_TRUE(engine.LoadFontFace(files, "ui/assets/Arimo.ttf", false, 400));
    ASSERT_TRUE(engine.LoadFontFace(files, "ui/assets/Cinzel.ttf", true, 400));
    EXPECT_EQ(engine.GetFontFaceHandle("Unknown", 400, 12), engine.GetFontFaceHandle("Cinzel", 400, 12));
    EXPECT_NE(engine.GetFontFaceHandle("Arimo", 400, 12), engine.GetFontFaceHandle("Cinzel", 400, 12));
}

TEST_F(FontEngineTest, AFallbackFaceDrawsTheCharactersAFaceLacks) {
    // Cinzel has no Cyrillic; Arimo has.
    const std::string_view cyrillic = "\xD0\x96"; // U+0416
    Rml::FontEngine plain;
    ASSERT_TRUE(plain.LoadFontFace(files, "ui/assets/Cinzel.ttf", false, 400));
    ASSERT_TRUE(plain.LoadFontFace(files, "ui/assets/Arimo.ttf", false, 400));
    Rml::FontEngine with_fallback;
    ASSERT_TRUE(with_fallback.LoadFontFace(files, "ui/assets/Cinzel.ttf", false, 400));
    ASSERT_TRUE(with_fallback.LoadFontFace(files, "ui/assets/Arimo.ttf", true, 400));

    const Rml::FontFaceHandle cinzel = with_fallback.GetFontFaceHandle("Cinzel", 400, 20);
    const Rml::FontFaceHandle arimo = with_fallback.GetFontFaceHandle("Arimo", 400, 20);
    EXPECT_FLOAT_EQ(with_fallback.GetStringWidth(cinzel, cyrillic),
                    with_fallback.GetStringWidth(arimo, cyrillic));
    EXPECT_FLOAT_EQ(with_fallback.GetStringWidth(cinzel, "A" + std::string(cyrillic)),
                    with_fallback.GetStringWidth(cinzel, "A") +
                        with_fallback.GetStringWidth(arimo, cyrillic));
    std::vector<Rml::ShapedGlyph> glyphs;
    with_fallback.ShapeText(cinzel, "A" + std::string(cyrillic), 0, glyphs);
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].glyph.face, cinzel);
    EXPECT_EQ(glyphs[1].glyph.face, arimo);
    EXPECT_EQ(glyphs[1].byte_offset, 1u);
    EXPECT_FLOAT_EQ(glyphs[1].pen.x, with_fallback.GetStringWidth(cinzel, "A"));
    std::vector<Rml::ShapedGlyph> own;
    with_fallback.ShapeText(arimo, cyrillic, 0, own);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(glyphs[1].glyph, own[0].glyph);
    Rml::GlyphBitmap fallback_glyph;
    ASSERT_TRUE(with_fallback.RasteriseGlyph(glyphs[1].glyph, 0, fallback_glyph));
    EXPECT_GT(fallback_glyph.dimensions.x, 0);

    // Characters the face has stay its own; without a fallback face the system's fonts draw what it lacks.
    const std::string_view e_acute = "\xC3\x89";
    EXPECT_FLOAT_EQ(with_fallback.GetStringWidth(cinzel, e_acute),
                    plain.GetStringWidth(plain.GetFontFaceHandle("Cinzel", 400, 20), e_acute));
    glyphs.clear();
    with_fallback.ShapeText(cinzel, e_acute, 0, glyphs);
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs[0].glyph.face, cinzel);
    const Rml::FontFaceHandle plain_cinzel = plain.GetFontFaceHandle("Cinzel", 400, 20);
    glyphs.clear();
    plain.ShapeText(plain_cinzel, cyrillic, 0, glyphs);
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_NE(glyphs[0].glyph.face, plain_cinzel);
    EXPECT_NE(glyphs[0].glyph.index, 0u);
}

TEST_F(FontEngineTest, BoldAndItalicAreRealFacesOfTheirOwn) {
    ASSERT_TRUE(fonts.LoadFontFace(files, "ui/assets/Arimo-Bold.ttf", false, 0));
    // The ink of a glyph: the sum of its coverage, and the columns its top and bottom rows start at.
    struct Ink {
        long coverage = 0;
        int top_left = 0, bottom_left = 0;
    };
    const auto ink = [this](Rml::FontFaceHandle face) {
        Rml::GlyphBitmap bitmap;
        EXPECT_TRUE(fonts.RasteriseGlyph(glyph_of(face, "l"), 0, bitmap));
        Ink measured;
        const auto first_inked = [&](int row) {
            for (int x = 0; x < bitmap.dimensions.x; ++x)
                if (bitmap.coverage[static_cast<std::size_t>(row * bitmap.dimensions.x + x)] > 128)
                    return x;
            return -1;
        };
        for (const Rml::byte value : bitmap.coverage)
            measured.coverage += value;
        measured.top_left = first_inked(0);
        measured.bottom_left = first_inked(bitmap.dimensions.y - 1);
        return measured;
    };
    const Rml::FontFaceHandle regular = fonts.GetFontFaceHandle("Arimo", 400, 40);
    const Rml::FontFaceHandle bold = fonts.GetFontFaceHandle("Arimo", 700, 40);
    const Rml::FontFaceHandle italic = fonts.GetFontFaceHandle("Arimo", 400, 40, true);
    const Rml::FontFaceHandle bold_italic = fonts.GetFontFaceHandle("Arimo", 700, 40, true);
    EXPECT_EQ(std::set<Rml::FontFaceHandle>({regular, bold, italic, bold_italic}).size(), 4u);
    EXPECT_GT(ink(bold).coverage, ink(regular).coverage * 3 / 2) << "bold strokes are heavier";
    EXPECT_GT(ink(bold_italic).coverage, ink(italic).coverage * 3 / 2);
    EXPECT_EQ(ink(regular).top_left, ink(regular).bottom_left) << "an upright l stands straight";
    EXPECT_GT(ink(italic).top_left, ink(italic).bottom_left + 2) << "an italic l leans right";
    EXPECT_GT(ink(bold_italic).top_left, ink(bold_italic).bottom_left + 2);
    // The real faces are drawn as they are, never made heavier: as wide as the shaper sets the bold file.
    EXPECT_NEAR(fonts.GetStringWidth(bold, "TESSARYN"),
                rml_test::shaper_width("ui/assets/Arimo-Bold.ttf", 40, "TESSARYN"), 0.01f);
    // A family no face serves takes its stand-in's real bold.
    EXPECT_EQ(fonts.GetFontFaceHandle("Nonexistent Sans", 700, 40), bold);
}

// Cinzel has neither a bold nor an italic face, here or on the system: it is emboldened and leaned, a face
// of its own in the regular face's advances, as Chromium synthesises it, rather than set in another family or
// left regular.
TEST_F(FontEngineTest, AStyleAFamilyLacksIsSynthesisedFromItsFace) {
    constexpr float size = 48;
    const Rml::FontFaceHandle regular = fonts.GetFontFaceHandle("Cinzel", 400, size);
    const auto ink = [this](Rml::FontFaceHandle face) {
        Rml::GlyphBitmap bitmap;
        EXPECT_TRUE(fonts.RasteriseGlyph(glyph_of(face, "I"), 0, bitmap));
        long coverage = 0;
        for (const Rml::byte value : bitmap.coverage)
            coverage += value;
        // How far right the stem's left edge stands at the top row compared with the bottom row.
        const auto first_inked = [&](int row) {
            for (int x = 0; x < bitmap.dimensions.x; ++x)
                if (bitmap.coverage[static_cast<std::size_t>(row * bitmap.dimensions.x + x)] > 128)
                    return x;
            return -1;
        };
        const int rows = bitmap.dimensions.y;
        return std::make_pair(coverage, first_inked(rows / 4) - first_inked(rows * 3 / 4));
    };
    const auto [regular_ink, regular_lean] = ink(regular);
    EXPECT_EQ(regular_lean, 0);
    const std::string_view text = "TESSARYN";
    const float regular_width = fonts.GetStringWidth(regular, text);
    const struct {
        int weight;
        bool italic;
    } cases[] = {{700, false}, {400, true}, {700, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.weight << (c.italic ? " italic" : ""));
        const Rml::FontFaceHandle face = fonts.GetFontFaceHandle("Cinzel", c.weight, size, c.italic);
        ASSERT_NE(face, regular);
        const auto [coverage, lean] = ink(face);
        const bool bold = c.weight == 700;
        if (bold)
            EXPECT_GT(coverage, regular_ink * 5 / 4) << "heavier strokes";
        else
            EXPECT_NEAR(static_cast<double>(coverage), static_cast<double>(regular_ink), regular_ink * 0.05);
        // Half the stem's height apart, a lean of a quarter of the height.
        const int expected_lean = c.italic ? static_cast<int>(std::lround(size * 0.7 / 2 / 4)) : 0;
        EXPECT_NEAR(lean, expected_lean, 2);
        EXPECT_NEAR(fonts.GetStringWidth(face, text), regular_width, 0.02f);
        EXPECT_FLOAT_EQ(fonts.GetMetrics(face).ascent, fonts.GetMetrics(regular).ascent);
    }
}

TEST_F(FontEngineTest, TheSystemsFontsDrawEveryScriptTheEmbeddedFacesLack) {
    const Rml::FontFaceHandle arimo = fonts.GetFontFaceHandle("Arimo", 400, 20);
    const char* characters[] = {
        "\xE4\xB8\xAD", // CJK 中
        "\xE3\x81\x82", // Hiragana あ
        "\xED\x95\x9C", // Hangul 한
        "\xD8\xB9",     // Arabic ع
        "\xE1\x83\x90", // Georgian ა
        "\xE0\xA4\x95", // Devanagari क
        "\xE0\xB8\x81", // Thai ก
    };
    for (const char* character : characters) {
        SCOPED_TRACE(character);
        const Rml::GlyphId glyph = glyph_of(arimo, character);
        EXPECT_NE(glyph.face, arimo);
        EXPECT_NE(glyph.index, 0u);
        Rml::GlyphBitmap bitmap;
        ASSERT_TRUE(fonts.RasteriseGlyph(glyph, 0, bitmap));
        EXPECT_GT(bitmap.dimensions.x * bitmap.dimensions.y, 20);
    }
    // Characters no font has draw one missing-glyph box each, in the face asked for.
    const std::vector<Rml::ShapedGlyph> missing = shape(arimo, "\xF4\x8F\xBF\xBD\xF4\x8F\xBF\xBC");
    ASSERT_EQ(missing.size(), 2u);
    for (const Rml::ShapedGlyph& box : missing) {
        EXPECT_EQ(box.glyph, (Rml::GlyphId{arimo, 0}));
        Rml::GlyphBitmap bitmap;
        ASSERT_TRUE(fonts.RasteriseGlyph(box.glyph, 0, bitmap));
        EXPECT_GT(bitmap.dimensions.x * bitmap.dimensions.y, 20) << "the box is drawn";
    }
    EXPECT_GT(missing[1].pen.x, missing[0].pen.x);
}

TEST_F(FontEngineTest, TheSystemsFontListReadFromStartUpServesTheFirstTextAsReadOnTheSpot) {
    // Chinese and Arabic, from the system's faces: read on a thread of its own before any text asks (twice
    // asked, read once), the list gives the first text the same faces as a list read when that text asks;
    // an engine gone before anything asked waits for the reading rather than leave it to a lost thread.
    const std::string_view text = "\xE4\xB8\xAD\xD8\xB9";
    const std::vector<Rml::ShapedGlyph> on_the_spot = shape(fonts.GetFontFaceHandle("Arimo", 400, 20), text);
    ASSERT_EQ(on_the_spot.size(), 2u);
    for (const bool text_asked : {true, false}) {
        SCOPED_TRACE(text_asked);
        Rml::FontEngine prepared;
        prepared.PrepareSystemFonts();
        prepared.PrepareSystemFonts();
        ASSERT_TRUE(prepared.LoadFontFace(files, "ui/assets/Arimo.ttf", false, 400));
        if (!text_asked)
            continue;
        const Rml::FontFaceHandle arimo = prepared.GetFontFaceHandle("Arimo", 400, 20);
        std::vector<Rml::ShapedGlyph> glyphs;
        prepared.ShapeText(arimo, text, 0, glyphs);
        ASSERT_EQ(glyphs.size(), on_the_spot.size());
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            EXPECT_NE(glyphs[i].glyph.face, arimo) << i;
            EXPECT_EQ(glyphs[i].glyph.index, on_the_spot[i].glyph.index) << i;
            EXPECT_FLOAT_EQ(glyphs[i].pen.x, on_the_spot[i].pen.x) << i;
        }
    }
}

TEST_F(FontEngineTest, RefusesFilesThatAreMissingOrNoFont) {
    const std::filesystem::path folder = rml_test::make_temporary_folder("font-engine");
    // The streams are temporaries, closed at the end of their statements, so the contents are on
    // disk before the engine opens the files.
    std::ofstream(folder / "notes.ttf") << "this is plain text, not a font\n";
    std::ofstream(folder / "empty.ttf");

    Rml::FontEngine engine;
    EXPECT_FALSE(engine.LoadFontFace(files, (folder / "missing.ttf").string(), false, 400));
    EXPECT_FALSE(engine.LoadFontFace(files, (folder / "notes.ttf").string(), false, 400));
    EXPECT_FALSE(engine.LoadFontFace(files, (folder / "empty.ttf").string(), false, 400));
    // Failed loads leave no face behind, so there is nothing to fall back to and the handle is 0.
    // That handle may still be passed on: it measures as zero width and zero line height.
    EXPECT_EQ(engine.GetFontFaceHandle("Arimo", 400, 12), 0u);
    EXPECT_EQ(engine.GetStringWidth(0, "text"), 0);
    EXPECT_EQ(engine.GetMetrics(0).line_height, 0);
    std::filesystem::remove_all(folder);
}

TEST_F(FontEngineTest, MetricsAreConsistentAndScaleWithTheSize) {
    for (const char* family : {"Arimo", "Cinzel"}) {
        SCOPED_TRACE(family);
        // The smaller metrics are taken before the larger size is requested and read after it, so
        // they have to stay valid when another size is added.
        const Rml::FontMetrics& small = fonts.GetMetrics(fonts.GetFontFaceHandle(family, 400, 15));
        const Rml::FontMetrics& large = fonts.GetMetrics(fonts.GetFontFaceHandle(family, 400, 30));
        EXPECT_EQ(small.size, 15);
        EXPECT_EQ(large.size, 30);
        // The bounds are loose shares of the size: at 15 px the ascent must lie between 9 and 18,
        // and the x-height above 4.5. They catch wrong units without fixing the exact values of a
        // font. The descent is counted as a positive distance.
        EXPECT_GT(small.ascent, 0.6f * 15);
        EXPECT_LT(small.ascent, 1.2f * 15);
        EXPECT_GT(small.descent, 0);
        EXPECT_GE(small.line_gap, 0);
        EXPECT_FLOAT_EQ(small.line_height, small.ascent + small.descent + small.line_gap);
        EXPECT_GT(small.x_height, 0.3f * 15);
        EXPECT_LT(small.x_height, small.ascent);
        // Layout at twice the dp ratio must come out exactly twice as large.
        EXPECT_EQ(large.ascent, 2 * small.ascent);
        EXPECT_EQ(large.descent, 2 * small.descent);
        EXPECT_EQ(large.line_height, 2 * small.line_height);
        EXPECT_EQ(large.x_height, 2 * small.x_height);
    }
}

TEST_F(FontEngineTest, TheFontsOwnKerningSetsPairsCloser) {
    // Arimo and Cinzel keep their kerning in GPOS only; both must set these pairs tighter than their letters.
    struct Pair {
        std::string_view kerned, left, right;
    };
    const Pair pairs[] = {{"AV", "A", "V"}, {"To", "T", "o"}, {"P.", "P", "."}, {"AVAVAVAV", "AAAA", "VVVV"}};
    for (const char* family : {"Arimo", "Cinzel"})
        for (const int size : {10, 15, 30}) {
            const Rml::FontFaceHandle face = fonts.GetFontFaceHandle(family, 400, static_cast<float>(size));
            for (const Pair& pair : pairs) {
                SCOPED_TRACE(testing::Message() << family << " " << size << " " << pair.kerned);
                EXPECT_LT(fonts.GetStringWidth(face, pair.kerned),
                          fonts.GetStringWidth(face, pair.left) + fonts.GetStringWidth(face, pair.right));
            }
        }
    // A space kerns with the letters beside it as the whole line shaped at once does, in the line and in its
    // words' widths alike.
    const Rml::FontFaceHandle arimo = fonts.GetFontFaceHandle("Arimo", 400, 15);
    const float apart = fonts.GetStringWidth(arimo, "A") + fonts.GetStringWidth(arimo, " ") +
                        fonts.GetStringWidth(arimo, "V");
    EXPECT_LT(fonts.GetStringWidth(arimo, "A V"), apart);
    EXPECT_NEAR(fonts.GetStringWidth(arimo, "A V"), rml_test::shaper_width("ui/assets/Arimo.ttf", 15, "A V"),
                0.02f);
    std::vector<Rml::WordWidth> words;
    fonts.GetWordWidths(arimo, "A\n V", 0, words);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].kerning_before, 0);
    EXPECT_NEAR(words[1].kerning_before, fonts.GetStringWidth(arimo, "A V") - apart, 0.001f);
}

TEST_F(FontEngineTest, TextIsAsWideAsTheShaperSetsItAtTheExactSize) {
    // HarfBuzz's own width of the whole text over the same file, unhinted at the exact size, which is what a
    // browser follows; the engine's pens and widths keep every fraction of it, at any size and dp ratio.
    struct Case {
        const char* family;
        float size;
        std::string_view text;
    };
    const Case cases[] = {
        {"Arimo", 13, "Select Install to download the game."},
        {"Arimo", 19.5f, "Select Install to download the game."},
        {"Arimo", 12.09f, "SERVER ONLINE"},
        {"Arimo", 9.3f, "2026-12-21 comments"},
        {"Arimo", 26, "Patch notes for the Emberhold season"},
        {"Cinzel", 16.5f, "Begin your adventure"},
        {"Cinzel", 33, "AVATAR Toy, Wave"},
        {"Cinzel", 10.23f, "TESSARYN"},
        // Arimo kerns a space with the "A", "T", "W" and "Y" beside it.
        {"Arimo", 26, "Wave AVAT Ty To Yo"},
        {"Arimo", 13, "Download: about 1.9 GB. Allow around 4.1 GB."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.family << " " << c.size << " " << c.text);
        const Rml::FontFaceHandle face = fonts.GetFontFaceHandle(c.family, 400, c.size);
        const float expected =
            rml_test::shaper_width(std::string("ui/assets/") + c.family + ".ttf", c.size, c.text);
        EXPECT_NEAR(fonts.GetStringWidth(face, c.text), expected, 0.5f);
        const std::vector<Rml::ShapedGlyph> glyphs = shape(face, c.text);
        ASSERT_EQ(glyphs.size(), c.text.size());
        bool fractional = false;
        for (std::size_t i = 1; i < glyphs.size(); ++i) {
            EXPECT_GT(glyphs[i].pen.x, glyphs[i - 1].pen.x) << i;
            fractional = fractional || glyphs[i].pen.x != std::round(glyphs[i].pen.x);
        }
        EXPECT_TRUE(fractional) << "pens keep fractions of a pixel";
        EXPECT_NEAR(glyphs.back().pen.x,
                    expected - rml_test::shaper_width(std::string("ui/assets/") + c.family + ".ttf", c.size,
                                                      c.text.substr(c.text.size() - 1)),
                    0.5f);
    }
}

TEST_F(FontEngineTest, LetterSpacingFollowsEveryCharacter) {
    const Rml::FontFaceHandle face = fonts.GetFontFaceHandle("Arimo", 400, 15);
    const std::string_view text = "AVATAR Toy, Wave";
    const float plain = fonts.GetStringWidth(face, text);
    EXPECT_GT(plain, fonts.GetStringWidth(face, "AVATAR"));
    EXPECT_FLOAT_EQ(fonts.GetStringWidth(face, ""), 0);
    // Whole and fractional spacing alike: every glyph moves by the spacing of the characters before it.
    for (const float spacing : {2.0f, 0.5f, 1.5f, 0.4f}) {
        SCOPED_TRACE(spacing);
        EXPECT_NEAR(fonts.GetStringWidth(face, text, spacing),
                    plain + spacing * static_cast<float>(text.size()), 0.001f);
        const std::vector<Rml::ShapedGlyph> unspaced = shape(face, text);
        const std::vector<Rml::ShapedGlyph> spaced = shape(face, text, spacing);
        ASSERT_EQ(spaced.size(), unspaced.size());
        for (std::size_t i = 0; i < spaced.size(); ++i)
            EXPECT_NEAR(spaced[i].pen.x, unspaced[i].pen.x + spacing * static_cast<float>(i), 0.001f) << i;
    }

    // Letter spacing counts code points, not bytes: "×" is two bytes of UTF-8.
    const float times = fonts.GetStringWidth(face, "\xC3\x97");
    EXPECT_GT(times, 0);
    EXPECT_FLOAT_EQ(fonts.GetStringWidth(face, "\xC3\x97", 3), times + 3);
}

TEST_F(FontEngineTest, WordWidthsAreTheWidthsOfTheWordsBetweenWhiteSpace) {
    const Rml::FontFaceHandle face = fonts.GetFontFaceHandle("Cinzel", 400, 12);
    // The literal is split because a hex escape takes every hex digit that follows: the d of
    // "done" would otherwise become part of the last byte of the ellipsis.
    const std::string text = "  AVATAR\tTo\n\nwait\xE2\x80\xA6"
                             "done \r\f";
    const std::vector<std::string> words = {"AVATAR", "To",
                                            "wait\xE2\x80\xA6"
                                            "done"};
    // Start and length in bytes. The last word begins at 13 and has 4 + 3 + 4 = 11 bytes, since
    // the ellipsis takes three and does not end a word. Runs of white space, also at either end,
    // produce no empty words.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> spans = {{2, 6}, {9, 2}, {13, 11}};
    for (const float spacing : {0.0f, 0.5f, 2.0f}) {
        SCOPED_TRACE(spacing);
        std::vector<Rml::WordWidth> measured;
        fonts.GetWordWidths(face, text, spacing, measured);
        ASSERT_EQ(measured.size(), words.size());
        for (std::size_t i = 0; i < words.size(); ++i) {
            EXPECT_EQ(text.substr(measured[i].start, measured[i].length), words[i]);
            EXPECT_EQ(measured[i].start, spans[i].first);
            EXPECT_FLOAT_EQ(measured[i].width, fonts.GetStringWidth(face, words[i], spacing)) << words[i];
        }
        // Without a face the words are still found, each with width 0 whatever the spacing. The
        // vector is not emptied before this call, so the unchanged count also shows that the
        // results replace the old ones.
        fonts.GetWordWidths(0, text, spacing, measured);
        ASSERT_EQ(measured.size(), words.size());
        for (std::size_t i = 0; i < words.size(); ++i)
            EXPECT_EQ(measured[i], (Rml::WordWidth{spans[i].first, spans[i].second, 0})) << words[i];
    }
}

TEST_F(FontEngineTest, CaretPositionsFollowTheShapedText) {
    const Rml::FontFaceHandle face = fonts.GetFontFaceHandle("Arimo", 400, 15);
    // "A", "V", a space, "é" (two bytes) and "e" with a combining acute accent, which shapes to one glyph.
    const std::string text = "AV \xC3\xA9"
                             "e\xCC\x81";
    for (const float spacing : {0.0f, 2.0f}) {
        SCOPED_TRACE(spacing);
        const float width = fonts.GetStringWidth(face, text, spacing);
        EXPECT_FLOAT_EQ(fonts.GetCaretOffset(face, text, 0, spacing), 0);
        EXPECT_FLOAT_EQ(fonts.GetCaretOffset(face, text, 1, spacing),
                        fonts.GetStringWidth(face, "AV", spacing) - fonts.GetStringWidth(face, "V", spacing))
            << "after a kerned A";
        EXPECT_FLOAT_EQ(fonts.GetCaretOffset(face, text, 3, spacing),
                        fonts.GetStringWidth(face, "AV ", spacing));
        // Inside a character counts as its start.
        EXPECT_FLOAT_EQ(fonts.GetCaretOffset(face, text, 4, spacing),
                        fonts.GetCaretOffset(face, text, 3, spacing));
        EXPECT_FLOAT_EQ(fonts.GetCaretOffset(face, text, text.size(), spacing), width);
        EXPECT_FLOAT_EQ(fonts.GetCaretOffset(face, text, text.size() + 5, spacing), width);

        // Every caret stop is found again from its offset; beyond either end is the nearest end. The accent
        // belongs to its letter's cluster: no caret stands between them.
        std::vector<std::size_t> stops;
        fonts.GetCaretStops(face, text, spacing, stops);
        EXPECT_EQ(stops, (std::vector<std::size_t>{0, 1, 2, 3, 5, 8}));
        for (const std::size_t stop : stops)
            EXPECT_EQ(
                fonts.GetCaretIndex(face, text, fonts.GetCaretOffset(face, text, stop, spacing), spacing),
                stop);
        EXPECT_FLOAT_EQ(fonts.GetCaretOffset(face, text, 6, spacing),
                        fonts.GetCaretOffset(face, text, 5, spacing));
        EXPECT_EQ(fonts.GetCaretIndex(face, text, -40, spacing), 0u);
        EXPECT_EQ(fonts.GetCaretIndex(face, text, width + 40, spacing), text.size());
    }
}

TEST_F(FontEngineTest, CaretsInRightToLeftTextGoFromRightToLeftByCluster) {
    const Rml::FontFaceHandle face = fonts.GetFontFaceHandle("Arimo", 400, 15);
    // Arabic "marhaba" with a vowel mark on its first letter, and Devanagari "ki" (a consonant and its vowel
    // sign, one cluster).
    const std::string arabic = "\xD9\x85\xD9\x8E\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7";
    std::vector<std::size_t> stops;
    fonts.GetCaretStops(face, arabic, 0, stops);
    EXPECT_EQ(stops, (std::vector<std::size_t>{0, 4, 6, 8, 10, 12}));
    const float width = fonts.GetStringWidth(face, arabic);
    EXPECT_FLOAT_EQ(fonts.GetCaretOffset(face, arabic, 0), width) << "the first letter is rightmost";
    EXPECT_FLOAT_EQ(fonts.GetCaretOffset(face, arabic, arabic.size()), 0);
    for (std::size_t k = 1; k < stops.size(); ++k)
        EXPECT_LT(fonts.GetCaretOffset(face, arabic, stops[k]),
                  fonts.GetCaretOffset(face, arabic, stops[k - 1]));
    fonts.GetCaretStops(face, "\xE0\xA4\x95\xE0\xA4\xBF", 0, stops);
    EXPECT_EQ(stops, (std::vector<std::size_t>{0, 6}));
}

TEST_F(FontEngineTest, MalformedUtf8StillMeasuresEveryByte) {
    const Rml::FontFaceHandle face = fonts.GetFontFaceHandle("Arimo", 400, 15);
    // U+FFFD, the replacement character, is the measure for a malformed byte.
    const float replacement = fonts.GetStringWidth(face, "\xEF\xBF\xBD");
    EXPECT_GT(replacement, 0);
    EXPECT_FLOAT_EQ(fonts.GetStringWidth(face, "a\xC3"), fonts.GetStringWidth(face, "a") + replacement);
    // A three-byte sequence cut after two bytes counts as two characters, one for each byte, so
    // the spacing of 1 is added twice as well.
    EXPECT_FLOAT_EQ(fonts.GetStringWidth(face, "\xE2\x82", 1), 2 * replacement + 2);
}

TEST_F(FontEngineTest, RasterisesGlyphsAsCoverageWithBearings) {
    const Rml::FontFaceHandle face = fonts.GetFontFaceHandle("Arimo", 400, 30);
    const Rml::FontMetrics& metrics = fonts.GetMetrics(face);

    Rml::GlyphBitmap capital;
    ASSERT_TRUE(fonts.RasteriseGlyph(glyph_of(face, "H"), 0, capital));
    ASSERT_GT(capital.dimensions.x, 0);
    ASSERT_GT(capital.dimensions.y, 0);
    EXPECT_EQ(capital.coverage.size(), static_cast<std::size_t>(capital.dimensions.x * capital.dimensions.y));
    EXPECT_GT(capital.bearing.y, metrics.x_height);
    EXPECT_LE(capital.bearing.y, metrics.ascent);
    EXPECT_LE(capital.bearing.x + capital.dimensions.x, fonts.GetStringWidth(face, "H"));
    // An H has solid stems: full coverage somewhere, and nothing in the corners between the bars.
    EXPECT_EQ(*std::max_element(capital.coverage.begin(), capital.coverage.end()), 255);
    const int middle_column = capital.dimensions.x / 2;
    EXPECT_EQ(capital.coverage[static_cast<std::size_t>(middle_column)], 0);

    Rml::GlyphBitmap descender;
    ASSERT_TRUE(fonts.RasteriseGlyph(glyph_of(face, "p"), 0, descender));
    EXPECT_GT(descender.dimensions.y - descender.bearing.y, 0) << "p reaches below the baseline";

    Rml::GlyphBitmap space;
    ASSERT_TRUE(fonts.RasteriseGlyph(glyph_of(face, " "), 0, space));
    EXPECT_TRUE(space.coverage.empty());
    EXPECT_GT(fonts.GetStringWidth(face, " "), 0);
    EXPECT_FALSE(fonts.RasteriseGlyph({}, 0, space));
}

TEST_F(FontEngineTest, BarsAreFittedToThePixelGridVertically) {
    // A hyphen or an H's bar at 10 to 12 px is about a pixel thick: hinted vertically, it fills one row
    // instead of smearing over two grey ones.
    for (const int size : {10, 11, 12})
        for (const char* character : {"-", "H"}) {
            SCOPED_TRACE(testing::Message() << size << " " << character);
            Rml::GlyphBitmap bar;
            ASSERT_TRUE(fonts.RasteriseGlyph(
                glyph_of(fonts.GetFontFaceHandle("Arimo", 400, static_cast<float>(size)), character), 0,
                bar));
            int darkest = 0;
            for (int y = 0; y < bar.dimensions.y; ++y)
                darkest = std::max<int>(
                    darkest,
                    bar.coverage[static_cast<std::size_t>(y * bar.dimensions.x + bar.dimensions.x / 2)]);
            EXPECT_GE(darkest, 210);
        }
}

TEST_F(FontEngineTest, GlyphsAreRasterisedAtQuarterPixelPhases) {
    // The ink of each phase lies a quarter of a pixel further right than the last, with the same amount of
    // it (its centre measured from whole texels, so to within a tenth of a pixel).
    const auto ink = [](const Rml::GlyphBitmap& bitmap) {
        double total = 0, moment = 0;
        for (int y = 0; y < bitmap.dimensions.y; ++y)
            for (int x = 0; x < bitmap.dimensions.x; ++x) {
                const double coverage =
                    bitmap.coverage[static_cast<std::size_t>(y * bitmap.dimensions.x + x)];
                total += coverage;
                moment += coverage * (bitmap.bearing.x + x + 0.5);
            }
        return std::pair{total, moment / total};
    };
    for (const char* family : {"Arimo", "Cinzel"})
        for (const char* character : {"l", "o", "W"}) {
            SCOPED_TRACE(testing::Message() << family << " " << character);
            const Rml::GlyphId glyph = glyph_of(fonts.GetFontFaceHandle(family, 400, 13), character);
            Rml::GlyphBitmap first;
            ASSERT_TRUE(fonts.RasteriseGlyph(glyph, 0, first));
            const auto [amount, centre] = ink(first);
            for (int phase = 1; phase < Rml::glyph_phases; ++phase) {
                Rml::GlyphBitmap moved;
                ASSERT_TRUE(fonts.RasteriseGlyph(glyph, phase, moved));
                EXPECT_NE(moved.coverage, first.coverage) << phase;
                const auto [moved_amount, moved_centre] = ink(moved);
                EXPECT_NEAR(moved_amount, amount, amount * 0.02) << phase;
                EXPECT_NEAR(moved_centre - centre, static_cast<double>(phase) / Rml::glyph_phases, 0.1)
                    << phase;
            }
            Rml::GlyphBitmap none;
            EXPECT_FALSE(fonts.RasteriseGlyph(glyph, Rml::glyph_phases, none));
            EXPECT_FALSE(fonts.RasteriseGlyph(glyph, -1, none));
        }
}

} // namespace

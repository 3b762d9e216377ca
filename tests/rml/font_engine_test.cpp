// Tests of the FreeType font engine (rml/core/FontEngine.h) with the two embedded font files.
#include "rml/core/FontEngine.h"

#include "tests/rml/disk_files.h"
#include "tests/rml/launcher_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string_view>

namespace {

class FontEngineTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fonts.LoadFontFace(files, "ui/assets/Arimo.ttf", false, 400));
        ASSERT_TRUE(fonts.LoadFontFace(files, "ui/assets/Cinzel.ttf", false, 400));
    }

    // Sum of the advances and kerning of an ASCII text, measured one character at a time.
    float summed_width(Rml::FontFaceHandle face, std::string_view text, float letter_spacing) {
        float width = 0;
        char32_t prior = 0;
        for (const char c : text) {
            width += fonts.GetKerning(face, prior, static_cast<char32_t>(c)) +
                     fonts.GetAdvance(face, static_cast<char32_t>(c)) + letter_spacing;
            prior = static_cast<char32_t>(c);
        }
        return width;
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
    EXPECT_EQ(fonts.GetFontFaceHandle("Cinzel", 700, 15), cinzel);
    EXPECT_EQ(fonts.GetFontFaceHandle("Nonexistent Sans", 400, 15), arimo);
    EXPECT_EQ(fonts.GetFontFaceHandle("", 400, 15), arimo);
    EXPECT_EQ(fonts.GetFontFaceHandle("Arimo", 400, 15.2f), arimo);
    EXPECT_NE(fonts.GetFontFaceHandle("Arimo", 400, 16), arimo);
    EXPECT_NE(fonts.GetStringWidth(cinzel, "TESSARYN"), fonts.GetStringWidth(arimo, "TESSARYN"));
}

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
    EXPECT_FLOAT_EQ(with_fallback.GetAdvance(cinzel, U'\u0416'), with_fallback.GetAdvance(arimo, U'\u0416'));
    EXPECT_FLOAT_EQ(with_fallback.GetStringWidth(cinzel, "A" + std::string(cyrillic)),
                    with_fallback.GetAdvance(cinzel, U'A') + with_fallback.GetAdvance(arimo, U'\u0416'));
    Rml::GlyphBitmap fallback_glyph, arimo_glyph;
    ASSERT_TRUE(with_fallback.RasteriseGlyph(cinzel, U'\u0416', fallback_glyph));
    ASSERT_TRUE(with_fallback.RasteriseGlyph(arimo, U'\u0416', arimo_glyph));
    EXPECT_EQ(fallback_glyph.coverage, arimo_glyph.coverage);
    // Characters the face has stay its own, and without a fallback face nothing is substituted.
    EXPECT_FLOAT_EQ(with_fallback.GetAdvance(cinzel, U'\u00C9'),
                    plain.GetAdvance(plain.GetFontFaceHandle("Cinzel", 400, 20), U'\u00C9'));
    EXPECT_NE(plain.GetAdvance(plain.GetFontFaceHandle("Cinzel", 400, 20), U'\u0416'),
              plain.GetAdvance(plain.GetFontFaceHandle("Arimo", 400, 20), U'\u0416'));
}

TEST_F(FontEngineTest, RefusesFilesThatAreMissingOrNoFont) {
    const std::filesystem::path folder = rml_test::make_temporary_folder("font-engine");
    std::ofstream(folder / "notes.ttf") << "this is plain text, not a font\n";
    std::ofstream(folder / "empty.ttf");

    Rml::FontEngine engine;
    EXPECT_FALSE(engine.LoadFontFace(files, (folder / "missing.ttf").string(), false, 400));
    EXPECT_FALSE(engine.LoadFontFace(files, (folder / "notes.ttf").string(), false, 400));
    EXPECT_FALSE(engine.LoadFontFace(files, (folder / "empty.ttf").string(), false, 400));
    EXPECT_EQ(engine.GetFontFaceHandle("Arimo", 400, 12), 0u);
    EXPECT_EQ(engine.GetStringWidth(0, "text"), 0);
    EXPECT_EQ(engine.GetMetrics(0).line_height, 0);
    std::filesystem::remove_all(folder);
}

TEST_F(FontEngineTest, MetricsAreConsistentAndScaleWithTheSize) {
    for (const char* family : {"Arimo", "Cinzel"}) {
        SCOPED_TRACE(family);
        const Rml::FontMetrics& small = fonts.GetMetrics(fonts.GetFontFaceHandle(family, 400, 15));
        const Rml::FontMetrics& large = fonts.GetMetrics(fonts.GetFontFaceHandle(family, 400, 30));
        EXPECT_EQ(small.size, 15);
        EXPECT_EQ(large.size, 30);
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

TEST_F(FontEngineTest, StringWidthIsAdvancesKerningAndLetterSpacing) {
    const Rml::FontFaceHandle face = fonts.GetFontFaceHandle("Arimo", 400, 15);
    const std::string_view text = "AVATAR Toy, Wave";
    EXPECT_FLOAT_EQ(fonts.GetStringWidth(face, text), summed_width(face, text, 0));
    EXPECT_FLOAT_EQ(fonts.GetStringWidth(face, text, 2), fonts.GetStringWidth(face, text) + 2 * text.size());
    EXPECT_FLOAT_EQ(fonts.GetStringWidth(face, ""), 0);
    // The prior character only changes the kerning of the first one.
    EXPECT_FLOAT_EQ(fonts.GetStringWidth(face, "V", 0, U'A'),
                    fonts.GetStringWidth(face, "V") + fonts.GetKerning(face, U'A', U'V'));

    // Letter spacing counts code points, not bytes: "×" is two bytes of UTF-8.
    const float times = fonts.GetStringWidth(face, "\xC3\x97");
    EXPECT_GT(times, 0);
    EXPECT_FLOAT_EQ(fonts.GetStringWidth(face, "\xC3\x97", 3), times + 3);
    EXPECT_FLOAT_EQ(fonts.GetAdvance(face, U'\u00D7'), times);

    // A longer text is wider, and twice the size sets it exactly twice as wide.
    const float at_15 = fonts.GetStringWidth(face, "Preparing your adventure");
    const float at_30 =
        fonts.GetStringWidth(fonts.GetFontFaceHandle("Arimo", 400, 30), "Preparing your adventure");
    EXPECT_GT(at_15, fonts.GetStringWidth(face, "Preparing"));
    EXPECT_EQ(at_30, 2 * at_15);
}

TEST_F(FontEngineTest, MalformedUtf8StillMeasuresEveryByte) {
    const Rml::FontFaceHandle face = fonts.GetFontFaceHandle("Arimo", 400, 15);
    const float replacement = fonts.GetAdvance(face, U'\uFFFD');
    EXPECT_FLOAT_EQ(fonts.GetStringWidth(face, "a\xC3"), fonts.GetAdvance(face, U'a') + replacement);
    EXPECT_FLOAT_EQ(fonts.GetStringWidth(face, "\xE2\x82", 1), 2 * replacement + 2);
}

TEST_F(FontEngineTest, RasterisesGlyphsAsCoverageWithBearings) {
    const Rml::FontFaceHandle face = fonts.GetFontFaceHandle("Arimo", 400, 30);
    const Rml::FontMetrics& metrics = fonts.GetMetrics(face);

    Rml::GlyphBitmap capital;
    ASSERT_TRUE(fonts.RasteriseGlyph(face, U'H', capital));
    ASSERT_GT(capital.dimensions.x, 0);
    ASSERT_GT(capital.dimensions.y, 0);
    EXPECT_EQ(capital.coverage.size(), static_cast<std::size_t>(capital.dimensions.x * capital.dimensions.y));
    EXPECT_GT(capital.bearing.y, metrics.x_height);
    EXPECT_LE(capital.bearing.y, metrics.ascent);
    EXPECT_LE(capital.bearing.x + capital.dimensions.x, fonts.GetAdvance(face, U'H'));
    // An H has solid stems: full coverage somewhere, and nothing in the corners between the bars.
    EXPECT_EQ(*std::max_element(capital.coverage.begin(), capital.coverage.end()), 255);
    const int middle_column = capital.dimensions.x / 2;
    EXPECT_EQ(capital.coverage[static_cast<std::size_t>(middle_column)], 0);

    Rml::GlyphBitmap descender;
    ASSERT_TRUE(fonts.RasteriseGlyph(face, U'p', descender));
    EXPECT_GT(descender.dimensions.y - descender.bearing.y, 0) << "p reaches below the baseline";

    Rml::GlyphBitmap space;
    ASSERT_TRUE(fonts.RasteriseGlyph(face, U' ', space));
    EXPECT_TRUE(space.coverage.empty());
    EXPECT_GT(fonts.GetAdvance(face, U' '), 0);
}

} // namespace

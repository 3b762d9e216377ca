// Fuzzes how article text is set: the bytes cleaned as an article body (emphasis kept), then laid out in a
// narrow column and a one-line title with the launcher's fonts and the system's faces for what they lack,
// which runs line breaking, the bidirectional algorithm, face fallback and shaping over any script; then
// each laid-out run shaped in its direction as drawing shapes it, and its glyphs rasterised (bold and
// italic Cinzel synthesised). Pairs with rml/core/LayoutInline.cpp, LineBreaker.cpp, Bidi.cpp and
// FontEngine.cpp.
#include "content/article_text.h"
#include "fuzz/engine_fuzz.h"
#include "rml/core/Context.h"
#include "rml/core/Core.h"
#include "rml/core/Element.h"
#include "rml/core/ElementDocument.h"
#include "rml/core/FontEngine.h"
#include "rml/core/StyleFont.h"
#include "tests/rml/disk_files.h"
#include "ui/utf8.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The fuzzing engine's context with the launcher's fonts, read from the source tree, and one document with
// a narrow article column and a one-line title.
Rml::ElementDocument& article_document() {
    static Rml::ElementDocument* document = [] {
        rml_test::DiskFiles files;
        Rml::FontEngine& fonts = Rml::GetFontEngine();
        for (const char* font : {"ui/assets/Arimo.ttf", "ui/assets/Cinzel.ttf", "ui/assets/Arimo-Bold.ttf"})
            fonts.LoadFontFace(files, font, false, 0);
        Rml::ElementDocument* made = engine_fuzz::Engine::get().context->LoadDocumentFromMemory(
            "<rml><head><style>body { display: block; font-family: Arimo; font-size: 13px; } "
            "div { display: block; width: 180px; word-break: break-word; line-height: 1.45; } "
            "#title { white-space: nowrap; overflow: hidden; text-overflow: ellipsis; font-family: Cinzel; } "
            "b { font-weight: bold; } i { font-style: italic; }</style></head>"
            "<body><div id='title'/><div id='body'/></body></rml>",
            "ui/fuzz.rml");
        made->Show();
        return made;
    }();
    return *document;
}

std::string escaped(const std::wstring& text, std::size_t from, std::size_t to) {
    std::string out;
    for (const char c : quorvel_ui::to_utf8(std::wstring_view(text).substr(from, to - from))) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '\n')
            out += "<br/>";
        else
            out += c;
    }
    return out;
}

// Shapes every run of the text under `element` as drawing does and rasterises each glyph at its phase.
void draw_text(Rml::Element& element) {
    Rml::FontEngine& fonts = Rml::GetFontEngine();
    if (element.IsTextNode()) {
        const Rml::ComputedValues& values = element.GetComputedValues();
        const Rml::FontFaceHandle face = Rml::font_face_of(fonts, values);
        std::vector<Rml::ShapedGlyph> glyphs;
        Rml::GlyphBitmap bitmap;
        for (const Rml::TextRun& run : element.GetLayoutBox().runs) {
            glyphs.clear();
            fonts.ShapeText(face, run.text, values.letter_spacing, glyphs,
                            run.right_to_left ? Rml::TextDirection::RightToLeft
                                              : Rml::TextDirection::LeftToRight);
            for (const Rml::ShapedGlyph& glyph : glyphs) {
                const long place = std::lround(static_cast<double>(glyph.pen.x) * Rml::glyph_phases);
                const long phase = ((place % Rml::glyph_phases) + Rml::glyph_phases) % Rml::glyph_phases;
                fonts.RasteriseGlyph(glyph.glyph, static_cast<int>(phase), bitmap);
            }
        }
    }
    for (int i = 0; i < element.GetNumChildren(); ++i)
        draw_text(*element.GetChild(i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Rml::ElementDocument& document = article_document();
    quorvel_ui::ArticleText article;
    try {
        article = quorvel_ui::clean_article(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::range_error&) {
        return 0; // not UTF-8: the feed drops such an article
    }
    std::string markup;
    std::size_t at = 0;
    for (const quorvel_ui::TextEmphasis& stretch : article.emphasis) {
        markup += escaped(article.text, at, stretch.start);
        markup += stretch.bold ? "<b>" : "<i>";
        markup += escaped(article.text, stretch.start, stretch.start + stretch.length);
        markup += stretch.bold ? "</b>" : "</i>";
        at = stretch.start + stretch.length;
    }
    markup += escaped(article.text, at, article.text.size());
    document.GetElementById("body")->SetInnerRML(markup);
    document.GetElementById("title")->SetInnerRML(markup);
    engine_fuzz::Engine::get().context->Update();
    draw_text(document);
    return 0;
}

// Style and layout cost of the launcher document holding 50 articles, over real files: a full restyle and
// layout, and a class toggle on the status title followed by the update; and the cost of shaping the
// document's text, afresh and from the shapes the font engine keeps; and the layout of an opened article
// whose 128 KiB body is one word without spaces, or Thai without spaces, against the same length of spaced
// words, and the first Thai paragraph, which loads the Thai dictionary. Each figure is the median of many
// runs and is printed with its ratio to a baseline measured in the same run (one walk over every element
// copying its computed values).
#include "bench/bench_mode.h"
#include "rml/core/Context.h"
#include "rml/core/Core.h"
#include "rml/core/ElementDocument.h"
#include "rml/core/FileInterface.h"
#include "rml/core/FontEngine.h"
#include "rml/core/RenderInterface.h"
#include "rml/core/SystemInterface.h"
#include "tests/rml/disk_files.h"
#include "tests/rml/launcher_files.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

class NullRenderer : public Rml::RenderInterface {
public:
    Rml::CompiledGeometryHandle CompileGeometry(Rml::Span<const Rml::Vertex>, Rml::Span<const int>) override {
        return 1;
    }
    void RenderGeometry(Rml::CompiledGeometryHandle, Rml::Vector2f, Rml::TextureHandle) override {}
    void ReleaseGeometry(Rml::CompiledGeometryHandle) override {}
    Rml::TextureHandle LoadTexture(Rml::Vector2i& dimensions, const Rml::String& source) override {
        dimensions = source.ends_with("hero.jpg") ? Rml::Vector2i{2000, 768} : Rml::Vector2i{120, 120};
        return 1;
    }
    Rml::TextureHandle GenerateTexture(Rml::Span<const Rml::byte>, Rml::Vector2i) override { return 1; }
    void ReleaseTexture(Rml::TextureHandle) override {}
    void EnableScissorRegion(bool) override {}
    void SetScissorRegion(Rml::Rectanglei) override {}
};

class SteadyClock : public Rml::SystemInterface {
public:
    double GetElapsedTime() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

// Articles as the news panel writes them; `summary` is each one's summary line.
constexpr const char* latin_summary =
    "The ember roads open again: new quests, a rebalanced forge and the return of the night market.";
// The same news in Chinese, Arabic, Devanagari and Thai, which the embedded faces lack.
constexpr const char* scripts_summary =
    "\xE6\x96\xB0\xE7\x9A\x84\xE4\xBB\xBB\xE5\x8A\xA1\xE5\x92\x8C\xE5\x9C\xB0\xE5\x9B\xBE "
    "\xD9\x85\xD9\x87\xD8\xA7\xD9\x85 \xD8\xAC\xD8\xAF\xD9\x8A\xD8\xAF\xD8\xA9 "
    "\xE0\xA4\xA8\xE0\xA4\x8F "
    "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA5\x87\xE0\xA4\xA4\xE0\xA5\x8D\xE0\xA4\xB0 "
    "\xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\xA3\xE0\xB8\x81\xE0\xB8\xB4\xE0\xB8\x88 the night market.";

std::string articles(int count, const char* summary = latin_summary) {
    std::string markup;
    for (int index = 0; index < count; ++index) {
        const std::string i = std::to_string(index);
        markup +=
            "<div class=\"article\"><div class=\"article-row\"><div class=\"article-image\"><img "
            "id=\"news-image-" +
            i +
            "\" src=\"assets/news-default.jpg\"/></div><div class=\"article-copy\"><div "
            "class=\"article-title\">"
            "Patch notes for the Emberhold season, part " +
            i + "</div><div class=\"article-summary\">" + summary +
            "</div></div><div class=\"article-meta\"><div "
            "class=\"article-time\">"
            "12 March 2026</div><div>The Quorvel team</div><div>" +
            i +
            " comments</div></div><div class=\"article-actions\"><input type=\"button\" "
            "class=\"article-toggle\" "
            "id=\"news-toggle-" +
            i + "\" value=\"READ MORE\"/><input type=\"button\" class=\"article-link\" id=\"news-open-" + i +
            "\" value=\"VIEW ON WEBSITE\"/></div></div><div class=\"article-body\" id=\"news-body-" + i +
            "\" style=\"display:none;\">First line of the article.<br/>Second line.</div></div>";
    }
    return markup;
}

// Median wall time of one call, in milliseconds.
double median_ms(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void collect_texts(const Rml::Element& element, std::vector<std::string>& out) {
    if (element.IsTextNode())
        out.push_back(element.GetText());
    for (int i = 0; i < element.GetNumChildren(); ++i)
        collect_texts(*element.GetChild(i), out);
}

void copy_values(const Rml::Element& element, std::vector<Rml::ComputedValues>& out) {
    out.push_back(element.GetComputedValues());
    for (int i = 0; i < element.GetNumChildren(); ++i)
        copy_values(*element.GetChild(i), out);
}

// The article body opened with `text` in it, then restyled and laid out at alternating dp ratios.
double opened_body_ms(Rml::Context& context, Rml::Element& body, const std::string& text, int runs) {
    body.SetInnerRML(text);
    body.SetProperty("display", "block");
    context.Update();
    float ratio = 1;
    const double time = median_ms(runs, [&] {
        ratio = ratio == 1 ? 1.25f : 1;
        context.SetDensityIndependentPixelRatio(ratio);
        context.Update();
    });
    body.SetProperty("display", "none");
    context.SetDensityIndependentPixelRatio(1);
    context.Update();
    return time;
}

} // namespace

int main(int argc, char** argv) {
    const quorvel_bench::BenchMode mode(argc, argv);
    const std::filesystem::path folder = rml_test::make_temporary_folder("document-bench");
    rml_test::copy_launcher_files(folder);
    rml_test::DiskFiles files(folder);
    NullRenderer renderer;
    SteadyClock clock;
    Rml::SetFileInterface(&files);
    Rml::SetSystemInterface(&clock);
    Rml::SetRenderInterface(&renderer);
    if (!Rml::Initialise() || !Rml::LoadFontFace("ui/assets/Arimo.ttf") ||
        !Rml::LoadFontFace("ui/assets/Cinzel.ttf") || !Rml::LoadFontFace("ui/assets/Arimo-Bold.ttf")) {
        std::fprintf(stderr, "engine or fonts failed to load\n");
        return 1;
    }
    Rml::Context* context = Rml::CreateContext("launcher", {800, 600});
    Rml::ElementDocument* document = context->LoadDocument("ui/launcher.rml");
    if (!document)
        return 1;
    document->Show();
    document->GetElementById("news")->SetInnerRML(articles(50));
    context->Update();
    Rml::Element* title = document->GetElementById("status-title");

    std::vector<Rml::ComputedValues> copies;
    const double baseline = median_ms(mode.rounds(201), [&] {
        copies.clear();
        copy_values(*document, copies);
    });
    // Alternating the dp ratio changes every length, so each run restyles and lays out the whole document.
    float ratio = 1;
    const double full = median_ms(mode.rounds(201), [&] {
        ratio = ratio == 1 ? 1.25f : 1;
        context->SetDensityIndependentPixelRatio(ratio);
        context->Update();
    });
    // Hidden documents are styled but not laid out: the style pass alone.
    document->Hide();
    const double style_only = median_ms(mode.rounds(201), [&] {
        ratio = ratio == 1 ? 1.25f : 1;
        context->SetDensityIndependentPixelRatio(ratio);
        context->Update();
    });
    document->Show();
    context->SetDensityIndependentPixelRatio(1);
    context->Update();
    bool error = false;
    const auto toggle_error = [&] {
        error = !error;
        title->SetClass("error", error);
        context->Update();
    };
    const double toggle_animating = median_ms(mode.rounds(2001), toggle_error);
    // The same with the progress bar at rest, as in every state but the indeterminate one.
    document->GetElementById("fill")->SetClass("indeterminate", false);
    context->Update();
    const double toggle = median_ms(mode.rounds(2001), toggle_error);

    // Every text of the document measured at a pixel size it was never set at, each run a new size, so that
    // every word is shaped afresh (opening the size included); then again at the last size, from the kept
    // shapes.
    std::vector<std::string> texts;
    collect_texts(*document, texts);
    std::size_t words = 0;
    std::vector<Rml::WordWidth> widths;
    Rml::FontEngine& fonts = Rml::GetFontEngine();
    int size = 40;
    Rml::FontFaceHandle face = 0;
    const double shaping = median_ms(mode.rounds(101), [&] {
        face = fonts.GetFontFaceHandle("Arimo", 400, static_cast<float>(size++));
        words = 0;
        for (const std::string& text : texts) {
            fonts.GetWordWidths(face, text, 0, widths);
            words += widths.size();
        }
    });
    const double kept = median_ms(mode.rounds(2001), [&] {
        for (const std::string& text : texts)
            fonts.GetWordWidths(face, text, 0, widths);
    });

    constexpr std::size_t body_bytes = 128 * 1024;
    std::string spaced;
    while (spaced.size() < body_bytes)
        spaced += "emberhold ";
    spaced.resize(body_bytes);
    Rml::Element* body = document->GetElementById("news-body-0");
    const double spaced_body = opened_body_ms(*context, *body, spaced, mode.rounds(21));
    const double long_word = opened_body_ms(*context, *body, std::string(body_bytes, 'w'), mode.rounds(21));

    // The same articles with summaries the system's fonts draw: the first layout looks up and opens the
    // faces (fontconfig's list of fonts included), then every layout is warm.
    document->GetElementById("news")->SetInnerRML(articles(50, scripts_summary));
    const double first_fallback = median_ms(1, [&] { context->Update(); });
    const double fallback_full = median_ms(mode.rounds(201), [&] {
        ratio = ratio == 1 ? 1.25f : 1;
        context->SetDensityIndependentPixelRatio(ratio);
        context->Update();
    });
    context->SetDensityIndependentPixelRatio(1);
    document->GetElementById("news")->SetInnerRML(articles(50));
    context->Update();

    // Thai without spaces breaks between the words of libthai's dictionary, which loads on the first Thai
    // paragraph laid out (its face is warm from the summaries above); then 128 KiB of it.
    constexpr std::string_view thai_sentence = "สวัสดีครับยินดีต้อนรับสู่เกม";
    std::string thai_paragraph;
    for (int i = 0; i < 10; ++i)
        thai_paragraph += thai_sentence;
    body = document->GetElementById("news-body-0");
    const auto thai_paragraph_ms = [&] {
        const double time = median_ms(1, [&] {
            body->SetInnerRML(thai_paragraph);
            body->SetProperty("display", "block");
            context->Update();
        });
        body->SetProperty("display", "none");
        context->Update();
        return time;
    };
    const double first_thai = thai_paragraph_ms();
    const double warm_thai = thai_paragraph_ms();
    std::string thai_body;
    while (thai_body.size() + thai_sentence.size() <= body_bytes)
        thai_body += thai_sentence;
    const double thai_long = opened_body_ms(*context, *body, thai_body, mode.rounds(21));

    std::printf("elements: %zu\n", copies.size());
    std::printf("baseline, one walk copying every element's computed values: %.4f ms\n", baseline);
    std::printf("full style and layout (target <= 1 ms): %.4f ms (%.1f x baseline)\n", full, full / baseline);
    std::printf("of which the style pass alone: %.4f ms (%.1f x baseline)\n", style_only,
                style_only / baseline);
    std::printf("class toggle on status-title and update (target <= 0.2 ms): %.4f ms (%.1f x baseline)\n",
                toggle, toggle / baseline);
    std::printf(
        "the same while the indeterminate bar animates (a layout each update): %.4f ms (%.1f x baseline)\n",
        toggle_animating, toggle_animating / baseline);
    std::printf("shaping the document's %zu texts (%zu words) afresh: %.4f ms (%.1f x baseline)\n",
                texts.size(), words, shaping, shaping / baseline);
    std::printf("the same from the kept shapes: %.4f ms (%.1f x baseline)\n", kept, kept / baseline);
    std::printf("the first layout of 50 articles in scripts from the system's fonts (fontconfig looked up): "
                "%.4f ms\n",
                first_fallback);
    std::printf(
        "their full style and layout, fallback faces warm (target <= 1 ms): %.4f ms (%.1f x baseline)\n",
        fallback_full, fallback_full / baseline);
    std::printf("an opened article of 128 KiB of spaced words, style and layout: %.4f ms\n", spaced_body);
    std::printf(
        "the same length as one word without spaces (target <= 3 x spaced words): %.4f ms (%.2f x spaced "
        "words)\n",
        long_word, long_word / spaced_body);
    std::printf("an opened article of a Thai paragraph, the first (libthai's dictionary loaded): %.4f ms; "
                "the next: %.4f ms\n",
                first_thai, warm_thai);
    std::printf(
        "an opened article of 128 KiB of Thai without spaces, style and layout: %.4f ms (%.2f x spaced "
        "words)\n",
        thai_long, thai_long / spaced_body);
    Rml::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}

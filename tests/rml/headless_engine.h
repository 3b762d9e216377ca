// The document engine started for tests without a window: real files from the project folder, the two
// embedded fonts, a clock that stands still, and a renderer without a GPU that knows the size of each picture
// it is asked for (and draws nothing).
#pragma once

#include "rml/core/Context.h"
#include "rml/core/Core.h"
#include "rml/core/ElementDocument.h"
#include "rml/core/RenderInterface.h"
#include "rml/core/SystemInterface.h"
#include "tests/rml/disk_files.h"

#include <map>
#include <stdexcept>
#include <vector>

namespace rml_test {

class StillClock : public Rml::SystemInterface {
public:
    double GetElapsedTime() override { return 0; }
};

class PictureSizes : public Rml::RenderInterface {
public:
    // Pictures by the name the engine asks for ("ui/assets/hero.jpg") with their pixel size.
    std::map<Rml::String, Rml::Vector2i> pictures = {
        {"ui/assets/hero.jpg", {2000, 768}},
        {"ui/assets/news-default.jpg", {120, 120}},
    };

    Rml::CompiledGeometryHandle CompileGeometry(Rml::Span<const Rml::Vertex>, Rml::Span<const int>) override {
        return 0;
    }
    void RenderGeometry(Rml::CompiledGeometryHandle, Rml::Vector2f, Rml::TextureHandle) override {}
    void ReleaseGeometry(Rml::CompiledGeometryHandle) override {}
    Rml::TextureHandle LoadTexture(Rml::Vector2i& dimensions, const Rml::String& source) override {
        const auto found = pictures.find(source);
        if (found == pictures.end())
            return 0;
        dimensions = found->second;
        return static_cast<Rml::TextureHandle>(std::distance(pictures.begin(), found) + 1);
    }
    Rml::TextureHandle GenerateTexture(Rml::Span<const Rml::byte>, Rml::Vector2i) override { return 0; }
    void ReleaseTexture(Rml::TextureHandle) override {}
    void EnableScissorRegion(bool) override {}
    void SetScissorRegion(Rml::Rectanglei) override {}
};

// Initialises the engine for one test over the files of `root` and shuts it down after.
class HeadlessEngine {
public:
    explicit HeadlessEngine(std::filesystem::path root = QUORVEL_SOURCE_DIR) : files(std::move(root)) {
        Rml::SetSystemInterface(&clock);
        Rml::SetFileInterface(&files);
        Rml::SetRenderInterface(&render);
        if (!Rml::Initialise() || !Rml::LoadFontFace("ui/assets/Arimo.ttf") ||
            !Rml::LoadFontFace("ui/assets/Cinzel.ttf") || !Rml::LoadFontFace("ui/assets/Arimo-Bold.ttf"))
            throw std::runtime_error("The engine did not start.");
    }
    ~HeadlessEngine() { Rml::Shutdown(); }
    HeadlessEngine(const HeadlessEngine&) = delete;
    HeadlessEngine& operator=(const HeadlessEngine&) = delete;

    // A context of the given size and dp ratio showing a document made of `body` markup (the inside of the
    // body element) and a style sheet, styled and laid out.
    Rml::ElementDocument& show(const Rml::String& body, const Rml::String& rcss,
                               Rml::Vector2i size = {800, 600}, float dp_ratio = 1) {
        Rml::Context* context = Rml::CreateContext("test" + std::to_string(contexts++), size);
        context->SetDensityIndependentPixelRatio(dp_ratio);
        Rml::ElementDocument* document = context->LoadDocumentFromMemory(
            "<rml><head></head><body>" + body + "</body></rml>", "ui/test.rml");
        document->SetStyleSheet(rcss);
        document->Show();
        context->Update();
        return *document;
    }

    // A context of the given size and dp ratio showing the document at `path`, styled and laid out.
    Rml::ElementDocument& load(const Rml::String& path, Rml::Vector2i size, float dp_ratio) {
        Rml::Context* context = Rml::CreateContext("test" + std::to_string(contexts++), size);
        context->SetDensityIndependentPixelRatio(dp_ratio);
        Rml::ElementDocument* document = context->LoadDocument(path);
        if (!document)
            throw std::runtime_error("The document " + path + " did not load.");
        document->Show();
        context->Update();
        return *document;
    }

    DiskFiles files;
    StillClock clock;
    PictureSizes render;

private:
    int contexts = 0;
};

} // namespace rml_test

// What the engine tests run on: a file interface over a real temporary folder holding the launcher
// document and theme, a render interface that only records the textures asked of it, and a clock the test
// sets. Pairs with the tests of tests/rml/.
#pragma once

#include "rml/core/Context.h"
#include "rml/core/Core.h"
#include "rml/core/ElementDocument.h"
#include "rml/core/FileInterface.h"
#include "rml/core/RenderInterface.h"
#include "rml/core/SystemInterface.h"
#include "tests/rml/disk_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace engine_test {

class RecordingRenderer : public Rml::RenderInterface {
public:
    std::vector<Rml::String> loaded;
    std::vector<Rml::TextureHandle> released;
    Rml::CompiledGeometryHandle CompileGeometry(Rml::Span<const Rml::Vertex>, Rml::Span<const int>) override {
        return 1;
    }
    void RenderGeometry(Rml::CompiledGeometryHandle, Rml::Vector2f, Rml::TextureHandle) override {}
    void ReleaseGeometry(Rml::CompiledGeometryHandle) override {}
    Rml::TextureHandle LoadTexture(Rml::Vector2i& dimensions, const Rml::String& source) override {
        loaded.push_back(source);
        if (source.ends_with("missing.png"))
            return 0;
        dimensions = source.ends_with("hero.jpg") ? Rml::Vector2i{2000, 768} : Rml::Vector2i{120, 120};
        return loaded.size();
    }
    Rml::TextureHandle GenerateTexture(Rml::Span<const Rml::byte>, Rml::Vector2i) override { return 0; }
    void ReleaseTexture(Rml::TextureHandle texture) override { released.push_back(texture); }
    void EnableScissorRegion(bool) override {}
    void SetScissorRegion(Rml::Rectanglei) override {}
};

class TestClock : public Rml::SystemInterface {
public:
    double now = 0;
    double GetElapsedTime() override { return now; }
};

// A temporary folder with ui/launcher.rml (as the build generated it) and ui/theme.rcss, the engine
// initialised over it and a context "launcher" of 800 x 600.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("engine-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder / "ui");
        std::filesystem::copy_file(QUORVEL_LAUNCHER_DOCUMENT, folder / "ui/launcher.rml",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(QUORVEL_THEME, folder / "ui/theme.rcss",
                                   std::filesystem::copy_options::overwrite_existing);
        files = std::make_unique<rml_test::DiskFiles>(folder);
        Rml::SetSystemInterface(&clock);
        Rml::SetFileInterface(files.get());
        Rml::SetRenderInterface(&renderer);
        ASSERT_TRUE(Rml::Initialise());
        context = Rml::CreateContext("launcher", {800, 600});
        ASSERT_NE(context, nullptr);
    }
    void TearDown() override {
        Rml::Shutdown();
        std::filesystem::remove_all(folder);
    }
    void write(const std::filesystem::path& relative, const std::string& text) {
        std::filesystem::create_directories((folder / relative).parent_path());
        std::ofstream(folder / relative, std::ios::binary) << text;
    }
    Rml::ElementDocument* load_launcher() {
        Rml::ElementDocument* document = context->LoadDocument("ui/launcher.rml");
        if (document) {
            document->Show();
            context->Update();
        }
        return document;
    }

    std::filesystem::path folder;
    TestClock clock;
    RecordingRenderer renderer;
    std::unique_ptr<rml_test::DiskFiles> files;
    Rml::Context* context = nullptr;
};

// The text a reader sees in an element: the concatenated text of its text-node descendants.
inline Rml::String visible_text(const Rml::Element& element) {
    if (element.IsTextNode())
        return element.GetText();
    Rml::String text;
    for (int i = 0; i < element.GetNumChildren(); ++i)
        text += visible_text(*element.GetChild(i));
    return text;
}

inline Rml::Colourb rgb(unsigned value) {
    return {static_cast<Rml::byte>(value >> 16), static_cast<Rml::byte>(value >> 8),
            static_cast<Rml::byte>(value), 255};
}

} // namespace engine_test

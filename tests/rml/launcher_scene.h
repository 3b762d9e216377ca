// The launcher document as the window shows it, for tests and benchmarks that draw it on the current OpenGL
// context: the launcher's renderer and embedded files, the two fonts, a context of a given pixel size and dp
// ratio, and a clock the caller sets. Pairs with tests/support/gl_test_window.h.
#pragma once

#include "content/news_item.h"
#include "rml/core/SystemInterface.h"
#include "ui/files.h"
#include "ui/renderer.h"

#include <vector>

namespace Rml {
class Context;
class ElementDocument;
} // namespace Rml

namespace rml_test {

// The launcher's renderer, counting the geometry compiled through it.
class CountingRenderer : public quorvel_ui::Renderer {
public:
    Rml::CompiledGeometryHandle CompileGeometry(Rml::Span<const Rml::Vertex> vertices,
                                                Rml::Span<const int> indices) override;
    int compiled = 0;
};

class SetClock : public Rml::SystemInterface {
public:
    double GetElapsedTime() override { return now; }
    double now = 0;
};

class LauncherScene {
public:
    // Throws std::runtime_error when the engine, the fonts or the document cannot be set up.
    LauncherScene(int width, int height, float ratio);
    ~LauncherScene();
    LauncherScene(const LauncherScene&) = delete;
    LauncherScene& operator=(const LauncherScene&) = delete;

    Rml::Context& context() const { return *launcher; }
    Rml::ElementDocument& document() const { return *shown; }
    CountingRenderer& renderer() { return render; }
    SetClock& clock() { return time; }

    // Updates the context, then clears the frame and draws the document into it.
    void draw();
    // Puts `count` articles in the news panel, as the news panel writes them.
    void show_articles(int count);
    // Puts these articles in the news panel, as the news panel writes them.
    void show_articles(const std::vector<quorvel_ui::NewsItem>& items);

private:
    int width, height;
    SetClock time;
    quorvel_ui::Files files;
    CountingRenderer render;
    Rml::Context* launcher = nullptr;
    Rml::ElementDocument* shown = nullptr;
};

} // namespace rml_test

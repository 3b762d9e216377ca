// Setting up and drawing the launcher scene of launcher_scene.h, in the order the window's session does it.
#include "tests/rml/launcher_scene.h"

#include "rml/core/Context.h"
#include "rml/core/Core.h"
#include "rml/core/ElementDocument.h"

#include <stdexcept>

namespace rml_test {

Rml::CompiledGeometryHandle CountingRenderer::CompileGeometry(Rml::Span<const Rml::Vertex> vertices,
                                                              Rml::Span<const int> indices) {
    ++compiled;
    return quorvel_ui::Renderer::CompileGeometry(vertices, indices);
}

LauncherScene::LauncherScene(int width, int height, float ratio) : width(width), height(height) {
    if (!render)
        throw std::runtime_error("Unable to initialise the launcher renderer.");
    Rml::SetSystemInterface(&time);
    Rml::SetFileInterface(&files);
    Rml::SetRenderInterface(&render);
    if (!Rml::Initialise())
        throw std::runtime_error("Unable to initialise RmlUi.");
    try {
        if (!Rml::LoadFontFace("ui/assets/Arimo.ttf") || !Rml::LoadFontFace("ui/assets/Cinzel.ttf"))
            throw std::runtime_error("Unable to load the launcher fonts.");
        launcher = Rml::CreateContext("launcher", {width, height});
        if (!launcher)
            throw std::runtime_error("Unable to create the launcher context.");
        launcher->SetDensityIndependentPixelRatio(ratio);
        shown = launcher->LoadDocument("ui/launcher.rml");
        if (!shown)
            throw std::runtime_error("Unable to load the launcher layout.");
        shown->Show();
    } catch (...) {
        Rml::Shutdown();
        throw;
    }
}

LauncherScene::~LauncherScene() {
    Rml::Shutdown();
}

void LauncherScene::draw() {
    launcher->Update();
    render.SetViewport(width, height);
    render.Clear();
    render.BeginFrame();
    launcher->Render();
    render.EndFrame();
}

} // namespace rml_test

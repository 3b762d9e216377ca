// Setting up and drawing the launcher scene of launcher_scene.h, in the order the window's session does it,
// and filling its news panel.
#include "tests/rml/launcher_scene.h"

#include "rml/core/Context.h"
#include "rml/core/Core.h"
#include "rml/core/ElementDocument.h"
#include "ui/news_markup.h"

#include <stdexcept>

namespace rml_test {

// Counts each call before forwarding it, so a compile that the base renderer fails still counts.
// Nothing here resets the total; a caller measuring one step compares it before and after.
Rml::CompiledGeometryHandle CountingRenderer::CompileGeometry(Rml::Span<const Rml::Vertex> vertices,
                                                              Rml::Span<const int> indices) {
    ++compiled;
    return quorvel_ui::Renderer::CompileGeometry(vertices, indices);
}

LauncherScene::LauncherScene(int width, int height, float ratio) : width(width), height(height) {
    if (!render)
        throw std::runtime_error("Unable to initialise the launcher renderer.");
    // The engine is given the addresses of members, and needs them registered before Initialise,
    // which already uses them.
    Rml::SetSystemInterface(&time);
    Rml::SetFileInterface(&files);
    Rml::SetRenderInterface(&render);
    if (!Rml::Initialise())
        throw std::runtime_error("Unable to initialise RmlUi.");
    // A constructor that throws never reaches its destructor, so from here on a failure has to
    // shut the engine down itself before passing the exception on.
    try {
        if (!Rml::LoadFontFace("ui/assets/Arimo.ttf") || !Rml::LoadFontFace("ui/assets/Cinzel.ttf") ||
            !Rml::LoadFontFace("ui/assets/Arimo-Bold.ttf"))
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
    // Runs before the members are destroyed, so the clock, files and renderer still exist while
    // the engine releases what it holds, the context and document included.
    Rml::Shutdown();
}

void LauncherScene::draw() {
    // Layout and style changes take effect in Update, so Render would otherwise draw the previous
    // state.
    launcher->Update();
    render.SetViewport(width, height);
    render.Clear();
    render.BeginFrame();
    launcher->Render();
    render.EndFrame();
}

// A count of 2 gives ids 1 and 2, chapters 1 and 2, and 0 and 1 comments; zero or less empties the
// panel.
void LauncherScene::show_articles(int count) {
    std::vector<quorvel_ui::NewsItem> items;
    for (int i = 0; i < count; ++i) {
        quorvel_ui::NewsItem& item = items.emplace_back();
        item.id = i + 1;
        item.title = L"The Emberhold campaign, chapter " + std::to_wstring(i + 1);
        item.excerpt = L"New quests, a new region and the return of an old enemy.";
        item.date = L"12 March 2026";
        item.author = L"The Tessaryn team";
        item.content = L"Everything that changes.\nAnd how to prepare.";
        item.comments = i;
    }
    show_articles(items);
}

void LauncherScene::show_articles(const std::vector<quorvel_ui::NewsItem>& items) {
    std::string markup;
    for (std::size_t i = 0; i < items.size(); ++i)
        markup += quorvel_ui::article_markup(i, items[i]);
    // Replaces the earlier articles in a single parse; the next draw() lays them out.
    shown->GetElementById("news")->SetInnerRML(markup);
}

} // namespace rml_test

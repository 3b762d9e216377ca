// The demo world's stand-in for the game's launcher: the program the demo installer puts into
// Tessaryn.app/Contents/MacOS/QuorvelLauncher. It opens a small window, drawn by the project's engine with
// the launcher's embedded fonts and hero picture, so that the bootstrapper's hand-off can be seen; a click,
// Escape or closing the window ends it. Built by scripts/demo/CMakeLists.txt, packed by make_demo_world.py.
#include "rml/backends/Platform_SDL.h"
#include "rml/backends/RenderInterface_GL3.h"
#include "rml/backends/SystemInterface_SDL.h"
#include "rml/core/Context.h"
#include "rml/core/Core.h"
#include "rml/core/ElementDocument.h"
#include "ui/files.h"
#include "ui/renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

// Shows one fixed document in a window until an event ends it. Control runs from main into run,
// which sets up SDL, OpenGL, the engine's interfaces and the engine in that order, because each
// step needs the one before. It then loops over events and frames. A failed setup step throws, the
// destructors undo what was reached, and main prints the message and returns 1.
constexpr const char* window_title = "Tessaryn Launcher (demo)";

// The picture sits 48dp above the top of a 140dp box that clips it, so the strip from 48dp to
// 188dp of its height shows.
constexpr const char* style_sheet = R"(
div, p, h1 { display: block; }
body { margin: 0; width: 100%; height: 100%; background: #0b0706; font-family: Arimo; font-size: 14dp; color: #c4b6a2; }
#hero { height: 140dp; overflow: hidden; position: relative; }
#hero img { position: absolute; left: 0; top: -48dp; width: 560dp; height: auto; }
#words { padding: 16dp 24dp; }
h1 { font-family: Cinzel; font-size: 24dp; color: #e3ad52; letter-spacing: 3dp; margin-bottom: 10dp; }
p { line-height: 1.4; margin-bottom: 6dp; }
)";

constexpr const char* document_markup = R"(<rml>
<body>
<div id="hero"><img src="ui/assets/hero.jpg"/></div>
<div id="words">
<h1>Tessaryn Launcher</h1>
<p>The bootstrapper handed over to the installed launcher. This is the demo world's stand-in for it.</p>
<p>Click anywhere or press Escape to close.</p>
</div>
</body>
</rml>)";

// SDL, the window and its OpenGL context, released in reverse order on every way out.
struct Session {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    // Kept apart from the context, which can exist although loading the OpenGL functions failed.
    bool gl_loaded = false;

    ~Session() {
        if (gl_loaded)
            RmlGL3::Shutdown();
        if (gl)
            SDL_GL_DeleteContext(gl);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

// The engine, shut down before the interfaces it uses are destroyed.
struct Engine {
    bool initialised = false;
    ~Engine() {
        if (initialised)
            Rml::Shutdown();
    }
};

bool ends_the_launcher(const SDL_Event& event) {
    return event.type == SDL_QUIT || event.type == SDL_MOUSEBUTTONUP ||
           (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE);
}

int run() {
    Session session;
    // The exception copies SDL's error text before the unwinding reaches SDL_Quit.
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        throw std::runtime_error(SDL_GetError());
    // SDL applies context attributes when it creates the window, so they must be requested first.
    RmlGL3::RequestContextAttributes();
    session.window = SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 560, 320,
                                      SDL_WINDOW_OPENGL);
    if (!session.window)
        throw std::runtime_error(SDL_GetError());
    session.gl = SDL_GL_CreateContext(session.window);
    if (!session.gl || SDL_GL_MakeCurrent(session.window, session.gl) != 0)
        throw std::runtime_error("The demo launcher requires OpenGL 3.3 graphics support.");
    SDL_GL_SetSwapInterval(1);
    Rml::String message;
    if (!RmlGL3::Initialize(&message))
        throw std::runtime_error(message);
    session.gl_loaded = true;

    // Declared after the session, so the renderer is destroyed while the OpenGL context still
    // exists.
    quorvel_ui::Renderer renderer;
    quorvel_ui::Files files;
    SystemInterface_SDL system(session.window);
    if (!renderer)
        throw std::runtime_error("Unable to initialise the demo launcher's renderer.");
    Rml::SetSystemInterface(&system);
    Rml::SetRenderInterface(&renderer);
    Rml::SetFileInterface(&files);
    // Locals are destroyed in reverse order, so declaring this after the three interfaces makes
    // Rml::Shutdown run while they are alive.
    Engine engine;
    engine.initialised = Rml::Initialise();
    // Short-circuiting keeps the fonts from being loaded into an engine that failed to start.
    if (!engine.initialised || !Rml::LoadFontFace("ui/assets/Arimo.ttf") ||
        !Rml::LoadFontFace("ui/assets/Cinzel.ttf"))
        throw std::runtime_error("Unable to start the document engine.");

    Rml::Vector2i size;
    SDL_GL_GetDrawableSize(session.window, &size.x, &size.y);
    Rml::Context* context = Rml::CreateContext("demo-launcher", size);
    // A failed context also leaves the document null, so one check covers both.
    Rml::ElementDocument* document = context ? context->LoadDocumentFromMemory(document_markup) : nullptr;
    if (!document)
        throw std::runtime_error("Unable to load the demo launcher's document.");
    document->SetStyleSheet(style_sheet);
    document->Show();
    std::puts("Tessaryn demo launcher: opened.");
    // Output to a pipe or file is buffered, so without the flush a waiting reader would not see
    // the line while the window is open.
    std::fflush(stdout);

    for (;;) {
        SDL_Event event;
        // Pending events are drained before each frame; a closing one returns at once and never
        // reaches the document.
        while (SDL_PollEvent(&event)) {
            if (ends_the_launcher(event))
                return 0;
            RmlSDL::InputEventHandler(context, session.window, event);
        }
        // Read again for each frame, so that layout and viewport use the same pixel size.
        SDL_GL_GetDrawableSize(session.window, &size.x, &size.y);
        context->SetDimensions(size);
        context->Update();
        renderer.SetViewport(size.x, size.y);
        renderer.Clear();
        renderer.BeginFrame();
        context->Render();
        renderer.EndFrame();
        SDL_GL_SwapWindow(session.window);
        // Holds the loop to at most about 62 frames a second (1000 / 16), even where the swap does
        // not wait for the display.
        SDL_Delay(16);
    }
}

} // namespace

int main() {
    try {
        return run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}

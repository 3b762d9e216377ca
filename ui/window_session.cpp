// The launcher window's session: SDL, the OpenGL 3.3 context, the document engine and the launcher document
// set up in order, the frame loop run, and everything torn down in reverse order on every path. Pairs with
// ui/frame_loop.cpp, ui/action_worker.cpp, ui/background_workers.cpp and ui/window_impl.h.
#include "ui/window_impl.h"

#include "platform/window_services.h"
#include "platform/window_system.h"
#include "rml/backends/RenderInterface_GL3.h"
#include "rml/backends/SystemInterface_SDL.h"
#include "rml/core/Context.h"
#include "rml/core/Core.h"
#include "rml/core/ElementDocument.h"
#include "ui/accessibility/accessibility_bridge.h"
#include "ui/display_scale.h"
#include "ui/files.h"
#include "ui/main_thread_tasks.h"
#include "ui/renderer.h"
#include "ui/window_icon.h"

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace quorvel_ui {
namespace {

constexpr const char* no_display_message = "Cannot open the launcher window: no display is available.";

// SDL, the window and its OpenGL context, released in reverse order of their making.
struct Session {
    Window::Impl& impl;
    bool gl_loaded = false;

    ~Session() {
        if (gl_loaded)
            RmlGL3::Shutdown();
        if (impl.gl_context)
            SDL_GL_DeleteContext(impl.gl_context);
        impl.gl_context = nullptr;
        if (impl.window)
            SDL_DestroyWindow(impl.window);
        impl.window = nullptr;
        SDL_Quit();
    }
};

// Shuts the engine down before the interfaces it uses are destroyed.
struct Engine {
    bool initialised = false;

    ~Engine() {
        if (initialised)
            Rml::Shutdown();
    }
};

// The frame loop's wakes, from the main thread's queue and the window's slots, while SDL's events run.
struct Wakes {
    Window::Impl& impl;

    explicit Wakes(Window::Impl& impl) : impl(impl) {
        impl.loop_wake.open(SDL_RegisterEvents(1));
        main_thread_tasks().set_wake([&wake = impl.loop_wake] { wake.wake(); });
    }
    ~Wakes() {
        main_thread_tasks().set_wake({});
        impl.loop_wake.close();
    }
    Wakes(const Wakes&) = delete;
    Wakes& operator=(const Wakes&) = delete;
};

// Hides the window, then stops and joins every worker and detaches the listener before the engine and SDL
// go away, however the frame loop ended. A worker may take a while to end (a website request in flight, a
// handler finishing its work), and a window left on screen unredrawn meanwhile would look frozen.
struct Workers {
    Window::Impl& impl;
    bool stopped = false;

    ~Workers() { stop(); }

    void stop() {
        if (stopped)
            return;
        stopped = true;
        if (impl.window)
            SDL_HideWindow(impl.window);
        impl.stop_workers();
        if (impl.document) {
            impl.document->RemoveEventListener("click", &impl);
            impl.document->RemoveEventListener("change", &impl);
        }
        impl.document = nullptr;
        impl.context = nullptr;
        impl.renderer = nullptr;
        impl.accessibility = nullptr;
    }
};

[[noreturn]] void fail_with_sdl_error() {
    throw std::runtime_error(SDL_GetError());
}

// Without a display SDL falls back to its offscreen and dummy drivers, and the window would run unseen and
// forever; those drive the window only when SDL_VIDEODRIVER names them. True when the choice was left to
// SDL among the drivers that show a window.
bool leave_out_unseen_drivers() {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked && *asked)
        return false;
    std::string shown;
    for (int k = 0; k < SDL_GetNumVideoDrivers(); ++k) {
        const std::string_view name = SDL_GetVideoDriver(k);
        if (name != "offscreen" && name != "dummy" && name != "evdev")
            shown += std::string(shown.empty() ? "" : ",") + std::string(name);
    }
    if (shown.empty())
        throw std::runtime_error(no_display_message);
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, shown.c_str(), SDL_HINT_OVERRIDE);
    return true;
}

// The window's first size in window coordinates: 800 by 600 dp, scaled down until it fits the usable area.
float start_scale() {
    const float content_scale = primary_display_scale();
    float scale = content_scale;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
        scale = std::min({(static_cast<float>(usable.w) - 24.0f) / 800.0f,
                          (static_cast<float>(usable.h) - 24.0f) / 600.0f, content_scale});
    return std::max(scale, 0.5f);
}

SDL_HitTestResult sdl_hit_test(SDL_Window* window, const SDL_Point* point, void* impl) {
    return static_cast<SDL_HitTestResult>(Window::Impl::hit_test(window, point, impl));
}

} // namespace

std::int32_t Window::Impl::run(Handler given) {
    handler = std::move(given);
    Session session{*this};
    // A terminal's signals end the program as its entry point decides, not as a close request.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const bool any_display = leave_out_unseen_drivers();
    if (start_window_system() != 0) {
        if (any_display)
            throw std::runtime_error(no_display_message);
        fail_with_sdl_error();
    }

    RmlGL3::RequestContextAttributes();
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");

    const float scale = start_scale();
    window = create_window("Tessaryn", static_cast<int>(800 * scale), static_cast<int>(600 * scale),
                           SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE |
                               SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window)
        fail_with_sdl_error();
    set_window_icon(window);
    SDL_SetWindowMinimumSize(window, static_cast<int>(720 * scale), static_cast<int>(560 * scale));
    if (SDL_SetWindowHitTest(window, sdl_hit_test, this) != 0)
        SDL_SetWindowBordered(window, SDL_TRUE);
    decorate_window(window);

    gl_context = SDL_GL_CreateContext(window);
    if (!gl_context || SDL_GL_MakeCurrent(window, gl_context) != 0)
        throw std::runtime_error("The launcher requires OpenGL 3.3 graphics support.");
    SDL_GL_SetSwapInterval(1);

    Rml::String loader_message;
    if (!RmlGL3::Initialize(&loader_message))
        throw std::runtime_error(loader_message);
    session.gl_loaded = true;
    Renderer session_renderer;
    SystemInterface_SDL system_interface(window);
    Files files;
    if (!session_renderer)
        throw std::runtime_error("Unable to initialise the launcher renderer.");

    Rml::SetSystemInterface(&system_interface);
    Rml::SetRenderInterface(&session_renderer);
    Rml::SetFileInterface(&files);
    Engine engine;
    engine.initialised = Rml::Initialise();
    if (!engine.initialised)
        throw std::runtime_error("Unable to initialise RmlUi.");
    // News in a script the embedded faces lack needs the system's fonts; their list is read meanwhile.
    Rml::PrepareSystemFonts();
    if (!Rml::LoadFontFace("ui/assets/Arimo.ttf", false, Rml::Style::FontWeight::Auto) ||
        !Rml::LoadFontFace("ui/assets/Cinzel.ttf", false, Rml::Style::FontWeight::Auto) ||
        !Rml::LoadFontFace("ui/assets/Arimo-Bold.ttf", false, Rml::Style::FontWeight::Auto))
        throw std::runtime_error("Unable to load the launcher fonts.");

    int pixel_width = 0, pixel_height = 0;
    SDL_GL_GetDrawableSize(window, &pixel_width, &pixel_height);
    context = Rml::CreateContext("launcher", {pixel_width, pixel_height});
    if (!context)
        throw std::runtime_error("Unable to create the launcher context.");
    context->SetDensityIndependentPixelRatio(display_scale(window));
    renderer = &session_renderer;

    Workers workers{*this};
    document = context->LoadDocument("ui/launcher.rml");
    if (!document)
        throw std::runtime_error("Unable to load the launcher layout.");
    document->AddEventListener("click", this);
    document->AddEventListener("change", this);
    document->Show(Rml::ModalFlag::None, Rml::FocusFlag::Auto, Rml::ScrollFlag::Auto);
    text("version", installer ? std::wstring(L"TESSARYN · INSTALLER") : L"TESSARYN · LAUNCHER " + version);

    const Wakes wakes(*this);
    const std::unique_ptr<AccessibilityBridge> accessible_window =
        AccessibilityBridge::open(window, "Tessaryn", [&wake = loop_wake] { wake.wake(); });
    accessibility = accessible_window.get();
    start(Action::Check);
    start_server_worker();
    if (!news_url.empty())
        start_news_worker();
    frame_loop();
    // A handler still running may yet call finish; the code is read once every worker has ended.
    workers.stop();
    return exit_code.load();
}

} // namespace quorvel_ui

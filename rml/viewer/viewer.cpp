// rml_viewer: opens an RML document in a window and draws it with the engine, taking mouse, keyboard and
// resizing through the SDL input handler, so a layout can be looked at and tried without the bootstrapper;
// with --png it writes one frame as a PNG file and exits. Pairs with viewer_files.h (disk first, then the
// launcher's embedded files) and png_writer.h.
#include "rml/backends/Platform_SDL.h"
#include "rml/backends/RenderInterface_GL3.h"
#include "rml/backends/RenderInterface_GL3_Loader.h"
#include "rml/backends/SystemInterface_SDL.h"
#include "rml/core/Context.h"
#include "rml/core/Core.h"
#include "rml/core/ElementDocument.h"
#include "rml/viewer/png_writer.h"
#include "rml/viewer/viewer_files.h"

#include <SDL.h>

#include <charconv>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// One command line becomes one Options, and from it run builds the window, the file, render and
// system interfaces and the engine, in the order in which each depends on the one before. The
// document is then either drawn once and read back from OpenGL into a PNG, or drawn in a loop that
// takes events first. Failures on the way are thrown as exceptions, which main turns into a
// message on stderr and exit code 1.
constexpr const char* usage =
    "Usage: rml_viewer [--root FOLDER] [--size WxH] [--ratio R] [--png FILE] [DOCUMENT]\n"
    "Draws DOCUMENT (default ui/launcher.rml). Paths are read under FOLDER (default: the current folder)\n"
    "and, where no such file exists, from the launcher's embedded files. --png writes one frame and exits.\n";

// A set `png` is also the mode switch: the window stays hidden and one frame is written. Width and
// height are the window size given to SDL, which on a high-DPI display can be smaller than the
// drawable in pixels.
struct Options {
    std::string root = ".";
    std::string document = "ui/launcher.rml";
    int width = 800, height = 600;
    float ratio = 1;
    std::optional<std::string> png;
};

// The whole text must be the number: for "800px" from_chars stops at the "p", so the end check
// fails. Empty text and values out of range fail too. `out` may already be overwritten when
// trailing characters cause the failure.
template <typename Number> bool parse_number(std::string_view text, Number& out) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

Options parse(int argc, char** argv) {
    Options options;
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Takes the next argument and moves `i` onto it, so the loop does not read the value as an
        // option or a document.
        const auto value = [&]() -> std::string_view {
            if (i + 1 >= args.size())
                throw std::runtime_error(usage);
            return args[++i];
        };
        if (arg == "--root") {
            options.root = value();
        } else if (arg == "--png") {
            options.png = std::string(value());
        } else if (arg == "--ratio") {
            // Written as !(ratio > 0) so that a parsed "nan", which fails every comparison, is
            // refused along with zero and negatives.
            if (!parse_number(value(), options.ratio) || !(options.ratio > 0) || options.ratio > 8)
                throw std::runtime_error(usage);
        } else if (arg == "--size") {
            const std::string_view size = value();
            const auto cross = size.find('x');
            // For "800x600" the cross is at 3, giving "800" and "600"; "800x600x2" fails because
            // "600x2" is not wholly a number.
            if (cross == std::string_view::npos || !parse_number(size.substr(0, cross), options.width) ||
                !parse_number(size.substr(cross + 1), options.height) || options.width <= 0 ||
                options.height <= 0 || options.width > 16384 || options.height > 16384)
                throw std::runtime_error(usage);
        } else if (arg.starts_with("-")) {
            throw std::runtime_error(usage);
        } else {
            options.document = arg;
        }
    }
    return options;
}

// SDL, the window and its OpenGL context, released in reverse order.
class Window {
public:
    Window(const Options& options) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            throw std::runtime_error(SDL_GetError());
        // SDL reads the OpenGL attributes when it creates the window and context, so they must be
        // set before both.
        RmlGL3::RequestContextAttributes();
        // An alpha channel, so that the rounded corners come out transparent in a written PNG.
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI |
                             (options.png ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE);
        window = SDL_CreateWindow(options.document.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  options.width, options.height, flags);
        if (!window)
            throw std::runtime_error(SDL_GetError());
        context = SDL_GL_CreateContext(window);
        if (!context || SDL_GL_MakeCurrent(window, context) != 0)
            throw std::runtime_error("The viewer requires OpenGL 3.3 graphics support.");
        SDL_GL_SetSwapInterval(1);
        Rml::String message;
        // Needs the context made current above.
        if (!RmlGL3::Initialize(&message))
            throw std::runtime_error(message);
        loaded = true;
    }
    ~Window() {
        if (loaded)
            RmlGL3::Shutdown();
        if (context)
            SDL_GL_DeleteContext(context);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Drawable pixels, not window units: an 800 by 600 window on a display scaled by 2 gives 1600
    // by 1200.
    Rml::Vector2i pixel_size() const {
        Rml::Vector2i size;
        SDL_GL_GetDrawableSize(window, &size.x, &size.y);
        return size;
    }

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool loaded = false;
};

// The engine over the viewer's interfaces, shut down on every way out.
class Engine {
public:
    // The engine is handed pointers, so the three interfaces must outlive this object, and they
    // are set before Initialise.
    Engine(Rml::SystemInterface& system, Rml::FileInterface& files, Rml::RenderInterface& render) {
        Rml::SetSystemInterface(&system);
        Rml::SetFileInterface(&files);
        Rml::SetRenderInterface(&render);
        if (!Rml::Initialise())
            throw std::runtime_error("Unable to initialise the document engine.");
    }
    ~Engine() { Rml::Shutdown(); }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
};

// The size is passed on every frame, so a resized window is laid out again by Update before Render
// draws it.
void draw(RenderInterface_GL3& renderer, Rml::Context& context, Rml::Vector2i size) {
    context.SetDimensions(size);
    context.Update();
    renderer.SetViewport(size.x, size.y);
    renderer.Clear();
    renderer.BeginFrame();
    context.Render();
    renderer.EndFrame();
}

// Must run after draw and before any buffer swap, since a swap leaves the back buffer's contents
// undefined.
void write_frame(const std::string& path, Rml::Vector2i size) {
    const auto& gl = Rml::GL3::gl();
    // Widened before multiplying, as 32768 by 16384 pixels of 4 bytes is already past the range of
    // int.
    std::vector<std::uint8_t> bottom_up(static_cast<std::size_t>(size.x) * size.y * 4);
    gl.Finish();
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    const std::size_t row = static_cast<std::size_t>(size.x) * 4;
    std::vector<std::uint8_t> rows(bottom_up.size());
    for (int y = 0; y < size.y; ++y) {
        // OpenGL returns the bottom row first and a PNG starts at the top: with 600 rows, output
        // row 0 comes from row 599.
        const auto* from = bottom_up.data() + static_cast<std::size_t>(size.y - 1 - y) * row;
        auto* to = rows.data() + static_cast<std::size_t>(y) * row;
        // Back from premultiplied to the straight colour a PNG holds.
        for (std::size_t x = 0; x < row; x += 4) {
            const unsigned alpha = from[x + 3];
            // Adding alpha / 2 rounds to nearest: 64 at alpha 128 gives (16320 + 64) / 128 = 128.
            // The cap holds a colour larger than its alpha to 255, and alpha 0 gives black instead
            // of a division by zero.
            for (int c = 0; c < 3; ++c)
                to[x + c] = static_cast<std::uint8_t>(
                    alpha ? std::min(255u, (from[x + c] * 255 + alpha / 2) / alpha) : 0);
            to[x + 3] = static_cast<std::uint8_t>(alpha);
        }
    }
    rml_viewer::write_png(path, size.x, size.y, rows);
}

// Locals are destroyed in reverse, so the engine shuts down while the interfaces and the OpenGL
// context still exist; keep this order.
int run(const Options& options) {
    Window window(options);
    rml_viewer::ViewerFiles files(options.root);
    rml_viewer::ViewerRenderer renderer(files);
    if (!renderer)
        throw std::runtime_error("Unable to initialise the viewer's renderer.");
    SystemInterface_SDL system(window.window);
    Engine engine(system, files, renderer);
    if (!Rml::LoadFontFace("ui/assets/Arimo.ttf") || !Rml::LoadFontFace("ui/assets/Cinzel.ttf") ||
        !Rml::LoadFontFace("ui/assets/Arimo-Bold.ttf"))
        throw std::runtime_error("Unable to load the fonts ui/assets/Arimo.ttf and ui/assets/Cinzel.ttf.");
    Rml::Context* context = Rml::CreateContext("viewer", window.pixel_size());
    if (!context)
        throw std::runtime_error("Unable to create the viewer's context.");
    // Set before the first Update, so the first layout already uses the ratio.
    context->SetDensityIndependentPixelRatio(options.ratio);
    Rml::ElementDocument* document = context->LoadDocument(options.document);
    if (!document)
        throw std::runtime_error("Unable to load " + options.document + ".");
    document->Show();

    if (options.png) {
        draw(renderer, *context, window.pixel_size());
        write_frame(*options.png, window.pixel_size());
        return 0;
    }
    for (;;) {
        SDL_Event event;
        // Empties the event queue before drawing, so a frame reflects all input that has arrived.
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT)
                return 0;
            RmlSDL::InputEventHandler(context, window.window, event);
        }
        draw(renderer, *context, window.pixel_size());
        SDL_GL_SwapWindow(window.window);
        // The delay is in seconds: 0.005 sleeps 5 ms, while a longer or infinite one is cut to 16
        // ms so that input is still polled.
        SDL_Delay(static_cast<Uint32>(std::min(16.0, context->GetNextUpdateDelay() * 1000)));
    }
}

} // namespace

// Parsing is inside the try as well, so a bad option prints the usage text and returns 1.
int main(int argc, char** argv) {
    try {
        return run(parse(argc, argv));
    } catch (const std::exception& error) {
        std::fputs(error.what(), stderr);
        std::fputc('\n', stderr);
        return 1;
    }
}

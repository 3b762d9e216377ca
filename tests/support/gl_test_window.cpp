// Opens the hidden test window of gl_test_window.h and reads its frame back with glReadPixels.
#include "tests/support/gl_test_window.h"

#include "rml/backends/RenderInterface_GL3.h"
#include "rml/backends/RenderInterface_GL3_Loader.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <stdexcept>

namespace quorvel_test {

// Brings up SDL video, a hidden window, its GL context and the GL function table in that order,
// and takes them down in reverse. The read-back methods use that function table and need the
// context to be current. Libraries are pinned once the context exists, when the driver has been
// loaded.
void keep_loaded_libraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            // The main program is listed with an empty name and is skipped.
            if (info->dlpi_name && *info->dlpi_name)
                if (void* handle = dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
                    dlclose(handle);
            return 0;
        },
        nullptr);
}

GlTestWindow::GlTestWindow(int width, int height) : width(width), height(height) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        throw std::runtime_error(SDL_GetError());
    // SDL applies context attributes at window and context creation, so they are requested first.
    RmlGL3::RequestContextAttributes();
    sdl_window = SDL_CreateWindow("test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (sdl_window)
        context = SDL_GL_CreateContext(sdl_window);
    Rml::String message;
    if (!context || SDL_GL_MakeCurrent(sdl_window, context) != 0 || !RmlGL3::Initialize(&message)) {
        // The reason is copied before the cleanup, whose SDL calls could replace the error text.
        // The destructor does not run for a constructor that throws, so everything is released
        // here.
        const std::string reason = message.empty() ? SDL_GetError() : message;
        if (context)
            SDL_GL_DeleteContext(context);
        if (sdl_window)
            SDL_DestroyWindow(sdl_window);
        SDL_Quit();
        throw std::runtime_error(reason);
    }
    keep_loaded_libraries();
}

GlTestWindow::~GlTestWindow() {
    RmlGL3::Shutdown();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(sdl_window);
    SDL_Quit();
}

std::vector<Rgba> GlTestWindow::pixels() const {
    const auto& f = Rml::GL3::gl();
    std::vector<Rgba> bottom_up(static_cast<std::size_t>(width) * height);
    f.Finish();
    f.PixelStorei(GL_PACK_ALIGNMENT, 1);
    f.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    std::vector<Rgba> top_down(bottom_up.size());
    // GL returns the bottom row first: with a height of 32, row 0 of the result comes from GL row
    // 31.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            top_down[static_cast<std::size_t>(y) * width + x] =
                bottom_up[static_cast<std::size_t>(height - 1 - y) * width + x];
    return top_down;
}

Rgba GlTestWindow::pixel(int x, int y) const {
    const auto& f = Rml::GL3::gl();
    Rgba colour;
    f.Finish();
    f.PixelStorei(GL_PACK_ALIGNMENT, 1);
    f.ReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &colour);
    return colour;
}

std::string describe(const Rgba& colour) {
    return "(" + std::to_string(colour.r) + ", " + std::to_string(colour.g) + ", " +
           std::to_string(colour.b) + ", " + std::to_string(colour.a) + ")";
}

} // namespace quorvel_test

// A hidden SDL window with a current OpenGL 3.3 core context on the test's X server, and read-back of its
// pixels; for tests and benchmarks that draw through the GL3 renderer or open windows of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;

namespace quorvel_test {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

class GlTestWindow {
public:
    // Throws std::runtime_error with SDL's reason when there is no display or no 3.3 core context; loads the
    // GL functions of the context.
    GlTestWindow(int width, int height);
    ~GlTestWindow();
    GlTestWindow(const GlTestWindow&) = delete;
    GlTestWindow& operator=(const GlTestWindow&) = delete;

    SDL_Window* window() const { return sdl_window; }
    // Waits for the drawing to finish and reads the frame's pixel at (x, y), origin at the top left.
    Rgba pixel(int x, int y) const;
    // The whole frame, rows top first.
    std::vector<Rgba> pixels() const;

    const int width;
    const int height;

private:
    SDL_Window* sdl_window = nullptr;
    void* context = nullptr;
};

std::string describe(const Rgba& colour);

// Keeps every library loaded now mapped until the process ends: the GL driver's libraries stay after SDL lets
// them go, so that a leak report at exit can name the library an allocation came from (and the sanitizer
// suppressions can match it) instead of counting memory reachable from an unmapped library as lost.
void keep_loaded_libraries();

} // namespace quorvel_test

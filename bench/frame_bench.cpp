// CPU time per frame of the launcher document at 800 x 600 (update, draw and swap through the launcher's
// renderer) against a bare clear-and-swap frame of the same window, measured in the same run with vertical
// synchronisation off. Run on the X server named by DISPLAY; with Mesa's software renderer the time of its
// drawing threads counts too, since the process's CPU clock covers every thread.
#include "tests/rml/launcher_scene.h"
#include "tests/support/gl_test_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

double process_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Milliseconds of CPU time per frame: the median of several batches of frames.
double per_frame(const std::function<void()>& frame) {
    constexpr int batches = 9;
    constexpr int frames = 60;
    for (int i = 0; i < frames; ++i)
        frame();
    std::vector<double> samples;
    for (int batch = 0; batch < batches; ++batch) {
        const double start = process_seconds();
        for (int i = 0; i < frames; ++i)
            frame();
        samples.push_back((process_seconds() - start) * 1000 / frames);
    }
    std::nth_element(samples.begin(), samples.begin() + batches / 2, samples.end());
    return samples[batches / 2];
}

} // namespace

int main() {
    constexpr int width = 800, height = 600;
    quorvel_test::GlTestWindow window(width, height);
    SDL_ShowWindow(window.window());
    SDL_GL_SetSwapInterval(0);
    rml_test::LauncherScene scene(width, height, 1);
    rml_test::CountingRenderer& renderer = scene.renderer();

    const double bare = per_frame([&] {
        renderer.SetViewport(width, height);
        renderer.Clear();
        renderer.BeginFrame();
        renderer.EndFrame();
        SDL_GL_SwapWindow(window.window());
    });
    const double launcher = per_frame([&] {
        scene.draw();
        SDL_GL_SwapWindow(window.window());
    });
    // The indeterminate progress bar moves every frame, as it does while the launcher checks.
    const double animated = per_frame([&] {
        scene.clock().now += 1.0 / 60;
        scene.draw();
        SDL_GL_SwapWindow(window.window());
    });
    std::printf("bare clear-and-swap frame:      %.3f ms CPU\n", bare);
    std::printf("launcher frame:                 %.3f ms CPU (%.2fx the bare frame)\n", launcher,
                launcher / bare);
    std::printf("launcher frame, bar animating:  %.3f ms CPU (%.2fx the bare frame)\n", animated,
                animated / bare);
    return 0;
}

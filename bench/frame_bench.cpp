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

double median(std::vector<double> samples) {
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2),
                     samples.end());
    return samples[samples.size() / 2];
}

// Milliseconds of CPU time per frame of each kind: batches of the kinds take turns, so that both see the
// same load on the machine, and each figure is the median of its batches.
std::vector<double> per_frame(const std::vector<std::function<void()>>& kinds) {
    constexpr int batches = 15;
    constexpr int frames = 40;
    for (const auto& frame : kinds)
        for (int i = 0; i < frames; ++i)
            frame();
    std::vector<std::vector<double>> samples(kinds.size());
    for (int batch = 0; batch < batches; ++batch)
        for (std::size_t kind = 0; kind < kinds.size(); ++kind) {
            const double start = process_seconds();
            for (int i = 0; i < frames; ++i)
                kinds[kind]();
            samples[kind].push_back((process_seconds() - start) * 1000 / frames);
        }
    std::vector<double> medians;
    for (const auto& kind : samples)
        medians.push_back(median(kind));
    return medians;
}

} // namespace

int main() {
    constexpr int width = 800, height = 600;
    quorvel_test::GlTestWindow window(width, height);
    SDL_ShowWindow(window.window());
    SDL_GL_SetSwapInterval(0);
    rml_test::LauncherScene scene(width, height, 1);
    rml_test::CountingRenderer& renderer = scene.renderer();

    const std::vector<double> figures = per_frame({
        [&] {
            renderer.SetViewport(width, height);
            renderer.Clear();
            renderer.BeginFrame();
            renderer.EndFrame();
            SDL_GL_SwapWindow(window.window());
        },
        [&] {
            scene.draw();
            SDL_GL_SwapWindow(window.window());
        },
        // The indeterminate progress bar moves every frame, as it does while the launcher checks.
        [&] {
            scene.clock().now += 1.0 / 60;
            scene.draw();
            SDL_GL_SwapWindow(window.window());
        },
    });
    const double bare = figures[0], launcher = figures[1], animated = figures[2];
    std::printf("bare clear-and-swap frame:      %.3f ms CPU\n", bare);
    std::printf("launcher frame:                 %.3f ms CPU (%.2fx the bare frame)\n", launcher,
                launcher / bare);
    std::printf("launcher frame, bar animating:  %.3f ms CPU (%.2fx the bare frame)\n", animated,
                animated / bare);
    return 0;
}

// CPU time per frame of the launcher document at 800 x 600 (update, draw and swap through the launcher's
// renderer) against a bare clear-and-swap frame of the same window, and of the launcher with 2,000 articles
// in its news panel (all but the first few scrolled out of view) against the same with 50, measured in the
// same run with vertical synchronisation off; on an accessibility bus also the animated frame with the
// window's accessibility tree mirrored. Run on the X server named by DISPLAY; with Mesa's software
// renderer the time of its drawing threads counts too, since the process's CPU clock covers every thread.
#include "bench/bench_mode.h"
#include "tests/rml/launcher_scene.h"
#include "tests/support/gl_test_window.h"
#include "ui/accessibility/accessibility_bridge.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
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

// One kind of frame, and what sets the scene up for it before each of its batches (untimed).
struct Kind {
    std::function<void()> frame;
    std::function<void()> prepare = [] {};
};

// Milliseconds of CPU time per frame of each kind: batches of the kinds take turns, so that all see the
// same load on the machine, and each figure is the median of its batches.
std::vector<double> per_frame(const std::vector<Kind>& kinds, const quorvel_bench::BenchMode& mode) {
    const int batches = mode.rounds(15);
    const int frames = mode.smoke() ? 5 : 40;
    const int warm_up = mode.smoke() ? 1 : 5;
    std::vector<std::vector<double>> samples(kinds.size());
    for (int batch = 0; batch < batches; ++batch)
        for (std::size_t kind = 0; kind < kinds.size(); ++kind) {
            kinds[kind].prepare();
            for (int i = 0; i < (batch == 0 ? frames : warm_up); ++i)
                kinds[kind].frame();
            const double start = process_seconds();
            for (int i = 0; i < frames; ++i)
                kinds[kind].frame();
            samples[kind].push_back((process_seconds() - start) * 1000 / frames);
        }
    std::vector<double> medians;
    for (const auto& kind : samples)
        medians.push_back(median(kind));
    return medians;
}

} // namespace

int main(int argc, char** argv) {
    const quorvel_bench::BenchMode mode(argc, argv);
    constexpr int width = 800, height = 600;
    quorvel_test::GlTestWindow window(width, height);
    SDL_ShowWindow(window.window());
    SDL_GL_SetSwapInterval(0);
    rml_test::LauncherScene scene(width, height, 1);
    rml_test::CountingRenderer& renderer = scene.renderer();

    const auto launcher_frame = [&] {
        scene.draw();
        SDL_GL_SwapWindow(window.window());
    };
    // On an accessibility bus (run under dbus-run-session) the frame also brings the window's accessibility
    // tree in step with the document, as the frame loop does before it sleeps.
    const std::unique_ptr<quorvel_ui::AccessibilityBridge> accessibility =
        quorvel_ui::AccessibilityBridge::open(window.window(), "Tessaryn", [] {});
    std::vector<Kind> kinds = {
        {[&] {
            renderer.SetViewport(width, height);
            renderer.Clear();
            renderer.BeginFrame();
            renderer.EndFrame();
            SDL_GL_SwapWindow(window.window());
        }},
        {launcher_frame},
        // The indeterminate progress bar moves every frame, as it does while the launcher checks.
        {[&] {
            scene.clock().now += 1.0 / 60;
            launcher_frame();
        }},
    };
    if (accessibility)
        kinds.push_back({[&] {
            scene.clock().now += 1.0 / 60;
            launcher_frame();
            accessibility->update(scene.document());
        }});
    const std::vector<double> figures = per_frame(kinds, mode);
    // Then the news panel fills; only these two take turns with each other.
    const std::vector<double> news = per_frame(
        {
            {launcher_frame, [&] { scene.show_articles(50); }},
            {launcher_frame, [&] { scene.show_articles(2000); }},
        },
        mode);
    const double bare = figures[0], launcher = figures[1], animated = figures[2];
    const double few = news[0], many = news[1];
    std::printf("bare clear-and-swap frame:      %.3f ms CPU\n", bare);
    std::printf("launcher frame:                 %.3f ms CPU (%.2fx the bare frame)\n", launcher,
                launcher / bare);
    std::printf("launcher frame, bar animating:  %.3f ms CPU (%.2fx the bare frame)\n", animated,
                animated / bare);
    if (accessibility)
        std::printf(
            "bar animating, tree mirrored:   %.3f ms CPU (%.2fx the bare frame, %.2fx the animated one)\n",
            figures[3], figures[3] / bare, figures[3] / animated);
    else
        std::printf("bar animating, tree mirrored:   no accessibility bus (run under dbus-run-session)\n");
    std::printf("with 50 articles:               %.3f ms CPU\n", few);
    std::printf("with 2,000 articles:            %.3f ms CPU (%.2fx the frame with 50)\n", many, many / few);
    return 0;
}

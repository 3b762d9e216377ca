// The first text that needs the system's fonts, in a fresh process: the baseline reads the system's font
// list (fontconfig's configuration and cache) when that text asks for it; the other has had it read on a
// thread of its own from start-up (FontEngine::PrepareSystemFonts, as the window session starts it) and
// lays the text out 100 ms later, about when the window has opened. Each figure is the median over fresh
// processes of each kind, run in turn, and is printed with its ratio to the baseline.
#include "bench/bench_mode.h"
#include "rml/core/FontEngine.h"
#include "tests/rml/disk_files.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Chinese, Arabic, Devanagari and Thai, which the embedded faces lack.
constexpr const char* scripts_text =
    "\xE6\x96\xB0\xE7\x9A\x84 \xD9\x85\xD9\x87\xD8\xA7\xD9\x85 "
    "\xE0\xA4\x96\xE0\xA5\x87\xE0\xA4\xB2 \xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1";

// One process's figure: the milliseconds the first text with characters from the system's faces takes.
double first_text_ms(bool prepared) {
    rml_test::DiskFiles files;
    Rml::FontEngine fonts;
    if (prepared)
        fonts.PrepareSystemFonts();
    if (!fonts.LoadFontFace(files, "ui/assets/Arimo.ttf", false, 400))
        throw std::runtime_error("cannot load ui/assets/Arimo.ttf");
    const Rml::FontFaceHandle face = fonts.GetFontFaceHandle("Arimo", 400, 13);
    if (prepared)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = std::chrono::steady_clock::now();
    fonts.GetStringWidth(face, scripts_text);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double child_ms(const char* kind) {
    // The shell that popen starts is /proc/self/exe to itself: the benchmark's own path is read here.
    const std::string command = std::filesystem::read_symlink("/proc/self/exe").string() + " --child " + kind;
    FILE* child = popen(command.c_str(), "r");
    if (!child)
        throw std::runtime_error("cannot start " + command);
    double ms = -1;
    const int read = std::fscanf(child, "%lf", &ms);
    if (pclose(child) != 0 || read != 1)
        throw std::runtime_error(command + " failed");
    return ms;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const quorvel_bench::BenchMode mode(argc, argv);
    try {
        if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
            std::printf("%.4f\n", first_text_ms(std::strcmp(argv[2], "prepared") == 0));
            return 0;
        }
        std::vector<double> cold, prepared;
        for (int i = 0; i < mode.rounds(21); ++i) {
            cold.push_back(child_ms("cold"));
            prepared.push_back(child_ms("prepared"));
        }
        const double baseline = median(cold);
        const double warmed = median(prepared);
        std::printf("baseline, the first text needing the system's fonts, the font list read then: %.4f ms\n",
                    baseline);
        std::printf("the same with the font list read from start-up on a thread of its own: %.4f ms (%.2f x "
                    "baseline)\n",
                    warmed, warmed / baseline);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "system_fonts_bench: %s\n", failure.what());
        return 1;
    }
    return 0;
}

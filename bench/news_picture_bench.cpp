// Measures what one downloaded news picture costs to turn into its texture: the time and the peak memory
// above what the process held before, for hostile pictures made by the recipes of tests/ui/test_pictures.h,
// against an ordinary 2048 by 2048 JPEG measured in the same run. Prints each figure, its target and its
// ratio to that baseline.
#include "bench/bench_mode.h"
#include "tests/ui/test_pictures.h"
#include "ui/jpeg_check.h"
#include "ui/news_picture.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t download_limit = 2097152;
constexpr double target_milliseconds = 100;
constexpr double target_mebibytes = 64;

// A value of /proc/self/status in KiB, e.g. "VmHWM:".
long status_kib(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(name))
            return std::stol(line.substr(std::strlen(name)));
    return -1;
}

struct Cost {
    double milliseconds = 0;
    double mebibytes = 0;
    bool decoded = false;
};

// The peak resident size is reset before the decoding, so the peak after it is the decoding's own.
Cost measure(const std::vector<unsigned char>& picture) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = status_kib("VmRSS:");
    const auto start = Clock::now();
    const auto texture = quorvel_ui::news_picture_texture(picture);
    const auto end = Clock::now();
    const long peak = status_kib("VmHWM:");
    return {std::chrono::duration<double, std::milli>(end - start).count(),
            static_cast<double>(std::max(0L, peak - before)) / 1024.0, texture.has_value()};
}

struct Case {
    const char* name;
    std::function<std::vector<unsigned char>()> recipe;
};

} // namespace

int main(int argc, char** argv) {
    // Each case is one picture and quick already: a smoke run does the whole work.
    const quorvel_bench::BenchMode mode(argc, argv);
    const char* only = argc > 1 ? argv[1] : nullptr;
    // Large blocks always come straight from the system and go back when freed, so that what one picture
    // left behind never hides the next one's peak.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024);
    const auto ordinary = quorvel_test::jpeg_rgb(2048, 2048, [](int x, int y) {
        return quorvel_test::Pixel{static_cast<std::uint8_t>(x / 8), static_cast<std::uint8_t>(y / 8),
                                   static_cast<std::uint8_t>((x + y) / 16)};
    });
    // The first run warms the allocator and the decoder's tables up; the baseline is the better of two more.
    measure(ordinary);
    Cost baseline = measure(ordinary);
    const Cost again = measure(ordinary);
    baseline.milliseconds = std::min(baseline.milliseconds, again.milliseconds);
    std::printf("baseline: ordinary 2048x2048 JPEG (%zu bytes): %.1f ms, %.1f MiB, %s\n", ordinary.size(),
                baseline.milliseconds, baseline.mebibytes, baseline.decoded ? "decoded" : "refused");

    using quorvel_test::jpeg_empty_scans;
    using quorvel_test::png_inflating_to;
    const int scan_limit = quorvel_ui::jpeg_max_progressive_component_scans;
    // What the rows of a picture need: a filter byte and the pixels' bytes on each row.
    constexpr std::uint64_t rgba8_rows = 2048ull * (1 + 2048 * 4);
    constexpr std::uint64_t rgba16_rows = 1448ull * (1 + 1448 * 8);
    const Case cases[] = {
        {"PNG 1x1 inflating to 2 GiB", [] { return png_inflating_to(1, 1, 2ull << 30); }},
        {"PNG 2048x2048 grey inflating to 2 GiB", [] { return png_inflating_to(2048, 2048, 2ull << 30); }},
        {"PNG 1448x1448 16-bit RGBA inflating to 2 GiB",
         [] { return png_inflating_to(1448, 1448, 2ull << 30, 6, 16); }},
        {"PNG 2048x2048 RGBA with all its rows (accepted)",
         [] { return png_inflating_to(2048, 2048, rgba8_rows, 6, 8); }},
        {"PNG 1448x1448 16-bit RGBA with all its rows (accepted)",
         [] { return png_inflating_to(1448, 1448, rgba16_rows, 6, 16); }},
        {"JPEG 2048x2048 grey, 209,000 empty DC scans",
         [] { return jpeg_empty_scans(2048, 2048, 1, 209'000); }},
        {"JPEG 2048x2048 colour, 69,000 empty DC scans",
         [] { return jpeg_empty_scans(2048, 2048, 3, 69'000); }},
        {"JPEG 2048x2048 four components (refused for its coefficients)",
         [&] { return jpeg_empty_scans(2048, 2048, 4, 1); }},
        {"JPEG 2048x1536 four components, at the scan limit (accepted)",
         [&] { return jpeg_empty_scans(2048, 1536, 4, scan_limit / 4 - 1); }},
        {"JPEG 2048x2048 colour, at the scan limit (accepted)",
         [&] { return jpeg_empty_scans(2048, 2048, 3, scan_limit / 3 - 1); }},
        {"JPEG 2048x2048 grey, at the scan limit of empty AC scans (accepted)",
         [&] { return jpeg_empty_scans(2048, 2048, 1, scan_limit - 1, true); }},
    };
    for (const auto& [name, recipe] : cases) {
        if (only && !std::strstr(name, only))
            continue;
        const auto picture = recipe();
        if (picture.size() > download_limit) {
            std::printf("%s: %zu bytes, over the download limit\n", name, picture.size());
            return 1;
        }
        const Cost cost = measure(picture);
        std::printf("%s (%zu bytes): %s in %.1f ms (target %.0f, ratio %.2f), %.1f MiB above (target %.0f, "
                    "ratio %.2f)\n",
                    name, picture.size(), cost.decoded ? "decoded" : "refused", cost.milliseconds,
                    target_milliseconds, cost.milliseconds / baseline.milliseconds, cost.mebibytes,
                    target_mebibytes, cost.mebibytes / std::max(baseline.mebibytes, 0.1));
    }
    return 0;
}

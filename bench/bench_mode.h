// Whether a benchmark runs in full or as a smoke run. With `--smoke` every benchmark does the same kinds of
// work on a small input for a few rounds, in seconds, so that a broken benchmark fails where it runs (CI runs
// the smoke runs); its figures are printed but mean little. Targets are reported, never enforced.
#pragma once

#include <algorithm>
#include <cstring>

namespace quorvel_bench {

class BenchMode {
public:
    // Takes `--smoke` out of the arguments, so that a benchmark reads the rest as before.
    BenchMode(int& argc, char** argv) {
        int kept = 1;
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--smoke") == 0)
                smoke_ = true;
            else
                argv[kept++] = argv[i];
        }
        argc = kept;
        argv[argc] = nullptr;
    }

    bool smoke() const { return smoke_; }

    // How many rounds of a measurement to run: `full`, or a few in a smoke run.
    int rounds(int full) const { return smoke_ ? std::min(full, 3) : full; }

private:
    bool smoke_ = false;
};

} // namespace quorvel_bench

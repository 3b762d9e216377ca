// CPU time of the launcher window left open with nothing moving (the executable in window mode, showing
// "Begin your adventure") against a bare SDL 2 + OpenGL window that clears and swaps every 16 ms, both run
// as processes of their own on the X server named by DISPLAY, in the same run and for the same 10 s. With
// Mesa's software renderer its drawing threads count too: a process's CPU time covers every thread.
#include "bench/bench_mode.h"
#include "tests/support/child_environment.h"

#include <SDL.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// How long a window is left to settle after its start, then how long its CPU time is measured.
struct Period {
    std::chrono::seconds settle;
    std::chrono::seconds measured;
};

// The baseline: what a window costs that draws every pass of a plain 16 ms loop.
int bare_window() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 800, 600,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context)
        return 1;
    SDL_GL_SetSwapInterval(1);
    using ClearColor = void (*)(float, float, float, float);
    using Clear = void (*)(unsigned);
    const auto clear_color = reinterpret_cast<ClearColor>(SDL_GL_GetProcAddress("glClearColor"));
    const auto clear = reinterpret_cast<Clear>(SDL_GL_GetProcAddress("glClear"));
    constexpr unsigned colour_buffer = 0x4000; // GL_COLOR_BUFFER_BIT
    for (bool running = true; running;) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            running = running && event.type != SDL_QUIT;
        clear_color(0.1f, 0.05f, 0.03f, 1);
        clear(colour_buffer);
        SDL_GL_SwapWindow(window);
        SDL_Delay(16);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

// A process started with this environment changed by `changes`.
pid_t start(const std::vector<std::string>& argv, const quorvel_test::EnvironmentChanges& changes) {
    std::vector<std::string> entries = quorvel_test::child_environment(changes);
    std::vector<std::string> words(argv);
    const std::vector<char*> envp = quorvel_test::exec_vector(entries);
    const std::vector<char*> args = quorvel_test::exec_vector(words);
    pid_t child = 0;
    if (posix_spawn(&child, args[0], nullptr, nullptr, args.data(), envp.data()) != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    return child;
}

// User and system CPU seconds of a running process so far, all its threads together.
double cpu_seconds(pid_t process) {
    std::ifstream in("/proc/" + std::to_string(process) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command name, which is in parentheses and may hold spaces.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int k = 3; k <= 15 && fields >> field; ++k) {
        if (k == 14)
            user = std::stoull(field);
        if (k == 15)
            system = std::stoull(field);
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// CPU seconds the process spends in the measured period once it has settled; then it is asked to end. One
// that ended by itself meanwhile spent nothing and would read as a perfect figure, so it fails the benchmark.
double measure(pid_t process, const std::string& name, const Period& period) {
    std::this_thread::sleep_for(period.settle);
    const double before = cpu_seconds(process);
    std::this_thread::sleep_for(period.measured);
    const double spent = cpu_seconds(process) - before;
    int status = 0;
    const bool running = waitpid(process, &status, WNOHANG) == 0;
    if (running) {
        kill(process, SIGTERM);
        waitpid(process, &status, 0);
    }
    if (!running)
        throw std::runtime_error(name + " ended before it was measured");
    return spent;
}

// The release the window offers; nothing of it is fetched while the window idles.
void write_release(const std::filesystem::path& file) {
    std::ofstream(file) << R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>InstallerUrl</key><string>https://downloads.tessaryn.example/Tessaryn-1.0.pkg</string>
    <key>InstallerSha256</key><string>6d3f0a2b9c8e7d1f4a5b6c7d8e9f00112233445566778899aabbccddeeff0011</string>
    <key>InstallerBytes</key><integer>1500000000</integer>
    <key>InstalledBytes</key><integer>4000000000</integer>
</dict>
</plist>
)";
}

} // namespace

int main(int argc, char** argv) {
    const quorvel_bench::BenchMode mode(argc, argv);
    const Period period = mode.smoke() ? Period{1s, 2s} : Period{3s, 10s};
    if (argc == 2 && std::string(argv[1]) == "--bare-window")
        return bare_window();
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "idle_window_bench needs an X server in DISPLAY\n");
        return 1;
    }

    // The launcher as users start it from its bundle, in a home of its own
    // (no launcher installed, so it offers the installation) and with the website refused at once.
    char pattern[] = "/tmp/idle-window-bench-XXXXXX";
    const std::filesystem::path root = mkdtemp(pattern);
    const std::filesystem::path contents = root / "Bench.app" / "Contents";
    std::filesystem::create_directories(contents / "MacOS");
    std::filesystem::create_directories(contents / "Resources");
    std::filesystem::create_directories(root / "runtime");
    std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
    std::filesystem::copy_file(QUORVEL_BOOTSTRAP_PROGRAM, contents / "MacOS" / "QuorvelBootstrap");
    write_release(contents / "Resources" / "bootstrap.plist");
    const quorvel_test::EnvironmentChanges launcher_environment{
        {"HOME", (root / "home").string()},
        {"XDG_DATA_HOME", (root / "data-home").string()},
        {"XDG_DATA_DIRS", (root / "data-dirs").string()},
        {"XDG_CACHE_HOME", (root / "cache").string()},
        {"XDG_RUNTIME_DIR", (root / "runtime").string()},
        {"QUORVEL_TEST_CONNECT_TO", std::string(QUORVEL_WEBSITE_HOST) + ":443:127.0.0.1:1"},
    };

    double bare = 0, launcher = 0;
    try {
        bare = measure(start({argv[0], "--bare-window"}, {}), "the bare window", period);
        launcher = measure(start({(contents / "MacOS" / "QuorvelBootstrap").string()}, launcher_environment),
                           "the launcher window", period);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "idle_window_bench: %s\n", error.what());
        std::filesystem::remove_all(root);
        return 1;
    }
    std::filesystem::remove_all(root);

    const double seconds = std::chrono::duration<double>(period.measured).count();
    std::printf(
        "bare SDL 2 + OpenGL window, clear and swap every 16 ms: %.2f s CPU in %.0f s (%.1f%% of a core)\n",
        bare, seconds, 100 * bare / seconds);
    std::printf(
        "idle launcher window (Begin your adventure, nothing moving): %.2f s CPU in %.0f s (%.1f%% of a "
        "core)\n",
        launcher, seconds, 100 * launcher / seconds);
    std::printf("ratio idle launcher / bare window: %.3f (target <= 0.10)\n",
                bare > 0 ? launcher / bare : 0.0);
    return 0;
}

// The end-to-end tests' demo world and bootstrapper; pairs with demo_world.h.
#include "tests/e2e/demo_world.h"

#include "tests/e2e/x_screen.h"

#include <thread>

namespace quorvel_test {

using namespace std::chrono_literals;

// Gives each end-to-end test a folder of its own with a generated demo world, a server and a home,
// and runs the bootstrapper against them. SetUp makes the world, serve starts the server and
// records how to reach it in `environment`, and start lays out the bundle and launches it with
// that environment, so serve has to come before start. The window helpers then find a window by
// process or title, photograph it and read the button and progress bar from pixel colours.
const std::string launcher_title = "Tessaryn Launcher (demo)";

namespace {

// Red must exceed three times each other channel: (64, 21, 21) passes because 64 > 63, (64, 22,
// 22) does not. The floor of 0x40 keeps out near-black pixels such as (4, 1, 1), which the ratio
// alone would accept.
bool is_action_red(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return r >= 0x40 && r > 3 * g && r > 3 * b;
}
// Each channel may be at most 23 off: red 204 to 250, green 150 to 196, blue 59 to 105.
bool is_progress_gold(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return std::abs(r - 0xE3) < 24 && std::abs(g - 0xAD) < 24 && std::abs(b - 0x52) < 24;
}

} // namespace

void DemoWorld::SetUp() {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    folder = std::filesystem::path(QUORVEL_E2E_FOLDER) / test->name();
    world = folder / "world";
    home = folder / "home";
    // A home left by an earlier run would make installed() true too soon. Clearing here and not in
    // TearDown leaves the logs and photographs of the last run to look at.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ASSERT_EQ(run_to_end({"python3", QUORVEL_DEMO_SCRIPTS "/make_demo_world.py", "--folder", world.string(),
                          "--launcher", QUORVEL_DEMO_LAUNCHER},
                         {}, folder / "make_demo_world.log"),
              0);
}

void DemoWorld::TearDown() {
    // A launcher a failed test left open.
    XScreen screen;
    if (const auto window = screen.window_titled(launcher_title))
        screen.close(*window);
}

void DemoWorld::serve(const std::vector<std::string>& options) {
    server.emplace(world, options);
    const std::string port = std::to_string(server->port());
    environment["QUORVEL_TEST_CA_FILE"] = (world / "authority" / "ca.pem").string();
    environment["QUORVEL_TEST_CONNECT_TO"] =
        "tessaryn.example:443:127.0.0.1:" + port + ",downloads.tessaryn.example:443:127.0.0.1:" + port;
}

std::unique_ptr<ChildProcess> DemoWorld::start(const std::string& plist, std::vector<std::string> arguments) {
    const auto contents = folder / "TessarynBootstrap.app" / "Contents";
    std::filesystem::create_directories(contents / "MacOS");
    std::filesystem::create_directories(contents / "Resources");
    // A later start copies over the same file, which fails without overwrite_existing. The
    // bootstrapper before it must have ended, as Linux refuses to write to a running executable.
    std::filesystem::copy_file(QUORVEL_BOOTSTRAPPER, contents / "MacOS" / "QuorvelBootstrap",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(world / plist, contents / "Resources" / "bootstrap.plist",
                               std::filesystem::copy_options::overwrite_existing);
    const auto runtime = folder / ("runtime-" + std::to_string(++starts));
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    environment["HOME"] = home.string();
    environment["XDG_DATA_HOME"] = (home / ".local" / "share").string();
    environment["XDG_CACHE_HOME"] = (home / ".cache").string();
    environment["XDG_CONFIG_HOME"] = (home / ".config").string();
    // Nothing here creates this folder, so desktop entries installed on the machine stay out of
    // the test; if unset, the variable would default to the system's folders.
    environment["XDG_DATA_DIRS"] = (folder / "no-system-data").string();
    environment["XDG_RUNTIME_DIR"] = runtime.string();
    // The GL driver's and X libraries' memory that SDL leaves at shutdown is no leak of the program's;
    // the window session's own leaks are checked in process by its tests.
    environment["ASAN_OPTIONS"] = "detect_leaks=0";
    arguments.insert(arguments.begin(), (contents / "MacOS" / "QuorvelBootstrap").string());
    return std::make_unique<ChildProcess>(arguments, environment, folder / "bootstrapper.log");
}

std::filesystem::path DemoWorld::photos(const std::string& run) const {
    const auto path = folder / run;
    std::filesystem::create_directories(path);
    return path;
}

void DemoWorld::press_action_button(pid_t process) {
    XScreen screen;
    // The window may not exist or be drawn yet, so each try finds and photographs it anew, for at
    // least five seconds in all. In a 1000 by 700 window the search covers x from 600 and y from
    // 490.
    for (int tries = 0; tries < 100; ++tries) {
        const auto window = screen.window_of(process);
        const auto photo = window ? screen.photograph(*window) : std::nullopt;
        const Area button =
            photo ? area_of(*photo,
                            {photo->width * 6 / 10, photo->height * 7 / 10, photo->width, photo->height},
                            is_action_red)
                  : Area{};
        if (!button.empty()) {
            screen.click(*window, (button.left + button.right) / 2, (button.top + button.bottom) / 2);
            return;
        }
        std::this_thread::sleep_for(50ms);
    }
    FAIL() << "no action button to press";
}

std::size_t DemoWorld::progress_pixels(pid_t process) {
    XScreen screen;
    const auto window = screen.window_of(process);
    const auto photo = window ? screen.photograph(*window) : std::nullopt;
    if (!photo)
        return 0;
    const Area fill =
        area_of(*photo, {0, photo->height * 7 / 10, photo->width * 6 / 10, photo->height}, is_progress_gold);
    // The width of the gold area's bounding box, not a count of its pixels: gold from x = 40 up to
    // but not including 340 gives 300.
    return fill.empty() ? 0 : static_cast<std::size_t>(fill.right - fill.left);
}

void DemoWorld::expect_launcher_opened(const std::filesystem::path& photos) {
    XScreen screen;
    const auto window = screen.wait_for_window_titled(launcher_title, 30s);
    ASSERT_TRUE(window) << "the demo launcher did not open";
    std::this_thread::sleep_for(300ms);
    if (const auto photo = screen.photograph(*window))
        photo->write_png((photos / "launcher.png").string());
    screen.close(*window);
}

bool DemoWorld::installed() const {
    return std::filesystem::is_regular_file(home / "Applications" / "Tessaryn.app" / "Contents" / "MacOS" /
                                            "QuorvelLauncher") &&
           std::filesystem::is_regular_file(home / ".local" / "share" / "applications" /
                                            "com.brevant.tessaryn.launcher.desktop");
}

} // namespace quorvel_test

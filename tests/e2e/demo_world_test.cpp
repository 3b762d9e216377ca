// The bootstrapper end to end, as a player meets it: the real executable in its bundle folder, on the X
// server named by DISPLAY, in the demo world (its website and installer host on loopback, its installer
// package and launcher) with a home folder of its own. The action button is clicked through the X server, the
// window title is read as each status shows, and each state is photographed into this test's build folder.
#include "tests/e2e/demo_processes.h"
#include "tests/e2e/x_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

using namespace quorvel_test;
using namespace std::chrono_literals;

const std::string launcher_title = "Tessaryn Launcher (demo)";

bool is_action_red(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return r >= 0x40 && r > 3 * g && r > 3 * b;
}
bool is_progress_gold(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return std::abs(r - 0xE3) < 24 && std::abs(g - 0xAD) < 24 && std::abs(b - 0x52) < 24;
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Watches one bootstrapper window from X connections of its own: every distinct title in the order shown,
// polled more often than the window draws, and a photograph of each state once its frame has been drawn.
class TitleRecorder {
public:
    TitleRecorder(pid_t process, std::filesystem::path photos) : photos(std::move(photos)) {
        title_watcher = std::jthread([this, process](std::stop_token stop) { watch_titles(stop, process); });
        photographer = std::jthread([this, process](std::stop_token stop) { photograph(stop, process); });
    }

    std::vector<std::string> titles() const {
        std::lock_guard lock(mutex);
        return seen;
    }
    bool wait_for(const std::string& title, std::chrono::milliseconds limit) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (const auto shown = titles(); !shown.empty() && shown.back() == title)
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

private:
    void watch_titles(std::stop_token stop, pid_t process) {
        XScreen screen;
        while (!stop.stop_requested()) {
            const auto window = screen.window_of(process);
            if (const auto title = window ? screen.title(*window) : std::nullopt) {
                std::lock_guard lock(mutex);
                if (seen.empty() || seen.back() != *title)
                    seen.push_back(*title);
            }
            std::this_thread::sleep_for(4ms);
        }
    }

    void photograph(std::stop_token stop, pid_t process) {
        XScreen screen;
        std::size_t photographed = 0;
        while (!stop.stop_requested()) {
            const auto shown = titles();
            if (shown.size() > photographed) {
                std::this_thread::sleep_for(150ms); // the frame that shows the status
                const auto window = screen.window_of(process);
                if (const auto photo = window ? screen.photograph(*window) : std::nullopt)
                    photo->write_png(
                        (photos / (std::to_string(shown.size()) + " " + shown.back() + ".png")).string());
                photographed = shown.size();
            }
            std::this_thread::sleep_for(10ms);
        }
    }

    std::filesystem::path photos;
    mutable std::mutex mutex;
    std::vector<std::string> seen;
    std::jthread title_watcher;
    std::jthread photographer;
};

class DemoWorld : public testing::Test {
protected:
    void SetUp() override {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::path(QUORVEL_E2E_FOLDER) / test->name();
        world = folder / "world";
        home = folder / "home";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ASSERT_EQ(run_to_end({"python3", QUORVEL_DEMO_SCRIPTS "/make_demo_world.py", "--folder",
                              world.string(), "--launcher", QUORVEL_DEMO_LAUNCHER},
                             {}, folder / "make_demo_world.log"),
                  0);
    }

    void TearDown() override {
        // A launcher a failed test left open.
        XScreen screen;
        if (const auto window = screen.window_titled(launcher_title))
            screen.close(*window);
    }

    void serve(const std::vector<std::string>& options = {}) {
        server.emplace(world, options);
        const std::string port = std::to_string(server->port());
        environment["QUORVEL_TEST_CA_FILE"] = (world / "authority" / "ca.pem").string();
        environment["QUORVEL_TEST_CONNECT_TO"] =
            "tessaryn.example:443:127.0.0.1:" + port + ",downloads.tessaryn.example:443:127.0.0.1:" + port;
    }

    // The bootstrapper in its bundle folder with the configuration `plist` of the demo world, run by the demo
    // user; each start has a runtime folder of its own.
    std::unique_ptr<ChildProcess> start(const std::string& plist, std::vector<std::string> arguments = {}) {
        const auto contents = folder / "TessarynBootstrap.app" / "Contents";
        std::filesystem::create_directories(contents / "MacOS");
        std::filesystem::create_directories(contents / "Resources");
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
        environment["XDG_DATA_DIRS"] = (folder / "no-system-data").string();
        environment["XDG_RUNTIME_DIR"] = runtime.string();
        // The GL driver's and X libraries' memory that SDL leaves at shutdown is no leak of the program's;
        // the window session's own leaks are checked in process by its tests.
        environment["ASAN_OPTIONS"] = "detect_leaks=0";
        arguments.insert(arguments.begin(), (contents / "MacOS" / "QuorvelBootstrap").string());
        return std::make_unique<ChildProcess>(arguments, environment, folder / "bootstrapper.log");
    }

    std::filesystem::path photos(const std::string& run) const {
        const auto path = folder / run;
        std::filesystem::create_directories(path);
        return path;
    }

    // Clicks the action button of the bootstrapper's window: the red button in the footer's right part, once
    // a drawn frame shows it.
    void press_action_button(pid_t process) {
        XScreen screen;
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

    // The progress bar's filled part, in pixels of the footer.
    std::size_t progress_pixels(pid_t process) {
        XScreen screen;
        const auto window = screen.window_of(process);
        const auto photo = window ? screen.photograph(*window) : std::nullopt;
        if (!photo)
            return 0;
        const Area fill = area_of(*photo, {0, photo->height * 7 / 10, photo->width * 6 / 10, photo->height},
                                  is_progress_gold);
        return fill.empty() ? 0 : static_cast<std::size_t>(fill.right - fill.left);
    }

    // Waits for the demo launcher's window, photographs it and closes it.
    void expect_launcher_opened(const std::filesystem::path& photos) {
        XScreen screen;
        const auto window = screen.wait_for_window_titled(launcher_title, 30s);
        ASSERT_TRUE(window) << "the demo launcher did not open";
        std::this_thread::sleep_for(300ms);
        if (const auto photo = screen.photograph(*window))
            photo->write_png((photos / "launcher.png").string());
        screen.close(*window);
    }

    bool installed() const {
        return std::filesystem::is_regular_file(home / "Applications" / "Tessaryn.app" / "Contents" /
                                                "MacOS" / "QuorvelLauncher") &&
               std::filesystem::is_regular_file(home / ".local" / "share" / "applications" /
                                                "com.brevant.tessaryn.launcher.desktop");
    }

    std::filesystem::path folder;
    std::filesystem::path world;
    std::filesystem::path home;
    std::optional<DemoServer> server;
    std::map<std::string, std::string> environment;
    int starts = 0;
};

// Whether `wanted` occurs in `titles` in this order, other titles allowed between.
bool shown_in_order(const std::vector<std::string>& titles, const std::vector<std::string>& wanted) {
    auto next = titles.begin();
    for (const auto& title : wanted) {
        next = std::find(next, titles.end(), title);
        if (next == titles.end())
            return false;
    }
    return true;
}

std::string listed(const std::vector<std::string>& titles) {
    std::string text;
    for (const auto& title : titles)
        text += "\n  " + title;
    return text;
}

TEST_F(DemoWorld, InstallDownloadsRunsTheInstallerAndHandsOverAndTheNextStartWelcomesBack) {
    serve({"--download-seconds", "3"});
    {
        const auto bootstrapper = start("bootstrap.plist");
        TitleRecorder recorder(bootstrapper->id(), photos("first start"));
        ASSERT_TRUE(recorder.wait_for("Tessaryn - Begin your adventure", 30s)) << listed(recorder.titles());
        // The news and the server status come in beside the offer.
        for (int tries = 0; tries < 100 && count_of(server->log(), "GET /News/uploads/") < 4; ++tries)
            std::this_thread::sleep_for(50ms);
        press_action_button(bootstrapper->id());
        ASSERT_TRUE(recorder.wait_for("Tessaryn - Your adventure is on its way", 10s))
            << listed(recorder.titles());
        const std::size_t early = progress_pixels(bootstrapper->id());
        std::this_thread::sleep_for(1500ms);
        EXPECT_GT(progress_pixels(bootstrapper->id()), early) << "the progress bar does not move";
        expect_launcher_opened(photos("first start"));
        EXPECT_EQ(bootstrapper->wait(30s), 0);
        EXPECT_TRUE(shown_in_order(recorder.titles(), {"Tessaryn - Begin your adventure",
                                                       "Tessaryn - Your adventure is on its way",
                                                       "Tessaryn - Ready to install"}))
            << listed(recorder.titles());
    }
    const std::string log = server->log();
    EXPECT_EQ(count_of(log, "GET /launcher/news.asp"), 1u) << log;
    EXPECT_GE(count_of(log, "GET /launcher/server_status.asp"), 1u) << log;
    EXPECT_EQ(count_of(log, "GET /Tessaryn-demo.pkg"), 1u) << log;
    EXPECT_TRUE(installed());
    EXPECT_TRUE(std::filesystem::is_empty(home / ".cache" / "com.brevant.tessaryn.bootstrap"))
        << "the verified package is removed once installed";

    const auto found = start("bootstrap.plist", {"--find-install"});
    EXPECT_EQ(found->wait(30s), 0);

    const auto again = start("bootstrap.plist");
    TitleRecorder recorder(again->id(), photos("second start"));
    expect_launcher_opened(photos("second start"));
    EXPECT_EQ(again->wait(30s), 0);
    EXPECT_TRUE(shown_in_order(recorder.titles(), {"Tessaryn - Welcome back to Quorvel"}))
        << listed(recorder.titles());
    EXPECT_EQ(count_of(server->log(), "GET /Tessaryn-demo.pkg"), 1u) << "nothing is downloaded again";
}

TEST_F(DemoWorld, ADroppedConnectionIsContinuedInTheSameRun) {
    serve({"--download-seconds", "1", "--drop-first-download"});
    const auto bootstrapper = start("bootstrap.plist");
    TitleRecorder recorder(bootstrapper->id(), photos("run"));
    ASSERT_TRUE(recorder.wait_for("Tessaryn - Begin your adventure", 30s)) << listed(recorder.titles());
    press_action_button(bootstrapper->id());
    expect_launcher_opened(photos("run"));
    EXPECT_EQ(bootstrapper->wait(30s), 0);
    EXPECT_EQ(count_of(server->log(), "dropped the download"), 1u);
    const auto titles = recorder.titles();
    EXPECT_TRUE(shown_in_order(titles, {"Tessaryn - Begin your adventure", "Tessaryn - Your adventure is on its way",
                                        "Tessaryn - Ready to install"}))
        << listed(titles);
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "Tessaryn - Unable to continue"), 0) << listed(titles);
    EXPECT_TRUE(installed());
}

TEST_F(DemoWorld, AFailingInstallerEndsInUnableToContinueWithNothingInstalled) {
    serve({"--download-seconds", "1"});
    const auto bootstrapper = start("bootstrap-failing-installer.plist");
    TitleRecorder recorder(bootstrapper->id(), photos("run"));
    ASSERT_TRUE(recorder.wait_for("Tessaryn - Begin your adventure", 30s)) << listed(recorder.titles());
    press_action_button(bootstrapper->id());
    ASSERT_TRUE(recorder.wait_for("Tessaryn - Unable to continue", 30s)) << listed(recorder.titles());
    EXPECT_TRUE(
        shown_in_order(recorder.titles(), {"Tessaryn - Ready to install", "Tessaryn - Unable to continue"}))
        << listed(recorder.titles());
    EXPECT_FALSE(installed());

    std::this_thread::sleep_for(400ms); // for the failure's photograph
    XScreen screen;
    const auto window = screen.window_of(bootstrapper->id());
    ASSERT_TRUE(window);
    screen.close(*window);
    EXPECT_EQ(bootstrapper->wait(30s), 0);
}

} // namespace

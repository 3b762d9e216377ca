// The bootstrapper end to end, as a player meets it: the real executable in its bundle folder, on the X
// server named by DISPLAY, in the demo world (its website and installer host on loopback, its installer
// package and launcher) with a home folder of its own. The action button is clicked through the X server, the
// window title is read as each status shows, and each state is photographed into this test's build folder.
#include "tests/e2e/demo_world.h"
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

// Drives the real bootstrapper through an install, a download that is cut off and an installer
// that fails, and judges it by its window and the server's log. Each test serves the demo world,
// starts the bootstrapper and hands its process to a TitleRecorder. The recorder's two threads
// share the list of titles under a mutex: one appends changes, the other photographs them.
// Meanwhile the test waits for the newest title with wait_for and checks the history with
// shown_in_order.
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // The search resumes one character on, so overlapping matches count too: "aa" occurs twice in
    // "aaa".
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Watches one bootstrapper window from X connections of its own: every distinct title in the order shown,
// polled more often than the window draws, and a photograph of each state once its frame has been drawn.
class TitleRecorder {
public:
    // The threads start in the body, once the members they use are constructed. They hold `this`,
    // so the recorder has to stay where it is.
    TitleRecorder(pid_t process, std::filesystem::path photos) : photos(std::move(photos)) {
        title_watcher = std::jthread([this, process](std::stop_token stop) { watch_titles(stop, process); });
        photographer = std::jthread([this, process](std::stop_token stop) { photograph(stop, process); });
    }

    std::vector<std::string> titles() const {
        std::lock_guard lock(mutex);
        return seen;
    }
    // Looks at the newest title alone, every 20 ms: one that came and went between two looks is
    // missed here, though titles() may still hold it. It suits states that last; shown_in_order
    // suits passing ones.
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
                // Only changes are kept: polls of A, A, B, A leave A, B, A. A poll that finds no
                // window or no title adds nothing.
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
            // If the list grew from 1 to 3 titles since the last look, only the third is
            // photographed, under a name starting with "3". The count keeps a title that returns
            // from overwriting its earlier picture.
            if (shown.size() > photographed) {
                std::this_thread::sleep_for(150ms); // the frame that shows the status
                const auto window = screen.window_of(process);
                if (const auto photo = window ? screen.photograph(*window) : std::nullopt)
                    photo->write_png(
                        (photos / (std::to_string(shown.size()) + " " + shown.back() + ".png")).string());
                // Set even when no photograph was made, so a window that has gone is not tried
                // again until another title is recorded.
                photographed = shown.size();
            }
            std::this_thread::sleep_for(10ms);
        }
    }

    std::filesystem::path photos;
    mutable std::mutex mutex;
    std::vector<std::string> seen;
    // The threads are declared last and so destroyed first: a jthread's destructor asks its thread
    // to stop and joins it, which must happen while the mutex and the titles still exist.
    std::jthread title_watcher;
    std::jthread photographer;
};

// Whether `wanted` occurs in `titles` in this order, other titles allowed between.
bool shown_in_order(const std::vector<std::string>& titles, const std::vector<std::string>& wanted) {
    auto next = titles.begin();
    for (const auto& title : wanted) {
        // Each search starts where the one before ended: in A, X, B the list A, B is found, while
        // B, A fails because no A follows B.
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
    // Three seconds leave room for two readings of the progress bar, 1.5 seconds apart, while the
    // download still runs.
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
        // Checked in the history after the exit, since "Ready to install" may pass too quickly for
        // wait_for.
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
    // is_empty throws for a missing path, so the cache folder itself has to remain.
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
    // One server serves all three starts, so its log still counts the first run's download.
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
    // Shows that the connection really was cut; without this an ordinary download would pass the
    // test as well.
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
    // The exit code is 0 once the player closes the window, although nothing was installed.
    EXPECT_EQ(bootstrapper->wait(30s), 0);
}

} // namespace

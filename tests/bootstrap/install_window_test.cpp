// The install workflow in a real launcher window on the test's X server, against a loopback HTTPS release:
// the progress line under the detail, a dropped connection continued in the same run after the wait it shows,
// a close accepted during that wait, and the end of the session stopping a download at once while keeping
// what a later run continues.
#include "bootstrap/install_workflow.h"

#include "bootstrap/launcher_discovery.h"
#include "tests/platform/bundle_fixture.h"
#include "tests/support/file_digests.h"
#include "tests/support/time_bounds.h"
#include "tests/support/tls_test_server.h"
#include "tests/ui/session_support.h"
#include "web/test_seam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <semaphore>

namespace {

using namespace quorvel_test;
using quorvel_ui::StatusKind;
using session_test::on_main;
using session_test::shown;
using session_test::wait_until;

// The test thread runs the window's loop while a second thread, the driver, waits for what the
// window shows and acts on it. Member order matters: the server's address goes into release, and
// impl refers to window.
class InstallWindow : public testing::Test, protected UserFolders {
protected:
    InstallWindow() {
        for (const auto& [name, value] : environment())
            variables.push_back(std::make_unique<EnvironmentVariable>(name, value));
        variables.push_back(std::make_unique<EnvironmentVariable>("XDG_CACHE_HOME", cache_home.string()));
        quorvel_ui::test_seam::settings().ca_file = TestCertificates::trusted().ca_file;
    }
    ~InstallWindow() override { quorvel_ui::test_seam::settings().ca_file.clear(); }

    // An installed launcher is opened whatever the release says, so the download under test would
    // not happen.
    void SetUp() override {
        if (quorvel_bootstrap::is_installed_launcher("/Applications/Tessaryn.app"))
            GTEST_SKIP() << "a launcher is installed in /Applications on this machine";
    }

    std::int32_t run() {
        return window.run([this](quorvel_ui::Window& owner, quorvel_ui::Action action) {
            quorvel_bootstrap::handle_action(owner, action, release);
        });
    }

    // Presses the action button once the window shows `title`; returns the detail shown with it.
    std::string press_when(const std::string& title) {
        wait_until([&] { return !impl.busy && shown(impl, "status-title") == title; });
        // The detail is read and the button pressed in one call on the main thread, so no status
        // can change between the two.
        return on_main([&] {
            std::string detail = shown(impl, "status-detail");
            impl.element("play")->Click();
            return detail;
        });
    }

    // The name comes from the content's digest, so a later run for the same release looks for the
    // same file.
    std::filesystem::path package() const {
        return cache_home / "com.brevant.tessaryn.bootstrap" / ("Tessaryn-" + sha256_hex(file.body) + ".pkg");
    }

    std::filesystem::path partial() const {
        return package().parent_path() / ("." + package().filename().string() + ".part");
    }

    // An installer that installs nothing; the rest of it is never read.
    ServedFile file{"#!/bin/sh\nexit 0\n#" + std::string(300 * 1000, 'x') + "\n", "\"v1\""};
    // The body is 18 + 300000 + 1 = 300019 bytes, so half is 150009.
    std::size_t half = file.body.size() / 2;
    std::filesystem::path cache_home = root.path() / "cache";
    // The first request sends half of the file, then waits for `dropped` before it drops the connection;
    // the second, asked at once after that progress, drops before a byte, so the third waits its back-off.
    std::binary_semaphore dropped{0};
    std::atomic<int> served{0};
    TlsTestServer server{[this](const HttpRequest& request, HttpConnection& connection) {
        const std::string response = file_response(request, file);
        const int number = served++;
        if (number == 0) {
            connection.write(head_and(response, half));
            // The empty write finds out whether the client is still there, so a window that ends
            // first frees the handler instead of leaving it waiting for a release.
            while (!dropped.try_acquire_for(std::chrono::milliseconds(50)))
                if (!connection.write(""))
                    return;
            connection.drop();
            return;
        }
        if (number == 1) {
            connection.drop();
            return;
        }
        connection.write(response);
    }};
    // The installed size of 1 byte keeps the free-space check from getting in the way.
    std::optional<quorvel_bootstrap::Configuration> release = quorvel_bootstrap::Configuration{
        server.url("/Tessaryn.pkg"), sha256_hex(file.body), file.body.size(), 1};
    quorvel_ui::Window window{L"", true, L""};
    quorvel_ui::Window::Impl& impl = window.implementation();

private:
    std::vector<std::unique_ptr<EnvironmentVariable>> variables;
};

TEST_F(InstallWindow, ADroppedConnectionIsContinuedInTheSameRunAndTheWaitIsShown) {
    std::string space_line, waiting_line, percent;
    std::jthread driver([&] {
        press_when("Begin your adventure");
        wait_until([&] {
            return impl.current_kind == StatusKind::Downloading &&
                   shown(impl, "status-space").find(" of ") != std::string::npos;
        });
        space_line = on_main([&] { return shown(impl, "status-space"); });
        // Released after the progress line is saved, since the drop replaces that line.
        dropped.release();
        wait_until([&] { return shown(impl, "status-space").starts_with("Connection lost"); });
        on_main([&] {
            waiting_line = shown(impl, "status-space");
            percent = shown(impl, "progress-percent");
            return 0;
        });
        wait_until([&] { return shown(impl, "status-title") == "Installation is not finished"; });
        window.finish(0);
    });
    EXPECT_EQ(run(), 0);
    driver.join();
    // 300019 bytes is just above 0.3 MB, and the total is rounded up to 0.4.
    EXPECT_EQ(space_line.substr(space_line.find(" of ")), " of 0.4 MB");
    EXPECT_EQ(waiting_line, "Connection lost · trying again in 1 s");
    // 150009 * 100 / 300019 is 49 in integer arithmetic, a little short of 50.
    EXPECT_EQ(percent, std::to_string(half * 100 / file.body.size()) + "%") << "the bar keeps its place";
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    // The second request brought no bytes, so the third still starts at 150009.
    EXPECT_EQ(requests[2].headers.at("range"), "bytes=" + std::to_string(half) + "-");
    EXPECT_EQ(read_file(package()), file.body);
    EXPECT_FALSE(std::filesystem::exists(partial()));
}

TEST_F(InstallWindow, AWindowWaitingToTryAgainClosesAndKeepsThePartialFile) {
    bool refused_while_transferring = false;
    std::chrono::steady_clock::time_point asked;
    std::jthread driver([&] {
        press_when("Begin your adventure");
        wait_until([&] { return shown(impl, "status-space").find(" of ") != std::string::npos; });
        // During a transfer a close request is refused: running stays true. The result is recorded
        // here and checked after the join.
        refused_while_transferring = on_main([&] {
            impl.request_close();
            return impl.running;
        });
        dropped.release();
        wait_until([&] { return shown(impl, "status-space").starts_with("Connection lost"); });
        asked = std::chrono::steady_clock::now();
        on_main([&] {
            impl.request_close();
            return 0;
        });
    });
    EXPECT_EQ(run(), 0);
    // The wait shown is one second, so returning in less than that means the close cut it short
    // rather than sat it out.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, quorvel_test::scaled(std::chrono::seconds(1)));
    driver.join();
    EXPECT_TRUE(refused_while_transferring);
    // Two requests: the third, due after the wait, was not sent.
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(std::filesystem::file_size(partial()), half);
    EXPECT_FALSE(std::filesystem::exists(package()));
}

TEST_F(InstallWindow, TheSessionsEndStopsTheDownloadAndKeepsItsPartialFile) {
    std::chrono::steady_clock::time_point asked;
    std::jthread driver([&] {
        press_when("Begin your adventure");
        std::error_code error;
        // The file does not exist at first. With the error_code overload that gives the largest
        // uintmax_t instead of an exception, so the comparison is false and the wait goes on.
        wait_until([&] { return std::filesystem::file_size(partial(), error) == half; });
        asked = std::chrono::steady_clock::now();
        // finish ends the window's loop directly, unlike request_close, which is refused during a
        // transfer.
        window.finish(0);
    });
    EXPECT_EQ(run(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, quorvel_test::scaled(std::chrono::seconds(2)));
    driver.join();
    // The server's handler is held until now, so the download cannot have ended through a dropped
    // connection; it was stopped from this side.
    dropped.release();
    EXPECT_EQ(std::filesystem::file_size(partial()), half);
    EXPECT_FALSE(std::filesystem::exists(package()));
}

} // namespace

// The fixture of the end-to-end tests: a demo world of its own (made by scripts/demo/make_demo_world.py in
// this test's build folder), its server, and the bootstrapper started in its bundle folder with a home of its
// own. Pairs with demo_world.cpp.
#pragma once

#include "tests/e2e/demo_processes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvel_test {

// The demo launcher's window title.
extern const std::string launcher_title;

class DemoWorld : public testing::Test {
protected:
    void SetUp() override;
    // Closes a launcher a failed test left open.
    void TearDown() override;

    // Starts the demo server with these options; later starts reach it.
    void serve(const std::vector<std::string>& options = {});
    // The bootstrapper in its bundle folder with the configuration `plist` of the demo world, run by the demo
    // user; each start has a runtime folder of its own.
    std::unique_ptr<ChildProcess> start(const std::string& plist, std::vector<std::string> arguments = {});
    std::filesystem::path photos(const std::string& run) const;
    // Clicks the action button of the bootstrapper's window: the red button in the footer's right part, once
    // a drawn frame shows it.
    void press_action_button(pid_t process);
    // The progress bar's filled part, in pixels of the footer.
    std::size_t progress_pixels(pid_t process);
    // Waits for the demo launcher's window, photographs it and closes it.
    void expect_launcher_opened(const std::filesystem::path& photos);
    bool installed() const;

    std::filesystem::path folder;
    std::filesystem::path world;
    std::filesystem::path home;
    std::optional<DemoServer> server;
    std::map<std::string, std::string> environment;
    int starts = 0;
};

} // namespace quorvel_test

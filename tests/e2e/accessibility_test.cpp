// The bootstrapper as a screen reader's user meets it: its window read and driven over a real accessibility
// bus (at-spi2-core's, on a session bus of the test's own) by a real AT-SPI client (libatspi), in the demo
// world. The install road is walked through the accessible INSTALL button's action alone, and what the window
// announces on the way is what the client hears.
#include "tests/e2e/accessibility_client.h"
#include "tests/e2e/demo_world.h"
#include "tests/e2e/x_screen.h"
#include "tests/support/time_bounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using namespace quorvel_test;
using namespace std::chrono_literals;

// How long the window may take for what it does (start, check, download), in this build.
const auto window_work = scaled(30s);

class AccessibleWindow : public DemoWorld {
protected:
    void SetUp() override {
        DemoWorld::SetUp();
        environment["DBUS_SESSION_BUS_ADDRESS"] = AccessibilityClient::session_bus();
        environment["AT_SPI_BUS_ADDRESS"] = AccessibilityClient::accessibility_bus();
        client.emplace();
    }

    // The bootstrapper's frame once its title reads `title`.
    Accessible frame_titled(pid_t process, const std::string& title) {
        const auto application = client->application_of(process, window_work);
        if (!application)
            throw std::runtime_error("the bootstrapper is not on the accessibility bus");
        EXPECT_EQ(application->name(), "Tessaryn");
        std::optional<Accessible> frame;
        client->wait_until(
            [&] {
                const auto children = application->children();
                if (!children.empty() && children.front().name() == title)
                    frame = children.front();
                return frame.has_value();
            },
            window_work);
        if (!frame)
            throw std::runtime_error("no frame titled " + title);
        EXPECT_EQ(frame->role(), "frame");
        return *frame;
    }

    // The text of the label that reads `starting` at its start, once there is one.
    std::optional<std::string> label_starting(const Accessible& frame, const std::string& starting) {
        std::optional<std::string> found;
        client->wait_until(
            [&] {
                for (const Accessible& label : frame.all("label"))
                    if (const auto text = label.text(); text && text->starts_with(starting))
                        found = text;
                return found.has_value();
            },
            window_work);
        return found;
    }

    // The window announced `text`, as a screen reader speaks a status line wherever its focus is.
    bool announced(const std::string& text) const {
        const auto events = client->events();
        return std::any_of(events.begin(), events.end(), [&](const ReportedEvent& event) {
            return event.type == "object:announcement" && event.text == text;
        });
    }

    // The focus moves and text changes the client heard, for a failure's message.
    std::string heard() const {
        std::string listed;
        for (const ReportedEvent& event : client->events())
            if (!event.type.starts_with("object:property-change") &&
                !event.type.starts_with("object:children"))
                listed += "\n  " + event.type + " " + event.source.role() + " '" + event.source.name() +
                          "' " + std::to_string(event.detail) + " '" + event.text + "'";
        return listed;
    }

    std::optional<AccessibilityClient> client;
};

TEST_F(AccessibleWindow, TheTreeNamesWhatTheWindowShowsAndInstallsThroughTheButtonsAction) {
    serve({"--download-seconds", "3"});
    const auto bootstrapper = start("bootstrap.plist");
    const Accessible frame = frame_titled(bootstrapper->id(), "Tessaryn - Begin your adventure");

    // The news come in beside the offer: each article with its title, summary and buttons.
    std::vector<Accessible> articles;
    client->wait_until(
        [&] {
            articles = frame.all("list item");
            return articles.size() >= 4;
        },
        window_work);
    ASSERT_GE(articles.size(), 4u);
    for (const Accessible& article : articles) {
        const auto labels = article.all("label");
        ASSERT_GE(labels.size(), 2u) << article.name();
        EXPECT_EQ(labels[0].text(), article.name());
        EXPECT_FALSE(labels[1].text().value_or("").empty()) << "no summary under " << article.name();
        EXPECT_TRUE(article.find("push button", "READ MORE")) << article.name();
        EXPECT_TRUE(article.find("push button", "VIEW ON WEBSITE")) << article.name();
    }
    for (const char* name : {"Minimise", "Close", "WEBSITE", "CREATE ACCOUNT", "SUPPORT", "INSTALL"}) {
        const auto button = frame.find("push button", name);
        ASSERT_TRUE(button) << name;
        EXPECT_TRUE(button->has(ATSPI_STATE_ENABLED) && button->has(ATSPI_STATE_FOCUSABLE) &&
                    button->has(ATSPI_STATE_SHOWING))
            << name;
    }
    EXPECT_EQ(label_starting(frame, "Begin your adventure"), "Begin your adventure");
    const auto bars = frame.all("progress bar");
    ASSERT_EQ(bars.size(), 1u);

    // A reader points at things: the button lies inside the window, where it is drawn.
    const auto install = frame.find("push button", "INSTALL");
    const AtspiRect window = frame.extents();
    const AtspiRect button = install->extents();
    EXPECT_GT(button.width, 0);
    EXPECT_GT(button.height, 0);
    EXPECT_TRUE(button.x >= window.x && button.y >= window.y &&
                button.x + button.width <= window.x + window.width &&
                button.y + button.height <= window.y + window.height)
        << button.x << "," << button.y << " " << button.width << "x" << button.height << " in " << window.x
        << "," << window.y << " " << window.width << "x" << window.height;

    // Tab moves the keyboard focus from button to button, and the reader hears of it.
    XScreen screen;
    const auto shown = screen.window_of(bootstrapper->id());
    ASSERT_TRUE(shown);
    screen.press_key(*shown, "Tab");
    EXPECT_TRUE(client->wait_until(
        [&] {
            const auto events = client->events();
            return std::any_of(events.begin(), events.end(), [](const ReportedEvent& event) {
                return event.type == "object:state-changed:focused" && event.detail == 1 &&
                       event.source.role() == "push button";
            });
        },
        window_work))
        << "no focus event";

    ASSERT_TRUE(install->act());
    EXPECT_TRUE(client->wait_until([&] { return announced("Your adventure is on its way"); }, window_work))
        << heard();
    double first = -1;
    ASSERT_TRUE(client->wait_until(
        [&] {
            first = bars[0].value().value_or(0);
            return first > 0;
        },
        window_work))
        << "the progress bar shows no value";
    EXPECT_TRUE(client->wait_until([&] { return bars[0].value().value_or(0) > first; }, window_work))
        << "the progress value does not rise";

    expect_launcher_opened(photos("run"));
    EXPECT_EQ(bootstrapper->wait(30s), 0);
    EXPECT_TRUE(installed());
}

TEST_F(AccessibleWindow, AFailedDownloadCanBeReadAndRetried) {
    serve({"--download-seconds", "1"});
    const auto bootstrapper = start("bootstrap.plist");
    const Accessible frame = frame_titled(bootstrapper->id(), "Tessaryn - Begin your adventure");
    // The installer host no longer has the package.
    std::filesystem::remove(world / "downloads" / "Tessaryn-demo.pkg");
    ASSERT_TRUE(frame.find("push button", "INSTALL")->act());

    const Accessible failed = frame_titled(bootstrapper->id(), "Tessaryn - Unable to continue");
    EXPECT_EQ(label_starting(failed, "Unable to continue"), "Unable to continue");
    EXPECT_EQ(label_starting(failed, "The installer"),
              "The installer download is unavailable. Please try again later.")
        << heard();
    EXPECT_TRUE(announced("Unable to continue")) << heard();
    EXPECT_TRUE(announced("The installer download is unavailable. Please try again later."));

    const auto retry = failed.find("push button", "RETRY");
    ASSERT_TRUE(retry);
    ASSERT_TRUE(retry->act());
    frame_titled(bootstrapper->id(), "Tessaryn - Begin your adventure");
    ASSERT_TRUE(frame.find("push button", "Close")->act());
    EXPECT_EQ(bootstrapper->wait(30s), 0);
    EXPECT_FALSE(installed());
}

// Another session of the same user with an accessibility bus at the user's usual place, as a desktop, a
// benchmark run or a parallel run of these tests has: its launcher, the newest, takes over that place, and
// on the window's X server also names its bus on the root window.
class RivalAccessibilityBus {
public:
    RivalAccessibilityBus(const std::filesystem::path& folder, bool on_the_display)
        : address_file(folder / "rival-bus") {
        std::vector<std::string> command = {"env", "-u", "XDG_RUNTIME_DIR"};
        if (!on_the_display)
            command.insert(command.end(), {"-u", "DISPLAY"});
        command.insert(command.end(),
                       {"dbus-run-session", "--", "sh", "-c",
                        "dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus "
                        "org.a11y.Bus.GetAddress > \"$0.new\" && mv \"$0.new\" \"$0\"; "
                        "while [ -e \"$0\" ]; do sleep 0.1; done",
                        address_file.string()});
        process.emplace(command, std::map<std::string, std::string>{}, folder / "rival-bus.log");
    }
    ~RivalAccessibilityBus() {
        std::filesystem::remove(address_file);
        process->wait(window_work);
    }
    RivalAccessibilityBus(const RivalAccessibilityBus&) = delete;
    RivalAccessibilityBus& operator=(const RivalAccessibilityBus&) = delete;

    // Once its accessibility bus listens.
    bool listening(AccessibilityClient& client) {
        return client.wait_until([&] { return std::filesystem::exists(address_file); }, window_work);
    }

private:
    std::filesystem::path address_file;
    std::optional<ChildProcess> process;
};

TEST_F(AccessibleWindow, AnAccessibilityBusOfAnotherSessionLeavesTheWindowOnThisOne) {
    serve();
    for (const bool on_the_display : {false, true}) {
        SCOPED_TRACE(on_the_display ? "the other session on the window's X server" : "without a display");
        RivalAccessibilityBus rival(folder, on_the_display);
        ASSERT_TRUE(rival.listening(*client)) << "the other session's accessibility bus did not start";
        const auto bootstrapper = start("bootstrap.plist");
        const Accessible frame = frame_titled(bootstrapper->id(), "Tessaryn - Begin your adventure");
        ASSERT_TRUE(frame.find("push button", "Close")->act());
        EXPECT_EQ(bootstrapper->wait(30s), 0);
    }
}

// A session bus as a desktop without at-spi2-core has one: nothing on it provides an accessibility bus.
class PlainSessionBus {
public:
    explicit PlainSessionBus(const std::filesystem::path& folder) {
        const auto configuration = folder / "plain-session-bus.conf";
        std::ofstream(configuration)
            << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=/tmp</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
        const auto printed = folder / "plain-session-bus.address";
        process.emplace(std::vector<std::string>{"dbus-daemon", "--config-file=" + configuration.string(),
                                                 "--nofork", "--print-address"},
                        std::map<std::string, std::string>{}, printed);
        const auto deadline = std::chrono::steady_clock::now() + window_work;
        // Its standard error, in the same file, may say first that it could not raise its descriptor limit.
        while (address.empty() && std::chrono::steady_clock::now() < deadline) {
            std::ifstream file(printed);
            for (std::string line; address.empty() && std::getline(file, line) && !file.eof();)
                if (line.starts_with("unix:"))
                    address = line;
            std::this_thread::sleep_for(20ms);
        }
        if (address.empty())
            throw std::runtime_error("the plain session bus did not start");
    }

    std::string address;

private:
    std::optional<ChildProcess> process;
};

// Without an accessibility bus to reach, the window is the same and says nothing of it: no line of the
// accessibility libraries on standard error.
TEST_F(AccessibleWindow, WithoutAnAccessibilityBusTheWindowShowsAndStandardErrorStaysEmpty) {
    serve();
    // The GL driver says so on standard error when its shader cache has no folder to go in.
    std::filesystem::create_directories(home / ".cache");
    const PlainSessionBus plain(folder);
    const struct {
        const char* name;
        std::string session_bus, accessibility_bus;
    } cases[] = {
        {"a session bus with no accessibility bus on it", plain.address, ""},
        {"an accessibility bus address where nothing listens", "",
         "unix:path=/tmp/quorvel-no-accessibility-bus-" + std::to_string(getpid())},
    };
    XScreen screen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        environment["DBUS_SESSION_BUS_ADDRESS"] = c.session_bus;
        environment["AT_SPI_BUS_ADDRESS"] = c.accessibility_bus;
        const auto bootstrapper = start("bootstrap.plist");
        std::optional<unsigned long> window;
        ASSERT_TRUE(client->wait_until(
            [&] {
                window = screen.window_of(bootstrapper->id());
                return window && screen.title(*window) == "Tessaryn - Begin your adventure";
            },
            window_work))
            << "the window did not offer the installation";
        screen.close(*window);
        EXPECT_EQ(bootstrapper->wait(30s), 0);
        std::ostringstream written;
        written << std::ifstream(folder / "bootstrapper.log").rdbuf();
        EXPECT_EQ(written.str(), "");
    }
}

} // namespace

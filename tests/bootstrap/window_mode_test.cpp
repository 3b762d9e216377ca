// Window mode of the executable as a real process on the test's X server, from start to end: no display,
// a Wayland session (weston), the terminal's signals while idle, downloading and installing, and a second
// start while one runs. The installer comes from an HTTPS server on loopback; the INSTALL button is pressed
// with the X server's XTest extension, and the windows are found by the process that made them.
#include "tests/platform/bundle_fixture.h"
#include "tests/rml/headless_engine.h"
#include "tests/rml/launcher_files.h"
#include "tests/support/child_environment.h"
#include "tests/support/file_digests.h"
#include "tests/support/test_compositor.h"
#include "tests/support/tls_test_server.h"

#include "official_website.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

// Last: Xlib's macros (None, Status) would rename what the headers above declare.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

using namespace quorvel_test;
using namespace std::chrono_literals;

const std::string no_display = "Cannot open the launcher window: no display is available.\n";
const std::string offered = "Tessaryn - Begin your adventure";
const std::string downloading = "Tessaryn - Your adventure is on its way";
const std::string installing = "Tessaryn - Ready to install";

// Polls `condition` every 20 ms until it holds or `limit` has passed; true when it held.
template <typename Condition> bool within(std::chrono::milliseconds limit, Condition condition) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A started process, killed and reaped at the end if it is still running.
class Child {
public:
    Child(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
          std::vector<std::string> environment, const std::filesystem::path& output) {
        std::vector<std::string> words{executable.string()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        const std::vector<char*> argv = exec_vector(words);
        const std::vector<char*> envp = exec_vector(environment);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (output.string() + ".out").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (output.string() + ".err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0)
            throw std::runtime_error("cannot start " + executable.string());
        out_file = output.string() + ".out";
        err_file = output.string() + ".err";
    }
    ~Child() {
        if (!status) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The exit status, or minus the signal's number for a process that a signal ended, once it ended
    // within `limit`.
    std::optional<int> wait_for(std::chrono::milliseconds limit) {
        within(limit, [&] {
            int raw = 0;
            if (!status && waitpid(pid, &raw, WNOHANG) == pid)
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
            return status.has_value();
        });
        return status;
    }
    std::string out() const { return read_file(out_file); }
    std::string err() const { return read_file(err_file); }

    pid_t pid = 0;

private:
    std::optional<int> status;
    std::filesystem::path out_file, err_file;
};

// The test's own connection to the X server named by DISPLAY.
class XServer {
public:
    XServer() : display(XOpenDisplay(nullptr)) {
        if (!display)
            throw std::runtime_error("no X server");
        // Other tests' windows come and go while the tree is read; a window gone meanwhile is skipped.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~XServer() { XCloseDisplay(display); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // The top-level window that process `pid` made (SDL names its process on it), once it shows `title`.
    std::optional<::Window> window_titled(pid_t pid, const std::string& title) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
            return std::nullopt;
        std::optional<::Window> found;
        for (unsigned int k = 0; k < count && !found; ++k)
            if (property(children[k], "_NET_WM_PID", XA_CARDINAL) == std::to_string(pid) &&
                property(children[k], "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False)) == title)
                found = children[k];
        XFree(children);
        return found;
    }
    std::optional<::Window> wait_for_window(pid_t pid, const std::string& title) {
        std::optional<::Window> found;
        within(30s, [&] { return (found = window_titled(pid, title)).has_value(); });
        return found;
    }

    // Raises `window` and clicks at a point given in its own coordinates.
    void click(::Window window, int x, int y) {
        XRaiseWindow(display, window);
        int root_x = 0, root_y = 0;
        ::Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &root_x, &root_y, &child);
        XTestFakeMotionEvent(display, -1, root_x, root_y, CurrentTime);
        XTestFakeButtonEvent(display, Button1, True, CurrentTime);
        XTestFakeButtonEvent(display, Button1, False, CurrentTime);
        XSync(display, False);
    }

    // A plain mapped window over the whole screen, on top of every window so far.
    ::Window cover() {
        const int screen = DefaultScreen(display);
        const ::Window made =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, DisplayWidth(display, screen),
                                DisplayHeight(display, screen), 0, 0, 0);
        XMapRaised(display, made);
        XSync(display, False);
        return made;
    }

    // True when `upper` lies above `lower` in the root window's stacking order.
    bool above(::Window upper, ::Window lower) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
        int upper_at = -1, lower_at = -1;
        for (unsigned int k = 0; k < count; ++k) {
            if (children[k] == upper)
                upper_at = static_cast<int>(k);
            if (children[k] == lower)
                lower_at = static_cast<int>(k);
        }
        XFree(children);
        return upper_at > lower_at && lower_at >= 0;
    }

private:
    // A property as text: UTF-8 strings as they are, a cardinal in decimal; empty when missing.
    std::string property(::Window window, const char* name, Atom type) {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, type,
                               &actual, &format, &count, &remaining, &data) != Success ||
            !data)
            return {};
        std::string text = type == XA_CARDINAL && count == 1
                               ? std::to_string(*reinterpret_cast<unsigned long*>(data))
                               : std::string(reinterpret_cast<const char*>(data), count);
        XFree(data);
        return text;
    }

    Display* display;
};

// Where the action button's centre lies in a window of that pixel size at dp ratio 1, with the footer of a
// ready-to-install status.
std::pair<int, int> action_button_centre(int width, int height) {
    const auto folder = rml_test::make_temporary_folder("window-mode-layout");
    rml_test::copy_launcher_files(folder);
    std::pair<int, int> centre;
    {
        rml_test::HeadlessEngine engine(folder);
        Rml::ElementDocument& document = engine.load("ui/launcher.rml", {width, height}, 1);
        Rml::Element* space = document.GetElementById("status-space");
        space->SetInnerRML("Download: about 0.1 GB.");
        space->SetProperty("display", "block");
        document.GetContext()->Update();
        const Rml::LayoutBox& box = document.GetElementById("play")->GetLayoutBox();
        centre = {static_cast<int>(box.position.x + box.size.x / 2),
                  static_cast<int>(box.position.y + box.size.y / 2)};
    }
    std::filesystem::remove_all(folder);
    return centre;
}

// The executable in a bundle of its own whose bootstrap.plist offers an installer from the loopback
// server, with the user's folders, the runtime folder and the test authority all inside a temporary folder.
class WindowMode : public testing::Test, protected UserFolders {
protected:
    void SetUp() override {
        std::filesystem::create_directories(contents / "MacOS");
        std::filesystem::copy_file(QUORVEL_BOOTSTRAP_EXECUTABLE, executable);
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    }

    void offer_installer(const std::string& path, const std::string& body) {
        write_plist(contents / "Resources" / "bootstrap.plist",
                    {{"InstallerUrl", server.url(path)},
                     {"InstallerSha256", sha256_hex(body)},
                     {"InstallerBytes", std::uint64_t{body.size()}},
                     {"InstalledBytes", std::uint64_t{1'000'000}}},
                    PlistEncoding::Xml);
    }

    // This process's environment with the test's folders in place of the user's, changed by `changes`
    // (a value of none removes the variable).
    std::vector<std::string> environment(const EnvironmentChanges& changes = {}) const {
        EnvironmentChanges variables;
        for (const auto& [name, value] : UserFolders::environment())
            variables.emplace_back(name, value);
        variables.emplace_back("XDG_CACHE_HOME", (root.path() / "cache").string());
        variables.emplace_back("XDG_RUNTIME_DIR", runtime.string());
        variables.emplace_back("QUORVEL_TEST_CA_FILE", TestCertificates::trusted().ca_file);
        // The website's requests are refused at once by a closed port.
        variables.emplace_back("QUORVEL_TEST_CONNECT_TO",
                               std::string(quorvel_ui::official_website_host) + ":443:127.0.0.1:1");
        // The GL driver's libraries, unloaded at shutdown, would read as leaks; the window session's own
        // leaks are checked in process by its tests.
        variables.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
        variables.insert(variables.end(), changes.begin(), changes.end());
        return child_environment(variables);
    }

    std::unique_ptr<Child> start(const std::vector<std::string>& arguments = {},
                                 const EnvironmentChanges& changes = {}) {
        return std::make_unique<Child>(executable, arguments, environment(changes),
                                       root.path() / ("run" + std::to_string(++runs)));
    }

    // Presses INSTALL in the window of `child` until it shows `title`.
    bool press_install(XServer& x, const Child& child, const std::string& title) {
        const auto window = x.wait_for_window(child.pid, offered);
        if (!window)
            return false;
        const auto [cx, cy] = action_button_centre(800, 600);
        // Another test's window may lie over this one for a moment; a press that missed is repeated.
        for (int attempt = 0; attempt < 5; ++attempt) {
            x.click(*window, cx, cy);
            if (within(3s, [&] { return x.window_titled(child.pid, title).has_value(); }))
                return true;
        }
        return false;
    }

    std::filesystem::path contents = root.path() / "Bootstrap.app" / "Contents";
    std::filesystem::path executable = contents / "MacOS" / "QuorvelBootstrap";
    std::filesystem::path runtime = root.path() / "runtime";
    std::filesystem::path marker = root.path() / "installer-finished";
    // An installer that takes a while and leaves a mark when it has finished.
    std::string installer = "#!/bin/sh\nsleep 2\ntouch '" + marker.string() + "'\n";
    TlsTestServer server{[this](const HttpRequest& request, HttpConnection& connection) {
        if (request.target == "/stalling.pkg") {
            // Half the package, then nothing until the test ends.
            const std::string response = http_response(200, installer);
            connection.write(response.substr(0, response.size() - installer.size() / 2));
            connection.wait_for_stop(60s);
        } else {
            connection.write(http_response(200, installer));
        }
    }};
    int runs = 0;
};

TEST_F(WindowMode, WithoutADisplayItEndsAtOnceWithAClearMessage) {
    const std::vector<EnvironmentChanges> cases{
        {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}},
        {{"DISPLAY", ":4242"}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}},
        {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", ""}},
        // No session folder either: the window system's libraries say so in lines of their own, which stay
        // off standard error.
        {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"XDG_RUNTIME_DIR", std::nullopt}},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(k);
        const auto child = start({}, cases[k]);
        EXPECT_EQ(child->wait_for(20s), 1);
        EXPECT_EQ(child->err(), no_display);
        EXPECT_EQ(child->out(), "");
    }
}

// On Wayland SDL would load libdecor, which prints where it looks for its plug-ins, and SDL and libwayland
// log lines of their own: none of it reaches standard error, whether SDL chose Wayland itself (no X display)
// or was asked for it beside one.
TEST_F(WindowMode, OnWaylandNothingOfTheWindowSystemReachesStandardError) {
    offer_installer("/Tessaryn.pkg", installer);
    const TestCompositor weston(TestCompositor::Weston{});
    const std::string socket = weston.wayland_socket().string();
    const std::vector<EnvironmentChanges> cases{
        {{"WAYLAND_DISPLAY", socket}, {"DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}},
        {{"WAYLAND_DISPLAY", socket}, {"SDL_VIDEODRIVER", "wayland"}},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(k);
        // weston logs every request it receives: the window is up once it names itself by the offer.
        const std::size_t earlier = weston.log().size();
        const auto child = start({}, cases[k]);
        ASSERT_TRUE(within(30s, [&] {
            return weston.log().find("set_title(\"" + offered + "\")", earlier) != std::string::npos;
        }));
        kill(child->pid, SIGTERM);
        EXPECT_EQ(child->wait_for(2s), 128 + SIGTERM);
        EXPECT_EQ(child->err(), "");
        EXPECT_EQ(child->out(), "");
    }
}

TEST_F(WindowMode, SignalsEndItPromptlyEvenWhileBusy) {
    struct Case {
        std::string package;
        std::string shown; // the window's title when the signal is sent
        int signal;
    };
    const std::vector<Case> cases{
        {"/Tessaryn.pkg", offered, SIGHUP},
        {"/stalling.pkg", downloading, SIGTERM},
        {"/Tessaryn.pkg", installing, SIGINT},
    };
    XServer x;
    for (const auto& [package, shown, signal] : cases) {
        SCOPED_TRACE(shown);
        offer_installer(package, installer);
        const auto child = start();
        if (shown == offered)
            ASSERT_TRUE(x.wait_for_window(child->pid, offered));
        else
            ASSERT_TRUE(press_install(x, *child, shown));
        kill(child->pid, signal);
        // Ended by itself, with the status a shell shows for the signal.
        EXPECT_EQ(child->wait_for(2s), 128 + signal);
        EXPECT_EQ(child->err(), "");
    }
    // The installer that was running when its window ended went on to its own end.
    EXPECT_TRUE(within(20s, [&] { return std::filesystem::exists(marker); }));
}

TEST_F(WindowMode, ASecondStartBringsTheRunningWindowForward) {
    offer_installer("/Tessaryn.pkg", installer);
    XServer x;
    auto first = start();
    const auto window = x.wait_for_window(first->pid, offered);
    ASSERT_TRUE(window);
    const ::Window cover = x.cover();
    ASSERT_TRUE(x.above(cover, *window));

    const auto second = start();
    EXPECT_EQ(second->wait_for(20s), 0);
    EXPECT_EQ(second->out(), "");
    EXPECT_EQ(second->err(), "");
    EXPECT_TRUE(within(10s, [&] { return x.above(*window, cover); }));

    // The command-line modes run as ever beside it.
    const auto version = start({"--version"});
    EXPECT_EQ(version->wait_for(20s), 0);
    EXPECT_EQ(version->out(), "Tessaryn macOS bootstrapper\n");

    // However the first ends, the next start opens a window of its own.
    kill(first->pid, SIGKILL);
    EXPECT_EQ(first->wait_for(20s), -SIGKILL);
    const auto next = start();
    EXPECT_TRUE(x.wait_for_window(next->pid, offered));
    EXPECT_FALSE(next->wait_for(0ms));
}

} // namespace

// Starting and stopping the compositors of test_compositor.h, and reading the X screen they draw on.
#include "tests/support/test_compositor.h"

#include "tests/support/time_bounds.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iomanip>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Last: Xlib's macros (None, Status) would rename what the headers above declare.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace quorvel_test {
namespace {

// Runs a real compositor on a private X screen and reads back the pixels it paints. Both
// constructors choose a desktop colour and a command line, then call start(), which spawns the
// process and polls the screen until that colour shows; desktop_colour must therefore be set
// first. The private folder holds the log and, for weston, the configuration and socket. On
// teardown the compositor stops while its X server still runs, because x_server is the first
// member and so is destroyed last.
constexpr const char* weston_socket = "wayland-test";

std::filesystem::path private_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-compositor-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("Cannot make the compositor's folder.");
    return pattern;
}

} // namespace

// Opens a connection of its own on each call and copies the root window's visible content, windows
// included. If the display cannot be opened or the image cannot be fetched, the sizes stay zero
// and `pixels` empty, so callers must test for that before using at().
ScreenPicture screen_of(const std::string& name) {
    ScreenPicture picture;
    Display* display = XOpenDisplay(name.c_str());
    if (!display)
        return picture;
    const ::Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    if (XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap)) {
        picture.width = attributes.width;
        picture.height = attributes.height;
        picture.pixels.reserve(static_cast<std::size_t>(picture.width) * picture.height);
        // Row by row, the order at() indexes, keeping the low 24 bits so that padding bits cannot
        // spoil a colour comparison.
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                picture.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xffffff));
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return picture;
}

// The output size is in logical pixels, so the X screen is multiplied up: 840 by 640 at scale 2
// needs 1680 by 1280.
TestCompositor::TestCompositor(Weston output)
    : x_server(output.width * output.scale, output.height * output.scale, output.dpi),
      folder(private_folder()) {
    const std::filesystem::path runtime = wayland_socket().parent_path();
    std::filesystem::create_directory(runtime);
    // Owner-only access is what the XDG specification demands of a runtime directory.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const std::filesystem::path configuration = folder / "weston.ini";
    // The padding to six digits matters: 0x0000ff is written as 0xff0000ff, with the leading ff as
    // alpha, where unpadded it would be 0xffff. The temporary stream closes with this statement,
    // so weston finds a complete file.
    std::ofstream(configuration) << "[core]\nidle-time=0\n"
                                 << "[shell]\nbackground-color=0xff" << std::hex << std::setw(6)
                                 << std::setfill('0') << weston_desktop
                                 << "\npanel-position=none\nlocking=false\nanimation=none\n"
                                    "startup-animation=none\nclose-animation=none\nfocus-animation=none\n";
    desktop_colour = weston_desktop;
    // WAYLAND_DEBUG makes the server side print its messages to stderr, which start() sends to the
    // log file.
    start({"weston", "--backend=x11-backend.so", "--use-pixman", std::string("--socket=") + weston_socket,
           "--width=" + std::to_string(output.width), "--height=" + std::to_string(output.height),
           "--scale=" + std::to_string(output.scale), "--config=" + configuration.string()},
          {{"XDG_RUNTIME_DIR", runtime.string()}, {"WAYLAND_DEBUG", "server"}});
    // Set only after start() returns, so a failed start leaves these two variables of the process
    // alone.
    wayland_display.emplace("WAYLAND_DISPLAY", weston_socket);
    runtime_folder.emplace("XDG_RUNTIME_DIR", runtime.string());
}

TestCompositor::TestCompositor(Picom) : x_server(1024, 768), folder(private_folder()) {
    // Without a wallpaper picom paints the desktop in a grey of its own instead of the X server's white.
    desktop_colour = 0x808080;
    // An empty configuration keeps the settings of whoever runs the tests out of the result.
    start({"picom", "--backend", "xrender", "--config", "/dev/null"}, {});
}

TestCompositor::~TestCompositor() {
    // Waiting for the exit before removing the folder ensures the compositor is no longer writing
    // there.
    kill(compositor, SIGTERM);
    waitpid(compositor, nullptr, 0);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void TestCompositor::start(const std::vector<std::string>& arguments, const EnvironmentChanges& changes) {
    EnvironmentChanges variables{{"DISPLAY", x_server.display()}};
    variables.insert(variables.end(), changes.begin(), changes.end());
    std::vector<std::string> environment = child_environment(variables);
    std::vector<std::string> words = arguments;
    const std::vector<char*> argv = exec_vector(words);
    const std::vector<char*> envp = exec_vector(environment);
    const std::string output = (folder / "compositor.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // Must follow the opening of stdout: stderr then shares its file offset, and the two streams
    // do not overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const int error = posix_spawnp(&compositor, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The destructor does not run when a constructor throws, so the folder is removed by hand on
    // both failure paths; the X server is stopped by its own member's destructor.
    if (error != 0) {
        std::filesystem::remove_all(folder);
        throw std::runtime_error("Cannot start " + arguments[0] + ".");
    }
    // At work once the desktop it paints shows in the screen's far corner.
    const auto end = std::chrono::steady_clock::now() + scaled(std::chrono::seconds(20));
    for (;;) {
        // The X server's root starts out white, so blue or grey in the last pixel, (1023, 767) for
        // picom, shows that the compositor has painted.
        const ScreenPicture shown = screen();
        if (!shown.pixels.empty() && shown.at(shown.width - 1, shown.height - 1) == desktop_colour)
            return;
        if (waitpid(compositor, nullptr, WNOHANG) == compositor || std::chrono::steady_clock::now() >= end) {
            // Read before the folder goes, since the log lives in it and is the explanation the
            // exception carries.
            const std::string written = log();
            kill(compositor, SIGKILL);
            waitpid(compositor, nullptr, 0);
            std::filesystem::remove_all(folder);
            throw std::runtime_error(arguments[0] + " did not start:\n" + written);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::filesystem::path TestCompositor::wayland_socket() const {
    return folder / "runtime" / weston_socket;
}

// Reads the file afresh, so a running compositor's log is returned as far as it has been written;
// a file that cannot be opened gives an empty string.
std::string TestCompositor::log() const {
    std::ifstream file(folder / "compositor.log");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace quorvel_test

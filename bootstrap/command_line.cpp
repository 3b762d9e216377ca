// Mode selection by exact argument count and text, the three command-line modes and window mode, all under
// one catch-all that turns a failure into its message on standard error; pairs with command_line.h.
#include "bootstrap/command_line.h"

#include "bootstrap/configuration.h"
#include "bootstrap/install_workflow.h"
#include "bootstrap/launcher_discovery.h"
#include "official_website.h"
#include "platform/paths.h"
#include "platform/single_instance.h"
#include "platform/stop_signals.h"
#include "ui/utf8.h"
#include "ui/window.h"
#include "web/installer_download.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace quorvel_bootstrap {

namespace {

constexpr int status_not_found = 3;
// How long a signalled window mode may take to end in order before the process ends regardless.
constexpr auto stop_grace = std::chrono::milliseconds(1000);

// Read the way strtoull reads base 10: leading white space and a sign accepted, stopping at the first
// non-digit; nothing read, or a value beyond 64 bits, is an error. The range is download's to enforce.
std::uint64_t parse_byte_count(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (end == text.c_str())
        throw std::runtime_error("The expected size in bytes must start with a decimal number.");
    if (errno == ERANGE)
        throw std::runtime_error("The expected size in bytes does not fit in 64 bits.");
    return value;
}

void print_line(std::string_view text) {
    std::cout << text << '\n' << std::flush;
    // A line that never arrived must not end in a success status.
    if (!std::cout)
        throw std::runtime_error("Cannot write to standard output.");
}

// The signal that asked verify mode to end, 0 while none has; a signal handler can only leave a note.
std::atomic<int> stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void note_stop_signal(int number) {
    stop_signal.store(number);
}

// While verify mode downloads, an interrupt, a termination request or a hang-up stops the download, which
// keeps what resuming needs; the process then ends by that signal's default action, as shells expect.
class StopSignals {
public:
    StopSignals() {
        struct sigaction action {};
        action.sa_handler = &note_stop_signal;
        sigemptyset(&action.sa_mask);
        // A signal ignored from the start stays ignored (nohup, a background job of a script).
        for (std::size_t i = 0; i < std::size(numbers); ++i)
            if (sigaction(numbers[i], nullptr, &previous[i]) == 0 && previous[i].sa_handler != SIG_IGN)
                sigaction(numbers[i], &action, nullptr);
    }
    ~StopSignals() {
        for (std::size_t i = 0; i < std::size(numbers); ++i)
            sigaction(numbers[i], &previous[i], nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    [[noreturn]] static void end_by(int number) {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(number, &action, nullptr);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, number);
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        std::raise(number);
        std::_Exit(1);
    }

private:
    static constexpr int numbers[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction previous[std::size(numbers)]{};
};

// One line of progress on standard error while it is a terminal, rewritten in place and erased at the end;
// standard output and the messages stay as they are.
class TerminalProgress {
public:
    TerminalProgress() : terminal(::isatty(STDERR_FILENO) == 1) {}
    ~TerminalProgress() { erase(); }
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    bool active() const { return terminal; }

    void show(std::int32_t percent, const std::wstring& line) {
        std::wstring text = std::to_wstring(percent) + L"% \u00b7 " + line;
        winsize size{};
        // A line longer than the terminal would wrap, and the carriage return could not take it back.
        if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 && text.size() >= size.ws_col)
            text.resize(size.ws_col - 1u);
        write_all("\r" + quorvel_ui::to_utf8(text) + "\x1b[K");
        shown = true;
    }

    void erase() {
        if (shown)
            write_all("\r\x1b[K");
        shown = false;
    }

private:
    static void write_all(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t written = ::write(STDERR_FILENO, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return;
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
    }

    bool terminal;
    bool shown = false;
};

void verify_download(const std::vector<std::string>& arguments) {
    for (const auto& argument : arguments) {
        try {
            quorvel_ui::from_utf8(argument);
        } catch (const std::range_error&) {
            throw std::runtime_error("Every argument must be valid UTF-8 text.");
        }
    }
    const std::string address = https(arguments[0]);
    const std::uint64_t bytes = parse_byte_count(arguments[2]);
    if (arguments[3].empty())
        throw std::runtime_error("The destination must not be empty.");
    const auto destination = std::filesystem::absolute(arguments[3]);
    {
        const StopSignals signals;
        TerminalProgress progress;
        DownloadHooks hooks{[] { return stop_signal.load() != 0; }, {}};
        if (progress.active())
            hooks.progress = [&progress](std::int32_t percent, const std::wstring& line) {
                progress.show(percent, line);
            };
        try {
            download(address, arguments[1], bytes, destination, nullptr, hooks);
        } catch (const std::exception&) {
            progress.erase();
            if (const int number = stop_signal.load())
                StopSignals::end_by(number);
            throw;
        }
    }
    print_line("Download integrity verified.");
}

int find_install() {
    const auto launcher = installed_launcher();
    if (!launcher)
        return status_not_found;
    print_line(launcher->string());
    return 0;
}

// A second start while the user's window runs brings that window to the front instead. Ctrl-C, a kill or
// a logout ends the window even while it is busy, with the status a shell expects for the signal; an
// installer that is running goes on by itself.
int open_window() {
    // Built first so that it outlives the threads that call it.
    quorvel_ui::Window window(L"", true, quorvel_ui::DefaultNewsUrl);
    quorvel_ui::SingleInstance instance;
    if (!instance.first()) {
        instance.ask_first_to_come_forward();
        return 0;
    }
    const auto resources = quorvel_ui::resources_folder();
    const std::optional<Configuration> configuration =
        resources.empty() ? std::nullopt : read_configuration(resources / "bootstrap.plist");
    instance.serve([&window] { window.bring_to_front(); });
    const quorvel_ui::StopSignals signals(
        [&window](int signal) { window.stop(quorvel_ui::StopSignals::status_for(signal)); }, stop_grace);
    return window.run([configuration](quorvel_ui::Window& owner, quorvel_ui::Action action) {
        handle_action(owner, action, configuration);
    });
}

#ifdef QUORVEL_DEMO_BUILD
// A demo build trusts the demo world's certificate authority and reaches its loopback servers; it says so.
constexpr const char* banner = "Tessaryn macOS bootstrapper (demo build)";
#else
constexpr const char* banner = "Tessaryn macOS bootstrapper";
#endif

int run_mode(const std::vector<std::string>& arguments) {
    if (arguments.empty())
        return open_window();
    if (arguments.size() == 5 && arguments[0] == "--verify-download") {
        verify_download({arguments.begin() + 1, arguments.end()});
        return 0;
    }
    if (arguments.size() == 1 && arguments[0] == "--version") {
        print_line(banner);
        return 0;
    }
    if (arguments.size() == 1 && arguments[0] == "--find-install")
        return find_install();
    throw std::runtime_error(
        "Usage: QuorvelBootstrap [--version | --verify-download <https-url> <sha256> <bytes> <destination>]");
}

} // namespace

int run_bootstrapper(int argc, char** argv) {
    try {
        return run_mode(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << '\n' << std::flush;
        return 1;
    }
}

} // namespace quorvel_bootstrap

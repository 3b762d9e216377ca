// Mode selection by exact argument count and text, the three command-line modes and window mode, all under
// one catch-all that turns a failure into its message on standard error; pairs with command_line.h.
#include "bootstrap/command_line.h"

#include "bootstrap/configuration.h"
#include "bootstrap/install_workflow.h"
#include "bootstrap/launcher_discovery.h"
#include "official_website.h"
#include "platform/paths.h"
#include "ui/utf8.h"
#include "ui/window.h"
#include "web/installer_download.h"

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_bootstrap {

namespace {

constexpr int status_not_found = 3;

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
    download(address, arguments[1], bytes, destination, nullptr);
    print_line("Download integrity verified.");
}

int find_install() {
    const auto launcher = installed_launcher();
    if (!launcher)
        return status_not_found;
    print_line(launcher->string());
    return 0;
}

int open_window() {
    const auto resources = quorvel_ui::resources_folder();
    const std::optional<Configuration> configuration =
        resources.empty() ? std::nullopt : read_configuration(resources / "bootstrap.plist");
    quorvel_ui::Window window(L"", true, quorvel_ui::DefaultNewsUrl);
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

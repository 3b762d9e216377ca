// The installation folder chooser on Linux: zenity's folder selection, started directly (never through a
// shell) and read from its standard output; pairs with platform/window_services.h. The desktop portal's
// chooser would need a D-Bus binding, which this program does not carry.
#include "platform/window_services.h"

#include "platform/processes.h"
#include "ui/utf8.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace quorvel_ui {

namespace {

// A path is at most a few kilobytes; anything longer is not a folder name.
constexpr std::size_t longest_answer = 65536;

// The first executable regular file of that name in the folders of PATH; empty entries (the current folder)
// are skipped, so that no program is picked up from wherever the launcher was started.
std::optional<std::filesystem::path> find_on_path(std::string_view program) {
    const char* variable = std::getenv("PATH");
    if (!variable)
        return std::nullopt;
    std::string_view folders(variable);
    while (true) {
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        if (!folder.empty()) {
            std::filesystem::path candidate = std::filesystem::path(folder) / program;
            std::error_code error;
            if (std::filesystem::is_regular_file(candidate, error) && access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (colon == std::string_view::npos)
            return std::nullopt;
        folders.remove_prefix(colon + 1);
    }
}

} // namespace

std::wstring choose_install_folder(SDL_Window*, const std::wstring& current) {
    std::vector<std::string> arguments = {"zenity", "--file-selection", "--directory"};
    // The trailing slash makes zenity open inside the folder rather than select it in its parent.
    if (!current.empty())
        arguments.push_back("--filename=" + to_utf8(current) + "/");
    const std::optional<std::filesystem::path> zenity = find_on_path("zenity");
    if (!zenity)
        return {};
    std::optional<std::string> answer = run_and_read(*zenity, std::move(arguments), longest_answer);
    if (!answer)
        return {};
    if (answer->ends_with('\n'))
        answer->pop_back();
    return from_utf8(*answer);
}

} // namespace quorvel_ui

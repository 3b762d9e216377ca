// The installation folder chooser on Linux: zenity's folder selection, started directly (never through a
// shell) and read from its standard output; pairs with platform/window_services.h. The desktop portal's
// chooser would need a D-Bus binding, which this program does not carry.
#include "platform/window_services.h"

#include "platform/linux/program_search.h"
#include "platform/processes.h"
#include "ui/utf8.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace quorvel_ui {

namespace {

// A path is at most a few kilobytes; anything longer is not a folder name.
constexpr std::size_t longest_answer = 65536;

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

// A walk over the folders of PATH; pairs with program_search.h.
#include "platform/linux/program_search.h"

#include <cstdlib>
#include <unistd.h>

namespace quorvel_ui {

std::optional<std::filesystem::path> find_on_path(std::string_view program) {
    const char* variable = std::getenv("PATH");
    if (!variable)
        return std::nullopt;
    std::string_view folders(variable);
    while (true) {
        const std::size_t colon = folders.find(':');
        // Without a further colon, `colon` is npos and substr takes the whole rest, so the last
        // folder is still tried.
        const std::string_view folder = folders.substr(0, colon);
        if (!folder.empty()) {
            std::filesystem::path candidate = std::filesystem::path(folder) / program;
            // With an error code, a missing or unreadable folder counts as no match instead of
            // throwing.
            std::error_code error;
            if (std::filesystem::is_regular_file(candidate, error) && access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (colon == std::string_view::npos)
            return std::nullopt;
        // After a trailing colon this leaves an empty view, which ends the next pass.
        folders.remove_prefix(colon + 1);
    }
}

} // namespace quorvel_ui

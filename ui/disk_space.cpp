// Gigabyte wording and drive space; pairs with disk_space.h.
#include "ui/disk_space.h"

#include <charconv>
#include <cmath>

namespace quorvel_ui {

// Words byte counts for display and measures the drive behind a folder that may not exist yet, by
// climbing to an ancestor that does.
std::wstring space_gb(std::uint64_t bytes, bool round_up) {
    // Rounding happens on whole tenths: 1,540,000,000 bytes are 15.4 tenths, giving 1.6 rounded up
    // and 1.5 rounded down.
    const double tenths = static_cast<double>(bytes) / 100'000'000.0;
    const double gigabytes = (round_up ? std::ceil(tenths) : std::floor(tenths)) / 10.0;
    char digits[64];
    const auto written =
        std::to_chars(digits, digits + sizeof digits, gigabytes, std::chars_format::fixed, 1);
    std::wstring text(digits, written.ptr);
    text += L" GB";
    return text;
}

std::filesystem::space_info drive_space(const std::filesystem::path& path, std::error_code& error) {
    const std::filesystem::space_info none{0, 0, 0};
    if (!path.has_root_directory()) {
        error = std::make_error_code(std::errc::invalid_argument);
        return none;
    }
    std::filesystem::path walk = path;
    while (!walk.empty()) {
        const std::filesystem::file_status status = std::filesystem::status(walk, error);
        // A missing path can also set the error, so it is cleared here and the climb goes on;
        // other failures end the search.
        if (status.type() != std::filesystem::file_type::none) {
            error.clear();
            if (status.type() != std::filesystem::file_type::not_found)
                break;
        } else if (error) {
            return none;
        }
        std::filesystem::path parent = walk.parent_path();
        // A root is its own parent; without this stop a missing root would loop forever.
        if (parent == walk)
            break;
        walk = std::move(parent);
    }
    const std::filesystem::space_info space = std::filesystem::space(walk, error);
    return error ? none : space;
}

} // namespace quorvel_ui

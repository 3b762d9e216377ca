// Wording of the installation panel's notes; pairs with installation_wording.h. The sums wrap in 64 bits on
// purpose, matching the workflow's own estimate.
#include "ui/installation_wording.h"

#include "ui/disk_space.h"

#include <charconv>

namespace quorvel_ui {

namespace {

// Words the panel's two notes from the same pair of sizes, each adding this reserve to a
// differently weighted sum. Both treat a zero size as unknown and then give no figure.
constexpr std::uint64_t temporary_reserve = 536'870'912;

std::wstring gigabytes_one_decimal(std::uint64_t bytes) {
    char digits[64];
    const auto written =
        std::to_chars(digits, digits + sizeof digits, static_cast<double>(bytes) / 1'000'000'000.0,
                      std::chars_format::fixed, 1);
    return std::wstring(digits, written.ptr);
}

} // namespace

InstallSpaceNote install_space_note(std::uint64_t installed_bytes, std::uint64_t installer_bytes,
                                    const std::filesystem::space_info& space, std::error_code error) {
    // Sizes of 1 GB installed and 2 GB for the installer give 5,536,870,912 bytes, shown as 5.6
    // GB.
    std::uint64_t required = installed_bytes + 2 * installer_bytes + temporary_reserve;
    const bool estimated = installed_bytes != 0 && installer_bytes != 0 && required != 0;
    std::wstring estimate = L"Installation space estimate unavailable.";
    if (estimated)
        estimate = L"Allow " + space_gb(required, true) + L" free to install (estimated).";
    else
        required = 0;

    // Without a measurement the note never reports a shortage, even when the estimate is known.
    if (error)
        return {estimate + L" Select a drive to check available space.", false};
    // Compares exact bytes, not the rounded figures: with 5,540,000,000 available the note reads
    // 5.6 needed and 5.5 available, yet nothing is short.
    const bool short_of_space = estimated && space.available < required;
    std::wstring text = estimate + L" " + gigabytes_one_decimal(space.available) + L" GB available.";
    if (short_of_space)
        text += L" Choose another drive or free up space.";
    return {std::move(text), short_of_space};
}

std::wstring install_size_note(std::uint64_t installed_bytes, std::uint64_t installer_bytes) {
    if (installed_bytes == 0 || installer_bytes == 0)
        return L"Installation and updates need temporary free space on this drive.";
    // Here the installed size counts twice and the installer once, so the same sizes give
    // 4,536,870,912 bytes, shown as 4.6 GB.
    const std::uint64_t update_reserve = installer_bytes + 2 * installed_bytes + temporary_reserve;
    return L"Installed size: about " + space_gb(installed_bytes + installer_bytes, true) + L". Keep around " +
           space_gb(update_reserve, true) +
           L" free for future updates; temporary files are removed afterwards.";
}

} // namespace quorvel_ui

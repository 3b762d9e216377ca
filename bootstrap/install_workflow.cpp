// One run of the workflow behind the window's action button: hand over to an installed launcher, or check
// the configured release and offer it, or download, verify and run the installer and hand over to what it
// installed. Pairs with install_workflow.h.
#include "bootstrap/install_workflow.h"

#include "bootstrap/launcher_discovery.h"
#include "platform/paths.h"
#include "platform/platform_words.h"
#include "platform/processes.h"
#include "ui/disk_space.h"
#include "ui/window.h"
#include "web/installer_download.h"
#include "web/partial_download.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace quorvel_bootstrap {

namespace {

using quorvel_ui::Status;
using quorvel_ui::StatusKind;

constexpr std::uint64_t working_room = std::uint64_t{1} << 29; // 512 MiB for temporary files

// Sizes from the configuration are unchecked beyond being non-zero; a nonsensical one (a negative value in
// the file reads as a huge one) must not wrap into a small requirement that every drive meets.
std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                             : a + b;
}

// What the release needs on disk.
struct SpaceNeeds {
    std::uint64_t download = 0;
    std::uint64_t required = 0;       // installed size, twice the download, and working room
    std::uint64_t update_reserve = 0; // the download, twice the installed size, and working room
};

SpaceNeeds space_needs(std::uint64_t installer_bytes, std::uint64_t installed_bytes) {
    return {installer_bytes,
            saturating_sum(saturating_sum(installed_bytes, saturating_sum(installer_bytes, installer_bytes)),
                           working_room),
            saturating_sum(saturating_sum(installer_bytes, saturating_sum(installed_bytes, installed_bytes)),
                           working_room)};
}

std::wstring space_estimate(const SpaceNeeds& needs) {
    return L"Download: about " + quorvel_ui::space_gb(needs.download, true) + L". Allow around " +
           quorvel_ui::space_gb(needs.required, true) + L" free to install, and " +
           quorvel_ui::space_gb(needs.update_reserve, true) + L" free for future updates (estimated).";
}

bool is_digest_text(const std::string& text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

Status offer(const std::wstring& title, const std::wstring& detail, const std::wstring& estimate) {
    return {StatusKind::ReadyToInstall, title, detail, 0, estimate};
}

void hand_over(quorvel_ui::Window& window, const std::filesystem::path& launcher) {
    open_launcher(launcher);
    window.finish(0);
}

// The cache folder with its missing parents; the folder itself is private to the user.
std::filesystem::path make_cache_folder() {
    const std::filesystem::path caches = quorvel_ui::caches_folder();
    if (caches.empty())
        throw std::runtime_error("Cannot create the installer download folder.");
    const std::filesystem::path folder = caches / "com.brevant.tessaryn.bootstrap";
    std::error_code error;
    std::filesystem::create_directories(caches, error);
    // Private from the moment it exists: the mode is given in the call that creates it. An existing folder
    // is used as it is.
    if (error || (mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST) ||
        !std::filesystem::is_directory(folder, error))
        throw std::runtime_error("Cannot create the installer download folder.");
    return folder;
}

// The verified package is the installer program itself; it runs with the user's environment and streams
// until it quits.
void run_installer(const std::filesystem::path& package) {
    std::error_code error;
    std::filesystem::permissions(package, std::filesystem::perms::owner_all, error);
    const std::optional<int> status = error ? std::nullopt : quorvel_ui::run_and_wait(package);
    if (!status)
        throw std::runtime_error(quorvel_ui::platform_words::installer_not_started);
    if (*status != 0)
        throw std::runtime_error(quorvel_ui::platform_words::installer_failed);
}

} // namespace

void handle_action(quorvel_ui::Window& window, quorvel_ui::Action action,
                   const std::optional<Configuration>& configuration) {
    if (const auto launcher = installed_launcher()) {
        window.publish({StatusKind::Opening, L"Welcome back to Quorvel",
                        L"Opening your launcher to check for updates...", -1, L""});
        hand_over(window, *launcher);
        return;
    }

    const Configuration release = configuration.value_or(Configuration{});
    if (release.installer_url.empty())
        throw std::runtime_error(
            "Installer downloads are not available yet. Please visit the Tessaryn website.");
    const std::string address = https(release.installer_url);
    std::vector<std::string> mirrors;
    for (const auto& mirror : release.installer_mirrors)
        mirrors.push_back(https(mirror));
    if (!is_digest_text(release.installer_sha256))
        throw std::runtime_error("Installer checksum is missing. Please download a new bootstrapper.");
    if (release.installer_bytes == 0 || release.installed_bytes == 0)
        throw std::runtime_error("Installer size information is missing.");
    const SpaceNeeds needs = space_needs(release.installer_bytes, release.installed_bytes);
    const std::wstring estimate = space_estimate(needs);

    if (action != quorvel_ui::Action::Install) {
        window.publish(offer(L"Begin your adventure",
                             std::wstring(L"Select Install to download the game. ") +
                                 quorvel_ui::platform_words::installer_guides_you,
                             estimate));
        return;
    }

    const std::filesystem::path cache = make_cache_folder();
    std::error_code space_error;
    const std::filesystem::space_info space = quorvel_ui::drive_space(cache, space_error);
    if (space_error || space.available < needs.required)
        throw std::runtime_error("Free up space on your home drive before installing Tessaryn.");
    const std::filesystem::path package = cache / ("Tessaryn-" + release.installer_sha256 + ".pkg");

    window.publish({StatusKind::Downloading, L"Your adventure is on its way",
                    L"Downloading the Tessaryn installer...", 0, estimate});
    // Temporary files of earlier versions are looked for only here, in the program's own folder.
    quorvel_ui::remove_old_leftovers(package);
    download(address, release.installer_sha256, release.installer_bytes, package, &window, {}, mirrors);
    // Partial downloads of other releases can never be continued.
    quorvel_ui::remove_other_partials(package);

    window.publish({StatusKind::Installing, L"Ready to install",
                    quorvel_ui::platform_words::opening_installer, -1, L""});
    run_installer(package);

    if (const auto launcher = installed_launcher()) {
        std::error_code ignored;
        std::filesystem::remove(package, ignored);
        hand_over(window, *launcher);
        return;
    }
    window.publish(offer(L"Installation is not finished",
                         L"Select Install to reopen the installer, or close this window and continue later.",
                         estimate));
}

} // namespace quorvel_bootstrap

// Launcher discovery over the platform's bundles and application registry, and the hand-off through the main
// thread's task queue; pairs with launcher_discovery.h.
#include "bootstrap/launcher_discovery.h"

#include "platform/application_registry.h"
#include "platform/bundles.h"
#include "platform/paths.h"
#include "platform/platform_words.h"
#include "platform/processes.h"
#include "ui/main_thread_tasks.h"

#include <memory>
#include <semaphore>
#include <stdexcept>

namespace quorvel_bootstrap {

namespace {

constexpr const char* launcher_identifier = "com.brevant.tessaryn.launcher";
constexpr const char* launcher_executable = "QuorvelLauncher";
constexpr const char* bundle_name = "Tessaryn.app";

// One hand-off, shared by the waiting thread and the task that the main thread runs.
struct OpenRequest {
    std::filesystem::path bundle;
    std::counting_semaphore<> done{0};
    // Written before the release, read after the acquire: the semaphore orders the two.
    bool opened = false;
};

void open_from_main_thread(OpenRequest& request) {
    try {
        const auto info = quorvel_ui::read_bundle(request.bundle);
        request.opened = info && !info->executable.empty() && quorvel_ui::start_detached(info->executable);
    } catch (const std::exception&) {
        request.opened = false;
    }
    request.done.release();
}

} // namespace

std::vector<std::filesystem::path> launcher_candidates() {
    std::vector<std::filesystem::path> candidates;
    if (const auto home = quorvel_ui::home_folder(); !home.empty())
        candidates.push_back(home / "Applications" / bundle_name);
    candidates.push_back(std::filesystem::path("/Applications") / bundle_name);
    if (auto registered = quorvel_ui::registered_application(launcher_identifier))
        candidates.push_back(std::move(*registered));
    return candidates;
}

bool is_installed_launcher(const std::filesystem::path& bundle) {
    const auto info = quorvel_ui::read_bundle(bundle);
    if (!info || info->identifier != launcher_identifier)
        return false;
    if (info->executable_name != launcher_executable)
        return false;
    if (!quorvel_ui::is_bundle_executable(bundle, info->executable))
        return false;
    std::error_code error;
    return std::filesystem::exists(bundle / "Contents" / "Resources" / "sq.version", error);
}

std::optional<std::filesystem::path>
first_installed_launcher(const std::vector<std::filesystem::path>& candidates) {
    for (const auto& candidate : candidates) {
        if (is_installed_launcher(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> installed_launcher() {
    try {
        return first_installed_launcher(launcher_candidates());
    } catch (const std::exception&) {
        // Only lack of memory can get here; discovery reports it as nothing found.
        return std::nullopt;
    }
}

void open_launcher(const std::filesystem::path& bundle) {
    auto request = std::make_shared<OpenRequest>();
    request->bundle = bundle;
    // Shared, because the queue's copy of the task may be destroyed only after this call has returned.
    quorvel_ui::main_thread_tasks().post([request] { open_from_main_thread(*request); });
    request->done.acquire();
    if (!request->opened)
        throw std::runtime_error(quorvel_ui::platform_words::launcher_not_opened);
}

} // namespace quorvel_bootstrap

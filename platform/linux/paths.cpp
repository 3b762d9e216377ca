// The user's folders from the environment and the password database, and the resources folder from the
// running executable's own path; pairs with platform/paths.h.
#include "platform/paths.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace quorvel_ui {

namespace {

// An unset or empty variable counts as absent, as the freedesktop base-directory rules ask.
std::filesystem::path absolute_variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value)
        return {};
    std::filesystem::path path = value;
    return path.is_absolute() ? path : std::filesystem::path();
}

std::filesystem::path password_database_home() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    while (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (!result || !result->pw_dir || !*result->pw_dir)
        return {};
    return result->pw_dir;
}

} // namespace

std::filesystem::path home_folder() {
    // A relative HOME would make every folder depend on the working folder.
    if (auto home = absolute_variable("HOME"); !home.empty())
        return home;
    return password_database_home();
}

std::filesystem::path caches_folder() {
    if (auto caches = absolute_variable("XDG_CACHE_HOME"); !caches.empty())
        return caches;
    const auto home = home_folder();
    return home.empty() ? home : home / ".cache";
}

std::filesystem::path resources_folder() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : resources_folder_for(executable);
}

std::filesystem::path resources_folder_for(const std::filesystem::path& executable) {
    const auto folder = executable.parent_path();
    const auto contents = folder.parent_path();
    if (folder.filename() == "MacOS" && contents.filename() == "Contents" &&
        contents.parent_path().extension() == ".app")
        return contents / "Resources";
    return folder;
}

} // namespace quorvel_ui

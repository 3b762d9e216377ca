// Application bundles laid out as on macOS (Contents/Info.plist, Contents/MacOS/<executable>); pairs with
// platform/bundles.h.
#include "platform/bundles.h"

#include "platform/property_list.h"

#include <fcntl.h>
#include <unistd.h>

namespace quorvel_ui {

// Reads a bundle's identifier and executable name from its Info.plist, and tests whether a file
// can be started and lies inside a bundle. read_bundle only builds the executable's path from the
// plist's text; whether that file exists and may run is left to is_bundle_executable, which calls
// is_executable_file before comparing paths.
std::optional<BundleInfo> read_bundle(const std::filesystem::path& bundle) {
    const auto info = PropertyList::read(bundle / "Contents" / "Info.plist");
    if (!info)
        return std::nullopt;
    BundleInfo result;
    result.identifier = info->string("CFBundleIdentifier").value_or("");
    result.executable_name = info->string("CFBundleExecutable").value_or("");
    // With an empty name the join would yield the MacOS folder itself, so the path is then not
    // set.
    if (!result.executable_name.empty())
        result.executable = bundle / "Contents" / "MacOS" / result.executable_name;
    return result;
}

bool is_executable_file(const std::filesystem::path& file) {
    std::error_code error;
    // The error_code overload turns a missing file into false instead of an exception; symbolic
    // links are followed.
    if (!std::filesystem::is_regular_file(file, error))
        return false;
    // The effective user is the one that would start it.
    return faccessat(AT_FDCWD, file.c_str(), X_OK, AT_EACCESS) == 0;
}

bool is_bundle_executable(const std::filesystem::path& bundle, const std::filesystem::path& file) {
    if (!is_executable_file(file))
        return false;
    std::error_code error;
    // Both paths are resolved, so a link inside the bundle is judged by where its target lies.
    const auto resolved_bundle = std::filesystem::canonical(bundle, error);
    if (error)
        return false;
    const auto resolved_file = std::filesystem::canonical(file, error);
    if (error)
        return false;
    // Compared by whole components: for /a/X.app, /a/X.app/Contents/MacOS/x gives Contents/MacOS/x
    // and passes, while /a/X.app2/x gives ../X.app2/x and is refused.
    const auto inside = resolved_file.lexically_relative(resolved_bundle);
    return !inside.empty() && *inside.begin() != ".." && inside != ".";
}

} // namespace quorvel_ui

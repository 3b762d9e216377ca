// Whether the game's launcher is installed and where, and handing over to it; pairs with
// launcher_discovery.cpp.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace quorvel_bootstrap {

// The places a launcher may be installed, in the order they are tried: the user's Applications folder, the
// system's, then wherever the application registry has it (omitted when it knows none).
std::vector<std::filesystem::path> launcher_candidates();

// True when the bundle is a complete launcher: its identifier, its executable's name, an executable file
// under that name and the version marker, tested in that order.
bool is_installed_launcher(const std::filesystem::path& bundle);

// The first candidate that is a complete launcher, exactly as the candidate was built; none otherwise.
std::optional<std::filesystem::path>
first_installed_launcher(const std::vector<std::filesystem::path>& candidates);

// first_installed_launcher of launcher_candidates(). Never throws, changes nothing.
std::optional<std::filesystem::path> installed_launcher();

// Opens the launcher at `bundle` from the main thread's task queue and waits until it has started; throws
// std::runtime_error(platform_words::launcher_not_opened) when it could not be started. Never call it on the
// thread that serves that queue: it would wait for itself.
void open_launcher(const std::filesystem::path& bundle);

} // namespace quorvel_bootstrap

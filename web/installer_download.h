// The installer download: the rule for an acceptable installer address, and a download that returns only
// once the file at its destination has exactly the expected size and SHA-256 digest.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace quorvel_ui {
class Window;
}

namespace quorvel_bootstrap {

// Accepts only a direct HTTPS address (lower-case "https", a host, no user, password or fragment, no white
// space) and returns it; throws std::runtime_error with the user-facing message otherwise.
std::string https(const std::string& text);

// Blocks until `destination` holds the verified file, reusing a verified file already there without any
// network access. Publishes progress to `window` when it is not null. Throws std::runtime_error with the
// user-facing message on every failure; a failed transfer never leaves a file behind.
void download(const std::string& address, const std::string& sha256, std::uint64_t bytes,
              const std::filesystem::path& destination, quorvel_ui::Window* window);

// True when the file has exactly `bytes` bytes and digest `sha256`; false on a mismatch; throws when the file
// cannot be read to its end.
bool installer_matches(const std::filesystem::path& destination, std::uint64_t bytes, const std::string& sha256);

} // namespace quorvel_bootstrap

// The installer download: the rule for an acceptable installer address, and a download that returns only
// once the file at its destination has exactly the expected size and SHA-256 digest.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quorvel_ui {
class Window;
}

namespace quorvel_bootstrap {

// Accepts only a direct HTTPS address (lower-case "https", a host, no user, password or fragment, no white
// space) and returns it; throws std::runtime_error with the user-facing message otherwise.
std::string https(const std::string& text);

// What a caller without a window follows and asks of a running download.
struct DownloadHooks {
    // Asked at least once a second; true stops the download, which keeps what resuming needs.
    std::function<bool()> stop;
    // The percentage of the whole file (never going back) and the progress line, at most four times a
    // second, on the transfer's thread.
    std::function<void(std::int32_t percent, const std::wstring& line)> progress;
};

// Blocks until `destination` holds the verified file, reusing a verified file already there without any
// network access when it is the user's own and nobody else can write it. Only a regular file at the
// destination is ever replaced. Bytes received so far wait in a private partial file beside the
// destination, so that a later attempt asks only for the rest; the destination never holds an unverified
// file. A failure that continuing can mend (a dropped connection, a stall, a busy server, no network) is
// tried again with back-off, at the `mirrors` (further addresses of the same file) too, until the retry
// budget is spent. One download at a time per destination: a second waits for the first and then reuses
// its file. Publishes progress to `window` when it is not null, and stops when the window's session ends.
// Throws std::runtime_error with the user-facing message on every failure.
void download(const std::string& address, const std::string& sha256, std::uint64_t bytes,
              const std::filesystem::path& destination, quorvel_ui::Window* window,
              const DownloadHooks& hooks = {}, const std::vector<std::string>& mirrors = {});

// True when the file has exactly `bytes` bytes and digest `sha256`; false on a mismatch; throws when the file
// cannot be read to its end.
bool installer_matches(const std::filesystem::path& destination, std::uint64_t bytes,
                       const std::string& sha256);

} // namespace quorvel_bootstrap

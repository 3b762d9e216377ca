// What the web tests share: a temporary folder, SHA-256 of test bodies, and the test seam pointed at the
// trusted test authority with the official host sent to a loopback server.
#pragma once

#include "tests/support/tls_test_server.h"
#include "web/test_seam.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_test {

class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return folder; }
    // The names of everything in the folder, sorted.
    std::vector<std::string> entries() const;

private:
    std::filesystem::path folder;
};

std::string sha256_hex(std::string_view bytes);
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);
// Bytes that differ from one position to the next, so that a shifted or cut body changes the digest.
std::string patterned_bytes(std::size_t size);

// Restores the seam's settings when it goes out of scope.
class SeamSettings {
public:
    SeamSettings();
    ~SeamSettings();
    SeamSettings(const SeamSettings&) = delete;
    SeamSettings& operator=(const SeamSettings&) = delete;

    // Trust the test authority and answer the official host's port 443 from `server`.
    void use_official_host(const TlsTestServer& server);

private:
    quorvel_ui::test_seam::Settings saved;
};

} // namespace quorvel_test

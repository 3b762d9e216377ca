// What the web tests share beyond the temporary folders of tests/platform/bundle_fixture.h and the digests of
// tests/support/file_digests.h: the message of a failure, patterned bodies, and the test seam pointed at the trusted test authority with the official
// host sent to a loopback server. Pairs with web_test_support.cpp.
#pragma once

#include "tests/platform/bundle_fixture.h"
#include "tests/support/file_digests.h"
#include "tests/support/tls_test_server.h"
#include "web/test_seam.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_test {

// The names of everything in the folder, sorted.
std::vector<std::string> folder_entries(const std::filesystem::path& folder);

// What message_of gives for an action that throws nothing.
inline constexpr const char* no_failure = "(no failure)";

// The message of the std::runtime_error that `action` throws, or no_failure.
std::string message_of(const std::function<void()>& action);

// An https address on loopback where nothing listens: a test server's, closed again.
std::string address_nobody_listens_at();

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

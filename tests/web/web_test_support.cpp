// The shared helpers of the web tests; pairs with web_test_support.h.
#include "tests/web/web_test_support.h"

#include "official_website.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace quorvel_test {

std::vector<std::string> folder_entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, so without the sort a comparison with a fixed list
    // would depend on the file system.
    std::sort(names.begin(), names.end());
    return names;
}

std::string message_of(const std::function<void()>& action) {
    try {
        // Errors derived from std::runtime_error, such as std::range_error, are caught as well;
        // any other exception passes through to the test.
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return no_failure;
}

std::string address_nobody_listens_at() {
    // The returned string is built while the server still holds its port; its destructor runs
    // after that, before the caller sees the address.
    const TlsTestServer gone([](const HttpRequest&, HttpConnection&) {});
    return gone.url("/pkg");
}

std::string patterned_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 0x9e3779b9;
    for (auto& byte : bytes) {
        // Unsigned arithmetic wraps at 32 bits, so a size gives the same bytes on each run, and a
        // shorter result is the beginning of a longer one.
        state = state * 1664525 + 1013904223;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

SeamSettings::SeamSettings() : saved(quorvel_ui::test_seam::settings()) {
    quorvel_ui::test_seam::settings().ca_file = TestCertificates::trusted().ca_file;
}

SeamSettings::~SeamSettings() {
    quorvel_ui::test_seam::settings() = saved;
}

void SeamSettings::use_official_host(const TlsTestServer& server) {
    // Assigning replaces the whole list, so a later call with another server takes the host away
    // from the earlier one.
    quorvel_ui::test_seam::settings().connect_to = {std::string(quorvel_ui::official_website_host) +
                                                    ":443:127.0.0.1:" + std::to_string(server.port())};
}

} // namespace quorvel_test

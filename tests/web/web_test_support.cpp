// The shared helpers of the web tests; pairs with web_test_support.h.
#include "tests/web/web_test_support.h"

#include "official_website.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <openssl/evp.h>
#include <stdexcept>

namespace quorvel_test {

std::vector<std::string> folder_entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string sha256_hex(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("cannot hash");
    constexpr std::string_view hex = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0x0f];
    }
    return text;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string message_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(no failure)";
}

std::string patterned_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 0x9e3779b9;
    for (auto& byte : bytes) {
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
    quorvel_ui::test_seam::settings().connect_to = {std::string(quorvel_ui::official_website_host) +
                                                    ":443:127.0.0.1:" + std::to_string(server.port())};
}

} // namespace quorvel_test

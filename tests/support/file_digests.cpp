// Digests and file contents for tests; pairs with file_digests.h.
#include "tests/support/file_digests.h"

#include <array>
#include <fstream>
#include <iterator>
#include <openssl/evp.h>
#include <stdexcept>

namespace quorvel_test {

// Hashes bytes with OpenSSL and spells the digest as hexadecimal text, or loads a file's bytes
// unchanged.
std::string sha256_hex(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("cannot hash");
    constexpr std::string_view hex = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // High four bits first, so the byte 0xa7 becomes "a7".
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0x0f];
    }
    return text;
}

std::string read_file(const std::filesystem::path& path) {
    // Binary mode prevents newline translation. If the open fails, the first iterator already
    // equals the end iterator, so a missing file reads like an empty one.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace quorvel_test

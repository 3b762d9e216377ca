// Small helpers for tests that compare files: a file's whole content, and the SHA-256 text of some bytes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quorvel_test {

// 64 lower-case hexadecimal characters.
std::string sha256_hex(std::string_view bytes);
// The whole file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

} // namespace quorvel_test

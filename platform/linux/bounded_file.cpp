// Bounded whole-file reading; pairs with bounded_file.h.
#include "platform/linux/bounded_file.h"

#include <fstream>

namespace quorvel_ui {

std::optional<std::string> read_bounded_file(const std::filesystem::path& file, std::uintmax_t limit) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    const auto size = std::filesystem::file_size(file, error);
    if (error || size > limit)
        return std::nullopt;
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // A file that changed size while being read is refused rather than taken in part.
    if (!stream.read(bytes.data(), static_cast<std::streamsize>(bytes.size())) ||
        stream.peek() != std::char_traits<char>::eof())
        return std::nullopt;
    return bytes;
}

} // namespace quorvel_ui

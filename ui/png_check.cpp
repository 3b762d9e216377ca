// Walks a PNG's chunks the way the decoder reads them and inflates the image data with the decoder's own
// inflater into a buffer of exactly the allowed size, which it refuses to outgrow; pairs with png_check.h.
#include "ui/png_check.h"

#include "ui/news_picture.h"

#include <stb_image.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace quorvel_ui {

namespace {

constexpr std::array<unsigned char, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Past what the rows need, some encoders leave a little padding, which the decoder ignores.
constexpr std::uint64_t padding_allowed = 64 * 1024;

std::uint32_t read32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 |
           bytes[3];
}

std::uint32_t chunk_type(const char (&name)[5]) {
    return read32(reinterpret_cast<const unsigned char*>(name));
}

// Bytes of the filtered rows of one width by height image: a filter byte and the packed samples per row.
std::uint64_t rows_bytes(std::uint64_t width, std::uint64_t height, std::uint64_t bits_per_pixel) {
    if (width == 0 || height == 0)
        return 0;
    return height * (1 + (width * bits_per_pixel + 7) / 8);
}

// What the header says the inflated data holds; 0 when the header is not one the decoder takes.
std::uint64_t needed_bytes(const unsigned char* header) {
    const std::uint64_t width = read32(header);
    const std::uint64_t height = read32(header + 4);
    const unsigned depth = header[8];
    const unsigned colour = header[9];
    const unsigned interlace = header[12];
    static constexpr unsigned samples[] = {1, 0, 3, 1, 2, 0, 4};
    if (width == 0 || height == 0 || width * height > news_picture_max_pixels || colour > 6 ||
        samples[colour] == 0 || interlace > 1 ||
        (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16))
        return 0;
    const std::uint64_t bits = std::uint64_t{samples[colour]} * depth;
    // 16-bit samples cost the decoder twice over, in its buffers and in its passes: a picture may hold no
    // more sample bytes than the largest 8-bit RGBA one.
    if (width * height * bits > news_picture_max_pixels * 32)
        return 0;
    if (interlace == 0)
        return rows_bytes(width, height, bits);
    // Adam7: seven passes, each a smaller image of its own rows.
    struct Pass {
        unsigned x, y, dx, dy;
    };
    static constexpr Pass passes[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                      {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::uint64_t total = 0;
    for (const Pass& pass : passes) {
        const std::uint64_t columns = width > pass.x ? (width - pass.x + pass.dx - 1) / pass.dx : 0;
        const std::uint64_t rows = height > pass.y ? (height - pass.y + pass.dy - 1) / pass.dy : 0;
        total += rows_bytes(columns, rows, bits);
    }
    return total;
}

} // namespace

bool png_within_limits(std::span<const unsigned char> bytes) {
    if (bytes.size() < signature.size() || !std::equal(signature.begin(), signature.end(), bytes.begin()))
        return true;
    std::size_t position = signature.size();
    std::uint64_t allowed = 0;
    bool wrapped = true;
    // The decoder joins every IDAT chunk's data and inflates the whole at the end; so does this check.
    std::vector<char> data;
    // Each chunk: length, type, data, checksum. The data ends where the bytes end, as the decoder reads it.
    while (bytes.size() - position >= 8) {
        const std::uint32_t length = read32(bytes.data() + position);
        const std::uint32_t type = read32(bytes.data() + position + 4);
        position += 8;
        const std::size_t available = std::min<std::size_t>(length, bytes.size() - position);
        const unsigned char* chunk = bytes.data() + position;
        if (type == chunk_type("CgBI")) {
            // Apple's optimised PNG: raw deflate data without the zlib header.
            wrapped = false;
        } else if (type == chunk_type("IHDR")) {
            if (allowed != 0 || length != 13 || available < 13)
                return false;
            const std::uint64_t needed = needed_bytes(chunk);
            if (needed == 0)
                return false;
            allowed = needed + padding_allowed;
        } else if (type == chunk_type("IDAT")) {
            if (allowed == 0)
                return false;
            data.insert(data.end(), chunk, chunk + available);
        } else if (type == chunk_type("IEND")) {
            break;
        }
        if (available < length)
            break;
        position += length;
        position += std::min<std::size_t>(4, bytes.size() - position);
    }
    if (allowed == 0 || data.empty())
        return true;
    if (allowed > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ||
        data.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return false;
    // Only the pages the inflater writes are ever touched, so the buffer costs what the data inflates to.
    const auto inflated = std::make_unique_for_overwrite<char[]>(allowed);
    const int size = static_cast<int>(allowed);
    const int length = static_cast<int>(data.size());
    const int result = wrapped ? stbi_zlib_decode_buffer(inflated.get(), size, data.data(), length)
                               : stbi_zlib_decode_noheader_buffer(inflated.get(), size, data.data(), length);
    return result >= 0;
}

} // namespace quorvel_ui

// PNG encoding: signature, IHDR, one zlib-compressed IDAT with filter type 0 on every row, IEND. Pairs with
// png_writer.h.
#include "rml/viewer/png_writer.h"

#include <zlib.h>

#include <fstream>
#include <stdexcept>
#include <vector>

namespace rml_viewer {
namespace {

// Builds a whole PNG in memory and writes it to disk in one go. write_png checks the size,
// compresses the rows and lines up the chunks; put_chunk frames each one, and put_u32 writes
// numbers with the high byte first, as PNG requires.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The array of 5 fits a four-letter literal with its terminator, which is not written.
void put_chunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::vector<std::uint8_t>& data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t type_start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The checksum covers the type and the data but not the length before them.
    const uLong crc = crc32(0L, out.data() + type_start, static_cast<uInt>(out.size() - type_start));
    put_u32(out, static_cast<std::uint32_t>(crc));
}

} // namespace

void write_png(const std::string& path, int width, int height, std::span<const std::uint8_t> rgba) {
    const std::string failure = "Unable to write " + path + ".";
    const auto row_bytes = static_cast<std::size_t>(width) * 4;
    // A negative width has already become a huge row_bytes, but it is refused here before any use.
    if (width <= 0 || height <= 0 || rgba.size() != row_bytes * static_cast<std::size_t>(height))
        throw std::runtime_error(failure);

    std::vector<std::uint8_t> raw;
    raw.reserve((row_bytes + 1) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        // Each row starts with its filter byte.
        raw.push_back(0);
        const auto row = rgba.subspan(static_cast<std::size_t>(y) * row_bytes, row_bytes);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    // Room for the worst case; compress2 then sets packed_size to the bytes really used, and the
    // resize drops the rest.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
        throw std::runtime_error(failure);
    packed.resize(packed_size);

    std::vector<std::uint8_t> header;
    put_u32(header, static_cast<std::uint32_t>(width));
    put_u32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, adaptive filtering, no interlace

    std::vector<std::uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    put_chunk(file, "IHDR", header);
    put_chunk(file, "IDAT", packed);
    put_chunk(file, "IEND", {});

    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // Closing first flushes the buffer, so a late write error still shows in the stream's state.
    stream.close();
    if (!stream)
        throw std::runtime_error(failure);
}

} // namespace rml_viewer

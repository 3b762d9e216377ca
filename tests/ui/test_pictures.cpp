// Picture writing for test_pictures.h: PNG with zlib "stored" blocks (no compression), their Adler-32 and
// chunk CRCs; JPEG through stb_image_write; the hostile recipes segment by segment.
#include "tests/ui/test_pictures.h"

#include <stb_image_write.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>

namespace quorvel_test {
namespace {

// Writes the highest byte first, as PNG fields and the zlib checksum need it: 300 becomes 00 00 01
// 2C.
void put32(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

std::uint32_t crc32(const unsigned char* data, std::size_t size) {
    // The table holds the CRC of each single byte value for the reflected polynomial, built once
    // on first use. The loop below then handles one byte per step instead of one bit.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// The length field counts the body alone, while the CRC covers the type and the body. That is why
// the start position is taken after the length has been written.
void chunk(std::vector<unsigned char>& out, std::string_view type, const std::vector<unsigned char>& body) {
    put32(out, static_cast<std::uint32_t>(body.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, crc32(out.data() + start, out.size() - start));
}

// Assembles the chunks in the order PNG requires, with the palette ahead of the image data.
// Nothing here checks that the compressed data matches the size, depth or colour type in the
// header, so callers can combine them freely.
std::vector<unsigned char> png_file(int width, int height, int colour_type,
                                    const std::vector<unsigned char>& zlib, int depth = 8,
                                    bool interlaced = false, const std::vector<unsigned char>& palette = {}) {
    std::vector<unsigned char> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    // The two zeros are the compression and filter methods, for which PNG defines only the value
    // 0.
    header.insert(header.end(), {static_cast<unsigned char>(depth), static_cast<unsigned char>(colour_type),
                                 0, 0, static_cast<unsigned char>(interlaced)});
    chunk(out, "IHDR", header);
    if (!palette.empty())
        chunk(out, "PLTE", palette);
    chunk(out, "IDAT", zlib);
    chunk(out, "IEND", {});
    return out;
}

// Deflate blocks for `size` zero bytes, ending on a byte boundary and not final, so that copies of them can
// follow one another: every match reaches back one byte, which is a zero in any copy.
std::vector<unsigned char> zero_blocks(std::size_t size) {
    // The negative window size gives raw deflate data without a zlib header or checksum, which the
    // caller adds once around all the copies. Z_RLE limits matches to a distance of one byte.
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_RLE) != Z_OK)
        throw std::runtime_error("zlib unusable");
    const std::vector<unsigned char> zeros(size);
    // The extra 16 bytes leave room for the empty block that the sync flush appends.
    std::vector<unsigned char> out(deflateBound(&stream, size) + 16);
    stream.next_in = const_cast<unsigned char*>(zeros.data());
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // A sync flush completes the output up to a byte boundary without marking the last block
    // final; Z_FINISH would end the stream after the first copy.
    deflate(&stream, Z_SYNC_FLUSH);
    const auto produced = static_cast<std::ptrdiff_t>(stream.total_out);
    deflateEnd(&stream);
    return {out.begin(), out.begin() + produced};
}

void put16(std::vector<unsigned char>& out, unsigned value) {
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value));
}

void segment(std::vector<unsigned char>& out, unsigned char marker, const std::vector<unsigned char>& body) {
    out.insert(out.end(), {0xFF, marker});
    // A JPEG segment length includes its own two bytes but not the marker, so a body of 65 bytes
    // is announced as 67.
    put16(out, static_cast<unsigned>(body.size() + 2));
    out.insert(out.end(), body.begin(), body.end());
}

// The rows in zlib "stored" blocks, uncompressed, with their Adler-32.
std::vector<unsigned char> stored_zlib(const std::vector<unsigned char>& raw) {
    std::vector<unsigned char> zlib{0x78, 0x01};
    std::size_t at = 0;
    // The body runs at least once, so empty input still gets the final block a deflate stream must
    // have.
    do {
        // A stored block has a 16-bit length. With 70000 bytes the first block takes 65535 and the
        // second, marked final, the other 4465.
        const std::size_t length = std::min<std::size_t>(65535, raw.size() - at);
        zlib.push_back(at + length == raw.size() ? 1 : 0);
        // The length goes low byte first, followed by its complement, unlike the big-endian
        // checksum at the end.
        zlib.push_back(static_cast<unsigned char>(length));
        zlib.push_back(static_cast<unsigned char>(length >> 8));
        zlib.push_back(static_cast<unsigned char>(~length));
        zlib.push_back(static_cast<unsigned char>(~length >> 8));
        zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                    raw.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    } while (at < raw.size());
    // Adler-32 starts its first sum at 1 and reduces both sums modulo 65521, the largest prime
    // below 65536.
    std::uint32_t a = 1, b = 0;
    for (unsigned char byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32(zlib, (b << 16) | a);
    return zlib;
}

// The callback gets room for four samples and must fill the first `channels` of them; only those
// are copied, so the rest may stay unset.
std::vector<unsigned char> png(int width, int height, int colour_type, int channels,
                               const std::function<void(int, int, unsigned char*)>& pixel) {
    std::vector<unsigned char> raw;
    raw.reserve(static_cast<std::size_t>(height) * (1 + static_cast<std::size_t>(width) * channels));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0); // no filter
        for (int x = 0; x < width; ++x) {
            unsigned char value[4];
            pixel(x, y, value);
            raw.insert(raw.end(), value, value + channels);
        }
    }
    return png_file(width, height, colour_type, stored_zlib(raw));
}

} // namespace

// Colour type 6 is RGB with alpha, hence four channels. The alpha is stored straight, not
// premultiplied.
std::vector<unsigned char> png_rgba(int width, int height, const std::function<Pixel(int, int)>& colour) {
    return png(width, height, 6, 4, [&](int x, int y, unsigned char* out) {
        const Pixel p = colour(x, y);
        out[0] = p.r;
        out[1] = p.g;
        out[2] = p.b;
        out[3] = p.a;
    });
}

std::vector<unsigned char> png_grey(int width, int height, std::uint8_t grey) {
    return png(width, height, 0, 1, [grey](int, int, unsigned char* out) { out[0] = grey; });
}

// Builds the rows for any depth and layout with every sample equal, so the expected picture is the
// same whether or not it is interlaced. The colour type must be one that PNG defines, as it
// indexes the table below.
std::vector<unsigned char> png_uniform(int width, int height, int colour_type, int depth, bool interlaced,
                                       unsigned sample, std::size_t extra) {
    static constexpr int samples_per_pixel[] = {1, 0, 3, 1, 2, 0, 4};
    const int bits = samples_per_pixel[colour_type] * depth;
    // Keeps only the bits that fit the depth, so that a sample cannot spill into its neighbour: at
    // depth 4, 0x1F becomes 0xF.
    sample &= (1u << depth) - 1;
    // Rows of one image (or one interlace pass): a filter byte of 0, then the samples packed high bits first.
    std::vector<unsigned char> raw;
    // An interlace pass without pixels contributes nothing at all, not even filter bytes.
    const auto rows = [&](int columns, int count) {
        if (columns == 0 || count == 0)
            return;
        for (int y = 0; y < count; ++y) {
            raw.push_back(0);
            // Rows are rounded up to whole bytes and start as zeros, so unused low bits stay 0:
            // three one-bit pixels take one byte.
            std::vector<unsigned char> row((static_cast<std::size_t>(columns) * bits + 7) / 8);
            for (std::size_t bit = 0; bit < static_cast<std::size_t>(columns) * bits; bit += depth)
                if (depth == 16) {
                    row[bit / 8] = static_cast<unsigned char>(sample >> 8);
                    row[bit / 8 + 1] = static_cast<unsigned char>(sample);
                } else {
                    // At depth 2 the sample starting at bit 4 is shifted left by 8 - 2 - 4 = 2,
                    // which puts it third from the top of the byte.
                    row[bit / 8] |= static_cast<unsigned char>(sample << (8 - depth - bit % 8));
                }
            raw.insert(raw.end(), row.begin(), row.end());
        }
    };
    if (!interlaced) {
        rows(width, height);
    } else {
        // Each Adam7 pass is given as first column, first row, column step and row step. The
        // divisions below round up: a width of 5 gives the third pass (5 - 0 + 3) / 4 = 2 columns.
        static constexpr int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& [x, y, dx, dy] : passes)
            rows(width > x ? (width - x + dx - 1) / dx : 0, height > y ? (height - y + dy - 1) / dy : 0);
    }
    // The surplus zeros go in before compression, so the stream and its checksum stay valid while
    // inflating to more than the image needs.
    raw.insert(raw.end(), extra, 0);
    std::vector<unsigned char> palette;
    // The palette is an even grey ramp over all indices: depth 2 gives 0, 85, 170 and 255.
    if (colour_type == 3)
        for (int entry = 0; entry < 1 << depth; ++entry)
            palette.insert(palette.end(), 3, static_cast<unsigned char>(entry * 255 / ((1 << depth) - 1)));
    return png_file(width, height, colour_type, stored_zlib(raw), depth, interlaced, palette);
}

std::vector<unsigned char> png_inflating_to(int width, int height, std::uint64_t inflated_bytes,
                                            int colour_type, int depth) {
    // One compressed unit of 16 MiB is repeated, so the full inflated size is never held in
    // memory. For 40 MiB the unit is copied twice and a block for the remaining 8 MiB is added.
    constexpr std::uint64_t unit = 16 << 20;
    std::vector<unsigned char> zlib{0x78, 0xDA};
    const auto whole = zero_blocks(unit);
    for (std::uint64_t copies = inflated_bytes / unit; copies > 0; --copies)
        zlib.insert(zlib.end(), whole.begin(), whole.end());
    if (inflated_bytes % unit) {
        const auto rest = zero_blocks(inflated_bytes % unit);
        zlib.insert(zlib.end(), rest.begin(), rest.end());
    }
    // A final, empty block with fixed codes; then the Adler-32 of that many zeros.
    zlib.insert(zlib.end(), {0x03, 0x00});
    // Zeros leave the first Adler sum at 1 and add 1 to the second for each byte, so the checksum
    // follows from the count: 65522 zeros give 0x00010001.
    put32(zlib, static_cast<std::uint32_t>(inflated_bytes % 65521) << 16 | 1);
    return png_file(width, height, colour_type, zlib, depth);
}

std::vector<unsigned char> jpeg_rgb(int width, int height, const std::function<Pixel(int, int)>& colour) {
    std::vector<unsigned char> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Pixel p = colour(x, y);
            pixels.insert(pixels.end(), {p.r, p.g, p.b});
        }
    std::vector<unsigned char> out;
    // The writer hands over its output in pieces, so each call appends to what came before.
    const auto append = [](void* context, void* data, int size) {
        auto& bytes = *static_cast<std::vector<unsigned char>*>(context);
        bytes.insert(bytes.end(), static_cast<unsigned char*>(data),
                     static_cast<unsigned char*>(data) + size);
    };
    // Quality 90 is lossy, so decoded pixels only come close to the requested colours.
    if (!stbi_write_jpg_to_func(append, &out, width, height, 3, pixels.data(), 90))
        throw std::runtime_error("JPEG not written");
    return out;
}

// Writes a progressive JPEG whose scans have headers but no coded data. `scans` counts the
// refinement scans after the first, so 0 still leaves one scan.
std::vector<unsigned char> jpeg_empty_scans(int width, int height, int components, int scans, bool ac) {
    std::vector<unsigned char> out{0xFF, 0xD8};
    std::vector<unsigned char> quantisation{0x00};
    // All 64 divisors are 1, in table 0, to which every component refers.
    quantisation.insert(quantisation.end(), 64, 1);
    segment(out, 0xDB, quantisation);
    std::vector<unsigned char> frame{8};
    put16(frame, static_cast<unsigned>(height));
    put16(frame, static_cast<unsigned>(width));
    frame.push_back(static_cast<unsigned char>(components));
    // Each component has its number, 1 by 1 sampling and quantisation table 0.
    for (int c = 1; c <= components; ++c)
        frame.insert(frame.end(), {static_cast<unsigned char>(c), 0x11, 0x00});
    segment(out, 0xC2, frame);
    // One DC and one AC table of a single one-bit code each: category 0, and end of block.
    std::vector<unsigned char> tables;
    for (const unsigned char kind : {0x00, 0x10}) {
        tables.push_back(kind);
        // Of the sixteen counts per code length only the first is 1, so the single symbol 0 has a
        // one-bit code.
        tables.push_back(1);
        tables.insert(tables.end(), 15, 0);
        tables.push_back(0x00);
    }
    segment(out, 0xC4, tables);
    // The first DC scan of every component; a scan without data reads as zeros to the end of its blocks.
    std::vector<unsigned char> first{static_cast<unsigned char>(components)};
    for (int c = 1; c <= components; ++c)
        first.insert(first.end(), {static_cast<unsigned char>(c), 0x00});
    first.insert(first.end(), {0, 0, 0x00});
    segment(out, 0xDA, first);
    std::vector<unsigned char> refinement = first;
    // A progressive AC scan may name only one component, so this one covers coefficients 1 to 63
    // of component 1 and takes ten bytes with its marker. Otherwise the first scan is repeated for
    // all components, with its last byte marking a DC refinement down to bit 0.
    if (ac)
        refinement = {1, 1, 0x00, 1, 63, 0x00};
    else
        refinement.back() = 0x10;
    for (int k = 0; k < scans; ++k)
        segment(out, 0xDA, refinement);
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

} // namespace quorvel_test

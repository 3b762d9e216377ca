// Walks a JPEG's markers the way the decoder consumes them, checking every Huffman table segment (DHT), that
// each scan (SOS) only selects tables defined before it, and how many scans there are; pairs with
// jpeg_check.h.
#include "ui/jpeg_check.h"

#include <cstddef>
#include <cstdint>

namespace quorvel_ui {

namespace {

constexpr unsigned char marker_prefix = 0xFF;
constexpr unsigned char start_of_image = 0xD8;
constexpr unsigned char end_of_image = 0xD9;
constexpr unsigned char progressive_frame = 0xC2;
constexpr unsigned char huffman_table = 0xC4;
constexpr unsigned char start_of_scan = 0xDA;
constexpr std::size_t largest_table = 256;

// Reads past the end as 0, as the decoder does.
class Cursor {
public:
    explicit Cursor(std::span<const unsigned char> bytes) : bytes(bytes) {}
    bool at_end() const { return position >= bytes.size(); }
    unsigned char next() { return at_end() ? 0 : bytes[position++]; }
    unsigned next16() {
        const unsigned high = next();
        return high << 8 | next();
    }
    void skip(std::size_t count) {
        position = count > bytes.size() - position ? bytes.size() : position + count;
    }

    // After a scan's header: past the entropy-coded data, to the first byte pair that is a marker (0xFF not
    // followed by a stuffed 0x00, a restart marker or another fill byte).
    void skip_entropy_coded_data() {
        while (position + 1 < bytes.size()) {
            const unsigned char following = bytes[position + 1];
            if (bytes[position] == marker_prefix && following != 0x00 &&
                (following < 0xD0 || following > 0xD7) && following != marker_prefix)
                return;
            ++position;
        }
        position = bytes.size();
    }

private:
    std::span<const unsigned char> bytes;
    std::size_t position = 0;
};

// Which of the four DC and four AC tables have been defined so far.
struct DefinedTables {
    bool dc[4] = {};
    bool ac[4] = {};
};

// The decoder reads tables for as long as the declared segment length lasts; each table is a class and
// index byte, sixteen code counts and as many symbols as the counts add up to.
bool huffman_segment_fits(Cursor& cursor, DefinedTables& defined) {
    long remaining = static_cast<long>(cursor.next16()) - 2;
    while (remaining > 0) {
        const unsigned char kind = cursor.next();
        const unsigned table_class = kind >> 4;
        const unsigned index = kind & 15;
        if (table_class > 1 || index > 3)
            return false;
        std::size_t codes = 0;
        for (int length = 0; length < 16; ++length)
            codes += cursor.next();
        if (codes > largest_table)
            return false;
        (table_class == 0 ? defined.dc : defined.ac)[index] = true;
        cursor.skip(codes);
        remaining -= 17 + static_cast<long>(codes);
    }
    return remaining == 0;
}

// A scan decodes DC coefficients unless it only refines them, and AC coefficients unless it is a DC scan of
// a progressive picture; the decoder would read whatever memory an undefined table holds. Returns how many
// components the scan covers, 0 when its header is malformed or a table is missing.
unsigned scan_components(Cursor& cursor, const DefinedTables& defined, bool progressive) {
    const unsigned length = cursor.next16();
    const unsigned components = cursor.next();
    unsigned char selectors[4] = {};
    for (unsigned i = 0; i < components; ++i) {
        cursor.next();
        const unsigned char selector = cursor.next();
        if (i < 4)
            selectors[i] = selector;
    }
    const unsigned spectral_start = cursor.next();
    cursor.next();
    const unsigned successive_high = cursor.next() >> 4;
    if (components < 1 || components > 4 || length != 6 + 2 * components)
        return 0;
    const bool needs_dc = spectral_start == 0 && successive_high == 0;
    const bool needs_ac = !progressive || spectral_start > 0;
    for (unsigned i = 0; i < components; ++i) {
        const unsigned dc = selectors[i] >> 4;
        const unsigned ac = selectors[i] & 15;
        if (dc > 3 || ac > 3 || (needs_dc && !defined.dc[dc]) || (needs_ac && !defined.ac[ac]))
            return 0;
    }
    return components;
}

// A progressive picture keeps every coefficient of every component until its last scan: three bytes a sample
// beside the four of the result, so four components of the largest picture would take 64 MiB.
bool progressive_frame_fits(Cursor& cursor) {
    const unsigned length = cursor.next16();
    cursor.next();
    const std::uint64_t height = cursor.next16();
    const std::uint64_t width = cursor.next16();
    const std::uint64_t components = cursor.next();
    cursor.skip(length < 8 ? 0 : length - 8);
    return components * width * height <= jpeg_max_progressive_samples;
}

} // namespace

bool jpeg_within_limits(std::span<const unsigned char> bytes) {
    // Like every marker, the first may be preceded by any number of 0xFF fill bytes.
    std::size_t start = 0;
    while (start < bytes.size() && bytes[start] == marker_prefix)
        ++start;
    if (start == 0 || start == bytes.size() || bytes[start] != start_of_image)
        return true;
    Cursor cursor(bytes.subspan(start + 1));
    DefinedTables defined;
    bool progressive = false;
    unsigned component_scans = 0;
    while (!cursor.at_end()) {
        if (cursor.next() != marker_prefix)
            continue;
        unsigned char marker = cursor.next();
        while (marker == marker_prefix)
            marker = cursor.next();
        if (marker == end_of_image)
            return true;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (marker == huffman_table) {
            if (!huffman_segment_fits(cursor, defined))
                return false;
            continue;
        }
        if (marker == start_of_scan) {
            const unsigned components = scan_components(cursor, defined, progressive);
            component_scans += components;
            if (components == 0 ||
                component_scans > static_cast<unsigned>(progressive ? jpeg_max_progressive_component_scans
                                                                    : jpeg_max_sequential_component_scans))
                return false;
            cursor.skip_entropy_coded_data();
            continue;
        }
        if (marker == progressive_frame) {
            progressive = true;
            if (!progressive_frame_fits(cursor))
                return false;
            continue;
        }
        const unsigned length = cursor.next16();
        cursor.skip(length < 2 ? 0 : length - 2);
    }
    return true;
}

} // namespace quorvel_ui

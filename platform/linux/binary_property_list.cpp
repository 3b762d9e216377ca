// A bounded reader of the binary encoding; pairs with binary_property_list.h. The file is a header, the
// objects, a table of their offsets and a 32-byte trailer giving the table's place, the widths of offsets and
// of references, the number of objects and the root's index. Every object reachable from the root is checked
// once, walking an explicit path instead of recursing, so neither depth nor shared objects cost more than
// the file's size.
#include "platform/linux/binary_property_list.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quorvel_ui {

namespace {

constexpr std::string_view magic = "bplist00";
constexpr std::size_t trailer_size = 32;

// Object types: the high half of an object's first byte.
enum Type : unsigned char {
    Simple = 0x0, // null, false, true, fill
    Integer = 0x1,
    Real = 0x2,
    Date = 0x3,
    Data = 0x4,
    Ascii = 0x5,
    Utf16 = 0x6,
    Uid = 0x8,
    Array = 0xA,
    Dictionary = 0xD,
};

std::uint64_t big_endian(std::string_view bytes) {
    std::uint64_t value = 0;
    for (const char byte : bytes)
        value = value << 8 | static_cast<unsigned char>(byte);
    return value;
}

// One object as found at its offset: its type, how many units it holds (bytes, characters or references)
// and where they begin.
struct Object {
    unsigned char type = 0;
    unsigned char info = 0; // the low half of the first byte
    std::uint64_t count = 0;
    std::size_t start = 0;
    bool is_container() const { return type == Array || type == Dictionary; }
    bool is_string() const { return type == Ascii || type == Utf16; }
    std::uint64_t references() const { return type == Dictionary ? 2 * count : count; }
};

class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes(bytes) {}

    bool read_trailer() {
        if (bytes.size() < magic.size() + 1 + trailer_size || !bytes.starts_with(magic))
            return false;
        const std::string_view trailer = bytes.substr(bytes.size() - trailer_size);
        offset_width = static_cast<unsigned char>(trailer[6]);
        reference_width = static_cast<unsigned char>(trailer[7]);
        object_count = big_endian(trailer.substr(8, 8));
        root = big_endian(trailer.substr(16, 8));
        table = big_endian(trailer.substr(24, 8));
        const std::uint64_t table_room = bytes.size() - trailer_size;
        return offset_width >= 1 && offset_width <= 8 && reference_width >= 1 && reference_width <= 8 &&
               object_count >= 1 && root < object_count && table > magic.size() && table <= table_room &&
               object_count <= (table_room - table) / offset_width;
    }

    std::uint64_t objects() const { return object_count; }
    std::uint64_t root_index() const { return root; }

    // None when the object does not lie whole inside the object area or has no known type.
    std::optional<Object> object(std::uint64_t index) const {
        const std::uint64_t offset = big_endian(bytes.substr(table + index * offset_width, offset_width));
        if (offset < magic.size() || offset >= table)
            return std::nullopt;
        Object found;
        const auto marker = static_cast<unsigned char>(bytes[offset]);
        found.type = marker >> 4;
        found.info = marker & 0x0F;
        found.start = offset + 1;
        std::uint64_t unit = 1;
        switch (found.type) {
        case Simple:
            if (found.info != 0x0 && found.info != 0x8 && found.info != 0x9 && found.info != 0xF)
                return std::nullopt;
            break;
        case Integer:
            if (found.info > 4)
                return std::nullopt;
            found.count = std::uint64_t{1} << found.info;
            break;
        case Real:
            if (found.info != 2 && found.info != 3)
                return std::nullopt;
            found.count = std::uint64_t{1} << found.info;
            break;
        case Date:
            if (found.info != 3)
                return std::nullopt;
            found.count = 8;
            break;
        case Uid:
            found.count = found.info + 1u;
            break;
        case Data:
        case Ascii:
        case Utf16:
        case Array:
        case Dictionary:
            if (!read_count(found))
                return std::nullopt;
            unit = found.type == Utf16 ? 2 : found.is_container() ? reference_width : 1;
            if (found.type == Dictionary)
                unit *= 2;
            break;
        default:
            return std::nullopt;
        }
        if (found.count > (table - found.start) / unit)
            return std::nullopt;
        return found;
    }

    // The index of a container's `position`th reference; none when it names no object.
    std::optional<std::uint64_t> reference(const Object& container, std::uint64_t position) const {
        const std::uint64_t index =
            big_endian(bytes.substr(container.start + position * reference_width, reference_width));
        return index < object_count ? std::optional<std::uint64_t>(index) : std::nullopt;
    }

    // A string object as UTF-8; none for UTF-16 that is not well formed.
    std::optional<std::string> text(const Object& string) const {
        if (string.type == Ascii)
            return std::string(bytes.substr(string.start, string.count));
        std::string out;
        for (std::uint64_t i = 0; i < string.count; ++i) {
            std::uint32_t unit = unit_at(string, i);
            if (unit >= 0xDC00 && unit <= 0xDFFF)
                return std::nullopt;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                const std::uint32_t low = ++i < string.count ? unit_at(string, i) : 0;
                if (low < 0xDC00 || low > 0xDFFF)
                    return std::nullopt;
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            }
            append_utf8(out, unit);
        }
        return out;
    }

    // An integer object's value; none for a 128-bit value beyond 64 bits. Eight-byte values are kept as
    // they are stored, so a negative one reads as a huge one.
    std::optional<std::uint64_t> integer(const Object& number) const {
        if (number.count == 16) {
            if (big_endian(bytes.substr(number.start, 8)) != 0)
                return std::nullopt;
            return big_endian(bytes.substr(number.start + 8, 8));
        }
        return big_endian(bytes.substr(number.start, number.count));
    }

private:
    // A count in the low half of the first byte, or, when that is 15, in the integer object that follows.
    bool read_count(Object& found) const {
        if (found.info != 0xF) {
            found.count = found.info;
            return true;
        }
        if (found.start >= table)
            return false;
        const auto marker = static_cast<unsigned char>(bytes[found.start]);
        if (marker >> 4 != Integer || (marker & 0x0F) > 3)
            return false;
        const std::size_t width = std::size_t{1} << (marker & 0x0F);
        if (width > table - found.start - 1)
            return false;
        found.count = big_endian(bytes.substr(found.start + 1, width));
        found.start += 1 + width;
        return true;
    }

    std::uint32_t unit_at(const Object& string, std::uint64_t i) const {
        return static_cast<std::uint32_t>(big_endian(bytes.substr(string.start + 2 * i, 2)));
    }

    static void append_utf8(std::string& out, std::uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | code >> 18);
            out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    std::string_view bytes;
    std::size_t offset_width = 0;
    std::size_t reference_width = 0;
    std::uint64_t object_count = 0;
    std::uint64_t root = 0;
    std::uint64_t table = 0;
};

// Every object reachable from the root is well formed, every dictionary key is a string, no object contains
// itself, and arrays and dictionaries nest at most `deepest` deep. Each object is checked once; how deeply
// each container nests is remembered for the other paths that reach it.
bool well_formed(const Reader& reader, std::size_t deepest) {
    enum State : unsigned char { Unseen, OnPath, Done };
    std::vector<unsigned char> state(reader.objects(), Unseen);
    std::vector<unsigned char> nesting(reader.objects(), 0);
    struct Step {
        std::uint64_t index;
        Object container;
        std::uint64_t next = 0;
        unsigned char deepest_inside = 0;
    };
    std::vector<Step> path;

    // Enters an object: a container goes on the path, anything else is done at once.
    auto enter = [&](std::uint64_t index) {
        const auto found = reader.object(index);
        if (!found)
            return false;
        if (!found->is_container()) {
            state[index] = Done;
            return true;
        }
        if (path.size() == deepest)
            return false;
        state[index] = OnPath;
        path.push_back({index, *found});
        return true;
    };

    if (!enter(reader.root_index()))
        return false;
    while (!path.empty()) {
        Step& step = path.back();
        if (step.next == step.container.references()) {
            const unsigned char depth = static_cast<unsigned char>(step.deepest_inside + 1);
            if (depth > deepest)
                return false;
            nesting[step.index] = depth;
            state[step.index] = Done;
            path.pop_back();
            if (!path.empty())
                path.back().deepest_inside = std::max(path.back().deepest_inside, depth);
            continue;
        }
        const bool is_key = step.container.type == Dictionary && step.next < step.container.count;
        const auto child = reader.reference(step.container, step.next++);
        if (!child || state[*child] == OnPath)
            return false;
        if (is_key) {
            const auto key = reader.object(*child);
            if (!key || !key->is_string())
                return false;
        }
        if (state[*child] == Done)
            step.deepest_inside = std::max(step.deepest_inside, nesting[*child]);
        else if (!enter(*child))
            return false;
    }
    return true;
}

} // namespace

std::optional<PropertyEntries> read_binary_property_list(std::string_view bytes, std::size_t deepest) {
    Reader reader(bytes);
    if (!reader.read_trailer() || !well_formed(reader, deepest))
        return std::nullopt;
    const auto root = reader.object(reader.root_index());
    if (root->type != Dictionary)
        return std::nullopt;
    PropertyEntries entries;
    for (std::uint64_t i = 0; i < root->count; ++i) {
        const auto key = reader.text(*reader.object(*reader.reference(*root, i)));
        const auto value = reader.object(*reader.reference(*root, root->count + i));
        if (!key)
            return std::nullopt;
        if (value->is_string()) {
            auto text = reader.text(*value);
            if (!text)
                return std::nullopt;
            entries.emplace(*key, std::move(*text));
        } else if (value->type == Integer) {
            if (const auto number = reader.integer(*value))
                entries.emplace(*key, *number);
        } else if (value->type == Array) {
            std::vector<std::string> texts;
            for (std::uint64_t j = 0; j < value->count; ++j) {
                const auto element = reader.object(*reader.reference(*value, j));
                auto text = element->is_string() ? reader.text(*element) : std::string();
                if (!text)
                    return std::nullopt;
                texts.push_back(std::move(*text));
            }
            entries.emplace(*key, std::move(texts));
        }
    }
    return entries;
}

} // namespace quorvel_ui

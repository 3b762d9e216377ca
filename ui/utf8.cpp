// Strict UTF-8 decoding and encoding; pairs with utf8.h.
#include "ui/utf8.h"

#include <stdexcept>

namespace quorvel_ui {

namespace {

[[noreturn]] void decode_error() { throw std::range_error("wstring_convert: from_bytes error"); }

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

} // namespace

// One pass: the lead byte fixes how many bytes follow and which values the second may take, and
// each following byte adds six bits. A sequence yields one element, so the reserved byte count is
// enough and empty input gives an empty string.
std::wstring from_utf8(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    // Read as unsigned: where char is signed, bytes from 0x80 up would be negative and fail the
    // range test on the second byte.
    const auto* cursor = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = cursor + bytes.size();
    while (cursor != end) {
        const unsigned char lead = *cursor++;
        if (lead < 0x80) {
            out.push_back(static_cast<wchar_t>(lead));
            continue;
        }
        std::size_t extra;
        char32_t value;
        // The second byte's range excludes overlong forms, surrogates and values above U+10FFFF.
        unsigned char second_min = 0x80, second_max = 0xBF;
        // 0x80 to 0xBF cannot start a sequence, 0xC0 and 0xC1 could start only overlong forms, and
        // 0xF5 up would pass U+10FFFF; all of them reach the error branch.
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            value = lead & 0x0F;
            if (lead == 0xE0)
                second_min = 0xA0;
            else if (lead == 0xED)
                second_max = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            value = lead & 0x07;
            if (lead == 0xF0)
                second_min = 0x90;
            else if (lead == 0xF4)
                second_max = 0x8F;
        } else {
            decode_error();
        }
        // Must come before the reads below; the cursor is already past the lead. An input ending
        // in E2 82 has one byte left where two are needed, and throws.
        if (static_cast<std::size_t>(end - cursor) < extra)
            decode_error();
        if (*cursor < second_min || *cursor > second_max)
            decode_error();
        for (std::size_t i = 0; i < extra; ++i) {
            if (!is_continuation(cursor[i]))
                decode_error();
            // For E2 82 AC the value starts as 2, becomes 0x82 and then 0x20AC.
            value = (value << 6) | (cursor[i] & 0x3F);
        }
        cursor += extra;
        out.push_back(static_cast<wchar_t>(value));
    }
    return out;
}

std::string to_utf8(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (const wchar_t element : wide) {
        // A negative wchar_t turns into a value far above 0x10FFFF and so reaches the final throw.
        const auto c = static_cast<char32_t>(element);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            if (c >= 0xD800 && c <= 0xDFFF)
                throw std::range_error("wstring_convert: to_bytes error");
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c <= 0x10FFFF) {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            throw std::range_error("wstring_convert: to_bytes error");
        }
    }
    return out;
}

} // namespace quorvel_ui

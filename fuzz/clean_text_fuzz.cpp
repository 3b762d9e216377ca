// Fuzz target of clean_text: the first byte picks the mode; the result must be normalised, and valid UTF-8
// must never turn invalid through entity decoding.
#include "content/article_text.h"
#include "fuzz/properties.h"
#include "ui/utf8.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using quorvel_fuzz::require;
    if (size == 0)
        return 0;
    const bool keep_line_breaks = (data[0] & 1) != 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    bool valid_input = true;
    try {
        quorvel_ui::from_utf8(text);
    } catch (const std::range_error&) {
        valid_input = false;
    }
    try {
        quorvel_fuzz::check_clean(quorvel_ui::clean_text(text, keep_line_breaks), keep_line_breaks);
    } catch (const std::range_error&) {
        require(!valid_input);
    }
    return 0;
}

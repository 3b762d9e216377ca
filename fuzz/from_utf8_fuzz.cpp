// Fuzz target of from_utf8: whatever it accepts encodes back to the very same bytes, so no overlong form,
// surrogate or out-of-range value slips through; it fails only with its range error.
#include "fuzz/properties.h"
#include "ui/utf8.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::wstring wide;
    try {
        wide = quorvel_ui::from_utf8(bytes);
    } catch (const std::range_error&) {
        return 0;
    }
    quorvel_fuzz::require(quorvel_ui::to_utf8(wide) == bytes);
    return 0;
}

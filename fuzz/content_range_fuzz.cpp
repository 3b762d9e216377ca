// libFuzzer target for what a continued download reads from a response (web/range_response.h): any bytes
// in; a range that parses is ordered and reads back the same from its plain form.
#include "web/range_response.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    quorvel_ui::is_strong_etag(text);
    quorvel_ui::is_sendable_date(text);
    const auto range = quorvel_ui::parse_content_range(text);
    if (!range)
        return 0;
    if (range->first > range->last || range->last >= range->total)
        __builtin_trap();
    const std::string plain = "bytes " + std::to_string(range->first) + "-" + std::to_string(range->last) +
                              "/" + std::to_string(range->total);
    const auto again = quorvel_ui::parse_content_range(plain);
    if (!again || again->first != range->first || again->last != range->last || again->total != range->total)
        __builtin_trap();
    return 0;
}

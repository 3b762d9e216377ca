// libFuzzer target for the address parser (web/url_components.h): any bytes in, and whatever parses must
// build back to exactly the text given, and resolve against a base into parts that build again.
#include "web/url_components.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parts = quorvel_ui::parse_url(text);
    if (!parts)
        return 0;
    const auto built = quorvel_ui::build_url(*parts);
    if (!built || *built != text)
        __builtin_trap();

    static const auto base = quorvel_ui::parse_url("https://cdn.example:8443/dir/file?q");
    const auto target = quorvel_ui::resolve_url(*base, *parts);
    if (!target || !target->scheme || !quorvel_ui::build_url(*target))
        __builtin_trap();
    return 0;
}

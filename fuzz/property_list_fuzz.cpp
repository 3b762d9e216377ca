// Fuzz target of the property-list reader (bootstrap.plist, a bundle's Info.plist), either encoding: any
// bytes give a dictionary or nothing, the same on every read, and each value reads as at most one type.
#include "fuzz/properties.h"
#include "platform/property_list.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto dictionary = quorvel_ui::parse_property_list(bytes);
    quorvel_fuzz::require(dictionary == quorvel_ui::parse_property_list(bytes));
    if (!dictionary)
        return 0;
    for (const auto& [key, value] : *dictionary) {
        const bool text = quorvel_ui::string_property(*dictionary, key).has_value();
        const bool number = quorvel_ui::integer_property(*dictionary, key).has_value();
        quorvel_fuzz::require(!(text && number));
        quorvel_fuzz::require(text == std::holds_alternative<std::string>(value));
    }
    return 0;
}

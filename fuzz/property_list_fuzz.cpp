// libFuzzer target: any bytes as a property list (bootstrap.plist, a bundle's Info.plist) in either encoding.
#include "platform/property_list.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorvel_ui::parse_property_list(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}

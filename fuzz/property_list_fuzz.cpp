// Fuzz target of the property-list reader (bootstrap.plist, a bundle's Info.plist), either encoding: any
// bytes give a dictionary or nothing, and each key this program reads has at most one type.
#include "fuzz/properties.h"
#include "platform/property_list.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto list =
        quorvel_ui::PropertyList::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!list)
        return 0;
    for (const char* key : {"InstallerUrl", "InstallerSha256", "InstallerBytes", "InstalledBytes",
                            "CFBundleIdentifier", "CFBundleExecutable"})
        quorvel_fuzz::require(!(list->string(key) && list->integer(key)));
    return 0;
}

// The binary property-list encoding ("bplist00"), read by the program itself: libplist's reader recurses once
// per level and ends strings at their first NUL byte. Pairs with binary_property_list.cpp.
#pragma once

#include "platform/linux/property_entries.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace quorvel_ui {

// The root dictionary's strings (as UTF-8) and integers; none when the bytes are not a well-formed binary
// property list, its objects refer to each other in a cycle or nest more than `deepest` arrays and
// dictionaries deep, or its root is not a dictionary.
std::optional<PropertyEntries> read_binary_property_list(std::string_view bytes, std::size_t deepest);

} // namespace quorvel_ui

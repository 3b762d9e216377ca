// The part of a property list this program reads: the root dictionary's string, integer and string-array
// values by key.
// Filled by the readers of both encodings (property_list.cpp for XML, binary_property_list.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace quorvel_ui {

// Strings keep every byte, NUL included; an array's elements that are not strings read as empty strings;
// values of any other type are left out.
using PropertyValue = std::variant<std::string, std::uint64_t, std::vector<std::string>>;
using PropertyEntries = std::map<std::string, PropertyValue, std::less<>>;

} // namespace quorvel_ui

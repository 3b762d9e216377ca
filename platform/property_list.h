// The top level of a property-list dictionary (XML or binary encoding), reduced to the value types this
// program reads; implemented per operating system (platform/linux/property_list.cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quorvel_ui {

// A string, an integer, or std::monostate for every other type (arrays, dictionaries, dates, data, ...).
using PropertyValue = std::variant<std::monostate, std::string, std::uint64_t>;
using PropertyDictionary = std::map<std::string, PropertyValue, std::less<>>;

// None when the bytes are not a property list or its root is not a dictionary.
std::optional<PropertyDictionary> parse_property_list(std::string_view bytes);

// None when the file is missing, unreadable or too large to be a settings file, or as parse_property_list.
std::optional<PropertyDictionary> read_property_list(const std::filesystem::path& file);

// The value under `key` when it has the asked type; none when it is missing or has another type.
std::optional<std::string> string_property(const PropertyDictionary& dictionary, std::string_view key);
std::optional<std::uint64_t> integer_property(const PropertyDictionary& dictionary, std::string_view key);

} // namespace quorvel_ui

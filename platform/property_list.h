// A property list whose root is a dictionary (XML or binary encoding), asked for the string, integer and
// string-array values this program reads; implemented per operating system
// (platform/linux/property_list.cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel_ui {

class PropertyList {
public:
    // None when the bytes are not a property list or its root is not a dictionary.
    static std::optional<PropertyList> parse(std::string_view bytes);
    // None when the file is missing, unreadable or too large to be a settings file, or as parse.
    static std::optional<PropertyList> read(const std::filesystem::path& file);

    // The value under `key` when it has the asked type; none when it is missing or has another type.
    std::optional<std::string> string(std::string_view key) const;
    std::optional<std::uint64_t> integer(std::string_view key) const;
    // An array's elements; those that are not strings read as empty strings.
    std::optional<std::vector<std::string>> strings(std::string_view key) const;

private:
    struct Root;
    explicit PropertyList(std::shared_ptr<const Root> root) : root(std::move(root)) {}

    // Shared: a list may be copied, and its tree is never changed.
    std::shared_ptr<const Root> root;
};

} // namespace quorvel_ui

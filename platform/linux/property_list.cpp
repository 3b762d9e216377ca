// Property lists read with libplist, which tells the XML and binary encodings apart itself; pairs with
// platform/property_list.h.
#include "platform/property_list.h"

#include "platform/linux/bounded_file.h"

#include <cstdlib>
#include <limits>
#include <memory>
#include <plist/plist.h>

namespace quorvel_ui {

namespace {

// Settings files are a few hundred bytes; the bound keeps a stray large file out of memory.
constexpr std::uintmax_t largest_file = 4 * 1024 * 1024;

struct PlistFree {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistNode = std::unique_ptr<void, PlistFree>;

PropertyValue value_of(plist_t node) {
    switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
        std::uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return text ? std::string(text, length) : std::string();
    }
    case PLIST_UINT: {
        std::uint64_t number = 0;
        plist_get_uint_val(node, &number);
        return number;
    }
    default:
        return std::monostate();
    }
}

template <class Type>
std::optional<Type> typed_property(const PropertyDictionary& dictionary, std::string_view key) {
    const auto found = dictionary.find(key);
    if (found == dictionary.end())
        return std::nullopt;
    if (const auto* value = std::get_if<Type>(&found->second))
        return *value;
    return std::nullopt;
}

} // namespace

std::optional<PropertyDictionary> parse_property_list(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    plist_t parsed = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &parsed);
    const PlistNode root(parsed);
    if (!root || plist_get_node_type(parsed) != PLIST_DICT)
        return std::nullopt;

    PropertyDictionary dictionary;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(parsed, &iterator);
    // The iterator is a plain heap block that libplist leaves to the caller to free.
    const std::unique_ptr<void, decltype(&std::free)> iterator_owner(iterator, &std::free);
    for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(parsed, iterator, &key, &item);
        if (!item) {
            std::free(key);
            break;
        }
        const std::unique_ptr<char, decltype(&std::free)> key_owner(key, &std::free);
        if (key)
            dictionary.insert_or_assign(std::string(key), value_of(item));
    }
    return dictionary;
}

std::optional<PropertyDictionary> read_property_list(const std::filesystem::path& file) {
    const auto bytes = read_bounded_file(file, largest_file);
    return bytes ? parse_property_list(*bytes) : std::nullopt;
}

std::optional<std::string> string_property(const PropertyDictionary& dictionary, std::string_view key) {
    return typed_property<std::string>(dictionary, key);
}

std::optional<std::uint64_t> integer_property(const PropertyDictionary& dictionary, std::string_view key) {
    return typed_property<std::uint64_t>(dictionary, key);
}

} // namespace quorvel_ui

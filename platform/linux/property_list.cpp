// Property lists in either encoding, kept as the root dictionary's string, integer and string-array values;
// pairs with platform/property_list.h. XML is read by libplist once its nesting is known to be shallow
// (libplist's reader and its tree recurse per level); the binary encoding by binary_property_list.cpp.
#include "platform/property_list.h"

#include "platform/linux/binary_property_list.h"
#include "platform/linux/bounded_file.h"
#include "platform/linux/property_entries.h"
#include "platform/linux/xml_nesting.h"

#include <cstdlib>
#include <limits>
#include <memory>
#include <plist/plist.h>

namespace quorvel_ui {

namespace {

// Settings files are a few hundred bytes; the bound keeps a stray large file out of memory.
constexpr std::uintmax_t largest_file = 4 * 1024 * 1024;

// Far deeper than any settings file or bundle description nests, far shallower than a stack runs out.
constexpr std::size_t deepest_nesting = 32;

// A string node's bytes; anything else reads as empty.
std::string text_of(plist_t item) {
    if (!item || plist_get_node_type(item) != PLIST_STRING)
        return {};
    std::uint64_t length = 0;
    const char* text = plist_get_string_ptr(item, &length);
    return text ? std::string(text, length) : std::string();
}

// The XML encoding's root dictionary. The markup holds no NUL byte, so no key libplist hands out is cut
// short (libplist would abort on one) and every string keeps its length.
std::optional<PropertyEntries> read_xml_property_list(std::string_view bytes) {
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max() || !xml_nests_within(bytes, deepest_nesting))
        return std::nullopt;
    plist_t parsed = nullptr;
    plist_from_xml(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &parsed);
    const std::unique_ptr<void, void (*)(plist_t)> owner(parsed, plist_free);
    if (!parsed || plist_get_node_type(parsed) != PLIST_DICT)
        return std::nullopt;
    PropertyEntries entries;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(parsed, &iterator);
    const std::unique_ptr<void, void (*)(void*)> iterator_owner(iterator, std::free);
    while (iterator != nullptr) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(parsed, iterator, &key, &item);
        const std::unique_ptr<char, void (*)(void*)> key_owner(key, std::free);
        if (!key || !item)
            break;
        if (plist_get_node_type(item) == PLIST_STRING) {
            entries.emplace(key, text_of(item));
        } else if (plist_get_node_type(item) == PLIST_ARRAY) {
            std::vector<std::string> texts;
            for (std::uint32_t i = 0; i < plist_array_get_size(item); ++i)
                texts.push_back(text_of(plist_array_get_item(item, i)));
            entries.emplace(key, std::move(texts));
        } else if (plist_get_node_type(item) == PLIST_UINT) {
            std::uint64_t number = 0;
            plist_get_uint_val(item, &number);
            entries.emplace(key, number);
        }
    }
    return entries;
}

} // namespace

struct PropertyList::Root {
    PropertyEntries entries;
};

std::optional<PropertyList> PropertyList::parse(std::string_view bytes) {
    if (bytes.empty())
        return std::nullopt;
    // libplist tells the encodings apart by the same prefix.
    auto entries = bytes.starts_with("bplist00") ? read_binary_property_list(bytes, deepest_nesting)
                                                 : read_xml_property_list(bytes);
    if (!entries)
        return std::nullopt;
    return PropertyList(std::make_shared<const Root>(Root{std::move(*entries)}));
}

std::optional<PropertyList> PropertyList::read(const std::filesystem::path& file) {
    const auto bytes = read_bounded_file(file, largest_file);
    return bytes ? parse(*bytes) : std::nullopt;
}

std::optional<std::string> PropertyList::string(std::string_view key) const {
    const auto found = root->entries.find(key);
    if (found == root->entries.end() || !std::holds_alternative<std::string>(found->second))
        return std::nullopt;
    return std::get<std::string>(found->second);
}

std::optional<std::uint64_t> PropertyList::integer(std::string_view key) const {
    const auto found = root->entries.find(key);
    if (found == root->entries.end() || !std::holds_alternative<std::uint64_t>(found->second))
        return std::nullopt;
    return std::get<std::uint64_t>(found->second);
}

std::optional<std::vector<std::string>> PropertyList::strings(std::string_view key) const {
    const auto found = root->entries.find(key);
    if (found == root->entries.end() || !std::holds_alternative<std::vector<std::string>>(found->second))
        return std::nullopt;
    return std::get<std::vector<std::string>>(found->second);
}

} // namespace quorvel_ui

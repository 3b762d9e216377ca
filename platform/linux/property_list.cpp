// Property lists read with libplist, which tells the XML and binary encodings apart itself; pairs with
// platform/property_list.h.
#include "platform/property_list.h"

#include "platform/linux/bounded_file.h"

#include <limits>
#include <memory>
#include <plist/plist.h>

namespace quorvel_ui {

namespace {

// Settings files are a few hundred bytes; the bound keeps a stray large file out of memory.
constexpr std::uintmax_t largest_file = 4 * 1024 * 1024;

} // namespace

// The parsed tree. Values are only ever looked up by key: libplist aborts when it hands out a key that
// holds a NUL byte, which a binary property list can carry, so keys are never read back from the tree.
struct PropertyList::Root {
    explicit Root(plist_t node) : node(node) {}
    ~Root() { plist_free(node); }
    Root(const Root&) = delete;
    Root& operator=(const Root&) = delete;
    plist_t node;
};

std::optional<PropertyList> PropertyList::parse(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    plist_t parsed = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &parsed);
    std::unique_ptr<void, void (*)(plist_t)> owner(parsed, plist_free);
    if (!parsed || plist_get_node_type(parsed) != PLIST_DICT)
        return std::nullopt;
    auto root = std::make_shared<const Root>(parsed);
    owner.release();
    return PropertyList(std::move(root));
}

std::optional<PropertyList> PropertyList::read(const std::filesystem::path& file) {
    const auto bytes = read_bounded_file(file, largest_file);
    return bytes ? parse(*bytes) : std::nullopt;
}

std::optional<std::string> PropertyList::string(std::string_view key) const {
    const plist_t item = plist_dict_get_item(root->node, std::string(key).c_str());
    if (!item || plist_get_node_type(item) != PLIST_STRING)
        return std::nullopt;
    std::uint64_t length = 0;
    const char* text = plist_get_string_ptr(item, &length);
    return text ? std::string(text, length) : std::string();
}

std::optional<std::uint64_t> PropertyList::integer(std::string_view key) const {
    const plist_t item = plist_dict_get_item(root->node, std::string(key).c_str());
    if (!item || plist_get_node_type(item) != PLIST_UINT)
        return std::nullopt;
    std::uint64_t number = 0;
    plist_get_uint_val(item, &number);
    return number;
}

} // namespace quorvel_ui

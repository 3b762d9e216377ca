// Test files made with libplist and the file system; pairs with bundle_fixture.h.
#include "tests/platform/bundle_fixture.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <plist/plist.h>
#include <stdexcept>
#include <unistd.h>

namespace quorvel_test {

namespace {

// Builds the files that tests read back. Property lists come about in two ways: write_plist and
// write_plist_array make libplist nodes and encode them in write_root, while BinaryPlist collects
// raw objects and lays them out in bytes(), with no check that they fit together. An object's
// index is its place in that collection, so an object is added before its index can be handed on.
// File contents reach the disk through write_file, which makes the parent folders first and sets
// the permissions last.
struct PlistFree {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistNode = std::unique_ptr<void, PlistFree>;

// The caller owns the returned node. Adding it to an array or dictionary hands it to that
// container, so only a root needs a PlistNode. Strings go in through c_str() and so end at their
// first NUL byte.
plist_t node_of(const PlistValue& value) {
    if (const auto* text = std::get_if<std::string>(&value))
        return plist_new_string(text->c_str());
    if (const auto* number = std::get_if<std::uint64_t>(&value))
        return plist_new_uint(*number);
    if (const auto* flag = std::get_if<bool>(&value))
        return plist_new_bool(*flag ? 1 : 0);
    plist_t array = plist_new_array();
    for (const auto& item : std::get<std::vector<std::string>>(value))
        plist_array_append_item(array, plist_new_string(item.c_str()));
    return array;
}

void write_root(const std::filesystem::path& file, plist_t root, PlistEncoding encoding) {
    char* bytes = nullptr;
    std::uint32_t length = 0;
    if (encoding == PlistEncoding::Xml)
        plist_to_xml(root, &bytes, &length);
    else
        plist_to_bin(root, &bytes, &length);
    // Takes over the buffer before anything can throw, so a failing write_file does not leak it.
    // For a null buffer unique_ptr skips the deleter.
    const std::unique_ptr<char, decltype(&std::free)> owner(bytes, &std::free);
    if (!bytes)
        throw std::runtime_error("libplist could not encode a test property list");
    write_file(file, std::string(bytes, length));
}

} // namespace

TemporaryFolder::TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    root = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    // With an error_code, a failed removal raises no filesystem_error, which would end the program
    // if it left a destructor.
    std::filesystem::remove_all(root, ignored);
}

EnvironmentVariable::EnvironmentVariable(std::string name, const std::optional<std::string>& value)
    : name(std::move(name)) {
    // The parameter of the same name has been moved from, hence this->name. The old value is
    // copied before setenv or unsetenv can invalidate the pointer, and a variable set to an empty
    // string stays distinct from an unset one.
    if (const char* old = std::getenv(this->name.c_str()))
        previous = old;
    if (value)
        setenv(this->name.c_str(), value->c_str(), 1);
    else
        unsetenv(this->name.c_str());
}

EnvironmentVariable::~EnvironmentVariable() {
    if (previous)
        setenv(name.c_str(), previous->c_str(), 1);
    else
        unsetenv(name.c_str());
}

void write_plist(const std::filesystem::path& file, const PlistEntries& entries, PlistEncoding encoding) {
    const PlistNode root(plist_new_dict());
    for (const auto& [key, value] : entries)
        plist_dict_set_item(static_cast<plist_t>(root.get()), key.c_str(), node_of(value));
    write_root(file, static_cast<plist_t>(root.get()), encoding);
}

void write_plist_array(const std::filesystem::path& file, const std::vector<std::string>& items,
                       PlistEncoding encoding) {
    const PlistNode root(node_of(items));
    write_root(file, static_cast<plist_t>(root.get()), encoding);
}

std::string BinaryPlist::reference(std::uint32_t index) {
    std::string bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>(index >> shift & 0xFF);
    return bytes;
}

namespace {

// A type's marker with a count: in its low half when it fits, else in a four-byte integer that follows.
std::string marker(unsigned char type, std::size_t count) {
    // A low half of 15 announces the longer form, so a count of 15 cannot be stored short. With
    // type 5, a count of 3 gives 53 and a count of 20 gives 5F 12 00 00 00 14, in hex.
    if (count < 15)
        return std::string(1, static_cast<char>(type << 4 | count));
    return std::string(1, static_cast<char>(type << 4 | 0xF)) + '\x12' +
           BinaryPlist::reference(static_cast<std::uint32_t>(count));
}

} // namespace

std::uint32_t BinaryPlist::raw(std::string bytes) {
    objects.push_back(std::move(bytes));
    return static_cast<std::uint32_t>(objects.size() - 1);
}

std::uint32_t BinaryPlist::ascii(const std::string& text) {
    return raw(marker(0x5, text.size()) + text);
}

std::uint32_t BinaryPlist::integer(std::uint64_t value) {
    std::string bytes = "\x13";
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes += static_cast<char>(value >> shift & 0xFF);
    return raw(bytes);
}

std::uint32_t BinaryPlist::array(const std::vector<std::uint32_t>& items) {
    std::string bytes = marker(0xA, items.size());
    for (const auto item : items)
        bytes += reference(item);
    return raw(bytes);
}

std::uint32_t BinaryPlist::dictionary(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries) {
    std::string bytes = marker(0xD, entries.size());
    // The format wants the key references together before the value references, hence two loops:
    // {1, 2} and {3, 4} give D2, then 1, 3, 2, 4.
    for (const auto& entry : entries)
        bytes += reference(entry.first);
    for (const auto& entry : entries)
        bytes += reference(entry.second);
    return raw(bytes);
}

std::string BinaryPlist::bytes() const {
    std::string out = "bplist00";
    std::string table;
    for (const auto& object : objects) {
        // Noted before the object is appended, so the table holds where each object starts: the
        // first at 8, just past the header.
        table += reference(static_cast<std::uint32_t>(out.size()));
        out += object;
    }
    const auto table_offset = static_cast<std::uint32_t>(out.size());
    out += table;
    // Trailer: six unused bytes, the widths, then the object count, the root's index and the table's offset.
    out += std::string(6, '\0') + "\x04\x04";
    // The last three trailer numbers are eight bytes wide, so zeros fill the upper half of each.
    // The root is not checked against the object count, which lets a test name an object that does
    // not exist.
    out += std::string(4, '\0') + reference(static_cast<std::uint32_t>(objects.size()));
    out += std::string(4, '\0') + reference(root);
    out += std::string(4, '\0') + reference(table_offset);
    return out;
}

std::string deeply_nested_plist(std::size_t levels, PlistEncoding encoding) {
    if (encoding == PlistEncoding::Xml) {
        std::string text =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Deep</key>";
        for (std::size_t i = 0; i < levels; ++i)
            text += "<array>";
        for (std::size_t i = 0; i < levels; ++i)
            text += "</array>";
        return text + "</dict></plist>\n";
    }
    BinaryPlist plist;
    // The innermost array first, each next one holding the one before.
    std::uint32_t inner = plist.array({});
    for (std::size_t i = 1; i < levels; ++i)
        inner = plist.array({inner});
    plist.set_root(plist.dictionary({{plist.ascii("Deep"), inner}}));
    return plist.bytes();
}

void write_file(const std::filesystem::path& file, const std::string& content,
                std::filesystem::perms permissions) {
    std::filesystem::create_directories(file.parent_path());
    {
        // The inner scope closes the stream before the permissions change and before a caller can
        // run the file: Linux refuses to execute a file still open for writing.
        std::ofstream stream(file, std::ios::binary | std::ios::trunc);
        stream << content;
        if (!stream.flush())
            throw std::runtime_error("cannot write " + file.string());
    }
    std::filesystem::permissions(file, permissions);
}

void make_bundle(const std::filesystem::path& bundle, const BundleParts& parts) {
    PlistEntries info;
    if (parts.identifier)
        info.emplace_back("CFBundleIdentifier", *parts.identifier);
    if (parts.executable_name)
        info.emplace_back("CFBundleExecutable", *parts.executable_name);
    info.emplace_back("CFBundleName", std::string("Tessaryn"));
    write_plist(bundle / "Contents" / "Info.plist", info, parts.encoding);
    const auto programs = bundle / "Contents" / "MacOS";
    if (!parts.executable_file.empty() && parts.link_to.empty())
        write_file(programs / parts.executable_file, parts.script, parts.permissions);
    if (!parts.executable_file.empty() && !parts.link_to.empty()) {
        // The link keeps link_to as given, while the file needs its real place: "../Resources/run"
        // is written to Contents/Resources/run. Contents/MacOS may then not exist yet, so it is
        // made before the link.
        const auto target = (programs / parts.link_to).lexically_normal();
        std::filesystem::create_directories(target.parent_path());
        write_file(target, parts.script, parts.permissions);
        std::filesystem::create_directories(programs);
        std::filesystem::create_symlink(parts.link_to, programs / parts.executable_file);
    }
    if (parts.marker)
        write_file(bundle / "Contents" / "Resources" / "sq.version", "1.0\n");
}

std::vector<std::pair<std::string, std::string>> UserFolders::environment() const {
    return {
        {"HOME", home.string()}, {"XDG_DATA_HOME", data_home.string()}, {"XDG_DATA_DIRS", data_dir.string()}};
}

void write_desktop_entry(const std::filesystem::path& data_folder, const std::string& identifier,
                         const std::string& exec) {
    // The Exec value goes in unquoted and unescaped, so the caller supplies it in desktop entry
    // syntax.
    write_file(data_folder / "applications" / (identifier + ".desktop"),
               "[Desktop Entry]\nType=Application\nName=Tessaryn\nExec=" + exec + "\n");
}

} // namespace quorvel_test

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

struct PlistFree {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistNode = std::unique_ptr<void, PlistFree>;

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
    std::filesystem::remove_all(root, ignored);
}

EnvironmentVariable::EnvironmentVariable(std::string name, const std::optional<std::string>& value)
    : name(std::move(name)) {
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

void write_file(const std::filesystem::path& file, const std::string& content,
                std::filesystem::perms permissions) {
    std::filesystem::create_directories(file.parent_path());
    {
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
    if (!parts.executable_file.empty())
        write_file(bundle / "Contents" / "MacOS" / parts.executable_file, parts.script, parts.permissions);
    if (parts.marker)
        write_file(bundle / "Contents" / "Resources" / "sq.version", "1.0\n");
}

std::vector<std::pair<std::string, std::string>> UserFolders::environment() const {
    return {
        {"HOME", home.string()}, {"XDG_DATA_HOME", data_home.string()}, {"XDG_DATA_DIRS", data_dir.string()}};
}

void write_desktop_entry(const std::filesystem::path& data_folder, const std::string& identifier,
                         const std::string& exec) {
    write_file(data_folder / "applications" / (identifier + ".desktop"),
               "[Desktop Entry]\nType=Application\nName=Tessaryn\nExec=" + exec + "\n");
}

} // namespace quorvel_test

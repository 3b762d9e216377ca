// Real files for tests of bundles, the application registry and launcher discovery: temporary folders,
// property lists in XML and binary encodings, launcher bundles and desktop entries. Pairs with
// bundle_fixture.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quorvel_test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return root; }

private:
    std::filesystem::path root;
};

// Sets (or, with none, removes) an environment variable for the life of the object.
class EnvironmentVariable {
public:
    EnvironmentVariable(std::string name, const std::optional<std::string>& value);
    ~EnvironmentVariable();
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    std::string name;
    std::optional<std::string> previous;
};

enum class PlistEncoding { Xml, Binary };

// A top-level value: a string, an integer, a boolean, or an array of strings.
using PlistValue = std::variant<std::string, std::uint64_t, bool, std::vector<std::string>>;
using PlistEntries = std::vector<std::pair<std::string, PlistValue>>;

// Writes a property list whose root is a dictionary of `entries`, creating the parent folders.
void write_plist(const std::filesystem::path& file, const PlistEntries& entries, PlistEncoding encoding);
// Writes a property list whose root is an array of the given strings.
void write_plist_array(const std::filesystem::path& file, const std::vector<std::string>& items,
                       PlistEncoding encoding);

// A binary property list put together object by object, for files no writer makes: every offset and
// reference four bytes wide, the root the first object added unless another is named.
class BinaryPlist {
public:
    void set_root(std::uint32_t index) { root = index; }
    // Each returns the new object's index.
    std::uint32_t ascii(const std::string& text);
    std::uint32_t integer(std::uint64_t value);
    std::uint32_t array(const std::vector<std::uint32_t>& items);
    std::uint32_t dictionary(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries);
    // An object of any bytes, such as one that refers to a later object.
    std::uint32_t raw(std::string bytes);
    std::string bytes() const;

    static std::string reference(std::uint32_t index);

private:
    std::vector<std::string> objects;
    std::uint32_t root = 0;
};

// A dictionary whose "Deep" value is an array inside an array, `levels` (at least one) arrays in all.
std::string deeply_nested_plist(std::size_t levels, PlistEncoding encoding);

void write_file(const std::filesystem::path& file, const std::string& content,
                std::filesystem::perms permissions = std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_write);

inline constexpr std::filesystem::perms executable_permissions = std::filesystem::perms::owner_all;

// A launcher bundle as installed, each part changeable to make one condition fail.
struct BundleParts {
    std::optional<std::string> identifier = "com.brevant.tessaryn.launcher";
    std::optional<std::string> executable_name = "QuorvelLauncher";
    std::string executable_file = "QuorvelLauncher"; // created in Contents/MacOS; empty for none
    std::string script = "#!/bin/sh\nexit 0\n";
    std::filesystem::perms permissions = executable_permissions;
    // When set, the executable is written here instead (relative to Contents/MacOS) and Contents/MacOS/
    // <executable_file> is a symbolic link to it.
    std::string link_to{};
    bool marker = true; // Contents/Resources/sq.version
    PlistEncoding encoding = PlistEncoding::Xml;
};

void make_bundle(const std::filesystem::path& bundle, const BundleParts& parts = {});

// A home folder and data folders of a test user, all inside one temporary folder, where launcher discovery
// looks: the user's Applications folder and the application registry's two kinds of data folder.
struct UserFolders {
    TemporaryFolder root;
    std::filesystem::path home = root.path() / "home";
    std::filesystem::path data_home = root.path() / "data-home";
    std::filesystem::path data_dir = root.path() / "data-dir";
    std::filesystem::path user_bundle = home / "Applications" / "Tessaryn.app";

    // HOME, XDG_DATA_HOME and XDG_DATA_DIRS naming these folders.
    std::vector<std::pair<std::string, std::string>> environment() const;
};

// Writes <data folder>/applications/<identifier>.desktop with the given Exec value.
void write_desktop_entry(const std::filesystem::path& data_folder, const std::string& identifier,
                         const std::string& exec);

} // namespace quorvel_test

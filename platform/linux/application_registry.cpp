// The application registry as freedesktop desktop entries: <identifier>.desktop in the data folders, whose
// Exec program lies inside the application's bundle; pairs with platform/application_registry.h.
#include "platform/application_registry.h"

#include "platform/linux/bounded_file.h"
#include "platform/paths.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace quorvel_ui {

namespace {

constexpr std::uintmax_t largest_entry = 1024 * 1024;

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The escapes every string value of a desktop entry may hold; any other backslash stays, for the quoting
// rules of the Exec key to read.
std::optional<std::string> unescape_value(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            out += value[i];
            continue;
        }
        if (++i == value.size())
            return std::nullopt;
        switch (value[i]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            out += '\\';
            out += value[i];
            break;
        }
    }
    return out;
}

// The first word of an Exec command line: up to the first space, or a double-quoted word in which a
// backslash protects ", `, $ and itself.
std::optional<std::string> first_word(std::string_view command) {
    std::size_t i = command.find_first_not_of(' ');
    if (i == std::string_view::npos)
        return std::nullopt;
    std::string word;
    if (command[i] != '"') {
        const auto end = command.find(' ', i);
        word = command.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
        return word;
    }
    for (++i; i < command.size(); ++i) {
        const char c = command[i];
        if (c == '"') {
            if (i + 1 < command.size() && command[i + 1] != ' ')
                return std::nullopt;
            return word.empty() ? std::nullopt : std::optional<std::string>(word);
        }
        if (c == '\\' && i + 1 < command.size()) {
            const char next = command[i + 1];
            if (next == '"' || next == '`' || next == '$' || next == '\\') {
                word += next;
                ++i;
                continue;
            }
        }
        word += c;
    }
    return std::nullopt;
}

std::vector<std::filesystem::path> data_folders() {
    std::vector<std::filesystem::path> folders;
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (data_home && *data_home && std::filesystem::path(data_home).is_absolute())
        folders.emplace_back(data_home);
    else if (const auto home = home_folder(); !home.empty())
        folders.push_back(home / ".local" / "share");

    const char* data_dirs = std::getenv("XDG_DATA_DIRS");
    std::string_view list = data_dirs && *data_dirs ? data_dirs : "/usr/local/share:/usr/share";
    while (!list.empty()) {
        const auto colon = list.find(':');
        const std::filesystem::path folder = list.substr(0, colon);
        if (folder.is_absolute())
            folders.push_back(folder);
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    return folders;
}

// A literal percent sign is written "%%" in Exec; any other field code has no place in the program's name.
std::optional<std::string> without_percent_escapes(const std::string& word) {
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] == '%' && (++i == word.size() || word[i] != '%'))
            return std::nullopt;
        out += word[i];
    }
    return out;
}

} // namespace

std::optional<std::string> desktop_entry_program(std::string_view entry) {
    bool in_main_group = false;
    std::optional<std::string_view> exec;
    bool hidden = false;
    while (!entry.empty()) {
        const auto end = entry.find('\n');
        std::string_view line = entry.substr(0, end);
        entry = end == std::string_view::npos ? std::string_view() : entry.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            in_main_group = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!in_main_group || equals == std::string_view::npos)
            continue;
        const std::string_view key = trim(line.substr(0, equals));
        const std::string_view value = trim(line.substr(equals + 1));
        if (key == "Exec" && !exec)
            exec = value;
        else if (key == "Hidden")
            hidden = value == "true";
    }
    // A hidden entry counts as deleted.
    if (hidden || !exec)
        return std::nullopt;
    const auto command = unescape_value(*exec);
    const auto word = command ? first_word(*command) : std::nullopt;
    return word ? without_percent_escapes(*word) : std::nullopt;
}

std::optional<std::filesystem::path> registered_application(std::string_view identifier) {
    const std::string name = std::string(identifier) + ".desktop";
    for (const auto& folder : data_folders()) {
        const auto entry = read_bounded_file(folder / "applications" / name, largest_entry);
        if (!entry)
            continue;
        // The first entry found shadows any later one with the same name, usable or not.
        const auto program = desktop_entry_program(*entry);
        if (!program)
            return std::nullopt;
        const std::filesystem::path written = *program;
        // The bundle is read from the path as written: a ".." would lead out of the folder it names.
        if (!written.is_absolute() ||
            std::any_of(written.begin(), written.end(), [](const auto& part) { return part == ".."; }))
            return std::nullopt;
        const std::filesystem::path path = written.lexically_normal();
        for (auto bundle = path.parent_path(); bundle.has_relative_path(); bundle = bundle.parent_path()) {
            const auto folder_name = bundle.filename().string();
            if (folder_name.size() > 4 && folder_name.ends_with(".app"))
                return bundle;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace quorvel_ui

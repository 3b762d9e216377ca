// The launcher document's files laid out in a temporary folder as the engine looks them up (the generated
// document, the theme and the two fonts), and one news article in the markup the news panel writes. For the
// tests that load the launcher document over real files.
#pragma once

#include "rml/core/Types.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace rml_test {

// A new, empty folder of its own under the system's temporary folder, so that runs side by side never share
// one.
inline std::filesystem::path make_temporary_folder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

// Copies ui/launcher.rml, ui/theme.rcss and the fonts under ui/assets/ into `folder`.
inline void copy_launcher_files(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "ui/assets");
    const std::filesystem::path source = QUORVEL_SOURCE_DIR;
    const auto copy = [](const std::filesystem::path& from, const std::filesystem::path& to) {
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    };
    copy(QUORVEL_LAUNCHER_DOCUMENT, folder / "ui/launcher.rml");
    copy(source / "ui/theme.rcss", folder / "ui/theme.rcss");
    copy(source / "ui/assets/Arimo.ttf", folder / "ui/assets/Arimo.ttf");
    copy(source / "ui/assets/Cinzel.ttf", folder / "ui/assets/Cinzel.ttf");
    copy(source / "ui/assets/Arimo-Bold.ttf", folder / "ui/assets/Arimo-Bold.ttf");
}

// One article as the news panel writes it.
inline Rml::String article(int index, const Rml::String& title, const Rml::String& summary) {
    const Rml::String i = std::to_string(index);
    return "<div class=\"article\"><div class=\"article-row\"><div class=\"article-image\"><img "
           "id=\"news-image-" +
           i +
           "\" src=\"assets/news-default.jpg\"/></div><div class=\"article-copy\"><div "
           "class=\"article-title\">" +
           title + "</div><div class=\"article-summary\">" + summary +
           "</div></div><div class=\"article-meta\"><div class=\"article-time\">12 March 2026</div><div>The "
           "team"
           "</div><div>3 comments</div></div><div class=\"article-actions\"><input type=\"button\" "
           "class=\"article-toggle\" id=\"news-toggle-" +
           i + "\" value=\"READ MORE\"/><input type=\"button\" class=\"article-link\" id=\"news-open-" + i +
           "\" value=\"VIEW ON WEBSITE\"/></div></div><div class=\"article-body\" id=\"news-body-" + i +
           "\" style=\"display:none;\">First line.<br/>Second line.</div></div>";
}

} // namespace rml_test

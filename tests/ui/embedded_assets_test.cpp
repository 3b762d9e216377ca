// The embedded file table against the files in the source tree, the path lookup, and the engine's file
// interface over the table.
#include "ui/embedded_assets.h"
#include "ui/files.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

namespace {

using quorvel_ui::asset;
using quorvel_ui::embedded_assets;

// The tests hold the embedded table against this list and the source files, check the formats of
// some assets, and try the path lookup and the file interface. source_file() supplies the expected
// bytes and bytes() views a row's data for comparison. Positions in the list matter: rows must
// follow its order, and only the first two entries may be missing from the table. FilesTest works
// on one handle, opened with the fixture and closed after each test.
constexpr const char* fixed_order[] = {"ui/launcher.rml",
                                       "ui/theme.rcss",
                                       "ui/assets/hero.jpg",
                                       "ui/assets/news-default.jpg",
                                       "ui/assets/Arimo.ttf",
                                       "ui/assets/Cinzel.ttf",
                                       "ui/assets/Cinzel-OFL.txt",
                                       "ui/assets/Arimo-LICENSE.txt",
                                       "ui/THIRD-PARTY-NOTICES.txt",
                                       "ui/assets/Arimo-Bold.ttf"};

// Where the build takes each embedded file from: the tree, except for the launcher document, which the build
// may generate.
std::filesystem::path source_path(std::string_view path) {
    if (path == "ui/launcher.rml")
        return QUORVEL_LAUNCHER_DOCUMENT;
    return std::filesystem::path(QUORVEL_SOURCE_DIR) / path;
}

// Binary mode keeps line ends as they are. A file that cannot be opened reads as an empty string,
// which then differs from any row that has data.
std::string source_file(std::string_view path) {
    std::ifstream in(source_path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A view, not a copy. The size is passed explicitly because pictures and fonts contain zero bytes.
std::string_view bytes(const quorvel_ui::EmbeddedAsset& row) {
    return {reinterpret_cast<const char*>(row.data), static_cast<std::size_t>(row.size)};
}

// Width and height from the baseline frame header; none when the JPEG has no such frame.
std::pair<int, int> baseline_jpeg_size(std::string_view jpeg) {
    // The scan starts after the two-byte start marker, and the bound keeps the furthest read, at i
    // + 8, inside the data.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && static_cast<unsigned char>(jpeg[i + 1]) == 0xC0) {
            // Going through unsigned char keeps bytes above 127 from turning negative before they
            // are shifted and combined.
            auto at = [&](std::size_t k) { return static_cast<unsigned char>(jpeg[k]); };
            // Height is stored before width, high byte first: width bytes 07 D0 give 7 * 256 + 208
            // = 2000.
            return {at(i + 7) << 8 | at(i + 8), at(i + 5) << 8 | at(i + 6)};
        }
    return {0, 0};
}

TEST(EmbeddedAssets, RowsKeepTheFixedOrderAndTheFilesVerbatimBytes) {
    // `next` only moves forward across all rows. Absent entries are skipped, while a row that
    // comes too early in the table runs the search off the end and fails.
    std::size_t next = 0;
    for (const auto& row : embedded_assets) {
        while (next < std::size(fixed_order) && std::string_view(fixed_order[next]) != row.path)
            ++next;
        ASSERT_LT(next, std::size(fixed_order)) << row.path << " is out of order or unknown";
        EXPECT_EQ(bytes(row), source_file(row.path)) << row.path;
    }
    // Everything but the document and theme is always present; those two once they exist in the tree.
    for (std::size_t i = 0; i < std::size(fixed_order); ++i)
        if (i >= 2 || std::filesystem::exists(source_path(fixed_order[i]))) {
            EXPECT_NE(asset(fixed_order[i]), nullptr) << fixed_order[i];
        }
}

TEST(EmbeddedAssets, PicturesFontsAndLicencesHaveTheirFormats) {
    EXPECT_EQ(baseline_jpeg_size(bytes(*asset("ui/assets/hero.jpg"))), std::pair(2000, 768));
    EXPECT_EQ(baseline_jpeg_size(bytes(*asset("ui/assets/news-default.jpg"))), std::pair(120, 120));
    // The length 4 is needed because the literal begins with a zero byte, so without it the view
    // would be empty.
    for (const char* font : {"ui/assets/Arimo.ttf", "ui/assets/Cinzel.ttf", "ui/assets/Arimo-Bold.ttf"})
        EXPECT_EQ(bytes(*asset(font)).substr(0, 4), std::string_view("\0\1\0\0", 4)) << font;
    // The text begins with a UTF-8 byte order mark, which embedding must keep.
    EXPECT_EQ(bytes(*asset("ui/assets/Arimo-LICENSE.txt")).substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(bytes(*asset("ui/assets/Cinzel-OFL.txt")).find("SIL OPEN FONT LICENSE Version 1.1"),
              std::string_view::npos);
    const std::string_view notices = bytes(*asset("ui/THIRD-PARTY-NOTICES.txt"));
    for (const char* name :
         {"SDL 2",    "FreeType",      "stb_image",  "nlohmann/json",     "libcurl", "OpenSSL",
          "libproxy", "libplist",      "HarfBuzz",   "fontconfig",        "FriBidi", "libunibreak",
          "libthai",  "Xlib",          "libXext",    "libwayland-client", "ATK",     "atk-bridge",
          "GLib",     "Arimo Regular", "Arimo Bold", "Cinzel Regular"})
        EXPECT_NE(notices.find(name), std::string_view::npos) << name;
}

TEST(EmbeddedAssets, LookupNormalisesOnlySlashesAndLeadingDotSlash) {
    // Backslashes count as slashes and any number of leading dot-slashes is dropped. Everything
    // else is compared exactly, so case, doubled slashes, parent steps and a trailing space all
    // miss.
    const struct {
        const char* path;
        bool found;
    } cases[] = {
        {"ui/assets/hero.jpg", true},
        {"ui\\assets\\hero.jpg", true},
        {"././ui/assets/hero.jpg", true},
        {".\\ui\\assets\\hero.jpg", true},
        {"UI/assets/hero.jpg", false},
        {"/ui/assets/hero.jpg", false},
        {"ui//assets/hero.jpg", false},
        {"ui/assets/../assets/hero.jpg", false},
        {"ui/assets/../THIRD-PARTY-NOTICES.txt", false},
        {"../ui/assets/hero.jpg", false},
        {"./", false},
        {"", false},
        {"ui/assets/hero.jpg ", false},
    };
    for (const auto& c : cases) {
        const quorvel_ui::EmbeddedAsset* row = asset(c.path);
        EXPECT_EQ(row != nullptr, c.found) << c.path;
        if (row) {
            // Whatever spelling was asked for, the row carries the table's own path.
            EXPECT_STREQ(row->path, "ui/assets/hero.jpg");
        }
    }
}

class FilesTest : public testing::Test {
protected:
    void TearDown() override { files.Close(handle); }
    quorvel_ui::Files files;
    // Members are initialised in the order they are declared, so `files` has to stay above
    // `handle`.
    Rml::FileHandle handle = files.Open("ui/assets/news-default.jpg");
    const quorvel_ui::EmbeddedAsset& row = *asset("ui/assets/news-default.jpg");
};

// Handle 0 means no file. TearDown passes it to Close when the fixture's own Open fails, so Close
// has to accept it.
TEST_F(FilesTest, UnknownPathOpensNothingAndClosingNothingIsHarmless) {
    EXPECT_EQ(files.Open("ui/assets/missing.png"), 0u);
    files.Close(0);
}

TEST_F(FilesTest, ReadsInPiecesUpToTheEnd) {
    ASSERT_NE(handle, 0u);
    std::string read(row.size + 10, '\0');
    EXPECT_EQ(files.Read(read.data(), 1000, handle), 1000u);
    EXPECT_EQ(files.Tell(handle), 1000u);
    // The request exceeds what is left, so the count is cut to the remainder. This needs a picture
    // of 1000 to 6000 bytes; a larger one would need a larger request.
    EXPECT_EQ(files.Read(read.data() + 1000, 5000, handle), row.size - 1000);
    // This read at the end aims at the start of the buffer, so if it wrote anything the comparison
    // below would show it.
    EXPECT_EQ(files.Read(read.data(), 10, handle), 0u);
    read.resize(row.size);
    EXPECT_EQ(read, bytes(row));
    EXPECT_EQ(files.Length(handle), row.size);
}

TEST_F(FilesTest, SeekStaysWithinTheFile) {
    // A signed copy, so that -size is a true negative offset.
    const auto size = static_cast<long>(row.size);
    char byte = 0;
    // The last argument picks the origin: 0 the start, 1 the current position, 2 the end. The end
    // itself is a valid position; one byte past it is refused and leaves the position alone.
    EXPECT_TRUE(files.Seek(handle, 0, 2));
    EXPECT_EQ(files.Tell(handle), row.size);
    EXPECT_EQ(files.Read(&byte, 1, handle), 0u);
    EXPECT_FALSE(files.Seek(handle, 1, 2));
    EXPECT_EQ(files.Tell(handle), row.size);
    EXPECT_TRUE(files.Seek(handle, -size, 2));
    EXPECT_EQ(files.Tell(handle), 0u);
    EXPECT_FALSE(files.Seek(handle, -1, 0));
    EXPECT_TRUE(files.Seek(handle, 10, 0));
    // Relative to the current position: 10 + 5 = 15, and the one-byte read below moves on to 16.
    EXPECT_TRUE(files.Seek(handle, 5, 1));
    EXPECT_EQ(files.Tell(handle), 15u);
    EXPECT_EQ(files.Read(&byte, 1, handle), 1u);
    EXPECT_EQ(static_cast<unsigned char>(byte), row.data[15]);
    // 16 - 17 would fall one byte before the start.
    EXPECT_FALSE(files.Seek(handle, -17, 1));
    // Adding LONG_MAX to 16 does not fit in a long, so the range check must not itself overflow.
    // All three refusals leave the position at 16.
    EXPECT_FALSE(files.Seek(handle, LONG_MAX, 1));
    EXPECT_FALSE(files.Seek(handle, LONG_MIN, 2));
    EXPECT_EQ(files.Tell(handle), 16u);
}

TEST_F(FilesTest, LoadsAWholeFileThroughTheDefaults) {
    Rml::String content;
    EXPECT_TRUE(files.LoadFile("./ui/assets/Cinzel-OFL.txt", content));
    EXPECT_EQ(content, bytes(*asset("ui/assets/Cinzel-OFL.txt")));
    EXPECT_FALSE(files.LoadFile("ui/assets/nothing.txt", content));
}

} // namespace

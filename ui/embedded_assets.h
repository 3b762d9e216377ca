// The files the launcher window carries inside the program (document, theme, pictures, fonts, licences) and
// their lookup by path. The table is generated at build time by embed_assets.cmake; pairs with files.h and
// renderer.h, which serve it to the document engine.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quorvel_ui {

struct EmbeddedAsset {
    const char* path;          // the name the file is found by, e.g. "ui/assets/hero.jpg"
    const unsigned char* data; // the file's bytes verbatim, with no terminator added
    std::uint64_t size;
};

// In the fixed order: launcher document, theme, hero picture, default news picture, the two fonts, the font
// licences and the third-party notices.
extern const std::span<const EmbeddedAsset> embedded_assets;

// Turns backslashes into slashes and drops leading "./" pairs, then matches a path exactly (case-sensitive);
// null when no row has that path.
const EmbeddedAsset* asset(std::string path);

} // namespace quorvel_ui

// The document engine's file interface over the embedded files: the document, theme and fonts are read from
// the program itself, never from disk. Pairs with embedded_assets.h.
#pragma once

#include "rml/core/FileInterface.h"

namespace quorvel_ui {

class Files : public Rml::FileInterface {
public:
    // 0 when no embedded file has that path (the engine then reports the missing file itself).
    Rml::FileHandle Open(const Rml::String& path) override;
    void Close(Rml::FileHandle file) override;
    std::size_t Read(void* buffer, std::size_t size, Rml::FileHandle file) override;
    // Positions from 0 to the file's size are valid; any other leaves the position as it was.
    bool Seek(Rml::FileHandle file, long offset, int origin) override;
    std::size_t Tell(Rml::FileHandle file) override;
};

} // namespace quorvel_ui

// The viewer's files: a path is read from the folder the viewer was pointed at when the file is there, and
// otherwise from the launcher's embedded files, so an edited theme on disk shows over the built-in document.
// The viewer's renderer decodes pictures found this way. Pairs with viewer_files.cpp and viewer.cpp.
#pragma once

#include "ui/files.h"
#include "ui/renderer.h"

#include <filesystem>

namespace rml_viewer {

class ViewerFiles : public Rml::FileInterface {
public:
    explicit ViewerFiles(std::filesystem::path root) : root(std::move(root)) {}

    Rml::FileHandle Open(const Rml::String& path) override;
    void Close(Rml::FileHandle file) override;
    std::size_t Read(void* buffer, std::size_t size, Rml::FileHandle file) override;
    bool Seek(Rml::FileHandle file, long offset, int origin) override;
    std::size_t Tell(Rml::FileHandle file) override;

private:
    std::filesystem::path root;
    quorvel_ui::Files embedded;
};

// The launcher's renderer, with pictures read through the viewer's files first.
class ViewerRenderer : public quorvel_ui::Renderer {
public:
    explicit ViewerRenderer(Rml::FileInterface& files) : files(files) {}
    Rml::TextureHandle LoadTexture(Rml::Vector2i& texture_dimensions, const Rml::String& source) override;

private:
    Rml::FileInterface& files;
};

} // namespace rml_viewer

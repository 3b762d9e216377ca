// A file interface over the real file system for the engine's tests: paths are relative to the project root,
// as the engine names them ("ui/assets/Arimo.ttf"), or absolute.
#pragma once

#include "rml/core/FileInterface.h"

#include <cstdio>
#include <filesystem>

namespace rml_test {

class DiskFiles : public Rml::FileInterface {
public:
    explicit DiskFiles(std::filesystem::path root = QUORVEL_SOURCE_DIR) : root(std::move(root)) {}

    Rml::FileHandle Open(const Rml::String& path) override {
        // Joining an absolute path keeps it as it is.
        const std::filesystem::path full = root / path;
        return reinterpret_cast<Rml::FileHandle>(std::fopen(full.c_str(), "rb"));
    }
    void Close(Rml::FileHandle file) override { std::fclose(stream(file)); }
    std::size_t Read(void* buffer, std::size_t size, Rml::FileHandle file) override {
        return std::fread(buffer, 1, size, stream(file));
    }
    bool Seek(Rml::FileHandle file, long offset, int origin) override {
        static constexpr int origins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
        return origin >= 0 && origin <= 2 && std::fseek(stream(file), offset, origins[origin]) == 0;
    }
    std::size_t Tell(Rml::FileHandle file) override {
        const long position = std::ftell(stream(file));
        return position < 0 ? 0 : static_cast<std::size_t>(position);
    }

private:
    static std::FILE* stream(Rml::FileHandle file) { return reinterpret_cast<std::FILE*>(file); }
    std::filesystem::path root;
};

} // namespace rml_test

// Default Length and LoadFile, built on the file interface's own operations.
#include "rml/core/FileInterface.h"

namespace Rml {

FileInterface::~FileInterface() = default;

// Finds the size by seeking to the end and asking for the position there, then seeks back to where
// the caller was.
std::size_t FileInterface::Length(FileHandle file) {
    const std::size_t current = Tell(file);
    if (!Seek(file, 0, 2))
        return 0;
    const std::size_t length = Tell(file);
    Seek(file, static_cast<long>(current), 0);
    return length;
}

bool FileInterface::LoadFile(const String& path, String& out_data) {
    const FileHandle file = Open(path);
    if (!file)
        return false;
    const std::size_t length = Length(file);
    out_data.resize(length);
    const std::size_t read = length ? Read(out_data.data(), length, file) : 0;
    Close(file);
    // A short read keeps only the bytes that arrived: 60 of 100 leaves 60 in `out_data` and
    // returns false.
    out_data.resize(read);
    return read == length;
}

} // namespace Rml

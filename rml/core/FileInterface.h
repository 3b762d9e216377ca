// How the engine reads documents, style sheets, fonts and pictures: five operations over an opaque handle.
#pragma once

#include "rml/core/Types.h"

namespace Rml {

class FileInterface {
public:
    virtual ~FileInterface();

    // Returns 0 when the file cannot be opened.
    virtual FileHandle Open(const String& path) = 0;
    virtual void Close(FileHandle file) = 0;
    // Returns the number of bytes copied; 0 at the end.
    virtual std::size_t Read(void* buffer, std::size_t size, FileHandle file) = 0;
    // origin: 0 from the start, 1 from the current position, 2 from the end.
    virtual bool Seek(FileHandle file, long offset, int origin) = 0;
    virtual std::size_t Tell(FileHandle file) = 0;

    // Defaults built on the five operations above.
    virtual std::size_t Length(FileHandle file);
    virtual bool LoadFile(const String& path, String& out_data);
};

} // namespace Rml

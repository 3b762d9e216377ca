// Cursors over the embedded files for the engine; pairs with files.h.
#include "ui/files.h"

#include "ui/embedded_assets.h"

#include <cstdint>
#include <cstring>

namespace quorvel_ui {
namespace {

// Gives the engine file handles over bytes that stay in the program. Open allocates a cursor and
// its address becomes the handle, which the other calls cast back, so a handle must come from Open
// and is dead once Close frees it.
struct AssetCursor {
    const EmbeddedAsset* asset;
    std::uint64_t position;
};

AssetCursor& cursor(Rml::FileHandle file) {
    return *reinterpret_cast<AssetCursor*>(file);
}

} // namespace

Rml::FileHandle Files::Open(const Rml::String& path) {
    const EmbeddedAsset* row = asset(path);
    if (!row)
        return 0;
    return reinterpret_cast<Rml::FileHandle>(new AssetCursor{row, 0});
}

void Files::Close(Rml::FileHandle file) {
    delete reinterpret_cast<AssetCursor*>(file);
}

std::size_t Files::Read(void* buffer, std::size_t size, Rml::FileHandle file) {
    AssetCursor& c = cursor(file);
    // Cannot wrap, since Read and Seek both keep the position within the size.
    const std::uint64_t left = c.asset->size - c.position;
    const auto count = static_cast<std::size_t>(left < size ? left : size);
    if (count)
        std::memcpy(buffer, c.asset->data + c.position, count);
    c.position += count;
    return count;
}

bool Files::Seek(Rml::FileHandle file, long offset, int origin) {
    AssetCursor& c = cursor(file);
    const auto size = static_cast<std::int64_t>(c.asset->size);
    // Origin 0 counts from the start, 1 from the current position, anything else from the end. At
    // position 40 of 100, origin 1 accepts offsets from -40 to 60.
    const std::int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<std::int64_t>(c.position) : size;
    // Compared before adding, so that no offset can overflow.
    if (offset < -base || offset > size - base)
        return false;
    c.position = static_cast<std::uint64_t>(base + offset);
    return true;
}

std::size_t Files::Tell(Rml::FileHandle file) {
    return static_cast<std::size_t>(cursor(file).position);
}

} // namespace quorvel_ui

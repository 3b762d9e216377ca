// Textures shared by source name: every img naming the same picture uses one texture, loaded once through
// the render interface and released when the last user lets go. Private to the engine.
#pragma once

#include "rml/core/Types.h"

#include <map>

namespace Rml {

class RenderInterface;

class TextureCache {
public:
    struct Entry {
        TextureHandle handle = 0;
        Vector2i dimensions;
        RenderInterface* render = nullptr;
        int users = 0;
    };

    // Loads on first use; a failed load (handle 0) is cached too, until its users are gone.
    Entry acquire(RenderInterface& render, const String& source);
    void release(const String& source);
    // Releases every texture (at shutdown).
    void clear();

private:
    std::map<String, Entry> entries;
};

// The engine's one cache, alive between Initialise and Shutdown.
TextureCache& texture_cache();

} // namespace Rml

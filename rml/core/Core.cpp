// The engine's installed interfaces, its contexts and its texture cache: the one piece of process-wide
// state, as an engine with Initialise and Shutdown needs. Pairs with Core.h and TextureCache.h.
#include "rml/core/Core.h"

#include "rml/core/Context.h"
#include "rml/core/FileInterface.h"
#include "rml/core/FontEngine.h"
#include "rml/core/RenderInterface.h"
#include "rml/core/TextureCache.h"

#include <memory>
#include <vector>

namespace Rml {
namespace {

// One instance lives in core(). The interface pointers are borrowed, while the contexts are owned
// here and the cached textures are released by Shutdown.
struct CoreState {
    SystemInterface* system_interface = nullptr;
    FileInterface* file_interface = nullptr;
    RenderInterface* render_interface = nullptr;
    bool initialised = false;
    std::vector<std::unique_ptr<Context>> contexts;
    TextureCache textures;
};

CoreState& core() {
    static CoreState state;
    return state;
}

} // namespace

void SetSystemInterface(SystemInterface* system_interface) {
    core().system_interface = system_interface;
}
SystemInterface* GetSystemInterface() {
    return core().system_interface;
}
void SetFileInterface(FileInterface* file_interface) {
    core().file_interface = file_interface;
}
FileInterface* GetFileInterface() {
    return core().file_interface;
}
void SetRenderInterface(RenderInterface* render_interface) {
    core().render_interface = render_interface;
}
RenderInterface* GetRenderInterface() {
    return core().render_interface;
}

bool Initialise() {
    CoreState& state = core();
    // A missing render interface is accepted, because CreateContext can be handed one of its own.
    if (!state.system_interface || !state.file_interface)
        return false;
    state.initialised = true;
    return true;
}

void Shutdown() {
    CoreState& state = core();
    // Contexts go before the cache: clear() ignores user counts, so a context still alive could be
    // left holding handles already released.
    state.contexts.clear();
    state.textures.clear();
    GetFontEngine().ReleaseFontResources();
    // The interface pointers stay set, so Initialise can follow without installing them again.
    state.initialised = false;
}

bool LoadFontFace(const String& file_path, bool fallback_face, Style::FontWeight weight) {
    FileInterface* files = core().file_interface;
    // The file interface is checked again because SetFileInterface may have put null there since
    // Initialise.
    return core().initialised && files &&
           GetFontEngine().LoadFontFace(*files, file_path, fallback_face, static_cast<int>(weight));
}

void PrepareSystemFonts() {
    GetFontEngine().PrepareSystemFonts();
}

Context* CreateContext(const String& name, Vector2i dimensions, RenderInterface* render_interface) {
    CoreState& state = core();
    if (!state.initialised || GetContext(name))
        return nullptr;
    // The vector holds pointers, so the returned Context stays put when later ones make the vector
    // grow.
    state.contexts.push_back(std::make_unique<Context>(
        name, dimensions, render_interface ? render_interface : state.render_interface));
    return state.contexts.back().get();
}

Context* GetContext(const String& name) {
    for (const auto& context : core().contexts)
        if (context->GetName() == name)
            return context.get();
    return nullptr;
}

void RemoveContext(const String& name) {
    // Destroys the context, so pointers from CreateContext or GetContext dangle afterwards. An
    // unknown name changes nothing.
    std::erase_if(core().contexts, [&name](const auto& context) { return context->GetName() == name; });
}

TextureCache& texture_cache() {
    return core().textures;
}

TextureCache::Entry TextureCache::acquire(RenderInterface& render, const String& source) {
    auto found = entries.find(source);
    if (found == entries.end()) {
        Entry entry;
        entry.render = &render;
        entry.handle = render.LoadTexture(entry.dimensions, source);
        // A failed load is cached too, with a null handle and zeroed size, so it is not tried
        // again until its last user releases it.
        if (!entry.handle)
            entry.dimensions = {};
        found = entries.emplace(source, entry).first;
    }
    ++found->second.users;
    return found->second;
}

void TextureCache::release(const String& source) {
    const auto found = entries.find(source);
    // With users at 2, the first release leaves 1 and returns; the second reaches 0, frees the
    // texture and drops the entry. An unknown source is ignored.
    if (found == entries.end() || --found->second.users > 0)
        return;
    if (found->second.handle)
        found->second.render->ReleaseTexture(found->second.handle);
    entries.erase(found);
}

void TextureCache::clear() {
    // Releases whatever the user counts say, through the interface that loaded each texture, which
    // must therefore still exist. A later release() finds no entry and does nothing.
    for (const auto& [source, entry] : entries)
        if (entry.handle)
            entry.render->ReleaseTexture(entry.handle);
    entries.clear();
}

} // namespace Rml

// The engine's entry points: installing the platform interfaces, starting and stopping the engine, font
// faces and contexts. Pairs with Context.h and the three interface headers.
#pragma once

#include "rml/core/Types.h"

namespace Rml {

class Context;
class FileInterface;
class RenderInterface;
class SystemInterface;

namespace Style {
enum class FontWeight : std::uint16_t { Auto = 0, Normal = 400, Bold = 700 };
}

// The interfaces stay owned by the caller and must outlive Shutdown. Set them before Initialise.
void SetSystemInterface(SystemInterface* system_interface);
SystemInterface* GetSystemInterface();
void SetFileInterface(FileInterface* file_interface);
FileInterface* GetFileInterface();
void SetRenderInterface(RenderInterface* render_interface);
RenderInterface* GetRenderInterface();

// False when a system or file interface is missing. Initialise after Shutdown starts afresh.
bool Initialise();
// Destroys every context (and so every document) and every font face.
void Shutdown();

// Loads a font face by path through the file interface; its family and style come from the font file.
// `weight` Auto takes the face's own weight. A fallback face serves characters the others lack.
bool LoadFontFace(const String& file_path, bool fallback_face = false,
                  Style::FontWeight weight = Style::FontWeight::Auto);

// Starts reading the system's font list on a thread of its own, for the first text with characters no loaded
// face has: a program calls it as it starts, so that such text does not wait the milliseconds it takes.
void PrepareSystemFonts();

// Null when the name is taken or the engine is not initialised.
Context* CreateContext(const String& name, Vector2i dimensions, RenderInterface* render_interface = nullptr);
Context* GetContext(const String& name);
void RemoveContext(const String& name);

} // namespace Rml

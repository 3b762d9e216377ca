// What the engine needs from the platform: a clock, path joining, the mouse cursor, the text keyboard and the
// clipboard.
#pragma once

#include "rml/core/Types.h"

namespace Rml {

class SystemInterface {
public:
    virtual ~SystemInterface();

    // Seconds since an arbitrary start; drives animations and Context::GetNextUpdateDelay.
    virtual double GetElapsedTime() = 0;

    // Resolves a path written in a document (a style sheet link, an img src) against the document's own path.
    // The default keeps absolute paths and otherwise replaces the document's file name with the path.
    virtual void JoinPath(String& translated_path, const String& document_path, const String& path);

    // Called with the `cursor` property of the element under the pointer ("pointer", "text", "default"...).
    virtual void SetMouseCursor(const String& cursor_name);

    // A text field took or lost focus.
    virtual void ActivateKeyboard(Vector2f caret_position, float line_height);
    virtual void DeactivateKeyboard();

    // The clipboard's text in UTF-8, for pasting into a text field; the default leaves `text` empty.
    virtual void GetClipboardText(String& text);
};

} // namespace Rml

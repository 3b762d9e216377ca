// Defaults of the system interface.
#include "rml/core/SystemInterface.h"

namespace Rml {

// Fallbacks for platforms that override only some hooks: paths are joined as plain text, and the
// rest do nothing beyond clearing the clipboard text.
SystemInterface::~SystemInterface() = default;

void SystemInterface::JoinPath(String& translated_path, const String& document_path, const String& path) {
    if (!path.empty() && path.front() == '/') {
        translated_path = path;
        return;
    }
    // "ui/launcher.rml" with "a.png" gives "ui/a.png"; ".." is not resolved.
    const auto slash = document_path.find_last_of("/\\");
    translated_path = slash == String::npos ? path : document_path.substr(0, slash + 1) + path;
}

void SystemInterface::SetMouseCursor(const String&) {}

void SystemInterface::ActivateKeyboard(Vector2f, float) {}

void SystemInterface::DeactivateKeyboard() {}

void SystemInterface::GetClipboardText(String& text) {
    text.clear();
}

} // namespace Rml

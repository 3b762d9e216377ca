// How the presenters reach the launcher document's elements and put data into them as plain text; pairs with
// ui/window_impl.h.
#include "ui/window_impl.h"

#include "rml/core/Element.h"
#include "rml/core/ElementDocument.h"
#include "ui/utf8.h"

namespace quorvel_ui {

Rml::Element* Window::Impl::element(const std::string& id) const {
    return document->GetElementById(id);
}

std::string Window::Impl::escape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

void Window::Impl::text(const std::string& id, std::wstring_view text) {
    element(id)->SetInnerRML(escape(to_utf8(text)));
}

} // namespace quorvel_ui

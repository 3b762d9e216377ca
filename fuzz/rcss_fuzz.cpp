// Fuzzes the RCSS parser and the cascade: the input is the style sheet of a small document that uses
// every kind of selector the theme does, styled and animated once. Pairs with rml/core/StyleSheet.cpp.
#include "fuzz/engine_fuzz.h"
#include "rml/core/ElementDocument.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

const char* const markup =
    "<div id=\"a\" class=\"x y\"><span class=\"x\">t<input type=\"button\" value=\"v\" "
    "disabled=\"disabled\"/></span><p id=\"b\" style=\"display:block\">u</p></div>";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine_fuzz::Engine& engine = engine_fuzz::Engine::get();
    Rml::Context* context = engine.context;
    engine_fuzz::SetClock& clock = engine.clock;
    Rml::ElementDocument* document = context->LoadDocumentFromMemory(markup, "ui/fuzz.rml");
    document->SetStyleSheet(std::string(reinterpret_cast<const char*>(data), size));
    document->Show();
    clock.now = 0;
    context->Update();
    Rml::Element* a = document->GetElementById("a");
    a->SetPseudoClass(Rml::PseudoClass::Hover, true);
    a->SetClass("z", true);
    clock.now = 0.5;
    context->Update();
    context->UnloadDocument(document);
    return 0;
}

// Fuzzes the RML parser through the whole document path: markup to elements, then a style pass over the
// result, as inner markup and as a document. Pairs with rml/core/MarkupParser.cpp.
#include "fuzz/engine_fuzz.h"
#include "rml/core/ElementDocument.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Rml::Context* context = engine_fuzz::Engine::get().context;
    const std::string rml(reinterpret_cast<const char*>(data), size);
    Rml::ElementDocument* document = context->LoadDocumentFromMemory(rml, "ui/fuzz.rml");
    document->Show();
    context->Update();
    if (Rml::Element* first = document->GetFirstChild())
        first->SetInnerRML(rml);
    context->Update();
    context->UnloadDocument(document);
    return 0;
}

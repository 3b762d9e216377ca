// Fuzzes the RML parser through the whole document path: markup to elements, then a style pass over the
// result, as inner markup and as a document. Pairs with rml/core/MarkupParser.cpp.
#include "rml/core/Context.h"
#include "rml/core/Core.h"
#include "rml/core/ElementDocument.h"
#include "rml/core/FileInterface.h"
#include "rml/core/SystemInterface.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Nothing is read from files: every document comes from memory.
class NoFiles : public Rml::FileInterface {
public:
    Rml::FileHandle Open(const Rml::String&) override { return 0; }
    void Close(Rml::FileHandle) override {}
    std::size_t Read(void*, std::size_t, Rml::FileHandle) override { return 0; }
    bool Seek(Rml::FileHandle, long, int) override { return false; }
    std::size_t Tell(Rml::FileHandle) override { return 0; }
};

class FixedClock : public Rml::SystemInterface {
public:
    double GetElapsedTime() override { return 0; }
};

Rml::Context* engine() {
    static NoFiles files;
    static FixedClock clock;
    static Rml::Context* context = [] {
        Rml::SetFileInterface(&files);
        Rml::SetSystemInterface(&clock);
        Rml::Initialise();
        return Rml::CreateContext("fuzz", {800, 600});
    }();
    return context;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Rml::Context* context = engine();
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

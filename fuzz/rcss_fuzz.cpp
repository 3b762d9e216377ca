// Fuzzes the RCSS parser and the cascade: the input is the style sheet of a small document that uses
// every kind of selector the theme does, styled and animated once. Pairs with rml/core/StyleSheet.cpp.
#include "rml/core/Context.h"
#include "rml/core/Core.h"
#include "rml/core/ElementDocument.h"
#include "rml/core/FileInterface.h"
#include "rml/core/SystemInterface.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Open hands back the null handle, which means failure, so a sheet that names a file gets nothing
// from disk and the result depends on the input alone.
class NoFiles : public Rml::FileInterface {
public:
    Rml::FileHandle Open(const Rml::String&) override { return 0; }
    void Close(Rml::FileHandle) override {}
    std::size_t Read(void*, std::size_t, Rml::FileHandle) override { return 0; }
    bool Seek(Rml::FileHandle, long, int) override { return false; }
    std::size_t Tell(Rml::FileHandle) override { return 0; }
};

// Time moves only when the target sets `now`, so animations advance equally however fast the run
// is.
class SteppingClock : public Rml::SystemInterface {
public:
    double now = 0;
    double GetElapsedTime() override { return now; }
};

const char* const markup = "<div id=\"a\" class=\"x y\"><span class=\"x\">t<input type=\"button\" value=\"v\" "
                           "disabled=\"disabled\"/></span><p id=\"b\" style=\"display:block\">u</p></div>";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static NoFiles files;
    static SteppingClock clock;
    // Built once per process and kept for later inputs; both interfaces are set before Initialise,
    // which may already use them.
    static Rml::Context* context = [] {
        Rml::SetFileInterface(&files);
        Rml::SetSystemInterface(&clock);
        Rml::Initialise();
        return Rml::CreateContext("fuzz", {800, 600});
    }();
    Rml::ElementDocument* document = context->LoadDocumentFromMemory(markup, "ui/fuzz.rml");
    document->SetStyleSheet(std::string(reinterpret_cast<const char*>(data), size));
    document->Show();
    // The previous input left the clock at 0.5, so it goes back before the first pass.
    clock.now = 0;
    context->Update();
    Rml::Element* a = document->GetElementById("a");
    // Hover and a class missing from the markup arrive after the first pass, so the second
    // restyles already styled elements, half a second later.
    a->SetPseudoClass(Rml::PseudoClass::Hover, true);
    a->SetClass("z", true);
    clock.now = 0.5;
    context->Update();
    context->UnloadDocument(document);
    return 0;
}

// The engine set up for fuzzing: no files (every document comes from memory) and a clock the target sets.
// Pairs with the fuzz targets of the RML and RCSS parsers.
#pragma once

#include "rml/core/Context.h"
#include "rml/core/Core.h"
#include "rml/core/FileInterface.h"
#include "rml/core/SystemInterface.h"

namespace engine_fuzz {

class NoFiles : public Rml::FileInterface {
public:
    Rml::FileHandle Open(const Rml::String&) override { return 0; }
    void Close(Rml::FileHandle) override {}
    std::size_t Read(void*, std::size_t, Rml::FileHandle) override { return 0; }
    bool Seek(Rml::FileHandle, long, int) override { return false; }
    std::size_t Tell(Rml::FileHandle) override { return 0; }
};

class SetClock : public Rml::SystemInterface {
public:
    double now = 0;
    double GetElapsedTime() override { return now; }
};

// The engine, initialised once for the whole run, with one 800 x 600 context.
struct Engine {
    NoFiles files;
    SetClock clock;
    Rml::Context* context = nullptr;

    static Engine& get() {
        static Engine engine;
        return engine;
    }

private:
    Engine() {
        Rml::SetFileInterface(&files);
        Rml::SetSystemInterface(&clock);
        Rml::Initialise();
        context = Rml::CreateContext("fuzz", {800, 600});
    }
};

} // namespace engine_fuzz

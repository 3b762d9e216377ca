// Programs of a test's own (a zenity, an xdg-open) in a temporary folder put first on PATH, so that the
// window's desktop services run real processes whose answers the test chooses.
#pragma once

#include "tests/platform/bundle_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace quorvel_test {

// The folder is first on PATH for the life of the object.
class FakePrograms {
public:
    FakePrograms() : path("PATH", folder.path().string() + ":" + std::getenv("PATH")) {}
    // A shell script named `name` whose body is `script`.
    void add(const std::string& name, const std::string& script) {
        const std::filesystem::path program = folder.path() / name;
        std::ofstream(program, std::ios::binary) << "#!/bin/sh\n" << script;
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }
    std::filesystem::path file(const std::string& name) const { return folder.path() / name; }

private:
    TemporaryFolder folder;
    EnvironmentVariable path;
};

} // namespace quorvel_test

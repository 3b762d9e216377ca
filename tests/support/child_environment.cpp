// The environment and argument vectors of the tests' child processes; pairs with child_environment.h.
#include "tests/support/child_environment.h"

#include <algorithm>
#include <string_view>

// Copies this process's environment through a prefix filter, edits only the copy, and exposes such
// string lists as the pointer arrays a spawn call needs.
extern char** environ;

namespace quorvel_test {

std::vector<std::string> child_environment(const EnvironmentChanges& changes) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text = *entry;
        if (!text.starts_with("QUORVEL_TEST_") && !text.starts_with("XDG_"))
            result.emplace_back(text);
    }
    for (const auto& change : changes) {
        // The "=" limits the match to the whole name: changing HOME leaves HOMEPAGE=x alone.
        const std::string prefix = change.first + "=";
        // Erasing before adding means the last change to a repeated name wins.
        std::erase_if(result, [&prefix](const std::string& entry) { return entry.starts_with(prefix); });
        if (change.second)
            result.push_back(prefix + *change.second);
    }
    return result;
}

std::vector<char*> exec_vector(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    // Iterates by reference, because pointers into loop copies would dangle.
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace quorvel_test

// The system's font files, found through fontconfig (private to rml/core): the face of a family in a style
// the loaded faces lack, and the face that draws a character none of them has. Implemented by
// SystemFonts.cpp; the font engine asks it only after its own faces, and keeps every answer.
#pragma once

#include "rml/core/Types.h"

#include <future>
#include <memory>
#include <optional>
#include <string_view>

namespace Rml {

struct SystemFace {
    String path;
    int index = 0; // of the face in its file (a collection holds several)
};

class SystemFonts {
public:
    SystemFonts();
    ~SystemFonts();
    SystemFonts(const SystemFonts&) = delete;
    SystemFonts& operator=(const SystemFonts&) = delete;

    // Starts reading the system's font list on a thread of its own, so that the first question does not wait
    // the milliseconds it takes, or waits only for the rest; the first question takes it over. Once only.
    void read_in_background();

    // The best face for `family` at `weight` (100 to 900) that really has the style asked for: italic or
    // oblique when `italic`, at least semibold when `weight` is 600 or more. Faces of other families count
    // when they are the system's best match (an alias such as Liberation Sans for Arimo).
    std::optional<SystemFace> styled_face(std::string_view family, int weight, bool italic);
    // The best scalable face that has `character`, as close to `weight` and the style as the system allows.
    std::optional<SystemFace> face_for(char32_t character, int weight, bool italic);

private:
    struct Config;
    static std::unique_ptr<Config> read();
    // Read on the first question, or by then on the thread read_in_background starts (`reading`): reading
    // the system's font list takes a few milliseconds.
    std::unique_ptr<Config> config;
    std::future<std::unique_ptr<Config>> reading;
    bool opened = false;
    Config* open();
};

} // namespace Rml

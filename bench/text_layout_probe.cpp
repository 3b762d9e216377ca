// Lays out a document body with a style sheet at a dp ratio, as the launcher's window does, and prints as
// JSON, for every element with an id, the lines its text was set in: each line's text, its width and its
// baseline, in pixels from the element's content box. chromium_text_compare.py compares them with a
// browser's lines for the same markup.
//
//     text_layout_probe RATIO WIDTH BODY_FILE RCSS_FILE
#include "tests/rml/headless_engine.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(std::string("cannot read ") + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void collect(Rml::Element& element, nlohmann::json& out) {
    if (!element.GetId().empty()) {
        const Rml::LayoutBox& box = element.GetLayoutBox();
        const Rml::Vector2f content = box.content_position();
        nlohmann::json lines = nlohmann::json::array();
        for (int i = 0; i < element.GetNumChildren(); ++i) {
            const Rml::Element& child = *element.GetChild(i);
            if (!child.IsTextNode())
                continue;
            for (const Rml::TextRun& run : child.GetLayoutBox().runs)
                lines.push_back({{"text", run.text},
                                 {"left", run.position.x - content.x},
                                 {"width", run.width},
                                 {"baseline", run.position.y - content.y}});
        }
        out[element.GetId()] = lines;
    }
    for (int i = 0; i < element.GetNumChildren(); ++i)
        collect(*element.GetChild(i), out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: text_layout_probe RATIO WIDTH BODY_FILE RCSS_FILE\n");
        return 2;
    }
    try {
        const float ratio = std::stof(argv[1]);
        const int width = std::stoi(argv[2]);
        rml_test::HeadlessEngine engine;
        Rml::ElementDocument& document =
            engine.show(read_file(argv[3]), read_file(argv[4]), {width, 4000}, ratio);
        nlohmann::json out = nlohmann::json::object();
        collect(document, out);
        std::cout << out.dump() << "\n";
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "text_layout_probe: %s\n", error.what());
        return 1;
    }
}

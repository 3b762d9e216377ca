// Layout of documents built from markup and style sheets: the box model, block and inline flow, line
// breaking, flex, positioning, pictures, scrolling and clipping (rml/core/LayoutEngine.h).
#include "rml/core/Element.h"
#include "tests/rml/headless_engine.h"

#include <gtest/gtest.h>

namespace {

using Rml::Element;
using Rml::LayoutBox;

class LayoutTest : public testing::Test {
protected:
    Element& show(const Rml::String& body, const Rml::String& rcss, Rml::Vector2i size = {800, 600}) {
        document = &engine.show(body, rcss, size);
        return *document;
    }
    Element& by_id(const char* id) {
        Element* element = document->GetElementById(id);
        if (!element)
            throw std::runtime_error(std::string("no element ") + id);
        return *element;
    }
    const LayoutBox& box(const char* id) { return by_id(id).GetLayoutBox(); }

    rml_test::HeadlessEngine engine;
    Rml::ElementDocument* document = nullptr;
};

TEST_F(LayoutTest, SmokeBlock) {
    show("<div id='a'>Hello world</div>", "body { display: block; width: 100%; } div { display: block; padding: 10px; }");
    EXPECT_EQ(box("a").size.x, 800);
    std::printf("%f %f %f %f\n", box("a").position.x, box("a").position.y, box("a").size.x, box("a").size.y);
}

} // namespace

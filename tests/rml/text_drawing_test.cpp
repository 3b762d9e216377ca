// News articles drawn through the launcher's renderer on the test's X server and read back, for how text is
// set: marks piled on a letter stay on its line; bold and italic are faces of their own.
#include "content/article_text.h"
#include "rml/core/Context.h"
#include "rml/core/Element.h"
#include "rml/core/ElementDocument.h"
#include "tests/rml/launcher_scene.h"
#include "tests/support/gl_test_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using quorvel_test::Rgba;

constexpr int frame_width = 800, frame_height = 600;

class TextDrawingTest : public testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<quorvel_test::GlTestWindow>(frame_width, frame_height);
        scene = std::make_unique<rml_test::LauncherScene>(frame_width, frame_height, 1.0f);
    }
    void TearDown() override {
        scene.reset();
        window.reset();
    }

    static quorvel_ui::NewsItem article(std::wstring title, std::wstring excerpt,
                                        std::wstring content = L"") {
        quorvel_ui::NewsItem item;
        item.id = 1;
        item.title = std::move(title);
        item.excerpt = std::move(excerpt);
        item.date = L"12 March 2026";
        item.author = L"The Tessaryn team";
        item.content = std::move(content);
        return item;
    }
    // Shows the articles, the first one opened, and draws the frame.
    void draw(const std::vector<quorvel_ui::NewsItem>& items) {
        scene->show_articles(items);
        element("news-body-0").SetProperty("display", "block");
        scene->draw();
    }
    Rml::Element& element(const std::string& id) {
        Rml::Element* found = scene->document().GetElementById(id);
        if (!found)
            throw std::runtime_error("no element " + id);
        return *found;
    }
    static Rml::Element& with_class(Rml::Element& root, const char* name) {
        if (Rml::Element* found = find_class(root, name))
            return *found;
        throw std::runtime_error(std::string("no element of class ") + name);
    }
    static Rml::Element* find_class(Rml::Element& root, const char* name) {
        if (root.IsClassSet(name))
            return &root;
        for (int i = 0; i < root.GetNumChildren(); ++i)
            if (Rml::Element* found = find_class(*root.GetChild(i), name))
                return found;
        return nullptr;
    }
    // The frame's pixels inside an element's border box, rows top first.
    std::vector<Rgba> pixels_of(const Rml::Element& of) const {
        const Rml::LayoutBox& box = of.GetLayoutBox();
        const auto frame = window->pixels();
        std::vector<Rgba> inside;
        for (int y = static_cast<int>(box.position.y); y < static_cast<int>(box.position.y + box.size.y); ++y)
            for (int x = static_cast<int>(box.position.x); x < static_cast<int>(box.position.x + box.size.x);
                 ++x)
                if (x >= 0 && y >= 0 && x < frame_width && y < frame_height)
                    inside.push_back(frame[static_cast<std::size_t>(y) * frame_width + x]);
        return inside;
    }

    // How much an element's pixels differ from the colour at its bottom-right corner, its background.
    long ink_of(const Rml::Element& of) const {
        const std::vector<Rgba> inside = pixels_of(of);
        const Rgba background = inside.back();
        long ink = 0;
        for (const Rgba& pixel : inside)
            ink += std::abs(pixel.r - background.r) + std::abs(pixel.g - background.g) +
                   std::abs(pixel.b - background.b);
        return ink;
    }

    std::unique_ptr<quorvel_test::GlTestWindow> window;
    std::unique_ptr<rml_test::LauncherScene> scene;
};

TEST_F(TextDrawingTest, MarksPiledOnALetterStayOnItsLine) {
    std::string piled = "Gr";
    for (int i = 0; i < 240; ++i)
        piled += "\xCC\x81"; // U+0301, combining acute accent
    piled += "eat news";
    const std::wstring cleaned = quorvel_ui::clean_text(piled, false);
    ASSERT_EQ(cleaned.size(), 2u + 30u + 8u);

    draw({article(L"Patch notes", L"Great news")});
    const std::vector<Rgba> plain = pixels_of(with_class(scene->document(), "article-title"));
    draw({article(L"Patch notes", cleaned)});
    EXPECT_EQ(pixels_of(with_class(scene->document(), "article-title")), plain)
        << "the excerpt's marks reach into the title above it";
}

} // namespace

TEST_F(TextDrawingTest, BoldAndItalicInTheArticleAreDrawnInTheirOwnFaces) {
    const std::wstring body = L"Forge your legacy in the ember roads";
    struct Case {
        bool bold, italic;
    };
    long regular_ink = 0;
    std::vector<Rgba> regular;
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        quorvel_ui::NewsItem item = article(L"Patch notes", L"Summary", body);
        if (c.bold || c.italic)
            item.content_emphasis = {{0, body.size(), c.bold, c.italic}};
        draw({item});
        SCOPED_TRACE(std::to_string(c.bold) + std::to_string(c.italic));
        const long ink = ink_of(element("news-body-0"));
        if (!c.bold && !c.italic) {
            regular_ink = ink;
            regular = pixels_of(element("news-body-0"));
            ASSERT_GT(ink, 0);
            continue;
        }
        EXPECT_NE(pixels_of(element("news-body-0")), regular);
        if (c.bold)
            EXPECT_GT(ink, regular_ink * 5 / 4) << "bold strokes are heavier";
        else
            EXPECT_LT(ink, regular_ink * 9 / 8) << "italic is not bold";
    }
}

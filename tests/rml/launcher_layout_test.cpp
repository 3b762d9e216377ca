// Layout of the launcher document with its theme, as the window shows it: at 800 x 600 with dp ratio 1 and
// at 1600 x 1200 with ratio 2, with the news teaser and with an article list. Over a temporary folder holding
// the generated document, the theme and the two fonts.
#include "rml/core/Element.h"
#include "rml/core/LayoutEngine.h"
#include "tests/rml/headless_engine.h"
#include "tests/rml/launcher_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

using Rml::Element;
using Rml::LayoutBox;
using Rml::String;

using rml_test::article;

// Each test gets its own folder with the launcher files and its own engine over it. A test must
// call open() before the other helpers, because by_id(), and box(), child_tagged() and
// show_articles() through it, look in the document that open() stored last.
class LauncherLayoutTest : public testing::Test {
protected:
    // The files are copied before the engine is built over the folder, so they are in place by the
    // time open() asks for the document.
    void SetUp() override {
        folder = rml_test::make_temporary_folder("launcher-layout");
        rml_test::copy_launcher_files(folder);
        engine = std::make_unique<rml_test::HeadlessEngine>(folder);
    }
    // The engine is destroyed first, so the folder isn't deleted while an engine built over it
    // still exists.
    void TearDown() override {
        engine.reset();
        std::filesystem::remove_all(folder);
    }

    // The size is in physical pixels and the ratio is separate, so 1600 x 1200 at ratio 2
    // describes the same 800 x 600 dp window as 800 x 600 at ratio 1. The helpers follow the
    // newest document, but a caller may go on using a reference from an earlier call, as the last
    // test does.
    Rml::ElementDocument& open(Rml::Vector2i size, float ratio) {
        document = &engine->load("ui/launcher.rml", size, ratio);
        return *document;
    }
    // A missing id throws with its name, which fails the test there instead of passing a null
    // element on to the callers that dereference the result.
    Element& by_id(const char* id) {
        Element* element = document->GetElementById(id);
        if (!element)
            throw std::runtime_error(String("no element ") + id);
        return *element;
    }
    // The reference is to the element's own box, not a copy. Code that needs the numbers from
    // before a later layout has to copy them, as the doubling test does.
    const LayoutBox& box(const char* id) { return by_id(id).GetLayoutBox(); }
    // Positions of different elements share one coordinate system and sizes include the border, so
    // edges found this way can be compared between elements directly.
    static float right(const LayoutBox& box) { return box.position.x + box.size.x; }
    static float bottom(const LayoutBox& box) { return box.position.y + box.size.y; }
    // The first child of an element with the given tag.
    Element& child_tagged(const char* id, const char* tag) {
        // Looks at direct children, not deeper descendants, and throws when none has the tag.
        Element& parent = by_id(id);
        for (int i = 0; i < parent.GetNumChildren(); ++i)
            if (parent.GetChild(i)->GetTagName() == tag)
                return *parent.GetChild(i);
        throw std::runtime_error(String("no ") + tag + " in " + id);
    }
    // Replaces whatever the news element holds, the teaser at first. The update has to come before
    // any box is read, since the new elements get their layout from it.
    void show_articles(const String& markup) {
        by_id("news").SetInnerRML(markup);
        document->GetContext()->Update();
    }

    std::filesystem::path folder;
    std::unique_ptr<rml_test::HeadlessEngine> engine;
    // Null until the first open(). The fixture doesn't own the document and must not delete it.
    Rml::ElementDocument* document = nullptr;
};

// Expected lengths are written in dp and multiplied by the ratio, so one set of numbers checks
// both window sizes.
TEST_F(LauncherLayoutTest, TheRegionsStackAsTheThemeDescribes) {
    for (const float dp : {1.0f, 2.0f}) {
        SCOPED_TRACE(dp);
        open({static_cast<int>(800 * dp), static_cast<int>(600 * dp)}, dp);
        const float width = 800 * dp;
        const float height = 600 * dp;

        const LayoutBox& titlebar = box("titlebar");
        EXPECT_EQ(titlebar.position, (Rml::Vector2f{0, 0}));
        EXPECT_FLOAT_EQ(titlebar.size.x, width);
        EXPECT_FLOAT_EQ(titlebar.content_size().y, 36 * dp);
        EXPECT_FLOAT_EQ(titlebar.border.bottom, 1 * dp);

        const LayoutBox& hero = box("hero");
        EXPECT_FLOAT_EQ(hero.position.y, bottom(titlebar));
        EXPECT_FLOAT_EQ(hero.size.y, 150 * dp);
        const LayoutBox& picture = child_tagged("hero", "img").GetLayoutBox();
        EXPECT_FLOAT_EQ(picture.size.x, 800 * dp);
        // The picture keeps its 2000 to 768 shape: 800 dp wide gives 307.2 dp of height, about
        // twice the hero's 150 dp.
        EXPECT_FLOAT_EQ(picture.size.y, 800 * dp * 768 / 2000);
        EXPECT_FLOAT_EQ(picture.position.x + picture.size.x / 2, width / 2);
        // The picture starts 68 dp above the hero. The hero's middle, 75 dp down, therefore falls
        // 143 dp into the picture, which is the 0.4655 of its height that the next test expects at
        // other sizes.
        EXPECT_NEAR(picture.position.y, hero.position.y - 68 * dp, 0.01f * dp);
        EXPECT_TRUE(picture.clipped);
        // The picture reaches beyond the hero at the top, so its clip must begin at the hero's
        // corner or it would paint over the title bar.
        EXPECT_EQ(picture.clip_position, hero.position);

        const LayoutBox& navigation = box("navigation");
        EXPECT_FLOAT_EQ(navigation.position.y, bottom(hero));
        EXPECT_FLOAT_EQ(navigation.size.y, 37 * dp);

        const LayoutBox& close = box("close");
        const LayoutBox& minimise = box("minimise");
        // The buttons are packed from the right edge: in an 800 dp window close begins at 754 dp
        // and minimise at 708 dp.
        EXPECT_FLOAT_EQ(right(close), width);
        EXPECT_FLOAT_EQ(right(minimise), close.position.x);
        for (const LayoutBox* button : {&close, &minimise}) {
            EXPECT_EQ(button->size, (Rml::Vector2f{46 * dp, 35 * dp}));
            // A 35 dp button in 36 dp of content leaves 1 dp, half of it above. At ratio 1 that is
            // a position of 0.5, so this also checks that box positions aren't rounded to whole
            // pixels.
            EXPECT_FLOAT_EQ(button->position.y, 0.5f * dp) << "centred in the 36 dp bar";
        }

        const LayoutBox& footer = box("footer");
        const LayoutBox& play = box("play");
        EXPECT_EQ(play.size, (Rml::Vector2f{200 * dp, 52 * dp}));
        // Play and the footer end at the same right edge, 776 dp in an 800 dp window.
        EXPECT_FLOAT_EQ(right(play), width - 24 * dp);
        EXPECT_FLOAT_EQ(right(footer), width - 24 * dp);
        EXPECT_FLOAT_EQ(bottom(footer), height - 14 * dp);
        EXPECT_GE(play.position.y, footer.position.y + 15 * dp);

        const LayoutBox& content = box("content");
        EXPECT_FLOAT_EQ(content.position.x, 22 * dp);
        EXPECT_FLOAT_EQ(content.size.x, width - 44 * dp);
        // The content panel takes the height left between the navigation and the footer, with 16
        // dp free on both sides. A taller footer therefore makes the panel shorter, down to the
        // 170 dp checked below.
        EXPECT_FLOAT_EQ(content.position.y, bottom(navigation) + 16 * dp);
        EXPECT_FLOAT_EQ(bottom(content) + 16 * dp, footer.position.y);
        EXPECT_GE(content.size.y, 170 * dp);

        const LayoutBox& news_footer = box("news-footer");
        // The 1 dp is the panel's border, and the 24 and 20 dp are the space inside it. The panel
        // ends at 778 dp, so the news footer ends at 753 dp.
        EXPECT_FLOAT_EQ(right(news_footer), right(content) - 1 * dp - 24 * dp);
        EXPECT_FLOAT_EQ(bottom(news_footer), bottom(content) - 1 * dp - 20 * dp);

        EXPECT_FALSE(box("install-panel").visible);
        EXPECT_FLOAT_EQ(box("news-heading").position.y, content.position.y + 13 * dp)
            << "the hidden install panel takes no room";
        // The scrollbar element is expected to exist even when nothing overflows, so the check is
        // on its visibility and not on a null pointer.
        EXPECT_FALSE(by_id("content").GetVerticalScrollbar()->GetLayoutBox().visible)
            << "the teaser fits the panel";
    }
}

TEST_F(LauncherLayoutTest, TheHeroPictureCoversTheWidthAtAnySizeAroundTheSameMiddle) {
    // Widths start at 720, the theme's minimum, and the last two entries repeat the check at ratio
    // 2, where 3000 pixels are 1500 dp.
    const struct {
        int width, height;
        float ratio;
    } sizes[] = {{720, 560, 1},   {800, 600, 1},   {1100, 700, 1},
                 {1920, 1200, 1}, {1600, 1200, 2}, {3000, 1400, 2}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        open({size.width, size.height}, size.ratio);
        const LayoutBox& hero = box("hero");
        const LayoutBox& picture = child_tagged("hero", "img").GetLayoutBox();
        EXPECT_FLOAT_EQ(hero.size.x, static_cast<float>(size.width));
        EXPECT_FLOAT_EQ(picture.position.x, 0);
        EXPECT_FLOAT_EQ(picture.size.x, static_cast<float>(size.width));
        // The height follows the width alone: 276.48 pixels at 720 wide and 737.28 at 1920.
        EXPECT_NEAR(picture.size.y, size.width * 768.0f / 2000, 0.01f);
        // The same point of the picture at the hero's middle, and the hero filled from top to bottom.
        const float middle = hero.position.y + hero.size.y / 2;
        // The fraction comes from the 800 dp layout: (68 + 75) / 307.2 is about 0.4655. Keeping it
        // constant means that the picture grows around one point and the same part of it stays in
        // the middle of the hero.
        EXPECT_NEAR((middle - picture.position.y) / picture.size.y, 0.4655f, 0.0005f);
        EXPECT_LE(picture.position.y, hero.position.y);
        EXPECT_GE(bottom(picture), bottom(hero));
    }
}

// Lays out the same document and articles at both ratios, flattens each tree into a list of boxes,
// and compares the lists index by index.
TEST_F(LauncherLayoutTest, EveryBoxIsDoubledAtTwiceTheRatio) {
    String markup;
    for (int i = 0; i < 8; ++i)
        markup += article(i, "Patch notes for the Emberhold season, part " + std::to_string(i),
                          "New quests, a rebalanced forge and the return of the night market.");
    std::vector<std::pair<const Element*, LayoutBox>> single;
    // A std::function, because the lambda has to call itself. It lists a parent before its
    // children and a scrollbar's parts before the children of its element, so equal trees give
    // equal indices.
    const std::function<void(const Element&, std::vector<LayoutBox>&)> collect =
        [&](const Element& element, std::vector<LayoutBox>& out) {
            // Stores a copy, so the boxes from ratio 1 are still there after the second open().
            out.push_back(element.GetLayoutBox());
            if (const Element* bar = element.GetVerticalScrollbar())
                collect(*bar, out);
            for (int i = 0; i < element.GetNumChildren(); ++i)
                collect(*element.GetChild(i), out);
        };
    std::vector<LayoutBox> at_one, at_two;
    for (const float dp : {1.0f, 2.0f}) {
        open({static_cast<int>(800 * dp), static_cast<int>(600 * dp)}, dp);
        show_articles(markup);
        collect(*document, dp == 1 ? at_one : at_two);
    }
    // Fatal, because the loop indexes both lists by the length of the first, and a difference in
    // count would pair unrelated boxes.
    ASSERT_EQ(at_one.size(), at_two.size());
    int visible = 0;
    for (std::size_t i = 0; i < at_one.size(); ++i) {
        SCOPED_TRACE(i);
        const LayoutBox& one = at_one[i];
        const LayoutBox& two = at_two[i];
        // A box shown at one ratio and hidden at the other has no counterpart to measure, so the
        // test stops here. Boxes hidden at both are skipped.
        ASSERT_EQ(one.visible, two.visible);
        if (!one.visible)
            continue;
        ++visible;
        // Text advances by the design's widths at the exact size, so across, where text widths reach (text,
        // boxes sized by it and what follows them on a line), a box doubles to within a pixel. Lines take
        // their baselines and normal heights to whole pixels, as browsers do (a normal line's ascent, descent
        // and gap each), which moves what follows each line by up to a pixel and a half: down the document a
        // box doubles to within two pixels and a fraction of its distance from the top.
        const auto expect_doubled_across = [](float at_two, float at_one) {
            // The parameters are single coordinates and hide the vectors of the same names. A box
            // 400 pixels across at ratio 1 must be at 800 at ratio 2, give or take 1 + 4 pixels.
            EXPECT_NEAR(at_two, at_one * 2, 1 + std::abs(at_one) * 2 * 0.005f);
        };
        const auto expect_doubled_down = [](float at_two, float at_one) {
            // The same 400 pixels measured down the page may differ from 800 by 2 + 8 pixels.
            EXPECT_NEAR(at_two, at_one * 2, 2 + std::abs(at_one) * 2 * 0.01f);
        };
        expect_doubled_across(two.position.x, one.position.x);
        expect_doubled_across(two.size.x, one.size.x);
        expect_doubled_across(two.clip_position.x, one.clip_position.x);
        expect_doubled_across(two.clip_size.x, one.clip_size.x);
        expect_doubled_down(two.position.y, one.position.y);
        expect_doubled_down(two.size.y, one.size.y);
        expect_doubled_down(two.clip_position.y, one.clip_position.y);
        expect_doubled_down(two.clip_size.y, one.clip_size.y);
        expect_doubled_down(two.scroll_height, one.scroll_height);
        // Equal run counts and texts mean that lines break at the same places at both ratios. A
        // different break would make the run positions below incomparable.
        ASSERT_EQ(two.runs.size(), one.runs.size());
        for (std::size_t run = 0; run < one.runs.size(); ++run) {
            EXPECT_EQ(two.runs[run].text, one.runs[run].text);
            expect_doubled_across(two.runs[run].position.x, one.runs[run].position.x);
            expect_doubled_down(two.runs[run].position.y, one.runs[run].position.y);
            expect_doubled_across(two.runs[run].width, one.runs[run].width);
        }
    }
    // Guards against passing on an almost empty layout, where the loop would have skipped nearly
    // everything.
    EXPECT_GT(visible, 150);
}

TEST_F(LauncherLayoutTest, ArticleTitlesEndInAnEllipsisAndLongSummariesWrap) {
    open({800, 600}, 1);
    const String long_title =
        "An extraordinarily long announcement title that cannot possibly fit in its column";
    // With no space in 160 letters, the summary can wrap only by breaking inside the word.
    const String long_word(160, 'x');
    show_articles(article(0, long_title, long_word) + article(1, "Short title", "Short summary."));

    Element& first = *by_id("news").GetChild(0);
    Element* title = nullptr;
    Element* summary = nullptr;
    Element* copy = nullptr;
    // Walks the first article and keeps the first element found for each class. The whole class
    // string is compared, so an element that gained a second class would no longer be found.
    const std::function<void(Element&)> find = [&](Element& element) {
        const String classes = element.GetClassNames();
        if (classes == "article-title" && !title)
            title = &element;
        if (classes == "article-summary" && !summary)
            summary = &element;
        if (classes == "article-copy" && !copy)
            copy = &element;
        for (int i = 0; i < element.GetNumChildren(); ++i)
            find(*element.GetChild(i));
    };
    find(first);
    ASSERT_TRUE(title && summary && copy);

    const LayoutBox& copy_box = copy->GetLayoutBox();
    const LayoutBox& title_box = title->GetLayoutBox();
    EXPECT_FLOAT_EQ(title_box.size.x, copy_box.size.x);
    // One line of 15 pixel text at a line height of 1.15 is 17.25 pixels, so the title hasn't
    // wrapped.
    EXPECT_FLOAT_EQ(title_box.size.y, 15 * 1.15f);
    // The title's first child is its text node, whose runs hold the text as laid out, after
    // shortening.
    const LayoutBox& title_text = title->GetChild(0)->GetLayoutBox();
    ASSERT_EQ(title_text.runs.size(), 1u);
    const String& shown = title_text.runs[0].text;
    ASSERT_TRUE(shown.ends_with("\xE2\x80\xA6"));
    // The ellipsis is three bytes in UTF-8. What remains without them must be the start of the
    // full title.
    EXPECT_TRUE(long_title.starts_with(shown.substr(0, shown.size() - 3)));
    EXPECT_LE(title_text.runs[0].position.x + title_text.runs[0].width, right(title_box));
    EXPECT_TRUE(title_text.clipped);

    const LayoutBox& summary_text = summary->GetChild(0)->GetLayoutBox();
    ASSERT_GT(summary_text.runs.size(), 2u);
    // The runs are joined with nothing between them, so this shows that breaking the word neither
    // lost a letter nor added a hyphen.
    String joined;
    for (const Rml::TextRun& run : summary_text.runs) {
        EXPECT_LE(run.position.x + run.width, right(summary->GetLayoutBox()) + 1e-3f);
        joined += run.text;
    }
    EXPECT_EQ(joined, long_word);
    // Each line is 12 * 1.35 = 16.2 pixels high, so three lines would make 48.6.
    EXPECT_FLOAT_EQ(summary->GetLayoutBox().size.y, 12 * 1.35f * summary_text.runs.size());

    // The picture box, the copy, the meta column and the buttons share the row.
    const LayoutBox& row = copy->GetParentNode()->GetLayoutBox();
    const LayoutBox& picture = by_id("news-image-0").GetLayoutBox();
    EXPECT_EQ(picture.size, (Rml::Vector2f{44, 44}));
    // The copy begins 56 pixels after the picture's left edge: 44 of picture and a gap of 12.
    EXPECT_FLOAT_EQ(copy_box.position.x, picture.position.x + 44 + 12);
    const LayoutBox& toggle = by_id("news-toggle-0").GetLayoutBox();
    EXPECT_FLOAT_EQ(toggle.size.x, 88) << "form controls are sized by their border box";
    // The 88 pixel button is centred in a column of 104, which leaves 8 pixels on both sides. The
    // column ends where the row does.
    EXPECT_FLOAT_EQ(right(toggle) + (104 - toggle.size.x) / 2, right(row));
    EXPECT_FALSE(by_id("news-body-0").GetLayoutBox().visible);
    EXPECT_TRUE(by_id("news-toggle-1").GetLayoutBox().visible);
}

TEST_F(LauncherLayoutTest, TheContentPanelScrollsALongListUnlessTheInstallationShows) {
    open({800, 600}, 1);
    String markup;
    for (int i = 0; i < 20; ++i)
        markup += article(i, "Title " + std::to_string(i), "Summary of the article.");
    show_articles(markup);

    Element& content = by_id("content");
    Element* bar = content.GetVerticalScrollbar();
    ASSERT_NE(bar, nullptr);
    const LayoutBox& panel = content.GetLayoutBox();
    const LayoutBox& bar_box = bar->GetLayoutBox();
    ASSERT_TRUE(bar_box.visible);
    EXPECT_FLOAT_EQ(bar_box.size.x, 8);
    // The bar sits inside the panel's 1 pixel border, so it stops 1 pixel short on the right and
    // is 2 pixels shorter than the panel.
    EXPECT_FLOAT_EQ(right(bar_box), right(panel) - 1);
    EXPECT_FLOAT_EQ(bar_box.size.y, panel.size.y - 2);
    EXPECT_GT(panel.scroll_height, panel.content_size().y);
    // The list gives the bar its width and margin.
    EXPECT_FLOAT_EQ(box("news").size.x, panel.content_size().x - 12);
    // The slider keeps at least 20 pixels however long the list is. Parts other than the slider
    // and its track, such as arrow buttons, must take no height.
    for (int i = 0; i < bar->GetNumChildren(); ++i) {
        const Element& part = *bar->GetChild(i);
        if (part.GetTagName() == "sliderbar") {
            EXPECT_GE(part.GetLayoutBox().size.y, 20);
        } else if (part.GetTagName() != "slidertrack") {
            EXPECT_FLOAT_EQ(part.GetLayoutBox().size.y, 0) << part.GetTagName();
        }
    }

    // With the installation panel, the panel stops scrolling.
    content.SetClass("installation", true);
    // The class on the content panel and the display of the install panel are separate switches.
    // Both are set before the one update, so the checks below see their combined effect.
    by_id("install-panel").SetProperty("display", "block");
    document->GetContext()->Update();
    EXPECT_TRUE(box("install-panel").visible);
    // Either a missing scrollbar or a hidden one is accepted here.
    EXPECT_TRUE(bar == nullptr || !content.GetVerticalScrollbar() ||
                !content.GetVerticalScrollbar()->GetLayoutBox().visible);
    // With the bar gone the list gets back the 12 pixels it had given up and fills the panel's
    // content width.
    EXPECT_FLOAT_EQ(box("news").size.x, panel.content_size().x);
    EXPECT_FLOAT_EQ(box("install-path").size.y, 34);
    EXPECT_FLOAT_EQ(right(box("install-browse")), right(box("install-location-row")));
    EXPECT_FLOAT_EQ(box("install-browse").size.x, 104);
}

TEST_F(LauncherLayoutTest, TinyAndEmptyWindowsStillGiveFiniteBoxes) {
    // Covers a window of no size, one smaller than the theme's minimum, and one that is very wide
    // but too low for the regions.
    for (const Rml::Vector2i size : {Rml::Vector2i{0, 0}, Rml::Vector2i{100, 40}, Rml::Vector2i{5000, 90}}) {
        SCOPED_TRACE(size.x);
        open(size, 1);
        // The title and summary have no spaces, so they can't be fitted by breaking between words.
        show_articles(article(0, String(300, 'T'), String(500, 's')));
        int checked = 0;
        const std::function<void(const Element&)> check = [&](const Element& element) {
            const LayoutBox& box = element.GetLayoutBox();
            if (box.visible) {
                ++checked;
                EXPECT_TRUE(std::isfinite(box.position.x) && std::isfinite(box.position.y));
                // A NaN fails the finite check, and a negative size, as when margins exceed the
                // room, fails the second half.
                EXPECT_TRUE(std::isfinite(box.size.x) && box.size.x >= 0);
                EXPECT_TRUE(std::isfinite(box.size.y) && box.size.y >= 0);
                for (const Rml::TextRun& run : box.runs)
                    EXPECT_TRUE(std::isfinite(run.position.x) && std::isfinite(run.width));
            }
            for (int i = 0; i < element.GetNumChildren(); ++i)
                check(*element.GetChild(i));
        };
        check(*document);
        // Without this, a layout that hid everything would pass with no box checked.
        EXPECT_GT(checked, 50);
        // The theme's minimum size holds however small the window.
        EXPECT_GE(box("titlebar").size.x, 720);
    }
}

// Every laid-out box of two documents of the same markup, compared in tree order.
void expect_same_layout(const Element& a, const Element& b) {
    const LayoutBox& one = a.GetLayoutBox();
    const LayoutBox& two = b.GetLayoutBox();
    // A fatal assertion returns from this call alone. A mismatch ends the comparison of this
    // subtree, while the callers go on to its siblings.
    ASSERT_EQ(a.GetTagName(), b.GetTagName());
    ASSERT_EQ(one.visible, two.visible) << a.GetTagName() << " " << a.GetId();
    // Hidden in both, so neither its numbers nor its descendants are compared.
    if (!one.visible)
        return;
    // Positions and sizes are compared exactly, without a tolerance: the same content in the same
    // window must give the same numbers whatever was laid out before.
    EXPECT_EQ(one.position, two.position) << a.GetTagName() << " " << a.GetId();
    EXPECT_EQ(one.size, two.size) << a.GetTagName() << " " << a.GetId();
    EXPECT_EQ(one.clip_position, two.clip_position);
    EXPECT_EQ(one.clip_size, two.clip_size);
    EXPECT_EQ(one.scroll_top, two.scroll_top);
    ASSERT_EQ(one.runs.size(), two.runs.size());
    for (std::size_t i = 0; i < one.runs.size(); ++i) {
        EXPECT_EQ(one.runs[i].text, two.runs[i].text);
        EXPECT_EQ(one.runs[i].position, two.runs[i].position);
    }
    ASSERT_EQ(a.GetVerticalScrollbar() != nullptr, b.GetVerticalScrollbar() != nullptr);
    if (a.GetVerticalScrollbar())
        expect_same_layout(*a.GetVerticalScrollbar(), *b.GetVerticalScrollbar());
    // Checked before the loop, which uses the count of one tree to index the other.
    ASSERT_EQ(a.GetNumChildren(), b.GetNumChildren());
    for (int i = 0; i < a.GetNumChildren(); ++i)
        expect_same_layout(*a.GetChild(i), *b.GetChild(i));
}

// One document takes the changes one at a time with an update after each, so it can reuse earlier
// layout. A new one takes the same changes together before its update. A difference means that
// something stale was kept.
TEST_F(LauncherLayoutTest, RelayingOutAfterEachChangeMatchesLayingOutAfresh) {
    String markup;
    for (int i = 0; i < 12; ++i)
        markup += article(i, "Title " + std::to_string(i), "Summary of the article.");
    // Each change in turn: some only move positioned boxes or repaint, others reflow the document.
    const std::vector<std::function<void(Rml::ElementDocument&)>> changes = {
        [](Rml::ElementDocument& d) { d.GetElementById("fill")->SetProperty("left", "40%"); },
        [](Rml::ElementDocument& d) {
            d.GetElementById("status-title")->SetClass("error", true);
            d.GetElementById("fill")->SetProperty("width", "60%");
        },
        [](Rml::ElementDocument& d) {
            d.GetElementById("status-title")
                ->SetInnerRML("A status title long enough to wrap onto a second line "
                              "of the footer's status column");
        },
        [&markup](Rml::ElementDocument& d) { d.GetElementById("news")->SetInnerRML(markup); },
        // The list no longer overflows, then overflows again: the scrollbar goes and comes back.
        [](Rml::ElementDocument& d) {
            d.GetElementById("news")->SetInnerRML(article(0, "Only", "One article."));
        },
        [&markup](Rml::ElementDocument& d) { d.GetElementById("news")->SetInnerRML(markup); },
        [](Rml::ElementDocument& d) { d.GetElementById("news-body-3")->SetProperty("display", "block"); },
        [](Rml::ElementDocument& d) { d.GetElementById("fill")->SetClass("indeterminate", false); },
        [](Rml::ElementDocument& d) {
            // As the context does on a wheel event.
            d.GetElementById("content")->GetLayoutBox().scroll_top = 30;
            Rml::LayoutDocument(d, {800, 600});
        },
    };
    Rml::ElementDocument& changing = open({800, 600}, 1);
    for (std::size_t step = 0; step < changes.size(); ++step) {
        SCOPED_TRACE(step);
        changes[step](changing);
        changing.GetContext()->Update();
        // The fixture's document is now the fresh one, so this test works through its two
        // references and not through by_id() or box().
        Rml::ElementDocument& fresh = open({800, 600}, 1);
        // Changes add up, so the fresh document needs all of them up to this step, in the same
        // order. At step 2 it gets changes 0, 1 and 2.
        for (std::size_t i = 0; i <= step; ++i)
            changes[i](fresh);
        fresh.GetContext()->Update();
        expect_same_layout(changing, fresh);
        // Step 3 puts in twelve articles, step 4 leaves one, and step 5 brings the twelve back for
        // the rest. Adding or moving a change shifts these indices, so this condition has to
        // change with the list.
        const bool overflows = step >= 3 && step != 4;
        EXPECT_EQ(changing.GetElementById("content")->GetVerticalScrollbar()->GetLayoutBox().visible,
                  overflows);
    }
}

} // namespace

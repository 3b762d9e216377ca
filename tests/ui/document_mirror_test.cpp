// The launcher document as the accessibility tree mirrors it, through the presenters as the window applies
// its states: the named buttons with their states, the status lines as live labels, the progress bar's value
// or its indeterminate state, the folder field, the news list, and nothing of what is not laid out.
#include "tests/ui/presenter_fixture.h"

#include "rml/core/ElementDocument.h"
#include "ui/accessibility/document_mirror.h"
#include "ui/utf8.h"

#include <algorithm>

namespace presenter_test {
namespace {

using quorvel_ui::AccessibleRole;
using quorvel_ui::MirroredElement;
using quorvel_ui::Status;
using quorvel_ui::StatusKind;

class MirrorTest : public PresenterTest {
protected:
    std::vector<MirroredElement> mirrored() {
        context->Update();
        return quorvel_ui::mirror_document(*impl.document, context->GetFocusElement());
    }
    static const MirroredElement* named(const std::vector<MirroredElement>& all, AccessibleRole role,
                                        const std::string& name) {
        const auto found = std::find_if(all.begin(), all.end(), [&](const MirroredElement& element) {
            return element.role == role && element.name == name;
        });
        return found == all.end() ? nullptr : &*found;
    }
    static const MirroredElement* of_role(const std::vector<MirroredElement>& all, AccessibleRole role) {
        const auto found = std::find_if(all.begin(), all.end(),
                                        [&](const MirroredElement& element) { return element.role == role; });
        return found == all.end() ? nullptr : &*found;
    }
};

TEST_F(MirrorTest, EachFooterStateShowsItsButtonLabelsAndProgress) {
    struct Case {
        Status status;
        const char* button;
        bool enabled;
        bool indeterminate;
        double value;
    };
    const Case cases[] = {
        {{StatusKind::Checking, L"Preparing your adventure", L"Checking your installation...", -1, L""},
         "PLEASE WAIT",
         false,
         true,
         0},
        {{StatusKind::ReadyToInstall, L"Begin your adventure", L"Select INSTALL", -1, L"4.0 GB needed"},
         "INSTALL",
         true,
         false,
         0},
        {{StatusKind::Downloading, L"Your adventure is on its way", L"1 MB of 4 MB", 42, L""},
         "PLEASE WAIT",
         false,
         false,
         42},
        {{StatusKind::Failed, L"Unable to continue", L"The download was interrupted.", -1, L""},
         "RETRY",
         true,
         false,
         0},
    };
    for (const Case& shown : cases) {
        impl.status(shown.status);
        const auto all = mirrored();
        const MirroredElement* button = named(all, AccessibleRole::PushButton, shown.button);
        ASSERT_TRUE(button) << shown.button;
        EXPECT_EQ((button->states & quorvel_ui::state_enabled) != 0, shown.enabled) << shown.button;
        EXPECT_EQ((button->states & quorvel_ui::state_focusable) != 0, shown.enabled) << shown.button;
        for (const std::wstring& line : {shown.status.title, shown.status.detail, shown.status.space}) {
            if (line.empty())
                continue;
            const MirroredElement* label = named(all, AccessibleRole::Label, quorvel_ui::to_utf8(line));
            ASSERT_TRUE(label) << shown.button;
            EXPECT_TRUE(label->live);
            EXPECT_EQ(label->text, label->name);
        }
        const MirroredElement* bar = of_role(all, AccessibleRole::ProgressBar);
        ASSERT_TRUE(bar);
        EXPECT_EQ((bar->states & quorvel_ui::state_indeterminate) != 0, shown.indeterminate) << shown.button;
        EXPECT_EQ(bar->value, shown.value) << shown.button;
        EXPECT_TRUE(named(all, AccessibleRole::PushButton, "Minimise"));
        EXPECT_TRUE(named(all, AccessibleRole::PushButton, "Close"));
    }
}

TEST_F(MirrorTest, TheFolderPanelAndTheNewsAppearOnlyWhenShown) {
    EXPECT_FALSE(of_role(mirrored(), AccessibleRole::Entry)) << "the hidden folder panel is mirrored";
    impl.show_installation({L"/home/player/Games", L"", 4'000'000'000, 1'000'000'000, false});
    auto all = mirrored();
    const MirroredElement* field = of_role(all, AccessibleRole::Entry);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->name, "Installation folder");
    EXPECT_EQ(field->text, "/home/player/Games");
    EXPECT_TRUE(field->states & quorvel_ui::state_editable);

    impl.status({StatusKind::ReadyToInstall, L"Begin your adventure", L"", -1, L""});
    // The teaser's heading reads as drawn, a line break where the markup breaks the line.
    EXPECT_TRUE(named(mirrored(), AccessibleRole::Heading, "Choose your path.\nForge your legacy."));
    const auto item = [](std::int64_t id, std::wstring title, std::wstring excerpt) {
        quorvel_ui::NewsItem article;
        article.id = id;
        article.title = std::move(title);
        article.excerpt = std::move(excerpt);
        article.url = L"https://tessaryn.example/news/" + std::to_wstring(id);
        return article;
    };
    impl.show_news({item(1, L"Dragons & knights", L"Summary  of\tthe first"), item(2, L"Second", L"More")});
    all = mirrored();
    EXPECT_FALSE(of_role(all, AccessibleRole::Entry));
    const MirroredElement* list = of_role(all, AccessibleRole::List);
    ASSERT_TRUE(list);
    const int list_index = static_cast<int>(list - all.data());
    std::vector<const MirroredElement*> articles;
    for (const MirroredElement& element : all)
        if (element.role == AccessibleRole::ListItem && element.parent == list_index)
            articles.push_back(&element);
    ASSERT_EQ(articles.size(), 2u);
    EXPECT_EQ(articles[0]->name, "Dragons & knights");
    const int first = static_cast<int>(articles[0] - all.data());
    std::vector<std::string> inside;
    for (const MirroredElement& element : all)
        if (element.parent == first)
            inside.push_back(element.name);
    EXPECT_NE(std::find(inside.begin(), inside.end(), "Dragons & knights"), inside.end());
    EXPECT_NE(std::find(inside.begin(), inside.end(), "Summary of the first"), inside.end());
    EXPECT_NE(std::find(inside.begin(), inside.end(), "READ MORE"), inside.end());
    EXPECT_NE(std::find(inside.begin(), inside.end(), "VIEW ON WEBSITE"), inside.end());
}

} // namespace
} // namespace presenter_test

// The launcher document as the accessibility tree mirrors it, through the presenters as the window applies
// its states: the named buttons with their states, the status lines as live labels, the progress bar's value
// or its indeterminate state, the folder field, the news list, and nothing of what is not laid out; and what
// is read again as the document changes and moves.
#include "tests/ui/presenter_fixture.h"

#include "rml/core/ElementDocument.h"
#include "ui/accessibility/document_mirror.h"
#include "ui/utf8.h"

#include <algorithm>

namespace presenter_test {
namespace {

using quorvel_ui::AccessibleRole;
using quorvel_ui::MirroredElement;
using quorvel_ui::MirrorSchedule;
using quorvel_ui::Status;
using quorvel_ui::StatusKind;

// These tests apply statuses, the folder panel and news through impl, then look at the flat list
// of mirrored elements that results. Layout comes first: a change gets its boxes only when the
// context updates, which mirrored() does before it reads. named() and of_role() search that list
// and return pointers into it, so the list must outlive them. The last test asks a MirrorSchedule
// what needs reading after each change, and mirrors separately to check the answer. Steps within a
// test share one document, so each starts from what the step before it left.
class MirrorTest : public PresenterTest {
protected:
    std::vector<MirroredElement> mirrored() {
        context->Update();
        return quorvel_ui::mirror_document(*impl.document, context->GetFocusElement());
    }
    static quorvel_ui::NewsItem article(std::int64_t id, std::wstring title, std::wstring excerpt) {
        quorvel_ui::NewsItem item;
        item.id = id;
        item.title = std::move(title);
        item.excerpt = std::move(excerpt);
        item.url = L"https://tessaryn.example/news/" + std::to_wstring(id);
        return item;
    }
    // The first element with both this role and exactly this name, or null. The result points into
    // `all`, so with a temporary list it is good only for a null test in the same expression.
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
    // `button` is both the name to look for and the label on failures. `value` is what the bar
    // must report, 0 where no progress is known.
    struct Case {
        Status status;
        const char* button;
        bool enabled;
        bool indeterminate;
        double value;
    };
    // A progress of -1 does not by itself make the bar indeterminate: Checking, ReadyToInstall and
    // Failed all pass -1, and only Checking expects it.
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
    // One document passes through the cases in turn, so leftovers show up too: the 42 of
    // Downloading must be back to 0 for Failed.
    for (const Case& shown : cases) {
        impl.status(shown.status);
        const auto all = mirrored();
        const MirroredElement* button = named(all, AccessibleRole::PushButton, shown.button);
        ASSERT_TRUE(button) << shown.button;
        EXPECT_EQ((button->states & quorvel_ui::state_enabled) != 0, shown.enabled) << shown.button;
        // Focus follows the enabled state: a button that cannot be pressed must not be offered as
        // focusable either.
        EXPECT_EQ((button->states & quorvel_ui::state_focusable) != 0, shown.enabled) << shown.button;
        // A status may leave lines empty, as `space` is in three of the cases, and those have no
        // label to look for.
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
    // The list is a temporary that ends with this statement, so the pointer is only tested for
    // null and not kept.
    EXPECT_FALSE(of_role(mirrored(), AccessibleRole::Entry)) << "the hidden folder panel is mirrored";
    impl.show_installation({L"/home/player/Games", L"", 4'000'000'000, 1'000'000'000, false});
    auto all = mirrored();
    const MirroredElement* field = of_role(all, AccessibleRole::Entry);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->name, "Installation folder");
    EXPECT_EQ(field->text, "/home/player/Games");
    EXPECT_TRUE(field->states & quorvel_ui::state_editable);

    // Applying a status takes the folder panel's place; the check for no Entry further down relies
    // on it.
    impl.status({StatusKind::ReadyToInstall, L"Begin your adventure", L"", -1, L""});
    // The teaser's heading reads as drawn, a line break where the markup breaks the line.
    EXPECT_TRUE(named(mirrored(), AccessibleRole::Heading, "Choose your path.\nForge your legacy."));
    // The first article carries text that must be tidied or kept: an ampersand that stays a plain
    // character, and a double space and a tab that each read as one space.
    impl.show_news(
        {article(1, L"Dragons & knights", L"Summary  of\tthe first"), article(2, L"Second", L"More")});
    // Assigning to `all` replaces the elements `field` points to, so `field` must not be used from
    // here on.
    all = mirrored();
    EXPECT_FALSE(of_role(all, AccessibleRole::Entry));
    const MirroredElement* list = of_role(all, AccessibleRole::List);
    ASSERT_TRUE(list);
    // `parent` is an index into the same list, so the distance from the list's start gives the
    // number to compare: children of the element at all[7] have parent 7.
    const int list_index = static_cast<int>(list - all.data());
    std::vector<const MirroredElement*> articles;
    for (const MirroredElement& element : all)
        if (element.role == AccessibleRole::ListItem && element.parent == list_index)
            articles.push_back(&element);
    ASSERT_EQ(articles.size(), 2u);
    EXPECT_EQ(articles[0]->name, "Dragons & knights");
    const int first = static_cast<int>(articles[0] - all.data());
    // Only direct children are gathered. A text nested one level deeper would have another parent
    // and would not be found.
    std::vector<std::string> inside;
    for (const MirroredElement& element : all)
        if (element.parent == first)
            inside.push_back(element.name);
    EXPECT_NE(std::find(inside.begin(), inside.end(), "Dragons & knights"), inside.end());
    EXPECT_NE(std::find(inside.begin(), inside.end(), "Summary of the first"), inside.end());
    EXPECT_NE(std::find(inside.begin(), inside.end(), "READ MORE"), inside.end());
    EXPECT_NE(std::find(inside.begin(), inside.end(), "VIEW ON WEBSITE"), inside.end());
}

TEST_F(MirrorTest, WhatIsReadAgainFollowsWhatMayHaveChanged) {
    // The schedule remembers what it saw between calls, so one object serves the whole test and
    // the order of the reads below matters.
    MirrorSchedule schedule;
    Rml::ElementDocument& document = *impl.document;
    // The update has to come before next(), which otherwise judges the document by its previous
    // layout.
    const auto read_once_laid_out = [&] {
        context->Update();
        return schedule.next(document);
    };
    EXPECT_EQ(read_once_laid_out(), MirrorSchedule::Read::Whole) << "the first read";
    EXPECT_EQ(read_once_laid_out(), MirrorSchedule::Read::Nothing) << "nothing changed, nothing moved";

    // A shorter window clips more of the news in the content panel: only what shows changes, which the
    // showing states alone follow.
    std::vector<quorvel_ui::NewsItem> news;
    for (int i = 1; i <= 12; ++i)
        news.push_back(article(i, L"Article " + std::to_wstring(i), L"Its summary"));
    impl.show_news(news);
    EXPECT_EQ(read_once_laid_out(), MirrorSchedule::Read::Whole);
    // The width stays 800 in both sizes, so the next step changes only the height and the lines of
    // text wrap as before.
    context->SetDimensions({800, 720});
    EXPECT_EQ(read_once_laid_out(), MirrorSchedule::Read::Whole) << "the news were read before this layout";
    // Both snapshots are taken without a focus element, so focus cannot account for a difference
    // between them.
    const std::vector<MirroredElement> before = quorvel_ui::mirror_document(document, nullptr);
    context->SetDimensions({800, 600});
    // The comparison below holds only if the schedule found nothing but visibility to read, so any
    // other answer ends the test here.
    ASSERT_EQ(read_once_laid_out(), MirrorSchedule::Read::Showing);
    const std::vector<MirroredElement> after = quorvel_ui::mirror_document(document, nullptr);
    ASSERT_EQ(after.size(), before.size());
    int changed = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        // Entries are compared by index, which requires the same elements in the same order in
        // both lists.
        EXPECT_EQ(after[i].element, before[i].element);
        EXPECT_EQ(after[i].text, before[i].text);
        // Masking out the showing bit leaves every other state bit to be compared, and those must
        // be equal.
        EXPECT_EQ(after[i].states & ~quorvel_ui::state_showing,
                  before[i].states & ~quorvel_ui::state_showing);
        // is_showing() works from the element alone and must agree with the bit a full mirror has
        // just recorded.
        EXPECT_EQ(quorvel_ui::is_showing(*after[i].element),
                  (after[i].states & quorvel_ui::state_showing) != 0);
        // The comparison adds 0 or 1. Since the other bits were checked above, what is counted
        // here is a change of the showing bit.
        changed += after[i].states != before[i].states;
    }
    EXPECT_GT(changed, 0) << "the shorter window hid nothing";

    // A change read before the layout it needs is read again once laid out: the folder field shown after the
    // last layout has no box yet.
    impl.show_installation({L"/home/player/Games", L"", 4'000'000'000, 1'000'000'000, false});
    // next() is called directly, without the update, so that the change is seen while the layout
    // is still the old one.
    EXPECT_EQ(schedule.next(document), MirrorSchedule::Read::Whole);
    // mirrored() would lay the document out first and find the field, so the document is mirrored
    // directly here.
    EXPECT_FALSE(of_role(quorvel_ui::mirror_document(document, nullptr), AccessibleRole::Entry));
    EXPECT_EQ(read_once_laid_out(), MirrorSchedule::Read::Whole);
    EXPECT_TRUE(of_role(quorvel_ui::mirror_document(document, nullptr), AccessibleRole::Entry));
    EXPECT_EQ(read_once_laid_out(), MirrorSchedule::Read::Nothing);

    // The download's progress moves the bar: read once laid out, then nothing while it stands.
    impl.status({StatusKind::Downloading, L"Your adventure is on its way", L"", 42, L""});
    EXPECT_EQ(read_once_laid_out(), MirrorSchedule::Read::Whole);
    EXPECT_EQ(read_once_laid_out(), MirrorSchedule::Read::Nothing);
}

} // namespace
} // namespace presenter_test

// The current-filter list and the Filter Library view: the combined-effect sentence, deleting,
// the library saved at once, sorting by a heading.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <memory>
#include <string>

#include "analyser/filters/cls_filters.h"
#include "analyser/ui/filters/filter_grid.h"
#include "analyser/ui/filters/form_filter.h"
#include "analyser/ui/filters/uc_filter_library.h"
#include "analyser/ui/filters/uc_filters.h"
#include "platform/atomic_file.h"
#include "tests/analyser/filters/ui/filter_ui_test_support.h"

namespace {

using filters_ui_test::OnNextModal;

// Puts sets of filters behind the current-filter list and the library view, clicks their buttons
// and reads back what the widgets, the message boxes and the collection then hold. The views work
// on the ClsFilters whose address they are given, so a deletion or an addition made in a window is
// checked in the collection itself. The library view also gets a path inside the test's own
// folder, which the saving test reads back. A last test needs no window and checks how the library
// writes dates.
std::shared_ptr<ClsFilter> NamedFilter(const std::string& name, std::int32_t action) {
    auto filter = std::make_shared<ClsFilter>();
    filter->SetName(name);
    filter->SetAutoName(false);
    filter->SetAction(action);
    // Test 8 is the URL test, whose patterns must start with a slash or asterisk, hence the slash
    // put before the name.
    filter->Tests().ItemById(8)->SetAsSingleLine("/" + name);
    return filter;
}

class FilterListsTest : public filters_ui_test::WindowTest {};

TEST_F(FilterListsTest, TheSentenceStatesTheCombinedEffect) {
    struct Row {
        int includes;
        int excludes;
        const char* sentence;
    };
    // One filter of an action is "the" filter and several Include filters are "at least one".
    // Several Exclude filters read "an Exclude filter" beside zero or one Include filter, but "any
    // Exclude filter" beside several, so {1, 3} and {2, 2} differ in that word.
    const Row rows[] = {
        {0, 0, "There are no filters defined, so all hits will be counted."},
        {1, 0, "Hits will be counted if they match the Include filter."},
        {3, 0, "Hits will be counted if they match at least one Include filter."},
        {0, 1, "Hits will be counted unless they match the Exclude filter."},
        {0, 2, "Hits will be counted unless they match an Exclude filter."},
        {1, 1,
         "Hits will be counted if they match the Include filter and do not match the Exclude "
         "filter."},
        {1, 3,
         "Hits will be counted if they match the Include filter and do not match an Exclude "
         "filter."},
        {2, 1,
         "Hits will be counted if they match at least one Include filter and do not match the "
         "Exclude filter."},
        {2, 2,
         "Hits will be counted if they match at least one Include filter and do not match any "
         "Exclude filter."},
    };
    for (const Row& row : rows) {
        // The collection is declared before the list, so it is destroyed after the list that was
        // given its address.
        ClsFilters filters;
        for (int i = 0; i < row.includes; ++i)
            filters.Add(NamedFilter("in" + std::to_string(i), ClsFilter::kInclude), false);
        for (int e = 0; e < row.excludes; ++e)
            filters.Add(NamedFilter("ex" + std::to_string(e), ClsFilter::kExclude), false);
        UcFilters list;
        list.SetFilters(&filters);
        EXPECT_EQ(list.LabDesc()->text().toStdString(), row.sentence)
            << row.includes << " include, " << row.excludes << " exclude";
        // Plain text keeps the label from reading anything in the sentence as markup.
        EXPECT_EQ(list.LabDesc()->textFormat(), Qt::PlainText);
        // Top-level rows are headings, one for each action that has filters: {3, 0} gives 1, {2,
        // 2} gives 2 and {0, 0} gives none.
        EXPECT_EQ(list.ListFilters()->topLevelItemCount(),
                  (row.includes > 0 ? 1 : 0) + (row.excludes > 0 ? 1 : 0));
        // No row has been chosen yet, so there is nothing to edit.
        EXPECT_FALSE(list.ButEdit()->isEnabled());
    }
}

TEST_F(FilterListsTest, DeletingAsksWithTheNameAndTheRowsFollow) {
    ClsFilters filters;
    filters.Add(NamedFilter("keep", ClsFilter::kInclude), false);
    // The name looks like markup on purpose: the row and the question must both show the tags as
    // typed.
    filters.Add(NamedFilter("<i>drop</i>", ClsFilter::kExclude), false);
    UcFilters list;
    list.SetFilters(&filters);
    // The Include heading comes first, so index 1 is the Exclude heading and its first child is
    // the filter to drop.
    QTreeWidgetItem* row = list.ListFilters()->topLevelItem(1)->child(0);
    EXPECT_EQ(row->text(0), QStringLiteral("<i>drop</i>"));
    list.ListFilters()->setCurrentItem(row);
    EXPECT_TRUE(list.ButDelete()->isEnabled());
    // This fixture keeps the default answer, Ok, which lets the deletion go ahead.
    QTest::mouseClick(list.ButDelete(), Qt::LeftButton);
    ASSERT_EQ(boxes().shown.size(), 1u);
    EXPECT_EQ(boxes().shown[0].prompt,
              "Are you sure that you want to delete the selected filter (\"<i>drop</i>\")  from "
              "the list of current filters?");
    EXPECT_EQ(filters.Count(), 1);
    // The sentence is worked out again after the deletion: one Include and one Exclude filter have
    // become one Include filter.
    EXPECT_EQ(list.LabDesc()->text().toStdString(),
              "Hits will be counted if they match the Include filter.");
    // A heading row is no filter.
    list.ListFilters()->setCurrentItem(list.ListFilters()->topLevelItem(0));
    EXPECT_FALSE(list.ButDelete()->isEnabled());
}

class LibraryTest : public filters_ui_test::WindowTest {
public:
    LibraryTest() { answer_ = MsgAnswer::No; }  // No: the new filter is not used at once
};

TEST_F(LibraryTest, AddSavesTheLibraryAtOnce) {
    ClsFilters library;
    const std::string path = dir().str("FilterLibrary.xml");
    UcFilterLibrary view;
    view.SetFilters(&library, path);
    // Set up before the click, because the click does not return while the editor is open; the
    // polling timer fires inside the editor's own event loop.
    OnNextModal([](QWidget* window) {
        auto* editor = qobject_cast<FormFilter*>(window);
        ASSERT_NE(editor, nullptr);
        editor->Filter()->Tests().ItemById(9)->SetAsSingleLine("/images/");
        // The pattern was put straight into the filter and not typed into a cell, so the editor is
        // told to catch up before OK is pressed.
        editor->UpdateUi(false);
        QTest::mouseClick(editor->ButOK(), Qt::LeftButton);
    });
    QTest::mouseClick(view.ButNew(), Qt::LeftButton);
    ASSERT_EQ(library.Count(), 1);
    ASSERT_TRUE(std::filesystem::exists(path));
    // A failed read becomes an empty string, in which the name is not found, so it fails the check
    // as well. The name itself is the automatic one, made from the directory pattern.
    EXPECT_NE(platform::read_file(path).value_or("").find("Directory: /images/"),
              std::string::npos);
    ASSERT_EQ(boxes().shown.size(), 1u);
    EXPECT_EQ(boxes().shown[0].prompt,
              "The new filter (\"Directory: /images/\") has been created and added to the Filter "
              "Library.\n\nWould you also like to add the new filter to the New Report Set view "
              "so it will be used by the next report that you run?");

    // Loading into a second collection shows that the saved file can be read back, not just that
    // it holds the name.
    ClsFilters reread;
    ASSERT_TRUE(reread.LoadFrom(path));
    EXPECT_EQ(reread.Count(), 1);
}

TEST_F(LibraryTest, TwoClicksOnAHeadingReverseTheOrder) {
    ClsFilters library;
    // The names are added in neither rising nor falling order, so both sorts have to move rows.
    for (const char* name : {"beta", "alpha", "gamma"})
        library.Add(NamedFilter(name, ClsFilter::kInclude), true);
    UcFilterLibrary view;
    view.SetFilters(&library, dir().str("FilterLibrary.xml"));
    // Reads the rows afresh on each call, from the first heading, and puts a space after each
    // name, hence the space that ends the expected strings.
    auto names = [&] {
        std::string out;
        QTreeWidgetItem* heading = view.ListFilters()->topLevelItem(0);
        for (int i = 0; i < heading->childCount(); ++i)
            out += heading->child(i)->text(0).toStdString() + " ";
        return out;
    };
    EXPECT_EQ(names(), "beta alpha gamma ");
    // The header's signal is emitted directly, which stands for a click on the first column
    // without needing a position on the screen.
    emit view.ListFilters()->header()->sectionClicked(0);
    EXPECT_EQ(names(), "alpha beta gamma ");
    emit view.ListFilters()->header()->sectionClicked(0);
    EXPECT_EQ(names(), "gamma beta alpha ");
    // The sort survives a redraw.
    view.UpdateUi();
    EXPECT_EQ(names(), "gamma beta alpha ");
}

TEST_F(LibraryTest, UseHandsACopyToTheNewReportSetView) {
    ClsFilters library;
    library.Add(NamedFilter("alpha", ClsFilter::kInclude), true);
    UcFilterLibrary view;
    view.SetFilters(&library, dir().str("FilterLibrary.xml"));
    std::shared_ptr<ClsFilter> used;
    // The slot runs within the click, so the pointer is already set when mouseClick returns.
    QObject::connect(&view, &UcFilterLibrary::filterUseRequested,
                     [&](std::shared_ptr<ClsFilter> f) { used = std::move(f); });
    view.ListFilters()->setCurrentItem(view.ListFilters()->topLevelItem(0)->child(0));
    EXPECT_TRUE(view.ButUse()->isEnabled());
    QTest::mouseClick(view.ButUse(), Qt::LeftButton);
    ASSERT_NE(used, nullptr);
    // Compares the pointers, not the contents: the receiver must get another object, so that
    // changing it leaves the library's filter alone. Item counts from 1.
    EXPECT_NE(used, library.Item(1));
    EXPECT_EQ(used->Name(), "alpha");
    ASSERT_EQ(boxes().shown.size(), 1u);
    EXPECT_EQ(boxes().shown[0].key, "BnLv2006-UseFilter");
}

TEST(FilterGridDates, TheLibraryShowsATwelveHourClock) {
    const auto at = [](int h, int m, int s) {
        return LvDate::AtMidnight(LvDate::MakeDate(2007, 2, 5)) + std::chrono::hours(h) +
               std::chrono::minutes(m) + std::chrono::seconds(s);
    };
    // Hour 0 is written as 12 AM and hour 13 as 01 PM, and two spaces part the date from the time.
    EXPECT_EQ(FilterGrid::LibraryDateText(at(0, 5, 9)), QStringLiteral("2007-02-05  12:05:09 AM"));
    EXPECT_EQ(FilterGrid::LibraryDateText(at(13, 0, 0)), QStringLiteral("2007-02-05  01:00:00 PM"));
    EXPECT_EQ(FilterGrid::LibraryDateText(at(11, 59, 59)),
              QStringLiteral("2007-02-05  11:59:59 AM"));
}

}  // namespace

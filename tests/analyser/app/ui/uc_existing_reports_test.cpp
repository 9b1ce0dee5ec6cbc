// The Existing Reports view over a site's report library: rows and formats, deleting to the trash
// (only folders inside the reports folder), sorting, a run folder removed by hand, the date range
// handed on.
#include "analyser/ui/app/uc_existing_reports.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analyser/reports/cls_run_library.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/site/cls_singletons.h"
#include "analyser/site/site_reports.h"
#include "analyser/widgets/form_edit_comments.h"
#include "tests/analyser/app/ui/app_world.h"

namespace {

namespace fs = std::filesystem;
using app_test::AppWorld;
using app_test::Library;
using app_test::RunRow;

// Only top-level rows are read, from top to bottom as the list holds them, so comparing the result
// checks the texts and the sort order in one go.
std::vector<std::string> Column(const QTreeWidget* list, int column) {
    std::vector<std::string> texts;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        texts.push_back(list->topLevelItem(row)->text(column).toStdString());
    return texts;
}

// Newest first, the order in which the unsorted list shows them. A position here is also the index
// into library.folders, while RunLibrary().Item counts from 1, so the last run is folders[2] and
// Item(3). The third field gives the formats by number: " 1  3 " is listed as HTML and Excel, " 2
// " as Word. No two runs share a from date or a to date, so sorting on either has one right
// answer.
const std::vector<RunRow> kThreeRuns = {
    {LvDate::MakeDate(2024, 3, 1), LvDate::MakeDate(2024, 3, 7), " 1  3 ", false},
    {LvDate::MakeDate(2024, 2, 1), LvDate::MakeDate(2024, 2, 29), " 2 ", false},
    {LvDate::MakeDate(2024, 1, 1), LvDate::MakeDate(2024, 1, 31), " 1 ", false},
};

TEST(UcExistingReports, ListsRunsWithIsoDatesAndFormatsInOrder) {
    AppWorld world;
    Library library(world, kThreeRuns);
    UcExistingReports view;
    view.UpdateUi();
    EXPECT_EQ(Column(view.ListReports(), 0),
              (std::vector<std::string>{"2024-03-01", "2024-02-01", "2024-01-01"}));
    EXPECT_EQ(Column(view.ListReports(), 1),
              (std::vector<std::string>{"2024-03-07", "2024-02-29", "2024-01-31"}));
    EXPECT_EQ(Column(view.ListReports(), 2)[0], "2024-03-07 13:05:09");
    // The first row is selected: its formats, HTML focused, Open enabled.
    EXPECT_EQ(Column(view.ListReportFormats(), 0),
              (std::vector<std::string>{"HTML (.htm)", "Microsoft Excel (.csv)"}));
    EXPECT_TRUE(view.ButOpen()->isEnabled());
    EXPECT_TRUE(view.ButDelete()->isEnabled());
    // Two runs, one with HTML and CSV and one with Word: all three, in format order.
    view.ListReports()->topLevelItem(1)->setSelected(true);
    // The formats are merged by number, not in the order of reading: 1 and 3 from the first run
    // and 2 from the second give 1, 2, 3, so Word stands before Excel.
    EXPECT_EQ(Column(view.ListReportFormats(), 0),
              (std::vector<std::string>{"HTML (.htm)", "Microsoft Word (.doc)",
                                        "Microsoft Excel (.csv)"}));
    EXPECT_FALSE(view.ButEditComments()->isEnabled());
    // Of the two selected runs only the first has HTML; the second has Word alone, so the focused
    // format cannot be opened for both.
    EXPECT_FALSE(view.ButOpen()->isEnabled()) << "HTML has the focus";
}

TEST(UcExistingReports, EmptyLibraryDisablesEverythingButTheList) {
    AppWorld world;
    Library library(world, {});
    UcExistingReports view;
    view.UpdateUi();
    EXPECT_EQ(view.ListReports()->topLevelItemCount(), 0);
    EXPECT_EQ(view.ListReportFormats()->topLevelItemCount(), 0);
    for (QPushButton* button :
         {view.ButOpen(), view.ButEditComments(), view.ButSpam(), view.ButDelete()})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
}

TEST(UcExistingReports, DeletingTwoRunsMovesTheirFoldersToTheTrash) {
    AppWorld world(false, MsgAnswer::Yes);
    Library library(world, kThreeRuns);
    // Boxes recorded while the world and the library were set up would come first; clearing them
    // makes front() below the deletion's own question.
    world.boxes.shown.clear();
    UcExistingReports view;
    QSignalSpy enable(&view, &UcExistingReports::formEnableRequested);
    view.UpdateUi();
    // UpdateUi has already selected row 0, and setSelected adds to that selection, so rows 0 and 1
    // are both deleted.
    view.ListReports()->topLevelItem(1)->setSelected(true);
    view.DeleteCurItems();
    const std::string trash = world.Folder("data/Trash/files/");
    for (int run : {0, 1}) {
        EXPECT_FALSE(fs::exists(library.folders[run])) << library.folders[run];
        // A folder keeps its last path component in the trash, so the expected place is the trash
        // path plus that name.
        EXPECT_TRUE(fs::is_directory(trash + fs::path(library.folders[run]).filename().string()));
    }
    EXPECT_TRUE(fs::exists(library.folders[2]));
    EXPECT_EQ(library.StoredRuns(), 1);
    EXPECT_EQ(Column(view.ListReports(), 0), (std::vector<std::string>{"2024-01-01"}));
    ASSERT_FALSE(world.boxes.shown.empty());
    const std::string& question = world.boxes.shown.front().prompt;
    EXPECT_NE(question.find("Are you sure you want to delete the selected reports"),
              std::string::npos);
    EXPECT_NE(question.find(library.folders[0]), std::string::npos) << question;
    EXPECT_NE(question.find(library.folders[1]), std::string::npos) << question;
    // Deleting asks for the form to be disabled while it works and enabled again afterwards. The
    // count is asserted first because enable[1] is out of range with fewer signals.
    ASSERT_EQ(enable.size(), 2);
    EXPECT_FALSE(enable[0][0].toBool());
    EXPECT_TRUE(enable[1][0].toBool());
}

TEST(UcExistingReports, RunOutsideTheReportsFolderIsNeverMoved) {
    AppWorld world(false, MsgAnswer::Yes);
    // The last field, true here, puts the run's folder outside the reports folder. Although the
    // user says Yes, the folder, the stored run and the row all stay, and a box names the folder.
    Library library(world,
                    {{LvDate::MakeDate(2024, 1, 1), LvDate::MakeDate(2024, 1, 2), " 1 ", true}});
    UcExistingReports view;
    view.UpdateUi();
    view.DeleteCurItems();
    EXPECT_TRUE(fs::is_directory(library.folders[0]));
    EXPECT_EQ(library.StoredRuns(), 1);
    EXPECT_EQ(view.ListReports()->topLevelItemCount(), 1);
    EXPECT_TRUE(world.SawBox(library.folders[0]));
}

TEST(UcExistingReports, NoAnswerDeletesNothing) {
    AppWorld world(false, MsgAnswer::No);
    Library library(world, kThreeRuns);
    UcExistingReports view;
    view.UpdateUi();
    view.DeleteCurItems();
    EXPECT_TRUE(fs::exists(library.folders[0]));
    EXPECT_EQ(library.StoredRuns(), 3);
}

TEST(UcExistingReports, SortingToDateTwiceGivesAscendingThenDescendingAndSurvivesRefill) {
    AppWorld world;
    Library library(world, kThreeRuns);
    UcExistingReports view;
    view.UpdateUi();
    // The first click on this column sorts ascending and each further click turns the order round,
    // so the third one below is ascending again.
    view.SortByColumn(1);
    EXPECT_EQ(Column(view.ListReports(), 1),
              (std::vector<std::string>{"2024-01-31", "2024-02-29", "2024-03-07"}));
    view.SortByColumn(1);
    EXPECT_EQ(Column(view.ListReports(), 1),
              (std::vector<std::string>{"2024-03-07", "2024-02-29", "2024-01-31"}));
    view.SortByColumn(1);
    // Refilling must apply the chosen sort anew: in library order the first to date would be
    // 2024-03-07, in the kept ascending order it is 2024-01-31.
    view.UpdateUi();
    EXPECT_EQ(Column(view.ListReports(), 1)[0], "2024-01-31");
}

TEST(UcExistingReports, RunFolderRemovedByHandIsDroppedOnlyWhenTheUserAgrees) {
    for (const MsgAnswer answer : {MsgAnswer::No, MsgAnswer::Yes}) {
        AppWorld world(false, answer);
        Library library(world, kThreeRuns);
        // The folder goes after the library has recorded the run, so the view still lists it and
        // finds it gone only on opening.
        fs::remove_all(library.folders[0]);
        UcExistingReports view;
        view.UpdateUi();
        view.OpenReport();
        EXPECT_TRUE(world.SawBox("no longer exists"));
        EXPECT_TRUE(world.boxes.opened.empty());
        // Only the record is at stake: agreeing drops it and leaves 2 of the 3 runs, refusing
        // keeps all 3. Nothing is opened in either case.
        EXPECT_EQ(library.StoredRuns(), answer == MsgAnswer::Yes ? 2 : 3);
    }
}

TEST(UcExistingReports, OpenShowsIndexAndTheMenuHandsTheDatesOn) {
    AppWorld world;
    Library library(world, kThreeRuns);
    UcExistingReports view;
    QSignalSpy dates(&view, &UcExistingReports::dateRangeSelected);
    view.UpdateUi();
    view.OpenReport();
    ASSERT_EQ(world.boxes.opened.size(), 1u);
    EXPECT_NE(world.boxes.opened[0].find("/Html/index.htm"), std::string::npos);
    // The menu acts on the selected first run; its from and to dates travel as the two arguments
    // of one signal.
    view.MenuItemClicked(0);
    ASSERT_EQ(dates.size(), 1);
    EXPECT_EQ(dates[0][0].value<LvDate::Date>(), LvDate::MakeDate(2024, 3, 1));
    EXPECT_EQ(dates[0][1].value<LvDate::Date>(), LvDate::MakeDate(2024, 3, 7));
}

TEST(UcExistingReports, EditedCommentsAreStoredTrimmedAndTheSortFollows) {
    AppWorld world;
    Library library(world, kThreeRuns);
    UcExistingReports view;
    view.UpdateUi();
    view.SortByColumn(3);  // Comments, descending at the first click: all empty, library order
    // The last run (2024-01-01) alone selected; its new comment moves it to the top.
    view.ListReports()->setCurrentItem(view.ListReports()->topLevelItem(2));
    // EditComments blocks in a modal dialog, so the answer must be queued before the call; the
    // timer fires inside the dialog's own event loop. Queued afterwards, it would never run and
    // the test would hang.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<FormEditComments*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->SetTheString(QStringLiteral("  <b>spring</b> sale "));
        dialog->findChild<QPushButton*>(QStringLiteral("ButOK"))->click();
    });
    view.EditComments();
    // Row 2 of the list is Item(3) of the library. Only the outer blanks are cut; the blank
    // between the words and the tags stay as typed.
    EXPECT_EQ(library.site->RunLibrary().Item(3)->Comments, "<b>spring</b> sale");
    EXPECT_EQ(Column(view.ListReports(), 3).front(), "<b>spring</b> sale");
    EXPECT_EQ(Column(view.ListReports(), 0).front(), "2024-01-01");
    // A second library read from the file shows that the comment was saved, not just changed in
    // memory, and that its tags come back unchanged from the XML.
    ClsRunLibrary stored;
    ASSERT_TRUE(stored.LoadFrom(library.site->Path_ExistingReportsXmlFile()));
    EXPECT_EQ(stored.Item(3)->Comments, "<b>spring</b> sale");
}

TEST(UcExistingReports, FocusedRowThatIsNotSelectedIsWarnedAboutAndSelected) {
    AppWorld world(false, MsgAnswer::Yes);
    Library library(world, kThreeRuns);
    UcExistingReports view;
    view.UpdateUi();
    QTreeWidget* list = view.ListReports();
    // NoUpdate moves the focus without touching the selection, which leaves row 0 selected and row
    // 1 focused, the mismatch this test needs.
    list->setCurrentItem(list->topLevelItem(1), 0, QItemSelectionModel::NoUpdate);
    EXPECT_FALSE(view.ButDelete()->isEnabled());
    EXPECT_FALSE(view.ButEditComments()->isEnabled());
    EXPECT_FALSE(view.ButOpen()->isEnabled());
    view.DeleteCurItems();
    EXPECT_TRUE(world.SawBox("You cannot delete any reports while the report with the focus"));
    // The world answers Yes, so it is the mismatch and not a refusal that stops the deletion. The
    // selection then moves to the focused row, so that a repeated command would act on the row the
    // user sees focused.
    EXPECT_EQ(library.StoredRuns(), 3);
    EXPECT_FALSE(list->topLevelItem(0)->isSelected());
    EXPECT_TRUE(list->topLevelItem(1)->isSelected());
}

}  // namespace

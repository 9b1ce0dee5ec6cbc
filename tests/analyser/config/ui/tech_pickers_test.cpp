// The two technology pickers, off screen, on a fixture of TechDefaults.XML: the technologies of
// each kind, the list rebuilt at every tick, an extension of two technologies listed once, the
// first technology deciding a cookie's type, the results after OK, and an unreadable file.
#include "analyser/ui/config/form_tech_file_types.h"
#include "analyser/ui/config/form_tech_trackers.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include "tests/analyser/config/config_test_support.h"
#include "tests/analyser/config/ui/config_ui_test_support.h"

namespace {

// Ticks technologies in the two picker dialogs, compares the rows after each tick, then reads the
// results once the dialog is closed. Both forms need TechDefaultsPath before Init, which loads the
// technologies. SetTicked takes a technology's Index, not its row, so 4 means "Four" although it
// stands in row 0. Result() is 1 after OK and 2 after Cancel. Each row is flattened to
// "first|second", so one comparison covers both columns and the order.
QStringList Rows(const QTreeWidget* view) {
    QStringList rows;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        rows << view->topLevelItem(i)->text(0) + QLatin1Char('|') + view->topLevelItem(i)->text(1);
    return rows;
}

QStringList Names(const QListWidget* list) {
    QStringList names;
    for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
    return names;
}

class TechPickers : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget, and the test bodies build their
    // forms right after this.
    void SetUp() override { qt_test::App(); }
    const std::string path_ = config_test::Fixture("tech_pickers.XML");
};

TEST_F(TechPickers, FileTypesListsExtensionsOnceWithBothDescriptions) {
    FormTechFileTypes form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Default File Types"));
    form.TechDefaultsPath = path_;
    form.Init();
    // The technologies are not sorted by number or name. "Four" and "Two" also appear among the
    // trackers, so one technology can serve both pickers.
    EXPECT_EQ(Names(form.ListTechnologies()),
              (QStringList{QStringLiteral("Four"), QStringLiteral("Two"), QStringLiteral("Five"),
                           QStringLiteral("Six")}));
    EXPECT_EQ(form.ListFileExtensions()->topLevelItemCount(), 0);
    ASSERT_TRUE(form.SetTicked(2, true));
    ASSERT_TRUE(form.SetTicked(4, true));
    // Both technologies have htm: "Four" describes it as A and "Two" as B. It gets one row with
    // both texts, in list order, although "Two" was ticked first.
    EXPECT_EQ(Rows(form.ListFileExtensions()),
              (QStringList{QStringLiteral("htm|A, B"), QStringLiteral("php|PHP page"),
                           QStringLiteral("gif|GIF file")}));
    // Four stands above Two in the list: its Index comes first.
    EXPECT_EQ(form.GetDefaultIndices(), "4 2");
    // Rebuilding from the remaining tick takes A out of the shared htm row and drops php, which
    // only "Four" had.
    form.SetTicked(4, false);
    EXPECT_EQ(Rows(form.ListFileExtensions()),
              (QStringList{QStringLiteral("htm|B"), QStringLiteral("gif|GIF file")}));
    form.CheckDeleteExisting()->setChecked(true);
    form.ButOK()->click();
    EXPECT_EQ(form.Result(), 1);
    EXPECT_TRUE(form.DeleteExisting());
    EXPECT_EQ(form.GetDefaultIndices(), "2");
}

TEST_F(TechPickers, TrackersTakeTheTypeOfTheFirstTickedTechnology) {
    FormTechTrackers form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Common User and Session Tracking Cookies"));
    form.TechDefaultsPath = path_;
    form.Init();
    EXPECT_EQ(
        Names(form.ListTechnologies()),
        (QStringList{QStringLiteral("Four"), QStringLiteral("Two"), QStringLiteral("Seven")}));
    form.SetTicked(2, true);
    // "Two" alone calls sessid a user cookie; the next tick overrules that.
    EXPECT_EQ(Rows(form.ListTrackers()),
              (QStringList{QStringLiteral("sessid|User"), QStringLiteral("X|Session")}));
    // Four stands above Two: its type of the cookie wins.
    form.SetTicked(4, true);
    // Names are matched without regard to case, so SESSID and sessid make one row, with the
    // spelling and type of "Four". X comes from "Two" only and follows after.
    EXPECT_EQ(Rows(form.ListTrackers()),
              (QStringList{QStringLiteral("SESSID|Session"), QStringLiteral("UID|User"),
                           QStringLiteral("X|Session")}));
    form.SetTicked(2, false);
    EXPECT_EQ(Rows(form.ListTrackers()),
              (QStringList{QStringLiteral("SESSID|Session"), QStringLiteral("UID|User")}));
    form.SetTicked(7, true);
    form.ButOK()->click();
    EXPECT_EQ(form.Result(), 1);
    EXPECT_FALSE(form.DeleteExisting());
    // The cookies of each type are joined with a blank: UID from "Four", then T7 from "Seven".
    EXPECT_EQ(form.UserIds(), "UID T7");
    EXPECT_EQ(form.SessionIds(), "SESSID");
}

TEST_F(TechPickers, CancelAndAnUnreadableFileGiveNothing) {
    FormTechFileTypes form;
    // A file that cannot be read leaves the list empty, and OK still closes the dialog with empty
    // results.
    form.TechDefaultsPath = "/nonexistent/TechDefaults.XML";
    form.Init();
    EXPECT_EQ(form.ListTechnologies()->count(), 0);
    form.ButOK()->click();
    EXPECT_EQ(form.Result(), 1);
    EXPECT_EQ(form.GetDefaultIndices(), "");

    FormTechTrackers trackers;
    trackers.TechDefaultsPath = path_;
    trackers.Init();
    trackers.SetTicked(4, true);
    trackers.Init();  // starts again from empty lists
    EXPECT_EQ(trackers.ListTrackers()->topLevelItemCount(), 0);
    trackers.ButCancel()->click();
    EXPECT_EQ(trackers.Result(), 2);
    EXPECT_EQ(trackers.UserIds(), "");
}

}  // namespace

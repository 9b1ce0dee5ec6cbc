// The New Report Set view off screen: the calendar's block of days (click, Shift-click, drag),
// the presets and the fiscal year, the checks before a run (no days, a host-name filter without
// DNS lookups, HTML not chosen), the run settings built (ErrorCodes with the error reports, the
// row count and its registry value, comments made safe for CDATA, a copy of the filters) and the
// report tree's check marks.
#include "analyser/ui/run/uc_new_report.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <string>

#include "analyser/common/reg_util.h"
#include "analyser/common/win_api.h"
#include "analyser/filters/cls_filter.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/ui/reports/report_lists.h"
#include "analyser/ui/run/calendar_range.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "tests/analyser/common/message_boxes.h"
#include "tests/analyser/site/site_test_support.h"
#include "tests/analyser/widgets/qt_app.h"

namespace {

// Drives the view as a user would and checks what comes out: the run it announces, the message
// boxes it shows and the values it leaves in the registry. Today is fixed at 15 March 2024 and a
// fresh current web site is set before each test. The view itself is made only at the first call
// of View(), so a test must store registry values before that call. Create() then presses the
// button and hands back the run, or nullptr when the view refused.
class UcNewReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application object must exist before any widget is made, and View() makes one.
        qt_test::App();
        // The presets are counted from today: with 15 March 2024, "Current month" is 1 to 31 March
        // and "Prior month" is 1 to 29 February. With the real date the expected ranges would
        // change from month to month.
        LvDate::SetTodayForTesting(LvDate::MakeDate(2024, 3, 15));
        auto site = std::make_unique<ClsWebsite>(Globals::Settings());
        site->SetId("Website1");
        Globals::SetCurrentWebsite(std::move(site));
    }
    // Runs before the members are destroyed, so the view still exists when the fixed date is taken
    // back.
    void TearDown() override { LvDate::SetTodayForTesting(std::nullopt); }

    // The view, made after the registry values a test sets.
    UcNewReport& View() {
        // Later calls return the same view, so ticks, filters and the selection persist between
        // several Create() calls of one test.
        if (!view_) {
            view_ = std::make_unique<UcNewReport>();
            view_->resize(900, 640);
            view_->InitListDateRanges();
        }
        return *view_;
    }

    // The run the view announces when Create Report Set is pressed; nullptr when none.
    std::shared_ptr<ClsRunSettings> Create() {
        std::shared_ptr<ClsRunSettings> created;
        // The lambda writes to a local variable, so the signal must arrive while CreateReports()
        // is still running. If the view refuses the run, nothing is emitted and the pointer stays
        // null.
        QObject::connect(&View(), &UcNewReport::createButtonClicked,
                         [&](std::shared_ptr<ClsRunSettings> run) { created = std::move(run); });
        View().CreateReports();
        // Needed because the lambda refers to this call's local: left connected, it would write to
        // a dead variable at the next Create(). The null receiver and slot remove every connection
        // of this signal on the view, not just the one made here.
        QObject::disconnect(&View(), &UcNewReport::createButtonClicked, nullptr, nullptr);
        return created;
    }

    QTreeWidgetItem* ReportNode(const QString& id) {
        // The wildcard with the recursive flag lists the items of all levels, categories included.
        // The report is then recognised by the id stored under the tag role, not by its visible
        // text.
        const QList<QTreeWidgetItem*> all = View().ListReports()->findItems(
            QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive);
        for (QTreeWidgetItem* item : all)
            if (item->data(0, ReportLists::kTagRole).toString() == id) return item;
        // A null result is a valid answer, used to show that a report is not in the tree; callers
        // that go on to tick the node rely on the id being there.
        return nullptr;
    }

    static std::string Registry(const char* value) {
        return RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, value);
    }

    // Declared before the view so that it is constructed first and destroyed last: members go in
    // reverse order, so the view is gone before this state is.
    site_test::ProgramState state_;
    std::unique_ptr<UcNewReport> view_;
};

// Puts all the patterns in the test with id 2 of one excluding filter. Whether a pattern is a host
// name or an address is left for the view to work out.
std::shared_ptr<ClsFilter> ClientFilter(std::initializer_list<const char*> patterns) {
    auto filter = std::make_shared<ClsFilter>();
    filter->SetAction(ClsFilter::kExclude);
    for (const char* pattern : patterns)
        (void)filter->Tests().ItemById(2)->TestPatterns().Add(pattern, true);
    return filter;
}

// Cancel must leave the option off and give no run. Ok must turn it on in three places: the view,
// the run and the stored registry value.
TEST_F(UcNewReportTest, AHostNameFilterWithoutDnsLookupsAsksAndTurnsThemOn) {
    View().AddFilter(ClientFilter({"crawler.example.com"}));
    EXPECT_EQ(View().TabMain()->tabText(1), QStringLiteral("Current Filters (1 Filter)"));
    {
        ui_test::Boxes boxes(MsgAnswer::Cancel);
        EXPECT_EQ(Create(), nullptr);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Question);
        EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::OkCancel);
        EXPECT_NE(boxes.shown[0].prompt.find("\"Perform DNS lookups\" option is turned off"),
                  std::string::npos);
        EXPECT_FALSE(View().RunOptions().DoDnsLookups);
    }
    ui_test::Boxes boxes(MsgAnswer::Ok);
    const auto run = Create();
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(run->RunOptions().DoDnsLookups);
    EXPECT_TRUE(View().RunOptions().DoDnsLookups);
    EXPECT_NE(Registry("RunOptions").find("<DoDnsLookups>True</DoDnsLookups>"), std::string::npos)
        << Registry("RunOptions");
    // The run has its own copy of the filters.
    ASSERT_EQ(run->Filters->Count(), 1);
    // Compares the addresses of the two filter objects. Were they the same object, editing a
    // filter in the view later would also change the run already handed over.
    EXPECT_NE(run->Filters->Item(1).get(), View().Filters().Item(1).get());
}

// The boxes would answer Cancel, so a question asked by mistake would show up twice: as a null run
// and as a recorded box.
TEST_F(UcNewReportTest, AddressPatternsNeedNoDnsLookups) {
    View().AddFilter(ClientFilter({"192.168.*", " - "}));
    ui_test::Boxes boxes(MsgAnswer::Cancel);
    EXPECT_NE(Create(), nullptr);
    EXPECT_TRUE(boxes.shown.empty());
}

// ErrorCodes cannot be ticked by the user; the view selects it in the run when either of the two
// reports needs it. TopUrls alone must not bring it in.
TEST_F(UcNewReportTest, ErrorCodesFollowsTheTwoErrorReports) {
    View().CheckAllReports(false);
    ReportNode(QStringLiteral("TopUrls"))->setCheckState(0, Qt::Checked);
    ui_test::Boxes boxes(MsgAnswer::Ok);
    auto run = Create();
    ASSERT_NE(run, nullptr);
    EXPECT_FALSE(run->Reports().Item("ErrorCodes")->Selected());
    for (const QString& id : {QStringLiteral("ScriptErrors"), QStringLiteral("Errors")}) {
        // Clears the tick of the previous round. Otherwise the second round would have
        // ScriptErrors, Errors and ErrorCodes selected, three reports instead of the expected two.
        View().CheckAllReports(false);
        ReportNode(id)->setCheckState(0, Qt::Checked);
        run = Create();
        ASSERT_NE(run, nullptr);
        EXPECT_TRUE(run->Reports().Item("ErrorCodes")->Selected()) << id.toStdString();
        EXPECT_EQ(run->Reports().SelectedCount(), 2);
    }
    EXPECT_EQ(ReportNode(QStringLiteral("ErrorCodes")), nullptr) << "the tree leaves it out";
}

// The stored 7 is shown as slider position 4, which stands for 25 rows, so creating a run replaces
// the 7 by 25. Position 7 stands for -1, and that is stored too.
TEST_F(UcNewReportTest, ResultsToShowOfSevenShowsPositionFourAndIsSavedAs25) {
    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "ResultsToShow", "7");
    EXPECT_EQ(View().ListNumberOfResults()->value(), 4);
    ui_test::Boxes boxes(MsgAnswer::Ok);
    const auto run = Create();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->ResultsCount, 25);
    EXPECT_EQ(Registry("ResultsToShow"), "25");
    View().ListNumberOfResults()->setValue(7);
    EXPECT_EQ(Create()->ResultsCount, -1);
    EXPECT_EQ(Registry("ResultsToShow"), "-1");
}

// The sequence "]]>" would end a CDATA section early, so a space is put after its first bracket:
// "]]>" becomes "] ]>". The blanks and the line break at the ends are dropped.
TEST_F(UcNewReportTest, CommentsAreTrimmedAndSafeForCdata) {
    View().EditComments()->setPlainText(QStringLiteral("  March ]]> figures \n"));
    ui_test::Boxes boxes(MsgAnswer::Ok);
    const auto run = Create();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->Comments, "March ] ]> figures");
}

TEST_F(UcNewReportTest, TheFiscalYearDecidesThePresets) {
    EXPECT_EQ(View().ListDateRanges()->count(), 26);
    for (int entry = 0; entry < View().ListDateRanges()->count(); ++entry) {
        const int id = View().ListDateRanges()->itemData(entry).toInt();
        EXPECT_TRUE(id != 9 && id < 28) << id;
    }
    // A first quarter starting in April adds the fiscal presets, 20 entries more. The test fills
    // the list again after the change, since the view was built with the earlier setting.
    Globals::CurrentWebsite()->SetQ1Month(4);
    View().InitListDateRanges();
    EXPECT_EQ(View().ListDateRanges()->count(), 46);
}

TEST_F(UcNewReportTest, SelectionAndPresetsFollowEachOther) {
    CalendarRange& calendar = *View().CalMain();
    calendar.SelectRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    EXPECT_EQ(View().ListDateRanges()->currentText(), QStringLiteral("Current month"));
    EXPECT_FALSE(View().LabDateFrom()->text().isEmpty());
    // 2 to 5 March matches no preset, so the list falls back to its first entry.
    calendar.SelectRange(QDate(2024, 3, 2), QDate(2024, 3, 5));
    EXPECT_EQ(View().ListDateRanges()->currentIndex(), 0);

    // "Prior month" selects February; the separator changes nothing.
    const int prior_month = View().ListDateRanges()->findText(QStringLiteral("Prior month"));
    View().ListDateRanges()->setCurrentIndex(prior_month);
    // Setting the index from code does not emit activated, which Qt sends only for a user's
    // choice, so the test emits it itself.
    emit View().ListDateRanges()->activated(prior_month);
    ASSERT_TRUE(calendar.Selection().has_value());
    EXPECT_EQ(calendar.Selection()->first, QDate(2024, 2, 1));
    EXPECT_EQ(calendar.Selection()->last, QDate(2024, 2, 29));
    const int separator =
        View().ListDateRanges()->findText(QStringLiteral("----- Calendar year dates -----"));
    if (separator >= 0) {
        emit View().ListDateRanges()->activated(separator);
        EXPECT_EQ(calendar.Selection()->first, QDate(2024, 2, 1));
    }
}

TEST_F(UcNewReportTest, AnEmptySelectionIsHarmlessAndStopsTheRun) {
    // Starts on the filters tab, so that the final check proves the refusal switched back to the
    // tab with the calendar.
    View().TabMain()->setCurrentIndex(1);
    View().CalMain()->ClearSelection();
    EXPECT_TRUE(View().LabDateFrom()->text().isEmpty());
    EXPECT_EQ(View().ListDateRanges()->currentIndex(), 0);
    ui_test::Boxes boxes(MsgAnswer::Ok);
    EXPECT_EQ(Create(), nullptr);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].prompt, "Please select the date(s) to analyze.");
    EXPECT_EQ(View().CurTab(), 0);
}

TEST_F(UcNewReportTest, HtmlIsAddedWhenTheUserAgrees) {
    View().ListFormats()->item(0)->setCheckState(Qt::Unchecked);
    {
        ui_test::Boxes boxes(MsgAnswer::Cancel);
        EXPECT_EQ(Create(), nullptr);
        ASSERT_EQ(boxes.shown.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with the sentence.
        EXPECT_EQ(boxes.shown[0].prompt.rfind(
                      "Logvane always needs to create reports in (at least) HTML format.", 0),
                  0u);
    }
    ui_test::Boxes boxes(MsgAnswer::Ok);
    const auto run = Create();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(View().ListFormats()->item(0)->checkState(), Qt::Checked);
    EXPECT_TRUE(run->ReportFormats().ItemById(1)->Selected);
    // The blanks on both sides are part of the search, so an id such as 11 would not be taken for
    // 1.
    EXPECT_NE(Registry("ReportFormats").find(" 1 "), std::string::npos);
}

TEST_F(UcNewReportTest, TheRunTakesTheSelectedDays) {
    // The days are given in reverse on purpose: the selection must be put in order, from 2 to 4
    // March. AfterDate is the day following the last one, 5 March.
    View().CalMain()->SelectRange(QDate(2024, 3, 4), QDate(2024, 3, 2));
    ui_test::Boxes boxes(MsgAnswer::Ok);
    const auto run = Create();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->FirstDate, LvDate::MakeDate(2024, 3, 2));
    EXPECT_EQ(run->LastDate, LvDate::MakeDate(2024, 3, 4));
    EXPECT_EQ(run->AfterDate, LvDate::MakeDate(2024, 3, 5));
}

TEST_F(UcNewReportTest, ClicksShiftClicksAndDragsSelectABlock) {
    // The cell positions used below come from the laid-out table, so the view is shown first.
    View().show();
    CalendarRange& calendar = *View().CalMain();
    calendar.setCurrentPage(2024, 3);
    QTableView* view = calendar.View();
    ASSERT_NE(view, nullptr);
    const auto cell_of = [&](const QDate& day) -> QPoint {
        // Row 0 holds the names of the weekdays, so the search starts below it. It returns the
        // centre of the cell that the calendar itself maps back to the day, or a null point when
        // the page does not show that day.
        for (int row = 1; row < view->model()->rowCount(); ++row)
            for (int column = 0; column < view->model()->columnCount(); ++column) {
                const QPoint centre = view->visualRect(view->model()->index(row, column)).center();
                if (calendar.DayAt(centre) == day) return centre;
            }
        return {};
    };
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell_of(QDate(2024, 3, 6)));
    ASSERT_TRUE(calendar.Selection().has_value());
    EXPECT_EQ(calendar.Selection()->first, QDate(2024, 3, 6));
    EXPECT_EQ(calendar.Selection()->last, QDate(2024, 3, 6));
    // The day of the plain click stays the fixed end, so Shift-click on the 12th extends the block
    // from the 6th.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      cell_of(QDate(2024, 3, 12)));
    EXPECT_EQ(calendar.Selection()->first, QDate(2024, 3, 6));
    EXPECT_EQ(calendar.Selection()->last, QDate(2024, 3, 12));
    EXPECT_EQ(View().LabDateTo()->text(),
              QLocale::system().toString(QDate(2024, 3, 12), QLocale::ShortFormat));

    // Drag from the 20th back to the 14th.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, cell_of(QDate(2024, 3, 20)));
    // Built by hand to state that no button changed during the move while the left one is held
    // down. sendEvent delivers it at once, so the block has followed the mouse before the release.
    QMouseEvent move(QEvent::MouseMove, cell_of(QDate(2024, 3, 14)),
                     view->viewport()->mapToGlobal(cell_of(QDate(2024, 3, 14))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, cell_of(QDate(2024, 3, 14)));
    EXPECT_EQ(calendar.Selection()->first, QDate(2024, 3, 14));
    EXPECT_EQ(calendar.Selection()->last, QDate(2024, 3, 20));
    // Painted as a block: the days in it carry a background.
    EXPECT_NE(calendar.dateTextFormat(QDate(2024, 3, 17)).background().style(), Qt::NoBrush);
    EXPECT_EQ(calendar.dateTextFormat(QDate(2024, 3, 21)).background().style(), Qt::NoBrush);
}

TEST_F(UcNewReportTest, CategoryAndReportMarksFollowEachOther) {
    QTreeWidgetItem* top_urls = ReportNode(QStringLiteral("TopUrls"));
    ASSERT_NE(top_urls, nullptr);
    QTreeWidgetItem* group = top_urls->parent();
    group->setCheckState(0, Qt::Unchecked);
    for (int i = 0; i < group->childCount(); ++i)
        EXPECT_EQ(group->child(i)->checkState(0), Qt::Unchecked);
    // All but the last report are ticked, one by one. The category must stay unticked until the
    // last one follows, and lose its mark again when a single report is unticked.
    for (int i = 0; i < group->childCount() - 1; ++i)
        group->child(i)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(group->checkState(0), Qt::Unchecked);
    group->child(group->childCount() - 1)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(group->checkState(0), Qt::Checked);
    top_urls->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(group->checkState(0), Qt::Unchecked);
}

TEST_F(UcNewReportTest, CreateWithNoReportTickedIsRefused) {
    // Days are selected first, so that a missing selection cannot be the reason for the refusal.
    // Tab 0 is then made current to show that the refusal moves to the report list.
    View().CalMain()->SelectRange(QDate(2024, 3, 2), QDate(2024, 3, 4));
    View().ButSelectNone()->click();
    View().TabMain()->setCurrentIndex(0);
    {
        ui_test::Boxes boxes(MsgAnswer::Ok);
        EXPECT_EQ(Create(), nullptr);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].prompt, "Please select at least one report to create.");
        EXPECT_EQ(View().CurTab(), 1) << "the report list is shown";
    }
    // One report is enough.
    ReportNode(QStringLiteral("TopUrls"))->setCheckState(0, Qt::Checked);
    ui_test::Boxes boxes(MsgAnswer::Ok);
    const auto run = Create();
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(run->Reports().Item("TopUrls")->Selected());
}

}  // namespace

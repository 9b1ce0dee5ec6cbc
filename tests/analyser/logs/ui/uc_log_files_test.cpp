// The Log Files view: its rows, the sorting by size and by time, the menu per row kind, the
// progress, the commands acting on the selected row's log set, the buttons without a site, and a
// file that cannot be read, listed with its reason.
#include "analyser/ui/logs/uc_log_files.h"

#include <gtest/gtest.h>

#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

#include "analyser/common/file_utils.h"
#include "analyser/common/services.h"
#include "analyser/logs/cls_log_sets.h"
#include "tests/analyser/common/unreadable_file.h"
#include "tests/analyser/logs/ui/logs_ui_test_support.h"
#include "tests/support/machine_needs.h"

namespace {

using logs_ui_test::File;

// 2006-11-02 11:00:00 and 13:00:00 UTC, and a later day.
constexpr std::int64_t kMorning = 1162465200;
constexpr std::int64_t kAfternoon = 1162472400;
constexpr std::int64_t kNextDay = 1162551600;

class LogFilesView : public ::testing::Test {
protected:
    void SetUp() override {
        Services::Replace(&Services::engine, std::make_shared<logs_ui_test::UtcEngine>());
        ClsLogSet& first = sets_.AddFolder("/logs/one");
        first.AddAppend(File("/logs/one", "morning.log", 3'000'000'000LL, kMorning, kMorning));
        first.AddAppend(File("/logs/one", "afternoon.log", 900, kAfternoon, kNextDay));
        first.AddAppend(File("/logs/one", "empty.log", 5, 0, 0));
        ClsLogSet& second = sets_.AddFolder("/logs/two");
        second.AddAppend(File("/logs/two", "<b>line\nbreak</b>.log", 10, kMorning, kMorning));
        view_.SetLogSets(&sets_);
        view_.UpdateUi();
    }
    void TearDown() override {
        view_.SetLogSets(nullptr);
        Services::Replace(&Services::engine, nullptr);
    }
    QTreeWidgetItem* FileRow(int set, int file) {
        return view_.ListLogs()->topLevelItem(set)->child(file);
    }
    QStringList Names(int set) {
        QStringList names;
        QTreeWidgetItem* row = view_.ListLogs()->topLevelItem(set);
        for (int i = 0; i < row->childCount(); ++i) names << row->child(i)->text(0);
        return names;
    }

    logs_ui_test::ProgramState state_;
    ClsLogSets sets_;
    UcLogFiles view_;
};

TEST_F(LogFilesView, RowsShowTheSetsAndTheirFiles) {
    QTreeWidget* list = view_.ListLogs();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Log folder: /logs/one"));
    EXPECT_EQ(FileRow(0, 0)->text(1), QStringLiteral("2006-11-02 11:00:00 AM"));
    EXPECT_EQ(FileRow(0, 1)->text(2), QStringLiteral("2006-11-03 11:00:00 AM"));
    EXPECT_EQ(FileRow(0, 2)->text(1), QStringLiteral("None found"));
    EXPECT_EQ(FileRow(0, 2)->text(2), QStringLiteral("None found"));
    // Sizes are 64-bit: three thousand million bytes are shown as they are.
    EXPECT_EQ(FileRow(0, 0)->text(3), QLocale().toString(3'000'000'000LL));
    // A name from the disk is one line of plain text.
    EXPECT_FALSE(FileRow(1, 0)->text(0).contains(QLatin1Char('\n')));
    EXPECT_TRUE(FileRow(1, 0)->text(0).startsWith(QStringLiteral("<b>line")));
}

TEST_F(LogFilesView, BytesSortBySizeAndDatesByTime) {
    view_.SortByColumn(UcLogFiles::kColBytes);  // first click: largest first
    EXPECT_EQ(Names(0), (QStringList{"morning.log", "afternoon.log", "empty.log"}));
    view_.SortByColumn(UcLogFiles::kColBytes);
    EXPECT_EQ(Names(0), (QStringList{"empty.log", "afternoon.log", "morning.log"}));
    // By time, 11:00 AM comes before 01:00 PM, whatever their texts say.
    view_.SortByColumn(UcLogFiles::kColFirst);  // descending
    view_.SortByColumn(UcLogFiles::kColFirst);  // ascending
    EXPECT_EQ(Names(0), (QStringList{"empty.log", "morning.log", "afternoon.log"}));
    // A refill keeps the order; the log-set rows stay where they are.
    view_.ListLogs_Fill();
    EXPECT_EQ(Names(0), (QStringList{"empty.log", "morning.log", "afternoon.log"}));
    EXPECT_EQ(view_.ListLogs()->topLevelItem(1)->text(0), QStringLiteral("Log folder: /logs/two"));
}

TEST_F(LogFilesView, TheMenuOffersWhatTheSelectedRowAllows) {
    using V = UcLogFiles;
    EXPECT_TRUE(view_.MenuItemsForSelection().empty()) << "no row selected";
    view_.ListLogs()->topLevelItem(0)->setSelected(true);
    EXPECT_EQ(view_.MenuItemsForSelection(), (std::vector<int>{V::kOpenFolder}));
    view_.ListLogs()->clearSelection();
    FileRow(0, 0)->setSelected(true);
    EXPECT_EQ(view_.MenuItemsForSelection(),
              (std::vector<int>{V::kSelectDateRange, V::kViewFile, V::kOpenFile}));
    view_.ListLogs()->clearSelection();
    FileRow(0, 2)->setSelected(true);
    EXPECT_EQ(view_.MenuItemsForSelection(), (std::vector<int>{V::kViewFile, V::kOpenFile}));
}

TEST_F(LogFilesView, CommandsActOnTheSelectedRowsLogSet) {
    logs_ui_test::Boxes boxes;
    std::vector<std::string> opened;
    Services::Replace(&Services::open_url, [&](std::string_view url) { opened.emplace_back(url); });
    view_.ListLogs()->topLevelItem(1)->setSelected(true);
    view_.MenuItemClicked(UcLogFiles::kOpenFolder);
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_EQ(opened[0], FileUtils::FileUrl("/logs/two"));

    view_.ListLogs()->clearSelection();
    FileRow(0, 1)->setSelected(true);
    QSignalSpy dates(&view_, &UcLogFiles::dateRangeSelected);
    view_.MenuItemClicked(UcLogFiles::kSelectDateRange);
    ASSERT_EQ(dates.size(), 1);
    EXPECT_EQ(dates[0][0].value<LvDate::Date>(), LvDate::MakeDate(2006, 11, 2));
    EXPECT_EQ(dates[0][1].value<LvDate::Date>(), LvDate::MakeDate(2006, 11, 3));

    // Without a file manager on the session bus, View File opens the file's folder.
    {
        common_test::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        view_.MenuItemClicked(UcLogFiles::kViewFile);
    }
    ASSERT_EQ(opened.size(), 2U);
    EXPECT_EQ(opened[1], FileUtils::FileUrl("/logs/one"));
    opened.pop_back();

    // A file that is not there is reported, never handed on.
    view_.MenuItemClicked(UcLogFiles::kOpenFile);
    EXPECT_EQ(opened.size(), 1U);
    ASSERT_EQ(boxes.shown.size(), 1U);
    EXPECT_EQ(boxes.shown[0].prompt, "The file \"/logs/one/afternoon.log\" could not be found.");
    Services::Replace(&Services::open_url, nullptr);
}

TEST_F(LogFilesView, ProgressAndButtons) {
    EXPECT_EQ(UcLogFiles::ProgressPercent(5, 20), 25);
    EXPECT_EQ(UcLogFiles::ProgressPercent(999, 998), 100) << "the end of a scan";
    EXPECT_EQ(UcLogFiles::ProgressPercent(1, 0), 0);
    EXPECT_EQ(UcLogFiles::ProgressPercent(1, 3), 33);
    sets_.LogSetsUpdateProgress.Raise("/logs/one", 5, 20, 0);
    EXPECT_EQ(view_.ProgressMain()->value(), 25);
    EXPECT_EQ(view_.ProgressMain()->toolTip(), QStringLiteral("/logs/one"));
    // A finished scan leaves the bar full until the next one starts.
    view_.DoRefresh(false);
    EXPECT_EQ(view_.ProgressMain()->value(), 100);

    EXPECT_TRUE(view_.ButRefresh()->isEnabled());
    view_.SetViewEnabled(false);
    EXPECT_FALSE(view_.ButSelectFolder()->isEnabled());
    view_.SetViewEnabled(true);
    view_.SetLogSets(nullptr);
    view_.UpdateUi();
    EXPECT_EQ(view_.ListLogs()->topLevelItemCount(), 0);
    EXPECT_EQ(view_.ProgressMain()->value(), 0) << "no site, no list";
    for (QPushButton* button : {view_.ButSelectFolder(), view_.ButDownload(), view_.ButRefresh()})
        EXPECT_FALSE(button->isEnabled()) << "no site open";
}

// A site opened again (its log sets bound, the list filled from what their last scan found) shows
// a full bar under its full list, whatever a scan of the site before had left on it.
TEST_F(LogFilesView, ASiteOpenedShowsTheListsStateOnTheBar) {
    sets_.LogSetsUpdateProgress.Raise("/logs/one", 1, 4, 0);
    ASSERT_EQ(view_.ProgressMain()->value(), 25);
    view_.SetLogSets(nullptr);
    view_.UpdateUi();
    view_.SetLogSets(&sets_);
    view_.UpdateUi();
    EXPECT_EQ(view_.ListLogs()->topLevelItemCount(), 2);
    EXPECT_EQ(view_.ProgressMain()->value(), 100);
    EXPECT_TRUE(view_.ProgressMain()->toolTip().isEmpty()) << "no folder is being scanned";
}

TEST_F(LogFilesView, RescanWithoutLogSetsOnlyTellsTheUser) {
    logs_ui_test::Boxes boxes;
    ClsLogSets none;
    view_.SetLogSets(&none);
    view_.ButRefresh_Click();
    view_.SetLogSets(&sets_);  // the view lets go of `none` before it goes out of scope
    ASSERT_EQ(boxes.shown.size(), 1U);
    EXPECT_EQ(boxes.shown[0].key, "BnLv2006-NoLogSets");
}

// Every file the engine can open holds lines from the morning to the afternoon.
class DatingEngine : public logs_ui_test::UtcEngine {
public:
    LogFileDateRange GetLogFileDateRange2(std::string_view path, std::int64_t /*size*/,
                                          std::string_view /*zone*/) override {
        if (!FileUtils::UnreadableReason(std::string(path)).empty()) return {};
        return {.result = 1, .first = kMorning, .last = kAfternoon};
    }
};

TEST(LogFilesViewScan, AFileThatCannotBeReadIsListedWithItsReason) {
    namespace fs = std::filesystem;
    logs_ui_test::ProgramState state;
    Services::Replace(&Services::engine, std::make_shared<DatingEngine>());
    const fs::path folder =
        fs::temp_directory_path() / ("lv-unreadable-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "a.log") << "readable\n";
    const std::string secret = (folder / "secret.log").string();
    std::ofstream(secret) << "hidden\n";
    const std::string cannot = common_test::MakeUnreadableFile(secret);
    if (!cannot.empty()) {
        fs::remove_all(folder);
        Services::Replace(&Services::engine, nullptr);
        LV_NEEDS(false, cannot);
    }
    ClsLogSets sets;
    sets.AddFolder(folder.string());
    UcLogFiles view;
    view.SetLogSets(&sets);
    (void)sets.Update(0);
    view.UpdateUi();

    QTreeWidgetItem* set_row = view.ListLogs()->topLevelItem(0);
    ASSERT_EQ(set_row->childCount(), 2) << "the unreadable file is listed";
    QTreeWidgetItem* row = set_row->child(1);
    EXPECT_EQ(row->text(UcLogFiles::kColName), QStringLiteral("secret.log"));
    const QString reason = QString::fromStdString(FileUtils::UnreadableReason(secret));
    EXPECT_EQ(row->text(UcLogFiles::kColFirst), QStringLiteral("Cannot be read: ") + reason);
    EXPECT_TRUE(row->toolTip(UcLogFiles::kColName).contains(reason));
    EXPECT_FALSE(row->icon(UcLogFiles::kColName).isNull());
    // No date range can be taken from it.
    row->setSelected(true);
    EXPECT_EQ(view.MenuItemsForSelection(),
              (std::vector<int>{UcLogFiles::kViewFile, UcLogFiles::kOpenFile}));
    EXPECT_EQ(set_row->child(0)->text(UcLogFiles::kColFirst),
              QStringLiteral("2006-11-02 11:00:00 AM"));

    // The reason is kept in LogSets.xml: once the file can be read, the next scan of the program
    // started again dates it, even at the size it had.
    const std::string stored = (folder / "LogSets.xml").string();
    ASSERT_TRUE(sets.SaveTo(stored));
    ClsLogSets reloaded;
    ASSERT_TRUE(reloaded.LoadFrom(stored));
    ClsLocalFso* again = reloaded.Item(1)->Item(secret);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Unreadable, reason.toStdString());
    const auto size = static_cast<std::size_t>(again->Size);
    common_test::MakeReadableAgain(secret);
    fs::remove(secret);
    std::ofstream(secret) << std::string(size, 'x');
    EXPECT_TRUE(reloaded.Update(0));
    EXPECT_TRUE(again->Unreadable.empty());
    EXPECT_EQ(again->FirstDateTime_t, kMorning);
    view.SetLogSets(nullptr);
    Services::Replace(&Services::engine, nullptr);
    fs::remove_all(folder);
}

}  // namespace

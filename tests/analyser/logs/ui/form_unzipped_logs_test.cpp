// The unzipped-logs window: the cache folder is created, the total counts the visible plain files
// only, and the refresh timer starts after 100 ms and then runs every 5 s.
#include "analyser/ui/logs/form_unzipped_logs.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "analyser/common/utils.h"
#include "analyser/site/cls_settings.h"
#include "tests/analyser/logs/ui/logs_ui_test_support.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& file, std::size_t size) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << std::string(size, 'x');
}

TEST(FormUnzippedLogs, TheTotalCountsTheVisiblePlainFiles) {
    logs_ui_test::ProgramState state;
    const fs::path cache(Globals::Settings()->Path_UnzippedLogsFolderWithSlash());
    fs::remove_all(cache);
    FormUnzippedLogs form;
    form.Init();
    EXPECT_TRUE(fs::is_directory(cache)) << "created when missing";
    EXPECT_EQ(form.LabFolder()->text().toStdString(),
              cache.string().substr(0, cache.string().size() - 1));
    EXPECT_EQ(form.TimerTotalSize()->interval(), FormUnzippedLogs::kFirstTotalMs);
    form.UpdateTotalSpaceUsed();
    EXPECT_EQ(form.LabTotalSize()->text().toStdString(), Utils::FormatBytes(0, 1));

    Write(cache / "Website1~LogSet1~a.zip~a.log", 1000);
    Write(cache / "Website1~LogSet1~b.zip~b.log", 24);
    Write(cache / ".hidden", 5000);
    Write(cache / "sub" / "inside.log", 7000);
    fs::create_symlink(cache / "Website1~LogSet1~a.zip~a.log", cache / "link.log");
    EXPECT_EQ(FormUnzippedLogs::TotalSize(cache.string()), 1024);
    form.UpdateTotalSpaceUsed();
    EXPECT_EQ(form.LabTotalSize()->text().toStdString(), Utils::FormatBytes(1024 * 10000, 1));
    EXPECT_FALSE(FormUnzippedLogs::TotalSize((cache / "missing").string()).has_value());

    // The first tick comes soon; the later ones every five seconds.
    QTimer* timer = form.TimerTotalSize();
    EXPECT_TRUE(QTest::qWaitFor(
        [timer] { return timer->interval() == FormUnzippedLogs::kTotalEveryMs; }, 2000));
    EXPECT_TRUE(timer->isActive());
}

}  // namespace

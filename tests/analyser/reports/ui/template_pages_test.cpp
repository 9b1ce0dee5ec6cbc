// The stylesheet page of the web-site properties and the chart-template page of the options.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <filesystem>

#include "analyser/common/file_utils.h"
#include "analyser/common/win_api.h"
#include "analyser/ui/reports/uc_chart_templates.h"
#include "analyser/ui/reports/uc_xsl_templates.h"
#include "analyser/site/cls_settings.h"
#include "platform/atomic_file.h"
#include "tests/analyser/reports/ui/pages_test_support.h"

namespace {

namespace fs = std::filesystem;
using reports_ui_test::PagesTest;

// Counts the regular files directly in the folder, without going into subfolders. Opening the
// folder with an error code does not throw, so a folder that is missing counts as 0 files.
int CountFiles(const std::string& folder) {
    std::error_code ec;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        count += entry.is_regular_file() ? 1 : 0;
    return count;
}

TEST_F(PagesTest, XslPageShowsTheSiteFolderAndOpensIt) {
    UcXslTemplates page;
    page.Init();
    EXPECT_EQ(page.LabFolder()->text(), QString()) << "no web site";
    // With no site set there is no folder to open, so the click must pass quietly and `opened`
    // stays empty.
    QTest::mouseClick(page.ButOpenFolder(), Qt::LeftButton);
    EXPECT_TRUE(opened.empty());

    page.Website = site_.get();
    page.Init();
    // The site's path ends in a slash while the label and the opened address leave it off, so the
    // expected text is stripped before both comparisons.
    const std::string folder = FileUtils::DirWithoutSlash(site_->XslTemplates().Path_WithSlash());
    EXPECT_EQ(page.LabFolder()->text().toStdString(), folder);
    QTest::mouseClick(page.ButOpenFolder(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], FileUtils::FileUrl(folder));
    EXPECT_EQ(page.ButRestoreXslFiles()->text(), QStringLiteral("&Install XSL Files"));
}

TEST_F(PagesTest, XslPageRestoresOnlyAfterOk) {
    UcXslTemplates page;
    page.Website = site_.get();
    page.Init();
    const std::string folder = site_->XslTemplates().Path_WithSlash();
    answer = MsgAnswer::Cancel;
    QTest::mouseClick(page.ButRestoreXslFiles(), Qt::LeftButton);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].second, MsgIcon::Question);
    // rfind with position 0 can match only at the very start, which makes this a prefix test: the
    // text after the first sentence is left open.
    EXPECT_EQ(
        shown[0].first.rfind("Logvane will now overwrite the existing XSL template files.", 0), 0u);
    EXPECT_FALSE(fs::exists(folder)) << "cancelled: nothing written";

    answer = MsgAnswer::Ok;
    QTest::mouseClick(page.ButRestoreXslFiles(), Qt::LeftButton);
    // `shown` keeps growing across clicks: one question from the cancelled click, then a question
    // and the result from the accepted one, so the result is item 2.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].first,
              "The XSL templates have been re-written with the most current standard files.");
    EXPECT_EQ(shown[2].second, MsgIcon::Information);
    EXPECT_EQ(CountFiles(folder), 121);
}

TEST_F(PagesTest, XslPageReportsAMissingTemplateLibrary) {
    common_test::ScopedEnv missing("LV_LV2RES_PATH", state_.dir().str("none/libLv2Res.so"));
    UcXslTemplates page;
    page.Website = site_.get();
    QTest::mouseClick(page.ButRestoreXslFiles(), Qt::LeftButton);
    // The message before this one is the question, answered as the fixture has it by default; the
    // failure comes second, and no template folder is left behind.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].first, "An error occurred while trying to update the XSL template files.");
    EXPECT_EQ(shown[1].second, MsgIcon::Exclamation);
    EXPECT_FALSE(fs::exists(site_->XslTemplates().Path_WithSlash()));
}

TEST_F(PagesTest, ChartPageRestoreWritesTheRoamingChartsFolder) {
    const std::string charts = Globals::Settings()->AppDataRoamingDirWithSlash() + "Charts/";
    UcChartTemplates page;
    page.Init();
    EXPECT_EQ(page.LabFolder()->text().toStdString(), FileUtils::DirWithoutSlash(charts));
    // An edited chart file put in first tells the two clicks apart: after Cancel it is still the
    // one file, after Ok it is one of the 45 and no longer holds the edit.
    ASSERT_TRUE(platform::write_file_atomic(charts + "TopUrls.tee", "edited"));

    answer = MsgAnswer::Cancel;
    QTest::mouseClick(page.ButRestoreFiles(), Qt::LeftButton);
    EXPECT_EQ(CountFiles(charts), 1);
    answer = MsgAnswer::Ok;
    QTest::mouseClick(page.ButRestoreFiles(), Qt::LeftButton);
    EXPECT_EQ(CountFiles(charts), 45);
    EXPECT_NE(platform::read_file(charts + "TopUrls.tee"), "edited");
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(
        shown[1].first.rfind("Logvane will now overwrite the existing chart template files.", 0),
        0u);
    EXPECT_EQ(shown[2].first,
              "The chart templates have been re-written with the most current standard files.");
    QTest::mouseClick(page.ButOpenFolder(), Qt::LeftButton);
    // The whole list is compared, which also shows that neither restore click opened anything.
    EXPECT_EQ(opened,
              (std::vector<std::string>{FileUtils::FileUrl(FileUtils::DirWithoutSlash(charts))}));
    // The desktop's file manager opens the folder, as the button says.
    EXPECT_EQ(page.ButOpenFolder()->text().toStdString(), "&Open Folder in File Manager");
}

}  // namespace

// Whole runs through the run harness against the real engine that lose logs or end early, and the
// summary's figures: a log file that cannot be read is left out and named once when the run ends;
// a log folder gone at run time is named in one message and nothing is made; a run that records
// nothing leaves no run folder behind; the stage a Cancel stops reads "Cancelled"; the Summary
// Data report gives the same figures whichever other reports the run makes.
#include <gtest/gtest.h>

#include <libxml/xpath.h>

#include <filesystem>
#include <string>

#include "analyser/common/file_utils.h"
#include "analyser/common/xml_utils.h"
#include "analyser/ui/run/form_running.h"
#include "analyser/ui/run/uc_progress.h"
#include "platform/atomic_file.h"
#include "tests/analyser/common/message_boxes.h"
#include "tests/analyser/common/unreadable_file.h"
#include "tests/analyser/run/ui/run_world.h"
#include "tests/support/machine_needs.h"

namespace {

namespace fs = std::filesystem;
using run_test::RunWorld;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The text of the first node the XPath finds in the document ("" when none).
std::string NodeText(const std::string& path, const char* xpath) {
    const auto doc = XMLUtils::ParseXml(platform::read_file(path).value_or(""));
    if (!doc) return {};
    return XMLUtils::GetNodeText(xmlDocGetRootElement(doc.get()), xpath);
}

TEST(RunEndings, AnUnreadableLogIsLeftOutAndNamedOnceAtTheEnd) {
    RunWorld world;
    ASSERT_TRUE(world.Bound());
    const std::string log = world.Site().LogFolder() + "/access-20240301.log";
    const std::string cannot = common_test::MakeUnreadableFile(log);
    LV_NEEDS(cannot.empty(), cannot);
    const std::string reason = FileUtils::UnreadableReason(log);
    ui_test::Boxes boxes(MsgAnswer::Ok);
    RunHarness harness;
    auto run = RunWorld::FixtureRun();
    const auto runner = harness.Run(run);
    common_test::MakeReadableAgain(log);

    ASSERT_EQ(runner->Result(), ClsRunner::Ending::Recorded);
    ASSERT_EQ(boxes.shown.size(), 1u) << boxes.shown[0].prompt;
    const std::string& told = boxes.shown[0].prompt;
    EXPECT_TRUE(Contains(told, "A log file of the selected dates cannot be read")) << told;
    EXPECT_TRUE(Contains(told, log)) << told;
    EXPECT_TRUE(Contains(told, "(" + reason + ")")) << told;
    EXPECT_TRUE(Contains(told, "created from the other log files")) << told;
    // The day of the left-out log counts nothing; the other two days are there.
    const std::string days = run->Path_RunRootFolderWithSlash() + "XML/TotalsByDay.xml";
    EXPECT_EQ(NodeText(days, "/ReportInfo/Results/Result[@Date='3/1/2024']/@Hits"), "");
    EXPECT_NE(NodeText(days, "/ReportInfo/Results/Result[@Date='3/2/2024']/@Hits"), "");
}

// Every selected log left out is named: one of the run's days that cannot be read now, and one
// that no scan could ever read, whose dates are unknown (no run chooses it by its days, but it may
// hold them).
TEST(RunEndings, EveryLogLeftOutIsNamedAlsoOneWhoseDatesAreUnknown) {
    RunWorld world;
    ASSERT_TRUE(world.Bound());
    const std::string dated = world.Site().LogFolder() + "/access-20240301.log";
    const std::string undated = world.Site().LogFolder() + "/access-unknown.log";
    for (const std::string& log : {dated, undated}) {
        const std::string cannot = common_test::MakeUnreadableFile(log);
        LV_NEEDS(cannot.empty(), cannot);
    }
    // The scan lists the new file as unreadable, without dates.
    (void)world.Site().Site()->LogSets().Update(0);
    const ClsLocalFso* listed = world.Site().Set().Item(undated);
    ASSERT_NE(listed, nullptr);
    ASSERT_FALSE(listed->Unreadable.empty());
    ASSERT_EQ(listed->FirstDateTime_t, 0);
    ui_test::Boxes boxes(MsgAnswer::Ok);
    RunHarness harness;
    auto run = RunWorld::FixtureRun();
    const auto runner = harness.Run(run);
    for (const std::string& log : {dated, undated}) common_test::MakeReadableAgain(log);

    ASSERT_EQ(runner->Result(), ClsRunner::Ending::Recorded);
    ASSERT_EQ(boxes.shown.size(), 1u);
    const std::string& told = boxes.shown[0].prompt;
    EXPECT_TRUE(Contains(told, "A log file of the selected dates cannot be read")) << told;
    EXPECT_TRUE(Contains(told, dated)) << told;
    EXPECT_TRUE(Contains(told, "A log file whose dates are unknown cannot be read")) << told;
    EXPECT_TRUE(Contains(told, undated)) << told;
    EXPECT_TRUE(Contains(told, "(" + listed->Unreadable + ")")) << told;
}

TEST(RunEndings, ALogFolderGoneAtRunTimeIsNamedOnceAndNothingIsLeftBehind) {
    RunWorld world;
    ASSERT_TRUE(world.Bound());
    const std::string folder = world.Site().LogFolder();
    fs::rename(folder, folder + ".gone");
    ui_test::Boxes boxes(MsgAnswer::Ok);
    RunHarness harness;
    auto run = RunWorld::FixtureRun();
    const auto runner = harness.Run(run);
    fs::rename(folder + ".gone", folder);

    EXPECT_EQ(runner->Result(), ClsRunner::Ending::Stopped);
    ASSERT_EQ(boxes.shown.size(), 1u);
    const std::string& told = boxes.shown[0].prompt;
    EXPECT_TRUE(Contains(told, "The log folder cannot be read")) << told;
    EXPECT_TRUE(Contains(told, folder)) << told;
    EXPECT_TRUE(Contains(told, "no report set was created")) << told;
    // The run's folder was made and is gone again; nothing was recorded.
    ASSERT_FALSE(run->Path_RunRootFolderWithSlash().empty());
    EXPECT_FALSE(fs::exists(run->Path_RunRootFolderWithSlash()));
    EXPECT_EQ(world.Site().Site()->RunLibrary().Count(), 0);
    EXPECT_TRUE(boxes.opened.empty());
}

TEST(RunEndings, ACancelledAnalysisReadsCancelledAndLeavesNoRunFolder) {
    RunWorld world;
    ASSERT_TRUE(world.Bound());
    ui_test::Boxes boxes(MsgAnswer::Ok);
    RunHarness harness;
    // Cancel is confirmed as soon as the analysis starts.
    harness.Form().StageValueShown = [&harness](int stage, std::int32_t) {
        if (stage == IRunProgress::kAnalyze) harness.Form().CancelFlag = true;
    };
    auto run = RunWorld::FixtureRun();
    const auto runner = harness.Run(run);

    EXPECT_EQ(runner->Result(), ClsRunner::Ending::Stopped);
    EXPECT_TRUE(boxes.shown.empty());
    const FormRunning& form = harness.Form();
    EXPECT_EQ(form.ProgressCtrl(IRunProgress::kAnalyze)->LabValue()->text(),
              QStringLiteral("Cancelled"));
    EXPECT_LT(form.ProgressCtrl(IRunProgress::kAnalyze)->Value(),
              form.ProgressCtrl(IRunProgress::kAnalyze)->Max());
    EXPECT_EQ(form.ProgressCtrl(IRunProgress::kRescan)->LabValue()->text(), QStringLiteral("Done"));
    EXPECT_TRUE(form.ProgressCtrl(IRunProgress::kSave)->LabValue()->text().isEmpty())
        << "the save pass never began";
    ASSERT_FALSE(run->Path_RunRootFolderWithSlash().empty());
    EXPECT_FALSE(fs::exists(run->Path_RunRootFolderWithSlash()));
    EXPECT_EQ(world.Site().Site()->RunLibrary().Count(), 0);
}

// The figures of Summary Data: its totals and its first top page.
struct SummaryFigures {
    std::string hits, page_views, visits, visitors, top_page, top_page_views;
    bool operator==(const SummaryFigures&) const = default;
};

SummaryFigures SummaryOf(const ClsRunSettings& run) {
    const std::string path = run.Path_RunRootFolderWithSlash() + "XML/SummaryData.xml";
    return {.hits = NodeText(path, "/ReportInfo/Totals/Hits"),
            .page_views = NodeText(path, "/ReportInfo/Totals/PageViews"),
            .visits = NodeText(path, "/ReportInfo/Totals/Visits"),
            .visitors = NodeText(path, "/ReportInfo/Totals/Visitors"),
            .top_page = NodeText(path, "/ReportInfo/Results/TopPages/Result[1]/Uri2/Raw"),
            .top_page_views = NodeText(path, "/ReportInfo/Results/TopPages/Result[1]/@PageViews")};
}

TEST(RunEndings, TheSummaryIsTheSameWhicheverOtherReportsAreMade) {
    RunWorld world;
    ASSERT_TRUE(world.Bound());
    ui_test::Boxes boxes(MsgAnswer::Ok);
    RunHarness harness;
    auto every = RunWorld::FixtureRun();
    ASSERT_EQ(harness.Run(every)->Result(), ClsRunner::Ending::Recorded);
    const SummaryFigures expected = SummaryOf(*every);
    ASSERT_NE(expected.hits, "");
    ASSERT_NE(expected.hits, "0");
    ASSERT_NE(expected.top_page, "");

    auto alone = RunWorld::FixtureRun();
    for (const auto& report : alone->Reports()) report->SetSelected(report->Id() == "SummaryData");
    ASSERT_EQ(harness.Run(alone)->Result(), ClsRunner::Ending::Recorded);
    for (const auto& box : boxes.shown) ADD_FAILURE() << box.prompt;
    EXPECT_EQ(SummaryOf(*alone), expected);
    // The reports that feed it were read, not written.
    const std::string xml = alone->Path_RunRootFolderWithSlash() + "XML/";
    for (const char* id : {"TotalsByDayOfWeek", "VisitsSummary", "TopPageViews"})
        EXPECT_FALSE(fs::exists(xml + id + ".xml")) << id;
}

}  // namespace

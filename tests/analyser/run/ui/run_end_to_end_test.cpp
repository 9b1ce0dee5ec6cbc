// Whole runs through the run harness against the real engine, stylesheets and chart renderer:
// three days of NCSA and W3C logs, one of them gzipped, give the whole report set, recorded once
// in ReportSets.xml with its filter appended to FilterLibrary.xml; a gzipped day that the run's
// re-scan lists afresh is read with the plain log; a disk that fills during the create pass
// names the files and records the run incomplete, or, when not even ReportSets.xml can be
// written, records nothing.
//
// Reports whose class is not registered yet (ClsReportBase rows) write nothing; the checks walk
// the report table and skip the rows whose make column is empty, so they cover all 61 reports
// once every class is registered.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <signal.h>

#include <libxml/xpath.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analyser/common/win_api.h"
#include "analyser/common/xml_utils.h"
#include "analyser/common/xslt_sandbox.h"
#include "analyser/filters/cls_filter.h"
#include "analyser/reports/report_table.h"
#include "analyser/reports/xsl_transform.h"
#include "analyser/run/run_messages.h"
#include "analyser/ui/run/form_running.h"
#include "analyser/ui/run/uc_progress.h"
#include "tests/analyser/common/message_boxes.h"
#include "tests/analyser/common/run_program.h"
#include "tests/analyser/run/ui/run_world.h"

namespace {

namespace fs = std::filesystem;
using run_test::FakeProgress;
using run_test::RunWorld;

// xmllint --noout on the file; true when it accepts it.
bool XmllintAccepts(const std::string& path) {
    return common_test::RunProgram({"/usr/bin/xmllint", "--noout", path}, "/dev/null");
}

int CountElements(const std::string& path, const char* xpath) {
    const auto doc = XMLUtils::ParseXml(platform::read_file(path).value_or(""));
    if (!doc) return -1;
    xmlXPathContextPtr context = xmlXPathNewContext(doc.get());
    xmlXPathObjectPtr found = xmlXPathEvalExpression(BAD_CAST xpath, context);
    const int count =
        found != nullptr && found->nodesetval != nullptr ? found->nodesetval->nodeNr : 0;
    xmlXPathFreeObject(found);
    xmlXPathFreeContext(context);
    return count;
}

std::int64_t ResultsCount(const std::string& xml_path) {
    const auto doc = XMLUtils::ParseXml(platform::read_file(xml_path).value_or(""));
    if (!doc) return -1;
    const std::string text =
        XMLUtils::GetNodeText(xmlDocGetRootElement(doc.get()), "/ReportInfo/Totals/ResultsCount");
    return text.empty() ? 0 : std::stoll(text);
}

TEST(RunEndToEnd, ThreeDaysOfLogsGiveTheWholeReportSet) {
    RunWorld world;
    ASSERT_TRUE(world.Bound());
    ClsWebsite& site = *world.Site().Site();
    ASSERT_EQ(site.LogSets().Item(1)->Count(), 3);
    ui_test::Boxes boxes(MsgAnswer::Ok);
    auto run = RunWorld::FixtureRun();
    auto filter = std::make_shared<ClsFilter>();
    filter->SetAction(ClsFilter::kExclude);
    filter->SetName("Not the office");
    (void)filter->Tests().ItemById(2)->TestPatterns().Add("192.0.2.*", true);
    run->Filters->Add(filter, true);
    RunHarness harness;
    const long compiled_before = XsltSandbox::Compilations();
    const auto runner = harness.Run(run);

    for (const auto& box : boxes.shown) ADD_FAILURE() << box.prompt;
    ASSERT_EQ(runner->Result(), ClsRunner::Ending::Recorded);
    EXPECT_FALSE(run->Incomplete);
    EXPECT_EQ(harness.RunsCompleted, 1);
    EXPECT_EQ(harness.ListLogsRefills, 1);
    EXPECT_FALSE(harness.Form().isVisible());
    EXPECT_EQ(harness.Form().ProgressCtrl(IRunProgress::kCleanUp)->Value(),
              harness.Form().ProgressCtrl(IRunProgress::kCleanUp)->Max());

    const std::string root = run->Path_RunRootFolderWithSlash();
    int documents = 0;
    for (const ReportRow& row : ReportTable::Rows()) {
        if (row.make == nullptr) continue;  // no class registered yet: writes nothing
        SCOPED_TRACE(std::string(row.id));
        const std::string id(row.id);
        const std::string xml = root + "XML/" + id + ".xml";
        ASSERT_TRUE(fs::is_regular_file(xml));
        EXPECT_TRUE(XmllintAccepts(xml));
        ++documents;
        EXPECT_TRUE(fs::is_regular_file(root + "Html/" + id + ".htm"));
        const bool has_rows = ResultsCount(xml) > 0 || id == "VisitsSummary";
        if (!has_rows) continue;
        EXPECT_TRUE(fs::is_regular_file(root + "Word/" + id + ".doc"));
        EXPECT_EQ(fs::is_regular_file(root + "CSV/" + id + ".csv"), row.csv_stylesheet);
        EXPECT_EQ(fs::is_regular_file(root + "Html/" + id + ".png"), row.chart_template);
    }
    EXPECT_GE(documents, 11);
    EXPECT_GT(ResultsCount(root + "XML/TopUrls.xml"), 20) << "the three days were read";
    ASSERT_EQ(boxes.opened.size(), 1u);
    EXPECT_EQ(boxes.opened[0], root + "Html/index.htm");
    EXPECT_TRUE(fs::is_regular_file(root + "Html/index.htm"));
    EXPECT_EQ(CountElements(site.Path_ExistingReportsXmlFile(), "/RunLibrary/RunSettings"), 1);
    EXPECT_EQ(CountElements(site.Path_FilterLibraryXmlFile(), "/Filters/Filter"), 1);
    EXPECT_NE(
        platform::read_file(site.Path_FilterLibraryXmlFile()).value_or("").find("Not the office"),
        std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(site.Path_LibraryToC()));
    // Each stylesheet used was compiled once for the whole run (and the library page's once).
    const auto times = runner->Times();
    EXPECT_GT(times.stylesheets_used, documents / 2);
    EXPECT_EQ(times.stylesheet_compilations, times.stylesheets_used);
    EXPECT_EQ(XsltSandbox::Compilations() - compiled_before, times.stylesheets_used + 1);
    EXPECT_GT(times.analysis.count(), 0);
    EXPECT_GT(times.create.count(), 0);
}

// The NCSA day (1 March) and the gzipped NCSA day (3 March), 500 lines each, the latter as if
// it had been rewritten since the last scan, which dated its entry a year earlier: the run's
// re-scan lists it afresh and its entry, now in the window, is read through its cached copy with
// the plain log.
TEST(RunEndToEnd, AnArchiveListedAfreshByTheRescanIsReadWithThePlainLog) {
    RunWorld world;
    ASSERT_TRUE(world.Bound());
    ClsLogSet& set = world.Site().Set();
    const std::string folder = world.Site().LogFolder();
    fs::remove(folder + "/ex240302.log");
    for (int position = 1; position <= set.Count(); ++position)
        if (set.Item(position)->BaseExt == "ex240302.log") set.Remove(position);
    ASSERT_EQ(set.Count(), 2);
    ClsLocalFso* gz = set.Item(folder + "/access-20240303.log.gz");
    ASSERT_NE(gz, nullptr);
    ASSERT_EQ(gz->ZipEntries()->Count(), 1);
    constexpr std::int64_t kYear = 365 * 86400;
    ClsZipEntry& entry = *gz->ZipEntries()->Item(1);
    entry.FirstDateTime_t -= kYear;
    entry.LastDateTime_t -= kYear;
    gz->FirstDateTime_t = entry.FirstDateTime_t;
    gz->LastDateTime_t = entry.LastDateTime_t;
    gz->Size -= 1;
    const std::string cached = entry.UnzippedFullPath();
    ui_test::Boxes boxes(MsgAnswer::Ok);
    auto run = RunHarness::EveryReport(LvDate::MakeDate(2024, 3, 1), LvDate::MakeDate(2024, 3, 3));
    run->ReportFormats().ApplySelectionsText(" 1 ");
    run->RunOptions().CreateCharts = false;
    RunHarness harness;
    const auto runner = harness.Run(run);

    for (const auto& box : boxes.shown) ADD_FAILURE() << box.prompt;
    ASSERT_EQ(runner->Result(), ClsRunner::Ending::Recorded);
    const auto doc = XMLUtils::ParseXml(
        platform::read_file(run->Path_XmlSubFolderWithSlash() + "SummaryData.xml").value_or(""));
    ASSERT_TRUE(doc);
    EXPECT_EQ(XMLUtils::GetNodeText(xmlDocGetRootElement(doc.get()), "/ReportInfo/Totals/Hits"),
              "1000");
    EXPECT_EQ(Globals::TotalLogBytes,
              fs::file_size(folder + "/access-20240301.log") + fs::file_size(cached));
}

// Sets the largest file this process may write for the length of a scope; writing more fails
// (EFBIG, the signal ignored), as on a full disk.
class FileSizeLimit {
public:
    FileSizeLimit() {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    void Set(rlim_t bytes) {
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    void Lift() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
    sighandler_t previous_ = nullptr;
};

TEST(RunEndToEnd, ADiskThatFillsDuringTheCreatePassIsNamedAndNothingHalfRecorded) {
    struct Case {
        rlim_t limit;       // bytes a file may have once the create pass begins
        bool library_kept;  // ReportSets.xml still fits
    };
    for (const Case& c : {Case{6000, true}, Case{100, false}}) {
        SCOPED_TRACE("files up to " + std::to_string(c.limit) + " bytes");
        RunWorld world;
        ASSERT_TRUE(world.Bound());
        ClsWebsite& site = *world.Site().Site();
        ui_test::Boxes boxes(MsgAnswer::Ok);
        FakeProgress progress;
        FileSizeLimit limit;
        progress.on_event = [&](const std::string& event) {
            if (event.rfind("max 6 ", 0) == 0) limit.Set(c.limit);
            if (event == "value 7 50") limit.Lift();
        };
        RunHarness harness;
        harness.SetProgress(&progress);
        auto run = RunWorld::FixtureRun();
        const auto runner = harness.Run(run);
        limit.Lift();

        ASSERT_FALSE(boxes.shown.empty());
        const std::string& failures = boxes.shown[0].prompt;
        EXPECT_NE(failures.find("could not write " + run->Path_RunRootFolderWithSlash()),
                  std::string::npos)
            << failures;
        EXPECT_FALSE(runner->ReportFailures().empty());
        if (c.library_kept) {
            EXPECT_EQ(runner->Result(), ClsRunner::Ending::Recorded);
            EXPECT_TRUE(run->Incomplete);
            EXPECT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(CountElements(site.Path_ExistingReportsXmlFile(),
                                    "/RunLibrary/RunSettings[@Incomplete='True']"),
                      1);
        } else {
            EXPECT_EQ(runner->Result(), ClsRunner::Ending::Stopped);
            ASSERT_EQ(boxes.shown.size(), 2u);
            EXPECT_EQ(boxes.shown[1].prompt,
                      RunMessages::LibraryNotSaved(run->Path_RunRootFolderWithSlash(),
                                                   site.Path_ExistingReportsXmlFile()));
            EXPECT_FALSE(fs::exists(site.Path_ExistingReportsXmlFile()));
            EXPECT_EQ(site.RunLibrary().Count(), 0);
            EXPECT_EQ(harness.RunsCompleted, 0);
        }
    }
}

}  // namespace

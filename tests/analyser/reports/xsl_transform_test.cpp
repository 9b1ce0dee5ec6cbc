/*
 * Checks how a report's stylesheet is found and how its XML document becomes a page on disk. A
 * small document with only a report header goes through `params.xsl`, a sheet that prints the
 * parameters it received, so the output text shows what each format and report passed in. Other
 * cases feed in stylesheets that must be refused and look at the disk afterwards: the old page,
 * the files around it and the folders have to be as they were. Each test that touches the disk
 * makes a ProgramState first, because the settings and temporary paths used after it depend on it.
 */
#include "analyser/reports/xsl_transform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "analyser/common/xml_utils.h"
#include "analyser/reports/report_transforms.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "analyser/site/report_info.h"
#include "analyser/site/site_reports.h"
#include "platform/atomic_file.h"
#include "tests/analyser/site/site_test_support.h"

namespace {
namespace fs = std::filesystem;
using site_test::FakeReport;
using site_test::ProgramState;

// An environment value that is set and not empty wins; otherwise the path built into the test
// program is used. The result ends in a slash, so callers append a file name directly.
std::string DataDir() {
    const char* env = std::getenv("LV_TEST_DATA_DIR");
    return std::string(env != nullptr && *env != '\0' ? env : LV_REPORTS_TEST_DATA) +
           "/report-transforms/";
}

// Builds a document that holds the report header and no rows. First and last date are the same
// day, and the title travels in through the fake report, which is where `title=` in the expected
// outputs comes from. The caller owns the document and lends it out with get().
XMLUtils::XmlDocPtr SmallReport(const std::string& title) {
    auto doc = XMLUtils::NewDocument();
    ClsRunSettings run;
    run.FirstDate = run.LastDate = LvDate::MakeDate(2006, 7, 1);
    ReportInfo::WriteReportInfoHeader(doc.get(), FakeReport("TopUrls", title), run, "");
    return doc;
}

// Changes its own copy of the standard format. The switched-off flag is what appears as `hl=0` in
// the parameter output.
ClsReportFormat HtmlWithoutHighlight() {
    ClsReportFormat html = ClsReportFormat::Standard(ClsReportFormat::kHtml);
    html.HighlightRows = false;
    return html;
}

std::string ReadAll(const std::string& path) {
    return platform::read_file(path).value_or("<none>");
}

TEST(XslLib, TemplateFileNameUsesTheSiteXslFolder) {
    ProgramState state;
    const FakeReport report("TopUrls", "Top URLs");
    // A context made without a site has no stylesheet folder, and the name comes back empty rather
    // than as a bare file name.
    EXPECT_EQ(XslLib::TemplateFileName(report, ClsReportFormat::Standard(ClsReportFormat::kHtml),
                                       SiteReports::RenderContextFor(nullptr)),
              "");
    ClsWebsite site(Globals::Settings());
    // The id is part of the folder path, so it is set before the context is made from the site.
    site.SetId("Website3");
    const std::string folder =
        Globals::Settings()->Path_WebsitesFolderWithSlash() + "Website3/Xsl/";
    const ReportRenderContext context = SiteReports::RenderContextFor(&site);
    // Word shares the HTML stylesheet: the suffix is -htm for both, while CSV has one of its own.
    EXPECT_EQ(XslLib::TemplateFileName(report, ClsReportFormat::Standard(ClsReportFormat::kWord),
                                       context),
              folder + "TopUrls-htm.xsl");
    EXPECT_EQ(
        XslLib::TemplateFileName(report, ClsReportFormat::Standard(ClsReportFormat::kCsv), context),
        folder + "TopUrls-csv.xsl");
}

TEST(XslLib, HasStylesheetFollowsTheReportsTableRow) {
    const ClsReportFormat csv = ClsReportFormat::Standard(ClsReportFormat::kCsv);
    const ClsReportFormat html = ClsReportFormat::Standard(ClsReportFormat::kHtml);
    // The answer depends on report and format together: the same CSV format is refused for
    // SummaryData and accepted for TopUrls.
    EXPECT_FALSE(XslLib::HasStylesheet(FakeReport("SummaryData", "Summary"), csv));
    EXPECT_TRUE(XslLib::HasStylesheet(FakeReport("SummaryData", "Summary"), html));
    EXPECT_TRUE(XslLib::HasStylesheet(FakeReport("TopUrls", "Top URLs"), csv));
}

TEST(XslLib, ProperCaseWords) {
    struct Row {
        const char* in;
        const char* out;
    };
    // The rows pin the rule down: words wholly in capitals stay (URL, PAGE, IP), others get a
    // capital first letter and small ones after it (dnS becomes Dns), the little words `of` and
    // `a` are left alone, and a double space survives.
    for (const Row& row : {Row{"URL", "URL"}, Row{"entry PAGE of", "Entry PAGE of"},
                           Row{"dnS", "Dns"}, Row{"a  bcd", "a  Bcd"}, Row{"", ""},
                           Row{"user agent", "User Agent"}, Row{"IP address", "IP Address"}})
        EXPECT_EQ(XslLib::ProperCaseWords(row.in), row.out) << row.in;
}

TEST(TransformToFile, ParametersInOrderAndOutputEndsWithCrLf) {
    ProgramState state;
    const ReportRenderContext context{.exe_version = "1.2.3", .dll_version = "2.0.0.16"};
    auto doc = SmallReport("Top URLs");
    const std::string out = state.dir().str("out.txt");
    FakeReport selected("TopUrls", "Top URLs");
    selected.rows_count = 40;
    ASSERT_TRUE(ReportTransforms::TransformToFile(doc.get(), HtmlWithoutHighlight(),
                                         DataDir() + "params.xsl", out, selected, context));
    // The selected HTML report gets dyn=1 and its row count of 40; hdr is not passed at all, so
    // the sheet prints its own `unset`.
    EXPECT_EQ(ReadAll(out),
              "title=Top URLs;exe=1.2.3;dll=2.0.0.16;dyn=1;hl=0;hdr=unset;rows=40;chart=0\r\n");

    const FakeReport not_selected("TopUrls", "Top URLs", false);
    ASSERT_TRUE(ReportTransforms::TransformReport(doc.get(),
                                         ClsReportFormat::Standard(ClsReportFormat::kCsv), out,
                                         not_selected, context, DataDir() + "params.xsl"));
    // For CSV the picture turns round: hdr is the one switch passed, and dyn, hl, rows and chart
    // stay unset.
    EXPECT_EQ(ReadAll(out),
              "title=Top URLs;exe=1.2.3;dll=2.0.0.16;dyn=unset;hl=unset;hdr=1;rows=unset;"
              "chart=unset\r\n");
    ASSERT_TRUE(ReportTransforms::TransformToFile(doc.get(),
                                         ClsReportFormat::Standard(ClsReportFormat::kWord),
                                         DataDir() + "params.xsl", out, not_selected, context));
    // Word does pass dyn, as 0, where CSV left it out; hl is still not passed. The rest of the
    // line is not checked here.
    EXPECT_NE(ReadAll(out).find(";dyn=0;hl=unset;"), std::string::npos);
}

// Report pages are published by a web server: under umask 022 a page is 0644, while the web
// site's settings file, which may hold passwords, stays the user's alone.
TEST(TransformToFile, PagesFollowTheUmaskAndSettingsStayPrivate) {
    ProgramState state;
    // The umask belongs to the whole process. Both writes keep their results in variables and the
    // old mask is put back before the first ASSERT, since a failing ASSERT leaves the function and
    // later tests would inherit 022.
    const mode_t saved = ::umask(022);
    auto doc = SmallReport("Top URLs");
    const FakeReport report("TopUrls", "Top URLs");
    const std::string page = state.dir().str("TopUrls.htm");
    const bool page_written =
        ReportTransforms::TransformToFile(doc.get(), HtmlWithoutHighlight(), DataDir() + "params.xsl",
                                 page, report, ReportRenderContext{});
    ClsWebsite site(Globals::Settings());
    site.SetId("Website1");
    const bool site_saved = site.Save();
    ::umask(saved);
    ASSERT_TRUE(page_written);
    ASSERT_TRUE(site_saved);
    struct stat st {};
    ASSERT_EQ(::stat(page.c_str(), &st), 0);
    // A file asked for with 0666 loses the bits of 022 and ends as 0644; the 0777 mask drops the
    // file type bits from st_mode.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    int settings = 0;
    for (const auto& entry :
         fs::directory_iterator(Globals::Settings()->Path_WebsitesFolderWithSlash() + "Website1")) {
        if (!entry.is_regular_file()) continue;
        ++settings;
        ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << entry.path();
    }
    // Without this count an empty settings folder would pass, as the loop would have checked
    // nothing.
    EXPECT_GT(settings, 0);
}

TEST(TransformToFile, ParameterValuesAreNeverXPath) {
    ProgramState state;
    // Pasted between quotes into an XPath expression, this value would close the string and turn
    // into a condition. Finding it letter for letter in the output shows it went in as plain text.
    const ReportRenderContext context{.exe_version = "1') or true() or ('"};
    auto doc = SmallReport("T");
    const std::string out = state.dir().str("out.txt");
    ASSERT_TRUE(ReportTransforms::TransformToFile(
        doc.get(), ClsReportFormat::Standard(ClsReportFormat::kCsv), DataDir() + "params.xsl", out,
        FakeReport("TopUrls", "T", false), context));
    EXPECT_NE(ReadAll(out).find("exe=1') or true() or ('"), std::string::npos);
}

TEST(XMLUtils, TransformNoDataWritesTheHtmlPageOnly) {
    ProgramState state;
    const FakeReport report("TopImages", "Top Images", false);
    auto doc = SmallReport("Top Images");
    ClsReportFormat html = ClsReportFormat::Standard(ClsReportFormat::kHtml);
    html.SetRunSubFolderWithSlash(state.dir().str("Html") + "/");
    fs::create_directories(state.dir().path() / "Html");
    EXPECT_FALSE(
        ReportTransforms::TransformNoData(report, html, doc.get(), SiteReports::RenderContextFor(nullptr)))
        << "no web site open";

    ClsWebsite site(Globals::Settings());
    site.SetId("Website4");
    const ReportRenderContext context = SiteReports::RenderContextFor(&site);
    const std::string xsl = SiteReports::XslFolderWithSlash(site);
    fs::create_directories(xsl);
    // The no-data page uses one stylesheet under a fixed name, while the output is named after the
    // report, here TopImages.htm. A copy of the parameter sheet makes the title visible in it.
    fs::copy_file(DataDir() + "params.xsl", xsl + "NoData-htm.xsl");

    ASSERT_TRUE(ReportTransforms::TransformNoData(report, html, doc.get(), context));
    EXPECT_NE(ReadAll(state.dir().str("Html") + "/TopImages.htm").find("title=Top Images"),
              std::string::npos);

    ClsReportFormat csv = ClsReportFormat::Standard(ClsReportFormat::kCsv);
    csv.SetRunSubFolderWithSlash(state.dir().str("Html") + "/");
    EXPECT_FALSE(ReportTransforms::TransformNoData(report, csv, doc.get(), context));
    EXPECT_FALSE(fs::exists(state.dir().path() / "Html" / "TopImages.csv"));
}

struct Refused {
    const char* stylesheet;
    const char* why;
};

class RefusedStylesheets : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedStylesheets, FailWithoutTouchingTheOutputOrOtherFiles) {
    ProgramState state;
    const std::string out = state.dir().str("page.htm");
    ASSERT_TRUE(platform::write_file_atomic(out, "previous page"));
    const std::string target = state.dir().str("written-by-stylesheet.txt");
    auto doc = SmallReport("T");
    // The stylesheet tries to write here when it can.
    const std::string sheet = state.dir().str("sheet.xsl");
    std::string text = ReadAll(DataDir() + GetParam().stylesheet);
    const auto at = text.find("/tmp/lv-xsl-should-not-exist.txt");
    // 32 is the length of the path searched for. The write is redirected into this test's own
    // folder, where `target` can be checked; sheets without that path stay as they are.
    if (at != std::string::npos) text.replace(at, 32, target);
    ASSERT_TRUE(platform::write_file_atomic(sheet, text));
    // The secret and the parameter sheet lie beside the copied stylesheet, so a relative reference
    // from it has a real file to reach.
    ASSERT_TRUE(
        platform::write_file_atomic(state.dir().str("secret.xml"), "<secret>do-not-leak</secret>"));
    ASSERT_TRUE(platform::write_file_atomic(state.dir().str("params.xsl"),
                                            ReadAll(DataDir() + "params.xsl")));

    EXPECT_FALSE(ReportTransforms::TransformToFile(doc.get(),
                                          ClsReportFormat::Standard(ClsReportFormat::kHtml), sheet,
                                          out, FakeReport("TopUrls", "T"), ReportRenderContext{}))
        << GetParam().why;
    EXPECT_EQ(ReadAll(out), "previous page");
    EXPECT_FALSE(fs::exists(target));
    std::string error;
    std::string output;
    XslParameters none;
    // The second attempt goes straight to the string transform, because that one returns the error
    // text and whatever output was produced, which must not carry the secret even though the call
    // failed.
    EXPECT_FALSE(XslLib::TransformToString(doc.get(), sheet, none, output, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(output.find("do-not-leak"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Security, RefusedStylesheets,
    ::testing::Values(Refused{"reads-file.xsl", "document() reads another file"},
                      Refused{"includes.xsl", "xsl:include reads another file"},
                      Refused{"writes-file.xsl", "xsl:document writes a file"},
                      Refused{"terminates.xsl", "the stylesheet stops itself"},
                      Refused{"missing.xsl", "no stylesheet"}, Refused{"README.md", "not XML"}));

TEST(TransformToFile, MissingOutputFolderCreatesNothing) {
    ProgramState state;
    auto doc = SmallReport("T");
    const std::string out = state.dir().str("no/such/folder/page.htm");
    EXPECT_FALSE(ReportTransforms::TransformToFile(
        doc.get(), ClsReportFormat::Standard(ClsReportFormat::kHtml), DataDir() + "params.xsl", out,
        FakeReport("TopUrls", "T"), ReportRenderContext{}));
    // Looks at the topmost missing folder: had any part of no/such/folder been made, this one
    // would exist.
    EXPECT_FALSE(fs::exists(state.dir().str("no")));
    // Here the output folder does exist, so the null document alone is the reason for the refusal.
    EXPECT_FALSE(ReportTransforms::TransformToFile(
        nullptr, ClsReportFormat::Standard(ClsReportFormat::kHtml), DataDir() + "params.xsl",
        state.dir().str("x.htm"), FakeReport("TopUrls", "T"), ReportRenderContext{}));
    EXPECT_FALSE(fs::exists(state.dir().str("x.htm")));
}

}  // namespace

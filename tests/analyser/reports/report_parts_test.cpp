// A large analysis document read a run of rows at a time and its CSV rendered run by run: every
// stylesheet of the template library that renders rows apart says so (and an edited one does
// not), the runs give the very bytes the whole document gives, whatever their size and the threads
// rendering them, and a document that cannot be cut where its rows begin is refused (the create
// pass then loads it whole).
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analyser/common/xml_utils.h"
#include "analyser/reports/deferred_effects.h"
#include "analyser/reports/report_document_reader.h"
#include "analyser/reports/report_transforms.h"
#include "analyser/reports/xsl_transform.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "platform/atomic_file.h"
#include "platform/semaphore.h"
#include "tests/analyser/reports/report_world.h"
#include "tests/analyser/site/site_test_support.h"

#ifdef LV_GENERATED_XSL_DIR

namespace {
namespace fs = std::filesystem;
using site_test::FakeReport;
using site_test::ProgramState;

std::string ReportsDir() {
    return reports_test::TestData("reports") + "/";
}

// The fixture document laid out as the report writer writes it (each row of Results on a line of
// its own), its rows repeated `copies` times and numbered on.
std::string WriterShaped(const std::string& fixture_path, int copies) {
    const std::string bytes = platform::read_file(fixture_path).value_or("");
    const XMLUtils::XmlDocPtr doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()),
                                                nullptr, nullptr, XML_PARSE_NOBLANKS));
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (root == nullptr) return {};
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ReportInfo Version=\"1\">\n";
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        if (!xmlStrEqual(child->name, BAD_CAST "Results")) {
            text += XMLUtils::SerializeNode(doc.get(), child) + "\n";
            continue;
        }
        text += "<Results>\n";
        long index = 0;
        for (int copy = 0; copy < copies; ++copy)
            for (xmlNode* row = child->children; row != nullptr; row = row->next) {
                if (row->type != XML_ELEMENT_NODE) continue;
                xmlSetProp(row, BAD_CAST "Index", BAD_CAST std::to_string(++index).c_str());
                text += XMLUtils::SerializeNode(doc.get(), row) + "\n";
            }
        text += "</Results>\n";
    }
    return text + "</ReportInfo>\n";
}

// The document's runs as RowReader reads them: the first of first_rows rows, then runs of at
// least `bytes`, those after the first without leave_out; empty when the reader refuses any.
std::vector<XMLUtils::XmlDocPtr> Runs(const std::string& path, long first_rows, std::size_t bytes,
                                      std::string_view leave_out = {}) {
    ReportDocumentReader::RowReader reader;
    if (!reader.Open(path)) return {};
    std::vector<XMLUtils::XmlDocPtr> runs;
    long next = 1;
    std::string text;
    long count = 0;
    while (reader.NextRows(runs.empty() ? first_rows : 1, runs.empty() ? 0 : bytes, text, count) &&
           !text.empty()) {
        XMLUtils::XmlDocPtr doc = reader.Parse(text, next, count, runs.empty() ? "" : leave_out);
        if (!doc) return {};
        next += count;
        runs.push_back(std::move(doc));
    }
    return runs;
}

// A web site whose Xsl folder holds the template library's CSV stylesheets.
class ReportParts : public ::testing::Test {
protected:
    void SetUp() override {
        auto site = std::make_unique<ClsWebsite>(Globals::Settings());
        site->SetId("Website3");
        xsl_ = Globals::Settings()->Path_WebsitesFolderWithSlash() + "Website3/Xsl/";
        fs::create_directories(xsl_);
        for (const auto& entry : fs::directory_iterator(LV_GENERATED_XSL_DIR))
            fs::copy_file(entry.path(), xsl_ + entry.path().filename().string());
        Globals::SetCurrentWebsite(std::move(site));
    }
    // The report's CSV from the whole document, and rendered run by run (the first run of
    // first_rows rows, the others of at least `runs.bytes`); "" when the reader refused the runs.
    std::pair<std::string, std::string> Rendered(const std::string& id, const std::string& path,
                                                 const ReportTransforms::RowsApartRuns& runs,
                                                 long first_rows = 1) {
        const FakeReport report(id, "");
        const auto csv = ClsReportFormat::Standard(ClsReportFormat::kCsv);
        std::string error;
        const auto whole = ReportDocumentReader::Load(path, -1, error);
        const std::string whole_out = state_.dir().str(id + "-whole.csv");
        EXPECT_TRUE(ReportTransforms::TransformReport(whole.get(), csv, whole_out, report,
                                                      reports_test::RenderContext()))
            << id;
        const std::string whole_text = platform::read_file(whole_out).value_or("<none>");
        ReportDocumentReader::RowReader reader;
        std::string text;
        long count = 0;
        if (!reader.Open(path) || !reader.NextRows(first_rows, 0, text, count)) return {whole_text, ""};
        const XMLUtils::XmlDocPtr first = reader.Parse(text, 1, count);
        if (!first) return {whole_text, ""};
        const std::string runs_out = state_.dir().str(id + "-runs.csv");
        const ReportTransforms::RowsApart done = ReportTransforms::TransformRowsApart(
            first.get(), count, reader, csv, runs_out, report, reports_test::RenderContext(), runs);
        if (done == ReportTransforms::RowsApart::Refused) {
            EXPECT_FALSE(fs::exists(runs_out)) << id;
            return {whole_text, ""};
        }
        EXPECT_EQ(done, ReportTransforms::RowsApart::Written) << id;
        return {whole_text, platform::read_file(runs_out).value_or("<none>")};
    }

    ProgramState state_;
    std::string xsl_;
};

TEST_F(ReportParts, EveryCsvStylesheetOfTheLibraryRendersRowsApartAndAnEditedOneDoesNot) {
    int csv = 0;
    for (const auto& entry : fs::directory_iterator(xsl_)) {
        const std::string name = entry.path().filename().string();
        const bool is_csv = name.ends_with("-csv.xsl");
        csv += is_csv ? 1 : 0;
        EXPECT_EQ(XslLib::RendersRowsApart(entry.path().string()), is_csv) << name;
    }
    EXPECT_GE(csv, 55);
    const std::string sheet = xsl_ + "TopUrls-csv.xsl";
    const std::string text = platform::read_file(sheet).value_or("");
    const std::string edited = state_.dir().str("edited.xsl");
    for (const auto& [from, to] :
         {std::pair{"<xsl:text>,</xsl:text>", "<xsl:text>;</xsl:text>"},
          std::pair{"Rows apart ", "Rows apart 0"}, std::pair{"Rows apart ", "Rows together "}}) {
        std::string changed = text;
        changed.replace(changed.find(from), std::string_view(from).size(), to);
        ASSERT_TRUE(platform::write_file_atomic(edited, changed));
        EXPECT_FALSE(XslLib::RendersRowsApart(edited)) << to;
    }
    EXPECT_FALSE(XslLib::RendersRowsApart(state_.dir().str("missing.xsl")));
}

TEST_F(ReportParts, EveryReportsCsvRunByRunIsTheWholeDocumentsCsv) {
    // Every row a run of its own, runs of a few rows, one run for all; one thread, and three
    // threads sharing a single place (they take turns and never wait for each other in a circle).
    platform::Semaphore one_place(1);
    const ReportTransforms::RowsApartRuns ways[] = {{.bytes = 1, .threads = 1},
                                           {.bytes = 700, .threads = 3},
                                           {.bytes = 700, .threads = 3, .places = &one_place},
                                           {.bytes = 1 << 20, .threads = 2}};
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(ReportsDir())) {
        const std::string id = entry.path().stem().string();
        if (entry.path().extension() != ".xml" || !fs::exists(xsl_ + id + "-csv.xsl")) continue;
        const std::string path = state_.dir().str(id + ".xml");
        ASSERT_TRUE(platform::write_file_atomic(path, WriterShaped(entry.path().string(), 5)));
        for (const ReportTransforms::RowsApartRuns& runs : ways) {
            const auto [whole, by_runs] = Rendered(id, path, runs, 3);
            EXPECT_EQ(by_runs, whole) << id << " in runs of " << runs.bytes << " on "
                                      << runs.threads;
            ++compared;
        }
    }
    EXPECT_GE(compared, 55 * 4);
}

TEST_F(ReportParts, ADocumentThatCannotBeCutWhereItsRowsBeginIsRefused) {
    const std::string fixture = ReportsDir() + "TopUrls.xml";
    const std::string path = state_.dir().str("TopUrls.xml");
    // As the fixture is laid out (indented rows), it is not the writer's.
    ASSERT_TRUE(platform::write_file_atomic(path, platform::read_file(fixture).value_or("")));
    EXPECT_TRUE(Runs(path, 1, 1).empty());

    const std::string shaped = WriterShaped(fixture, 2);
    struct Case {
        const char* what;
        std::string text;
    };
    std::string gap = shaped;
    gap.replace(gap.find("<Result Index=\"7\""), 17, "<Result Index=\"8\"");
    std::string broken = shaped;
    broken.erase(broken.find("</Result>\n<Result Index=\"30\""), 9);
    std::string no_rows = shaped;
    const std::size_t rows = no_rows.find("<Results>\n") + 10;
    no_rows.erase(rows, no_rows.find("</Results>") - rows);
    for (const Case& c : {Case{"a gap in the numbering", gap}, Case{"a row left open", broken},
                          Case{"no rows", no_rows}, Case{"no file", ""}}) {
        if (!c.text.empty()) {
            ASSERT_TRUE(platform::write_file_atomic(path, c.text));
        }
        const std::string where = c.text.empty() ? state_.dir().str("missing.xml") : path;
        EXPECT_TRUE(Runs(where, 1, 1).empty()) << c.what;
        EXPECT_TRUE(Runs(where, 1, 1 << 20).empty()) << c.what;
    }
    ASSERT_TRUE(platform::write_file_atomic(path, shaped));
    EXPECT_EQ(Runs(path, 1, 1).size(), 80U);  // every row a run
    EXPECT_EQ(Runs(path, 1, 1 << 20).size(), 2U);
    // A gap the create pass finds only in a later run: nothing is written, the caller renders
    // the whole document.
    ASSERT_TRUE(platform::write_file_atomic(path, gap));
    const auto [whole, by_runs] = Rendered("TopUrls", path, {.bytes = 1, .threads = 2});
    EXPECT_FALSE(whole.empty());
    EXPECT_EQ(by_runs, "");
}

TEST_F(ReportParts, TheFirstRunHoldsTheRowsThePagesShowAndTheOthersTheRest) {
    const std::string path = state_.dir().str("TopUrls.xml");
    ASSERT_TRUE(platform::write_file_atomic(path, WriterShaped(ReportsDir() + "TopUrls.xml", 4)));
    const auto rows = [](xmlDoc* doc) {
        xmlNode* results =
            XMLUtils::SelectSingleNode(reinterpret_cast<xmlNode*>(doc), "/ReportInfo/Results");
        long count = 0;
        for (xmlNode* row = results != nullptr ? results->children : nullptr; row != nullptr;
             row = row->next)
            count += row->type == XML_ELEMENT_NODE ? 1 : 0;
        return count;
    };
    const auto runs = Runs(path, 5, 2000);
    ASSERT_GE(runs.size(), 3U);
    long total = 0;
    for (const auto& run : runs) total += rows(run.get());
    EXPECT_EQ(rows(runs.front().get()), 5);
    const auto whole = Runs(path, 1, 1 << 30);
    ASSERT_EQ(whole.size(), 2U);
    EXPECT_EQ(total, rows(whole.front().get()) + rows(whole.back().get()));
    // More rows asked for the pages than there are: one run holds them all.
    const auto all = Runs(path, 100000, 1);
    ASSERT_EQ(all.size(), 1U);
    EXPECT_EQ(rows(all.front().get()), total);
}

TEST_F(ReportParts, ARowWhoseTextLooksLikeTheNextRowIsNeverCutApart) {
    // A referrer may hold anything, a line break and what looks like the start of a row included.
    std::string shaped = WriterShaped(ReportsDir() + "TopUrls.xml", 3);
    const std::string fake = "\n<Result Index=\"2\" Hits=\"1\"><Uri2><Raw>";
    for (std::size_t at = shaped.find("<![CDATA["); at != std::string::npos;
         at = shaped.find("<![CDATA[", at + 200))
        shaped.insert(at + 9, fake);
    const std::string path = state_.dir().str("TopUrls.xml");
    ASSERT_TRUE(platform::write_file_atomic(path, shaped));
    for (const std::size_t bytes : {std::size_t{1}, std::size_t{500}, std::size_t{5000}}) {
        const auto [whole, by_runs] = Rendered("TopUrls", path, {.bytes = bytes, .threads = 2});
        if (!by_runs.empty()) {
            EXPECT_EQ(by_runs, whole) << bytes;
        }
    }
}

TEST_F(ReportParts, TheLaterRunsLeaveOutWhatTheirStylesheetNeverReadsAndNothingElse) {
    // Every address of the rows reads like the element left out, and one such element holds
    // more than text: only the elements themselves go, and only from the runs after the first.
    std::string shaped = WriterShaped(ReportsDir() + "TopUrls.xml", 6);
    const std::string look_alike = "/a<Split>b]]]]><![CDATA[></Split>c";
    for (std::size_t at = shaped.find("<Raw><![CDATA["); at != std::string::npos;
         at = shaped.find("<Raw><![CDATA[", at + 1))
        shaped.insert(at + 14, look_alike);
    const std::size_t last_split = shaped.rfind("<Split>");
    ASSERT_NE(last_split, std::string::npos);
    shaped.insert(last_split + 7, "<Kept/>");
    const std::string path = state_.dir().str("TopUrls.xml");
    ASSERT_TRUE(platform::write_file_atomic(path, shaped));
    const auto count = [](xmlDoc* doc, const std::string& xpath) {
        xmlXPathContext* context = xmlXPathNewContext(doc);
        xmlXPathObject* result =
            xmlXPathEvalExpression(BAD_CAST("count(" + xpath + ")").c_str(), context);
        const double counted = result != nullptr ? result->floatval : -1;
        xmlXPathFreeObject(result);
        xmlXPathFreeContext(context);
        return static_cast<long>(counted);
    };
    const auto whole_doc = Runs(path, 1 << 20, 0);
    ASSERT_EQ(whole_doc.size(), 1U);
    const auto runs = Runs(path, 2, 3000, XslLib::kNeverReadApart);
    ASSERT_GE(runs.size(), 3U);
    EXPECT_EQ(count(runs[0].get(), "//Split"),
              count(whole_doc[0].get(), "//Result[@Index < 3]//Split"));
    EXPECT_GT(count(runs[0].get(), "//Split"), 0);
    long kept = 0;
    for (std::size_t k = 1; k < runs.size(); ++k) {
        EXPECT_EQ(count(runs[k].get(), "//Split"), count(runs[k].get(), "//Split[Kept]")) << k;
        kept += count(runs[k].get(), "//Split/Kept");
    }
    EXPECT_EQ(kept, 1);
    for (const auto& run : runs) {
        const long raws = count(run.get(), "//Raw");
        EXPECT_GT(raws, 0);
        EXPECT_EQ(count(run.get(), "//Raw[starts-with(., '/a<Split>b]]></Split>c')]"), raws);
    }
    const auto [whole, by_runs] = Rendered("TopUrls", path, {.bytes = 3000, .threads = 3}, 2);
    EXPECT_EQ(by_runs, whole);
}

TEST_F(ReportParts, AStylesheetThatFailsWritesNothingAndIsToldOnce) {
    const std::string path = state_.dir().str("TopUrls.xml");
    ASSERT_TRUE(platform::write_file_atomic(path, WriterShaped(ReportsDir() + "TopUrls.xml", 3)));
    ReportDocumentReader::RowReader reader;
    std::string text;
    long rows = 0;
    ASSERT_TRUE(reader.Open(path) && reader.NextRows(1, 0, text, rows));
    const XMLUtils::XmlDocPtr first = reader.Parse(text, 1, rows);
    ASSERT_TRUE(first);
    ASSERT_TRUE(platform::write_file_atomic(xsl_ + "TopUrls-csv.xsl",
                                            "<xsl:stylesheet version=\"1.0\" xmlns:xsl="
                                            "\"http://www.w3.org/1999/XSL/Transform\">"
                                            "<xsl:template match=\"/\"><xsl:value-of "
                                            "select=\"document('/etc/passwd')\"/>"
                                            "</xsl:template></xsl:stylesheet>"));
    const std::string out = state_.dir().str("TopUrls.csv");
    DeferredEffects effects;
    (void)effects.Collect([&] {
        EXPECT_EQ(ReportTransforms::TransformRowsApart(
                      first.get(), rows, reader, ClsReportFormat::Standard(ClsReportFormat::kCsv),
                      out, FakeReport("TopUrls", ""), reports_test::RenderContext(),
                      {.bytes = 1, .threads = 3}),
                  ReportTransforms::RowsApart::Failed);
        return true;
    });
    EXPECT_FALSE(fs::exists(out));
    const auto& problems = effects.Problems();
    ASSERT_EQ(problems.size(), 1U);
    EXPECT_EQ(problems.front().stylesheet_path, xsl_ + "TopUrls-csv.xsl");
}

}  // namespace

#endif

// A large analysis document loaded in parts and its CSV rendered part by part: every stylesheet of
// the template library that renders rows apart says so (and an edited one does not), the parts
// give the very bytes the whole document gives, and a document that cannot be cut where its rows
// begin is refused (the create pass then loads it whole).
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

std::vector<xmlDoc*> Pointers(const std::vector<XMLUtils::XmlDocPtr>& docs) {
    std::vector<xmlDoc*> pointers;
    for (const auto& doc : docs) pointers.push_back(doc.get());
    return pointers;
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
    // The report's CSV from the whole document, and from the document in parts; "" for parts
    // the reader refused.
    std::pair<std::string, std::string> Rendered(const std::string& id, const std::string& path,
                                                 int parts, std::size_t* made = nullptr) {
        const FakeReport report(id, "");
        const auto csv = ClsReportFormat::Standard(ClsReportFormat::kCsv);
        std::string error;
        const auto whole = ReportDocumentReader::Load(path, -1, error);
        const std::string whole_out = state_.dir().str(id + "-whole.csv");
        EXPECT_TRUE(ReportTransforms::TransformReport(whole.get(), csv, whole_out, report,
                                                      reports_test::RenderContext()))
            << id;
        const auto docs =
            ReportDocumentReader::LoadInParts(path, parts, 1, XslLib::kNeverReadApart);
        if (made != nullptr) *made = docs.size();
        if (docs.empty()) return {platform::read_file(whole_out).value_or("<none>"), ""};
        const std::string parts_out = state_.dir().str(id + "-parts.csv");
        EXPECT_TRUE(ReportTransforms::TransformReportInParts(Pointers(docs), csv, parts_out, report,
                                                             reports_test::RenderContext()))
            << id;
        return {platform::read_file(whole_out).value_or("<none>"),
                platform::read_file(parts_out).value_or("<none>")};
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

TEST_F(ReportParts, EveryReportsCsvInPartsIsTheWholeDocumentsCsv) {
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(ReportsDir())) {
        const std::string id = entry.path().stem().string();
        if (entry.path().extension() != ".xml" || !fs::exists(xsl_ + id + "-csv.xsl")) continue;
        const std::string path = state_.dir().str(id + ".xml");
        ASSERT_TRUE(platform::write_file_atomic(path, WriterShaped(entry.path().string(), 5)));
        for (const int parts : {1, 2, 3, 7}) {
            std::size_t made = 0;
            const auto [whole, in_parts] = Rendered(id, path, parts, &made);
            ASSERT_GE(made, 1U) << id << " in " << parts;
            EXPECT_LE(made, static_cast<std::size_t>(parts));
            EXPECT_EQ(in_parts, whole) << id << " in " << parts;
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
    EXPECT_TRUE(ReportDocumentReader::LoadInParts(path, 3, 1).empty());

    const std::string shaped = WriterShaped(fixture, 2);
    struct Case {
        const char* what;
        std::string text;
        long first_part_rows;
    };
    std::string gap = shaped;
    gap.replace(gap.find("<Result Index=\"7\""), 17, "<Result Index=\"8\"");
    std::string broken = shaped;
    broken.erase(broken.find("</Result>\n<Result Index=\"30\""), 9);
    for (const Case& c : {Case{"a gap in the numbering", gap, 1},
                          Case{"a row left open", broken, 1}, Case{"no file", "", 1}}) {
        if (!c.text.empty()) {
            ASSERT_TRUE(platform::write_file_atomic(path, c.text));
        }
        const std::string where = c.text.empty() ? state_.dir().str("missing.xml") : path;
        EXPECT_TRUE(ReportDocumentReader::LoadInParts(where, 3, c.first_part_rows).empty())
            << c.what;
    }
    ASSERT_TRUE(platform::write_file_atomic(path, shaped));
    EXPECT_EQ(ReportDocumentReader::LoadInParts(path, 3, 1).size(), 3U);
}

TEST_F(ReportParts, TheFirstPartHoldsTheRowsThePagesShowAndTheOthersTheRest) {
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
    const auto parts = ReportDocumentReader::LoadInParts(path, 4, 5);
    ASSERT_EQ(parts.size(), 4U);
    long total = 0;
    for (const auto& part : parts) total += rows(part.get());
    EXPECT_EQ(rows(parts.front().get()), 5);
    const auto whole = ReportDocumentReader::LoadInParts(path, 1, 1);
    ASSERT_EQ(whole.size(), 1U);
    EXPECT_EQ(total, rows(whole.front().get()));
    // More rows asked for the pages than there are: one part holds them all.
    const auto all = ReportDocumentReader::LoadInParts(path, 4, 100000);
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
    for (const int parts : {2, 5, 8}) {
        const auto [whole, in_parts] = Rendered("TopUrls", path, parts);
        if (!in_parts.empty()) {
            EXPECT_EQ(in_parts, whole) << parts;
        }
    }
}

TEST_F(ReportParts, TheLaterPartsLeaveOutWhatTheirStylesheetNeverReadsAndNothingElse) {
    // Every address of the rows reads like the element left out, and one such element holds
    // more than text: only the elements themselves go, and only from the parts after the first.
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
    const auto whole_doc = ReportDocumentReader::LoadInParts(path, 1, 1);
    ASSERT_EQ(whole_doc.size(), 1U);
    const auto parts = ReportDocumentReader::LoadInParts(path, 3, 2, XslLib::kNeverReadApart);
    ASSERT_EQ(parts.size(), 3U);
    EXPECT_EQ(count(parts[0].get(), "//Split"),
              count(whole_doc[0].get(), "//Result[@Index < 3]//Split"));
    EXPECT_GT(count(parts[0].get(), "//Split"), 0);
    EXPECT_EQ(count(parts[1].get(), "//Split"), 0);
    EXPECT_EQ(count(parts[2].get(), "//Split"), 1);
    EXPECT_EQ(count(parts[2].get(), "//Split/Kept"), 1);
    for (const auto& part : parts) {
        const long raws = count(part.get(), "//Raw");
        EXPECT_GT(raws, 0);
        EXPECT_EQ(count(part.get(), "//Raw[starts-with(., '/a<Split>b]]></Split>c')]"), raws);
    }
    const auto [whole, in_parts] = Rendered("TopUrls", path, 3);
    EXPECT_EQ(in_parts, whole);
}

TEST_F(ReportParts, AStylesheetThatFailsInAPartWritesNothingAndIsToldOnce) {
    const std::string path = state_.dir().str("TopUrls.xml");
    ASSERT_TRUE(platform::write_file_atomic(path, WriterShaped(ReportsDir() + "TopUrls.xml", 3)));
    const auto docs = ReportDocumentReader::LoadInParts(path, 3, 1);
    ASSERT_EQ(docs.size(), 3U);
    ASSERT_TRUE(platform::write_file_atomic(xsl_ + "TopUrls-csv.xsl",
                                            "<xsl:stylesheet version=\"1.0\" xmlns:xsl="
                                            "\"http://www.w3.org/1999/XSL/Transform\">"
                                            "<xsl:template match=\"/\"><xsl:value-of "
                                            "select=\"document('/etc/passwd')\"/>"
                                            "</xsl:template></xsl:stylesheet>"));
    const std::string out = state_.dir().str("TopUrls.csv");
    DeferredEffects effects;
    EXPECT_FALSE(effects.Collect([&] {
        return ReportTransforms::TransformReportInParts(
            Pointers(docs), ClsReportFormat::Standard(ClsReportFormat::kCsv), out,
            FakeReport("TopUrls", ""), reports_test::RenderContext());
    }));
    EXPECT_FALSE(fs::exists(out));
    const auto& problems = effects.Problems();
    ASSERT_EQ(problems.size(), 1U);
    EXPECT_EQ(problems.front().stylesheet_path, xsl_ + "TopUrls-csv.xsl");
}

}  // namespace

#endif

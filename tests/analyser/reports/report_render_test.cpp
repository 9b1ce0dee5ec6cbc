// Every fixture report document renders through the template library's generated stylesheets
// with the transform's security settings on, and a header written by WriteReportInfoHeader renders
// exactly like the fixture's own header: the header this code writes is the one the stylesheets
// read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "analyser/common/xml_utils.h"
#include "analyser/reports/report_categories.h"
#include "analyser/reports/report_transforms.h"
#include "analyser/reports/xsl_transform.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "analyser/site/report_info.h"
#include "platform/atomic_file.h"
#include "tests/analyser/reports/report_world.h"
#include "tests/analyser/site/site_test_support.h"

#ifdef LV_GENERATED_XSL_DIR

namespace {
namespace fs = std::filesystem;
using site_test::FakeReport;
using site_test::ProgramState;

// The path ends in a slash, so callers append a file name directly. LV_TEST_DATA_DIR takes
// precedence over the directory compiled in as LV_REPORTS_TEST_DATA.
std::string RenderFixturesDir() {
    const char* env = std::getenv("LV_TEST_DATA_DIR");
    // A variable that is set but empty counts as unset; used as it stands, it would give
    // "/reports/" at the root of the file system.
    return std::string(env != nullptr && *env != '\0' ? env : LV_REPORTS_TEST_DATA) + "/reports/";
}

// The fixture's run: July 2006, created 1 August 2006 at 9:15:02, for "Example & Sons Shop".
std::unique_ptr<ClsRunSettings> FixtureRun() {
    // The run is never committed to a folder: what SetFixtureDates does not set keeps its default.
    auto run = std::make_unique<ClsRunSettings>();
    reports_test::SetFixtureDates(*run);
    return run;
}

// The fixture's body under a header written by this code.
XMLUtils::XmlDocPtr Rewritten(xmlDoc* fixture, const std::string& id) {
    // The root is used unchecked, so the caller must pass a document that parsed.
    xmlNode* root = xmlDocGetRootElement(fixture);
    // The title is carried over from the fixture, because a different one would make the two
    // renderings differ for a reason other than the header's form.
    const std::string title = XMLUtils::GetNodeText(root, "/ReportInfo/General/Name");
    auto doc = XMLUtils::NewDocument();
    // The temporary run lives only until the end of this statement. The returned node is the
    // parent under which the fixture's body is hung.
    xmlNode* info = ReportInfo::WriteReportInfoHeader(
        doc.get(), FakeReport(id, title), *FixtureRun(),
        RunState::SiteMarkOfTheWeb("http://www.example.com/"));
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        // The fixture's own General is left out, so the body stands under the header written above
        // and not beside a second one.
        if (child->type == XML_ELEMENT_NODE &&
            std::string(reinterpret_cast<const char*>(child->name)) == "General")
            continue;
        // A deep copy owned by the new document leaves the fixture whole, as it is still to be
        // rendered for the comparison. Adding the original node would unlink it from the fixture
        // and break the walk over its siblings.
        xmlAddChild(info, xmlDocCopyNode(child, doc.get(), 1));
    }
    return doc;
}

// Renders each fixture twice per format, once as read and once through Rewritten, and expects
// identical bytes.
TEST(ReportRender, FixturesRenderAndOurHeaderMatchesTheirs) {
    ProgramState state;
    auto site = std::make_unique<ClsWebsite>();
    site->Title = "Example & Sons Shop";
    site->HomePageUrl.SetFullUrl("http://www.example.com/");
    Globals::SetCurrentWebsite(std::move(site));
    int rendered = 0;
    for (const auto& entry : fs::directory_iterator(RenderFixturesDir())) {
        const std::string id = entry.path().stem().string();
        // An id without a category is passed over here, before the check below that demands an
        // HTML stylesheet.
        if (entry.path().extension() != ".xml" || ReportCategories::ReportCategory(id) == 0) continue;
        auto fixture = XMLUtils::ParseXml(platform::read_file(entry.path()).value_or(""));
        ASSERT_NE(fixture, nullptr) << id;
        auto ours = Rewritten(fixture.get(), id);
        // HTML and Word share the extension "htm", hence the same stylesheet and output paths;
        // each pair is compared before the next pass reuses the files.
        for (const auto& [format, ext] :
             {std::pair{ClsReportFormat::kHtml, "htm"}, std::pair{ClsReportFormat::kWord, "htm"},
              std::pair{ClsReportFormat::kCsv, "csv"}}) {
            const std::string sheet =
                std::string(LV_GENERATED_XSL_DIR) + "/" + id + "-" + ext + ".xsl";
            if (!fs::exists(sheet)) {
                // Only CSV may lack a stylesheet.
                EXPECT_EQ(format, ClsReportFormat::kCsv)
                    << id << " has no " << ext << " stylesheet";
                continue;
            }
            const FakeReport report(id, "");
            const std::string a = state.dir().str(id + "-fixture." + ext);
            const std::string b = state.dir().str(id + "-ours." + ext);
            ASSERT_TRUE(ReportTransforms::TransformToFile(fixture.get(), ClsReportFormat::Standard(format),
                                                 sheet, a, report, ReportRenderContext{}))
                << sheet;
            ASSERT_TRUE(ReportTransforms::TransformToFile(ours.get(), ClsReportFormat::Standard(format),
                                                 sheet, b, report, ReportRenderContext{}))
                << sheet;
            // The assertions above must come first: two unreadable files would compare equal.
            EXPECT_EQ(platform::read_file(a), platform::read_file(b)) << sheet;
            ++rendered;
        }
    }
    // Keeps an empty or shrunken fixture folder from passing unnoticed. A report with a CSV
    // stylesheet adds 3, one without adds 2, so 60 reports of which 50 have CSV reach the 170.
    EXPECT_GE(rendered, 60 * 2 + 50);
}

TEST(ReportRender, SpecialPagesRenderUnderTheSameSettings) {
    ProgramState state;
    auto site = std::make_unique<ClsWebsite>();
    site->Title = "Example & Sons Shop";
    site->HomePageUrl.SetFullUrl("http://www.example.com/");
    Globals::SetCurrentWebsite(std::move(site));
    // The no-data page reads only the header.
    auto doc = XMLUtils::NewDocument();
    ReportInfo::WriteReportInfoHeader(doc.get(), FakeReport("TopImages", "Top Images"), *FixtureRun(),
                                      "");
    std::string output;
    std::string error;
    XslParameters parameters;
    // Both pages below are rendered with this one set of parameters.
    XslLib::AddVersionParameters(parameters, ReportRenderContext{});
    ASSERT_TRUE(XslLib::TransformToString(doc.get(),
                                          std::string(LV_GENERATED_XSL_DIR) + "/NoData-htm.xsl",
                                          parameters, output, &error))
        << error;
    EXPECT_NE(output.find("Top Images"), std::string::npos);
    // The title was set with a plain ampersand, so finding the entity shows that it was escaped on
    // the way to the page.
    EXPECT_NE(output.find("Example &amp; Sons Shop"), std::string::npos);
    // The report library page.
    auto library =
        XMLUtils::ParseXml(platform::read_file(RenderFixturesDir() + "RunLibrary.xml").value_or(""));
    ASSERT_NE(library, nullptr);
    ASSERT_TRUE(XslLib::TransformToString(library.get(),
                                          std::string(LV_GENERATED_XSL_DIR) + "/Reports-htm.xsl",
                                          parameters, output, &error))
        << error;
    EXPECT_NE(output.find("2006-07-31"), std::string::npos);
}

}  // namespace

#endif

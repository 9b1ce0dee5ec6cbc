// The site's stylesheets and the chart templates written from the template library installed with
// the program, through the real engine; and the rendering rules for missing and broken
// stylesheets.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "analyser/common/services.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/engine/engine_library.h"
#include "analyser/reports/charts.h"
#include "analyser/reports/cls_xsl_templates.h"
#include "analyser/reports/engine_binding.h"
#include "analyser/reports/report_table.h"
#include "analyser/reports/report_transforms.h"
#include "analyser/reports/stylesheet_problems.h"
#include "analyser/reports/xsl_transform.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "platform/app_dirs.h"
#include "platform/atomic_file.h"
#include "tests/analyser/reports/recording_engine.h"
#include "tests/analyser/reports/report_world.h"
#include "tests/analyser/site/site_test_support.h"

namespace {

namespace fs = std::filesystem;
using reports_test::ScopedEngine;

// The real engine, except that the template library seems to lack some resources.
class LibraryLacking : public IEngine {
public:
    // Shares ownership of the real engine, so the wrapper stays usable whoever else lets go of it.
    // Names in the set must match a resource name exactly, ending included, as in
    // "TopImages-csv.xsl".
    LibraryLacking(std::shared_ptr<IEngine> real, std::set<std::string> missing)
        : real_(std::move(real)), missing_(std::move(missing)) {}
    bool Lv2Res_Init(std::string_view path) override { return real_->Lv2Res_Init(path); }
    std::int32_t Lv2Res_UnInit() override { return real_->Lv2Res_UnInit(); }
    // A listed name yields nullopt without asking the real engine; other names go straight
    // through.
    std::optional<std::string> Lv2Res_GetRcData(std::string_view name) override {
        if (missing_.count(std::string(name)) != 0) return std::nullopt;
        return real_->Lv2Res_GetRcData(name);
    }
    // Consults the same set as Lv2Res_GetRcData, so a listed resource looks absent whether it is
    // read into memory or saved to disk. Here the answer for a missing one is 0, and nothing is
    // written to the path.
    std::int32_t Lv2Res_SaveRcDataToDisk(std::string_view name, std::string_view path) override {
        if (missing_.count(std::string(name)) != 0) return 0;
        return real_->Lv2Res_SaveRcDataToDisk(name, path);
    }

private:
    std::shared_ptr<IEngine> real_;
    std::set<std::string> missing_;
};

// Binds the real engine as the program's service and gives each test its own site. Tests that need
// an incomplete library wrap engine_ in LibraryLacking and bind the wrapper for the rest of their
// scope.
class TemplateRestore : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        engine_ = EngineLibrary::Open(LV2DLL_LIBRARY_PATH, error);
        // A fatal failure here keeps the test body from running, so the tests may use engine_
        // without a null check.
        ASSERT_NE(engine_, nullptr) << error;
        Services::Replace(&Services::engine, engine_);
        site_ = std::make_unique<ClsWebsite>(Globals::Settings());
        site_->SetId("Website1");
        // Kept with its trailing slash, so the tests build paths by plain concatenation: xsl_ +
        // "TopUrls-htm.xsl".
        xsl_ = site_->XslTemplates().Path_WithSlash();
        ASSERT_FALSE(xsl_.empty());
    }
    void TearDown() override { Services::Replace(&Services::engine, nullptr); }
    // Collects bare file names, not paths. With the error_code overload, a folder that cannot be
    // opened gives an end iterator, so the result is then an empty set and not an exception.
    [[nodiscard]] static std::set<std::string> Files(const std::string& folder,
                                                     const std::string& ending) {
        std::set<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            const std::string name = entry.path().filename().string();
            // The length test must come first: the subtraction below is unsigned, and a 5-letter
            // name against the 8 letters of "-htm.xsl" would wrap round to a huge position, on
            // which compare throws.
            if (name.size() >= ending.size() &&
                name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
                names.insert(name);
        }
        return names;
    }
    [[nodiscard]] static fs::path Trash() {
        return platform::app_dir(platform::AppDir::Roaming) / "Trash" / "files";
    }

    // Declared first and so destroyed last: the site, the engine pointer and the environment
    // override are gone before the program state is.
    site_test::ProgramState state_;
    common_test::ScopedEnv library_{"LV_LV2RES_PATH", LV2RES_LIBRARY_PATH};
    std::shared_ptr<IEngine> engine_;
    std::unique_ptr<ClsWebsite> site_;
    std::string xsl_;
};

TEST_F(TemplateRestore, RestoreFilesWritesEveryStylesheetOfTheLibrary) {
    int pumped = 0;
    ASSERT_TRUE(site_->XslTemplates().RestoreFiles(true, [&] { ++pumped; }));
    // The callback does not run once per file: 61 calls go with 63 + 58 = 121 stylesheets on disk.
    EXPECT_EQ(pumped, 61);
    const std::set<std::string> htm = Files(xsl_, "-htm.xsl");
    const std::set<std::string> csv = Files(xsl_, "-csv.xsl");
    EXPECT_EQ(htm.size(), 63u);
    EXPECT_EQ(csv.size(), 58u);
    // Ties the totals to the report table: each row has its HTML stylesheet, and a CSV one exactly
    // when csv_stylesheet is set. A row whose flag disagrees with the library fails in either
    // direction.
    for (const ReportRow& row : ReportTable::Rows()) {
        EXPECT_EQ(htm.count(std::string(row.id) + "-htm.xsl"), 1u) << row.id;
        EXPECT_EQ(csv.count(std::string(row.id) + "-csv.xsl"), row.csv_stylesheet ? 1u : 0u)
            << row.id;
    }
    EXPECT_EQ(htm.count("NoData-htm.xsl"), 1u);
    EXPECT_EQ(htm.count("Reports-htm.xsl"), 1u);
    EXPECT_EQ(site_->XslTemplates().Path_ExistingReportsXslFile(), xsl_ + "Reports-htm.xsl");
    const auto text = platform::read_file(xsl_ + "TopUrls-htm.xsl");
    ASSERT_TRUE(text);
    // Searching backwards from position 0 can match only at the very start, so this is a "starts
    // with" test.
    EXPECT_EQ(text->rfind("<?xml", 0), 0u) << "the resource, unchanged";
    // Looks for leftovers whose ending carries this process's id, such as ".new-4711" for process
    // 4711.
    EXPECT_TRUE(Files(xsl_, ".new-" + std::to_string(::getpid())).empty());
}

TEST_F(TemplateRestore, AnEditedStylesheetGoesToTheTrashAndAMissingResourceKeepsTheFile) {
    fs::create_directories(xsl_);
    ASSERT_TRUE(platform::write_file_atomic(xsl_ + "TopUrls-htm.xsl", "edited by the user"));
    ASSERT_TRUE(platform::write_file_atomic(xsl_ + "TopImages-csv.xsl", "kept by the user"));
    ScopedEngine lacking(
        std::make_shared<LibraryLacking>(engine_, std::set<std::string>{"TopImages-csv.xsl"}));
    // A resource the library lacks does not make the whole restore fail; the result is still true
    // and the other files are written.
    ASSERT_TRUE(site_->XslTemplates().RestoreFiles(true));
    EXPECT_NE(platform::read_file(xsl_ + "TopUrls-htm.xsl"), "edited by the user");
    // Comparing an optional with text succeeds only if the file exists and holds exactly that
    // text, so this also proves the edited copy reached the trash.
    EXPECT_EQ(platform::read_file(Trash() / "TopUrls-htm.xsl"), "edited by the user");
    EXPECT_EQ(platform::read_file(xsl_ + "TopImages-csv.xsl"), "kept by the user");
    EXPECT_FALSE(fs::exists(Trash() / "TopImages-csv.xsl"));
    // 57 stylesheets written from the library plus the user's TopImages-csv.xsl, which had nothing
    // to replace it.
    EXPECT_EQ(Files(xsl_, "-csv.xsl").size(), 58u);
}

TEST_F(TemplateRestore, WithoutTheInstalledLibraryNothingIsTouched) {
    // Overrides the fixture's library_ setting with a path that does not exist inside the test's
    // own folder.
    common_test::ScopedEnv missing("LV_LV2RES_PATH", state_.dir().str("no/libLv2Res.so"));
    EXPECT_FALSE(site_->XslTemplates().RestoreFiles(true));
    // The folder itself must not appear, so the library has to be found before any directory is
    // created. The same holds for the Charts folder below.
    EXPECT_FALSE(fs::exists(xsl_));
    EXPECT_FALSE(Charts::WriteChartTemplates(state_.dir().str("Charts/"), true));
    EXPECT_FALSE(fs::exists(state_.dir().path() / "Charts"));
    // A library that cannot be loaded gives an empty version text, not an error.
    EXPECT_EQ(EngineBinding::ResDllVersion(), "");
}

TEST_F(TemplateRestore, ChartTemplatesKeepEditsUnlessOverwritten) {
    const std::string charts =
        Charts::Path_FolderWithSlash(Globals::Settings()->AppDataRoamingDir());
    EXPECT_EQ(charts, Globals::Settings()->AppDataRoamingDirWithSlash() + "Charts/");
    fs::create_directories(charts);
    ASSERT_TRUE(platform::write_file_atomic(charts + "TopUrls.tee", "edited"));
    // The library has no template of this name, so neither of the two writes below may alter or
    // remove it.
    ASSERT_TRUE(platform::write_file_atomic(charts + "BadUrls.tee", "an old template"));
    // With false, a template already on disk wins over the library's, and only the absent ones are
    // added.
    ASSERT_TRUE(Charts::WriteChartTemplates(charts, false));
    EXPECT_EQ(Files(charts, ".tee").size(), 46u) << "45 from the library and the old one";
    EXPECT_EQ(platform::read_file(charts + "TopUrls.tee"), "edited");

    ASSERT_TRUE(platform::write_file_atomic(charts + "TopImages.tee", "edited too"));
    ScopedEngine lacking(
        std::make_shared<LibraryLacking>(engine_, std::set<std::string>{"TopImages.tee"}));
    // With true, TopUrls.tee is replaced and its edited text moves to the trash, while
    // TopImages.tee stays because the wrapper hides its resource.
    ASSERT_TRUE(Charts::WriteChartTemplates(charts, true));
    EXPECT_EQ(platform::read_file(Trash() / "TopUrls.tee"), "edited");
    // The newlines on both sides require the marker to be a whole line, and not the first one of
    // the file.
    EXPECT_NE(platform::read_file(charts + "TopUrls.tee")->find("\nlvchart 1\n"),
              std::string::npos);
    EXPECT_EQ(platform::read_file(charts + "TopImages.tee"), "edited too")
        << "a template the library lacks keeps the old file";
    EXPECT_EQ(platform::read_file(charts + "BadUrls.tee"), "an old template")
        << "no template in the library for this report";
}

TEST_F(TemplateRestore, ResDllVersionIsTheInstalledLibrarysVersion) {
    const std::string version = EngineBinding::ResDllVersion();
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 3) << version;
    IEngine& engine = Engine::Current();
    // Reads the version directly from the engine for comparison. The library is released again
    // before InitVersionStrings, which therefore has to obtain the version without relying on this
    // call.
    ASSERT_TRUE(engine.Lv2Res_Init(LV2RES_LIBRARY_PATH));
    EXPECT_EQ(engine.Lv2Res_GetFileVersionBstr(), version);
    (void)engine.Lv2Res_UnInit();
    Globals::InitVersionStrings();
    EXPECT_EQ(Globals::DllVersion, version);
}

// Adds what a transformation needs: restored stylesheets, a current website, a parsed report
// document and an output folder. Message boxes are recorded in messages and answered with Ok, so a
// test can count what the user would have seen.
class Rendering : public TemplateRestore {
protected:
    void SetUp() override {
        TemplateRestore::SetUp();
        Services::Replace(&Services::message_box,
                          [this](std::string_view prompt, MsgButtonSet, MsgIcon, std::string_view,
                                 std::string_view) {
                              messages.emplace_back(prompt);
                              return MsgAnswer::Ok;
                          });
        // The record of stylesheets already named outlives a single test; without clearing it, an
        // earlier test could suppress a message expected here.
        StylesheetProblems::Forget();
        // Ownership moves to Globals, so site_ is null from here on and tests must go through
        // CurrentWebsite(). The path in xsl_ remains usable.
        Globals::SetCurrentWebsite(std::move(site_));
        ASSERT_TRUE(Globals::CurrentWebsite()->XslTemplates().RestoreFiles(false));
        fs::create_directories(state_.dir().path() / "out");
        // An unreadable data file becomes empty text, which is not an XML document, so the problem
        // surfaces at the null check below.
        doc_ = XMLUtils::ParseXml(
            platform::read_file(std::string(LV_REPORTS_TEST_DATA) + "/reports/SummaryData.xml")
                .value_or(""));
        ASSERT_NE(doc_, nullptr);
    }
    void TearDown() override {
        // The hook captures this fixture, so it has to be removed before the fixture is destroyed.
        Services::Replace(&Services::message_box, nullptr);
        TemplateRestore::TearDown();
    }
    std::vector<std::string> messages;
    XMLUtils::XmlDocPtr doc_;
};

TEST_F(Rendering, AFormatWithoutAStylesheetIsSkippedQuietly) {
    const site_test::FakeReport summary("SummaryData", "Summary Data");
    const std::string out = state_.dir().str("out/SummaryData.csv");
    // SummaryData has no CSV stylesheet. The result is false, but neither an output file nor a
    // message follows.
    EXPECT_FALSE(ReportTransforms::TransformReport(doc_.get(), ClsReportFormat::Standard(3), out, summary,
                                          reports_test::RenderContext()));
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(messages.empty());
    // The same document and report succeed as HTML, which shows that the refusal above came from
    // the format alone.
    EXPECT_TRUE(ReportTransforms::TransformReport(doc_.get(), ClsReportFormat::Standard(1),
                                         state_.dir().str("out/SummaryData.htm"), summary,
                                         reports_test::RenderContext()));
}

TEST_F(Rendering, AStylesheetTheUserBrokeIsNamedOncePerRun) {
    const std::string sheet = xsl_ + "SummaryData-htm.xsl";
    ASSERT_TRUE(platform::write_file_atomic(sheet, "<xsl:stylesheet><oops"));
    const site_test::FakeReport summary("SummaryData", "Summary Data");
    const std::string out = state_.dir().str("out/SummaryData.htm");
    // Formats 1 and 2 both depend on the "-htm.xsl" file, so two failed transformations meet the
    // same broken stylesheet, yet only one message is expected.
    for (int format : {1, 2})
        EXPECT_FALSE(ReportTransforms::TransformReport(doc_.get(), ClsReportFormat::Standard(format), out,
                                              summary, reports_test::RenderContext()));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(sheet), std::string::npos) << messages[0];
    fs::remove(sheet);
    // This sheet has already been named, so without forgetting it the missing file would produce
    // no second message.
    StylesheetProblems::Forget();
    EXPECT_FALSE(ReportTransforms::TransformReport(doc_.get(), ClsReportFormat::Standard(1), out, summary,
                                          reports_test::RenderContext()));
    ASSERT_EQ(messages.size(), 2u) << "a missing stylesheet is named too";
    EXPECT_NE(messages[1].find(sheet), std::string::npos);
}

}  // namespace

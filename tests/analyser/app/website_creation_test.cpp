// Making a new web site from the wizard's answers: nothing is left when the site cannot be made,
// and nothing of a new site goes to the trash.
#include "analyser/app/website_creation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "analyser/common/i_engine.h"
#include "analyser/common/services.h"
#include "analyser/engine/engine_library.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "platform/app_dirs.h"
#include "tests/analyser/common/test_env.h"
#include "tests/analyser/site/site_test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(WebsiteCreation, FailedRealizeLeavesNoFolderAndWritesNothing) {
    site_test::ProgramState state;
    ClsSettings& settings = *Globals::Settings();
    WizardAnswers answers;
    answers.LocalFullPath = state.dir().str("logs");
    answers.ReportsFolder = state.dir().str("reports");
    answers.WebSiteName = "Shop";
    // The site gets its id and folder, then its save fails.
    const auto outcome = WebsiteCreation::Create(answers, settings, [](ClsWebsite& site) {
        (void)site.Realize();
        return false;
    });
    EXPECT_EQ(outcome.kind, WebsiteCreation::Outcome::Kind::SiteNotMade);
    EXPECT_EQ(outcome.id, "Website1");
    EXPECT_FALSE(fs::exists(settings.Path_WebsitesFolderWithSlash() + "Website1"));
    EXPECT_FALSE(fs::exists(settings.Path_WebsitesFolderWithSlash() + "LogSets.xml"));
    const std::string message = WebsiteCreation::FailureMessage(outcome, answers);
    EXPECT_NE(message.find("Web site ID: Website1"), std::string::npos) << message;

    // A site that is made gets the next free id.
    const auto made = WebsiteCreation::Create(answers, settings);
    EXPECT_EQ(made.kind, WebsiteCreation::Outcome::Kind::Created);
    EXPECT_TRUE(
        fs::is_regular_file(settings.Path_WebsitesFolderWithSlash() + made.id + "/LogSets.xml"));
}

// The site's stylesheets are written into its new Xsl folder once each (ErrorCodes-htm.xsl is
// both a report's page and one of the fixed pages), so no first copy goes to the trash.
TEST(WebsiteCreation, ANewSitePutsNothingInTheTrash) {
    site_test::ProgramState state;
    const common_test::ScopedEnv library("LV_LV2RES_PATH", LV2RES_LIBRARY_PATH);
    std::string error;
    std::shared_ptr<IEngine> engine = EngineLibrary::Open(LV2DLL_LIBRARY_PATH, error);
    ASSERT_NE(engine, nullptr) << error;
    Services::Replace(&Services::engine, engine);
    ClsSettings& settings = *Globals::Settings();
    WizardAnswers answers;
    answers.LocalFullPath = state.dir().str("logs");
    answers.ReportsFolder = state.dir().str("reports");
    answers.WebSiteName = "Shop";
    const auto made = WebsiteCreation::Create(answers, settings);
    Services::Replace(&Services::engine, nullptr);
    ASSERT_EQ(made.kind, WebsiteCreation::Outcome::Kind::Created);
    const fs::path xsl = fs::path(settings.Path_WebsitesFolderWithSlash()) / made.id / "Xsl";
    EXPECT_TRUE(fs::is_regular_file(xsl / "ErrorCodes-htm.xsl"));
    EXPECT_TRUE(fs::is_regular_file(xsl / "TopUrls-htm.xsl"));
    std::string trashed;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(
             platform::app_dir(platform::AppDir::Roaming) / "Trash", ec))
        if (entry.is_regular_file()) trashed += entry.path().filename().string() + " ";
    EXPECT_EQ(trashed, "");
}

TEST(WebsiteCreation, ReportsFolderThatCannotBeMadeStopsBeforeTheSite) {
    site_test::ProgramState state;
    WizardAnswers answers;
    answers.LocalFullPath = state.dir().str("logs");
    const std::string blocked = state.dir().str("file");
    std::ofstream(blocked) << "x";
    answers.ReportsFolder = blocked + "/reports";
    const auto outcome = WebsiteCreation::Create(answers, *Globals::Settings());
    EXPECT_EQ(outcome.kind, WebsiteCreation::Outcome::Kind::ReportsFolderMissing);
    EXPECT_TRUE(fs::is_directory(answers.LocalFullPath));
    EXPECT_TRUE(WebsiteCreation::FailureMessage(outcome, answers)
                    .starts_with("The following reports folder could not be created:\n\n\t" +
                                 answers.ReportsFolder));
}

}  // namespace

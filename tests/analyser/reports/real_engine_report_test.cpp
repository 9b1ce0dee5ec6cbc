// The Top URLs report class against the real engine: a log made by loggen is analysed in this
// process through the bound engine library and, independently, by the engine driver lv2drive;
// the document the class writes holds the driver's totals and one row per URL with hits.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analyser/common/i_engine.h"
#include "analyser/reports/engine_binding.h"
#include "tests/analyser/common/run_program.h"
#include "tests/analyser/reports/report_world.h"

namespace {

namespace fs = std::filesystem;

using common_test::RunProgram;

class RealEngineReport : public ::testing::Test {
protected:
    void TearDown() override { Engine::SetCurrent(nullptr); }

    reports_test::ReportWorld world;
};

TEST_F(RealEngineReport, TopUrlsTotalsEqualTheDriversOnAGeneratedLog) {
    const std::string log = world.dir().str("access.log");
    ASSERT_TRUE(RunProgram({LOGGEN_PATH, "-n", "20000", "--days", "3", "-o", log},
                           world.dir().str("gen.out")));
    // No site lists, user agents, operating systems or search engines on either side.
    const std::string file_types = world.dir().str("FileTypes.xml");
    const std::string path_types = world.dir().str("PathTypes.xml");
    ASSERT_TRUE(platform::write_file_atomic(file_types, "<FileTypes/>"));
    ASSERT_TRUE(platform::write_file_atomic(path_types, "<PathTypes/>"));
    const std::string json_path = world.dir().str("driver.json");
    ASSERT_TRUE(RunProgram({LV2DRIVE_PATH, "--json", "--rows-limit", "0", "--tz", "UTC",
                            "--user-agents", "none", "--operating-systems", "none", "--search",
                            "none", "--file-types", file_types, "--path-types", path_types, log},
                           json_path));
    const nlohmann::json driver =
        nlohmann::json::parse(platform::read_file(json_path).value_or("{}"));
    nlohmann::json top_urls;
    for (const nlohmann::json& report : driver.at("reports"))
        if (report.value("id", "") == "TopUrls") top_urls = report;
    ASSERT_FALSE(top_urls.is_null()) << "the driver printed no Top URLs";

    std::string error;
    ASSERT_TRUE(EngineBinding::BindEngine(LV2DLL_LIBRARY_PATH, "UTC", error)) << error;
    IEngine& engine = Engine::Current();
    ASSERT_EQ(engine.Lv2_InitProgram(), 1);
    ASSERT_EQ(engine.Lv2_InitRun(), 1);
    (void)engine.FileTypes_Init();
    (void)engine.SpecialPaths_Init();
    for (const char* page : {"/index.htm", "/index.html", "/default.htm", "/default.asp"})
        (void)engine.DefaultPageNames_Add(page);
    for (std::int32_t index = 0; index <= 60; ++index)
        (void)engine.Reports_InitReport(index, index, 1);
    ASSERT_EQ(engine.SuperLog2_SetLogSetsCount(1), 1);
    ASSERT_EQ(engine.SuperLog2_AddLog(0, log, static_cast<std::int64_t>(fs::file_size(log)), 0, 0),
              1);
    while (engine.SuperLog2_ProcessSomeLines(10000) == 1) {
    }
    (void)engine.Visitors_ExpireAll();

    auto run = world.NewRun();
    auto report = EngineBinding::NewReport("TopUrls");
    report->InitRun(*run);
    const ReportOutcome outcome = report->SaveAnalysisToDisk();
    (void)engine.Lv2_UnInitRun();
    (void)engine.Lv2_UnInitProgram();
    ASSERT_TRUE(outcome.ok) << outcome.error;

    const auto doc = XMLUtils::ParseXml(
        platform::read_file(run->Path_XmlSubFolderWithSlash() + "TopUrls.xml").value_or(""));
    ASSERT_NE(doc, nullptr);
    xmlNode* root = xmlDocGetRootElement(doc.get());
    const auto total = [&](const char* name) {
        return std::stoll(XMLUtils::GetNodeText(root, std::string("/ReportInfo/Totals/") + name));
    };
    EXPECT_GT(total("Hits"), 0);
    EXPECT_EQ(total("Hits"), top_urls.at("totals").at("hits").get<long long>());
    EXPECT_EQ(total("Visits"), top_urls.at("totals").at("visits").get<long long>());
    EXPECT_EQ(total("Bytes"), top_urls.at("totals").at("bytes").get<long long>());
    long long with_hits = 0;
    for (const nlohmann::json& row : top_urls.at("rows"))
        if (row.at("hits").get<long long>() > 0) ++with_hits;
    EXPECT_EQ(total("ResultsCount"), with_hits);
    EXPECT_EQ(XMLUtils::GetNodeText(root, "/ReportInfo/Results/Result[1]/Uri2/Raw"),
              top_urls.at("rows").at(0).at("url").get<std::string>());
}

}  // namespace

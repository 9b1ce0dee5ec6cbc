// The Top URLs report class against the real engine: a log made by loggen is analysed in this
// process through the bound engine library and, independently, by the engine driver lv2drive;
// the document the class writes holds the driver's totals and one row per URL with hits.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>

#include "analyser/common/i_engine.h"
#include "analyser/reports/engine_binding.h"
#include "tests/analyser/reports/real_engine_run.h"
#include "tests/analyser/reports/report_world.h"

namespace {

using reports_test::DriverReports;
using reports_test::RealEngineRun;
using reports_test::RunProgram;

class RealEngineReport : public ::testing::Test {
protected:
    reports_test::ReportWorld world;
};

TEST_F(RealEngineReport, TopUrlsTotalsEqualTheDriversOnAGeneratedLog) {
    const std::string log = world.dir().str("access.log");
    ASSERT_TRUE(RunProgram({LOGGEN_PATH, "-n", "20000", "--days", "3", "-o", log},
                           world.dir().str("gen.out")));
    std::map<std::string, nlohmann::json> driver =
        DriverReports(log, world.dir().str(""), /*user_agents=*/false);
    const nlohmann::json& top_urls = driver["TopUrls"];
    ASSERT_FALSE(top_urls.is_null()) << "the driver printed no Top URLs";

    auto run = world.NewRun();
    auto report = EngineBinding::NewReport("TopUrls");
    report->InitRun(*run);
    {
        RealEngineRun engine({.user_agents = false});
        ASSERT_TRUE(engine.Analyse({log}));
        const ReportOutcome outcome = report->SaveAnalysisToDisk(reports_test::Context());
        ASSERT_TRUE(outcome.ok) << outcome.error;
    }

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

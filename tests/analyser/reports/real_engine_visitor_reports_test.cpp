// The referrer, search and error report classes against the real engine: a W3C log of a few
// visits is analysed in this process through the bound engine library, with the shipped search
// definitions handed over as a run hands them, and the documents the classes write hold what the
// log says.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analyser/common/i_engine.h"
#include "analyser/config/cls_search_objects.h"
#include "analyser/reports/engine_binding.h"
#include "tests/analyser/reports/report_world.h"

namespace {

namespace fs = std::filesystem;
using reports_test::LoadFile;
using reports_test::Text;

constexpr const char* kLog =
    "#Software: Microsoft Internet Information Services 6.0\n"
    "#Version: 1.0\n"
    "#Date: 2006-07-13 10:00:00\n"
    "#Fields: date time c-ip cs-method cs-uri-stem cs-uri-query sc-status sc-bytes "
    "cs(User-Agent) cs(Referer)\n"
    // A visit from a search for "foo bar", then a missing page and a failing script.
    "2006-07-13 10:00:00 192.0.2.1 GET /index.htm - 200 1000 Mozilla/5.0 "
    "https://www.google.com/search?q=foo+bar\n"
    "2006-07-13 10:00:05 192.0.2.1 GET /missing.htm - 404 0 Mozilla/5.0 "
    "http://www.example.com/index.htm\n"
    "2006-07-13 10:00:10 192.0.2.1 GET /cgi-bin/app.cgi - 500 0 Mozilla/5.0 -\n"
    // A visit whose referrers are none, a page of the site and an external page P.
    "2006-07-13 10:01:00 192.0.2.2 GET /a.htm - 200 100 Mozilla/5.0 -\n"
    "2006-07-13 10:01:10 192.0.2.2 GET /b.htm - 200 100 Mozilla/5.0 "
    "http://www.example.com/a.htm\n"
    "2006-07-13 10:01:20 192.0.2.2 GET /c.htm - 200 100 Mozilla/5.0 "
    "http://other.example/p.htm\n";

class RealEngineVisitorReports : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(EngineBinding::BindEngine(LV2DLL_LIBRARY_PATH, "UTC", error)) << error;
        IEngine& engine = Engine::Current();
        ASSERT_EQ(engine.Lv2_InitProgram(), 1);
        ASSERT_EQ(engine.Lv2_InitRun(), 1);
        (void)engine.FileTypes_Init();
        (void)engine.FileTypes_Add(".htm", 2, 0);
        (void)engine.FileTypes_Add(".cgi", 5, 1);
        (void)engine.SpecialPaths_Init();
        (void)engine.SetOption_String(static_cast<std::int32_t>(StringOptionId::SiteHostName),
                                      "www.example.com");
        for (std::int32_t index = 0; index <= 60; ++index)
            (void)engine.Reports_InitReport(index, index, 1);
        HandOverShippedSearchDefinitions(engine);
        const std::string log = world.dir().str("ex060713.log");
        ASSERT_TRUE(platform::write_file_atomic(log, kLog));
        ASSERT_EQ(engine.SuperLog2_SetLogSetsCount(1), 1);
        ASSERT_EQ(
            engine.SuperLog2_AddLog(0, log, static_cast<std::int64_t>(fs::file_size(log)), 0, 0),
            1);
        while (engine.SuperLog2_ProcessSomeLines(10000) == 1) {
        }
        (void)engine.Visitors_ExpireAll();
        run = world.NewRun();
    }
    void TearDown() override {
        IEngine& engine = Engine::Current();
        (void)engine.Lv2_UnInitRun();
        (void)engine.Lv2_UnInitProgram();
        Engine::SetCurrent(nullptr);
    }

    // The search definitions of data/config/Search.xml, providers first, as a run hands them.
    static void HandOverShippedSearchDefinitions(IEngine& engine) {
        ClsSearchObjects search;
        ASSERT_TRUE(search.LoadFrom(std::string(LV_REPORTS_CONFIG_DIR) + "/Search.xml"));
        search.EnsureOtherProviderExists();
        search.CorrelateEnginesAndProviders();
        std::map<std::int32_t, std::int32_t> provider_number;
        for (const auto& provider : search.Providers())
            provider_number[provider->Id] =
                engine.SearchProviders_Add(provider->ProviderName, provider->HomePageUrl);
        for (const auto& definition : search.Engines()) {
            const SearchEngineHandle handle = engine.SearchEngines_Add(
                provider_number[definition->ProviderId], definition->EngineName,
                definition->HomePageUrl, definition->ParsingMethod(), definition->PathPartIndex,
                definition->PathPrefix + "*");
            for (const std::string& host : definition->ServerNames)
                (void)engine.SearchEngine_AddHostName(handle, host);
            for (const std::string& variable : definition->QueryVariables)
                (void)engine.SearchEngine_AddVariableName(handle, variable);
        }
    }

    XMLUtils::XmlDocPtr Saved(const std::string& id) {
        auto report = EngineBinding::NewReport(id);
        report->InitRun(*run);
        const ReportOutcome outcome = report->SaveAnalysisToDisk();
        EXPECT_TRUE(outcome.ok) << outcome.error;
        return LoadFile(run->Path_XmlSubFolderWithSlash() + id + ".xml");
    }

    reports_test::ReportWorld world;
    std::unique_ptr<ClsRunSettings> run;
};

TEST_F(RealEngineVisitorReports, SearchPhraseAndTheSameTotalInAllSevenSearchReports) {
    const auto phrases = Saved("SearchPhrases");
    ASSERT_NE(phrases, nullptr);
    EXPECT_EQ(Text(phrases.get(), "/ReportInfo/Results/Result[1]"), "foo bar");
    const std::string total = Text(phrases.get(), "/ReportInfo/Totals/Hits");
    EXPECT_EQ(total, "1");
    // Each report reads its list once in a run, as the save pass does.
    std::map<std::string, XMLUtils::XmlDocPtr> docs;
    for (const char* id :
         {"SearchEngines", "SearchProviders", "SearchEnginesPerPhrase", "SearchProvidersPerPhrase",
          "SearchPhrasesPerEngine", "SearchPhrasesPerProvider"}) {
        docs[id] = Saved(id);
        ASSERT_NE(docs[id], nullptr) << id;
        EXPECT_EQ(Text(docs[id].get(), "/ReportInfo/Totals/Hits"), total) << id;
        EXPECT_EQ(Text(docs[id].get(), "/ReportInfo/Totals/ResultsCount"), "1") << id;
    }
    EXPECT_EQ(Text(docs["SearchEngines"].get(), "/ReportInfo/Results/Result/@Name"), "Google");
    xmlDoc* per_engine = docs["SearchPhrasesPerEngine"].get();
    EXPECT_EQ(Text(per_engine, "/ReportInfo/Results/Engine/@Name"), "Google");
    EXPECT_EQ(Text(per_engine, "/ReportInfo/Results/Engine/Phrase/@Index"), "1");
    EXPECT_EQ(Text(per_engine, "/ReportInfo/Results/Engine/Phrase"), "foo bar");
}

TEST_F(RealEngineVisitorReports, BadUrlsAndScriptErrorsOfTheFailedHits) {
    const auto bad_urls = Saved("BadUrls");
    ASSERT_NE(bad_urls, nullptr);
    EXPECT_EQ(Text(bad_urls.get(), "/ReportInfo/Results/Result[1]/Uri2/Raw"), "/missing.htm");
    EXPECT_EQ(Text(bad_urls.get(), "/ReportInfo/Results/Result[1]/Referrers/@Count"), "1");
    EXPECT_EQ(Text(bad_urls.get(), "/ReportInfo/Results/Result[1]/Referrers/Referrer/Uri2/Raw"),
              "http://www.example.com/index.htm");

    const auto script_errors = Saved("ScriptErrors");
    ASSERT_NE(script_errors, nullptr);
    EXPECT_EQ(Text(script_errors.get(), "/ReportInfo/Results/Result[1]/Uri2/Raw"),
              "/cgi-bin/app.cgi");
    EXPECT_EQ(Text(script_errors.get(), "/ReportInfo/Results/Result[1]/Details/Detail/@Code"),
              "500");
    EXPECT_EQ(Text(script_errors.get(), "/ReportInfo/Results/Result[1]/Details/Detail/Query/Raw"),
              "-");
}

TEST_F(RealEngineVisitorReports, AnExternalReferrerWithoutVisitIsNoRowButItsHitCounts) {
    const auto referrers = Saved("Referrers");
    ASSERT_NE(referrers, nullptr);
    EXPECT_EQ(Text(referrers.get(), "/ReportInfo/Totals/ResultsCount"), "2");
    EXPECT_EQ(Text(referrers.get(), "/ReportInfo/Results/Result[Uri2/Raw='-']/@Visits"), "1");
    EXPECT_EQ(Text(referrers.get(),
                   "/ReportInfo/Results/Result[Uri2/Raw='http://other.example/p.htm']/@Index"),
              "");
    // The search referrer, "-" and P; the site's own page is no referrer.
    EXPECT_EQ(Text(referrers.get(), "/ReportInfo/Totals/Hits"), "4");
}

}  // namespace

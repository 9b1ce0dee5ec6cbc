// The referrer, search and error report classes against the real engine: a W3C log of a few
// visits is analysed in this process through the bound engine library, with the shipped search
// definitions handed over as a run hands them, and the documents the classes write hold what the
// log says.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analyser/common/i_engine.h"
#include "analyser/common/services.h"
#include "analyser/config/cls_search_objects.h"
#include "analyser/logs/dns_cache_file.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/reports/engine_binding.h"
#include "tests/analyser/reports/report_world.h"

namespace {

namespace fs = std::filesystem;
using reports_test::LoadFile;
using reports_test::Text;

// Two addresses make three hits each, ten seconds apart or less, so the log holds two visits and
// six hits. Spaces separate the fields, which is why the user agent is one word here, and "-"
// stands for an empty field.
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

// One hit of a visitor in the combined log format.
std::string CombinedLine(const std::string& address, const std::string& agent) {
    // The time, page, status and referrer are the same in every line, so two lines differ only by
    // address and agent. The "-" before the agent is the referrer field.
    return address + " - - [13/Jul/2006:10:00:00 +0000] \"GET /a.htm HTTP/1.1\" 200 100 \"-\" \"" +
           agent + "\"\n";
}

// Each test binds and starts the engine in SetUp, reads its log with Analyse, and then checks the
// documents that Saved returns. The world supplies the directory and the run, and TearDown ends
// the engine's state so that the next test starts afresh.
class RealEngineVisitorReports : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(EngineBinding::BindEngine(LV2DLL_LIBRARY_PATH, "UTC", error)) << error;
        IEngine& engine = Engine::Current();
        // The program is initialised before the run, and both come before the file types, options,
        // reports and search definitions, which are settings for this run.
        ASSERT_EQ(engine.Lv2_InitProgram(), 1);
        ASSERT_EQ(engine.Lv2_InitRun(), 1);
        (void)engine.FileTypes_Init();
        (void)engine.FileTypes_Add(".htm", 2, 0);
        (void)engine.FileTypes_Add(".cgi", 5, 1);
        (void)engine.SpecialPaths_Init();
        (void)engine.SetOption_String(static_cast<std::int32_t>(StringOptionId::SiteHostName),
                                      "www.example.com");
        // Both ends are included, so 61 reports are initialised, each index being passed for the
        // first two arguments. Report 53, whose option a later test sets, lies in this range.
        for (std::int32_t index = 0; index <= 60; ++index)
            (void)engine.Reports_InitReport(index, index, 1);
        HandOverShippedSearchDefinitions(engine);
        run = world.NewRun();
    }

    // Reads a log through the engine and closes every visit.
    void Analyse(const std::string& name, const std::string& text) {
        // The log must be on disk before it is added, because its size is read from the file and
        // fs::file_size throws if there is none. A failed assertion returns from this helper
        // alone, not from the test that called it.
        IEngine& engine = Engine::Current();
        const std::string log = world.dir().str(name);
        ASSERT_TRUE(platform::write_file_atomic(log, text));
        ASSERT_EQ(engine.SuperLog2_SetLogSetsCount(1), 1);
        ASSERT_EQ(
            engine.SuperLog2_AddLog(0, log, static_cast<std::int64_t>(fs::file_size(log)), 0, 0),
            1);
        // The body is empty because the call in the condition does the work, up to 10000 lines at
        // a time. Any answer other than 1 ends the loop. The visits still open after the last line
        // are then expired, so that the reports can count them.
        while (engine.SuperLog2_ProcessSomeLines(10000) == 1) {
        }
        (void)engine.Visitors_ExpireAll();
    }

    // The shutdown runs in the reverse order of SetUp: first the run, then the program. The engine
    // service is cleared last, since the calls before it still go through the engine.
    void TearDown() override {
        IEngine& engine = Engine::Current();
        (void)engine.Lv2_UnInitRun();
        (void)engine.Lv2_UnInitProgram();
        Services::Replace(&Services::engine, nullptr);
    }

    // The search definitions of data/config/Search.xml, providers first, as a run hands them.
    static void HandOverShippedSearchDefinitions(IEngine& engine) {
        // The provider added by EnsureOtherProviderExists has to be in the list before engines and
        // providers are correlated, and both steps come before anything is handed to the engine.
        ClsSearchObjects search;
        ASSERT_TRUE(search.LoadFrom(std::string(LV_REPORTS_CONFIG_DIR) + "/Search.xml"));
        search.EnsureOtherProviderExists();
        search.CorrelateEnginesAndProviders();
        // Maps a provider's Id in the configuration to the number the engine returned for it. The
        // engines name their provider by Id, so this must be filled before the loop over them.
        std::map<std::int32_t, std::int32_t> provider_number;
        for (const auto& provider : search.Providers())
            provider_number[provider->Id] =
                engine.SearchProviders_Add(provider->ProviderName, provider->HomePageUrl);
        for (const auto& definition : search.Engines()) {
            // The handle ties the host and variable names added below to this definition. The path
            // prefix becomes a pattern: "/search" is passed as "/search*", and an empty prefix as
            // "*".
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

    // The id both selects the report class and names the file that is read back. A failed save is
    // recorded without stopping here, so callers check the returned document for null before they
    // use it. The caller owns that document.
    XMLUtils::XmlDocPtr Saved(const std::string& id) {
        auto report = EngineBinding::NewReport(id);
        report->InitRun(*run);
        const ReportOutcome outcome = report->SaveAnalysisToDisk(reports_test::Context());
        EXPECT_TRUE(outcome.ok) << outcome.error;
        return LoadFile(run->Path_XmlSubFolderWithSlash() + id + ".xml");
    }

    reports_test::ReportWorld world;
    std::unique_ptr<ClsRunSettings> run;
};

// Just one hit of the log comes from a search, so all seven reports must show a total of 1,
// however they group it.
TEST_F(RealEngineVisitorReports, SearchPhraseAndTheSameTotalInAllSevenSearchReports) {
    Analyse("ex060713.log", kLog);
    const auto phrases = Saved("SearchPhrases");
    ASSERT_NE(phrases, nullptr);
    // The "+" in the logged query q=foo+bar is decoded to a space.
    EXPECT_EQ(Text(phrases.get(), "/ReportInfo/Results/Result[1]"), "foo bar");
    // Kept as text, so the totals of the other six reports can be compared with it directly.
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
    // A borrowed pointer: the map still owns the document and keeps it alive to the end of the
    // test.
    xmlDoc* per_engine = docs["SearchPhrasesPerEngine"].get();
    EXPECT_EQ(Text(per_engine, "/ReportInfo/Results/Engine/@Name"), "Google");
    EXPECT_EQ(Text(per_engine, "/ReportInfo/Results/Engine/Phrase/@Index"), "1");
    EXPECT_EQ(Text(per_engine, "/ReportInfo/Results/Engine/Phrase"), "foo bar");
}

TEST_F(RealEngineVisitorReports, BadUrlsAndScriptErrorsOfTheFailedHits) {
    Analyse("ex060713.log", kLog);
    // The 404 hit is the only one for a missing page, so it is the first result, and the page it
    // was requested from is its single referrer.
    const auto bad_urls = Saved("BadUrls");
    ASSERT_NE(bad_urls, nullptr);
    EXPECT_EQ(Text(bad_urls.get(), "/ReportInfo/Results/Result[1]/Uri2/Raw"), "/missing.htm");
    EXPECT_EQ(Text(bad_urls.get(), "/ReportInfo/Results/Result[1]/Referrers/@Count"), "1");
    EXPECT_EQ(Text(bad_urls.get(), "/ReportInfo/Results/Result[1]/Referrers/Referrer/Uri2/Raw"),
              "http://www.example.com/index.htm");

    // The script's hit failed with 500 and had no query, which the report keeps as the logged "-".
    const auto script_errors = Saved("ScriptErrors");
    ASSERT_NE(script_errors, nullptr);
    EXPECT_EQ(Text(script_errors.get(), "/ReportInfo/Results/Result[1]/Uri2/Raw"),
              "/cgi-bin/app.cgi");
    EXPECT_EQ(Text(script_errors.get(), "/ReportInfo/Results/Result[1]/Details/Detail/@Code"),
              "500");
    EXPECT_EQ(Text(script_errors.get(), "/ReportInfo/Results/Result[1]/Details/Detail/Query/Raw"),
              "-");
}

// The six hits name these referrers: the search page once, "-" twice, P once and the site's own
// pages twice. Leaving out the site's pages gives 1 + 2 + 1 = 4 hits. Only the search page and "-"
// began a visit, which gives the two rows.
TEST_F(RealEngineVisitorReports, AnExternalReferrerWithoutVisitIsNoRowButItsHitCounts) {
    Analyse("ex060713.log", kLog);
    const auto referrers = Saved("Referrers");
    ASSERT_NE(referrers, nullptr);
    EXPECT_EQ(Text(referrers.get(), "/ReportInfo/Totals/ResultsCount"), "2");
    // The first visitor also has a hit with "-", but that visit began at the search page, so only
    // the second visitor's visit counts here.
    EXPECT_EQ(Text(referrers.get(), "/ReportInfo/Results/Result[Uri2/Raw='-']/@Visits"), "1");
    // The empty text shows that no row matches P.
    EXPECT_EQ(Text(referrers.get(),
                   "/ReportInfo/Results/Result[Uri2/Raw='http://other.example/p.htm']/@Index"),
              "");
    // The search referrer, "-" and P; the site's own page is no referrer.
    EXPECT_EQ(Text(referrers.get(), "/ReportInfo/Totals/Hits"), "4");
}

TEST_F(RealEngineVisitorReports, VisitorNamesComeFromTheReverseDnsCache) {
    IEngine& engine = Engine::Current();
    (void)engine.Dns2_InitApp();
    // An unreadable file gives an empty string; the loop then adds nothing, and the check for the
    // cached name fails.
    const std::string cache =
        platform::read_file(reports_test::TestData("reports/config/DnsCache.CSV")).value_or("");
    std::size_t start = 0;
    while (start < cache.size()) {
        // Without a further newline find returns npos, the largest size, so the minimum is the end
        // of the text. For "a\nb" the lines are 0 to 1 and 2 to 3; start then becomes 4 and the
        // loop ends. Lines that ParseLine gives no entry for are skipped.
        const std::size_t end = std::min(cache.find('\n', start), cache.size());
        if (const auto entry = DnsCacheFile::ParseLine(cache.substr(start, end - start)))
            (void)engine.Dns2_AddToCache(entry->address, entry->host, entry->expiry,
                                         kDnsEntrySaved);
        start = end + 1;
    }
    // The cache is filled before the log is read, so the names are there when the engine meets the
    // addresses. Three addresses with one hit each make three visits.
    Analyse("access.log", CombinedLine("192.0.2.10", "Agent/1.0") +
                              CombinedLine("198.51.100.7", "Agent/1.0") +
                              CombinedLine("203.0.113.5", "Agent/1.0"));
    const auto doc = Saved("VisitorDnsNames");
    ASSERT_NE(doc, nullptr);
    // A cached name names its visitors; an address cached without a name, and one that the run
    // did not resolve (lookups off: the engine caches it as "-" for the run), share the row "-".
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/ResultsCount"), "2");
    const struct {
        const char* name;
        const char* visits;
    } rows[] = {{"crawl-1.search.example.net", "1"}, {"-", "2"}};
    for (const auto& row : rows)
        EXPECT_EQ(Text(doc.get(), ("/ReportInfo/Results/Result[@DnsName='" + std::string(row.name) +
                                   "']/@Visits")
                                      .c_str()),
                  row.visits)
            << row.name;
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/Visits"), "3");
}

// The expected figures are text because they are compared with the text of the document. The size
// of rows is also the expected ResultsCount, so an unexpected extra row fails the test too.
struct ClrCase {
    bool all_brands;
    std::map<std::string, std::string> rows;  // version -> BrowsersCount
    std::string browsers, all, msie;
};

// Takes over the engine's setup and teardown and the helpers, and adds the parameter that GetParam
// returns.
class RealEngineNetClr : public RealEngineVisitorReports,
                         public ::testing::WithParamInterface<ClrCase> {};

TEST_P(RealEngineNetClr, ExaminedBrowsersAndVersions) {
    const ClrCase& c = GetParam();
    IEngine& engine = Engine::Current();
    // The user agent definitions are loaded before the log is analysed, since the counts depend on
    // which browser each agent is recognised as.
    ASSERT_TRUE(
        EngineBinding::LoadUserAgents(std::string(LV_REPORTS_CONFIG_DIR) + "/UserAgents.XML")
            .loaded);
    (void)engine.Report_SetOption_Long(53, c.all_brands ? 1 : 0);
    // The choice goes to the engine's report option and to the run's options alike, both before
    // the analysis and the report.
    run->RunOptions().NetClrAllBrands = c.all_brands;
    Analyse(
        "access.log",
        CombinedLine("192.0.2.1",
                     "Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US; rv:1.8.1) "
                     "Gecko/20061010 Firefox/2.0 (.NET CLR 2.0.50727)") +
            CombinedLine("192.0.2.2",
                         "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; .NET CLR "
                         "1.1.4322)") +
            CombinedLine("192.0.2.3", "Mozilla/4.0 (compatible; MSIE 6.0; .NET CLR x; rv 3.5)"));
    // The agents are Firefox with 2.0.50727, MSIE with 1.1.4322, and MSIE with "x" in place of a
    // version, which is counted under "None".
    const auto doc = Saved("NetClrSupport");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Settings/AllBrands"), c.all_brands ? "True" : "False");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/ResultsCount"), std::to_string(c.rows.size()));
    for (const auto& [version, count] : c.rows)
        EXPECT_EQ(
            Text(doc.get(),
                 ("/ReportInfo/Results/Result[@Brand='" + version + "']/@BrowsersCount").c_str()),
            count)
            << version;
    // With all brands off the two MSIE browsers are examined; with it on Firefox makes three. The
    // other two totals stay at 3 and 2 in both cases.
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/BrowsersCount"), c.browsers);
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/AllBrandsCount"), c.all);
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/MsieCount"), c.msie);
}

// The last argument names the cases, so they are listed with the endings "Off" and "On" instead of
// 0 and 1.
INSTANTIATE_TEST_SUITE_P(
    AllBrands, RealEngineNetClr,
    ::testing::Values(
        // Firefox's version adds only to the browsers of all brands.
        ClrCase{false, {{"1.1.4322", "1"}, {"None", "1"}}, "2", "3", "2"},
        ClrCase{true, {{"1.1.4322", "1"}, {"None", "1"}, {"2.0.50727", "1"}}, "3", "3", "2"}),
    [](const auto& info) { return std::string(info.param.all_brands ? "On" : "Off"); });

}  // namespace

// The user-agent and search reports end to end through the C interface: the shipped tables
// handed over as the analyser does, a small log read, and every kind of result record read back.
#include <gtest/gtest.h>

#include <string>

#include "classify_config_sink.h"
#include "lv2dll.h"
#include "platform/bstr.h"
#include "reports_run.h"
#include "test_files.h"

namespace {

using lv2::classify::testing::config_file;

// Runs a four-line log against the classification tables and reads the reports back row by row.
// The fixture writes the log, and run starts a run, loads the tables, opens the report slots and
// only then reads. Each test then opens a result list with an InitResults call and steps through
// it until more is 0, passing the strings through take, which copies and frees them. The tests
// close the run themselves with Lv2_UnInitRun.
std::string take(BSTR b) {
    std::string s = b ? std::string(platform::bstr_view(b)) : std::string("<null>");
    Lv2_FreeBstr(b);
    return s;
}

// The .NET CLR part of this agent is what gives the CLR version report its single row, 1.1.4322.
// The other two agents have no such part.
const char* const kIe6 = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; .NET CLR 1.1.4322)";
const char* const kFirefox =
    "Mozilla/5.0 (X11; Linux x86_64; rv:133.0) Gecko/20100101 Firefox/133.0";
const char* const kGooglebot =
    "Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)";

// The date, status 200 and size 100 are fixed, so lines differ only in what the reports group by.
// The time is given as hh:mm:ss, and a referrer of "-" stands for none.
std::string line(const char* ip, const char* time, const char* url, const char* referrer,
                 const char* agent) {
    return std::string(ip) + " - - [01/Mar/2024:" + time + " +0000] \"GET " + url +
           " HTTP/1.1\" 200 100 \"" + referrer + "\" \"" + agent + "\"\n";
}

class ClassifyCInterface : public ::testing::Test {
protected:
    // The first two lines come from one address ten seconds apart and form one visit, so four
    // lines make three visits. Their searches differ in the Google host and in letter case, yet
    // must be grouped as one engine and one phrase. The last line has no referrer and adds a visit
    // but no search.
    void SetUp() override {
        log_ = dir_.write("a.log", line("1.1.1.1", "10:00:00", "/index.html",
                                        "https://www.google.com/search?q=Blue+Shoes", kIe6) +
                                       line("1.1.1.1", "10:00:10", "/a.html",
                                            "https://www.google.de/search?q=blue+shoes", kIe6) +
                                       line("2.2.2.2", "10:01:00", "/b.html",
                                            "https://www.bing.com/search?q=red+hats", kFirefox) +
                                       line("3.3.3.3", "10:02:00", "/robots.txt", "-", kGooglebot));
    }

    // The analyser's order: operating systems and search definitions, the given report slots,
    // then the user-agent tests.
    void run(std::initializer_list<int32_t> slots) {
        reports_test::start_run();
        auto& sink = lv2drive::engine_sink();
        ASSERT_TRUE(lv2drive::load_operating_systems(config_file("OperatingSystems.XML"), sink).loaded);
        ASSERT_TRUE(lv2drive::load_search(config_file("Search.xml"), sink).loaded);
        // The same number serves as report and as slot. A failed ASSERT here leaves only run, and
        // the calling test carries on.
        for (int32_t s : slots) ASSERT_EQ(Reports_InitReport(s, s, 1), 1);
        ASSERT_TRUE(lv2drive::load_user_agents(config_file("UserAgents.XML"), sink).loaded);
        reports_test::read_logs({log_});
    }
    engine_test::TempDir dir_;
    std::string log_;
};

TEST_F(ClassifyCInterface, UserAgentReports) {
    run({LV2_REPORT_USER_AGENT_CATEGORIES, LV2_REPORT_USER_AGENT_DETAIL,
         LV2_REPORT_UNRECOGNIZED_USER_AGENTS, LV2_REPORT_BROWSERS_BY_BRAND,
         LV2_REPORT_ALL_BROWSER_VERSIONS, LV2_REPORT_INTERNET_EXPLORER_VERSIONS,
         LV2_REPORT_FIREFOX_VERSIONS, LV2_REPORT_MOZILLA_VERSIONS, LV2_REPORT_GECKO_VERSIONS,
         LV2_REPORT_KHTML_VERSIONS, LV2_REPORT_OPERA_VERSIONS, LV2_REPORT_NET_CLR_SUPPORT,
         LV2_REPORT_OPERATING_SYSTEM_FAMILIES, LV2_REPORT_OPERATING_SYSTEMS_DETAIL});
    int32_t more = -1;

    EXPECT_EQ(ReportUserAgentCategories_InitResults(), 1);
    Lv2UserAgentCategoryRow cat{};
    ReportUserAgentCategories_NextResult(&cat, &more);
    ASSERT_EQ(more, 1);
    EXPECT_EQ(take(cat.singular), "Browser");
    EXPECT_EQ(take(cat.plural), "Browsers");
    EXPECT_EQ(cat.category, 3);
    // Counts come as currency values, 10000 for each visit, so the two browser visits read 20000.
    // The braces make a copy, and EXPECT_EQ then refers to that and not to the record's field.
    EXPECT_EQ(Lv2Currency{cat.visits}, 20000);
    ReportUserAgentCategories_NextResult(&cat, &more);
    ASSERT_EQ(more, 1);
    EXPECT_EQ(take(cat.singular), "Search Engine");
    // Not compared, but the string still has to be freed.
    take(cat.plural);
    // The call after the last row sets more to 0 and clears the record, so no string is left over
    // to free.
    ReportUserAgentCategories_NextResult(&cat, &more);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(cat.singular, nullptr);
    EXPECT_EQ(Lv2Currency{cat.visits}, 0);
    EXPECT_EQ(ReportsUserAgents_TotalVisits(), 30000);

    // Equal counts: the lower brand first.
    EXPECT_EQ(ReportBrowsersByBrand_InitResults(), 1);
    Lv2BrowserBrandRow brand{};
    ReportBrowsersByBrand_NextResult(&brand, &more);
    EXPECT_EQ(take(brand.name), "Microsoft Internet Explorer");
    EXPECT_EQ(brand.brand, 2);
    ReportBrowsersByBrand_NextResult(&brand, &more);
    EXPECT_EQ(take(brand.name), "Firefox");
    ReportBrowsersByBrand_NextResult(&brand, &more);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(ReportBrowsersByBrand_Totals(), 20000);

    EXPECT_EQ(ReportBrandVersions_InitResults(LV2_VERSIONS_ALL_BRANDS), 1);
    Lv2BrandVersionRow v{};
    ReportBrandVersions_NextResult(&v, &more);
    // Here Firefox comes before MSIE although its brand number is higher, 3 against 2. Equal
    // counts don't fall back on the brand as they do in the list above.
    EXPECT_EQ(take(v.text), "Firefox 133.0");
    EXPECT_EQ(v.brand, 3);
    ReportBrandVersions_NextResult(&v, &more);
    EXPECT_EQ(take(v.text), "MSIE 6.0");
    EXPECT_EQ(Lv2Currency{v.visits}, 10000);
    ReportBrandVersions_NextResult(&v, &more);
    EXPECT_EQ(more, 0);
    // Read this total once for each opened list. Every call scales the stored number by 10000: two
    // visits give 20000, and a repeated call gives 200000000.
    EXPECT_EQ(ReportBrandVersions_Totals(), 20000);
    EXPECT_EQ(ReportBrandVersions_Totals(), 200000000);  // converted in place again

    // The kind given here decides what the shared NextResult and Totals functions work on, so
    // another list has to be opened before its rows are read.
    EXPECT_EQ(ReportBrandVersions_InitResults(LV2_VERSIONS_NET_CLR), 1);
    ReportBrandVersions_NextResult(&v, &more);
    EXPECT_EQ(take(v.text), "1.1.4322");
    EXPECT_EQ(ReportBrandVersions_Totals(), 10000);
    // The base for a share: both browser visits count here, while only one of them, from MSIE,
    // names a CLR version.
    EXPECT_EQ(ReportNetClrSupport_AllBrandsTotals(), 20000);
    EXPECT_EQ(ReportNetClrSupport_MsieTotals(), 10000);

    EXPECT_EQ(ReportBrandVersions_InitResults(LV2_VERSIONS_OS_FAMILY), 1);
    EXPECT_EQ(ReportBrandVersions_Totals(), 20000);
    EXPECT_EQ(ReportBrandVersions_InitResults(LV2_VERSIONS_COUNT), 0);

    EXPECT_EQ(ReportUserAgentDetail_InitResults(), 1);
    Lv2UserAgentRow ua{};
    int rows = 0;
    for (ReportUserAgentDetail_NextResult(&ua, &more); more == 1;
         ReportUserAgentDetail_NextResult(&ua, &more)) {
        take(ua.text);
        ++rows;
    }
    // Three different agents in four lines, as the first one appears twice.
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(ReportUnrecognizedUserAgents_InitResults(), 0);
    Lv2_UnInitRun();
}

// Every record shape of the search reports, read back after one run.
TEST_F(ClassifyCInterface, SearchReportsEveryRecordShape) {
    run({LV2_REPORT_SEARCH_PHRASES, LV2_REPORT_SEARCH_ENGINES_PER_PHRASE,
         LV2_REPORT_SEARCH_PROVIDERS_PER_PHRASE, LV2_REPORT_SEARCH_ENGINES,
         LV2_REPORT_SEARCH_PHRASES_PER_ENGINE, LV2_REPORT_SEARCH_PROVIDERS,
         LV2_REPORT_SEARCH_PHRASES_PER_PROVIDER});
    int32_t more = -1;
    EXPECT_EQ(ReportSearchPhrases_InitResults(), 1);
    // These two calls open everything read below: the per-phrase and per-engine lists are stepped
    // through without an InitResults of their own.
    EXPECT_EQ(ReportSearchEngines_InitResults(), 1);

    Lv2SearchPhraseRow p{};
    ReportSearchPhrases_NextResult(&p, &more);
    // The phrase keeps the spelling met first, "Blue Shoes", and the later "blue shoes" only adds
    // its hit.
    EXPECT_EQ(take(p.phrase), "Blue Shoes");
    EXPECT_EQ(Lv2Currency{p.hits}, 20000);
    ReportSearchPhrases_NextResult(&p, &more);
    EXPECT_EQ(take(p.phrase), "red hats");
    ReportSearchPhrases_NextResult(&p, &more);
    EXPECT_EQ(more, 0);
    // The totals reuse the row record with a null phrase, so only the numbers count: three
    // searches, 30000.
    ReportSearchPhrases_Totals(&p);
    EXPECT_EQ(p.phrase, nullptr);
    EXPECT_EQ(Lv2Currency{p.hits}, 30000);

    Lv2SearchEngineRow e{};
    ReportSearchEngines_NextResult(&e, &more);
    EXPECT_EQ(take(e.name), "Google");
    take(e.home);
    EXPECT_EQ(Lv2Currency{e.hits}, 20000);
    ReportSearchEngines_NextResult(&e, &more);
    EXPECT_EQ(take(e.name), "Bing");
    take(e.home);

    Lv2SearchPhraseOuterRow outer{};
    // Two nested steps: the outer call moves to a phrase, and the inner one then walks that
    // phrase's engines until more is 0. The count is 1 because both Google hosts are one engine.
    ReportSearchEnginesPerPhrase_NextPhrase(&outer, &more);
    EXPECT_EQ(take(outer.phrase), "Blue Shoes");
    EXPECT_EQ(outer.count, 1);
    Lv2SearchNamedRow inner{};
    ReportSearchEnginesPerPhrase_NextEngine(&inner, &more);
    EXPECT_EQ(take(inner.name), "Google");
    take(inner.home);
    EXPECT_EQ(Lv2Currency{inner.hits}, 20000);
    ReportSearchEnginesPerPhrase_NextEngine(&inner, &more);
    EXPECT_EQ(more, 0);

    // Providers without a home page are sent with "-"; "Other" is always there.
    bool other = false;
    Lv2SearchNamedRow prov{};
    for (ReportSearchProviders_NextResult(&prov, &more); more == 1;
         ReportSearchProviders_NextResult(&prov, &more)) {
        std::string name = take(prov.name), home = take(prov.home);
        if (name == "Other") other = home == "-";
    }
    EXPECT_TRUE(other);

    Lv2SearchNamedOuterRow byEngine{};
    ReportSearchPhrasesPerEngine_NextEngine(&byEngine, &more);
    EXPECT_EQ(take(byEngine.name), "Google");
    take(byEngine.home);
    // Counts distinct phrases, not searches: one phrase here, with two hits.
    EXPECT_EQ(byEngine.count, 1);
    ReportSearchPhrasesPerEngine_NextPhrase(&p, &more);
    EXPECT_EQ(take(p.phrase), "Blue Shoes");
    EXPECT_EQ(Lv2Currency{p.hits}, 20000);
    Lv2_UnInitRun();
}

}  // namespace

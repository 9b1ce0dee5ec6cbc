// User-agent classification: the shipped tables against real user agents, the first-match rules,
// the accumulator of the user-agent reports, and classification that does not depend on which
// reports were chosen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classify/user_agent_reports.h"
#include "classify_config_sink.h"
#include "engine.h"
#include "reports/report_slots.h"
#include "wildcard.h"

namespace lv2::classify {
namespace {

using testing::TablesSink;

// The shipped UserAgents.XML and OperatingSystems.XML must classify every agent of the table
// as the table says (the same table the configuration check runs through its own matcher).
TEST(ClassifyUserAgents, ShippedTablesAgreeWithTheTableOfRealAgents) {
    AgentTests tests;
    OsRules os;
    TablesSink sink;
    sink.tests = &tests;
    sink.os = &os;
    ASSERT_TRUE(lv2drive::load_user_agents(testing::config_file("UserAgents.XML"), sink).loaded);
    ASSERT_TRUE(lv2drive::load_operating_systems(testing::config_file("OperatingSystems.XML"), sink)
                    .loaded);
    // These lower limits catch a file that loads but yields few rows, before the comparison with
    // the table starts.
    ASSERT_GT(tests.category_test_count(), 50u);
    ASSERT_GT(tests.browser_test_count(), 10u);

    auto rows = testing::read_table(testing::config_table("user_agents.tsv"));
    ASSERT_GE(rows.size(), 40u);
    // Record which categories and brands the table reaches. The loops at the end demand each of
    // them at least once, so adding a category or brand also needs a row in user_agents.tsv.
    bool categories[LV2_CATEGORY_COUNT] = {};
    bool brands[LV2_BRAND_COUNT] = {};
    for (const auto& row : rows) {
        SCOPED_TRACE("user_agents.tsv line " + std::to_string(row.line) + ": " + row.cells[0]);
        // Two cells are the agent and its category; six add brand, version, operating system
        // family and detail. The short form ends its checks after the category.
        ASSERT_TRUE(row.cells.size() == 2 || row.cells.size() == 6);
        AgentClass c = tests.classify(row.cells[0]);
        EXPECT_EQ(c.category, std::stoi(row.cells[1]));
        // An unexpected number has already failed the comparison above; the range check merely
        // keeps it from writing outside the array.
        if (c.category >= 0 && c.category < LV2_CATEGORY_COUNT) categories[c.category] = true;
        if (row.cells.size() == 2) continue;
        EXPECT_EQ(c.brand, std::stoi(row.cells[2]));
        EXPECT_EQ(c.version, row.cells[3]);
        if (c.brand >= 0 && c.brand < LV2_BRAND_COUNT) brands[c.brand] = true;
        // No matching rule is a normal outcome, and the table writes it as "Other" in both
        // columns.
        const OsRules::Rule* rule = os.match(row.cells[0]);
        EXPECT_EQ(rule ? rule->family : "Other", row.cells[4]);
        EXPECT_EQ(rule ? rule->detail : "Other", row.cells[5]);
    }
    for (int i = 0; i < LV2_CATEGORY_COUNT; ++i) EXPECT_TRUE(categories[i]) << "category " << i;
    for (int i = 0; i < LV2_BRAND_COUNT; ++i) EXPECT_TRUE(brands[i]) << "brand " << i;
}

TEST(ClassifyUserAgents, FirstMatchRulesAndLimits) {
    AgentTests tests;
    // The order of adding decides: the Googlebot text contains both "bot" and "mozilla" and must
    // come out as 6, the search engine category, because that test was added first.
    tests.add_category_test(LV2_CATEGORY_SEARCH_ENGINE, "*bot*");
    tests.add_category_test(LV2_CATEGORY_BROWSER, "*MOZILLA*");  // kept in lower case
    tests.add_browser_test(LV2_BRAND_MSIE, "*msie*", "MSIE");
    tests.add_browser_test(LV2_BRAND_FIREFOX, "*firefox*", "firefox/");

    struct Case {
        // An empty text is category 0, whereas a text that no category test matches is category 1.
        // Brand 0 means that no browser test matched.
        std::string text;
        std::int32_t category, brand;
        std::string version;
    };
    // With 12 characters before it and 300 in it, the tail pushes "bot" well past position 255.
    // Were the word seen, the category would be 6 instead of 3.
    const std::string long_tail(300, 'x');
    const Case cases[] = {
        {"", 0, 0, ""},
        {"curl/8.5.0", 1, 0, ""},
        {"Mozilla/5.0 (compatible; Googlebot/2.1)", 6, 0, ""},
        {"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; .NET CLR 1.1.4322)", 3, 2, "6.0"},
        {"Mozilla/5.0 (X11; Linux x86_64; rv:133.0) Gecko/20100101 Firefox/133.0", 3, 3, "133.0"},
        {"Mozilla/5.0 Firefox/", 3, 3, ""},          // marker without a digit after it
        {"Mozilla/5.0 (Unknown engine)", 3, 0, ""},  // a browser no browser test knows
        // Only the first 255 characters are classified: "bot" beyond them is not seen.
        {"Mozilla/5.0 " + long_tail + " bot", 3, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        AgentClass got = tests.classify(c.text);
        EXPECT_EQ(got.category, c.category);
        EXPECT_EQ(got.brand, c.brand);
        EXPECT_EQ(got.version, c.version);
    }
}

// The fast form of star-only patterns must answer exactly as the general matcher: every pattern
// of stars and the letters a, b over every text of up to six such letters.
TEST(ClassifyUserAgents, StarPatternsAgreeWithTheGeneralMatcher) {
    // Every text of length n is extended by one letter and appended to the list being walked,
    // which gives 1 + 2 + 4 + ... + 64 = 127 texts. The loops use an index because push_back may
    // move the elements.
    std::vector<std::string> texts{""};
    for (std::size_t i = 0; i < texts.size() && texts[i].size() < 6; ++i)
        for (char c : {'a', 'b'}) texts.push_back(texts[i] + c);
    // The same growth with three characters and up to length 5 gives 364 patterns.
    std::vector<std::string> patterns{""};
    for (std::size_t i = 0; i < patterns.size() && patterns[i].size() < 5; ++i)
        for (char c : {'a', 'b', '*'}) patterns.push_back(patterns[i] + c);
    // A character set and an escaped bracket are more than stars and letters. The class has to
    // answer for such patterns as well, so they go through the same comparison.
    patterns.push_back("*wap[/ 0-9]*");
    patterns.push_back("links \\(*");
    int checked = 0;
    for (const std::string& p : patterns) {
        AgentPattern fast(p);
        for (const std::string& t : texts) {
            ASSERT_EQ(fast.matches(t), wildcard_match(p, t))
                << "pattern '" << p << "' text '" << t << "'";
            ++checked;
        }
    }
    // The full run makes 366 patterns times 127 texts, 46482 comparisons. The limit catches a
    // change to the loops above that would leave most of them out.
    EXPECT_GT(checked, 20000);
    EXPECT_TRUE(AgentPattern("*wap[/ 0-9]*").matches("nokia wap/2.0"));
}

TEST(ClassifyUserAgents, VersionAfterMarker) {
    // The blank after the marker is skipped, letters inside the version are kept, and the
    // semicolon ends it.
    EXPECT_EQ(version_after("msie 10.0b; windows", "msie"), "10.0b");
    EXPECT_EQ(version_after("x chrome/131.0.6778.85 safari", "chrome/"), "131.0.6778.85");
    // The marker chooses the number: "version/" passes over the 9.80 that stands earlier in the
    // text.
    EXPECT_EQ(version_after("opera/9.80 version/12.16", "version/"), "12.16");
    EXPECT_EQ(version_after("no marker here", "msie"), "");
    // An empty marker gives no version instead of matching at the start; rows without a marker
    // depend on this.
    EXPECT_EQ(version_after("anything 1.0", ""), "");
    // The 200 digits are cut to the limit, not rejected.
    EXPECT_EQ(version_after("msie " + std::string(200, '9'), "msie").size(), kVersionChars);
}

TEST(ClassifyUserAgents, BuiltInOperatingSystemRulesKeepTheirOrder) {
    OsRules os;
    EXPECT_FALSE(os.exists());
    EXPECT_EQ(os.init_default(), 14);
    // Both texts contain "Windows NT", and only the first has "5.1". A broader rule placed ahead
    // of the one for Windows XP would take this text too, so the order of the built-in list has to
    // stay.
    const OsRules::Rule* xp = os.match("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)");
    ASSERT_NE(xp, nullptr);
    EXPECT_EQ(xp->detail, "Windows XP");
    const OsRules::Rule* nt = os.match("Mozilla/4.0 (compatible; MSIE 5.0; Windows NT 4.0)");
    ASSERT_NE(nt, nullptr);
    EXPECT_EQ(nt->detail, "Windows NT");
    EXPECT_EQ(os.match("Lynx/2.9.0"), nullptr);
    // Starting a new list drops the built-in rules, yet the table still counts as existing. An
    // empty list is therefore different from one that was never set up.
    os.init();
    EXPECT_TRUE(os.exists());
    EXPECT_EQ(os.size(), 0u);
    // The family name is far over the limit and must be shortened, while the rule itself is still
    // accepted.
    EXPECT_EQ(os.add("Android", std::string(200, 'F'), "Android"), 1);
    EXPECT_EQ(os.match("Linux; Android 14")->family.size(), kOsNameChars);
}

// Drives the user-agent family as the dispatcher does, for the visits of one agent text each.
class UserAgentFamilyTest : public ::testing::Test {
protected:
    void SetUp() override { family_.init_all(); }
    void TearDown() override { family_.uninit_all(); }
    UserAgentFamily& family() { return family_; }
    // The slot's flag is set first, so on_enable runs with the slot already marked as enabled.
    void enable(std::initializer_list<std::int32_t> indexes) {
        for (std::int32_t i : indexes) {
            slots_.slot(i).enabled = 1;
            family().on_enable(i);
        }
    }
    // Counts the same visitor the given number of times, each adding one visit.
    void visit(const std::string& agent, int times = 1) {
        Visitor v;
        v.user_agent.text = agent;
        for (int i = 0; i < times; ++i) family().count_visit(v);
    }
    // Looks up with find, so asking for an absent row gives 0 and does not create it. Brand
    // numbers and the LV2_VERSIONS_ constants index the same array, so either can be passed as the
    // kind. The family must already have its tables, through load_spec_tests or an enabled slot.
    std::int64_t visits_of(std::int32_t kind, const std::string& text) {
        auto& dict = family().tables()->versions[static_cast<std::size_t>(kind)];
        auto it = dict.find(text);
        return it == dict.end() ? 0 : it->second.visits;
    }
    // make_tables provides the tables even when no report is enabled. The last call drops
    // remembered results, since a text classified before these tests were added would otherwise
    // keep its old answer.
    void load_spec_tests() {
        auto& t = family().make_tables().tests;
        t.add_category_test(LV2_CATEGORY_SEARCH_ENGINE, "*bot*");
        t.add_category_test(LV2_CATEGORY_BROWSER, "*mozilla*");
        t.add_browser_test(LV2_BRAND_MSIE, "*msie*", "msie");
        t.add_browser_test(LV2_BRAND_FIREFOX, "*firefox*", "firefox/");
        family().forget_classifications();
    }

    reports::ReportSlots slots_;
    RunNeeds needs_;
    // Declared last because it is built from the two members above; it is also destroyed before
    // them.
    UserAgentFamily family_{slots_, needs_};
};

// This agent carries a .NET CLR marker and the next one does not, so together they reach both a
// version row and the "None" row.
const std::string kIe6 = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; .NET CLR 1.1.4322)";
const std::string kIe7 = "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1)";
const std::string kFirefox = "Mozilla/5.0 (Windows NT 5.1; rv:1.8) Gecko/20051111 Firefox/1.5";

TEST_F(UserAgentFamilyTest, TestsHandedOverBeforeAnySlotAreKeptAndSwitchClassificationOn) {
    load_spec_tests();  // no user-agent slot is enabled
    // Handing over tests is enough to request classification for the run; no report has to be
    // chosen.
    EXPECT_TRUE(needs_.classify);
    UserAgentInfo agent;
    agent.text = kIe6;
    family().classify(agent);
    EXPECT_EQ(agent.category, 3);
    EXPECT_EQ(agent.brand, 2);
    // The same text again comes from the cache; enabling a slot later keeps the tests.
    enable({LV2_REPORT_USER_AGENT_CATEGORIES});
    family().classify(agent);
    EXPECT_EQ(agent.brand, 2);
    // Two calls with one text leave one entry, and enabling the report in between did not add
    // another.
    EXPECT_EQ(family().classified_texts(), 1u);
}

TEST_F(UserAgentFamilyTest, InternetExplorerVisitCountsVersionClrAndOperatingSystem) {
    enable({LV2_REPORT_ALL_BROWSER_VERSIONS, LV2_REPORT_INTERNET_EXPLORER_VERSIONS,
            LV2_REPORT_NET_CLR_SUPPORT, LV2_REPORT_OPERATING_SYSTEM_FAMILIES,
            LV2_REPORT_OPERATING_SYSTEMS_DETAIL});
    load_spec_tests();
    visit(kIe6);
    visit(kIe7);
    auto& t = *family().tables();
    // Rows are named by brand name, a blank and the version. The CLR rows below hold the bare
    // version.
    EXPECT_EQ(visits_of(LV2_VERSIONS_ALL_BRANDS, "MSIE 6.0"), 1);
    EXPECT_EQ(visits_of(LV2_BRAND_MSIE, "MSIE 7.0"), 1);
    EXPECT_EQ(visits_of(LV2_VERSIONS_NET_CLR, "1.1.4322"), 1);
    EXPECT_EQ(visits_of(LV2_VERSIONS_NET_CLR, "None"), 1);  // IE 7 without ".NET CLR "
    EXPECT_EQ(visits_of(LV2_VERSIONS_OS_FAMILY, "Windows"), 2);
    EXPECT_EQ(visits_of(LV2_VERSIONS_OS_DETAIL, "Windows XP"), 2);
    EXPECT_EQ(t.clr_visits, 2);
    EXPECT_EQ(t.browser_visits_msie, 2);
    EXPECT_EQ(t.os_visits, 2);
}

TEST_F(UserAgentFamilyTest, ClrOptionDecidesWhetherOtherBrandsCount) {
    enable({LV2_REPORT_NET_CLR_SUPPORT});
    load_spec_tests();
    visit(kFirefox);
    auto& t = *family().tables();
    // With the option off, a Firefox visit counts among all browsers but stays out of the CLR
    // total.
    EXPECT_EQ(t.clr_visits, 0);
    EXPECT_EQ(t.browser_visits_all_brands, 1);
    EXPECT_EQ(t.browser_visits_msie, 0);
    // The option is read while counting, so changing it here affects the second visit alone; that
    // is why "None" ends at 1 and not 2.
    slots_.options().clr_all_brands = 1;
    visit(kFirefox);
    EXPECT_EQ(visits_of(LV2_VERSIONS_NET_CLR, "None"), 1);
    EXPECT_EQ(t.browser_visits_all_brands, 2);
}

TEST_F(UserAgentFamilyTest, ClrVersionStandsRightAfterItsMarker) {
    struct Case {
        const char* agent;
        std::vector<std::string> versions;  // the rows the visit adds to
    };
    const std::vector<Case> cases = {
        {"Mozilla/4.0 (compatible; MSIE 6.0; .NET CLR 2.0.50727)", {"2.0.50727"}},
        {"Mozilla/4.0 (compatible; MSIE 6.0; .NET CLR 1.1.4322; .NET CLR 2.0.50727)",
         {"1.1.4322", "2.0.50727"}},
        // A digit further on is no version of the marker.
        {"Mozilla/4.0 (compatible; MSIE 6.0; .NET CLR x; rv 3.5)", {"None"}},
        {"Mozilla/4.0 (compatible; MSIE 6.0; .NET CLR )", {"None"}},
        {"Mozilla/4.0 (compatible; MSIE 6.0; .NET CLR x; .NET CLR 3.0.04506)", {"3.0.04506"}},
        {"Mozilla/4.0 (compatible; MSIE 6.0; .net clr 1.1.4322)", {"None"}},  // case counts
    };
    for (const Case& c : cases) {
        // The framework has already called SetUp once and will call TearDown again after the test.
        // The loop thus runs init_all twice in a row at the start and uninit_all twice at the end,
        // and both must allow it. Starting over for each case keeps the counts of one agent out of
        // the next.
        SetUp();
        enable({LV2_REPORT_NET_CLR_SUPPORT});
        load_spec_tests();
        visit(c.agent);
        // The sum over all rows must equal the number of expected versions: an agent with two CLR
        // markers adds 2. This catches stray rows that the lookups by name would miss.
        std::int64_t rows = 0;
        for (const auto& [text, entry] : family().tables()->versions[LV2_VERSIONS_NET_CLR])
            rows += entry.visits;
        EXPECT_EQ(rows, static_cast<std::int64_t>(c.versions.size())) << c.agent;
        for (const std::string& version : c.versions)
            EXPECT_EQ(visits_of(LV2_VERSIONS_NET_CLR, version), 1) << c.agent << " " << version;
        TearDown();
    }
}

TEST_F(UserAgentFamilyTest, DetailCategoriesBrandsAndUnrecognized) {
    enable({LV2_REPORT_USER_AGENT_CATEGORIES, LV2_REPORT_USER_AGENT_DETAIL,
            LV2_REPORT_UNRECOGNIZED_USER_AGENTS, LV2_REPORT_BROWSERS_BY_BRAND,
            LV2_REPORT_ALL_BROWSER_VERSIONS});
    load_spec_tests();
    visit(kIe6, 2);
    visit("mozilla/4.0 (compatible; msie 6.0; windows nt 5.1; .net clr 1.1.4322)");  // other case
    visit("Googlebot/2.1", 3);
    visit("curl/8.5.0");
    visit("Mozilla/5.0 (Unknown)");
    visit("");  // an empty agent is not counted at all
    auto& t = *family().tables();
    // 2 + 1 + 3 + 1 + 1 visits make 8, without the empty agent.
    EXPECT_EQ(t.agent_visits, 8);
    EXPECT_EQ(t.detail.size(), 5u);  // texts differing only in case are two entries
    EXPECT_EQ(t.unrecognized.size(), 1u);
    // The trailing blank belongs to the name: it separates the brand from a version that is empty
    // here.
    EXPECT_EQ(visits_of(LV2_VERSIONS_ALL_BRANDS, "Unknown "), 1);

    // Categories: browsers 4, search engines 3, other 1; of equal counts the lower first.
    t.categories_result.build(t.category_visits);
    ASSERT_EQ(t.categories_result.rows.size(), 3u);
    EXPECT_EQ(t.categories_result.rows[0], std::make_pair(3, std::int64_t{4}));
    EXPECT_EQ(t.categories_result.rows[1], std::make_pair(6, std::int64_t{3}));
    EXPECT_EQ(t.categories_result.rows[2], std::make_pair(1, std::int64_t{1}));
    // Building the list empties the counters: a second build has no rows.
    t.categories_result.build(t.category_visits);
    EXPECT_TRUE(t.categories_result.rows.empty());

    t.detail_result.build(t.detail);
    // next() hands out the most visited agent first: Googlebot has 3 visits and kIe6 has 2. If the
    // lower-case spelling were merged into kIe6, the two would tie at 3.
    EXPECT_EQ(t.detail_result.next()->text, "Googlebot/2.1");
    EXPECT_EQ(t.detail_result.next()->text, kIe6);
}

}  // namespace
}  // namespace lv2::classify

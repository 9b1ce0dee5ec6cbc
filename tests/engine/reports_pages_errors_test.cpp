// Entry, exit, viewing-time and path reports; referrer, host and domain reports; error reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/error_reports.h"
#include "reports/origin_reports.h"
#include "reports/page_reports.h"
#include "reports_run.h"

using reports_test::count;
using reports_test::line;
using reports_test::take;

namespace {

// Run hands these pairs to UserAgentTests_Add before any line is read. The tests log agents such
// as "Browser/5" and "Robot/1", so they also need the lower-case patterns to match whatever the
// case of the text.
const std::vector<std::pair<int, const char*>> kAgents = {{LV2_CATEGORY_BROWSER, "*browser*"},
                                                          {LV2_CATEGORY_SEARCH_ENGINE, "*robot*"}};

}  // namespace

// The top key is the last label with its dot. The secondary key starts with a dot only when labels
// were cut off in front of it: mail.example.com gives ".example.com", while example.com is already
// the whole name and stays without one. Under .uk the primary key takes two labels, ".co.uk", and
// for host.de it is the host itself. An address or a single label is its own key at all three
// levels.
TEST(DomainReports, DomainKeys) {
    struct Case {
        const char* host;
        const char *top, *primary, *secondary;
    } cases[] = {
        {"mail.example.com", ".com", ".com", ".example.com"},
        {"example.com", ".com", ".com", "example.com"},
        {"mail.example.co.uk", ".uk", ".co.uk", ".example.co.uk"},
        {"example.co.uk", ".uk", ".co.uk", "example.co.uk"},
        {"host.de", ".de", "host.de", "host.de"},
        {"10.1.2.3", "10.1.2.3", "10.1.2.3", "10.1.2.3"},
        {"localhost", "localhost", "localhost", "localhost"},
        {"a.b.c.example.org", ".org", ".org", ".example.org"},
    };
    for (const Case& c : cases) {
        auto k = lv2::reports::domain_keys(c.host);
        EXPECT_EQ(k.top, c.top) << c.host;
        EXPECT_EQ(k.primary, c.primary) << c.host;
        EXPECT_EQ(k.secondary, c.secondary) << c.host;
    }
}

// The times need not arrive sorted: {40, 10, 20, 30} has 20 and 30 in the middle and gives 25. An
// even count takes the mean of the middle two and drops the fraction, so 10 and 21 give 15, not
// 15.5. No times give 0.
TEST(PageReports, ViewingMedians) {
    struct Case {
        std::vector<std::uint32_t> times;
        long median;
    } cases[] = {{{10, 20, 40}, 20}, {{10, 21}, 15}, {{}, 0}, {{40, 10, 20, 30}, 25}};
    for (Case& c : cases) EXPECT_EQ(lv2::reports::viewing_median(c.times), c.median);
}

// Images never count as entry, exit or path pages, so /a.gif at second 0 does not become the entry
// of the first visit. Its viewing time runs from /index.htm at 10 to /x.asp at 55, which is 45
// seconds across the image at 40. The 5 seconds from /x.asp to /b.zip yield no viewing row.
TEST(PageReports, EntryExitPathAndViewingTimes) {
    std::string log;
    // A browser visit: entry /index.htm, exit /b.zip, path /index.htm, /x.asp, /b.zip.
    log += line("1.1.1.1", 0, "/a.gif", 200, 1, "-", "Browser/5") +
           line("1.1.1.1", 10, "/index.htm", 200, 1, "-", "Browser/5") +
           line("1.1.1.1", 40, "/i.gif", 200, 1, "-", "Browser/5") +
           line("1.1.1.1", 55, "/x.asp", 200, 1, "-", "Browser/5") +
           line("1.1.1.1", 60, "/b.zip", 200, 1, "-", "Browser/5");
    // A robot's visit counts nowhere.
    log += line("2.2.2.2", 0, "/robots.htm", 200, 1, "-", "Robot/1");
    // A second browser: page viewed 45 s (an image in between), last page not counted.
    log += line("3.3.3.3", 0, "/p.htm", 200, 1, "-", "Browser/6") +
           line("3.3.3.3", 30, "/q.gif", 200, 1, "-", "Browser/6") +
           line("3.3.3.3", 45, "/index.htm", 200, 1, "-", "Browser/6");
    // The reports are chosen in the constructor, before read() feeds the log. The results have to
    // be fetched while this object lives, because its destructor ends the run.
    reports_test::Run run(log,
                          {LV2_REPORT_PAGES_VIEWED_LONGEST, LV2_REPORT_PAGES_VIEWED_SHORTEST,
                           LV2_REPORT_ENTRY_PAGES, LV2_REPORT_EXIT_PAGES, LV2_REPORT_PATH_ANALYSIS},
                          kAgents);
    run.read();

    // Entry and exit reports share the row type and the function signatures, so one loop serves
    // both through function pointers.
    auto read_pages = [](int32_t (*init)(), Lv2EntryExitRow* (*next)(Lv2EntryExitRow*, int32_t*)) {
        std::vector<std::pair<std::string, long long>> rows;
        // An init result of 0 means there is nothing to list. The empty vector then fails the
        // comparison below instead of the loop stepping through a list that was not opened.
        if (init() == 0) return rows;
        int32_t more = 1;
        for (;;) {
            // The call that sets more to 0 delivers no row, so more is tested before the fields
            // are used. take() also frees the URL text, which each row hands to the caller.
            Lv2EntryExitRow r{};
            next(&r, &more);
            if (!more) break;
            rows.emplace_back(take(r.url), count(r.visits));
        }
        return rows;
    };
    using Rows = std::vector<std::pair<std::string, long long>>;
    // Both pages have one visit, and the tie is settled by URL. The robot's /robots.htm must be
    // missing here.
    EXPECT_EQ(read_pages(ReportEntryPages_InitResults, ReportEntryPages_NextResult),
              (Rows{{"/index.htm", 1}, {"/p.htm", 1}}));
    // A download can be an exit: /b.zip closes the first visit. In the second, /index.htm is both
    // the last page and the exit.
    EXPECT_EQ(read_pages(ReportExitPages_InitResults, ReportExitPages_NextResult),
              (Rows{{"/b.zip", 1}, {"/index.htm", 1}}));
    Lv2EntryExitRow t{};
    ReportExitPages_Totals(&t);
    EXPECT_EQ(count(t.visits), 2);
    // The unary plus makes a temporary value, so EXPECT_EQ binds its reference to that and not to
    // the field inside the record.
    EXPECT_EQ(+t.reserved, 5);

    // /index.htm: 45 s to /x.asp; /p.htm: 45 s to /index.htm. Longest: equal averages and
    // medians and page views, then URL.
    ASSERT_EQ(ReportPagesViewedLongest_InitResults(), 1);
    int32_t more = 0;
    Lv2ViewingTimeRow v{};
    ReportPagesViewedLongest_NextResult(&v, &more);
    EXPECT_EQ(take(v.url), "/index.htm");
    // There was one timed view, so the total and the average are both 45.
    EXPECT_EQ(count(v.total_seconds), 45);
    EXPECT_EQ(count(v.average_seconds), 45);
    ReportPagesViewedLongest_NextResult(&v, &more);
    EXPECT_EQ(take(v.url), "/p.htm");
    // The third call finds the end, which proves that /x.asp, /b.zip and the final /index.htm of
    // the second visit got no rows of their own.
    ReportPagesViewedLongest_NextResult(&v, &more);
    EXPECT_EQ(more, 0);
    // The totals reuse the row record: two timed views of 45 seconds each make 90.
    ReportPagesViewedLongest_Totals(&v);
    EXPECT_EQ(count(v.page_views), 2);
    EXPECT_EQ(count(v.total_seconds), 90);

    ASSERT_EQ(ReportPathAnalysis_InitResults(), 1);
    Lv2PathRow p{};
    // This call also selects the path whose pages the two page functions below return, so it has
    // to come before them.
    ReportPathAnalysis_NextResult(&p, &more);
    ASSERT_EQ(more, 1);
    EXPECT_EQ(+p.page_count, 3);  // equal visits: the longer path first
    std::vector<std::string> pages;
    // The loop ends on the flag and not on a null text, and the page of the closing call is not
    // used.
    for (;;) {
        int32_t m = 0;
        BSTR page = ReportPathAnalysis_NextVisitPage(&m);
        if (!m) break;
        pages.push_back(take(page));
    }
    EXPECT_EQ(pages, (std::vector<std::string>{"/index.htm", "/x.asp", "/b.zip"}));
    int32_t m = 0;
    // Positions count from 1, so 2 is the second page. Position 4 lies past the three pages and
    // gives null with the flag at 0.
    EXPECT_EQ(take(ReportPathAnalysis_VisitPageResult(&m, 2)), "/x.asp");
    EXPECT_EQ(ReportPathAnalysis_VisitPageResult(&m, 4), nullptr);
    EXPECT_EQ(m, 0);
}

// Three pages are viewed in one visit while the limit is 2, so the reported path holds two pages
// and not three.
TEST(PageReports, PathLimit) {
    std::string log = line("1.1.1.1", 0, "/a.htm", 200, 1, "-", "Browser") +
                      line("1.1.1.1", 1, "/b.htm", 200, 1, "-", "Browser") +
                      line("1.1.1.1", 2, "/c.htm", 200, 1, "-", "Browser");
    reports_test::Run run(log, {LV2_REPORT_PATH_ANALYSIS}, kAgents);
    // The option goes between the constructor, which starts the run, and read(), so that it is in
    // force when the visit's pages are counted.
    Report_SetOption_Long(LV2_REPORT_OPT_PATH_PAGES, 2);
    run.read();
    ASSERT_EQ(ReportPathAnalysis_InitResults(), 1);
    Lv2PathRow p{};
    int32_t more = 0;
    ReportPathAnalysis_NextResult(&p, &more);
    EXPECT_EQ(+p.page_count, 2);
}

// The first visitor sends two requests from an outside page and one from the site itself, and the
// second requests only an image, twice. That one log feeds the referrer, parasite and host
// reports, each of which must pick its own share.
TEST(OriginReports, ReferrersParasitesAndHosts) {
    std::string log = line("1.1.1.1", 0, "/a.htm", 200, 10, "http://ext.example/x") +
                      line("1.1.1.1", 5, "/b.htm", 200, 10, "http://ext.example/x") +
                      line("1.1.1.1", 6, "/c.htm", 200, 10, "http://www.site.test/a.htm") +
                      line("2.2.2.2", 0, "/logo.gif", 200, 70) +
                      line("2.2.2.2", 3, "/logo.gif", 200, 30);
    reports_test::Run run(
        log, {LV2_REPORT_VISITOR_DNS_NAMES, LV2_REPORT_TOP_LEVEL_DOMAINS, LV2_REPORT_REFERRERS,
              LV2_REPORT_ORIGINATING_REFERRERS, LV2_REPORT_PARASITE_PAGES});
    SetOption_String(LV2_TEXT_OPT_SITE_DOMAIN, "site.test");
    run.read();
    ASSERT_EQ(ReportReferrers_InitResults(), 1);
    std::vector<std::tuple<std::string, long long, long long>> rows;
    int32_t more = 1;
    for (;;) {
        Lv2ReferrerRow r{};
        ReportReferrers_NextResult(&r, &more);
        if (!more) break;
        rows.emplace_back(take(r.referrer), count(r.count1), count(r.count2));
    }
    using R = std::tuple<std::string, long long, long long>;
    // The internal referrer is counted nowhere.
    EXPECT_EQ(rows, (std::vector<R>{R{"-", 1, 2}, R{"http://ext.example/x", 1, 2}}));
    ASSERT_EQ(ReportParasitePages_InitResults(), 1);
    Lv2ParasiteRow pr{};
    ReportParasitePages_NextResult(&pr, &more);
    EXPECT_EQ(take(pr.referrer), "-");
    EXPECT_EQ(count(pr.hits), 2);
    EXPECT_EQ(count(pr.bytes), 100);
    ReportParasitePages_NextResult(&pr, &more);
    EXPECT_EQ(more, 0);

    ASSERT_EQ(ReportVisitorDnsNames_InitResults(), 1);
    Lv2HostRow h{};
    ReportVisitorDnsNames_NextResult(&h, &more);
    // Without reverse lookups every visitor shares the host name "-", with the address "-".
    EXPECT_EQ(take(h.name), "-");
    EXPECT_EQ(take(h.address), "-");
    // Both visitors fall into the one row: two visits, and 3 + 2 = 5 hits.
    EXPECT_EQ(count(h.visits), 2);
    EXPECT_EQ(count(h.hits), 5);
    // The domain lists share one init function that takes the report slot. It answers 0 for the
    // host name slot, although that report has rows, since those are read through their own
    // functions.
    EXPECT_EQ(ReportsDomains_InitResults(LV2_REPORT_VISITOR_DNS_NAMES), 0);
    EXPECT_EQ(ReportsDomains_InitResults(LV2_REPORT_TOP_LEVEL_DOMAINS), 1);
}

// Each line lands in at most one list. The two 500 lines go to script errors, 403 and the HEAD
// request's 503 to errors, the 404 to bad URLs, and 304 to none.
TEST(ErrorReports, EachFailureInItsList) {
    std::string log = line("1.1.1.1", 0, "/a.asp?id=5", 500) + line("1.1.1.1", 1, "/a.asp", 500) +
                      line("1.1.1.1", 2, "/f.htm", 403) +
                      line("1.1.1.1", 3, "/p.asp", 404, 1, "http://ref.example/", "A", "POST") +
                      line("1.1.1.1", 4, "/h.asp", 503, 1, "-", "A", "HEAD") +
                      line("1.1.1.1", 5, "/ok.htm", 304);
    reports_test::Run run(log, {LV2_REPORT_BAD_URLS, LV2_REPORT_BAD_REFERRERS_FROM_SEARCH_ENGINES,
                                LV2_REPORT_ERRORS, LV2_REPORT_SCRIPT_ERRORS});
    SetOption_Long(LV2_OPT_JOIN_QUERY, 1);  // URL texts keep their query
    run.read();
    int32_t more = 0;
    ASSERT_EQ(ReportScriptErrors_InitResults(), 1);
    Lv2TextCountReservedRow u{};
    // The lists are nested: this call moves to a URL, and ReportScriptErrors_NextQueryCodeHits
    // then walks the details of that URL until more is 0.
    ReportScriptErrors_NextUrl(&u, &more);
    EXPECT_EQ(more, 1);
    EXPECT_EQ(take(u.text), "/a.asp");  // equal hits: URL ascending
    Lv2ScriptErrorDetailRow d{};
    ReportScriptErrors_NextQueryCodeHits(&d, &more);
    // A URL without a query shows "-" in its detail row.
    EXPECT_EQ(take(d.query), "-");
    EXPECT_EQ(+d.status, 500);
    ReportScriptErrors_NextQueryCodeHits(&d, &more);
    EXPECT_EQ(more, 0);
    ReportScriptErrors_NextUrl(&u, &more);
    EXPECT_EQ(take(u.text), "/a.asp?id=5");
    ReportScriptErrors_NextQueryCodeHits(&d, &more);
    EXPECT_EQ(take(d.query), "id=5");
    // This call only runs the inner list to its end. Its flag is overwritten by the next line
    // before it is looked at.
    ReportScriptErrors_NextQueryCodeHits(&d, &more);
    ReportScriptErrors_NextUrl(&u, &more);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(count(ReportScriptErrors_Totals()), 2);

    ASSERT_EQ(ReportErrors_InitResults(), 1);
    Lv2ErrorCodeRow c{};
    ReportErrors_NextCode(&c, &more);
    EXPECT_EQ(+c.status, 403);  // equal counts: status ascending
    ReportErrors_NextUrl(&u, &more);
    EXPECT_EQ(take(u.text), "/f.htm");
    // Only /f.htm failed with 403, so the inner list ends after one URL.
    ReportErrors_NextUrl(&u, &more);
    EXPECT_EQ(more, 0);
    ReportErrors_NextCode(&c, &more);
    EXPECT_EQ(+c.status, 503);
    // The outer list moves on even though the URLs of 503 were never read.
    ReportErrors_NextCode(&c, &more);
    EXPECT_EQ(more, 0);
    // The total covers the 403 and the 503 only. The 500 and 404 lines belong to the other lists.
    EXPECT_EQ(count(ReportErrors_Totals()), 2);

    ASSERT_EQ(ReportBadUrls_InitResults(), 1);
    Lv2ReservedTextCountRow b{};
    // One record serves for the URL and then for its referrer, so the URL text has to be taken and
    // freed before the next call overwrites the pointer.
    ReportBadUrls_NextUrl(&b, &more);
    EXPECT_EQ(take(b.text), "/p.asp");
    ReportBadUrls_NextReferrer(&b, &more);
    EXPECT_EQ(take(b.text), "http://ref.example/");
    EXPECT_EQ(count(b.count), 1);
    // The report is switched on, but this run registers no search engine, so the 404's referrer
    // belongs to none and init answers 0.
    EXPECT_EQ(ReportBadReferrers_InitResults(), 0);
}

TEST(ErrorReports, BadReferrersFromASearchEngine) {
    // A 404 whose referrer is a result page counts in Bad URLs and under its engine.
    const std::string search = "http://www.searcher.test/find?q=lost+page";
    std::string log = line("1.1.1.1", 0, "/gone.htm", 404, 1, search) +
                      line("1.1.1.1", 5, "/here.htm", 200, 1, search) +
                      line("1.1.1.1", 9, "/gone2.htm", 404, 1, "http://other.test/");
    // Run gets no slots here. The test first registers the search engine and then switches the
    // reports on itself.
    reports_test::Run run(log, {});
    // Registration goes from the outside in: the provider's number is needed to add the engine,
    // and the engine's handle to add its host name and query variable.
    int32_t provider = SearchProviders_Add("Searcher", "http://www.searcher.test/");
    Lv2SearchEngineHandle* engine =
        SearchEngines_Add(provider, "Searcher", "http://www.searcher.test/", 0, 0, nullptr);
    ASSERT_NE(engine, nullptr);
    SearchEngine_AddHostName(engine, "www.searcher.test");
    SearchEngine_AddVariableName(engine, "q");
    // This is the call Run makes for its own slots, still ahead of read().
    for (int s : {34, 56, 57}) Reports_InitReport(s, s, 1);
    run.read();
    ASSERT_EQ(ReportBadReferrers_InitResults(), 1);
    int32_t more = 0;
    Lv2BadReferrerEngineRow e{};
    ReportBadReferrers_NextSearchEngine(&e, &more);
    ASSERT_EQ(more, 1);
    EXPECT_EQ(take(e.name), "Searcher");
    // The home page is not compared, but its text still has to be freed.
    take(e.home);
    // Only /gone.htm counts. /here.htm came from the same result page but succeeded, and the
    // referrer of /gone2.htm is no search engine.
    EXPECT_EQ(count(e.bad_referrer_hits), 1);
    Lv2ReservedTextCountRow r{};
    ReportBadReferrers_NextReferrer(&r, &more);
    EXPECT_EQ(take(r.text), search);
    EXPECT_EQ(count(r.count), 1);
    ReportBadReferrers_NextReferrer(&r, &more);
    EXPECT_EQ(more, 0);
    ReportBadReferrers_NextSearchEngine(&e, &more);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(count(ReportBadReferrers_Totals()), 1);
    ASSERT_EQ(ReportBadUrls_InitResults(), 1);
    Lv2ReservedTextCountRow b{};
    // Both 404 URLs are listed whatever their referrer. Their order is left open, and the call
    // after the loop shows that there is no third.
    for (int i = 0; i < 2; ++i) {
        ReportBadUrls_NextUrl(&b, &more);
        take(b.text);
    }
    ReportBadUrls_NextUrl(&b, &more);
    EXPECT_EQ(more, 0);
    ReportBadUrls_Totals(&b);
    EXPECT_EQ(count(b.count), 2);
}

TEST(ReportRows, ANullRecordSkipsARowThatStillCountsInTheTotals) {
    // Three browser visits enter on /a.htm twice and /b.htm once; a robot visit makes a second
    // user-agent category.
    std::string log = line("1.1.1.1", 0, "/a.htm", 200, 1, "-", "Browser/5") +
                      line("2.2.2.2", 0, "/a.htm", 200, 1, "-", "Browser/5") +
                      line("3.3.3.3", 0, "/b.htm", 200, 1, "-", "Browser/5") +
                      line("4.4.4.4", 0, "/b.htm", 200, 1, "-", "Robot/1");
    reports_test::Run run(log, {LV2_REPORT_ENTRY_PAGES, LV2_REPORT_USER_AGENT_CATEGORIES}, kAgents);
    run.read();

    ASSERT_EQ(ReportEntryPages_InitResults(), 1);
    // Starting at -1 makes the 1 below proof that the call wrote the flag even without a record.
    int32_t more = -1;
    EXPECT_EQ(ReportEntryPages_NextResult(nullptr, &more), nullptr);
    EXPECT_EQ(more, 1);  // /a.htm was taken without a record
    Lv2EntryExitRow row{};
    ReportEntryPages_NextResult(&row, &more);
    EXPECT_EQ(more, 1);
    EXPECT_EQ(take(row.url), "/b.htm");
    // The robot also entered on /b.htm. A count of 1 shows that its visit is left out.
    EXPECT_EQ(count(row.visits), 1);
    // The record still holds the pointer that take() freed. At the end of the list the call resets
    // it to null, so a stale pointer is not left behind.
    ReportEntryPages_NextResult(&row, &more);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(row.url, nullptr);
    Lv2EntryExitRow totals{};
    ReportEntryPages_Totals(&totals);
    // The two visits of the skipped /a.htm and the one of /b.htm make 3.
    EXPECT_EQ(count(totals.visits), 3);

    // The classification family follows the same rule.
    ASSERT_EQ(ReportUserAgentCategories_InitResults(), 1);
    // The browser category is passed over without a record, so the next call must deliver the
    // search engine category.
    ReportUserAgentCategories_NextResult(nullptr, &more);
    EXPECT_EQ(more, 1);
    Lv2UserAgentCategoryRow category{};
    ReportUserAgentCategories_NextResult(&category, &more);
    EXPECT_EQ(more, 1);
    EXPECT_EQ(category.category, LV2_CATEGORY_SEARCH_ENGINE);
    // Both names belong to the caller and are freed unread.
    Lv2_FreeBstr(category.singular);
    Lv2_FreeBstr(category.plural);
    ReportUserAgentCategories_NextResult(&category, &more);
    EXPECT_EQ(more, 0);
}

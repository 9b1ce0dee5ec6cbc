// Cross-check: a generated log whose true figures the generator keeps as it writes the lines
// (hits, page views and bytes per URL, visits per visitor with the time-out, 404 count, visit
// durations, entry pages, and which hits the partial-content and redirect rules drop); the
// report rows and totals must equal them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "reports_run.h"

using reports_test::count;
using reports_test::take;

namespace {

// Generates a random but repeatable log, works out from the generated hits what the reports must
// say, and compares the two. Generator::make() first builds visits visitor by visitor, then walks
// them to fill Truth, and only then sorts the hits by time and writes the lines. The test reads
// that log through the report interface with the 206 and redirect rules in force. Because the
// truth comes from the hits and not from the log text, a rule changed in the engine has to be
// changed in make() too.
struct GenHit {
    long time;
    int visitor;
    std::string url;
    int status;
    long bytes;
    std::string referrer;
    bool pruned;  // a redirect the redirect rule drops
};

// last_visit is the number of the latest visit that touched the URL, so that a visit counts once
// however often it fetches it. This works because make() walks the visits one after another; -1
// matches no visit, as their numbers start at 0.
struct UrlTruth {
    long long hits = 0, visits = 0, bytes = 0;
    int last_visit = -1;
};

// Hits dropped by the redirect rule are left out of everything here except pruned. The total hits
// include partial fetches by browsers, while the hits per URL do not.
struct Truth {
    long long hits = 0, bytes = 0, page_views = 0, visits = 0, not_found = 0, duration_sum = 0;
    int visitors = 0;
    long long pruned = 0, partial_by_browser = 0, kept_redirects = 0;  // the rules were exercised
    std::map<std::string, UrlTruth> urls;                              // TopUrls with the 206 rule
    std::map<std::string, long long> entry_pages;                      // browser visits only
};

class Generator {
public:
    explicit Generator(std::uint64_t seed) : state_(seed) {}

    // SplitMix64: the state advances by a fixed odd step and a copy of it is mixed by shifts and
    // multiplications, with unsigned overflow wrapping as the language defines. Unlike the
    // standard distributions, it gives the same log for a seed with every standard library.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1; n must be above 0.
    long below(long n) { return static_cast<long>(next() % static_cast<std::uint64_t>(n)); }

    // Even visitors are browsers and odd ones robots. A visitor keeps one agent throughout, so all
    // of its visits fall under the same rules.
    static bool is_browser(int visitor) { return visitor % 2 == 0; }
    // The last part is the visitor plus one, so more than 255 visitors would give invalid
    // addresses.
    static std::string address(int visitor) { return "10.0.0." + std::to_string(visitor + 1); }
    static std::string agent(int visitor) {
        return is_browser(visitor) ? "Browser/5.0" : "Robot/2.1";
    }
    // The redirect URLs /r0.htm to /r2.htm match as well, so a redirect that is kept counts as a
    // page view.
    static bool is_page(const std::string& url) { return url.find(".htm") != std::string::npos; }
    // The URLs that can be an entry page: pages, scripts and archives, but not images.
    static bool is_navigation(const std::string& url) {
        return is_page(url) || url.find(".asp") != std::string::npos ||
               url.find(".zip") != std::string::npos;
    }

    // The four kinds are equally likely, and the small ranges make URLs recur within and across
    // visits.
    std::string pick_url() {
        switch (below(4)) {
            case 0:
                return "/p" + std::to_string(below(12)) + ".htm";
            case 1:
                return "/i/" + std::to_string(below(8)) + ".gif";
            case 2:
                return "/s" + std::to_string(below(4)) + ".asp";
            default:
                return "/d/" + std::to_string(below(3)) + ".zip";
        }
    }

    // Writes the log and keeps the truth. Visits of a visitor are 2 hours apart or more, hits of
    // a visit at most 2 minutes apart (the time-out is 30 minutes).
    std::string make(int visitors, Truth& truth) {
        std::vector<GenHit> hits;
        int visit_number = 0;
        // Runs parallel to hits and holds the visit number of each, so every push to one needs a
        // push to the other.
        std::vector<int> hit_visit;
        truth.visitors = visitors;
        for (int v = 0; v < visitors; ++v) {
            long t = below(3600);
            const int sessions = 1 + static_cast<int>(below(3));
            for (int s = 0; s < sessions; ++s) {
                const int count = 1 + static_cast<int>(below(7));
                std::string previous;
                for (int i = 0; i < count; ++i) {
                    std::string url = pick_url();
                    int status = 200;
                    long bytes = 100 + below(5000);
                    // One roll settles the special case for a hit, so they exclude each other: 0
                    // is a 404, 1, 4 and 5 a partial answer if the URL is an image, 2 a dropped
                    // redirect before the hit, and 3 a closing redirect.
                    const long roll = below(20);
                    if (roll == 0) status = 404;
                    if ((roll == 1 || roll == 4 || roll == 5) &&
                        url.find(".gif") != std::string::npos)
                        status = 206;
                    std::string referrer =
                        previous.empty() ? "-" : "http://www.site.test" + previous;
                    // Never before the first hit: a dropped redirect is neither first nor last in
                    // its visit, so it cannot shift the duration.
                    if (i > 0 && roll == 2) {
                        // A redirect followed a second later by its target with the same
                        // referrer: the redirect rule drops it.
                        hits.push_back({t, v, "/r" + std::to_string(below(3)) + ".htm", 302, 0,
                                        referrer, true});
                        hit_visit.push_back(visit_number);
                        t += 1;
                    }
                    if (i == count - 1 && i > 0 && roll == 3) {
                        // A redirect that ends the visit: nothing follows it, so it stays.
                        url = "/r" + std::to_string(below(3)) + ".htm";
                        status = 301;
                        bytes = 0;
                    }
                    hits.push_back({t, v, url, status, bytes, referrer, false});
                    hit_visit.push_back(visit_number);
                    previous = url;
                    // The next hit comes 1 to 120 seconds later, so times within a visit strictly
                    // increase.
                    t += 1 + below(120);
                }
                ++visit_number;
                t += 7200 + below(3600);
            }
        }
        // The truth, per visit in hit order.
        std::map<int, std::vector<std::size_t>> by_visit;
        for (std::size_t i = 0; i < hits.size(); ++i) by_visit[hit_visit[i]].push_back(i);
        truth.visits = static_cast<long long>(by_visit.size());
        for (const auto& [number, list] : by_visit) {
            const GenHit& first = hits[list.front()];
            const GenHit& last = hits[list.back()];
            truth.duration_sum += last.time - first.time;
            bool entry_done = false;
            for (std::size_t i : list) {
                const GenHit& h = hits[i];
                if (h.pruned) {
                    ++truth.pruned;
                    continue;
                }
                if (h.status == 301) ++truth.kept_redirects;
                if (h.status == 206 && is_browser(h.visitor)) ++truth.partial_by_browser;
                ++truth.hits;
                truth.bytes += h.bytes;
                if (is_page(h.url)) ++truth.page_views;
                if (h.status == 404) ++truth.not_found;
                UrlTruth& u = truth.urls[h.url];
                // A partial fetch by a browser adds bytes and a visit but no hit, so a URL can
                // have a row with 0 hits.
                if (!(h.status == 206 && is_browser(h.visitor))) ++u.hits;
                u.bytes += h.bytes;
                if (u.last_visit != number) {
                    ++u.visits;
                    u.last_visit = number;
                }
                // Only the first suitable hit of a browser visit counts; a visit of nothing but
                // images has no entry page.
                if (!entry_done && is_browser(h.visitor) && is_navigation(h.url)) {
                    ++truth.entry_pages[h.url];
                    entry_done = true;
                }
            }
        }
        std::vector<std::size_t> order(hits.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        // Mixes the visitors' hits into one timeline. Equal times occur only between different
        // visitors; the stable sort keeps them in generation order, so a seed always gives the
        // same text.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return hits[a].time < hits[b].time; });
        std::string log;
        for (std::size_t i : order) {
            const GenHit& h = hits[i];
            log += reports_test::line(address(h.visitor), h.time, h.url, h.status, h.bytes,
                                      h.referrer, agent(h.visitor));
        }
        return log;
    }

private:
    // Each draw advances the state, so adding, removing or moving a call to below() changes the
    // rest of the log.
    std::uint64_t state_;
};

}  // namespace

TEST(ReportsCrossCheck, GeneratedLogMatchesItsTruth) {
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        Truth truth;
        Generator gen(seed);
        std::string log = gen.make(60, truth);
        // These four checks make sure the log contains the cases the rules act on; without them a
        // seed that produced none would pass and prove nothing.
        EXPECT_GT(truth.pruned, 0);
        EXPECT_GT(truth.partial_by_browser, 0);
        EXPECT_GT(truth.kept_redirects, 0);
        EXPECT_GT(truth.not_found, 0);
        reports_test::Run run(
            log,
            {LV2_REPORT_SUMMARY_DATA, LV2_REPORT_TOTALS_BY_DAY_OF_WEEK, LV2_REPORT_TOP_URLS,
             LV2_REPORT_ENTRY_PAGES, LV2_REPORT_BANDWIDTH_BY_HOUR, LV2_REPORT_BAD_URLS},
            {{LV2_CATEGORY_BROWSER, "*browser*"}, {LV2_CATEGORY_SEARCH_ENGINE, "*robot*"}});
        // Has to come before read(), which applies the rule.
        SetOption_Long(LV2_OPT_REDIRECT_MODE,
                       LV2_REDIRECT_BY_REFERRER);  // by referrer, 10 seconds, 3 hits
        run.read();

        Lv2TimeTripleRow week{};
        ReportTotalsByDayOfWeek_Totals(&week);
        EXPECT_EQ(count(week.hits), truth.hits);
        EXPECT_EQ(count(week.visits), truth.visits);
        EXPECT_EQ(count(week.page_views), truth.page_views);
        Lv2Currency received = 0, sent = 0;
        EXPECT_EQ(count(ReportBandwidthByHour_Totals(&received, &sent)), truth.bytes);

        std::map<std::string, UrlTruth> seen;
        ASSERT_EQ(Report_TopContent_InitResults(LV2_REPORT_TOP_URLS), 1);
        for (;;) {
            Lv2TopContentRow r{};
            int32_t more = 0;
            Report_TopContent_NextResult(&r, LV2_REPORT_TOP_URLS, &more);
            if (!more) break;
            UrlTruth& u = seen[take(r.url)];
            u.hits = count(r.hits);
            u.visits = count(r.visits);
            u.bytes = count(r.bytes);
        }
        // Checked first because seen[url] below adds a zero row for a missing URL. Such a row then
        // fails on visits, which are at least 1 for every URL in the truth.
        ASSERT_EQ(seen.size(), truth.urls.size());
        for (const auto& [url, u] : truth.urls) {
            SCOPED_TRACE(url);
            EXPECT_EQ(seen[url].hits, u.hits);
            EXPECT_EQ(seen[url].visits, u.visits);
            EXPECT_EQ(seen[url].bytes, u.bytes);
        }

        std::map<std::string, long long> entries;
        ASSERT_EQ(ReportEntryPages_InitResults(), 1);
        for (;;) {
            Lv2EntryExitRow r{};
            int32_t more = 0;
            ReportEntryPages_NextResult(&r, &more);
            if (!more) break;
            entries[take(r.url)] = count(r.visits);
        }
        // Compares URLs and counts at once, so a missing or surplus entry page fails too.
        EXPECT_EQ(entries, truth.entry_pages);

        // The report opens only if there is at least one 404.
        ASSERT_EQ(ReportBadUrls_InitResults(), truth.not_found > 0 ? 1 : 0);
        for (;;) {
            Lv2ReservedTextCountRow r{};
            int32_t more = 0;
            ReportBadUrls_NextUrl(&r, &more);
            // Freed before the test of more, so the text of the closing call is released as well.
            Lv2_FreeBstr(r.text);
            if (!more) break;
        }
        Lv2ReservedTextCountRow bad{};
        ReportBadUrls_Totals(&bad);
        EXPECT_EQ(count(bad.count), truth.not_found);

        ReportSummaryData_Init();
        int32_t ok = 0;
        EXPECT_EQ(count(ReportSummaryData_GetResult(1, &ok)), truth.visitors);
        // Whole seconds, rounded down by the integer division: 1000 seconds over 3 visits would be
        // 333.
        EXPECT_EQ(count(ReportSummaryData_GetResult(4, &ok)), truth.duration_sum / truth.visits);
    }
}

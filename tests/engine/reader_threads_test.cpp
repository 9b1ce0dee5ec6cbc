// Reading with threads: whatever the thread count, the merge hands on the same lines in the same
// order and the run counts the same figures as when it reads everything on its own thread; the
// report families, counted on report threads, give the same rows.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config_files.h"
#include "engine.h"
#include "logs/line_pipeline.h"
#include "lv2dll_classify.h"
#include "lv2dll_reports.h"
#include "reports_dump.h"
#include "reports_run.h"
#include "test_files.h"

namespace {

using engine_test::clf_line;
using engine_test::TempDir;

struct SeenLines : lv2::LineObserver {
    std::vector<std::string> lines;
    void on_line(int set, const lv2::LogLine& line) override {
        lines.push_back(std::to_string(set) + " " + std::to_string(line.time) + " " +
                        std::string(line.ip_or_host) + " " + std::string(line.url) + " " +
                        std::string(line.referrer) + " " + std::to_string(line.bytes));
    }
};

// Everything a run counts while it reads, as one comparable text.
std::string read_figures(lv2::Run& run) {
    const lv2::RunStats& s = run.stats;
    std::string out =
        "read " + std::to_string(s.lines_read) + " cut " + std::to_string(s.lines_truncated) +
        " opened " + std::to_string(s.files_opened) + " failed " + std::to_string(s.files_failed) +
        " hits " + std::to_string(s.hits) + " visitors " + std::to_string(s.visitors) + " visits " +
        std::to_string(s.visits_reported) + " bytes " +
        std::to_string(run.reader.bytes_analyzed()) + " buffers " +
        std::to_string(s.read_buffer_bytes) + " peak " + std::to_string(s.read_buffer_bytes_peak) +
        " bad " + std::to_string(s.bad_bytes) + " skipped";
    for (std::int64_t n : s.skipped) out += " " + std::to_string(n);
    out += " layouts";
    for (std::int64_t n : s.lines_by_layout) out += " " + std::to_string(n);
    return out;
}

struct ThreadsCase {
    const char* name;
    std::int64_t window_end;
    bool join_query;
};

class ReaderThreads : public ::testing::TestWithParam<ThreadsCase> {
protected:
    // Logs that cross the pipeline's block sizes and hold every kind of line: several files per
    // set, a header that changes the layout halfway, a line over the length limit, garbage, a
    // missing file, URLs with queries and default pages (parsed into texts of their own).
    void write_logs() {
        std::string a;
        for (int i = 0; i < 3000; ++i) {
            a += clf_line("10.0.0." + std::to_string(i % 7), 2 * i,
                          i % 5 == 0 ? "/dir/index.html?x=" + std::to_string(i)
                                     : "/p" + std::to_string(i % 13) + ".htm");
            if (i == 700) a += std::string(70 * 1024, 'x') + "\n";
            if (i == 900) a += "\x01 garbage line without columns\n";
        }
        std::string b =
            "#Software: test\n#Fields: date time c-ip cs-method cs-uri-stem sc-status\n";
        for (int i = 0; i < 1500; ++i) {
            const int t = 2 * i + 1;
            char date[32];
            std::snprintf(date, sizeof date, "1970-01-01 %02d:%02d:%02d", t / 3600, (t / 60) % 60,
                          t % 60);
            b += std::string(date) + " 10.1.0." + std::to_string(i % 5) + " GET /w" +
                 std::to_string(i % 11) + ".htm 200\n";
        }
        std::string c;
        for (int i = 0; i < 1500; ++i) c += clf_line("10.2.0.1", 3000 + 2 * i, "/c.htm");
        std::string d;
        for (int i = 0; i < 40; ++i) d += clf_line("10.3.0.1", 100 * i, "/d.htm");
        files_ = {dir_.write("a.log", a), dir_.write("b.log", b), dir_.write("c.log", c),
                  dir_.write("d.log", d), dir_.file("missing.log")};
        sizes_ = {static_cast<std::int64_t>(a.size()), static_cast<std::int64_t>(b.size()),
                  static_cast<std::int64_t>(c.size()), static_cast<std::int64_t>(d.size()), 0};
    }

    std::string read_with(int threads, std::vector<std::string>& lines) {
        lv2::Engine& e = lv2::Engine::instance();
        e.init_run();
        EXPECT_TRUE(e.set_option(LV2_OPT_THREADS, threads));
        EXPECT_TRUE(e.set_option64(LV2_OPT_WINDOW_END, GetParam().window_end));
        EXPECT_TRUE(e.set_option(LV2_OPT_JOIN_QUERY, GetParam().join_query ? 1 : 0));
        e.site.default_pages = {"/index.html"};
        SeenLines seen;
        e.observer = &seen;
        lv2::LogReader& reader = e.run().reader;
        EXPECT_TRUE(reader.set_count(3));
        EXPECT_TRUE(reader.add_log(0, files_[0], sizes_[0], 0, 0));
        EXPECT_TRUE(reader.add_log(0, files_[4], sizes_[4], 0, 0));
        EXPECT_TRUE(reader.add_log(0, files_[2], sizes_[2], 0, 0));
        EXPECT_TRUE(reader.add_log(1, files_[1], sizes_[1], 0, 0));
        EXPECT_TRUE(reader.add_log(2, files_[3], sizes_[3], 0, 0));
        for (int guard = 0; guard < 1000000 && e.process_some_lines(97) == 1; ++guard) {
        }
        e.expire_all();
        std::string out = read_figures(e.run());
        e.observer = nullptr;
        e.uninit_run();
        lines = std::move(seen.lines);
        return out;
    }

    TempDir dir_;
    std::vector<std::string> files_;
    std::vector<std::int64_t> sizes_;
};

TEST_P(ReaderThreads, SameLinesAndFiguresWithEveryThreadCount) {
    write_logs();
    std::vector<std::string> alone;
    const std::string expected = read_with(1, alone);
    ASSERT_GT(alone.size(), 100u);
    for (int threads : {2, 3, 8}) {
        SCOPED_TRACE(threads);
        std::vector<std::string> lines;
        EXPECT_EQ(read_with(threads, lines), expected);
        EXPECT_EQ(lines, alone);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ReaderThreads,
    ::testing::Values(ThreadsCase{"whole", INT64_MAX, false},
                      ThreadsCase{"joined", INT64_MAX, true},
                      // The first set leaves the window for good halfway (a thousand lines in a
                      // row past its end): what was read ahead beyond that counts nothing.
                      ThreadsCase{"window", 3000, false}),
    [](const ::testing::TestParamInfo<ThreadsCase>& info) { return std::string(info.param.name); });

// ---- Every report with every thread count ----------------------------------------------------

// A combined log that keeps the report threads busy: a few hundred visitors and thousands of
// visits over two days, browsers, robots and unknown agents, search referrers, internal and
// outside referrers, errors, redirects, partial downloads and POSTs, and a URL of no content type
// that a POST to it gives one halfway through the log (visits counted before and after it).
std::string busy_log() {
    static const char* const kAgents[] = {
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/120.0.0.0 Safari/537.36",
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:121.0) Gecko/20100101 Firefox/121.0",
        "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; .NET CLR 1.1.4322; .NET CLR 2.0.50727)",
        "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
        "Version/17.1 Safari/605.1.15",
        "Opera/9.80 (X11; Linux x86_64) Presto/2.12.388 Version/12.16",
        "Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)",
        "curl/8.5.0",
        "-"};
    static const char* const kReferrers[] = {
        "-", "http://www.google.com/search?q=blue+shoes", "https://www.bing.com/search?q=red%20hat",
        "http://search.yahoo.com/search?p=green+tea", "https://duckduckgo.com/?q=blue+shoes",
        "http://www.example.org/links.html", "http://www.site.test/index.htm"};
    static const char* const kUrls[] = {"/",          "/index.htm",      "/a/b.htm",
                                        "/a/c/d.htm", "/img/x.gif",      "/img/y.gif",
                                        "/dl/f.zip",  "/cgi/s.asp?id=3", "/missing.htm",
                                        "/style.css", "/typeless.none",  "/a/"};
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    std::string log;
    long second = 0;
    for (int i = 0; i < 24000; ++i) {
        second += static_cast<long>(next(13));
        const std::uint32_t client = next(300);
        const std::string ip = "10.0." + std::to_string(client / 100) + "." + std::to_string(client);
        const char* agent = kAgents[(client + (next(20) == 0 ? 1 : 0)) % std::size(kAgents)];
        std::string url = kUrls[next(std::size(kUrls))];
        const char* referrer = kReferrers[next(std::size(kReferrers))];
        int status = 200;
        if (url == "/missing.htm") status = 404;
        if (url == "/cgi/s.asp?id=3" && next(4) == 0) status = 500;
        if (url == "/" && next(3) == 0) status = 302;
        if (url == "/dl/f.zip" && next(2) == 0) status = 206;
        std::string method = next(30) == 0 ? "POST" : "GET";
        if (url == "/typeless.none" && i < 12000) method = "GET";
        // Lines a few seconds out of order, as servers write them.
        const long stamped = second - static_cast<long>(next(4));
        log += reports_test::line(ip, stamped < 0 ? 0 : stamped, url, status,
                                  static_cast<long>(100 + next(50000)), referrer, agent, method);
    }
    return log;
}

// How closed visits reach the report families while report threads run (LV2_REPORT_HANDOFF),
// for the scope. By default the engine measures which way is faster, and a log as short as
// these stays counted in place: the tests choose.
class HandoffScope {
public:
    explicit HandoffScope(const char* mode) { ::setenv("LV2_REPORT_HANDOFF", mode, 1); }
    ~HandoffScope() { ::unsetenv("LV2_REPORT_HANDOFF"); }
    HandoffScope(const HandoffScope&) = delete;
    HandoffScope& operator=(const HandoffScope&) = delete;
};

// Every report of a run over the logs, read back as JSON, with the run's figures.
std::string all_reports(int threads, const std::vector<std::string>& logs) {
    reports_test::start_run("Europe/Berlin");
    EXPECT_EQ(SetOption_Long(LV2_OPT_THREADS, threads), 1);
    EXPECT_EQ(SetOption_Long(LV2_OPT_VISIT_TIMEOUT, 20), 1);
    SetOption_String(LV2_TEXT_OPT_SITE_DOMAIN, "www.site.test");
    FileTypes_Init();
    FileTypes_Add(".htm", LV2_CONTENT_PAGE, 0);
    FileTypes_Add(".gif", LV2_CONTENT_IMAGE, 0);
    FileTypes_Add(".zip", LV2_CONTENT_DOWNLOAD, 0);
    FileTypes_Add(".asp", LV2_CONTENT_SCRIPT, 1);
    FileTypes_Add(".css", LV2_CONTENT_SUPPORT_FILE, 0);
    FileTypes_Add(".none", 0, 0);
    const std::string config = LV_ENGINE_CONFIG_DIR;
    lv2drive::load_operating_systems(config + "/OperatingSystems.XML", lv2drive::engine_sink());
    lv2drive::load_search(config + "/Search.xml", lv2drive::engine_sink());
    lv2drive::enable_all_reports();
    lv2drive::load_user_agents(config + "/UserAgents.XML", lv2drive::engine_sink());
    reports_test::read_logs(logs);
    const Lv2RunStats s = reports_test::run_stats();
    std::string out = "hits " + std::to_string(s.hits) + " visits " +
                      std::to_string(s.visits_reported) + " visitors " +
                      std::to_string(s.visitors) + " bytes " + std::to_string(s.bytes_reported) +
                      "\n" + lv2drive::read_all_reports(0).dump(1);
    Lv2_UnInitRun();
    return out;
}

TEST(ReportThreads, EveryReportGivesTheSameRowsWithEveryThreadCount) {
    engine_test::TempDir dir;
    const std::vector<std::vector<std::string>> runs = {
        {dir.write("busy.log", busy_log())},
        {engine_test::fixture("real/combined_elastic_out_of_order.log")},
        {engine_test::fixture("real/common_monitorware_crlf.log")},
        {engine_test::fixture("real/w3c_iis6_full_fields.log")},
        {engine_test::fixture("real/w3c_iis6_no_status.log")},
        {engine_test::fixture("ncsa_combined.log"), engine_test::fixture("ncsa_cookie.log"),
         engine_test::fixture("w3c_iis.log")},
    };
    for (const auto& logs : runs) {
        SCOPED_TRACE(logs.front());
        const std::string alone = all_reports(1, logs);
        ASSERT_NE(alone.find("\"rows\""), std::string::npos);
        for (int threads = 2; threads <= lv2::kMaxReadThreads; ++threads) {
            SCOPED_TRACE(threads);
            EXPECT_EQ(all_reports(threads, logs), alone);
            const HandoffScope handed("always");
            EXPECT_EQ(all_reports(threads, logs), alone);
        }
        // Counting switches between the report threads and the caller's thread every few
        // batches: each switch waits for what was handed on, so the order is kept.
        for (int threads : {3, 8}) {
            SCOPED_TRACE(threads);
            const HandoffScope alternating("alternate");
            EXPECT_EQ(all_reports(threads, logs), alone);
        }
    }
}

TEST(ReportThreads, ReportsReadInTheMiddleOfARunSeeEveryClosedVisit) {
    // Reading a report while lines are still to come counts what was handed on so far, and the
    // run then goes on: the end is the same as a run read in one go.
    engine_test::TempDir dir;
    const std::string log = dir.write("busy.log", busy_log());
    auto read_with_peeks = [&](int threads, bool peek) {
        reports_test::start_run("UTC");
        EXPECT_EQ(SetOption_Long(LV2_OPT_THREADS, threads), 1);
        FileTypes_Init();
        FileTypes_Add(".htm", LV2_CONTENT_PAGE, 0);
        lv2drive::enable_all_reports();
        SuperLog2_SetLogSetsCount(1);
        SuperLog2_AddLog(0, log.c_str(), 0, 0, 0);
        std::vector<std::int64_t> seen;
        while (SuperLog2_ProcessSomeLines(997) == 1) {
            if (!peek) continue;
            // The lists sorted so far by URL text meet URLs counted after them at the next
            // peek and at the end.
            Report_TopContent_InitResults(LV2_REPORT_TOP_URLS);
            ReportEntryPages_InitResults();
            ReportPagesViewedLongest_InitResults();
            Lv2TotalsByDayRow totals{};
            ReportTotalsByDay_InitResults();
            for (std::int32_t more = 1; more != 0;) ReportTotalsByDay_NextResult(nullptr, &more);
            ReportTotalsByDay_Totals(&totals);
            seen.push_back(totals.visits);
        }
        Visitors_ExpireAll();
        std::string out = lv2drive::read_all_reports(0).dump();
        Lv2_UnInitRun();
        if (peek) {
            // Visits only ever add up, and with the visits closed so far the counts match a run
            // on one thread read the same way.
            EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
            out += " peeks";
            for (std::int64_t v : seen) out += " " + std::to_string(v);
        }
        return out;
    };
    const std::string whole = read_with_peeks(1, false);
    const std::string peeked_alone = read_with_peeks(1, true);
    EXPECT_EQ(peeked_alone.substr(0, whole.size()), whole);
    for (const char* handoff : {"always", "alternate"}) {
        SCOPED_TRACE(handoff);
        const HandoffScope scope(handoff);
        for (int threads : {2, 4, 8}) {
            SCOPED_TRACE(threads);
            EXPECT_EQ(read_with_peeks(threads, true), peeked_alone);
        }
    }
}

TEST(ReportThreads, VisitorsFreedInTheMiddleOfARunLeaveNothingBehind) {
    // The report threads count closed visits with the hits taken from the visitors; freeing the
    // visitors (and their hit pool) while visits are still being counted waits for them, and the
    // run then goes on with new visitors, as a run on one thread does.
    engine_test::TempDir dir;
    const std::string log = dir.write("busy.log", busy_log());
    auto read_freeing = [&](int threads) {
        reports_test::start_run("UTC");
        EXPECT_EQ(SetOption_Long(LV2_OPT_THREADS, threads), 1);
        FileTypes_Init();
        FileTypes_Add(".htm", LV2_CONTENT_PAGE, 0);
        lv2drive::enable_all_reports();
        SuperLog2_SetLogSetsCount(1);
        SuperLog2_AddLog(0, log.c_str(), 0, 0, 0);
        for (int round = 0; SuperLog2_ProcessSomeLines(1499) == 1; ++round) {
            if (round % 3 != 2) continue;
            // Every other time without closing the open visits first: they go uncounted, and
            // the visits closed before are still on the report threads.
            if (round % 2 == 0) {
                EXPECT_EQ(Visitors_ExpireAll(), 1);
            }
            EXPECT_EQ(Visitors_FreeAll(), 1);
        }
        Visitors_ExpireAll();
        std::string out = lv2drive::read_all_reports(0).dump();
        Lv2_UnInitRun();
        return out;
    };
    const std::string alone = read_freeing(1);
    ASSERT_NE(alone.find("\"rows\""), std::string::npos);
    for (const char* handoff : {"always", "alternate"}) {
        SCOPED_TRACE(handoff);
        const HandoffScope scope(handoff);
        for (int threads : {3, 8}) {
            SCOPED_TRACE(threads);
            EXPECT_EQ(read_freeing(threads), alone);
        }
    }
}

TEST(ReaderThreadsOption, TakesOneToEightThreads) {
    lv2::Engine& e = lv2::Engine::instance();
    e.init_run();
    const int chosen = e.option(LV2_OPT_THREADS);
    EXPECT_GE(chosen, 1);
    EXPECT_LE(chosen, lv2::kMaxReadThreads);
    EXPECT_FALSE(e.set_option(LV2_OPT_THREADS, 0));
    EXPECT_FALSE(e.set_option(LV2_OPT_THREADS, lv2::kMaxReadThreads + 1));
    EXPECT_EQ(e.option(LV2_OPT_THREADS), chosen);
    EXPECT_TRUE(e.set_option(LV2_OPT_THREADS, 1));
    EXPECT_EQ(e.option(LV2_OPT_THREADS), 1);
    e.uninit_run();
}

}  // namespace

// Reading with threads: whatever the thread count, the merge hands on the same lines in the same
// order and the run counts the same figures as when it reads everything on its own thread.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine.h"
#include "logs/line_pipeline.h"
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

// The merged reader: order across sets, files, long and broken lines, the analysis window.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine.h"
#include "test_files.h"

namespace {

using engine_test::clf_line;
using engine_test::TempDir;

// Runs the engine over small logs written for each test and checks which lines the merged reader
// hands on, in what order, and how the run's counters account for the rest. A test sets the number
// of log sets, adds files to them, then drives the engine to its end. An observer hooked into the
// engine records the set index, time and URL of each line it is handed, copying the URL into a
// string of its own so that it outlives the line. The engine is one shared instance, so some
// options set in one run are still there in the next, and the fixture opens and closes a run
// around each test.
struct Seen : lv2::LineObserver {
    std::vector<std::pair<int, std::int64_t>> lines;
    std::vector<std::string> urls;
    void on_line(int set, const lv2::LogLine& line) override {
        lines.emplace_back(set, line.time);
        urls.emplace_back(line.url);
    }
};

// Brackets each test with init_run and uninit_run on the shared engine and puts the window options
// into a known state. Tests that need several runs call uninit_run and init_run themselves. They
// do not set the observer again, so they rely on it staying set across runs.
class Reader : public ::testing::Test {
protected:
    void SetUp() override {
        e.init_run();
        // The window start outlives a run, so a value left by an earlier test has to be
        // overwritten here. A start of 0 still skips lines stamped before 1970, while INT32_MAX as
        // the end means no end at all.
        ASSERT_TRUE(e.set_option(LV2_OPT_WINDOW_START, 0));
        ASSERT_TRUE(e.set_option(LV2_OPT_WINDOW_END, INT32_MAX));
        e.observer = &seen;
    }
    void TearDown() override {
        // The engine outlives the fixture, so its pointer to seen has to go before seen is
        // destroyed.
        e.observer = nullptr;
        e.uninit_run();
    }
    // Drives the run in small steps for as long as the engine returns 1, so reading is resumed
    // many times in the middle of a file. The guard turns an engine that never finishes into a
    // failed test instead of a hang. The expiry comes last, once no more lines are to be read.
    void run_all() {
        for (int guard = 0; guard < 100000 && e.process_some_lines(7) == 1; ++guard) {
        }
        e.expire_all();
    }
    // Reads combined-log lines dated "dd/Mon/yyyy:hh:mm:ss" (UTC) as one log set.
    struct DatedLine {
        const char* ip;
        const char* date;
        const char* url;
    };
    // Writes the lines in the order given, not sorted by time, as the only file of set 0, then
    // reads it to the end. Any window option must be set before this call. An ASSERT that fails in
    // here leaves only this helper, and the test body goes on to its own checks.
    void read_dated(std::initializer_list<DatedLine> lines) {
        std::string content;
        for (const DatedLine& l : lines)
            content += std::string(l.ip) + " - - [" + l.date + " +0000] \"GET " + l.url +
                       " HTTP/1.1\" 200 10 \"-\" \"UA\"\n";
        ASSERT_TRUE(e.run().reader.set_count(1));
        ASSERT_TRUE(e.run().reader.add_log(0, dir.write("a.log", content), 0, 0, 0));
        run_all();
    }
    lv2::Engine& e = lv2::Engine::instance();
    Seen seen;
    TempDir dir;
};

TEST_F(Reader, MergesSetsInTimeOrderLowerIndexFirstOnTies) {
    ASSERT_TRUE(e.run().reader.set_count(2));
    ASSERT_TRUE(e.run().reader.add_log(
        0, dir.write("a.log", clf_line("1.1.1.1", 10) + clf_line("1.1.1.1", 20)), 0, 0, 0));
    ASSERT_TRUE(e.run().reader.add_log(
        1, dir.write("b.log", clf_line("2.2.2.2", 10) + clf_line("2.2.2.2", 20)), 0, 0, 0));
    run_all();
    // Both times are ties, and the expected order differs between them: at 10 the line of set 1
    // comes first, at 20 the line of set 0. Comparing the set index along with the time pins this
    // exact sequence.
    std::vector<std::pair<int, std::int64_t>> expected{{1, 10}, {0, 10}, {0, 20}, {1, 20}};
    EXPECT_EQ(seen.lines, expected);
}

TEST_F(Reader, InterleavesManySets) {
    ASSERT_TRUE(e.run().reader.set_count(3));
    std::string a, b, c;
    // The sets hold 1, 4, 7 to 28, then 2, 5, 8 to 29, then 3, 6, 9 to 30, so the merge must
    // change sets after each line. That gives 10 lines a set and 30 in all.
    for (int t = 0; t < 30; t += 3) a += clf_line("1.1.1.1", t + 1);
    for (int t = 0; t < 30; t += 3) b += clf_line("2.2.2.2", t + 2);
    for (int t = 0; t < 30; t += 3) c += clf_line("3.3.3.3", t + 3);
    ASSERT_TRUE(e.run().reader.add_log(0, dir.write("a.log", a), 0, 0, 0));
    ASSERT_TRUE(e.run().reader.add_log(1, dir.write("b.log", b), 0, 0, 0));
    ASSERT_TRUE(e.run().reader.add_log(2, dir.write("c.log", c), 0, 0, 0));
    run_all();
    ASSERT_EQ(seen.lines.size(), 30u);
    for (std::size_t i = 1; i < seen.lines.size(); ++i)
        EXPECT_LE(seen.lines[i - 1].second, seen.lines[i].second);
}

TEST_F(Reader, MissingFileIsSkipped) {
    ASSERT_TRUE(e.run().reader.set_count(1));
    // A path that does not exist is accepted here; the failure is counted only when the set comes
    // to open the file. The second file belongs to the same set, so its line shows that the set
    // moves on past the failed one.
    ASSERT_TRUE(e.run().reader.add_log(0, dir.file("missing.log"), 0, 0, 0));
    ASSERT_TRUE(e.run().reader.add_log(0, dir.write("b.log", clf_line("1.1.1.1", 5)), 0, 0, 0));
    run_all();
    EXPECT_EQ(seen.lines.size(), 1u);
    EXPECT_EQ(e.run().stats.files_failed, 1);
}

TEST_F(Reader, LongLinesAreReadWholeAndLinesOverTheLimitAreSkippedAsTooLong) {
    std::string long_url = "/x?" + std::string(3000, 'q');
    std::string huge(70000, 'z');
    // A request line past 64 KiB: cut, it would lose its status and bytes.
    std::string probe = clf_line("6.6.6.6", 2, "/" + std::string(70000, 'A'));
    std::string content = clf_line("1.1.1.1", 1, long_url) + huge + "\n" + probe +
                          clf_line("1.1.1.1", 3, "/after.htm");
    ASSERT_TRUE(e.run().reader.set_count(1));
    ASSERT_TRUE(e.run().reader.add_log(0, dir.write("a.log", content), 0, 0, 0));
    run_all();
    ASSERT_EQ(seen.urls.size(), 2u);
    EXPECT_EQ(seen.urls[0], "/x");  // a 3000-byte request line keeps its status and bytes
    EXPECT_EQ(seen.urls[1], "/after.htm");
    const lv2::RunStats& stats = e.run().stats;
    // Lines that are too long still count as read: two hits and two skipped lines make four. The
    // two hits carry 100 bytes each, which gives the 200 below.
    EXPECT_EQ(stats.lines_read, 4);
    EXPECT_EQ(stats.lines_truncated, 2);
    EXPECT_EQ(stats.skipped[LV2_SKIP_TOO_LONG], 2);
    EXPECT_EQ(stats.hits, 2);
    EXPECT_EQ(stats.hits_by_status[0], 0);  // no hit without a status
    EXPECT_EQ(stats.hit_bytes, 200);
}

TEST_F(Reader, HighBytesAndTruncatedLastLine) {
    std::string line = clf_line("1.1.1.1", 1, "/caf\xff.htm");
    std::string last = clf_line("1.1.1.1", 2, "/end.htm");
    last.pop_back();  // no line end
    ASSERT_TRUE(e.run().reader.set_count(1));
    ASSERT_TRUE(e.run().reader.add_log(0, dir.write("a.log", line + last), 0, 0, 0));
    run_all();
    ASSERT_EQ(seen.urls.size(), 2u);
    // The byte 0xFF must come through unchanged: it is neither a control byte to be replaced nor
    // an end mark, even where char is signed.
    EXPECT_EQ(seen.urls[0], "/caf\xff.htm");
    EXPECT_EQ(seen.urls[1], "/end.htm");
}

TEST_F(Reader, GarbageIsSkippedAndCounted) {
    std::string garbage;
    // 7919 is odd, so any 256 values of i in a row give each byte value once. The 5000 bytes
    // therefore hold line feeds and zero bytes many times over, and the garbage breaks into
    // several lines.
    for (int i = 0; i < 5000; ++i) garbage.push_back(static_cast<char>((i * 7919) % 256));
    ASSERT_TRUE(e.run().reader.set_count(1));
    ASSERT_TRUE(e.run().reader.add_log(
        0, dir.write("g.log", garbage + "\n" + clf_line("1.1.1.1", 1)), 0, 0, 0));
    run_all();
    const auto& s = e.run().stats;
    std::int64_t skipped = 0;
    for (auto n : s.skipped) skipped += n;
    EXPECT_GT(s.lines_read, 1);
    // Each line read must end up either as a hit or under one skip reason. A line dropped without
    // a count, or counted twice, breaks this sum.
    EXPECT_EQ(s.lines_read, skipped + s.hits);
}

TEST_F(Reader, WindowSkipsLinesOutsideItAndReadsTheSetToItsEnd) {
    std::string content;
    for (int t = 10; t <= 100; t += 10) content += clf_line("1.1.1.1", t);
    std::string path = dir.write("a.log", content);
    ASSERT_TRUE(e.set_option(LV2_OPT_WINDOW_START, 35));
    ASSERT_TRUE(e.set_option(LV2_OPT_WINDOW_END, 65));
    ASSERT_TRUE(e.run().reader.set_count(1));
    ASSERT_TRUE(e.run().reader.add_log(0, path, static_cast<std::int64_t>(content.size()), 0, 0));
    run_all();
    EXPECT_EQ(e.run().stats.hits, 3);  // 40, 50, 60
    EXPECT_EQ(e.run().stats.skipped[LV2_SKIP_BEFORE_WINDOW], 3);
    EXPECT_EQ(e.run().stats.skipped[LV2_SKIP_AFTER_WINDOW], 4);  // 70 to 100
    // The size passed to add_log is the file's real length, so the progress count must reach it
    // exactly, the skipped lines included.
    EXPECT_EQ(e.run().reader.bytes_analyzed(), static_cast<std::int64_t>(content.size()));
}

// A line past the window's end does not end its set: a wrong server clock stamps one line years
// ahead, and a request stamped when it started is written after one that started later.
TEST_F(Reader, LinesPastTheWindowEndAreSkippedAndTheSetReadsOn) {
    // In each case the window ends at 100. The handed times are those of the file with the later
    // ones left out and the file order kept: 95, 103, 98, 99 becomes 95, 98, 99 with one line
    // skipped.
    struct Case {
        const char* name;
        std::vector<int> times;  // of set 0, in file order
        std::vector<std::int64_t> handed;
        std::int64_t after;
    };
    const Case cases[] = {
        {.name = "a wrong clock's line",
         .times = {10, 20, 9000, 30, 40},
         .handed = {10, 20, 30, 40},
         .after = 1},
        {.name = "written after a later request",
         .times = {95, 103, 98, 99},
         .handed = {95, 98, 99},
         .after = 1},
        {.name = "late lines between early ones",
         .times = {10, 200, 300, 20, 400, 30},
         .handed = {10, 20, 30},
         .after = 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new run for each case starts the counters from zero; otherwise the skips of one case
        // would add to the next. The observer's own list is not part of the run and is cleared by
        // hand.
        e.uninit_run();
        e.init_run();
        seen.lines.clear();
        ASSERT_TRUE(e.set_option(LV2_OPT_WINDOW_END, 100));
        std::string content;
        for (int t : c.times) content += clf_line("1.1.1.1", t);
        ASSERT_TRUE(e.run().reader.set_count(1));
        ASSERT_TRUE(e.run().reader.add_log(0, dir.write("a.log", content), 0, 0, 0));
        run_all();
        std::vector<std::pair<int, std::int64_t>> expected;
        for (std::int64_t t : c.handed) expected.emplace_back(0, t);
        EXPECT_EQ(seen.lines, expected);
        EXPECT_EQ(e.run().stats.skipped[LV2_SKIP_AFTER_WINDOW], c.after);
    }
}

// Only a long run of lines past the window's end ends the set: its lines after them are never
// read; one line fewer and the set reads on.
TEST_F(Reader, ThousandLinesInARowPastTheWindowEndTheSet) {
    // With one line fewer than the limit, the line at 50 is read and is the second hit, and the
    // line at 300 is one more skip, hence past + 1. At the limit the set ends at once, so neither
    // of those two lines is read or counted.
    for (int past : {lv2::kLinesPastWindowToEndSet - 1, lv2::kLinesPastWindowToEndSet}) {
        SCOPED_TRACE(past);
        e.uninit_run();
        e.init_run();
        seen.lines.clear();
        ASSERT_TRUE(e.set_option(LV2_OPT_WINDOW_END, 100));
        std::string content = clf_line("1.1.1.1", 10);
        for (int i = 0; i < past; ++i) content += clf_line("1.1.1.1", 200);
        content += clf_line("1.1.1.1", 50) + clf_line("1.1.1.1", 300);
        ASSERT_TRUE(e.run().reader.set_count(1));
        ASSERT_TRUE(e.run().reader.add_log(0, dir.write("a.log", content),
                                           static_cast<std::int64_t>(content.size()), 0, 0));
        run_all();
        const bool ended = past == lv2::kLinesPastWindowToEndSet;
        EXPECT_EQ(e.run().stats.hits, ended ? 1 : 2);
        EXPECT_EQ(e.run().stats.skipped[LV2_SKIP_AFTER_WINDOW], ended ? past : past + 1);
        // The whole file counts as analyzed in both cases, even when the set ended before its last
        // two lines, so progress still reaches the total.
        EXPECT_EQ(e.run().reader.bytes_analyzed(), static_cast<std::int64_t>(content.size()));
    }
}

TEST_F(Reader, ALinePastTheWindowEndLeavesTheOtherSetsAlone) {
    // Set 0's line at 90 is past the window end and skipped; set 1 reads on.
    ASSERT_TRUE(e.set_option(LV2_OPT_WINDOW_END, 50));
    ASSERT_TRUE(e.run().reader.set_count(2));
    ASSERT_TRUE(e.run().reader.add_log(
        0, dir.write("a.log", clf_line("1.1.1.1", 20) + clf_line("1.1.1.1", 90)), 0, 0, 0));
    ASSERT_TRUE(e.run().reader.add_log(
        1, dir.write("b.log", clf_line("2.2.2.2", 30) + clf_line("2.2.2.2", 40)), 0, 0, 0));
    run_all();
    std::vector<std::pair<int, std::int64_t>> expected{{0, 20}, {1, 30}, {1, 40}};
    EXPECT_EQ(seen.lines, expected);
}

// A skipped late line takes no part in the merge: the lines after it in its set still come out in
// time order with the other sets' lines, not after them.
TEST_F(Reader, ALinePastTheWindowDoesNotHoldItsSetBackInTheMerge) {
    ASSERT_TRUE(e.set_option(LV2_OPT_WINDOW_END, 100));
    ASSERT_TRUE(e.run().reader.set_count(2));
    ASSERT_TRUE(e.run().reader.add_log(
        0,
        dir.write("a.log", clf_line("1.1.1.1", 10) + clf_line("1.1.1.1", 9000) +
                               clf_line("1.1.1.1", 30) + clf_line("1.1.1.1", 50)),
        0, 0, 0));
    ASSERT_TRUE(e.run().reader.add_log(
        1, dir.write("b.log", clf_line("2.2.2.2", 20) + clf_line("2.2.2.2", 40)), 0, 0, 0));
    run_all();
    // If the line at 9000 stood as the head of set 0, set 1 would hand out both 20 and 40 before
    // set 0 got to 30.
    std::vector<std::pair<int, std::int64_t>> expected{{0, 10}, {1, 20}, {0, 30}, {1, 40}, {0, 50}};
    EXPECT_EQ(seen.lines, expected);
}

TEST_F(Reader, LinesAfter2038AreReadLikeAnyOtherAndEarlyYearsAreBadDates) {
    // The fixture's window is (0, INT32_MAX): a 32-bit caller's "no end".
    read_dated({{"1.1.1.1", "10/Oct/2020:13:55:36", "/a.htm"},
                {"1.1.1.1", "10/Oct/2040:13:55:36", "/b.htm"},
                {"2.2.2.2", "10/Oct/1899:13:56:36", "/c.htm"},
                {"2.2.2.2", "10/Oct/2041:13:57:36", "/d.htm"}});
    EXPECT_EQ(seen.urls, (std::vector<std::string>{"/a.htm", "/b.htm", "/d.htm"}));
    // The 1899 line counts as a bad date, not as one before the window: its date is refused before
    // there is a time to compare.
    EXPECT_EQ(e.run().stats.skipped[LV2_SKIP_BAD_DATE], 1);
    EXPECT_EQ(e.run().stats.skipped[LV2_SKIP_AFTER_WINDOW], 0);
    // This time is past INT32_MAX, so it also shows that the last hit time is kept in more than 32
    // bits.
    EXPECT_EQ(e.run().stats.last_time, 2265026256);  // 2041-10-10 13:57:36
}

TEST_F(Reader, FirstAndLastHitTimesBefore1970AndAtItsStart) {
    // The fixture's start of 0 would skip the two lines of 1969, at -60 and -120.
    ASSERT_TRUE(e.set_option(LV2_OPT_WINDOW_START, INT32_MIN));
    read_dated({{"1.1.1.1", "01/Jan/1970:00:00:00", "/a.htm"},
                {"1.1.1.1", "31/Dec/1969:23:59:00", "/b.htm"},
                {"1.1.1.1", "31/Dec/1969:23:58:00", "/c.htm"}});
    EXPECT_EQ(e.run().stats.hits, 3);
    // The times arrive falling: 0, -60, -120. The first time must follow them down while the last
    // stays at 0, so 0 has to count as a real time and not as "not set yet".
    EXPECT_EQ(e.run().stats.first_time, -120);
    EXPECT_EQ(e.run().stats.last_time, 0);
}

TEST_F(Reader, WindowIsSixtyFourBit) {
    // 32-bit extremes open the window; through the 64-bit form every time is taken as it is.
    ASSERT_TRUE(e.set_option(LV2_OPT_WINDOW_START, INT32_MIN));
    ASSERT_TRUE(e.set_option(LV2_OPT_WINDOW_END, INT32_MAX));
    // The 32-bit setter turns the two extremes into the 64-bit "no limit" values, so a caller
    // limited to 32 bits can still open the window fully.
    EXPECT_EQ(e.window_start(), lv2::kNoWindowStart);
    EXPECT_EQ(e.window_end(), lv2::kNoWindowEnd);
    ASSERT_TRUE(e.set_option64(LV2_OPT_WINDOW_START, 2208988800));  // 2040-01-01
    ASSERT_TRUE(e.set_option64(LV2_OPT_WINDOW_END, 2240611200));    // 2041-01-01
    // Only options with a 64-bit range take such values; for an ordinary option a number that does
    // not fit is refused, not cut down, while a small one passes through the same call.
    EXPECT_FALSE(e.set_option64(LV2_OPT_REDIRECT_HITS, std::int64_t{1} << 40));
    EXPECT_TRUE(e.set_option64(LV2_OPT_REDIRECT_HITS, 4));
    read_dated({{"1.1.1.1", "10/Oct/2039:13:55:36", "/a.htm"},
                {"1.1.1.1", "10/Oct/2040:13:55:36", "/b.htm"},
                {"1.1.1.1", "10/Oct/2041:13:55:36", "/c.htm"},
                {"1.1.1.1", "10/Oct/2042:13:55:36", "/d.htm"}});
    EXPECT_EQ(seen.urls, std::vector<std::string>{"/b.htm"});
    // The window covers the year 2040: the line of 2039 falls before it, and those of 2041 and
    // 2042 after it.
    EXPECT_EQ(e.run().stats.skipped[LV2_SKIP_BEFORE_WINDOW], 1);
    EXPECT_EQ(e.run().stats.skipped[LV2_SKIP_AFTER_WINDOW], 2);
    // Opens the window again, since the window start stays in the shared engine after this run.
    ASSERT_TRUE(e.set_option64(LV2_OPT_WINDOW_START, lv2::kNoWindowStart));
    ASSERT_TRUE(e.set_option64(LV2_OPT_WINDOW_END, lv2::kNoWindowEnd));
}

TEST_F(Reader, ExhaustedSetsGiveTheirReadBuffersBack) {
    // One set per day, as a folder of daily logs becomes: each set reads its first line before
    // the merge can order them, then waits for its turn holding only a small first read, reads
    // on and frees its buffer when it ends. One day is long enough to need the full buffer.
    constexpr int kDays = 40;
    ASSERT_TRUE(e.run().reader.set_count(kDays));
    std::int64_t lines = 0;
    for (int d = 0; d < kDays; ++d) {
        std::string content;
        // Day 7 covers seconds 25200 to 28199, inside its own hour, so no two sets overlap in time
        // and the merge finishes one set before it reads on in the next.
        const int count = d == 7 ? 3000 : 20;
        for (int i = 0; i < count; ++i)
            content +=
                clf_line("1.1.1.1", d * 3600 + i % 3600, "/day" + std::to_string(d) + ".htm");
        lines += count;
        ASSERT_TRUE(e.run().reader.add_log(d, dir.write(std::to_string(d) + ".log", content),
                                           static_cast<std::int64_t>(content.size()), 0, 0));
    }
    run_all();
    const lv2::RunStats& s = e.run().stats;
    EXPECT_EQ(s.hits, lines);  // the line that spans the growth from the small buffer included
    for (int d = 0; d < kDays; ++d) {
        EXPECT_EQ(e.run().reader.set(d)->state(), LV2_SET_EXHAUSTED) << d;
        EXPECT_EQ(e.run().reader.set(d)->buffer_bytes(), 0u) << d;
    }
    EXPECT_EQ(s.read_buffer_bytes, 0);
    // The lower bound shows that the long day did grow to the full buffer. The upper bound allows
    // each set its small first buffer plus a single full one, so it fails if sets keep full
    // buffers while they wait for their turn.
    EXPECT_GE(s.read_buffer_bytes_peak, static_cast<std::int64_t>(lv2::kReadBuffer));
    EXPECT_LE(s.read_buffer_bytes_peak,
              static_cast<std::int64_t>(kDays * lv2::kFirstReadBuffer + lv2::kReadBuffer));
}

TEST_F(Reader, FileThatShrinksWhileReadIsReadUpToItsNewEnd) {
    std::string content;
    for (int t = 0; t < 20000; ++t) content += clf_line("1.1.1.1", t % 80000);
    std::string path = dir.write("big.log", content);
    ASSERT_TRUE(e.run().reader.set_count(1));
    // The size given here is out of date once the file is cut, so reading must stop where the data
    // ends and not where this size says.
    ASSERT_TRUE(e.run().reader.add_log(0, path, static_cast<std::int64_t>(content.size()), 0, 0));
    // A few lines are handled first, so the file is open and its first block is in memory before
    // it is cut. The result of 1 confirms that the run still has work left.
    ASSERT_EQ(e.process_some_lines(10), 1);
    std::filesystem::resize_file(path, 100);
    std::filesystem::remove(path);
    run_all();
    // The first read buffer was taken before the file shrank; nothing after it is invented.
    EXPECT_GT(e.run().stats.hits, 0);
    EXPECT_LT(e.run().stats.hits, 20000);
    // The cut can leave part of a line at the end of the data. Whatever that piece parses as, it
    // must be counted as a hit or under one of these three reasons.
    EXPECT_EQ(e.run().stats.lines_read,
              e.run().stats.hits + e.run().stats.skipped[LV2_SKIP_BAD_DATE] +
                  e.run().stats.skipped[LV2_SKIP_NO_URL] + e.run().stats.skipped[LV2_SKIP_NO_DATE]);
}

TEST_F(Reader, AddLogBounds) {
    ASSERT_TRUE(e.run().reader.set_count(2));
    EXPECT_FALSE(e.run().reader.add_log(2, dir.file("x.log"), 0, 0, 0));
    EXPECT_FALSE(e.run().reader.add_log(-1, dir.file("x.log"), 0, 0, 0));
    EXPECT_FALSE(e.run().reader.add_log(0, "", 0, 0, 0));
    // The slash makes this path PATH_MAX bytes long, which leaves no room for the closing zero
    // byte. The next one is a byte shorter and is the longest that fits.
    EXPECT_FALSE(e.run().reader.add_log(0, "/" + std::string(PATH_MAX - 1, 'a'), 0, 0, 0));
    EXPECT_TRUE(e.run().reader.add_log(0, "/" + std::string(PATH_MAX - 2, 'a'), 0, 0, 0));
    // Counts below and above the allowed range are refused: there must be at least one set, and
    // 1025 is already too many.
    EXPECT_FALSE(e.run().reader.set_count(0));
    EXPECT_FALSE(e.run().reader.set_count(1025));
}

}  // namespace

namespace {

// Checks that options given in minutes or days are read back in seconds, that a refused value
// leaves the old one in place, and which options survive a new run. It stands outside the Reader
// fixture, so it opens and closes its own runs.
TEST(EngineOptions, StoredUnitsAndKeptSlots) {
    lv2::Engine& e = lv2::Engine::instance();
    e.init_run();
    ASSERT_TRUE(e.set_option(LV2_OPT_VISIT_TIMEOUT, 45));
    // 45 minutes times 60 is 2700 seconds; below, 7 days times 86400 is 604800.
    EXPECT_EQ(e.visit_timeout_seconds(), 2700);
    ASSERT_TRUE(e.set_option(LV2_OPT_DNS_DAYS, 7));
    EXPECT_EQ(e.dns_lifetime_seconds(), 604800);
    ASSERT_TRUE(e.set_option(LV2_OPT_WINDOW_START, 11));
    ASSERT_TRUE(e.set_option(LV2_OPT_SPAM_CHECK, 1));
    ASSERT_TRUE(e.set_option(LV2_OPT_REDIRECT_MODE, 3));
    EXPECT_FALSE(e.set_option(LV2_OPT_REDIRECT_MODE, 4));
    EXPECT_EQ(e.option(LV2_OPT_REDIRECT_MODE), 3);
    e.uninit_run();
    e.init_run();
    EXPECT_EQ(e.option(LV2_OPT_WINDOW_START), 11);  // kept across runs
    EXPECT_EQ(e.option(LV2_OPT_SPAM_CHECK), 1);
    EXPECT_EQ(e.dns_lifetime_seconds(), 604800);
    EXPECT_EQ(e.option(LV2_OPT_REDIRECT_MODE), 1);  // back to its start value
    // Unlike the DNS lifetime, the visit time-out goes back to its start value of 30 minutes.
    EXPECT_EQ(e.visit_timeout_seconds(), 1800);
    // The spam check survives uninit_run, so it is switched off by hand to keep it from reaching
    // tests that run later in the same process.
    ASSERT_TRUE(e.set_option(LV2_OPT_SPAM_CHECK, 0));
    e.uninit_run();
}

}  // namespace

// The pre-scan reader: its line rules, its own layout recognition and the client and time of
// W3C, WebSTAR W3C and NCSA lines.
#include "analyser/logs/log_parser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/analyser/logs/logs_test_support.h"

namespace {

using logs_test::LogsHome;
using logs_test::Utc;

// Writes small logs to disk, runs a LogParser over them and compares what it reports line by line.
// ReadAll does the round trip for most tests and records the result, client and time after each
// NextLine. A time of -1 means that the line gave none. Result 2 marks a line whose time lies in
// the asked window, and 1 a line that was read but is outside it or has no time. The tests on line
// lengths and on empty files drive the parser directly.
struct Read {
    std::int16_t result;
    std::string client;
    std::int64_t time;
};

std::vector<Read> ReadAll(const LogsHome& home, const std::string& bytes, std::int64_t from,
                          std::int64_t to) {
    const std::string path = (home.root() / "x.log").string();
    // The unnamed stream is closed at the end of this statement, so the bytes are on disk before
    // OpenLog reads them. Binary mode keeps each CR and LF exactly as the test wrote it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    LogParser parser;
    EXPECT_TRUE(parser.OpenLog(path, from, to));
    std::vector<Read> lines;
    // Client and time describe the current line only, so they are copied before the next NextLine
    // call.
    for (std::int16_t r = parser.NextLine(); r != LogParser::kEndOfFile; r = parser.NextLine())
        lines.push_back({r, parser.ClientAddress(), parser.LineTimeUtc()});
    // The position counts bytes including line ends, so it equals the file size once everything is
    // read. Closing the log takes it back to 0.
    EXPECT_EQ(parser.LogPosition(), static_cast<std::int64_t>(bytes.size()));
    parser.CloseLog();
    EXPECT_EQ(parser.LogPosition(), 0);
    return lines;
}

TEST(LogParser, NcsaLineGivesItsClientAndUtcTime) {
    LogsHome home;
    const auto lines =
        ReadAll(home, "1.2.3.4 - - [10/Oct/2000:13:55:36 -0700] \"GET /a.gif HTTP/1.0\" 200 2326\n",
                0, INT32_MAX);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].result, LogParser::kLineInWindow);
    EXPECT_EQ(lines[0].client, "1.2.3.4");
    // 13:55:36 at seven hours behind UTC is 20:55:36 UTC on the same day, which is this number of
    // seconds.
    EXPECT_EQ(lines[0].time, 971211336);
}

TEST(LogParser, LayoutsClientsAndWindows) {
    LogsHome home;
    const std::int64_t t = Utc(2006, 11, 2, 8, 0, 0);
    struct Case {
        const char* what;
        std::string bytes;
        // Both ends belong to the window: the first two cases put the line's time t exactly at
        // from and exactly at to, and both expect result 2.
        std::int64_t from, to;
        std::vector<Read> expected;
    };
    // Both header lines are returned as lines with result 1, no client and no time, so the data
    // line is the third entry. C-IP in capitals shows that column names match in any case.
    const std::string w3c_head =
        "#Software: Microsoft Internet Information Services 6.0\r\n"
        "#Fields: date time C-IP cs-uri-stem\r\n";
    // In the guessed NCSA case the first field, 2006-11-02, is taken for the client. The zone
    // +00000 has six characters instead of five, which loses the time but keeps the client. In the
    // last case runs of CR and LF yield no empty lines, so only one entry is left.
    const std::vector<Case> cases = {
        {"W3C line at the window's start",
         w3c_head + "2006-11-02 08:00:00 10.0.0.1 /\r\n",
         t,
         t + 10,
         {{1, "", -1}, {1, "", -1}, {2, "10.0.0.1", t}}},
        {"W3C line at the window's end",
         w3c_head + "2006-11-02 08:00:00 10.0.0.1 /\r\n",
         t - 10,
         t,
         {{1, "", -1}, {1, "", -1}, {2, "10.0.0.1", t}}},
        {"outside the window the client is still read",
         w3c_head + "2006-11-02 08:00:01 10.0.0.1 /\r\n",
         t - 10,
         t,
         {{1, "", -1}, {1, "", -1}, {1, "10.0.0.1", t + 1}}},
        {"WebSTAR W3C splits at tabs",
         "#Software: WebSTAR\n#Fields:\tdate\ttime\tc-ip\n2006-11-02\t08:00:00\t10.0.0.9\n",
         0,
         INT32_MAX,
         {{1, "", -1}, {1, "", -1}, {2, "10.0.0.9", t}}},
        {"#Fields before #Software is ignored; the data line is guessed as NCSA without a date",
         "#Fields: date time c-ip\n2006-11-02 08:00:00 10.0.0.1 a b c d\n",
         0,
         INT32_MAX,
         {{1, "", -1}, {1, "2006-11-02", -1}}},
        {"comments and log-format headers give nothing",
         ";comment\n!!LOG_FORMAT COMMON_LOG_FORMAT\n"
         "5.6.7.8 - - [02/Nov/2006:08:00:00 +0000] \"GET /\" 200 1\n",
         0,
         INT32_MAX,
         {{1, "", -1}, {1, "", -1}, {2, "5.6.7.8", t}}},
        {"an NCSA zone column of the wrong length gives no time",
         "5.6.7.8 - - [02/Nov/2006:08:00:00 +00000] \"GET /\" 200 1\n",
         0,
         INT32_MAX,
         {{1, "5.6.7.8", -1}}},
        {"Netscape flexible logs are read through",
         "format=%Ses->client.ip% - - [%SYSDATE%] \"%Req->reqpb.clf-request%\"\n"
         "1.1.1.1 - - [02/Nov/2006:08:00:00 +0000] \"GET /\"\n",
         0,
         INT32_MAX,
         {{1, "", -1}, {1, "", -1}}},
        {"comma-delimited logs are read through",
         "a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p\n",
         0,
         INT32_MAX,
         {{1, "", -1}}},
        {"CR-only lines and runs of line ends",
         "\r\r1.2.3.4 - - [02/Nov/2006:08:00:00 +0000] \"GET /\" 200 1\r\r\n\r",
         0,
         INT32_MAX,
         {{2, "1.2.3.4", t}}},
    };
    for (const Case& c : cases) {
        const auto lines = ReadAll(home, c.bytes, c.from, c.to);
        // The sizes must match before the loop below indexes both vectors.
        ASSERT_EQ(lines.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].result, c.expected[i].result) << c.what << " line " << i;
            EXPECT_EQ(lines[i].client, c.expected[i].client) << c.what << " line " << i;
            EXPECT_EQ(lines[i].time, c.expected[i].time) << c.what << " line " << i;
        }
    }
}

// What is cut off is not lost but comes back as the next line. With the larger cap, 70,000 bytes
// give 65,535 and 4,465. With the smaller one, 65,530 bytes give fifteen pieces of 4,096 and one
// of 4,090.
TEST(LogParser, LongLinesAreCutAtTheCapOfTheirMode) {
    LogsHome home;
    const std::string path = (home.root() / "long.log").string();
    const auto lengths = [&](const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        LogParser parser;
        EXPECT_TRUE(parser.OpenLog(path, 0, 1));
        std::vector<std::size_t> sizes;
        while (parser.NextLine() != LogParser::kEndOfFile)
            sizes.push_back(parser.CurrentLine().size());
        return sizes;
    };
    // The first line has no CR LF, so the cap is 4,096 and 10,000 splits into 4,096, 4,096 and
    // 1,808. Line ends are not counted, which leaves 3 for the last line.
    EXPECT_EQ(lengths(std::string(10000, 'x') + "\nend\n"),
              (std::vector<std::size_t>{4096, 4096, 1808, 3}));
    // A CR LF in the first 512 bytes allows lines of up to 65,535 bytes.
    EXPECT_EQ(lengths("a\r\n" + std::string(70000, 'y') + "\r\n"),
              (std::vector<std::size_t>{1, 65535, 4465}));
    // Lines crossing the reader's buffer come back whole.
    EXPECT_EQ(lengths(std::string(65530, 'z') + "\n" + std::string(100, 'w') + "\n"),
              (std::vector<std::size_t>{4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096,
                                        4096, 4096, 4096, 4096, 4096, 4090, 100}));
}

TEST(LogParser, EmptyAndMissingFiles) {
    LogsHome home;
    const std::string path = (home.root() / "empty.log").string();
    std::ofstream(path).flush();
    LogParser parser;
    ASSERT_TRUE(parser.OpenLog(path, 0, 1));
    EXPECT_EQ(parser.NextLine(), LogParser::kEndOfFile);
    EXPECT_FALSE(parser.OpenLog((home.root() / "missing.log").string(), 0, 1));
    // After a failed open the reader still answers, and reports the end of the file.
    EXPECT_EQ(parser.NextLine(), LogParser::kEndOfFile);
}

TEST(LogParser, HSphereTimesAreLocal) {
    LogsHome home;
    // The zone is set in the engine rather than in the parser, so it is put back to UTC at the end
    // for later tests. With this zone 10:00 in the log becomes 08:00 UTC.
    ASSERT_EQ(Lv2Date_SetLocalZone("Etc/GMT-2"), 0);  // two hours east of UTC
    const auto lines = ReadAll(home,
                               "#Software: H-Sphere log plugin\n#Fields: date time c-ip\n"
                               "2006-11-02 10:00:00 10.0.0.1\n",
                               0, INT32_MAX);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].time, Utc(2006, 11, 2, 8, 0, 0));
    ASSERT_EQ(Lv2Date_SetLocalZone("UTC"), 0);
}

}  // namespace

// Dating a log file from its head and tail.
#include <gtest/gtest.h>

#include <string>

#include "logs/file_dating.h"
#include "lv2dll.h"
#include "test_files.h"

namespace {

using engine_test::TempDir;

// Mirrors one call's results: the return value in opened, and the two out parameters in first and
// last, as seconds since 1970 in UTC.
struct Range {
    int32_t opened;
    int64_t first, last;
};

// Passes size separately from the path, so a test can give a length for a file that does not
// exist. The value-initialised Range keeps first and last at 0 if the call leaves them unwritten.
Range date(const std::string& path, int64_t size) {
    Range r{};
    r.opened = GetLogFileDateRange2(path.c_str(), size, &r.first, &r.last, "");
    return r;
}

TEST(FileDating, NcsaUsesTheZoneSuffixAsTheParserDoes) {
    TempDir dir;
    std::string content;
    content +=
        "1.2.3.4 - - [10/Oct/2000:13:55:36 -0700] \"GET /a HTTP/1.0\" 200 1 \"-\" \"UA x\"\n";
    // The filler, 200 lines of 76 bytes or about 15 KB, separates the two dated ends. Its own
    // time, 14:00:00 -0700, would give 971211600, so taking a filler line for either end fails the
    // test.
    for (int i = 0; i < 200; ++i)
        content +=
            "1.2.3.4 - - [10/Oct/2000:14:00:00 -0700] \"GET /b HTTP/1.0\" 200 1 \"-\" \"UA x\"\n";
    content +=
        "1.2.3.4 - - [11/Oct/2000:09:00:00 -0700] \"GET /c HTTP/1.0\" 200 1 \"-\" \"UA x\"\n";
    // A local zone other than the one in the lines makes a wrongly applied local offset show up in
    // the results.
    ASSERT_EQ(Lv2Date_SetLocalZone("Europe/Berlin"), 0);
    Range r = date(dir.write("a.log", content), static_cast<int64_t>(content.size()));
    // Set back before the checks, so that later tests start from UTC whatever these expectations
    // give.
    Lv2Date_SetLocalZone("UTC");
    EXPECT_EQ(r.opened, 1);
    // 13:55:36 at -0700 is 20:55:36 UTC.
    EXPECT_EQ(r.first, 971211336);
    EXPECT_EQ(r.last, 971280000);  // 2000-10-11 16:00:00 UTC
}

TEST(FileDating, IisW3cIsUtc) {
    TempDir dir;
    std::string content =
        "#Software: Microsoft Internet Information Services 5.0\n#Fields: date time c-ip "
        "cs-uri-stem\n"
        "2006-07-13 10:00:00 1.2.3.4 /a.htm\n2006-07-13 11:30:00 1.2.3.4 /b.htm\n";
    ASSERT_EQ(Lv2Date_SetLocalZone("Europe/Berlin"), 0);
    Range r = date(dir.write("ex.log", content), static_cast<int64_t>(content.size()));
    Lv2Date_SetLocalZone("UTC");
    // 10:00:00 is taken as UTC although the local zone is Berlin. Read as Berlin summer time, it
    // would come out 7200 seconds lower, at 1152777600.
    EXPECT_EQ(r.first, 1152784800);
    EXPECT_EQ(r.last, 1152790200);
}

TEST(FileDating, OneLineFileAndMissingFile) {
    TempDir dir;
    std::string content = "1.2.3.4 - - [10/Oct/2000:13:55:36 -0700] \"GET /a HTTP/1.0\" 200 1\n";
    Range r = date(dir.write("one.log", content), static_cast<int64_t>(content.size()));
    EXPECT_EQ(r.first, 971211336);
    // The only line serves as both head and tail.
    EXPECT_EQ(r.last, r.first);
    Range missing = date(dir.file("none.log"), 10);
    EXPECT_EQ(missing.opened, 0);
    EXPECT_EQ(missing.first, 0);
    // The text is 21 bytes long. A file that opens but holds no date still reports opened as 1, so
    // only the zero times tell it from a dated one.
    Range empty = date(dir.write("empty.log", "no dates here at all\n"), 21);
    EXPECT_EQ(empty.opened, 1);
    EXPECT_EQ(empty.first, 0);
    EXPECT_EQ(empty.last, 0);
}

TEST(FileDating, LineShapes) {
    lv2::ZoneCursor utc;
    struct Case {
        const char* line;
        lv2::ZoneDecision decision;
        // The expected time, with 0 standing for no date found. In the slash form the month comes
        // first and may run over: 13/07/2006 is month 13, day 7, which rolls on to 7 January 2007,
        // or 1168128000.
        int64_t time;
    } cases[] = {
        {"x 1152784800 y", lv2::ZoneDecision::kOpen, 1152784800},
        {"2006-07-13 10:00:00 1.2.3.4 /a", lv2::ZoneDecision::kOwnZone, 1152784800},
        {"07/13/06\t10:00:00\tOK\th\t/p\t1", lv2::ZoneDecision::kOpen, 1152784800},
        {"13/07/2006 00:00:00 a", lv2::ZoneDecision::kOpen, 1168128000},
        {"Thu, 13 Jul 2006\t10:00:00\tx", lv2::ZoneDecision::kOpen, 1152784800},
        {"nothing here", lv2::ZoneDecision::kOpen, 0},
    };
    for (auto& c : cases) {
        lv2::LineDate d = lv2::date_of_line(c.line, c.decision, utc);
        EXPECT_EQ(d.found ? d.time : 0, c.time) << c.line;
    }
}

}  // namespace

namespace {

// A tail without line breaks (a log cut by a crash and padded with NULs, a binary file beside
// the logs) ends the backward search at the last line break before it; the last dated line
// before the padding dates the file.
TEST(FileDating, ATailWithoutLineBreaksDatesFromTheLastLineBeforeIt) {
    TempDir dir;
    std::string content =
        "1.2.3.4 - - [10/Oct/2000:13:55:36 +0000] \"GET /a HTTP/1.0\" 200 1\n"
        "1.2.3.4 - - [11/Oct/2000:09:00:00 +0000] \"GET /c HTTP/1.0\" 200 1\n";
    // Adds 2 MiB of NULs. The size passed below includes them, so the search from the end has to
    // cross all of the padding to reach the last line.
    content.append(std::size_t{2} << 20, '\0');
    Range r = date(dir.write("padded.log", content), static_cast<int64_t>(content.size()));
    EXPECT_EQ(r.opened, 1);
    EXPECT_EQ(r.first, 971186136);
    EXPECT_EQ(r.last, 971254800);
}

}  // namespace

// Cleaning, splitting and reading one data line.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "logs/line_parser.h"
#include "logs/tokenizer.h"
#include "text_util.h"
#include "time_zone.h"

namespace {

struct Parsed {
    lv2::ParseResult result;
    lv2::LogLine line;
    std::string buffer;  // keeps the views alive
    lv2::LineScratch scratch;
};

lv2::Layout layout_of(std::string format, lv2::LayoutKind kind = lv2::LayoutKind::kNcsa) {
    lv2::Layout l;
    l.known = true;
    l.format = std::move(format);
    l.kind = kind;
    return l;
}

void parse(Parsed& p, const std::string& text, const lv2::Layout& layout,
           lv2::ParseOptions opts = {}) {
    p.buffer = text;
    lv2::clean_line(p.buffer.data(), p.buffer.size());
    p.result = lv2::parse_line(p.buffer.data(), p.buffer.size(), layout, opts, p.scratch, p.line);
}

const char* kCombined =
    "1.2.3.4 - bob [10/Oct/2000:13:55:36 -0700] \"GET /a.htm?x=1 HTTP/1.0\" 200 2326 "
    "\"http://www.example.com./start.html\" \"Mozilla/4.08\"";

TEST(LineParser, NcsaCombinedLine) {
    Parsed p;
    parse(p, kCombined, layout_of("Shmw1qrcfaz"));
    ASSERT_EQ(p.result, lv2::ParseResult::kOk);
    EXPECT_EQ(p.line.ip_or_host, "1.2.3.4");
    EXPECT_EQ(p.line.user_name, "bob");
    EXPECT_EQ(p.line.time, 971211336);  // 2000-10-10 20:55:36 UTC
    EXPECT_EQ(p.line.url, "/a.htm");
    EXPECT_EQ(p.line.status, 200);
    EXPECT_EQ(p.line.bytes, 2326u);
    EXPECT_EQ(p.line.referrer, "http://www.example.com/start.html");
    EXPECT_EQ(p.line.user_agent, "Mozilla/4.08");
    EXPECT_EQ(p.line.method, 2);
    EXPECT_TRUE(p.line.cookie.empty());
}

// A set's scratch keeps the last usual date and the last day's seconds for the lines after it.
// Lines read one after the other with one scratch must read as each does with a fresh one:
// the same day with another time, zone or broken time, another day, month or year, a day
// without its leading zero, a bad date between good ones, and dates of other grammars.
TEST(LineParser, DatesReadAfterOtherLinesReadAsOnTheirOwn) {
    const std::string dates[] = {
        "[10/Oct/2000:13:55:36 -0700]", "[10/Oct/2000:13:55:37 -0700]",
        "[10/Oct/2000:23:59:59 +0000]", "[10/Oct/2000:23:59:59 +0130]",
        "[10/Oct/2000:23:59:59 -0700]", "[10/Oct/2000:99:99:99 -0700]",
        "[10/Oct/2000:1:2:3 -0700]",    "[10/Oct/2000:13:55:36]",
        "[10/Oct/2000:13:55:36 -07000]", "[10/Oct/2000:13:55:36 -0700 x]",
        "[10/Oct/2000:13:5x:36 -0700]", "[10/Oct/2000:13:55:36  -0700]",
        "[11/Oct/2000:00:00:00 -0700]", "[11/Nov/2000:00:00:00 -0700]",
        "[11/Nov/2001:00:00:00 -0700]", "[1/Nov/2001:00:00:00 -0700]",
        "[01/Nov/2001:00:00:00 -0700]", "[01/Xyz/2001:00:00:00 -0700]",
        "[01/Nov/2001:00:00:01 -0700]", "[31/Feb/2001:12:00:00 +0000]",
        "[01/Mar/2001:12:00:00 +0000]", "[99/Dec/2001:12:00:00 +0000]",
        "[10/Oct/2000:13:55:36 -0700]", "[10/Oct/2000:13:55:3: -0700]",
        "[10/Oct/2000:13:55:3/ -0700]", "[10/Oct/2000:13-55:36 -0700]",
        "[10/Oct/2000:13:55:36 -0700]",
    };
    const lv2::Layout clf = layout_of("Shmw1qrcfaz");
    lv2::LineScratch shared;
    for (const std::string& date : dates) {
        const std::string text = "1.2.3.4 - - " + date + " \"GET /a HTTP/1.0\" 200 1 \"-\" \"-\"";
        Parsed alone;
        parse(alone, text, clf);
        Parsed after;
        after.buffer = text;
        after.result = lv2::parse_line(after.buffer.data(), after.buffer.size(), clf, {}, shared,
                                       after.line);
        ASSERT_EQ(after.result, alone.result) << date;
        EXPECT_EQ(after.line.time, alone.line.time) << date;
        const lv2::BrokenDownTime& a = after.line.local_time;
        const lv2::BrokenDownTime& b = alone.line.local_time;
        EXPECT_TRUE(a.year == b.year && a.mon == b.mon && a.mday == b.mday && a.hour == b.hour &&
                    a.min == b.min && a.sec == b.sec && a.isdst == b.isdst)
            << date;
    }
    // The day's seconds are kept across grammars: a W3C line after a common one of the same day.
    const lv2::Layout w3c = layout_of("S39u", lv2::LayoutKind::kW3cOther);
    for (const std::string& text : {std::string("2000-10-10 13:55:36 /a"),
                                    std::string("2000-10-11 13:55:36 /a"),
                                    std::string("2000-10-11 25:61:61 /a")}) {
        Parsed alone;
        parse(alone, text, w3c);
        Parsed after;
        after.buffer = text;
        after.result = lv2::parse_line(after.buffer.data(), after.buffer.size(), w3c, {}, shared,
                                       after.line);
        ASSERT_EQ(after.result, alone.result) << text;
        EXPECT_EQ(after.line.time, alone.line.time) << text;
    }
}

// The NCSA layout runs its handlers in one function; any other layout runs them step by step.
// The same columns through both ways read every line alike: whole, common (ending after the
// bytes), cut short, with a cookie, and with a bad date.
TEST(LineParser, NcsaColumnsReadAlikeThroughTheFixedAndTheStepwisePaths) {
    const std::string lines[] = {
        kCombined,
        "1.2.3.4 - - [10/Oct/2000:13:55:36 -0700] \"GET / HTTP/1.0\" 304 -",
        "1.2.3.4 - - [10/Oct/2000:13:55:36 -0700] \"GET /x",
        "5.6.7.8 - - [10/Oct/2000:13:55:36 +0200] \"POST /b.cgi HTTP/1.1\" 500 12 \"-\" "
        "\"Agent\" \"id=42\"",
        "1.2.3.4 - - [99/Oct/2000:13:55:36 -0700] \"GET / HTTP/1.0\" 200 1",
        "1.2.3.4",
    };
    // A trailing unknown column is ignored, but keeps the layout off the fixed path.
    const lv2::Layout fixed = layout_of("Shmw1qrcfaz");
    const lv2::Layout stepwise = layout_of("Shmw1qrcfaz?");
    for (const std::string& text : lines) {
        Parsed a, b;
        parse(a, text, fixed);
        parse(b, text, stepwise);
        ASSERT_EQ(a.result, b.result) << text;
        EXPECT_EQ(a.line.ip_or_host, b.line.ip_or_host) << text;
        EXPECT_EQ(a.line.user_name, b.line.user_name) << text;
        EXPECT_EQ(a.line.time, b.line.time) << text;
        EXPECT_EQ(a.line.url, b.line.url) << text;
        EXPECT_EQ(a.line.method, b.line.method) << text;
        EXPECT_EQ(a.line.status, b.line.status) << text;
        EXPECT_EQ(a.line.bytes, b.line.bytes) << text;
        EXPECT_EQ(a.line.referrer, b.line.referrer) << text;
        EXPECT_EQ(a.line.user_agent, b.line.user_agent) << text;
        EXPECT_EQ(a.line.cookie, b.line.cookie) << text;
    }
}

// A bytes column past 2^53 is broken (or hostile): it reads as 0 and is marked, so that no sum
// can go negative; up to 2^53 the column reads exactly.
TEST(LineParser, BytesPast2To53AreBadAndReadAsZero) {
    struct Case {
        const char* column;
        std::uint64_t bytes;
        bool bad;
    } cases[] = {
        {"2326", 2326, false},
        {"-", 0, false},
        {"1000000000000000", 1000000000000000ULL, false},  // 10^15
        {"9007199254740992", 9007199254740992ULL, false},  // 2^53
        {"9007199254740993", 0, true},
        {"18446744073709551617", 0, true},  // 2^64 + 1
        {"000000000000000000000000000042", 42, false},
    };
    for (const Case& c : cases) {
        Parsed p;
        parse(p,
              std::string("1.2.3.4 - - [10/Oct/2000:13:55:36 -0700] \"GET /a.htm HTTP/1.0\" 200 ") +
                  c.column + " \"-\" \"A\"",
              layout_of("Shmw1qrcfaz"));
        ASSERT_EQ(p.result, lv2::ParseResult::kOk) << c.column;
        EXPECT_EQ(p.line.bytes, c.bytes) << c.column;
        EXPECT_EQ(p.line.bad_bytes, c.bad) << c.column;
    }
}

TEST(LineParser, JoinOptionKeepsTheWholeUrl) {
    Parsed p;
    lv2::ParseOptions opts;
    opts.join_query = true;
    parse(p, kCombined, layout_of("Shmw1qrcfaz"), opts);
    EXPECT_EQ(p.line.url, "/a.htm?x=1");
}

TEST(LineParser, StemAndQueryAreJoinedOnlyWithTheOption) {
    lv2::Layout l = layout_of("S39htxercaf", lv2::LayoutKind::kW3cIis);
    const char* text = "2006-07-13 10:00:00 10.0.0.1 GET /s.asp q=1 200 5 Agent+One -";
    Parsed off;
    parse(off, text, l);
    EXPECT_EQ(off.line.url, "/s.asp");
    EXPECT_EQ(off.line.query, "q=1");
    EXPECT_EQ(off.line.user_agent, "Agent One");
    Parsed on;
    lv2::ParseOptions opts;
    opts.join_query = true;
    parse(on, text, l, opts);
    EXPECT_EQ(on.line.url, "/s.asp?q=1");
}

TEST(LineParser, IisCommaLineOfAnotherServiceIsRejected) {
    lv2::Layout l = layout_of("Chw29v?m??cr?txefa", lv2::LayoutKind::kIisComma);
    Parsed ftp;
    parse(ftp,
          "10.0.0.2, -, 7/13/2006, 10:00:01, MSFTPSVC1, S, 10.0.0.100, 15, 300, 2000, 226, 0, "
          "RETR, /f.zip, -,",
          l);
    EXPECT_EQ(ftp.result, lv2::ParseResult::kWrongService);
    Parsed web;
    parse(web,
          "10.0.0.1, -, 7/13/2006, 10:00:00, W3SVC1, S, 10.0.0.100, 15, 300, 2000, 200, 0, GET, "
          "/i.htm, -,",
          l);
    ASSERT_EQ(web.result, lv2::ParseResult::kOk);
    EXPECT_EQ(web.line.url, "/i.htm");
    EXPECT_EQ(web.line.status, 200);
    EXPECT_EQ(web.line.bytes, 2000u);
    EXPECT_TRUE(web.line.query.empty());  // the trailing comma does not make "-," a query
}

TEST(LineParser, NumericDatesAndTimes) {
    lv2::Layout l = layout_of("T29khxc", lv2::LayoutKind::kTab6);
    struct Case {
        const char* date;
        const char* time;
        std::int64_t utc;
    } cases[] = {
        {"07/13/06", "10:00:00", 1152784800},
        {"2006/07/13", "10:00:00", 1152784800},
        {"13/07/2006", "00:00:00", 1168128000},  // month 13: 7 January 2007
        {"07/13/06", "10:05", 1152785100},
    };
    for (auto& c : cases) {
        Parsed p;
        parse(p, std::string(c.date) + "\t" + c.time + "\tOK\th\t/p\t1", l);
        ASSERT_EQ(p.result, lv2::ParseResult::kOk) << c.date;
        EXPECT_EQ(p.line.time, c.utc) << c.date << " " << c.time;
    }
}

TEST(LineParser, BrokenLinesAreRejectedWithAReason) {
    lv2::Layout ncsa = layout_of("Shmw1qrcfaz");
    struct Case {
        const char* text;
        lv2::ParseResult result;
    } cases[] = {
        {"1.2.3.4 - - [99/Foo/2000:13:55:36 -0700] \"GET / HTTP/1.0\" 200 1",
         lv2::ParseResult::kBadDate},
        {"1.2.3.4 - - [garbage] \"GET / HTTP/1.0\" 200 1", lv2::ParseResult::kBadDate},
        {"1.2.3.4 - -", lv2::ParseResult::kNoUrl},
        {"1.2.3.4 - - [10/Oct/2000:13:55:36 -0700]", lv2::ParseResult::kNoUrl},
        {"1.2.3.4 - - [10/Oct/99999:13:55:36 -0700] \"GET / HTTP/1.0\" 200 1",
         lv2::ParseResult::kBadDate},
    };
    for (auto& c : cases) {
        Parsed p;
        parse(p, c.text, ncsa);
        EXPECT_EQ(p.result, c.result) << c.text;
    }
    Parsed no_date;
    parse(no_date, "a b c", layout_of("Shmw"));
    EXPECT_EQ(no_date.result, lv2::ParseResult::kNoUrl);
    parse(no_date, "/x b c", layout_of("Sxmw"));
    EXPECT_EQ(no_date.result, lv2::ParseResult::kNoDate);
}

// Four-digit years are calendar years in every date grammar: after 2038 they are read as they
// stand, and before 1900 the date rules refuse them (they once became years after 3000).
TEST(LineParser, FourDigitYearsAfter2038AndBefore1900) {
    const lv2::Layout ncsa = layout_of("Shmw1qrcfaz");
    const lv2::Layout w3c = layout_of("S39xh", lv2::LayoutKind::kW3cIis);
    const lv2::Layout tab = layout_of("T29khxc", lv2::LayoutKind::kTab6);
    struct Case {
        const lv2::Layout* layout;
        std::string text;
        lv2::ParseResult result;
        std::int64_t utc;
    } cases[] = {
        {&ncsa, "1.2.3.4 - - [19/Jan/2038:03:14:08 +0000] \"GET / HTTP/1.0\" 200 1",
         lv2::ParseResult::kOk, 2147483648},
        {&ncsa, "1.2.3.4 - - [01/Jan/2040:00:00:00 +0000] \"GET / HTTP/1.0\" 200 1",
         lv2::ParseResult::kOk, 2208988800},
        {&ncsa, "1.2.3.4 - - [31/Dec/9999:23:59:59 +0000] \"GET / HTTP/1.0\" 200 1",
         lv2::ParseResult::kOk, 253402300799},
        {&ncsa, "1.2.3.4 - - [01/Jan/1900:00:00:00 +0000] \"GET / HTTP/1.0\" 200 1",
         lv2::ParseResult::kOk, -2208988800},
        {&ncsa, "1.2.3.4 - - [31/Dec/1899:23:59:59 +0000] \"GET / HTTP/1.0\" 200 1",
         lv2::ParseResult::kBadDate, 0},
        {&ncsa, "1.2.3.4 - - [10/Oct/1000:13:55:36 +0000] \"GET / HTTP/1.0\" 200 1",
         lv2::ParseResult::kBadDate, 0},
        {&w3c, "2040-01-01 00:00:00 /a 1.2.3.4", lv2::ParseResult::kOk, 2208988800},
        {&w3c, "1899-12-31 23:59:59 /a 1.2.3.4", lv2::ParseResult::kBadDate, 0},
        {&tab, "01/01/2040\t00:00:00\tOK\th\t/p\t1", lv2::ParseResult::kOk, 2208988800},
        {&tab, "12/31/1899\t00:00:00\tOK\th\t/p\t1", lv2::ParseResult::kBadDate, 0},
    };
    for (const Case& c : cases) {
        Parsed p;
        parse(p, c.text, *c.layout);
        ASSERT_EQ(p.result, c.result) << c.text;
        if (c.result == lv2::ParseResult::kOk) {
            EXPECT_EQ(p.line.time, c.utc) << c.text;
        }
    }
}

TEST(LineParser, BytesAreSixtyFourBit) {
    Parsed p;
    parse(p, "1.2.3.4 - - [10/Oct/2000:13:55:36 -0700] \"GET /big.iso HTTP/1.1\" 200 6000000000",
          layout_of("Shmw1qrcfaz"));
    ASSERT_EQ(p.result, lv2::ParseResult::kOk);
    EXPECT_EQ(p.line.bytes, 6000000000ull);
}

TEST(DefaultPages, TrimsTheFirstCountingOccurrence) {
    std::vector<std::string> names{"/index.htm"};
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"/dir/Index.HTM?x", "/dir/?x"}, {"/index.html", "/index.html"},
        {"/dir/index.htm/x", "/dir//x"}, {"/index.htm", "/"},
        {"/a/index.htm;s=1", "/a/;s=1"}, {"/q?x=/index.htm", "/q?x=/index.htm"},
    };
    for (auto& c : cases) {
        lv2::LineScratch scratch;
        EXPECT_EQ(lv2::trim_default_page(c.in, names, scratch), c.out) << c.in;
    }
}

TEST(DefaultPages, NamesAreTriedInOrderAtEverySlash) {
    std::vector<std::string> names{"/index.htm", "/default.asp", "/i"};
    std::string deep;
    for (int i = 0; i < 70; ++i) deep += "/d";
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"/a/default.asp/b/index.htm", "/a/default.asp/b/"},  // the first name wins
        {"/a/DEFAULT.ASP", "/a/"},
        {"/x/INDEX.htm;y?z", "/x/;y?z"},
        {"/i/index.htx", "//index.htx"},  // "/i" before a slash counts
        {"/images/pic.gif", "/images/pic.gif"},
        {"/", "/"},
        {"", ""},
        {deep + "/index.htm", deep + "/"},  // past the 64th slash
    };
    for (auto& c : cases) {
        lv2::LineScratch scratch;
        EXPECT_EQ(lv2::trim_default_page(c.in, names, scratch), c.out) << c.in;
    }
}

// The trimming rules written plainly: each name in order, at every place before the first "?"
// (a slash for a name that begins with one), compared without case, ending the URL or followed
// by "/", "?" or ";"; the first match loses the name but its first byte.
std::string plainly_trimmed(const std::string& url, const std::vector<std::string>& names) {
    const std::size_t end = std::min(url.find('?'), url.size());
    for (const std::string& name : names) {
        if (name.empty()) continue;
        for (std::size_t at = 0; at + name.size() <= end; ++at) {
            if (name[0] == '/' && url[at] != '/') continue;
            bool same = true;
            for (std::size_t k = name[0] == '/' ? 1 : 0; k < name.size() && same; ++k)
                same = lv2::to_lower_c(url[at + k]) == name[k];
            const std::size_t after = at + name.size();
            if (same && (after == url.size() || url[after] == '/' || url[after] == '?' ||
                         url[after] == ';'))
                return url.substr(0, at + 1) + url.substr(after);
        }
    }
    return url;
}

// URLs made of the names' letters, slashes, "?" and ";" in every length up to 80 (so the first
// "?", the slashes and the URL's end fall anywhere in and across sixteen-byte blocks), against
// the plain rules, with name lists that use each part of the slash filter.
TEST(DefaultPages, MatchThePlainRulesOnGeneratedUrls) {
    const std::vector<std::vector<std::string>> name_lists = {
        {"/index.htm", "/index.html", "/default.htm", "/default.asp"},
        {"/i", "/de", "/index.htm"},
        {"/", "/index.htm"},
        {"index.htm", "/d"},
        {"/in", "", "/dex"},
    };
    const std::string letters = "//////??;iInNdDeExX.hHtTmMaAsSpPz";
    std::mt19937 random(20240301);
    for (const auto& names : name_lists) {
        const lv2::DefaultPageFilter filter = lv2::DefaultPageFilter::of(names);
        for (int n = 0; n < 4000; ++n) {
            std::string url(static_cast<std::size_t>(n % 81), ' ');
            for (char& c : url) c = letters[random() % letters.size()];
            lv2::LineScratch scratch;
            EXPECT_EQ(lv2::trim_default_page(url, names, filter, scratch),
                      plainly_trimmed(url, names))
                << url;
        }
    }
}

// The space splitter written plainly, without the cut of long columns.
std::vector<std::string> plainly_split(std::string_view line) {
    std::vector<std::string> cols;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const char open = line[pos];
        const char close = open == '[' ? ']' : (open == '"' || open == '\'') ? open : '\0';
        const std::size_t start = close != '\0' ? pos + 1 : pos;
        std::size_t end = line.find(close != '\0' ? close : ' ', start);
        if (end == std::string_view::npos) end = line.size();
        cols.emplace_back(line.substr(start, end - start));
        pos = end < line.size() ? end + 1 : end;
        if (close != '\0' && pos < line.size() && line[pos] == ' ') ++pos;
    }
    return cols;
}

// Lines of blanks, quotes, brackets and letters in every length up to 70: the columns that end
// in a line's last sixteen bytes (or in a line shorter than that) are found as the plain rules
// find them, unclosed quotes and brackets included.
TEST(Tokenizer, SpaceSplitterMatchesThePlainRulesOnGeneratedLines) {
    const std::string letters = "ab  \"\"['']";
    std::mt19937 random(7);
    for (int n = 0; n < 20000; ++n) {
        std::string line(static_cast<std::size_t>(n % 71), ' ');
        for (char& c : line) c = letters[random() % letters.size()];
        lv2::Tokenizer tok(line, 'S');
        std::vector<std::string> cols;
        while (!tok.at_end()) cols.emplace_back(tok.next());
        EXPECT_EQ(cols, plainly_split(line)) << line;
    }
}

TEST(Tokenizer, ColumnsAreCut) {
    std::string line(300, 'x');
    lv2::Tokenizer tok(line, 'S');
    EXPECT_EQ(tok.next().size(), lv2::kMaxColumn);
}

// A column longer than the limit is cut on a character boundary: a URL or search phrase never
// ends in part of a letter, whether its bytes are written raw or as escapes, nor in a stray "%D".
TEST(Tokenizer, LongColumnsAreCutOnACharacterBoundary) {
    ASSERT_EQ(lv2::kMaxColumn, 243u);
    struct Case {
        const char* name;
        std::size_t at;  // where the text starts after a run of "x"
        const char* text;
        std::size_t kept;
    };
    const Case cases[] = {
        {.name = "ASCII", .at = 242, .text = "ab", .kept = 243},
        {.name = "2 bytes across", .at = 242, .text = "\xD0\xB0", .kept = 242},
        {.name = "2 bytes up to", .at = 241, .text = "\xD0\xB0", .kept = 243},
        {.name = "3 bytes, 1 kept", .at = 242, .text = "\xE2\x82\xAC", .kept = 242},
        {.name = "3 bytes, 2 kept", .at = 241, .text = "\xE2\x82\xAC", .kept = 241},
        {.name = "3 bytes up to", .at = 240, .text = "\xE2\x82\xAC", .kept = 243},
        {.name = "4 bytes, 1 kept", .at = 242, .text = "\xF0\x9F\x98\x80", .kept = 242},
        {.name = "4 bytes, 3 kept", .at = 240, .text = "\xF0\x9F\x98\x80", .kept = 240},
        {.name = "4 bytes up to", .at = 239, .text = "\xF0\x9F\x98\x80", .kept = 243},
        {.name = "escape cut after %", .at = 242, .text = "%D0%B0", .kept = 242},
        {.name = "escape cut after %D", .at = 241, .text = "%D0%B0", .kept = 241},
        {.name = "escaped letter, lead kept", .at = 240, .text = "%D0%B0", .kept = 240},
        {.name = "escaped letter, %B kept", .at = 238, .text = "%D0%B0", .kept = 238},
        {.name = "escaped letter up to", .at = 237, .text = "%D0%B0", .kept = 243},
        {.name = "escaped 3 bytes", .at = 236, .text = "%E2%82%AC", .kept = 236},
        {.name = "not UTF-8", .at = 240, .text = "\xB0\xB0\xB0\xB0\xB0\xB0", .kept = 243},
        {.name = "Latin-1 letter", .at = 242, .text = "\xE9t\xE9", .kept = 243},
        {.name = "a lone %", .at = 242, .text = "%zz", .kept = 243},
    };
    for (const Case& c : cases) {
        const std::string column = std::string(c.at, 'x') + c.text + std::string(20, 'y');
        lv2::Tokenizer tok(column, 'S');
        EXPECT_EQ(tok.next(), std::string_view(column).substr(0, c.kept)) << c.name;
    }
}

TEST(Tokenizer, SpaceSplitterQuotesAndBrackets) {
    lv2::Tokenizer tok("a  [b c] \"d e\" 'f g' h", 'S');
    std::vector<std::string> cols;
    while (!tok.at_end()) cols.emplace_back(tok.next());
    EXPECT_EQ(cols, (std::vector<std::string>{"a", "", "b c", "d e", "f g", "h"}));
}

TEST(Tokenizer, TabAndCommaSplitters) {
    lv2::Tokenizer tab("  a\t\"b\tc\"\td", 'T');
    EXPECT_EQ(tab.next(), "a");
    EXPECT_EQ(tab.next(), "b\tc");
    EXPECT_EQ(tab.next(), "d");
    lv2::Tokenizer comma("a, \"b, c\", d,e, f,", 'C');
    EXPECT_EQ(comma.next(), "a");
    EXPECT_EQ(comma.next(), "\"b, c\"");
    EXPECT_EQ(comma.next(), "d,e");
    EXPECT_EQ(comma.next(), "f");
}

TEST(Cleaning, ControlBytesAndCdataEnds) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a]]>b", "a}}>b"},
        {std::string("a\x07"
                     "b"),
         "a!b"},
        {std::string("a\0b", 3), "a!b"},
        {"a\tb", "a\tb"},
        {"]>]]x>", "]>]]x>"},
    };
    for (auto& c : cases) {
        std::string s = c.in;
        lv2::clean_line(s.data(), s.size());
        EXPECT_EQ(s, c.out);
    }
}

// The block-at-a-time cleaning must equal the plain byte-by-byte rule wherever the "]", "]]>"
// and control bytes fall relative to the 32-, 16- and 8-byte blocks (every other round has few
// of them, so that whole 32-byte blocks of letters with a lone "]" come up).
TEST(Cleaning, BlocksAgreeWithTheByteRule) {
    auto reference = [](std::string s) {
        int state = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            auto c = static_cast<unsigned char>(s[i]);
            if (c < 32 && c != '\t' && c != '\n' && c != '\r') s[i] = c = '!';
            if (c == ']') {
                state = state >= 1 ? 2 : 1;
            } else if (c == '>' && state == 2) {
                s[i - 1] = s[i - 2] = '}';
            } else {
                state = 0;
            }
        }
        return s;
    };
    const char alphabet[] = {'a', ']', ']', '>', '\x01', '\t', ' ', '\xe9'};
    std::uint32_t seed = 12345;
    for (int round = 0; round < 20000; ++round) {
        seed = seed * 1664525u + 1013904223u;
        std::string s(seed % 100, 'x');
        const std::uint32_t rarity = round % 2 == 0 ? 6 : 40;
        for (char& c : s) {
            seed = seed * 1664525u + 1013904223u;
            // mostly plain letters, so most blocks take the fast path
            c = (seed >> 24) % rarity == 0 ? alphabet[(seed >> 8) % sizeof alphabet] : 'a';
        }
        std::string cleaned = s;
        lv2::clean_line(cleaned.data(), cleaned.size());
        ASSERT_EQ(cleaned, reference(s)) << round;
    }
    // "]]>" and "]]" at every place across the block edges of letters, with a lone "]" before,
    // in lines whose last thirty-two bytes (read again at the end) overlap the blocks before
    // by different amounts.
    for (const std::string mark : {"]]>", "]]", "]", "\x01"}) {
        for (const std::size_t size : {std::size_t{33}, std::size_t{45}, std::size_t{80}}) {
            for (std::size_t at = 0; at + mark.size() <= size; ++at) {
                for (std::size_t lone : {std::size_t{0}, std::size_t{15}, std::size_t{31}}) {
                    std::string s(size, 'a');
                    if (lone + 1 < at) s[lone] = ']';
                    s.replace(at, mark.size(), mark);
                    std::string cleaned = s;
                    lv2::clean_line(cleaned.data(), cleaned.size());
                    ASSERT_EQ(cleaned, reference(s))
                        << mark << " at " << at << " lone " << lone << " size " << size;
                }
            }
        }
    }
}

TEST(Methods, TableAndFallback) {
    EXPECT_EQ(lv2::method_id("get"), 2);
    EXPECT_EQ(lv2::method_id("PROPFIND"), 9);
    EXPECT_EQ(lv2::method_id("NOTIFY"), 27);
    EXPECT_EQ(lv2::method_id("BREW"), 2);
    EXPECT_EQ(lv2::method_id("X-MS-ENUMATTS-AND-MORE-MORE"), 2);
}

}  // namespace

// The referrer-spam cache: entries and their conclusions, referrer parsing, matching, the
// enumeration, SpamCache.CSV and the run's spam check.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "caches/spam_cache.h"
#include "lv2dll.h"
#include "platform/atomic_file.h"
#include "reports_run.h"
#include "test_files.h"

namespace {

using lv2::caches::SpamCache;

const lv2::caches::SpamEntry& only_entry(const SpamCache& c) {
    EXPECT_EQ(c.entries().size(), 1u);
    return c.entries().begin()->second;
}

TEST(SpamCache, VerdictAndConclusion) {
    SpamCache c;
    c.init_app();
    ASSERT_TRUE(c.set_black_min_ratio(0.2F));
    ASSERT_TRUE(c.add(0, 3, 1, "example.org", "/"));
    EXPECT_FALSE(c.entries().begin()->first.second.has_value());  // "/" means any path
    EXPECT_EQ(only_entry(c).verdict, 1);
    EXPECT_EQ(only_entry(c).conclusion, 1);
    ASSERT_TRUE(c.set_black_min_ratio(0.75F));
    EXPECT_EQ(only_entry(c).verdict, 1);  // not recomputed until asked
    c.update_conclusions();
    EXPECT_EQ(only_entry(c).verdict, 0);  // 0.75 is not greater than 0.75
    // Mode 1 with counts -1 keeps the counts and concludes spam; mode 2 never.
    ASSERT_TRUE(c.add(1, -1, -1, "example.org", "-"));
    EXPECT_EQ(only_entry(c).black, 3);
    EXPECT_EQ(only_entry(c).white, 1);
    EXPECT_EQ(only_entry(c).conclusion, 1);
    ASSERT_TRUE(c.add(2, 100, 0, "example.org", "*"));
    EXPECT_EQ(only_entry(c).conclusion, 0);
    EXPECT_EQ(only_entry(c).black, 100);
    // A new entry with counts -1: stored as 0 and 0, verdict 0.
    SpamCache d;
    d.init_app();
    ASSERT_TRUE(d.add(0, -1, -1, "new.example", ""));
    EXPECT_EQ(only_entry(d).black, 0);
    EXPECT_EQ(only_entry(d).white, 0);
    EXPECT_EQ(only_entry(d).verdict, 0);
}

TEST(SpamCache, RefusedArguments) {
    SpamCache c;
    EXPECT_FALSE(c.add(0, 1, 1, "a.example", nullptr));  // no cache yet
    c.init_app();
    EXPECT_FALSE(c.set_black_min_ratio(-0.1F));
    EXPECT_FALSE(c.set_black_min_ratio(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(c.set_black_min_ratio(0.0F));
    struct Case {
        const char* name;
        int mode, black, white;
        const char* host;
        const char* path;
    } cases[] = {
        {"mode -1", -1, 0, 0, "a.example", nullptr},
        {"mode 3", 3, 0, 0, "a.example", nullptr},
        {"black -2", 0, -2, 0, "a.example", nullptr},
        {"white -2", 0, 0, -2, "a.example", nullptr},
        {"empty host", 0, 0, 0, "", nullptr},
        {"null host", 0, 0, 0, nullptr, nullptr},
        {"comma in host", 0, 1, 0, "a.example,1", nullptr},
        {"line end in host", 0, 1, 0, "a.example\r\n0", nullptr},
        {"control in host", 0, 1, 0, "a\x01.example", nullptr},
        {"line end in path", 0, 1, 0, "a.example", "/x\n1,1,1,b.example,-"},
        {"tab in path", 0, 1, 0, "a.example", "/x\ty"},
    };
    for (const Case& k : cases)
        EXPECT_FALSE(c.add(k.mode, k.black, k.white, k.host, k.path)) << k.name;
    EXPECT_TRUE(c.entries().empty());
    // A comma in the path is kept: it is the last column and the reader keeps it.
    EXPECT_TRUE(c.add(0, 1, 0, "a.example", "/x,y"));
    EXPECT_EQ(*c.entries().begin()->first.second, "/x,y");
}

TEST(SpamCache, ParsingReferrers) {
    auto r = lv2::caches::parse_referrer("HTTP://User:Pw@Shop.Example.Org:8080/Page?x=1");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->host, "shop.example.org");
    EXPECT_EQ(r->path, "/page?x=1");
    EXPECT_EQ(r->registered_domain, "example.org");
    auto no_path = lv2::caches::parse_referrer("https://www.example.co.uk");
    ASSERT_TRUE(no_path.has_value());
    EXPECT_EQ(no_path->path, "/");
    EXPECT_EQ(no_path->registered_domain, "example.co.uk");
    EXPECT_FALSE(lv2::caches::parse_referrer("ftp://files.example.org/").has_value());
    EXPECT_FALSE(lv2::caches::parse_referrer("http://a.b/").has_value());  // under 12
    EXPECT_EQ(Spam_TestParsing("http://example.org/"), 1);
    EXPECT_EQ(Spam_TestParsing("-"), 0);
    EXPECT_EQ(Spam_TestParsing(nullptr), 0);
    struct Key {
        const char* host;
        const char* secondary;
    } keys[] = {{"mail.example.com", ".example.com"},
                {"example.com", "example.com"},
                {"mail.example.co.uk", ".example.co.uk"},
                {"example.co.uk", "example.co.uk"},
                {"host.de", "host.de"},
                {"10.1.2.3", "10.1.2.3"},
                {"localhost", "localhost"}};
    for (const Key& k : keys) EXPECT_EQ(lv2::caches::secondary_domain_key(k.host), k.secondary);
}

TEST(SpamCache, MatchingAndTheEnginesCheck) {
    SpamCache c;
    c.init_app();
    EXPECT_FALSE(c.is_spam("http://shop.example.org/"));  // empty cache
    ASSERT_TRUE(c.add(1, 0, 0, "example.org", nullptr));
    ASSERT_TRUE(c.add(1, 0, 0, "other.net", "/bad*"));
    ASSERT_TRUE(c.add(0, 5, 0, "Capital.com", nullptr));
    EXPECT_TRUE(c.is_spam("http://example.org/"));
    EXPECT_TRUE(c.is_spam("http://shop.example.org/x"));
    EXPECT_FALSE(c.is_spam("http://notexample.org/x"));
    EXPECT_TRUE(c.is_spam("http://www.other.net/bad/page"));
    EXPECT_FALSE(c.is_spam("http://www.other.net/good/page"));
    EXPECT_FALSE(c.is_spam("http://www.capital.com/"));  // patterns with capitals never match
    EXPECT_FALSE(c.is_spam("ftp://example.org/file"));
    // The analyser's match: the host pattern against the registered domain.
    const auto* m = c.match("http://shop.example.org/x");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->mode, 1);
    EXPECT_EQ(c.match("http://www.other.net/good/"), nullptr);
    // A conclusion of 0 is the answer of the first matching entry.
    SpamCache d;
    d.init_app();
    ASSERT_TRUE(d.add(2, 9, 0, "example.org", nullptr));
    EXPECT_FALSE(d.is_spam("http://shop.example.org/x"));
}

TEST(SpamCache, RememberedAnswersFollowChangesOfTheCache) {
    SpamCache c;
    c.init_app();
    ASSERT_TRUE(c.add(0, 1, 1, "example.org", nullptr));
    const char* ref = "http://www.example.org/page";
    EXPECT_TRUE(c.is_spam(ref));  // 1 of 2 votes is more than the ratio 0
    ASSERT_TRUE(c.set_black_min_ratio(0.6F));
    c.update_conclusions();
    EXPECT_FALSE(c.is_spam(ref));
    ASSERT_TRUE(c.add(1, -1, -1, "example.org", nullptr));
    EXPECT_TRUE(c.is_spam(ref));
    ASSERT_TRUE(c.add(2, -1, -1, "example.org", nullptr));
    EXPECT_FALSE(c.is_spam(ref));
    ASSERT_TRUE(c.add(1, 0, 0, "www.example.org", nullptr));
    ASSERT_TRUE(c.remove("example.org", nullptr));
    EXPECT_TRUE(c.is_spam(ref));
}

TEST(SpamCache, DeleteNeedsTheSamePathSpelling) {
    SpamCache c;
    c.init_app();
    ASSERT_TRUE(c.add(0, 1, 0, "example.org", "-"));
    EXPECT_FALSE(c.remove("example.org", "-"));
    EXPECT_TRUE(c.remove("example.org", ""));
    ASSERT_TRUE(c.add(0, 1, 0, "example.org", "/p"));
    EXPECT_FALSE(c.remove("example.org", "*"));
    EXPECT_TRUE(c.remove("example.org", "/p"));
}

TEST(SpamCache, FileAndEnumerationThroughTheLibrary) {
    engine_test::TempDir dir;
    std::string path = dir.file("SpamCache.CSV");
    ASSERT_EQ(Spam_UnInitApp(), 1);  // start afresh
    ASSERT_NE(Spam_InitApp(), 0);
    EXPECT_EQ(Spam_SaveCache(), 0);  // no path
    EXPECT_EQ(Spam_SetCacheFullPath(std::string(PATH_MAX, 'a').c_str()), 0);
    EXPECT_EQ(Spam_SetCacheFullPath(("/" + std::string(300, 'a')).c_str()), 1);
    ASSERT_EQ(Spam_SetCacheFullPath(path.c_str()), 1);
    EXPECT_EQ(Spam_SaveCache(), 2);
    const std::string header =
        "; Spam referrers file, auto-generated by Logvane 2005, do not edit!\r\n";
    EXPECT_EQ(platform::read_file(path).value_or(""), header);
    EXPECT_EQ(Spam_EnumInit(), 0);
    ASSERT_EQ(Spam_AddToCache(LV2_SPAM_AUTOMATIC, 3, 1, "b.example", "/x,y"), 1);
    ASSERT_EQ(Spam_AddToCache(LV2_SPAM_ALWAYS, 0, 0, "a.example", "/"), 1);
    ASSERT_EQ(Spam_AddToCache(LV2_SPAM_NEVER, 1, 2, "b.example", ""), 1);
    EXPECT_EQ(Spam_AddToCache(LV2_SPAM_AUTOMATIC, 1, 0, "c.example,1", ""), 0);
    EXPECT_EQ(Spam_SaveCache(), 5);
    EXPECT_EQ(platform::read_file(path).value_or(""),
              header + "1,0,0,a.example,-\r\n2,1,2,b.example,-\r\n0,3,1,b.example,/x,y\r\n");

    ASSERT_EQ(Spam_EnumInit(), 1);
    std::vector<std::string> seen;
    for (;;) {
        SpamCacheEntryRecord rec;
        int32_t more = -1;
        Spam_EnumNext(&rec, &more);
        if (more == 0) {
            EXPECT_EQ(rec.host_pattern, nullptr);
            EXPECT_EQ(rec.path_pattern, nullptr);
            EXPECT_EQ(rec.black_count, 0);
            break;
        }
        std::string row = std::string(rec.host_pattern) + "|" +
                          (rec.path_pattern ? rec.path_pattern : "(any)") + "|" +
                          std::to_string(rec.conclusion);
        seen.push_back(row);
        Lv2_FreeBstr(rec.host_pattern);
        Lv2_FreeBstr(rec.path_pattern);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a.example|(any)|1", "b.example|(any)|0",
                                              "b.example|/x,y|1"}));
    int32_t mode = -1, black = -1, white = -1;
    EXPECT_EQ(Spam_MatchReferrer("http://www.b.example/x,y", &mode, &black, &white), 1);
    EXPECT_EQ(mode, 2);  // the entry without path comes first
    EXPECT_EQ(Spam_DeleteFromCache("b.example", "*"), 1);
    EXPECT_EQ(Spam_MatchReferrer("http://www.b.example/x,y", &mode, &black, &white), 1);
    EXPECT_EQ(black, 3);
    EXPECT_EQ(Spam_UpdateConclusions_Dict(), 0);
    EXPECT_EQ(Spam_UnInitApp(), 1);  // saves once more
    EXPECT_EQ(platform::read_file(path).value_or(""),
              header + "1,0,0,a.example,-\r\n0,3,1,b.example,/x,y\r\n");
    EXPECT_EQ(Spam_EnumInit(), 0);
}

// Through the library: with the spam check on, a visit with a spam referrer is not reported.
TEST(SpamCache, RunDropsVisitsWithSpamReferrers) {
    engine_test::TempDir dir;
    auto line = [](const std::string& ip, int second, const std::string& referrer) {
        std::string l = engine_test::clf_line(ip, second);
        std::size_t dash = l.find("\"-\"");
        return l.replace(dash, 3, "\"" + referrer + "\"");
    };
    std::string log = dir.write("a.log", line("10.0.0.1", 10, "http://www.spam.example/x") +
                                             line("10.0.0.1", 20, "-") +
                                             line("10.0.0.2", 30, "http://good.example.org/"));
    ASSERT_EQ(Spam_UnInitApp(), 1);
    ASSERT_NE(Spam_InitApp(), 0);
    ASSERT_EQ(Spam_AddToCache(LV2_SPAM_ALWAYS, 0, 0, "spam.example", nullptr), 1);
    auto run = [&](int spam_check) {
        return reports_test::run_logs({log},
                                      [&] { SetOption_Long(LV2_OPT_SPAM_CHECK, spam_check); });
    };
    Lv2RunStats on = run(1);
    EXPECT_EQ(on.visits_reported, 1);
    EXPECT_EQ(on.hits_reported, 1);
    Lv2RunStats off = run(0);
    EXPECT_EQ(off.visits_reported, 2);
    EXPECT_EQ(off.hits_reported, 3);
    ASSERT_EQ(Spam_UnInitApp(), 1);
}

}  // namespace

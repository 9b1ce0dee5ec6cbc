// Text helpers and the pattern matcher.
#include <gtest/gtest.h>

#include <string>

#include "text_util.h"
#include "wildcard.h"

namespace {

// An escape needs two hex digits, in either case. Anything else stays as it is, so "%zz" and "%4"
// come back unchanged, while a doubled percent sign shrinks to one.
TEST(UrlDecode, DecodesPlusPercentAndKeepsBrokenEscapes) {
    struct Case {
        std::string in, out;
    } cases[] = {{"a+b%41%zz", "a bA%zz"},
                 {"100%%", "100%"},
                 {"%4", "%4"},
                 {"%e4%C4", "\xe4\xc4"},
                 {"", ""}};
    for (auto& c : cases) {
        std::string s = c.in;
        lv2::url_decode_in_place(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

// Results count from 1900: 2005 gives 105 and 1899 gives -1. Of the short years, 5 is read as 2005
// and gives 105, while 39 and 99 stay in the 1900s. A value such as 138 already counts from 1900
// and is kept.
TEST(YearNormalisation, TwoDigitYearsPivotAt2038AndCalendarYearsCountFrom1900) {
    struct Case {
        int in, out;
    } cases[] = {{5, 105},     {99, 99},   {1999, 99},   {2005, 105}, {138, 138}, {2040, 140},
                 {9999, 8099}, {1899, -1}, {1000, -900}, {-1, -1},    {39, 39}};
    for (auto& c : cases) EXPECT_EQ(lv2::normalize_year(c.in), c.out) << c.in;
}

TEST(CaseMapping, OnlyAsciiLettersChange) {
    // The literal is split because a hex escape takes every hex digit that follows, and B and C
    // would become part of it.
    EXPECT_EQ(lv2::lower_copy("\xc4"
                              "BC"),
              "\xc4"
              "bc");
    EXPECT_EQ(lv2::upper_copy("a\xe4z"), "A\xe4Z");
}

// A ")" or "|" outside a group makes the pattern fail even against the same text, and so does a
// group left open. A "]" placed first in a class and a "-" at its edge stand for themselves.
TEST(Wildcard, MatchesThePatternLanguage) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        {"*.gif", "/a/b.gif", true},
        {"*.gif", "/a/b.gifx", false},
        {"/img/*", "/img/", true},
        {"/img/*", "/img/x/y", true},
        {"(foo|bar)baz", "barbaz", true},
        {"(foo|bar)baz", "bazbaz", false},
        {"a(b|c(d|e))f", "acef", true},
        {"a(b|c(d|e))f", "abf", true},
        {"a(b|c(d|e))f", "acf", false},
        {"x(a|b)", "xa", true},
        {"[a-c]x", "bx", true},
        {"[^a-c]x", "bx", false},
        {"[^a-c]x", "dx", true},
        {"[]]", "]", true},
        {"[-a]", "-", true},
        {"a\\*b", "a*b", true},
        {"a\\*b", "axb", false},
        {"a)b", "a)b", false},
        {"a|b", "a|b", false},
        {"(a", "a", false},
        {"?", "", false},
        {"", "", true},
        {"", "x", false},
        {"a*", "a", true},
        {"*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    };
    for (auto& c : cases)
        EXPECT_EQ(lv2::wildcard_match(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
}

// The third argument asks for exact case: "*.HTM" finds "/X.htm" only while it is false. An empty
// pattern matches empty text alone.
TEST(Wildcard, CaseRules) {
    EXPECT_TRUE(lv2::pattern_match("*.HTM", "/X.htm", false, true));
    EXPECT_FALSE(lv2::pattern_match("*.HTM", "/X.htm", true, true));
    EXPECT_TRUE(lv2::pattern_match("*", "anything", true, true));
    EXPECT_TRUE(lv2::pattern_match("ABC", "abc", false, false));
    EXPECT_FALSE(lv2::pattern_match("ABC", "abc", true, false));
    EXPECT_TRUE(lv2::pattern_match("", "", false, true));
    EXPECT_FALSE(lv2::pattern_match("", "a", false, true));
}

TEST(Hostnames, ComparesDomainsAndAddresses) {
    struct Case {
        const char* domain;
        const char* host;
        bool same;
    } cases[] = {
        {"example.com", "www.example.com", true},  {"example.com", "myexample.com", false},
        {"www.example.com", "example.com", false}, {"1.2.3.4", "1.2.3.4", true},
        {"1.2.3.4", "host.example.com", false},    {"example.com", "example.com", true},
    };
    for (auto& c : cases)
        EXPECT_EQ(lv2::cmp_hostnames(c.domain, c.host), c.same) << c.domain << " " << c.host;
}

}  // namespace

namespace {

// Stars inside and between groups used to retry the same positions exponentially often (found
// by fuzzing); failed states are now remembered.
TEST(Wildcard, StarsAndGroupsStayPolynomial) {
    // The text holds no "x", so the first pattern can fail only after every split has been ruled
    // out. The second differs just in its last letter and must match.
    std::string text(3000, 'a');
    EXPECT_FALSE(lv2::wildcard_match("*(****)*****(**)*****(*(**)*)*x", text));
    EXPECT_TRUE(lv2::wildcard_match("*(****)*****(**)*****(*(**)*)*a", text));
    // Each group can end at any "a" in the text, which multiplies the splits to try, and the
    // missing "c" forces all of them to fail.
    EXPECT_FALSE(lv2::wildcard_match("(*a|*b)(*a|*b)(*a|*b)(*a|*b)(*a|*b)(*a|*b)c", text));
}

}  // namespace

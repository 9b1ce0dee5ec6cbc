// The engine's hit filters: reading the filter text (refusals included) and the include/exclude
// decision over the hits of a closed visit.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "filters/hit_filters.h"

namespace {

using lv2::filters::Filter;
using lv2::filters::FilterList;
using lv2::filters::parse_filter_text;
using lv2::filters::ParseError;

// GS stands around the action letter and after each block, RS opens and closes a block, and US
// stands before the first value and after every value.
constexpr char GS = '\x1D', RS = '\x1E', US = '\x1F';

// One test block: kind, case letter, wildcard letter and the values.
std::string block(int kind, const std::vector<std::string>& values, char case_letter = 'i',
                  char wild_letter = 'w') {
    // block(8, {"/a"}) gives RS 08iw US /a US RS, and with no values RS 08iw US RS. The kind is
    // always written as two digits, so it must lie between 0 and 99.
    std::string b(1, RS);
    b += static_cast<char>('0' + kind / 10);
    b += static_cast<char>('0' + kind % 10);
    b += case_letter;
    b += wild_letter;
    b += US;
    for (const std::string& v : values) {
        b += v;
        b += US;
    }
    b += RS;
    return b;
}

// One block gives GS, the letter, GS, the block, GS. Without blocks the text ends after the second
// GS, which reads as a filter without tests.
std::string filter_text(char action, const std::vector<std::string>& blocks) {
    std::string t{GS, action, GS};
    for (const std::string& b : blocks) {
        t += b;
        t += GS;
    }
    return t;
}

// For texts that should be accepted. A gtest ASSERT cannot be used in a function that returns a
// value, so a refusal is recorded as a failure and the caller still gets the filter, possibly
// without tests.
Filter parsed(const std::string& text) {
    auto out = parse_filter_text(text);
    EXPECT_EQ(out.error, ParseError::kOk) << "text refused";
    return out.filter;
}

// A visit built by hand: hits with their URL, content type, status, referrer and user name.
struct VisitFixture {
    // The defaults describe a successful page hit without a referrer. Type 2 counts as a page for
    // the entry and exit page tests below, and type 3 does not. The constructor is not explicit,
    // so add() can take a braced list such as {"/a.htm", 2, 404}.
    struct HitSpec {
        HitSpec(std::string u, std::int32_t t = 2, std::int32_t s = 200, std::string r = "-",
                std::string n = "", std::string q = "")
            : url(std::move(u)),
              type(t),
              status(s),
              referrer(std::move(r)),
              user(std::move(n)),
              query(std::move(q)) {}
        std::string url;
        std::int32_t type;
        std::int32_t status;
        std::string referrer;
        std::string user;
        std::string query;
    };
    // Declared before the visitor, so it is destroyed after it.
    lv2::HitPool pool;
    lv2::Visitor visitor;
    // Hits hold pointers into these containers, and the entries hold views of the stored texts. A
    // deque leaves existing elements in place when it grows at the end; a vector would move them
    // and leave those pointers and views dangling.
    std::deque<lv2::UrlEntry> urls;
    std::deque<lv2::ReferrerEntry> refs;
    std::deque<std::string> texts;

    VisitFixture(std::string ip, std::string agent = "UA") {
        visitor.ip_or_host = keep(std::move(ip));
        visitor.user_agent.text = keep(std::move(agent));
    }
    // Hands the hits back while the pool still exists.
    ~VisitFixture() { visitor.hits.clear(pool); }
    // Stores the string for the life of the fixture and returns a view of the stored copy, never
    // of the argument, which is gone after the call.
    std::string_view keep(std::string s) {
        texts.push_back(std::move(s));
        return texts.back();
    }
    VisitFixture& add(const HitSpec& spec) {
        urls.push_back({.text = keep(spec.url), .content_type = spec.type});
        refs.push_back({.text = keep(spec.referrer)});
        lv2::Hit h;
        h.url = &urls.back();
        h.referrer = &refs.back();
        h.status = spec.status;
        // An empty user name or query leaves the pointer as a new Hit has it, which stands for a
        // hit without one. The view covers a whole std::string, so its data() ends in a NUL.
        if (!spec.user.empty()) h.user_name = keep(spec.user).data();
        if (!spec.query.empty()) h.query_text = keep(spec.query).data();
        visitor.hits.push_back(h, pool);
        return *this;
    }
    // The kept flags after evaluating the filters, as a string of 1s and 0s.
    std::string kept(const FilterList& list) {
        // Evaluation writes its decision into the visitor's own hits, so a second call on the same
        // fixture overwrites the flags of the first.
        list.evaluate_visit(visitor);
        std::string s;
        for (const lv2::Hit& h : visitor.hits) s += h.is_kept ? '1' : '0';
        return s;
    }
};

// Keeps the order of the texts, which matters: an exclude filter changes how the filters after it
// are read.
FilterList list_of(const std::vector<std::string>& texts) {
    FilterList list;
    for (const std::string& t : texts) list.add(parsed(t));
    return list;
}

TEST(FilterText, TheAnalysersWorkedExampleIsReadIntoTwoTests) {
    // Spelled out by hand instead of built with block(), so that an error in the helper cannot
    // hide one in the parser. The expression starts with a std::string, so each separator char is
    // appended as a character.
    std::string text = std::string{GS, 'n', GS, RS, '0', '2', 'i', 'w', US} + "192.168.1.5" + US +
                       "10.0.0.*" + US + RS + GS + RS + "14iw" + US + "404" + US + RS + GS;
    Filter f = parsed(text);
    EXPECT_TRUE(f.include);
    ASSERT_EQ(f.tests.size(), 2u);
    EXPECT_EQ(f.tests[0].kind, 2);
    EXPECT_FALSE(f.tests[0].case_sensitive);
    EXPECT_TRUE(f.tests[0].wildcards);
    EXPECT_EQ(f.tests[0].patterns, (std::vector<std::string>{"192.168.1.5", "10.0.0.*"}));
    EXPECT_EQ(f.tests[1].kind, 14);
    // Status tests keep their values as a set indexed by the number itself, not as text patterns.
    EXPECT_TRUE(f.tests[1].set[404]);
    EXPECT_FALSE(f.tests[1].set[403]);
}

TEST(FilterText, ReadingRules) {
    // Action letters: "n" includes, anything else excludes.
    EXPECT_TRUE(parsed(filter_text('n', {})).include);
    EXPECT_FALSE(parsed(filter_text('x', {})).include);
    EXPECT_FALSE(parsed(filter_text('q', {})).include);
    // No third separator: a filter without tests.
    EXPECT_TRUE(parsed(std::string{GS, 'n'}).tests.empty());
    // A file test is kept as a URL test; letters set the flags.
    Filter f = parsed(filter_text('n', {block(10, {"*/a.htm"}, 's', 'L')}));
    ASSERT_EQ(f.tests.size(), 1u);
    EXPECT_EQ(f.tests[0].kind, 8);
    EXPECT_TRUE(f.tests[0].case_sensitive);
    EXPECT_FALSE(f.tests[0].wildcards);
    // Empty values between adjacent separators are kept; an empty list gives no patterns.
    EXPECT_EQ(parsed(filter_text('n', {block(8, {"a", "", "b"})})).tests[0].patterns,
              (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(parsed(filter_text('n', {block(8, {})})).tests[0].patterns.empty());
    // Number sets: out-of-range entries ignored, reading stops at an entry without digits.
    auto set = parsed(filter_text('n', {block(14, {"404", "99", "511", "200x"})})).tests[0].set;
    // The digits at the start of an entry are enough, so 200x sets 200.
    EXPECT_TRUE(set[404]);
    EXPECT_TRUE(set[200]);
    EXPECT_FALSE(set[99]);
    EXPECT_FALSE(set[511]);
    // The first entry is empty and has no digits, so reading stops there and the valid 404 after
    // it is not taken.
    auto stopped = parsed(filter_text('n', {block(14, {"", "404"})})).tests[0].set;
    EXPECT_FALSE(stopped[404]);
    // For kind 21 both 0 and 8 fall outside the range, while kind 19 below does accept 0.
    auto brands = parsed(filter_text('n', {block(21, {"0", "3", "8"})})).tests[0].set;
    EXPECT_FALSE(brands[0]);
    EXPECT_TRUE(brands[3]);
    EXPECT_FALSE(brands[8]);
    auto categories = parsed(filter_text('n', {block(19, {"0", "18", "19"})})).tests[0].set;
    EXPECT_TRUE(categories[0]);
    EXPECT_TRUE(categories[18]);
    EXPECT_FALSE(categories[19]);
}

TEST(FilterText, FlagsForQuerySplitAndClassification) {
    // A query parameter test needs the query split into names and values, and tests of kind 19 or
    // 21 need the user agent classified. The parser reports both needs beside the filter.
    auto q = parse_filter_text(filter_text('n', {block(11, {"id=7"})}));
    EXPECT_TRUE(q.needs_query_split);
    EXPECT_FALSE(q.needs_classification);
    for (int kind : {19, 21}) {
        auto c = parse_filter_text(filter_text('x', {block(kind, {"1"})}));
        EXPECT_TRUE(c.needs_classification) << kind;
        EXPECT_FALSE(c.needs_query_split) << kind;
    }
    auto none = parse_filter_text(filter_text('n', {block(8, {"/a"}), block(14, {"200"})}));
    EXPECT_FALSE(none.needs_query_split || none.needs_classification);
}

TEST(FilterText, TextsTheEngineCannotEvaluateAreRefusedWhole) {
    struct Case {
        std::string name;
        std::string text;
        ParseError error;
    };
    // A valid block placed after a refused one in one case and before it in another. Neither may
    // survive, since a filter that had lost a test would match more hits than its text asks for.
    std::string good = block(14, {"404"});
    // The value follows the four header characters directly, where the opening US belongs.
    std::string no_list = std::string{RS} + "08iw" + "/a" + US + RS;
    std::vector<Case> cases = {
        {"empty", "", ParseError::kEmpty},
        {"no opening separator", "n" + std::string{GS}, ParseError::kNoOpening},
        {"kind 12", filter_text('x', {block(12, {"a"}), good}), ParseError::kUnknownKind},
        {"kind 15", filter_text('x', {good, block(15, {"a"})}), ParseError::kUnknownKind},
        {"kind 16", filter_text('x', {block(16, {"a"})}), ParseError::kUnknownKind},
        {"kind 17", filter_text('x', {block(17, {"a"})}), ParseError::kUnknownKind},
        {"kind 1", filter_text('x', {block(1, {"a"})}), ParseError::kUnknownKind},
        {"kind 0", filter_text('x', {block(0, {"a"})}), ParseError::kUnknownKind},
        {"kind 22", filter_text('x', {block(22, {"a"})}), ParseError::kUnknownKind},
        {"kind 99", filter_text('x', {block(99, {"a"})}), ParseError::kUnknownKind},
        {"kind not digits", filter_text('x', {std::string{RS} + "a8iw" + US + "x" + US + RS}),
         ParseError::kUnknownKind},
        {"list without opening US", filter_text('x', {no_list}), ParseError::kNoPatternList},
        {"set without opening US", filter_text('x', {std::string{RS} + "14iw404" + US + RS}),
         ParseError::kNoPatternList},
        {"no closing RS", std::string{GS, 'x', GS, RS} + "08iw" + US + "/a" + US,
         ParseError::kTruncatedBlock},
        {"cut after kind", std::string{GS, 'x', GS, RS, '0'}, ParseError::kTruncatedBlock},
    };
    for (const Case& c : cases) {
        auto out = parse_filter_text(c.text);
        EXPECT_EQ(out.error, c.error) << c.name;
        // A refusal must not hand out the tests read before the error.
        EXPECT_TRUE(out.filter.tests.empty()) << c.name;
    }
    // The server-name kind is read, and every other kind from 2 to 21 that has a test.
    for (int kind : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 18, 19, 20, 21})
        EXPECT_EQ(parse_filter_text(filter_text('x', {block(kind, {"1"})})).error, ParseError::kOk)
            << kind;
}

TEST(FilterText, TextEndsAtAnyByteOtherThanTheNextBlock) {
    // After a block, anything but GS RS ends the text; the blocks read so far stay.
    std::string t = filter_text('n', {block(8, {"/a"})}) + "garbage" + block(14, {"404"});
    // The first block's GS is followed by the g of garbage instead of RS, so the 404 block behind
    // it is never reached.
    EXPECT_EQ(parsed(t).tests.size(), 1u);
}

TEST(FilterDecision, IncludeAndExcludeLogic) {
    std::string a = filter_text('n', {block(8, {"/a*"})});
    std::string b = filter_text('n', {block(8, {"/b*"})});
    std::string not_404 = filter_text('x', {block(14, {"404"})});
    // Builds a new visit for each run. The result string follows the order of these hits: /a.htm,
    // /b.htm, /c.htm, and /a2.htm with status 404.
    auto run = [&](const std::vector<std::string>& texts) {
        VisitFixture v("10.0.0.1");
        v.add({"/a.htm"}).add({"/b.htm"}).add({"/c.htm"}).add({"/a2.htm", 2, 404});
        return v.kept(list_of(texts));
    };
    EXPECT_EQ(run({}), "1111");
    EXPECT_EQ(run({a}), "1001");
    // Include filters add up: a hit needs to match only one of them, so just /c.htm is dropped.
    EXPECT_EQ(run({a, b}), "1101");
    // The include filter keeps hits one and four, then the exclude filter drops the fourth for its
    // 404.
    EXPECT_EQ(run({a, not_404}), "1000");
    // Without an include filter every hit starts as kept, and only the 404 goes.
    EXPECT_EQ(run({not_404}), "1110");
    // A filter without tests matches every hit, so as an include it keeps all of them and as an
    // exclude, on the next line, it drops all.
    EXPECT_EQ(run({filter_text('n', {})}), "1111");
    EXPECT_EQ(run({filter_text('x', {})}), "0000");
    // From the first exclude filter on, every filter excludes, whatever its letter (the
    // analyser always sends its include filters first).
    EXPECT_EQ(run({not_404, a}), "0110");
    // A server-name test never matches: an include filter holding it keeps nothing, an exclude
    // filter holding it drops nothing.
    EXPECT_EQ(run({filter_text('n', {block(20, {"*"})})}), "0000");
    EXPECT_EQ(run({filter_text('x', {block(20, {"*"})})}), "1111");
}

TEST(FilterDecision, KeptHitCountFollowsTheDecision) {
    VisitFixture v("10.0.0.1");
    v.add({"/a.htm"}).add({"/b.htm"});
    // The letter L turns wildcards off, so the pattern is compared as plain text. One of the two
    // hits is dropped, which leaves a count of 1.
    v.kept(list_of({filter_text('x', {block(8, {"/b.htm"}, 'i', 'L')})}));
    EXPECT_EQ(v.visitor.kept_hit_count, 1);
}

TEST(FilterDecision, ClientAddressOrHost) {
    std::string by_address = filter_text('n', {block(2, {"10.0.*"})});
    std::string by_name = filter_text('n', {block(2, {"*.example.org"})});
    VisitFixture named("10.0.0.1");
    named.add({"/a.htm"});
    // Sets the resolved name by hand, together with the flag that marks it as present, so no
    // lookup is needed.
    named.visitor.dns_name = "host.example.org";
    named.visitor.has_dns_name = true;
    // The address pattern is compared with the logged address even when a DNS name is known.
    EXPECT_EQ(named.kept(list_of({by_address})), "1");
    EXPECT_EQ(named.kept(list_of({by_name})), "1");
    VisitFixture unnamed("10.0.0.1");
    unnamed.add({"/a.htm"});
    EXPECT_EQ(unnamed.kept(list_of({by_name})), "0");
    // The log itself holds a host name here, so the name pattern matches without any resolved
    // name.
    VisitFixture logged_host("www.example.org");
    logged_host.add({"/a.htm"});
    EXPECT_EQ(logged_host.kept(list_of({by_name})), "1");
    EXPECT_EQ(logged_host.kept(list_of({by_address})), "0");
}

TEST(FilterDecision, VisitLevelKinds) {
    // The pages are the second and fourth hits, with image hits before, between and after them, so
    // an entry or exit page taken simply from the first or last hit would be wrong.
    auto visit = [](VisitFixture& v) {
        v.add({"/img.gif", 3, 200, "http://r0/"})
            .add({"/first.htm", 2, 200, "http://r1/"})
            .add({"/pic.gif", 3, 200, "-", "Bob"})
            .add({"/last.htm", 2, 200, "http://r2/"})
            .add({"/tail.gif", 3});
    };
    struct Case {
        std::string name;
        std::string text;
        std::string kept;
    };
    std::vector<Case> cases = {
        {"entry page", filter_text('n', {block(5, {"/first.htm"})}), "11111"},
        {"entry page is not the last", filter_text('n', {block(5, {"/last.htm"})}), "00000"},
        {"exit page", filter_text('n', {block(6, {"/last.htm"})}), "11111"},
        {"originating referrer", filter_text('n', {block(7, {"http://r2/"})}), "11111"},
        {"originating referrer of the last page", filter_text('n', {block(7, {"http://r1/"})}),
         "00000"},
        {"user name on any hit", filter_text('x', {block(4, {"bob"})}), "00000"},
        {"user name case-sensitive", filter_text('x', {block(4, {"bob"}, 's')}), "11111"},
        {"agent", filter_text('n', {block(3, {"Mozilla*"})}), "11111"},
        {"URL per hit", filter_text('x', {block(8, {"*.gif"})}), "01010"},
        {"directory", filter_text('n', {block(9, {"/f*"})}), "01000"},
        {"referrer per hit", filter_text('n', {block(18, {"http://r?/"})}), "11010"},
        {"content type", filter_text('n', {block(13, {"3"})}), "10101"},
    };
    for (const Case& c : cases) {
        VisitFixture v("10.0.0.1", "Mozilla/5.0");
        visit(v);
        EXPECT_EQ(v.kept(list_of({c.text})), c.kept) << c.name;
    }
    // Image-only visits have no entry page, and a visit whose last page has no referrer ("-")
    // has no originating referrer.
    VisitFixture images("10.0.0.2");
    // The pattern * would accept any entry page, so the 0 shows that a missing page counts as no
    // match.
    images.add({"/x.gif", 3});
    EXPECT_EQ(images.kept(list_of({filter_text('n', {block(5, {"*"})})})), "0");
    VisitFixture no_ref("10.0.0.3");
    no_ref.add({"/x.htm"});
    EXPECT_EQ(no_ref.kept(list_of({filter_text('n', {block(7, {"*"})})})), "0");
}

TEST(FilterDecision, CachedVisitAnswersAreResetForEachVisit) {
    // One list serves both visits. If the agent answer found for GoodBot were carried over, the
    // hit of BadBot would be kept as well.
    FilterList list = list_of({filter_text('n', {block(3, {"Good*"})})});
    VisitFixture good("10.0.0.1", "GoodBot");
    good.add({"/a.htm"});
    EXPECT_EQ(good.kept(list), "1");
    VisitFixture bad("10.0.0.2", "BadBot");
    bad.add({"/a.htm"});
    EXPECT_EQ(bad.kept(list), "0");
}

TEST(FilterDecision, QueryParameters) {
    struct Case {
        std::string pattern;
        char case_letter;
        std::string query;
        bool match;
    };
    // A pattern without = asks only whether the name occurs, in any position, so id is found in
    // x=1&id=7. A pattern with = compares the value too, so flag=1 does not match a bare flag.
    std::vector<Case> cases = {
        {"id=7", 's', "id=7", false},  // names are stored in upper case
        {"ID=7", 's', "id=7", true},   {"id=7", 'i', "id=7", true}, {"id", 'i', "x=1&id=7", true},
        {"id=8", 'i', "id=7", false},  {"flag", 'i', "flag", true}, {"flag=1", 'i', "flag", false},
        {"q=a b", 'i', "q=a+b", true},  // values are decoded
        {"id", 'i', "", false},
    };
    for (const Case& c : cases) {
        VisitFixture v("10.0.0.1");
        v.add({"/s.asp", 2, 200, "-", "", c.query});
        EXPECT_EQ(v.kept(list_of({filter_text('n', {block(11, {c.pattern}, c.case_letter)})})),
                  c.match ? "1" : "0")
            << c.pattern << " / " << c.query;
    }
}

TEST(FilterDecision, UserAgentCategoryAndBrandFromTheVisitor) {
    VisitFixture v("10.0.0.1");
    v.add({"/a.htm"});
    // Category and brand are set directly, so the test does not depend on how an agent text is
    // classified.
    v.visitor.user_agent.category = 5;
    v.visitor.user_agent.brand = 2;
    // One listed number is enough: 5 is in the set, and the 7 does no harm.
    EXPECT_EQ(v.kept(list_of({filter_text('n', {block(19, {"5", "7"})})})), "1");
    EXPECT_EQ(v.kept(list_of({filter_text('n', {block(19, {"6"})})})), "0");
    EXPECT_EQ(v.kept(list_of({filter_text('x', {block(21, {"2"})})})), "0");
    EXPECT_EQ(v.kept(list_of({filter_text('x', {block(21, {"1"})})})), "1");
}

TEST(FilterDecision, FileTestWithWildcardsMatchesTheNameAtTheEnd) {
    FilterList list = list_of({filter_text('n', {block(10, {"*/default.htm"})})});
    VisitFixture v("10.0.0.1");
    // The * may stand for nothing, so /default.htm itself matches. The pattern must reach the end
    // of the URL, so /default.html does not.
    v.add({"/default.htm"}).add({"/a/b/default.htm"}).add({"/default.html"});
    EXPECT_EQ(v.kept(list), "110");
}

}  // namespace

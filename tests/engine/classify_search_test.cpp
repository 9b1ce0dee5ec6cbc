// Search engines, providers and phrases: the shipped Search.xml against real referrers, the
// matching rules, the once-per-referrer cache and the accumulator with its result lists.
#include <gtest/gtest.h>

#include <string>

#include "classify/search.h"
#include "classify_config_sink.h"
#include "reports/report_slots.h"

namespace lv2::classify {
namespace {

using testing::TablesSink;

// Gives the phrase as text, with "-" standing for no match, so expected values fit in one string.
// It goes through match_referrer, so each new phrase it finds also stays in the table and raises
// phrase_count.
std::string phrase_of(SearchTables& t, const std::string& referrer) {
    std::optional<SearchMatch> m = t.match_referrer(referrer);
    return m ? m->phrase->text : "-";
}

TEST(ClassifySearch, ShippedSearchXmlAgreesWithTheTableOfReferrers) {
    SearchTables tables;
    TablesSink sink;
    sink.search = &tables;
    lv2drive::LoadResult r = lv2drive::load_search(testing::config_file("Search.xml"), sink);
    ASSERT_TRUE(r.loaded);
    // The loader names engines it had to leave out in the message, so an empty one means that the
    // shipped file lost none.
    EXPECT_EQ(r.message, "");
    ASSERT_GT(tables.engines().size(), 10u);

    auto rows = testing::read_table(testing::config_table("search_referrers.tsv"));
    // Without a minimum, a missing or empty table would let the loop below pass without checking
    // anything.
    ASSERT_GT(rows.size(), 10u);
    for (const auto& row : rows) {
        SCOPED_TRACE("search_referrers.tsv line " + std::to_string(row.line) + ": " + row.cells[0]);
        std::optional<SearchMatch> m = tables.match_referrer(row.cells[0]);
        // A row is either a referrer and "-", which must not match, or a referrer with engine,
        // provider and phrase. Any other cell count is an error in the table itself.
        if (row.cells.size() == 2 && row.cells[1] == "-") {
            EXPECT_FALSE(m.has_value()) << (m ? m->engine->name : "");
            continue;
        }
        ASSERT_EQ(row.cells.size(), 4u);
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->engine->name, row.cells[1]);
        EXPECT_EQ(m->engine->provider->name, row.cells[2]);
        EXPECT_EQ(m->phrase->text, row.cells[3]);
    }
}

// An engine per method, as the analyser hands them over (prefix followed by "*").
class SearchRules : public ::testing::Test {
protected:
    // The order matters: an engine needs the number of an existing provider, and hosts and
    // variables need the engine. The check for 1 backs the literal 1 that the tests pass to
    // add_engine.
    void SetUp() override {
        ASSERT_EQ(t.add_provider("Example Inc", "http://example.com/"), 1);
        query =
            t.add_engine(1, "Example", "http://example.com/", LV2_SEARCH_BY_QUERY_VARIABLE, 0, "*");
        ASSERT_NE(query, nullptr);
        ASSERT_TRUE(t.add_host_name(query, "example.com"));
        // An entry with stars is compared as a pattern, whereas a plain name such as "example.com"
        // matches itself and its sub-domains.
        ASSERT_TRUE(t.add_host_name(query, "*.Pattern.*"));
        ASSERT_TRUE(t.add_variable(query, "q"));
        ASSERT_TRUE(t.add_variable(query, "p"));
    }
    SearchTables t;
    SearchEngine* query = nullptr;
};

TEST_F(SearchRules, QueryVariableMethod) {
    struct Case {
        const char* referrer;
        const char* phrase;  // "-": no match
    };
    // Decoding comes before trimming: "+%20trim+me%09+" style input loses its encoded blanks and
    // tab at both ends. In "%41%2" the full escape becomes "A" and the incomplete one stays as
    // written.
    const Case cases[] = {
        {"http://search.example.com/find?x=1&Q=blue+shoes", "blue shoes"},
        {"http://example.com/find?q=%41%2", "A%2"},
        {"http://EXAMPLE.com/find?q=+%20trim+me%09+", "trim me"},
        {"http://myexample.com/find?q=x", "-"},         // not a sub-domain
        {"http://www.pattern.org/s?p=pattern", "pattern"},  // pattern entry, ignoring case
        {"http://example.com/find?q=&p=second", "second"},  // empty value: next variable
        {"http://example.com/find?x&q=after", "-"},        // a pair without "=" ends the search
        {"http://example.com?q=no-slash", "-"},            // no "/" after the host
        {"http://example.com/find/nothing", "-"},          // no query, no path engine
    };
    ASSERT_TRUE(t.add_host_name(query, "ab"));
    EXPECT_EQ(phrase_of(t, "h://ab/?q=xyz"), "xyz");
    EXPECT_EQ(phrase_of(t, "h://ab/?q=xy"), "-");  // shorter than 13 characters
    for (const Case& c : cases) {
        SCOPED_TRACE(c.referrer);
        EXPECT_EQ(phrase_of(t, c.referrer), c.phrase);
    }
}

TEST_F(SearchRules, PathMethods) {
    // The whole path becomes the phrase, prefix included: "/wiki/Red+Cars" gives "/wiki/Red Cars".
    // A path outside the prefix or an address with a query string gives no match.
    SearchEngine* whole = t.add_engine(1, "Whole", "", LV2_SEARCH_BY_WHOLE_PATH, 0, "/wiki/*");
    ASSERT_TRUE(t.add_host_name(whole, "wiki.test"));
    // Part 2 runs from the second slash to the next one or the end, so "/cat/red%20cars/page"
    // gives "red cars".
    SearchEngine* part = t.add_engine(1, "Part", "", LV2_SEARCH_BY_PATH_PART, 2, "*");
    ASSERT_TRUE(t.add_host_name(part, "shop.test"));
    // The prefix is tested against the path, while the phrase is still only the numbered part:
    // "/s/green/1" gives "green".
    SearchEngine* prefixed = t.add_engine(1, "Prefixed", "", LV2_SEARCH_BY_PATH_PART, 2, "/s/*");
    ASSERT_TRUE(t.add_host_name(prefixed, "prefixed.test"));
    // Provider numbers start at 1 and SetUp adds one provider, so 0 and 2 are both out of range
    // and yield no engine.
    EXPECT_EQ(t.add_engine(0, "Bad", "", 0, 0, nullptr), nullptr);
    EXPECT_EQ(t.add_engine(2, "Bad", "", 0, 0, nullptr), nullptr);

    EXPECT_EQ(phrase_of(t, "http://wiki.test/wiki/Red+Cars"), "/wiki/Red Cars");
    EXPECT_EQ(phrase_of(t, "http://wiki.test/other/Red"), "-");
    EXPECT_EQ(phrase_of(t, "http://wiki.test/wiki/x?y=1"), "-");
    EXPECT_EQ(phrase_of(t, "http://shop.test/cat/red%20cars/page"), "red cars");
    EXPECT_EQ(phrase_of(t, "http://shop.test/cat"), "-");  // fewer slashes than the index
    EXPECT_EQ(phrase_of(t, "http://prefixed.test/s/green/1"), "green");
    EXPECT_EQ(phrase_of(t, "http://prefixed.test/t/green/1"), "-");
}

TEST_F(SearchRules, PhrasesMeetIgnoringCaseAndKeepTheFirstSpelling) {
    auto a = t.match_referrer("http://example.com/s?q=Blue+Shoes");
    auto b = t.match_referrer("http://example.com/s?q=blue+shoes");
    ASSERT_TRUE(a && b);
    // The pointers are compared, not the texts: both referrers must share a single phrase entry,
    // which also has to stay in place while the second match is made.
    EXPECT_EQ(a->phrase, b->phrase);
    EXPECT_EQ(b->phrase->text, "Blue Shoes");
    EXPECT_EQ(t.phrase_count(), 1u);
}

TEST_F(SearchRules, EngineOfAReferrerMakesNoPhrase) {
    ReferrerEntry ref;
    ref.text = "http://search.example.com/s?q=broken+link";
    // This referrer has not been matched yet, so the engine has to be worked out from its text,
    // and that must not add a phrase.
    EXPECT_EQ(t.engine_of(ref), query);
    EXPECT_EQ(t.phrase_count(), 0u);
    ReferrerEntry other;
    other.text = "http://elsewhere.test/s?q=x";
    EXPECT_EQ(t.engine_of(other), nullptr);
    // Once the search accumulator has matched it, the stamp answers.
    ASSERT_NE(t.match(ref), nullptr);
    EXPECT_EQ(t.engine_of(ref), query);
    EXPECT_EQ(t.phrase_count(), 1u);
}

TEST_F(SearchRules, ReferrerIsMatchedOnceUntilTheTablesChange) {
    ReferrerEntry ref;
    ref.text = "http://other.test/s?q=later";
    EXPECT_EQ(t.match(ref), nullptr);
    // A referrer without a match is stamped as well; a stamp of 0 would mean that it had never
    // been looked at.
    EXPECT_NE(ref.search_generation, 0u);
    // A stamped referrer answers from its stamp (a changed text would not be looked at).
    ref.text = "http://example.com/s?q=cached";
    // The new text would match example.com, so a null answer can only come from the stamp.
    EXPECT_EQ(t.match(ref), nullptr);
    // A new host name changes the generation: the referrer is matched again.
    ASSERT_TRUE(t.add_host_name(query, "other.test"));
    ref.text = "http://other.test/s?q=later";
    const SearchMatch* m = t.match(ref);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->phrase->text, "later");
}

TEST(ClassifySearchFamily, CountsPerHitAndPreparesResultsOncePerRun) {
    reports::ReportSlots slots;
    SearchFamily f(slots);
    // init_all has to run before tables() is used below.
    f.init_all();
    // The loop relies on the search reports having consecutive numbers between these two
    // constants.
    for (std::int32_t i = LV2_REPORT_SEARCH_PHRASES; i <= LV2_REPORT_SEARCH_PHRASES_PER_PROVIDER;
         ++i)
        slots.slot(i).enabled = 1;
    SearchTables& t = *f.tables();
    t.add_provider("P", "");
    SearchEngine* e = t.add_engine(1, "E", "http://e/", LV2_SEARCH_BY_QUERY_VARIABLE, 0, "*");
    ASSERT_TRUE(t.add_host_name(e, "example.com"));
    ASSERT_TRUE(t.add_variable(e, "q"));

    ReferrerEntry shoes, hats, plain;
    shoes.text = "http://example.com/s?q=shoes";
    hats.text = "http://example.com/s?q=hats";
    plain.text = "http://example.org/page";
    Visitor v;
    HitPool pool;
    // Hits point at the referrer entries instead of copying them, so the entries must live as long
    // as the hits. The counts expected below are shoes 2, hats 1 and none for the plain page,
    // which makes 3 for the engine.
    for (const ReferrerEntry* r : {&shoes, &shoes, &hats, &plain}) {
        Hit h;
        h.referrer = r;
        v.hits.push_back(h, pool);
    }
    Hit dropped;  // refused by the filters: not counted
    dropped.referrer = &hats;
    // If this hit were counted, hats would tie with shoes at 2 and the engine would reach 4.
    dropped.is_kept = false;
    v.hits.push_back(dropped, pool);
    f.count_visit(v);

    // The result lists are filled here, so they can be read only after this call.
    ASSERT_EQ(f.init_results(), 1);
    ASSERT_EQ(f.phrases_list.rows.size(), 2u);
    EXPECT_EQ(f.phrases_list.rows[0]->text, "shoes");
    EXPECT_EQ(f.phrases_list.rows[0]->hits, 2);  // two hits of one visit count 2
    EXPECT_EQ(e->hits, 3);
    EXPECT_EQ(e->provider->hits, 3);
    EXPECT_EQ(e->phrases.size(), 2u);
    // Each phrase keeps its own count per engine, keyed by the engine's address.
    EXPECT_EQ(f.phrases_list.rows[0]->engines.at(e), 2);
    build_sub_list(f.phrases_of_engine, e->phrases);
    ASSERT_EQ(f.phrases_of_engine.rows.size(), 2u);
    EXPECT_EQ(f.phrases_of_engine.rows[0].first->text, "shoes");

    // Later InitResults calls answer 1 at once, whatever the first answered.
    f.uninit_all();
    f.init_all();
    // The restart dropped all phrases, and 0 reports that once. The next call says 1 even so,
    // which means a caller must remember the first answer to know whether there is anything to
    // show.
    EXPECT_EQ(f.init_results(), 0);  // no phrase
    EXPECT_EQ(f.init_results(), 1);
    // The pool is declared after the visitor and so is destroyed before it; clearing now leaves
    // the visitor with no hits from the pool by then.
    v.hits.clear(pool);
    f.uninit_all();
}

TEST(ClassifySearchText, DecodeTrimAndQueryValues) {
    EXPECT_EQ(search_decode("a+b%20c%2"), "a b c%2");
    // "%4" followed by another character is needed for an escape, so the first percent sign stays
    // as it is and the second one starts "%41". On the next line a decoded zero byte ends the
    // text.
    EXPECT_EQ(search_decode("%%41"), "%A");
    EXPECT_EQ(search_decode("ab%00cd"), "ab");
    EXPECT_EQ(search_trim("  x \t"), "x");
    EXPECT_EQ(search_trim("   "), " ");  // the last character left is never removed
    // Leading question marks are skipped, the name is compared ignoring case, and the value comes
    // back decoded.
    EXPECT_EQ(query_value("??a=1&B=two+words", "b").value_or("-"), "two words");
    // "flag" has no equals sign, which ends the search before b is reached.
    EXPECT_FALSE(query_value("a=1&flag&b=2", "b").has_value());
    EXPECT_FALSE(query_value("", "q").has_value());
}

}  // namespace
}  // namespace lv2::classify

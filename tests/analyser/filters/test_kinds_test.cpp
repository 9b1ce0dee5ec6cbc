// The sixteen test kinds: identity, validation of patterns and lines, the exact engine text of a
// test block, drops (accepted kinds, guesses, merges), display, copying and the windows asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyser/common/content_types.h"
#include "analyser/filters/cls_test_kinds.h"
#include "analyser/filters/filter_tests.h"
#include "analyser/filters/test_names.h"
#include "analyser/site/report_info.h"
#include "filters_test_support.h"

namespace {

using namespace filters_test;

// Adds the patterns straight to the list, so texts that ValidatePattern refuses can still be used:
// "/x/default.htm" for kind 10 is one. It also keeps a pattern with blanks whole, where setting a
// line would split it. The id must be one the factory knows, because EXPECT_NE records a failure
// without returning and the loop then goes through the pointer.
std::unique_ptr<ITest> TestWith(int id, const std::vector<std::string>& patterns) {
    auto test = FilterTests::NewTestById(id);
    EXPECT_NE(test, nullptr) << id;
    for (const auto& p : patterns) test->TestPatterns().Add(p, true);
    return test;
}

// The numbering has gaps at 12, 15, 16 and 17. The ascending order matters too:
// WindowsAreAskedForByKind walks this list and compares the forms recorded by the host position by
// position.
const std::vector<int> kAllIds = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 18, 19, 20, 21};

TEST(TestFactory, MakesEveryKindAndNothingElse) {
    // The range runs past both ends of the list and through its gaps, so an id that should give
    // null is tried on each side and in the middle.
    for (int id = -1; id <= 23; ++id) {
        auto test = FilterTests::NewTestById(id);
        const bool known = std::find(kAllIds.begin(), kAllIds.end(), id) != kAllIds.end();
        ASSERT_EQ(test != nullptr, known) << id;
        // An unknown id is finished here: null was the right answer and there is no object to
        // question.
        if (!test) continue;
        EXPECT_EQ(test->Id(), id);
        EXPECT_FALSE(test->CaseSensitive()) << id;
        EXPECT_TRUE(test->UseWildcards()) << id;
        EXPECT_EQ(test->AsSingleLine(), "") << id;
        // A fresh test has no patterns, and a test without patterns adds nothing to the engine
        // text, not even an empty block.
        EXPECT_EQ(FilterTests::TestFilter3String(*test), "") << id;
        EXPECT_EQ(test->GetAutoName(), std::string(test->Title()) + ": ") << id;
    }
}

// Expected constants of one kind. In test_ids the ids are separated by blanks, with one more blank
// at each end; the text is compared exactly, so those outer blanks count.
struct KindConstants {
    int id;
    const char* title;
    const char* test_ids;
    bool can_case;
    bool can_wild;
    bool can_edit_line;
};

// The id lists are not symmetric, so a change to one row does not imply the same change in
// another. Kind 9 lists 10 but 10 does not list 9, and kind 2 lists 7 and 18 while neither of them
// lists 2.
TEST(TestKindsTable, ConstantsOfEveryKind) {
    const KindConstants rows[] = {
        {2, "Client IP address or DNS name", " 2 7 18 ", false, true, true},
        {3, "User agent string", " 3 ", true, true, false},
        {4, "Authenticated user name", " 4 ", true, true, true},
        {5, "Entry page", " 5 6 7 8 9 10 18 ", true, true, true},
        {6, "Exit page", " 5 6 7 8 9 10 18 ", true, true, true},
        {7, "Originating referrer", " 5 6 7 8 9 10 18 ", true, true, true},
        {8, "URL", " 5 6 7 8 9 10 18 ", true, true, true},
        {9, "Directory", " 5 6 7 8 9 10 18 ", true, true, true},
        {10, "File", " 5 6 7 8 10 18 ", true, true, true},
        {11, "Query string parameter", " 5 6 7 8 11 18 ", true, true, true},
        {13, "Content type", " 13 ", false, false, false},
        {14, "Return code", " 14 ", true, true, true},
        {18, "Referrer", " 5 6 7 8 9 10 18 ", true, true, true},
        {19, "User Agent Category", " 19 ", false, false, false},
        {20, "Server name", " 20 ", false, true, true},
        {21, "Browser Brand", " 21 ", false, false, false},
    };
    for (const auto& row : rows) {
        auto test = FilterTests::NewTestById(row.id);
        EXPECT_EQ(test->Title(), row.title);
        EXPECT_EQ(test->TestIds(), row.test_ids) << row.id;
        EXPECT_EQ(test->CanCaseSensitive(), row.can_case) << row.id;
        EXPECT_EQ(test->CanUseWildcards(), row.can_wild) << row.id;
        EXPECT_EQ(test->CanEditDisplayLine(), row.can_edit_line) << row.id;
        EXPECT_FALSE(test->DescHint().empty()) << row.id;
    }
    // One hint is pinned in full, including the two blanks before "Click"; the loop above only
    // asks that a hint exists.
    EXPECT_EQ(FilterTests::NewTestById(3)->DescHint(),
              "This test will match all requests for the specified User Agent string. You can use "
              "asterisks to match unimportant parts of the string.  Click Edit to choose values.");
}

// One input and the verdict expected for it. The line test below reuses this type, and there the
// pattern member holds a whole line of several patterns.
struct PatternCase {
    int id;
    std::string pattern;
    bool valid;
};

TEST(TestValidation, PatternsOfEveryKind) {
    // Literals such as "a\x1F" "b" are split because a hex escape takes in all hex digits that
    // follow, and b is one. Return codes are read as numbers: "5e2" is 500 and passes, while the
    // hex form "0x194", which would be 404, is refused. An empty text is fine for kinds 3, 10, 11
    // and 20 but not for 5, 8, 9 and 14. A directory needs a slash or asterisk at both ends, so
    // "/images" fails and "*" passes.
    const PatternCase cases[] = {
        {2, "10.0.0.1", true}, {2, "*.example.org", true}, {2, "host_name", true},
        {2, "192.168.*.*", true}, {2, "http://x/", false}, {2, "10.0.0.0/8", false},
        {3, "Mozilla/5.0 (X11; Linux)", true}, {3, "", true}, {3, "a\x1F" "b", false},
        {4, "anyone", true}, {4, "a\x1D" "b", false},
        {5, "/", true}, {5, "*index.htm", true}, {5, " /index.htm", true},
        {5, "index.htm", false}, {5, "", false},
        {6, "/bye.htm", true}, {6, "bye.htm", false},
        {7, "http://a.com/", true}, {7, "HTTPS://*", true}, {7, "*", false}, {7, "ftp:/x", false},
        {8, "/", true}, {8, "*", true}, {8, "/images/logo.gif", true}, {8, " /x", true},
        {8, "images/logo.gif", false}, {8, "http://www.example.com/", false}, {8, "", false},
        {8, "   ", false},
        {9, "/images/", true}, {9, "*", true}, {9, "/", true}, {9, " /images/ ", true},
        {9, "/images/*", true}, {9, "images", false}, {9, "/images", false}, {9, "", false},
        {10, "index.htm", true}, {10, "", true}, {10, "/x/index.htm", false},
        {11, "id", true}, {11, "id=5", true}, {11, "", true}, {11, "id=", false},
        {11, " id", false},
        {13, "2", true}, {13, "anything", true}, {13, "\x01", false},
        {14, "200", true}, {14, " 404 ", true}, {14, "404.4", true}, {14, "425.5", true},
        {14, "100.5", true}, {14, "226", true}, {14, "510", true}, {14, "299", false},
        {14, "2xx", false}, {14, "0x194", false}, {14, "", false}, {14, "-404", false},
        {14, "5e2", true}, {14, "99999999999", false}, {14, "inf", false},
        {18, "http://search.example.com/*", true}, {18, "*search*", false},
        {18, "mailto:x://y", false},
        {19, "3", true}, {19, "whatever", true}, {19, "3\x1E", false},
        {20, "www.example.com", true}, {20, "", true}, {20, "\x7F", false},
        {21, "7", true}, {21, "\n", false},
    };
    for (const auto& c : cases) {
        auto test = FilterTests::NewTestById(c.id);
        // Visible spells out control bytes, so a failing separator case can be told apart in the
        // message.
        EXPECT_EQ(test->ValidatePattern(c.pattern), c.valid)
            << "kind " << c.id << " pattern '" << Visible(c.pattern) << "'";
    }
}

TEST(TestValidation, LinesAreSplitAtEverySingleBlank) {
    // Blanks at the ends of the line are dropped first, which is why "  /a/  " passes for kind 8.
    // Two blanks inside leave an empty piece between them: "/a/  /b/" gives "/a/", "" and "/b/",
    // and kind 8 refuses the empty one. Kind 2 lets the same gap pass.
    const PatternCase cases[] = {
        {2, "10.0.0.1 10.0.0.2", true}, {2, "", true}, {2, "*.a.com  *.b.com", true},
        {2, "10.0.0.1 http://x/", false},
        {8, "/a/ /b/", true}, {8, "/a/  /b/", false}, {8, "  /a/  ", true},
        {9, "/a/  /b/ /a/", false}, {9, "/images/ /css/", true},
        {14, "200 404 500", true}, {14, "200 299", false},
        {3, "any line at all", true}, {4, "x y", true},
    };
    for (const auto& c : cases) {
        auto test = FilterTests::NewTestById(c.id);
        EXPECT_EQ(test->ValidateSingleLine(c.pattern), c.valid)
            << "kind " << c.id << " line '" << c.pattern << "'";
    }
}

// A pattern list with its two flags and the exact bytes expected from it. An empty block means
// that the test contributes nothing.
struct BlockCase {
    int id;
    std::vector<std::string> patterns;
    bool case_sensitive;
    bool wildcards;
    std::string block;
};

TEST(TestEngineText, BlockOfEveryKind) {
    const BlockCase cases[] = {
        {2, {"192.168.1.5", "10.0.0.*"}, false, true,
         RS + "02iw" + US + "192.168.1.5" + US + "10.0.0.*" + US + RS},
        {3, {"Mozilla/5.0 (X11; Linux x86_64)"}, true, true,
         RS + "03sw" + US + "Mozilla/5.0 (X11; Linux x86_64)" + US + RS},
        {4, {"bob", "alice"}, false, false, RS + "04iL" + US + "bob" + US + "alice" + US + RS},
        {5, {"/index.htm"}, false, true, RS + "05iw" + US + "/index.htm" + US + RS},
        {6, {"/bye.htm"}, false, true, RS + "06iw" + US + "/bye.htm" + US + RS},
        {7, {"http://a.com/*"}, false, true, RS + "07iw" + US + "http://a.com/*" + US + RS},
        {8, {"/a.htm", "*.gif"}, true, false, RS + "08sL" + US + "/a.htm" + US + "*.gif" + US + RS},
        {9, {"/images/", "/css/"}, false, true,
         RS + "09iw" + US + "/images/*" + US + "/css/*" + US + RS},
        {9, {"*", "/"}, false, true, RS + "09iw" + US + "**" + US + "/*" + US + RS},
        {10, {"index.htm", "/x/default.htm"}, false, true,
         RS + "10iw" + US + "*/index.htm" + US + "/x/default.htm" + US + RS},
        {11, {"id=5", "lang"}, true, false, RS + "11sL" + US + "id=5" + US + "lang" + US + RS},
        {13, {"1", "10"}, false, true, RS + "13iw" + US + "1" + US + "10" + US + RS},
        {14, {"404"}, false, true, RS + "14iw" + US + "404" + US + RS},
        {18, {"http://b.org/"}, false, true, RS + "18iw" + US + "http://b.org/" + US + RS},
        {19, {"3", "18"}, false, true, RS + "19iw" + US + "3" + US + "18" + US + RS},
        {20, {"www.example.com"}, false, true, RS + "20iw" + US + "www.example.com" + US + RS},
        {21, {"3", "7"}, false, true, RS + "21iw" + US + "3" + US + "7" + US + RS},
        // A list holding an empty text among others writes two adjacent separators.
        {8, {"/a", "", "/b"}, false, true, RS + "08iw" + US + "/a" + US + US + "/b" + US + RS},
        // Only empty texts: unused.
        {8, {""}, false, true, ""},
    };
    for (const auto& c : cases) {
        auto test = TestWith(c.id, c.patterns);
        // Both flags are set in every case because a new test starts with case off and wildcards
        // on.
        test->SetCaseSensitive(c.case_sensitive);
        test->SetUseWildcards(c.wildcards);
        EXPECT_EQ(Visible(FilterTests::TestFilter3String(*test)), Visible(c.block)) << "kind " << c.id;
    }
}

TEST(TestEngineText, PatternsInLatin1RangeAlsoGoOutInLatin1) {
    // The Latin-1 copy follows directly after its UTF-8 pattern and gets the same additions:
    // "/café/" goes out twice, each time with the asterisk of kind 9. A plain ASCII pattern has
    // the same bytes in both encodings and is sent once. One character outside the range rules out
    // the copy for the whole pattern, so the ü beside the euro sign is not converted either.
    const BlockCase cases[] = {
        {3, {"Mozilla (caf\xC3\xA9)"}, false, true,
         RS + "03iw" + US + "Mozilla (caf\xC3\xA9)" + US + "Mozilla (caf\xE9)" + US + RS},
        {9, {"/caf\xC3\xA9/"}, false, true,
         RS + "09iw" + US + "/caf\xC3\xA9/*" + US + "/caf\xE9/*" + US + RS},
        {10, {"\xC3\xA9t\xC3\xA9.htm"}, false, true,
         RS + "10iw" + US + "*/\xC3\xA9t\xC3\xA9.htm" + US + "*/\xE9t\xE9.htm" + US + RS},
        // A character above U+00FF has no Latin-1 form: only UTF-8 is sent.
        {8, {"/\xE2\x82\xAC/", "/\xC3\xBC\xE2\x82\xAC"}, false, true,
         RS + "08iw" + US + "/\xE2\x82\xAC/" + US + "/\xC3\xBC\xE2\x82\xAC" + US + RS},
        {4, {"j\xC3\xBCrgen", "ascii"}, false, true,
         RS + "04iw" + US + "j\xC3\xBCrgen" + US + "j\xFCrgen" + US + "ascii" + US + RS},
    };
    for (const auto& c : cases) {
        // The flags of the cases are not applied here; they all hold false and true, the values a
        // new test has, hence "iw" in each block.
        auto test = TestWith(c.id, c.patterns);
        EXPECT_EQ(Visible(FilterTests::TestFilter3String(*test)), Visible(c.block)) << "kind " << c.id;
    }
}

TEST(TestDrops, AcceptedDropKinds) {
    struct Row {
        int id;
        bool text, url, link, files;
    };
    // The columns are independent answers. In these rows a kind that takes files also takes a URL
    // and text, but not the reverse: kind 2 takes a URL and no files. Kind 21 accepts only the
    // link type.
    const Row rows[] = {
        {2, true, true, true, false},  {3, true, true, true, true},   {4, true, false, true, false},
        {5, true, true, true, true},   {8, true, true, true, true},   {9, true, true, true, true},
        {10, true, true, true, true},  {11, true, false, true, false}, {13, true, false, true, false},
        {14, true, false, true, false}, {19, true, false, true, false}, {20, true, false, true, false},
        {21, false, false, true, false},
    };
    for (const auto& r : rows) {
        auto test = FilterTests::NewTestById(r.id);
        EXPECT_EQ(test->AcceptsDragType("text"), r.text) << r.id;
        EXPECT_EQ(test->AcceptsDragType("URL"), r.url) << r.id;
        EXPECT_EQ(test->AcceptsDragType("lv2link"), r.link) << r.id;
        EXPECT_EQ(test->AcceptsDragType("files"), r.files) << r.id;
        EXPECT_FALSE(test->AcceptsDragType("unknown")) << r.id;
    }
}

// Needs the recording host, because a dropped path is turned into a full URL through it, using the
// home page of its site.
class TestGuess : public FilterTest {};

TEST_F(TestGuess, DroppedValuesBecomeTheKindsPartOfTheUrl) {
    struct Row {
        int id;
        int drop_id;
        std::string value;
        std::string guess;
    };
    const Row rows[] = {
        {2, 2, ".example.org", "*.example.org"},
        {2, 2, "10.1.2.3", "10.1.2.3"},
        {2, 18, "http://www.ref.com/a/b.htm", "www.ref.com"},
        {2, 18, "/some/path.htm", "www.example.com"},
        {2, 7, "", ""},
        {9, 9, "http://www.example.com/docs/a/page.htm", "/docs/a/"},
        {9, 9, "/docs/a/page.htm", "/docs/a/"},
        {10, 10, "http://x.com/a/b.htm?q=1", "b.htm"},
        {11, 11, "http://x.com/p.asp?x=1&y=2", "x=1&y=2"},
        {5, 5, "http://x.com/p.asp?x=1&y=2", "/p.asp?x=1&y=2"},
        {8, 8, "C:\\dir\\file.htm", "/dir/file.htm"},
        {18, 18, "http://x.com/a", "http://x.com/a"},
        {7, 7, "/from/here.htm", "http://www.example.com/from/here.htm"},
        {3, 3, "Mozilla/4.0 (compatible)", "Mozilla/4.0 (compatible)"},
        {14, 14, "404", "404"},
        {20, 20, "http://www.x.com/", "http://www.x.com/"},
        {8, 8, "   ", "   "},
    };
    for (const auto& r : rows) {
        auto test = FilterTests::NewTestById(r.id);
        // drop_id says what kind of value was dropped, which may differ from the kind that
        // receives it, as in the rows of kind 2 with 18 and 7.
        EXPECT_EQ(test->GuessFromDroppedValue(r.drop_id, r.value), r.guess)
            << "kind " << r.id << " value " << r.value;
    }
}

TEST_F(TestGuess, WithoutAnOpenSiteAPathStaysAsItIs) {
    // The host now passes a null site, so a bare path has nothing to be resolved against and keeps
    // even its file name. A full URL carries its own host and is still cut to its directory. The
    // next test gets a new host, so nothing has to be restored.
    host().site_open = false;
    EXPECT_EQ(FilterTests::NewTestById(9)->GuessFromDroppedValue(9, "/docs/a.htm"), "/docs/a.htm");
    EXPECT_EQ(FilterTests::NewTestById(9)->GuessFromDroppedValue(9, "http://h.com/d/a.htm"), "/d/");
}

TEST(TestMerge, EachKindTakesADroppedValueItsOwnWay) {
    // A return code is taken when it is one of the codes, once.
    auto code = FilterTests::NewTestById(14);
    code->SetAsSingleLine("200");
    // The blanks are removed before the code is stored, so the plain "404" on the next line counts
    // as a duplicate and the final line reads "200 404".
    EXPECT_TRUE(code->MergeDroppedValue(" 404 "));
    EXPECT_FALSE(code->MergeDroppedValue("404"));
    EXPECT_FALSE(code->MergeDroppedValue("999"));
    EXPECT_FALSE(code->MergeDroppedValue("abc"));
    EXPECT_EQ(code->AsSingleLine(), "200 404");

    auto user = FilterTests::NewTestById(4);
    EXPECT_TRUE(user->MergeDroppedValue("bob"));
    EXPECT_FALSE(user->MergeDroppedValue("bob"));
    EXPECT_EQ(user->TestPatterns().Count(), 1);

    auto brand = FilterTests::NewTestById(21);
    // Kinds differ on an empty value: a brand refuses it, while an entry page below takes it and
    // stores it as a pattern, although ValidatePattern rejects an empty text for that kind.
    EXPECT_FALSE(brand->MergeDroppedValue(""));
    EXPECT_TRUE(brand->MergeDroppedValue("3"));
    auto entry = FilterTests::NewTestById(5);
    EXPECT_TRUE(entry->MergeDroppedValue(""));
    EXPECT_EQ(entry->TestPatterns().Count(), 1);

    auto category = FilterTests::NewTestById(19);
    // Merging stops at 15, so 18 is refused here even though it has a display name. The last value
    // is too large for a 32-bit integer and must be refused like the others, not wrapped into the
    // valid range.
    for (const char* value : {"16", "17", "18", "0", "abc", "", "99999999999"})
        EXPECT_FALSE(category->MergeDroppedValue(value)) << value;
    EXPECT_TRUE(category->MergeDroppedValue("3"));
    EXPECT_FALSE(category->MergeDroppedValue("3"));
    // A fraction is rounded and the whole number is stored: 14.6 becomes 15, the highest value
    // accepted.
    EXPECT_TRUE(category->MergeDroppedValue("14.6"));
    EXPECT_EQ(category->AsSingleLine(), "3 15");

    // A user agent URL-decoded from an IIS log can carry a separator byte: it is refused.
    auto agent = FilterTests::NewTestById(3);
    // RS ends a block in the engine text, so what follows it would read as the start of a return
    // code block, "14sw". The literal is split so that the digits 14 do not become part of the hex
    // escape.
    EXPECT_FALSE(agent->MergeDroppedValue("Evil\x1E" "14sw"));
    EXPECT_EQ(agent->TestPatterns().Count(), 0);
}

TEST(TestDisplay, SetKindsShowNames) {
    struct Row {
        int id;
        std::vector<std::string> patterns;
        std::string shown;
    };
    // Names appear in pattern order, not sorted: "4", "3" gives "Media Players, Browsers". A value
    // that is no number or has no name still takes its place as "Unknown", so the number of names
    // matches the number of patterns. Kinds without a name table, such as 8, show the patterns
    // themselves, joined by blanks instead of commas.
    const Row rows[] = {
        {13, {"2", "5"}, "Pages, Scripts"},
        {13, {"11"}, "Ignored files"},
        {13, {"x", "12"}, "Unknown, Unknown"},
        {13, {"1", "10"}, "Other, Attacks"},
        {21, {"3", "7"}, "Firefox, Opera"},
        {21, {"1"}, "Other"},
        {21, {"0"}, "Unknown"},
        {19, {"3", "18"}, "Browsers, Proxies"},
        {19, {"4", "3"}, "Media Players, Browsers"},
        {19, {"19", "abc", "0"}, "Unknown, Unknown, Unknown"},
        {19, {}, ""},
        {8, {"/a/", "/b/"}, "/a/ /b/"},
    };
    for (const auto& r : rows) EXPECT_EQ(TestWith(r.id, r.patterns)->AsDisplayString(), r.shown);
    EXPECT_EQ(TestWith(13, {"2", "5"})->GetAutoName(), "Content type: Pages, Scripts");
    EXPECT_EQ(TestWith(9, {"/images/", "/css/"})->GetAutoName(), "Directory: /images/ /css/");
}

TEST(TestDisplay, ContentTypeNamesAreTheFoundationsPluralNames) {
    // Starts below and ends above the named types, so both functions must also agree on what they
    // return for a number without a name.
    for (int type = -1; type <= 13; ++type)
        EXPECT_EQ(ContentTypes::PluralName(type), ContentTypes::ContentTypeDisplayName(type, true))
            << type;
}

TEST(TestDisplay, CategoryAndBrandNames) {
    // 0 and 19 lie just outside the named categories 1 to 18, as 8 lies just past the last brand,
    // so these checks fix the edges of both tables.
    EXPECT_EQ(UserAgentCategories::CategoryName(0), "Unknown");
    EXPECT_EQ(UserAgentCategories::CategoryName(15), "Programming Libraries (Custom Programs)");
    EXPECT_EQ(UserAgentCategories::CategoryName(19), "Unknown");
    EXPECT_EQ(UserAgentCategories::SingularName(18), "Proxy");
    EXPECT_EQ(BrowserBrands::BrandName(6), "KHTML (Safari)");
    EXPECT_EQ(BrowserBrands::BrandName(8), "Unknown");
}

class TestMessages : public FilterTest {};

TEST_F(TestMessages, InvalidLineMessages) {
    FilterTests::NewTestById(8)->ShowSingleLineError();
    FilterTests::NewTestById(3)->ShowSingleLineError();
    FilterTests::NewTestById(14)->ShowSingleLineError();
    // The texts are read by index below, so a wrong count must stop the test here. Their order is
    // that of the three calls.
    ASSERT_EQ(host().warnings.size(), 3U);
    EXPECT_EQ(host().warnings[0], "URLs must start with a slash or asterisk.");
    EXPECT_EQ(host().warnings[1],
              "There are invalid values in the \"User agent string\" field. Please select it and "
              "then click Edit.");
    EXPECT_TRUE(host().warnings[2].starts_with(
        "Each return code must be one of these values:\n\n100 101 102\n200 201 202 203 204 "
        "205 "))
        << host().warnings[2];
    // The blank before the line break is part of the text after 226, whereas the line ending in
    // 102 has none. Both are compared byte for byte, so tidying the blanks in the message breaks
    // this test.
    EXPECT_NE(host().warnings[2].find("207 226 \n300"), std::string::npos);
    const std::string last = "\n500 501 502 503 504 505 507 510";
    // Compares only the tail, which also proves that no blank or line break follows the last code.
    EXPECT_EQ(host().warnings[2].substr(host().warnings[2].size() - last.size()), last);
}

TEST_F(TestMessages, WindowsAreAskedForByKind) {
    for (int id : kAllIds) {
        auto test = FilterTests::NewTestById(id);
        // The host records the request and returns null, so null here means that no window was
        // made, not that none was asked for.
        EXPECT_EQ(test->EditForm(), nullptr);
        EXPECT_EQ(test->PatternForm(), nullptr);
    }
    using K = TestFormKind;
    // One entry for each id in kAllIds, in that order: ten times the general form for 2 to 11,
    // then content types for 13, return codes for 14, and so on.
    EXPECT_EQ(host().edit_forms,
              (std::vector<K>{K::FormTest, K::FormTest, K::FormTest, K::FormTest, K::FormTest,
                              K::FormTest, K::FormTest, K::FormTest, K::FormTest, K::FormTest,
                              K::FormContentTypes, K::FormReturnCodes, K::FormTest,
                              K::FormUserAgentCategories, K::FormTest, K::FormBrowserBrands}));
    // Only twelve entries for sixteen kinds: 13, 14, 19 and 21 return null without asking the
    // host. These are the kinds that have an edit form of their own.
    EXPECT_EQ(host().pattern_forms,
              (std::vector<K>{K::FormIpAddr, K::FormTestString, K::FormTestString, K::FormTestUrl,
                              K::FormTestUrl, K::FormPatternReferrer, K::FormTestUrl,
                              K::FormPatternDirectory, K::FormTestString,
                              K::FormPatternQueryParam, K::FormPatternReferrer,
                              K::FormTestString}));
}

TEST(TestCopies, CloneAbsorbAndCompare) {
    auto test = TestWith(9, {"/a/", "/b/"});
    test->SetUseWildcards(false);
    test->SetCaseSensitive(true);
    auto copy = test->Clone();
    EXPECT_EQ(copy->Id(), 9);
    EXPECT_FALSE(copy->UseWildcards());
    EXPECT_TRUE(copy->CaseSensitive());
    // The result is 1 for equal, 0 when the left side sorts after the right and 2 when it sorts
    // before. It must not be read as true or false. A null counts as coming first, so a test
    // against null gives 0 and null against a test gives 2.
    EXPECT_EQ(copy->CompareTo(test.get()), 1);
    EXPECT_EQ(test->CompareTo(nullptr), 0);
    EXPECT_EQ(FilterTests::CompareTests(nullptr, nullptr), 1);
    EXPECT_EQ(FilterTests::CompareTests(nullptr, test.get()), 2);
    copy->SetAsSingleLine("/b/ /a/");  // same patterns, other order: not equal
    EXPECT_EQ(copy->CompareTo(test.get()), 0);
    // Swapping the sides turns 0 into 2: "/a/ /b/" sorts before "/b/ /a/".
    EXPECT_EQ(test->CompareTo(copy.get()), 2);
    EXPECT_EQ(test->AsSingleLine(), "/a/ /b/");  // the copy does not share the list
}

TEST(TestCopies, SettingAPatternListSharesIt) {
    auto a = FilterTests::NewTestById(8);
    auto b = FilterTests::NewTestById(8);
    // Both tests now hold the same list object, unlike after Clone. Setting a line changes that
    // object in place, so the "/x" given to a is seen through b.
    b->SetTestPatterns(a->SharedTestPatterns());
    a->SetAsSingleLine("/x");
    EXPECT_EQ(b->AsSingleLine(), "/x");
    // Null is ignored and the current list stays, so a test is never left without one by this
    // call.
    b->SetTestPatterns(nullptr);
    EXPECT_EQ(b->AsSingleLine(), "/x");
}

}  // namespace

// The text steps of the search-engine dialogs: a picked host added to the server names, a clicked
// query variable added, a picked address broken into query pieces and path parts, the checks of
// the alternate method, and moving an engine that shares its name with another.
#include "analyser/config/search_engine_edits.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "analyser/config/cls_search_engines.h"

namespace {

namespace Edits = SearchEngineEdits;

TEST(SearchEngineEdits, APickedHostJoinsTheServerNamesWithoutItsWww) {
    struct Case {
        std::string names;
        std::string host;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {.names = "", .host = "www.example.com", .expected = "example.com"},
        {.names = "a.com,b.com",
         .host = "search.example",
         .expected = "a.com b.com search.example"},
        // The host as picked is listed (in another case): nothing changes.
        {.names = "WWW.Example.com", .host = "www.example.com", .expected = std::nullopt},
        {.names = "Example.com", .host = "example.com", .expected = std::nullopt},
        // Its bare form is listed: nothing added, the text rewritten with blanks.
        {.names = "example.com,  x.org",
         .host = "www.example.com",
         .expected = "example.com x.org"},
        // Only a lower-case "www." is taken off.
        {.names = "", .host = "WWW.Example.com", .expected = "WWW.Example.com"},
        {.names = "a.com", .host = "", .expected = std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Edits::WithServerName(c.names, c.host), c.expected) << c.names << " + " << c.host;
}

TEST(SearchEngineEdits, AClickedQueryVariableIsAddedOnce) {
    struct Case {
        std::string variables;
        std::string item;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {.variables = "q p", .item = "q=term", .expected = std::nullopt},
        {.variables = "q p", .item = "term2=x", .expected = "q,p,term2"},
        {.variables = "", .item = " lang = en ", .expected = "lang"},
        {.variables = "q", .item = "flag", .expected = "q,flag"},
        {.variables = "Q", .item = "q=1", .expected = "Q,q"},  // names compare with case
        {.variables = "q", .item = "=value", .expected = std::nullopt},
        {.variables = "q", .item = "   ", .expected = std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Edits::WithQueryVariable(c.variables, c.item), c.expected)
            << c.variables << " + " << c.item;
}

TEST(SearchEngineEdits, QueryPiecesAndPathParts) {
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(Edits::QueryPieces("/search?q=term&lang=en"), (Pieces{"q=term", "lang=en"}));
    EXPECT_EQ(Edits::QueryPieces("/s?a=1?b=2&&c"), (Pieces{"a=1?b=2", "", "c"}));
    EXPECT_TRUE(Edits::QueryPieces("/about.html").empty());
    EXPECT_TRUE(Edits::QueryPieces("/search?").empty());

    EXPECT_EQ(Edits::PathParts("/dir/Top/Arts/Photography"),
              (Pieces{"dir", "Top", "Arts", "Photography"}));
    EXPECT_EQ(Edits::PathParts("/a//b/"), (Pieces{"a", "", "b", ""}));
    EXPECT_EQ(Edits::PathParts("/web/photo?q=1/2"), (Pieces{"web", "photo"}));
    EXPECT_TRUE(Edits::PathParts("/").empty());
    EXPECT_TRUE(Edits::PathParts("").empty());
    EXPECT_TRUE(Edits::PathParts("/?q=1").empty());
}

TEST(SearchEngineEdits, AlternateMethodChecks) {
    using Field = Edits::MethodProblem::Field;
    struct Case {
        int method;
        int part;
        std::string prefix;
        std::optional<Field> problem;
    };
    const std::vector<Case> cases = {
        {.method = 2, .part = 0, .prefix = "", .problem = Field::PathPart},
        {.method = 2, .part = 6, .prefix = "", .problem = Field::PathPart},
        {.method = 1, .part = 0, .prefix = "x", .problem = Field::Prefix},
        {.method = 1, .part = 0, .prefix = "/x", .problem = std::nullopt},
        {.method = 2, .part = 1, .prefix = "/x", .problem = Field::Prefix},
        {.method = 2, .part = 1, .prefix = "x/", .problem = Field::Prefix},
        {.method = 2, .part = 3, .prefix = "/x/", .problem = std::nullopt},
        {.method = 2, .part = 5, .prefix = "", .problem = std::nullopt},
        {.method = 0, .part = 0, .prefix = "anything", .problem = std::nullopt},
        {.method = -1, .part = 0, .prefix = "x", .problem = std::nullopt},
    };
    for (const Case& c : cases) {
        const auto problem = Edits::CheckMethod(c.method, c.part, c.prefix);
        ASSERT_EQ(problem.has_value(), c.problem.has_value()) << c.method << " " << c.prefix;
        if (problem) {
            EXPECT_EQ(problem->field, *c.problem) << c.method << " " << c.prefix;
        }
    }
}

TEST(SearchEngineEdits, ApplyingAMethodClearsWhatItDoesNotUse) {
    ClsSearchEngine engine;
    Edits::ApplyMethod(engine, 2, 3, "/web/");
    EXPECT_EQ(engine.ParsingMethod(), 2);
    EXPECT_EQ(engine.PathPartIndex, 3);
    EXPECT_EQ(engine.PathPrefix, "/web/");
    Edits::ApplyMethod(engine, 1, 3, "/Top");
    EXPECT_EQ(engine.PathPartIndex, 0);
    EXPECT_EQ(engine.PathPrefix, "/Top");
    Edits::ApplyMethod(engine, -1, 4, "/x/");  // no method chosen: nothing written
    EXPECT_EQ(engine.ParsingMethod(), 1);
    EXPECT_EQ(engine.PathPrefix, "/Top");
    Edits::ApplyMethod(engine, 0, 4, "/x/");
    EXPECT_EQ(engine.ParsingMethod(), 0);
    EXPECT_EQ(engine.PathPartIndex, 0);
    EXPECT_EQ(engine.PathPrefix, "");
}

// After an edit two engines can carry one name; moving either keeps both (a removal followed by
// an insertion under the name would drop the moved one).
TEST(SearchEngineEdits, MovingAnEngineThatSharesItsNameKeepsIt) {
    ClsSearchEngines engines;
    for (const char* name : {"A", "B", "C"}) {
        auto engine = std::make_shared<ClsSearchEngine>();
        engine->EngineName = name;
        engines.Append(engine);
    }
    engines.ItemByIndex(3)->EngineName = "A";  // renamed in place by an edit
    engines.MarkClean();
    engines.MoveTo(3, 2);
    ASSERT_EQ(engines.Count(), 3);
    EXPECT_EQ(engines.ItemByIndex(2)->EngineName, "A");
    EXPECT_EQ(engines.ItemByIndex(3)->EngineName, "B");
    EXPECT_EQ(engines.ItemByIndex(2)->EngineIndex, 2);
    EXPECT_TRUE(engines.MetaDirty);
    engines.MoveTo(1, 3);
    EXPECT_EQ(engines.ItemByIndex(3)->EngineName, "A");
    EXPECT_EQ(engines.ItemByIndex(1)->EngineName, "A");
    engines.MoveTo(0, 1);
    engines.MoveTo(1, 4);
    EXPECT_EQ(engines.Count(), 3);
}

}  // namespace

// What the technology pickers offer and hand back, read from a fixture of TechDefaults.XML:
// technologies by kind, extensions merged across technologies, trackers decided by the first
// technology, the Index list in list order, and the readers of trackers and default page names.
#include "analyser/config/tech_default_picks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/analyser/config/config_test_support.h"

namespace {

using TechDefaultPicks::Kind;

// Runs the technology pickers' functions on one fixture, loaded anew for each test, and compares
// what they offer, merge and join. Offered lists the technologies of a Kind; ticked indices then
// drive Extensions and Trackers, and JoinedTrackers turns tracker rows into one line per type. The
// order of the ticks matters, because it sets the order of merged descriptions and which
// technology's tracker entry wins. Unusable entries do not stop a reading but are noted in the
// ConfigReadProblems passed along. A failed load ends the test in SetUp, before its body runs.
class TechDefaultPicksTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(defaults_.Load(config_test::Fixture("tech_pickers.XML"), &error)) << error;
    }

    // Joins Index and Name, as in "4 Four", so that one comparison covers both values and the
    // order of the list.
    [[nodiscard]] std::vector<std::string> OfferedNames(Kind kind) {
        std::vector<std::string> names;
        for (const auto& technology : TechDefaultPicks::Offered(defaults_, kind, problems_))
            names.push_back(std::to_string(technology.Index) + " " + technology.Name);
        return names;
    }

    TechDefaults defaults_;
    ConfigReadProblems problems_;
};

TEST_F(TechDefaultPicksTest, EachPickerOffersTheTechnologiesThatHaveItsKind) {
    // The expected order 4, 2, 5, 6 is not numeric, so sorting the offer by Index would fail here.
    EXPECT_EQ(OfferedNames(Kind::FileTypes),
              (std::vector<std::string>{"4 Four", "2 Two", "5 Five", "6 Six"}));
    EXPECT_EQ(OfferedNames(Kind::Trackers),
              (std::vector<std::string>{"4 Four", "2 Two", "7 Seven"}));
    // The name with a tab is left out and told; " 3" selects nothing under the Index 3.
    bool told = false;
    // Both calls above wrote to the same problems_, so the message is looked for anywhere in the
    // list instead of at a fixed position.
    for (const std::string& item : problems_.Items())
        told = told || item.find("the name holds a control character") != std::string::npos;
    EXPECT_TRUE(told);
}

TEST_F(TechDefaultPicksTest, AnExtensionOfTwoTechnologiesIsListedOnceWithBothDescriptions) {
    struct Case {
        std::vector<std::int32_t> ticked;
        std::string htm;
    };
    // Descriptions follow the ticks: 4 then 2 gives "A, B", 2 then 4 gives "B, A". Technology 5
    // brings no new text for htm, whether it is ticked last or first.
    for (const Case& c : std::vector<Case>{{.ticked = {4, 2}, .htm = "A, B"},
                                           {.ticked = {2, 4}, .htm = "B, A"},
                                           {.ticked = {4, 2, 5}, .htm = "A, B"},
                                           {.ticked = {5, 4}, .htm = "A"}}) {
        const auto rows = TechDefaultPicks::Extensions(defaults_, c.ticked, problems_);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front().Ext, "htm");
        EXPECT_EQ(rows.front().Description, c.htm) << TechDefaultPicks::JoinedIndices(c.ticked);
    }
    const auto rows = TechDefaultPicks::Extensions(defaults_, {4, 2, 6}, problems_);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].Ext, "php");
    EXPECT_EQ(rows[2].Ext, "gif");
    EXPECT_EQ(rows[2].Description, "GIF file");
    EXPECT_EQ(rows[3].Description, "XYZ file");
    // No ticks, or indices that lead to no extensions, give an empty list.
    EXPECT_TRUE(TechDefaultPicks::Extensions(defaults_, {}, problems_).empty());
    EXPECT_TRUE(TechDefaultPicks::Extensions(defaults_, {3, 99}, problems_).empty());
}

TEST_F(TechDefaultPicksTest, TheFirstTickedTechnologyDecidesATrackersType) {
    // SESSID and sessid count as one tracker, and the first ticked technology supplies both
    // spelling and type. With 4 first it is SESSID of type 2; with 2 first, below, it is sessid of
    // type 1 and so moves to the other joined line.
    auto rows = TechDefaultPicks::Trackers(defaults_, {4, 2}, problems_);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Name, "SESSID");
    EXPECT_EQ(rows[0].Type, 2);
    EXPECT_EQ(TechDefaultPicks::JoinedTrackers(rows, 1), "UID");
    EXPECT_EQ(TechDefaultPicks::JoinedTrackers(rows, 2), "SESSID X");

    rows = TechDefaultPicks::Trackers(defaults_, {2, 4, 7}, problems_);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].Name, "sessid");
    EXPECT_EQ(rows[0].Type, 1);
    EXPECT_EQ(TechDefaultPicks::JoinedTrackers(rows, 1), "sessid UID T7");
    EXPECT_EQ(TechDefaultPicks::JoinedTrackers(rows, 2), "X");
    EXPECT_EQ(TechDefaultPicks::TrackerTypeWord(1), "User");
    EXPECT_EQ(TechDefaultPicks::TrackerTypeWord(2), "Session");
}

TEST_F(TechDefaultPicksTest, IndicesAreJoinedInListOrder) {
    // The caller's order is kept, not sorted, and a single index or none brings no separator.
    EXPECT_EQ(TechDefaultPicks::JoinedIndices({4, 2}), "4 2");
    EXPECT_EQ(TechDefaultPicks::JoinedIndices({2}), "2");
    EXPECT_EQ(TechDefaultPicks::JoinedIndices({}), "");
}

TEST_F(TechDefaultPicksTest, TrackersAndDefaultPageNamesOfATechnology) {
    xmlNode* seven = defaults_.TechnologyByIndex("7");
    ASSERT_NE(seven, nullptr);
    // A separate list, so that the exact count below covers just the calls made in this test.
    ConfigReadProblems problems;
    const auto trackers = TechDefaults::TrackersOf(seven, problems);
    ASSERT_EQ(trackers.size(), 1u);  // type 3 and the empty name skipped, the tab left out
    EXPECT_EQ(trackers[0].Name, "T7");
    // Three trackers were dropped but one problem is noted: the skipped ones pass silently, the
    // name with a tab is reported.
    ASSERT_EQ(problems.Items().size(), 1u);
    EXPECT_NE(problems.Items()[0].find("holds a control character"), std::string::npos);

    xmlNode* four = defaults_.TechnologyByIndex("4");
    EXPECT_EQ(TechDefaults::DefaultPageNamesOf(four, problems),
              (std::vector<std::string>{"index.php", "default.htm"}));
    EXPECT_EQ(TechDefaults::IndexOf(four), 4);
    EXPECT_EQ(TechDefaults::NameOf(four), "Four");
    EXPECT_TRUE(TechDefaults::DefaultPageNamesOf(seven, problems).empty());
}

}  // namespace

// The version record of configuration files: making it current and its element.
#include "analyser/config/cls_config_version.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/analyser/config/config_test_support.h"

namespace {

using LvDate::MakeDate;

// Pins the day LvDate takes as today for as long as the object lives. The destructor passes
// nullopt, so the pin ends even when a failed ASSERT leaves the test early. The setting is shared,
// so scopes must not be nested: the inner one's end would drop the outer one's day as well.
class TodayScope {
public:
    explicit TodayScope(const LvDate::Date& day) { LvDate::SetTodayForTesting(day); }
    ~TodayScope() { LvDate::SetTodayForTesting(std::nullopt); }
};

// Gives each checked field a value that differs from its cleared one first, so a field that
// Clear() skipped would show.
TEST(ClsConfigVersion, ClearedVersion) {
    ClsConfigVersion v;
    v.Id = "x";
    v.BuildPart = 3;
    v.UserEdited = true;
    v.Comments = "c";
    v.VersionDate = MakeDate(2020, 1, 1);
    v.Clear();
    EXPECT_EQ(v.Id, "");
    EXPECT_EQ(v.BuildPart, 0);
    EXPECT_FALSE(v.UserEdited);
    EXPECT_EQ(v.Comments, "");
    EXPECT_EQ(LvDate::FormatIsoDate(v.VersionDate), "1978-02-14");
}

// A save on the same day as VersionDate raises BuildPart by one; a save on another day restarts it
// at 1. The id is then rebuilt from the date and the build, unless it is dotted.
TEST(ClsConfigVersion, MarkCurrentCountsTheSavesOfADay) {
    struct Case {
        LvDate::Date date;
        int build;
        const char* id;
        const char* want_date;
        int want_build;
        const char* want_id;
    };
    // With today at 2026-12-13, build 4 of that day becomes 5, while build 7 of the day before
    // becomes 1. The last row holds the largest 32-bit int: the count stays there instead of
    // overflowing.
    const Case cases[] = {
        {ClsConfigVersion::kClearedDate, 0, "", "2026-12-13", 1, "2026-12-13-1"},
        {MakeDate(2026, 12, 13), 4, "2026-12-13-4", "2026-12-13", 5, "2026-12-13-5"},
        {MakeDate(2026, 12, 12), 7, "2026-12-12-7", "2026-12-13", 1, "2026-12-13-1"},
        {MakeDate(2025, 12, 13), 2, "x", "2026-12-13", 1, "2026-12-13-1"},
        // A dotted id is the maker's version number: it stays.
        {MakeDate(2026, 12, 13), 2, "2.0.3", "2026-12-13", 3, "2.0.3"},
        {MakeDate(2026, 12, 13), 2147483647, "a", "2026-12-13", 2147483647,
         "2026-12-13-2147483647"},
    };
    TodayScope today(MakeDate(2026, 12, 13));
    for (const Case& c : cases) {
        ClsConfigVersion v;
        v.VersionDate = c.date;
        v.BuildPart = c.build;
        v.Id = c.id;
        v.MarkCurrent();
        EXPECT_EQ(LvDate::FormatIsoDate(v.VersionDate), c.want_date) << c.id;
        EXPECT_EQ(v.BuildPart, c.want_build) << c.id;
        EXPECT_EQ(v.Id, c.want_id) << c.id;
    }
}

TEST(ClsConfigVersion, ElementRoundTripsAndOddValuesFallBack) {
    ClsConfigVersion v;
    v.Id = "2026-12-13-2";
    v.BuildPart = 2;
    v.UserEdited = true;
    v.VersionDate = MakeDate(2026, 12, 13);
    v.Comments = "<p>a ]]> b</p>";
    XMLUtils::XmlDocPtr doc = XMLUtils::NewDocument();
    xmlNode* element = config_test::Owned(doc.get(), v.ObjectToXml(doc.get()));
    // The comment text holds "]]>", which would end a CDATA section early. It is split between two
    // sections, "]]" closing the first and ">" opening the second, and reading joins them again.
    EXPECT_EQ(config_test::Dump(element),
              "<Version Id=\"2026-12-13-2\" UserEdited=\"True\"><Date>2026-12-13</Date>"
              "<SubBuild>2</SubBuild><Comments><![CDATA[<p>a ]]]]><![CDATA[> b</p>]]></Comments>"
              "</Version>");
    ClsConfigVersion back;
    EXPECT_TRUE(back.XmlToObject(element));
    EXPECT_EQ(back.Id, v.Id);
    EXPECT_EQ(back.BuildPart, 2);
    EXPECT_TRUE(back.UserEdited);
    EXPECT_EQ(back.VersionDate, v.VersionDate);
    EXPECT_EQ(back.Comments, v.Comments);

    // Values that can't be read don't fail the load: "maybe" gives false, "someday" the cleared
    // date and "x" build 0, while the id only loses its outer blanks.
    auto odd = XMLUtils::ParseXml(
        "<Version Id='  7.1  ' UserEdited='maybe'><Date>someday</Date><SubBuild>x</SubBuild>"
        "</Version>");
    ClsConfigVersion read;
    // Preset because the element has no Comments child: reading must empty the field, not leave
    // the old text.
    read.Comments = "old";
    EXPECT_TRUE(read.XmlToObject(xmlDocGetRootElement(odd.get())));
    EXPECT_EQ(read.Id, "7.1");
    EXPECT_FALSE(read.UserEdited);
    EXPECT_EQ(read.BuildPart, 0);
    EXPECT_EQ(LvDate::FormatIsoDate(read.VersionDate), "1978-02-14");
    EXPECT_EQ(read.Comments, "");
    EXPECT_FALSE(read.XmlToObject(nullptr));

    // Comments keep every character, a carriage return included, through the file.
    ClsConfigVersion breaks;
    // An XML parser turns a literal "\r\n" or lone "\r" into "\n", so the text has to go through
    // SerializeXml and ParseXml here; reading the tree in memory would not show a loss.
    breaks.Comments = "a\r\nb\rc\nd";
    XMLUtils::XmlDocPtr written = XMLUtils::NewDocument();
    xmlDocSetRootElement(written.get(), breaks.ObjectToXml(written.get()));
    auto reread = XMLUtils::ParseXml(XMLUtils::SerializeXml(written.get()));
    ASSERT_TRUE(read.XmlToObject(xmlDocGetRootElement(reread.get())));
    EXPECT_EQ(read.Comments, "a\r\nb\rc\nd");
}

}  // namespace

namespace {

// CompareTo(a, b): 2 when b is newer, 1 when the same, 0 when b is older or not comparable.
TEST(ClsConfigVersion, CompareToOrdersDottedAndDateIds) {
    struct Case {
        const char* a;
        const char* b;
        std::int32_t want;
    };
    // Parts compare as numbers, so 17 is newer than 9 although it sorts first as text. "2.1" and
    // "2.1.0" give 0 both ways, so 0 alone doesn't prove that b is older. In date ids the date
    // decides before the build: 2006-01-01-1 is newer than 2005-12-31-99.
    const Case cases[] = {
        {"2.1.0.17", "2.1.0.9", 0},
        {"2.1.0.9", "2.1.0.17", 2},
        {"2.1", "2.1.0", 0},
        {"2.1.0", "2.1", 0},
        {" 2.1.0.17", "2.1.0.17 ", 1},
        {"2006-05-17-2", "2006-05-17-2", 1},
        {"2006-05-17-2", "2006-06-01-1", 2},
        {"2006-06-01-1", "2006-05-17-2", 0},
        {"2.1.0.17", "2006-05-17-2", 0},
        {"2006-05-17-2", "2.1.0.17", 0},
        {"2006-05-17-9", "2006-05-17-10", 2},
        {"2006-05-17-10", "2006-05-17-9", 0},
        {"2005-12-31-99", "2006-01-01-1", 2},
        {"", "2006-01-01-1", 2},
        {"beta", "beta", 1},
    };
    for (const Case& c : cases) {
        ClsConfigVersion a;
        ClsConfigVersion b;
        a.Id = c.a;
        b.Id = c.b;
        EXPECT_EQ(a.CompareTo(&b), c.want) << c.a << " against " << c.b;
    }
    ClsConfigVersion a;
    EXPECT_EQ(a.CompareTo(nullptr), 0);
}

// A fresh object has the cleared date, hence 1978-02-14 in the rebuilt id. The dotted id then
// stays even though BuildPart is still 7.
TEST(ClsConfigVersion, RebuildIdKeepsDottedIds) {
    ClsConfigVersion v;
    v.BuildPart = 7;
    v.RebuildId();
    EXPECT_EQ(v.Id, "1978-02-14-7");
    v.Id = "2.1.0.4";
    v.RebuildId();
    EXPECT_EQ(v.Id, "2.1.0.4");
}

}  // namespace

// String sets: one line of names separated by blanks or commas, unique without regard to case.
#include "analyser/config/cls_string_set.h"

#include <gtest/gtest.h>

#include "tests/analyser/config/config_test_support.h"

namespace {

// Checks how ClsStringSet turns a line into unique names, looks them up by key or by index, and
// moves them to and from XML. The first two tests load the set with SetAsJoinedString and read it
// back with AsJoinedString, where input order and the spelling of a name's first occurrence must
// survive. The last one fills the set from an element and writes it out again, so reading and
// writing are checked against one another.
TEST(ClsStringSet, JoinedStringSplitsAtBlanksAndCommas) {
    struct Case {
        const char* line;
        const char* joined;
        int count;
    };
    const Case cases[] = {
        {" q, query,,p  Q ", "q query p", 3},
        {"", "", 0},
        {" , ,, ", "", 0},
        {"Google,google GOOGLE", "Google", 1},
        {"a\tb c", "a\tb c", 2},  // only blanks and commas separate
    };
    for (const Case& c : cases) {
        ClsStringSet set;
        // A name is set first so that the check after loading shows that SetAsJoinedString clears
        // it, even for an empty line.
        set.XmlObjectName = "Names";
        set.SetAsJoinedString(c.line);
        EXPECT_EQ(set.AsJoinedString(), c.joined) << c.line;
        EXPECT_EQ(set.Count(), c.count) << c.line;
        EXPECT_EQ(set.XmlObjectName, "") << c.line;
    }
}

TEST(ClsStringSet, LookUpsAndRemoval) {
    ClsStringSet set;
    set.SetAsJoinedString("q query p");
    EXPECT_EQ(set.ItemByKey("QUERY"), "query");
    EXPECT_EQ(set.ItemByKey("other"), "");
    // Indices run from 1 to Count: with three names, 0 and 4 fall outside and give an empty
    // string.
    EXPECT_EQ(set.ItemByIndex(0), "");
    EXPECT_EQ(set.ItemByIndex(4), "");
    EXPECT_EQ(set.ItemByIndex(2), "query");
    // Neither call adds a name: the first is empty and "P" repeats "p".
    set.Add("");
    set.Add("P");
    EXPECT_EQ(set.Count(), 3);
    set.RemoveByIndex(9);
    set.RemoveByIndex(1);
    EXPECT_EQ(set.AsJoinedString(), "query p");
}

TEST(ClsStringSet, ElementDropsEmptyAndRepeatedStrings) {
    auto doc = XMLUtils::ParseXml(
        "<StringSet Name=' Hosts ' Count='4'><String Index='1'><![CDATA[a]]></String>"
        "<String Index='2'></String><String Index='3'>A</String><Other>x</Other>"
        "<String Index='9'><![CDATA[b]]></String></StringSet>");
    ClsStringSet set;
    ASSERT_TRUE(set.XmlToObject(xmlDocGetRootElement(doc.get())));
    // "A" repeats "a", Other is not a String element, and the stated Count of 4 is not relied on;
    // writing numbers the two survivors 1 and 2.
    EXPECT_EQ(set.AsJoinedString(), "a b");
    EXPECT_EQ(set.XmlObjectName, "Hosts");

    XMLUtils::XmlDocPtr out = XMLUtils::NewDocument();
    EXPECT_EQ(config_test::Dump(config_test::Owned(out.get(), set.ObjectToXml(out.get()))),
              "<StringSet Name=\"Hosts\" Count=\"2\"><String Index=\"1\"><![CDATA[a]]></String>"
              "<String Index=\"2\"><![CDATA[b]]></String></StringSet>");
    ClsStringSet empty;
    EXPECT_EQ(config_test::Dump(config_test::Owned(out.get(), empty.ObjectToXml(out.get()))),
              "<StringSet Count=\"0\"/>");
    EXPECT_FALSE(empty.XmlToObject(nullptr));
}

}  // namespace

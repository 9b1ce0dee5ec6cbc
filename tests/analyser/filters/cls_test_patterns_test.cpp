// The pattern list of a test: its one-line form, duplicates, positions, its XML element, and the
// refusal of control characters (which would rewrite the engine's filter text).
#include <gtest/gtest.h>

#include "analyser/common/xml_utils.h"
#include "analyser/filters/cls_test_patterns.h"

namespace {

// Feeds patterns into the list by each of its ways in (single adds, a whole line, an update,
// another list, XML) and compares the resulting order and count. Positions count from 1. The
// second argument of Add asks for the duplicate check; with false, equal patterns may stand side
// by side. Reading a line, XML or another list replaces what was there before.
std::vector<std::string> Items(const ClsTestPatterns& patterns) {
    return {patterns.begin(), patterns.end()};
}

// Goes through serialized text and a second parse instead of handing the element over directly, so
// that escaping and CDATA sections are tested as well.
ClsTestPatterns RoundTrip(const ClsTestPatterns& patterns) {
    auto doc = XMLUtils::NewDocument();
    xmlNode* element = patterns.ObjectToXml(doc.get());
    // The document takes over the element here and frees it along with itself.
    xmlDocSetRootElement(doc.get(), element);
    auto reparsed = XMLUtils::ParseXml(XMLUtils::SerializeXml(doc.get()));
    EXPECT_NE(reparsed, nullptr);
    ClsTestPatterns read;
    EXPECT_TRUE(read.XmlToObject(xmlDocGetRootElement(reparsed.get())));
    return read;
}

TEST(ClsTestPatterns, SingleLineKeepsEachWordOnceInOrderOfFirstOccurrence) {
    ClsTestPatterns patterns;
    // Runs of blanks count as one separator, and the second b is dropped because the first already
    // holds its place.
    patterns.SetAsSingleLine("  b   a b  c ");
    EXPECT_EQ(Items(patterns), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(patterns.AsSingleLine(), "b a c");
}

TEST(ClsTestPatterns, PatternsDifferingInCaseAreBothKept) {
    ClsTestPatterns patterns;
    EXPECT_TRUE(patterns.Add("/Index.htm", true));
    EXPECT_TRUE(patterns.Add("/index.htm", true));
    // Only an exact repeat is refused; the next line adds the same text again with the check
    // turned off.
    EXPECT_FALSE(patterns.Add("/index.htm", true));
    EXPECT_TRUE(patterns.Add("/index.htm", false));
    EXPECT_EQ(patterns.Count(), 3);
}

TEST(ClsTestPatterns, EmptyTextsGiveAnEmptyLine) {
    ClsTestPatterns patterns;
    EXPECT_EQ(patterns.AsSingleLine(), "");
    patterns.Add("", false);
    patterns.Add("", false);
    EXPECT_EQ(patterns.Count(), 2);
    EXPECT_EQ(patterns.AsSingleLine(), "");
}

TEST(ClsTestPatterns, APatternWithABlankSplitsWhenItsLineIsSetBack) {
    ClsTestPatterns patterns;
    patterns.Add("Mozilla/5.0 (X11)", true);
    EXPECT_EQ(patterns.AsSingleLine(), "Mozilla/5.0 (X11)");
    // In the one-line form a blank inside a pattern looks just like a separator, so one pattern
    // comes back as two.
    patterns.SetAsSingleLine(patterns.AsSingleLine());
    EXPECT_EQ(Items(patterns), (std::vector<std::string>{"Mozilla/5.0", "(X11)"}));
}

TEST(ClsTestPatterns, PositionsOutsideTheListAreHarmless) {
    ClsTestPatterns patterns;
    patterns.SetAsSingleLine("a b");
    // With two patterns the valid positions are 1 and 2. Outside them Item gives an empty text,
    // Remove does nothing and an update reports false.
    EXPECT_EQ(patterns.Item(0), "");
    EXPECT_EQ(patterns.Item(3), "");
    EXPECT_EQ(patterns.Item(2), "b");
    patterns.Remove(0);
    patterns.Remove(3);
    EXPECT_EQ(patterns.Count(), 2);
    EXPECT_FALSE(patterns.UpdateItemString(3, "c"));
    EXPECT_TRUE(patterns.UpdateItemString(1, "b"));  // no duplicate check
    EXPECT_EQ(Items(patterns), (std::vector<std::string>{"b", "b"}));
    // Removes by position, so only one of the two equal patterns goes.
    patterns.Remove(1);
    EXPECT_EQ(Items(patterns), (std::vector<std::string>{"b"}));
}

TEST(ClsTestPatterns, AbsorbCopiesWithoutDuplicatesAndLeavesTheOtherAlone) {
    ClsTestPatterns source;
    source.Add("x", false);
    source.Add("y", false);
    source.Add("x", false);
    ClsTestPatterns target;
    target.Add("old", true);
    target.Absorb(source);
    // "old" is gone, and the x, y, x of the source has become x, y.
    EXPECT_EQ(Items(target), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(source.Count(), 3);
    // Absorbing itself must not lose anything, as it would if the list were cleared before it was
    // copied.
    target.Absorb(target);
    EXPECT_EQ(target.Count(), 2);
}

TEST(ClsTestPatterns, ControlCharactersAreRefusedOnEveryWayIn) {
    ClsTestPatterns patterns;
    // "a\x1F" and "b" are separate literals because b is a hex digit and would be read as part of
    // the escape.
    for (const char* bad : {"a\x1F" "b", "\x1D", "x\x1E", "tab\there", "nul", "del\x7F"}) {
        std::string text(bad);
        // A C string ends at its first zero byte, so this case is built with an explicit length of
        // 3; "nul" only marks its place in the loop.
        if (text == "nul") text = std::string("n\0l", 3);
        EXPECT_FALSE(patterns.Add(text, false)) << text;
    }
    // Only the word with the control character is dropped; the words around it stay.
    patterns.SetAsSingleLine("ok bad\x1F" "x fine");
    EXPECT_EQ(Items(patterns), (std::vector<std::string>{"ok", "fine"}));
    EXPECT_FALSE(patterns.UpdateItemString(1, "a\x1D"));
    // A refused update leaves the old text in place.
    EXPECT_EQ(patterns.Item(1), "ok");
    EXPECT_TRUE(patterns.Add("caf\xC3\xA9 \xE2\x82\xAC", false));  // non-ASCII text is fine
}

TEST(ClsTestPatterns, XmlKeepsOrderBlanksAndCdataEndMarkers) {
    ClsTestPatterns patterns;
    // "/b/" before "/a/" shows that nothing is sorted, and "]]>" would end a CDATA section early
    // if written as it stands.
    for (const char* p : {"/b/", "", " lead", "a]]>b", "/a/", "caf\xC3\xA9"}) patterns.Add(p, false);
    EXPECT_EQ(Items(RoundTrip(patterns)), Items(patterns));
}

TEST(ClsTestPatterns, XmlIsReadInDocumentOrderWithoutDuplicatesOrControlCharacters) {
    const std::string xml =
        "<TestPatterns Count=\"9\">"
        "<TestPattern Id=\"3\"><![CDATA[/z/]]></TestPattern>"
        "<TestPattern Id=\"1\"><![CDATA[/a/]]></TestPattern>"
        "<Other>ignored</Other>"
        "<TestPattern Id=\"2\"><![CDATA[/z/]]></TestPattern>"
        "<TestPattern Id=\"4\">a&#x9;b</TestPattern>"
        "<TestPattern Id=\"5\">/m/</TestPattern>"
        "</TestPatterns>";
    auto doc = XMLUtils::ParseXml(xml);
    ASSERT_NE(doc, nullptr);
    ClsTestPatterns patterns;
    patterns.Add("before", true);
    EXPECT_TRUE(patterns.XmlToObject(xmlDocGetRootElement(doc.get())));
    // Neither Count nor the Ids steer the reading. The second /z/ is a duplicate, the element
    // called Other is skipped and a<tab>b is refused, which leaves three patterns, and "before" is
    // gone.
    EXPECT_EQ(Items(patterns), (std::vector<std::string>{"/z/", "/a/", "/m/"}));
    // Counts the pattern with the tab but not the duplicate.
    EXPECT_EQ(patterns.RefusedOnLastRead(), 1);
    // A missing element is no error: it reads as an empty list.
    EXPECT_TRUE(patterns.XmlToObject(nullptr));
    EXPECT_EQ(patterns.Count(), 0);
}

TEST(ClsTestPatterns, XmlWritesCountAndPositions) {
    ClsTestPatterns patterns;
    patterns.SetAsSingleLine("/a/ /b/");
    auto doc = XMLUtils::NewDocument();
    xmlDocSetRootElement(doc.get(), patterns.ObjectToXml(doc.get()));
    const std::string text = XMLUtils::SerializeXml(doc.get());
    EXPECT_NE(text.find("<TestPatterns Count=\"2\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<TestPattern Id=\"2\"><![CDATA[/b/]]></TestPattern>"), std::string::npos)
        << text;
}

}  // namespace

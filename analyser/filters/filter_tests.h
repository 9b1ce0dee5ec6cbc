// FilterTests: the shared procedures of the filter tests: the factory, comparison, automatic names,
// line validation, the "Test" element of the filter files and the test blocks of the filter text.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>

#include "analyser/filters/i_test.h"

namespace FilterTests {

// A new test of the kind, with its defaults; nullptr for an id without a class (1, 12, 15, 16,
// 17 and every id outside 2 to 21).
[[nodiscard]] std::unique_ptr<ITest> NewTestById(int id);

// 1 when both are missing or their one-line texts are equal (byte for byte); 2 when only a is
// missing or a's text sorts first; 0 otherwise.
[[nodiscard]] int CompareTests(const ITest* a, const ITest* b);

// Title, ": " and the display string.
[[nodiscard]] std::string TestTitleAndValue(const ITest& test);

// The trimmed line is valid when empty or when every piece split at single blanks (two blanks
// in a row give an empty piece) passes the test's ValidatePattern.
[[nodiscard]] bool ValidateEachWord(std::string_view line, const ITest& test);

// The element "Test" (attribute Id; children CaseSensitive and UseWildcards, "True" or "False",
// and TestPatterns).
[[nodiscard]] xmlNode* TestToXml(const ITest& test, xmlDoc* doc);
// Reads the flags (a missing or unreadable child keeps the flag) and a new pattern list into the
// test; false when either is missing. refused, when given, is increased by the patterns dropped
// because they held control characters.
bool TestFromXml(ITest* test, xmlNode* element, int* refused = nullptr);

// The test's block of the filter text without the separator that follows it: RS, the id in two
// digits, the case and wildcard letters, Filter3TestPatterns, RS. "" when AsSingleLine is empty
// (the test is unused).
[[nodiscard]] std::string TestFilter3String(const ITest& test);
// US, then for every pattern its engine bytes, the suffix and US. A pattern whose non-ASCII
// characters all lie in U+0080-U+00FF is followed by its Latin-1 form (with the suffix) and US.
[[nodiscard]] std::string TestPatternsText(const ITest& test, std::string_view suffix);
// As TestPatternsText with no suffix, a pattern without "/" written with "*/" before it.
[[nodiscard]] std::string FilePatternsText(const ITest& test);

}  // namespace FilterTests

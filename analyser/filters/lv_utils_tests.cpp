/*
 * Bridges filter tests to the places they are stored or shown: an XML form that can be read back,
 * and a text form for the engine. A test's class is fixed by its numeric id, and its settings and
 * pattern list are filled in afterwards. For the engine, a block frames the id, two flags and the
 * pattern text, and the pattern helpers build such text by ending each entry with a separator. The
 * functions keep no state between calls.
 */
#include "analyser/filters/lv_utils_tests.h"

#include "analyser/common/text_codec.h"
#include "analyser/common/xml_utils.h"
#include "analyser/filters/cls_test_kinds.h"
#include "filter_text_format.h"

namespace {

using FilterTextFormat::FilterTestKind;

template <typename T>
std::unique_ptr<ITest> Make() {
    return std::make_unique<T>();
}

// One pattern (already given its prefix and suffix) as engine bytes, each form followed by US.
void AppendPattern(std::string& out, std::string_view pattern) {
    out += TextCodec::TextToEngineBytes(pattern);
    out += FilterTextFormat::kPatternSeparator;
    // The second form is a complete entry with its own separator, so the text can hold more
    // entries than the test has patterns.
    if (const auto latin = TextCodec::LatinVariantOfPattern(pattern)) {
        out += *latin;
        out += FilterTextFormat::kPatternSeparator;
    }
}


}  // namespace

namespace LvUtils {

// An id that matches no case falls out of the switch and gives nullptr, so callers must check the
// result. Leaving out a default label lets compilers warn when an enumerator has no case.
std::unique_ptr<ITest> NewTestById(int id) {
    switch (static_cast<FilterTestKind>(id)) {
        case FilterTestKind::IpOrHost: return Make<ClsTestIpOrHost>();
        case FilterTestKind::UserAgent: return Make<ClsTestUserAgent>();
        case FilterTestKind::AuthUserName: return Make<ClsTestAuthUserName>();
        case FilterTestKind::EntryPage: return Make<ClsTestEntryPage>();
        case FilterTestKind::ExitPage: return Make<ClsTestExitPage>();
        case FilterTestKind::OriginatingReferrer: return Make<ClsTestOriginatingReferrer>();
        case FilterTestKind::Url: return Make<ClsTestUrl>();
        case FilterTestKind::Directory: return Make<ClsTestDirectory>();
        case FilterTestKind::File: return Make<ClsTestFile>();
        case FilterTestKind::QueryStringParameter: return Make<ClsTestQueryStringParameter>();
        case FilterTestKind::ContentType: return Make<ClsTestContentType>();
        case FilterTestKind::ReturnCode: return Make<ClsTestReturnCode>();
        case FilterTestKind::Referrer: return Make<ClsTestReferrer>();
        case FilterTestKind::UserAgentCategory: return Make<ClsTestUserAgentCategory>();
        case FilterTestKind::ServerName: return Make<ClsTestServerName>();
        case FilterTestKind::BrowserBrand: return Make<ClsTestBrowserBrand>();
    }
    return nullptr;
}

// Answers 2 when a sorts first, 1 for equal and 0 when b sorts first; null sorts before any test.
// "ab" against "b" gives 2. Equal tests answer nonzero, so this can't serve directly as a
// std::sort predicate.
int CompareTests(const ITest* a, const ITest* b) {
    if (a == nullptr && b == nullptr) return 1;
    if (a == nullptr) return 2;
    if (b == nullptr) return 0;
    const int order = a->AsSingleLine().compare(b->AsSingleLine());
    if (order == 0) return 1;
    return order < 0 ? 2 : 0;
}

std::string TestTitleAndValue(const ITest& test) {
    return std::string(test.Title()) + ": " + test.AsDisplayString();
}

bool ValidateEachWord(std::string_view line, const ITest& test) {
    line = TextCodec::TrimBlanks(line);
    if (line.empty()) return true;
    while (true) {
        // Only a single blank separates words, so "a  b" is checked as "a", "" and "b". On the
        // last word find gives npos, and substr then takes the whole rest.
        const std::size_t blank = line.find(' ');
        if (!test.ValidatePattern(line.substr(0, blank))) return false;
        if (blank == std::string_view::npos) return true;
        line.remove_prefix(blank + 1);
    }
}

xmlNode* TestToXml(const ITest& test, xmlDoc* doc) {
    xmlNode* element = XMLUtils::NewElement(doc, "Test");
    XMLUtils::SetAttribute(element, "Id", std::to_string(test.Id()));
    XMLUtils::AppendChild(element, XMLUtils::NewBoolElement(doc, "CaseSensitive",
                                                            test.CaseSensitive()));
    XMLUtils::AppendChild(element, XMLUtils::NewBoolElement(doc, "UseWildcards",
                                                            test.UseWildcards()));
    XMLUtils::AppendChild(element, test.TestPatterns().ObjectToXml(doc));
    return element;
}

// The Id attribute is not read here, so the caller must already have made a test of the right
// class. A missing flag element keeps the test's present setting.
bool TestFromXml(ITest* test, xmlNode* element, int* refused) {
    if (test == nullptr || element == nullptr) return false;
    test->SetCaseSensitive(XMLUtils::GetNodeBool(element, "CaseSensitive", test->CaseSensitive()));
    test->SetUseWildcards(XMLUtils::GetNodeBool(element, "UseWildcards", test->UseWildcards()));
    auto patterns = std::make_shared<ClsTestPatterns>();
    (void)patterns->XmlToObject(XMLUtils::FirstChildElement(element, "TestPatterns"));
    // Adds to the caller's count instead of setting it, so one counter can total several tests and
    // must start at a known value.
    if (refused != nullptr) *refused += patterns->RefusedOnLastRead();
    test->SetTestPatterns(std::move(patterns));
    return true;
}

std::string TestFilter3String(const ITest& test) {
    if (test.AsSingleLine().empty()) return {};
    const int id = test.Id();
    std::string block(1, FilterTextFormat::kTestSeparator);
    // Two digits are written whatever the id: 7 gives "07" and 18 gives "18". An id must lie in 0
    // to 99, since 118 would also come out as "18".
    block += static_cast<char>('0' + (id / 10) % 10);
    block += static_cast<char>('0' + id % 10);
    block += test.CaseSensitive() ? FilterTextFormat::kCaseSensitive
                                  : FilterTextFormat::kCaseInsensitive;
    block += test.UseWildcards() ? FilterTextFormat::kWildcards : FilterTextFormat::kLiteral;
    block += test.Filter3TestPatterns();
    block += FilterTextFormat::kTestSeparator;
    return block;
}

// The suffix is joined on before encoding, so both byte forms carry it. An empty pattern list
// still gives one separator.
std::string TestPatternsText(const ITest& test, std::string_view suffix) {
    std::string out(1, FilterTextFormat::kPatternSeparator);
    for (const std::string& pattern : test.TestPatterns())
        AppendPattern(out, pattern + std::string(suffix));
    return out;
}

std::string FilePatternsText(const ITest& test) {
    // Evaluated at compile time, so a File kind absent from the format table stops the build
    // instead of dereferencing null at run time.
    static constexpr std::string_view kPrefix =
        FilterTextFormat::FindTestKind(static_cast<int>(FilterTestKind::File))->prefix_when_no_slash;
    std::string out(1, FilterTextFormat::kPatternSeparator);
    for (const std::string& pattern : test.TestPatterns()) {
        if (pattern.find('/') == std::string::npos)
            AppendPattern(out, std::string(kPrefix) + pattern);
        else
            AppendPattern(out, pattern);
    }
    return out;
}

}  // namespace LvUtils

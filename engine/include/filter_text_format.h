// The filter text (FilterDefinitionText): the one line of 8-bit text in which the analyser hands
// one hit filter to the engine (Filters_AddFilter3). This header is the contract between the two
// libraries: the analyser's writer (ClsFilter::GetFilter3String) and the engine's parser both
// take the separators, letters and the table of test kinds from here. It is the one C++ header
// among the engine's public headers (the C interface is lv2dll*.h) and depends on nothing but the
// standard library.
//
// Layout (docs/internals/filter-text.md has the worked example):
//
//   GS action GS { RS kind(2 digits) case wildcard US { value US } RS GS }
//
//   GS = 0x1D opens the text, closes the action letter and follows every test block;
//   RS = 0x1E opens and closes one test block;
//   US = 0x1F opens the value list and follows every value.
//
// Values are copied as they are (nothing escaped or quoted), so a value may never hold one of the
// three separators: the analyser refuses patterns holding any control character (IsForbiddenByte).
// Values are UTF-8; a pattern whose non-ASCII characters all lie in U+0080-U+00FF is written a
// second time in Latin-1 right after its UTF-8 form, so a log in either encoding matches (a test
// matches when any of its values does).
#pragma once

#include <array>
#include <string_view>

namespace FilterTextFormat {

inline constexpr char kFilterSeparator = '\x1D';   // GS
inline constexpr char kTestSeparator = '\x1E';     // RS
inline constexpr char kPatternSeparator = '\x1F';  // US

inline constexpr char kActionInclude = 'n';  // any other letter: exclude
inline constexpr char kActionExclude = 'x';
inline constexpr char kCaseSensitive = 's';  // any other letter: case-insensitive
inline constexpr char kCaseInsensitive = 'i';
inline constexpr char kWildcards = 'w';  // any other letter: literal comparison
inline constexpr char kLiteral = 'L';

// Number of decimal digits of the kind in a test block ("02" to "21").
inline constexpr int kKindDigits = 2;

// The test kinds (FilterTestKind). Ids 1, 12, 15, 16 and 17 have no test.
enum class FilterTestKind : int {
    IpOrHost = 2,
    UserAgent = 3,
    AuthUserName = 4,
    EntryPage = 5,
    ExitPage = 6,
    OriginatingReferrer = 7,
    Url = 8,
    Directory = 9,
    File = 10,
    QueryStringParameter = 11,
    ContentType = 13,
    ReturnCode = 14,
    Referrer = 18,
    UserAgentCategory = 19,
    ServerName = 20,
    BrowserBrand = 21,
};

// How the engine keeps the values of a block.
enum class ValueKind {
    Patterns,   // texts matched exactly, ignoring case, or as wildcard patterns
    NumberSet,  // decimal numbers, kept when in [set_min, set_max]; the letters have no effect
};

// What the engine compares a kind with (its evaluation), for the documentation and the engine.
enum class Subject {
    ClientAddressOrHost,  // visit, cached
    UserAgentText,        // visit, cached
    AuthUserName,         // any hit of the visit
    EntryPageUrl,         // first Page hit of the visit
    ExitPageUrl,          // last Page hit of the visit
    OriginatingReferrer,  // referrer of the last Page hit of the visit
    HitUrl,               // the hit's URL
    QueryParameters,      // the hit's query parameters
    ContentType,          // the hit's content type
    StatusCode,           // the hit's status code
    HitReferrer,          // the hit's referrer
    UserAgentCategory,    // the visitor's category
    Nothing,              // never matches
    BrowserBrand,         // the visitor's brand
};

struct TestKindFormat {
    int id;                        // the two digits of the block
    std::string_view name;         // the analyser's class
    ValueKind values;              // how the engine keeps the values
    Subject subject;               // what the engine compares them with
    int stored_as;                 // the kind the engine keeps the test as (10 -> 8)
    int set_min;                   // NumberSet: lowest accepted number
    int set_max;                   // NumberSet: highest accepted number
    std::string_view suffix;       // appended by the analyser to every pattern
    std::string_view prefix_when_no_slash;  // put before a pattern that holds no "/"
    bool sets_query_split;         // the engine keeps query texts and parameters
    bool sets_classification;      // the engine classifies user agents
};

// One row per kind, in the order of the filter text, FilterLibrary.xml and automatic names.
inline constexpr std::array<TestKindFormat, 16> kTestKinds = {{
    {.id = 2, .name = "ClsTestIpOrHost", .values = ValueKind::Patterns,
     .subject = Subject::ClientAddressOrHost, .stored_as = 2, .set_min = 0, .set_max = 0,
     .suffix = "", .prefix_when_no_slash = "", .sets_query_split = false,
     .sets_classification = false},
    {.id = 3, .name = "ClsTestUserAgent", .values = ValueKind::Patterns,
     .subject = Subject::UserAgentText, .stored_as = 3, .set_min = 0, .set_max = 0, .suffix = "",
     .prefix_when_no_slash = "", .sets_query_split = false, .sets_classification = false},
    {.id = 4, .name = "ClsTestAuthUserName", .values = ValueKind::Patterns,
     .subject = Subject::AuthUserName, .stored_as = 4, .set_min = 0, .set_max = 0, .suffix = "",
     .prefix_when_no_slash = "", .sets_query_split = false, .sets_classification = false},
    {.id = 5, .name = "ClsTestEntryPage", .values = ValueKind::Patterns,
     .subject = Subject::EntryPageUrl, .stored_as = 5, .set_min = 0, .set_max = 0, .suffix = "",
     .prefix_when_no_slash = "", .sets_query_split = false, .sets_classification = false},
    {.id = 6, .name = "ClsTestExitPage", .values = ValueKind::Patterns,
     .subject = Subject::ExitPageUrl, .stored_as = 6, .set_min = 0, .set_max = 0, .suffix = "",
     .prefix_when_no_slash = "", .sets_query_split = false, .sets_classification = false},
    {.id = 7, .name = "ClsTestOriginatingReferrer", .values = ValueKind::Patterns,
     .subject = Subject::OriginatingReferrer, .stored_as = 7, .set_min = 0, .set_max = 0,
     .suffix = "", .prefix_when_no_slash = "", .sets_query_split = false,
     .sets_classification = false},
    {.id = 8, .name = "ClsTestUrl", .values = ValueKind::Patterns, .subject = Subject::HitUrl,
     .stored_as = 8, .set_min = 0, .set_max = 0, .suffix = "", .prefix_when_no_slash = "",
     .sets_query_split = false, .sets_classification = false},
    {.id = 9, .name = "ClsTestDirectory", .values = ValueKind::Patterns, .subject = Subject::HitUrl,
     .stored_as = 9, .set_min = 0, .set_max = 0, .suffix = "*", .prefix_when_no_slash = "",
     .sets_query_split = false, .sets_classification = false},
    {.id = 10, .name = "ClsTestFile", .values = ValueKind::Patterns, .subject = Subject::HitUrl,
     .stored_as = 8, .set_min = 0, .set_max = 0, .suffix = "", .prefix_when_no_slash = "*/",
     .sets_query_split = false, .sets_classification = false},
    {.id = 11, .name = "ClsTestQueryStringParameter", .values = ValueKind::Patterns,
     .subject = Subject::QueryParameters, .stored_as = 11, .set_min = 0, .set_max = 0,
     .suffix = "", .prefix_when_no_slash = "", .sets_query_split = true,
     .sets_classification = false},
    {.id = 13, .name = "ClsTestContentType", .values = ValueKind::NumberSet,
     .subject = Subject::ContentType, .stored_as = 13, .set_min = 1, .set_max = 10, .suffix = "",
     .prefix_when_no_slash = "", .sets_query_split = false, .sets_classification = false},
    {.id = 14, .name = "ClsTestReturnCode", .values = ValueKind::NumberSet,
     .subject = Subject::StatusCode, .stored_as = 14, .set_min = 100, .set_max = 510,
     .suffix = "", .prefix_when_no_slash = "", .sets_query_split = false,
     .sets_classification = false},
    {.id = 18, .name = "ClsTestReferrer", .values = ValueKind::Patterns,
     .subject = Subject::HitReferrer, .stored_as = 18, .set_min = 0, .set_max = 0, .suffix = "",
     .prefix_when_no_slash = "", .sets_query_split = false, .sets_classification = false},
    {.id = 19, .name = "ClsTestUserAgentCategory", .values = ValueKind::NumberSet,
     .subject = Subject::UserAgentCategory, .stored_as = 19, .set_min = 0, .set_max = 18,
     .suffix = "", .prefix_when_no_slash = "", .sets_query_split = false,
     .sets_classification = true},
    {.id = 20, .name = "ClsTestServerName", .values = ValueKind::Patterns,
     .subject = Subject::Nothing, .stored_as = 20, .set_min = 0, .set_max = 0, .suffix = "",
     .prefix_when_no_slash = "", .sets_query_split = false, .sets_classification = false},
    {.id = 21, .name = "ClsTestBrowserBrand", .values = ValueKind::NumberSet,
     .subject = Subject::BrowserBrand, .stored_as = 21, .set_min = 1, .set_max = 7, .suffix = "",
     .prefix_when_no_slash = "", .sets_query_split = false, .sets_classification = true},
}};

// The row of a kind; nullptr for an id without a test.
[[nodiscard]] constexpr const TestKindFormat* FindTestKind(int id) {
    for (const TestKindFormat& row : kTestKinds)
        if (row.id == id) return &row;
    return nullptr;
}

// Bytes a value may not hold: the C0 controls (the three separators among them) and DEL.
[[nodiscard]] constexpr bool IsForbiddenByte(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}
[[nodiscard]] constexpr bool HoldsForbiddenByte(std::string_view value) {
    for (char c : value)
        if (IsForbiddenByte(static_cast<unsigned char>(c))) return true;
    return false;
}

}  // namespace FilterTextFormat

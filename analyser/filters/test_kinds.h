// The per-kind behaviour of the sixteen filter tests, one row per kind: identity and texts, the
// drops a kind accepts, how it validates a pattern, guesses a pattern from a dropped value, merges
// a drop, shows its patterns, and which windows edit it. The test classes (cls_test_kinds.h) are
// one implementation (TestBase) driven by these rows; the layout of the engine text is in
// filter_text_format.h.
#pragma once

#include <array>
#include <string_view>

#include "analyser/filters/filter_host.h"

namespace TestKinds {

enum class Validation {
    Always,            // every text
    NoSlash,           // trimmed, holds no "/" (client address or host)
    StartsSlashOrStar, // trimmed, begins with "/" or "*" (URL, entry and exit page)
    Directory,         // trimmed, begins and ends with "/" or "*"
    Referrer,          // trimmed, scheme http:, https: or ftp: before the first "://"
    FileName,          // untrimmed, holds no "/"
    QueryParameter,    // untrimmed, no blank and not ending with "="
    ReturnCode,        // trimmed, a number that rounds to one of the 50 status codes
};

// What a dropped value becomes (GuessFromDroppedValue).
enum class Guess {
    Unchanged,
    IpOrHost,        // own id: "." prefix gets "*"; else the host of the URL
    Uri,             // path and query of the URL
    SubdirWithSlash, // path up to its last "/"
    BaseExt,         // last path segment
    QueryString,     // text after the first "?"
    FullUrl,         // the whole URL rebuilt
};

// What MergeDroppedValue adds.
enum class Merge {
    Add,              // the value, once
    AddWhenNotEmpty,  // the value, once, unless empty
    AddWhenValid,     // the trimmed value, once, when ValidatePattern accepts it
    CategoryNumber,   // the value's leading number when it is 1 to 15
};

// How AsDisplayString shows the patterns.
enum class Display {
    SingleLine,
    ContentTypeNames,
    BrowserBrandNames,
    CategoryNames,
};

struct TestKindInfo {
    int id;
    std::string_view title;
    std::string_view desc_hint;
    std::string_view accepted_drops;  // blank-separated drop kind names
    std::string_view test_ids;        // framed by blanks
    bool can_case_sensitive;
    bool can_use_wildcards;
    bool can_edit_display_line;
    Validation validation;
    std::string_view invalid_message;  // "" gives the generic "There are invalid values..." text
    Guess guess;
    Merge merge;
    Display display;
    TestFormKind edit_form;
    TestFormKind pattern_form;
};

// The sixteen rows in the fixed order of the filter text (2, 3, 4, ... 20, 21).
[[nodiscard]] const std::array<TestKindInfo, 16>& All();
// nullptr for an id without a test class.
[[nodiscard]] const TestKindInfo* Find(int id);

// The 50 status codes a return-code test accepts, ascending.
[[nodiscard]] const std::array<int, 50>& ReturnCodes();

}  // namespace TestKinds

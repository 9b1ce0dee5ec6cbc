/*
 * Holds the fixed table that makes one kind of filter test differ from another, and the status
 * codes that a return-code test accepts. No rule is carried out here: a row only names its
 * validation, guess, merge and display rule as enumerators, and the code that uses the row has to
 * act on them. Callers fetch one row by id through Find or walk the rows in order through All, and
 * both hand out the same constant objects. The tables are built at compile time, so they need no
 * set-up call, and pointers into them stay valid for the whole run.
 */
#include "analyser/filters/test_kinds.h"

namespace TestKinds {

namespace {

// Names are parted by single blanks, so a drop kind name can't contain a blank itself. Eight rows
// share this list: user agent, entry page, exit page, originating referrer, URL, directory, file
// and referrer. A change here reaches all eight. The client address row spells out its own list,
// the same but without Files, and has to be changed separately.
constexpr std::string_view kUrlDrops = "Lv2Link Files Url Text";
// Shared by the rows with ids 4, 11, 13, 14, 19 and 20. It names neither Files nor Url, so these
// kinds do not list a dropped file or URL as accepted. The browser brand row is narrower still and
// lists Lv2Link alone.
constexpr std::string_view kLinkAndText = "Lv2Link Text";
// The blanks at both ends belong to the value. They let an id be looked up together with its own
// blanks: " 8 " is found here, while " 1 " is not, although the digit 1 occurs in 10 and 18.
// Without the outer blanks such a search would miss 5 and 18. Six rows share this list, ids 5 to 9
// and 18. The file row has its own list without 9, and the query string row has one with 11 in
// place of 9 and 10.
constexpr std::string_view kUrlLinkIds = " 5 6 7 8 9 10 18 ";

// Repeats the numbers of kReturnCodes as text: 3, 9, 8, 22 and 8 codes in the five lines, 50 in
// total. Nothing ties the two lists together at compile time, so a code added to or removed from
// one must be changed in the other as well. Otherwise the message would leave out a code that is
// accepted, or promise one that is refused.
constexpr std::string_view kReturnCodeMessage =
    "Each return code must be one of these values:\n"
    "\n"
    "100 101 102\n"
    "200 201 202 203 204 205 206 207 226 \n"
    "300 301 302 303 304 305 306 307\n"
    "400 401 402 403 404 405 406 407 408 409 410 411 412 413 414 415 416 417 422 423 424 426\n"
    "500 501 502 503 504 505 507 510";

// The ids have gaps: there is no 12 and nothing from 15 to 17. Initialisers must follow the member
// order of TestKindInfo, and a member left out compiles silently as zero, which for the rule enums
// means Always, Unchanged, Add and SingleLine. Too few rows would also compile, leaving a blank
// last row that Find(0) would return. The message is empty exactly where validation is Always. Ids
// 13, 14, 19 and 21 have no pattern window, and of these only 14 allows wildcards and editing of
// the display line.
constexpr std::array<TestKindInfo, 16> kKinds = {{
    {.id = 2,
     .title = "Client IP address or DNS name",
     .desc_hint = "This test will match all requests made by the specified IP address or DNS name. "
                  "Separate multiple patterns with spaces, or click the Edit button.",
     .accepted_drops = "Lv2Link Url Text",
     .test_ids = " 2 7 18 ",
     .can_case_sensitive = false,
     .can_use_wildcards = true,
     .can_edit_display_line = true,
     .validation = Validation::NoSlash,
     .invalid_message = "Each client IP address or DNS name may only contain digits, dots, "
                        "letters, dashes, and/or an asterisk.",
     .guess = Guess::IpOrHost,
     .merge = Merge::Add,
     .display = Display::SingleLine,
     .edit_form = TestFormKind::FormTest,
     .pattern_form = TestFormKind::FormIpAddr},
    {.id = 3,
     .title = "User agent string",
     .desc_hint = "This test will match all requests for the specified User Agent string. You can "
                  "use asterisks to match unimportant parts of the string.  Click Edit to choose "
                  "values.",
     .accepted_drops = kUrlDrops,
     .test_ids = " 3 ",
     .can_case_sensitive = true,
     .can_use_wildcards = true,
     .can_edit_display_line = false,
     .validation = Validation::Always,
     .invalid_message = "",
     .guess = Guess::Unchanged,
     .merge = Merge::Add,
     .display = Display::SingleLine,
     .edit_form = TestFormKind::FormTest,
     .pattern_form = TestFormKind::FormTestString},
    {.id = 4,
     .title = "Authenticated user name",
     .desc_hint = "This test will match all requests within a visit so long as least one request "
                  "within the visit has a valid authenticated user name. Separate multiple "
                  "patterns with spaces, or click the Edit button.",
     .accepted_drops = kLinkAndText,
     .test_ids = " 4 ",
     .can_case_sensitive = true,
     .can_use_wildcards = true,
     .can_edit_display_line = true,
     .validation = Validation::Always,
     .invalid_message = "",
     .guess = Guess::Unchanged,
     .merge = Merge::Add,
     .display = Display::SingleLine,
     .edit_form = TestFormKind::FormTest,
     .pattern_form = TestFormKind::FormTestString},
    {.id = 5,
     .title = "Entry page",
     .desc_hint = "This test will match all visits where the first page requested is the "
                  "specified URL. Use asterisks to specify partial URLs. Separate multiple "
                  "patterns with spaces, or click the Edit button.",
     .accepted_drops = kUrlDrops,
     .test_ids = kUrlLinkIds,
     .can_case_sensitive = true,
     .can_use_wildcards = true,
     .can_edit_display_line = true,
     .validation = Validation::StartsSlashOrStar,
     .invalid_message = "Entry page URLs must start with a slash or asterisk.",
     .guess = Guess::Uri,
     .merge = Merge::Add,
     .display = Display::SingleLine,
     .edit_form = TestFormKind::FormTest,
     .pattern_form = TestFormKind::FormTestUrl},
    {.id = 6,
     .title = "Exit page",
     .desc_hint = "This test will match all visits where the last page requested is the "
                  "specified URL. Use asterisks to specify partial URLs. Separate multiple "
                  "patterns with spaces, or click the Edit button.",
     .accepted_drops = kUrlDrops,
     .test_ids = kUrlLinkIds,
     .can_case_sensitive = true,
     .can_use_wildcards = true,
     .can_edit_display_line = true,
     .validation = Validation::StartsSlashOrStar,
     .invalid_message = "Exit page URLs must start with a slash or asterisk.",
     .guess = Guess::Uri,
     .merge = Merge::Add,
     .display = Display::SingleLine,
     .edit_form = TestFormKind::FormTest,
     .pattern_form = TestFormKind::FormTestUrl},
    {.id = 7,
     .title = "Originating referrer",
     .desc_hint = "This test will match all visits where the first hit's referrer is the "
                  "specified URL. Use asterisks to specify partial URLs. Separate multiple "
                  "patterns with spaces, or click the Edit button.",
     .accepted_drops = kUrlDrops,
     .test_ids = kUrlLinkIds,
     .can_case_sensitive = true,
     .can_use_wildcards = true,
     .can_edit_display_line = true,
     .validation = Validation::Referrer,
     .invalid_message = "Originating referrers must start with http://, https://, or ftp://.",
     .guess = Guess::FullUrl,
     .merge = Merge::Add,
     .display = Display::SingleLine,
     .edit_form = TestFormKind::FormTest,
     .pattern_form = TestFormKind::FormPatternReferrer},
    {.id = 8,
     .title = "URL",
     .desc_hint = "This test will match all requests for the specified URL. URLs must start with "
                  "a slash or asterisk. Use asterisks to specify partial URLs. Separate multiple "
                  "patterns with spaces, or click the Edit button.",
     .accepted_drops = kUrlDrops,
     .test_ids = kUrlLinkIds,
     .can_case_sensitive = true,
     .can_use_wildcards = true,
     .can_edit_display_line = true,
     .validation = Validation::StartsSlashOrStar,
     .invalid_message = "URLs must start with a slash or asterisk.",
     .guess = Guess::Uri,
     .merge = Merge::Add,
     .display = Display::SingleLine,
     .edit_form = TestFormKind::FormTest,
     .pattern_form = TestFormKind::FormTestUrl},
    {.id = 9,
     .title = "Directory",
     .desc_hint = "This test will match all requests for content in the specified directory (and "
                  "sub-directories). Separate multiple patterns with spaces, or click the Edit "
                  "button.",
     .accepted_drops = kUrlDrops,
     .test_ids = kUrlLinkIds,
     .can_case_sensitive = true,
     .can_use_wildcards = true,
     .can_edit_display_line = true,
     .validation = Validation::Directory,
     .invalid_message = "Directory names must start and end with a slash or asterisk.",
     .guess = Guess::SubdirWithSlash,
     .merge = Merge::Add,
     .display = Display::SingleLine,
     .edit_form = TestFormKind::FormTest,
     .pattern_form = TestFormKind::FormPatternDirectory},
    {.id = 10,
     .title = "File",
     .desc_hint = "This test will match all requests for the specified file name (in any "
                  "directory). Separate multiple patterns with spaces, or click the Edit button.",
     .accepted_drops = kUrlDrops,
     .test_ids = " 5 6 7 8 10 18 ",
     .can_case_sensitive = true,
     .can_use_wildcards = true,
     .can_edit_display_line = true,
     .validation = Validation::FileName,
     .invalid_message = "File names cannot contain a slash.",
     .guess = Guess::BaseExt,
     .merge = Merge::Add,
     .display = Display::SingleLine,
     .edit_form = TestFormKind::FormTest,
     .pattern_form = TestFormKind::FormTestString},
    {.id = 11,
     .title = "Query string parameter",
     .desc_hint = "This test will match all requests with the specified query string parameter "
                  "(and value if desired). Separate multiple patterns with spaces, or click the "
                  "Edit button.",
     .accepted_drops = kLinkAndText,
     .test_ids = " 5 6 7 8 11 18 ",
     .can_case_sensitive = true,
     .can_use_wildcards = true,
     .can_edit_display_line = true,
     .validation = Validation::QueryParameter,
     .invalid_message = "Query string parameters cannot include spaces, and should not end with "
                        "an equal sign.",
     .guess = Guess::QueryString,
     .merge = Merge::Add,
     .display = Display::SingleLine,
     .edit_form = TestFormKind::FormTest,
     .pattern_form = TestFormKind::FormPatternQueryParam},
    {.id = 13,
     .title = "Content type",
     .desc_hint = "This test will match all requests for the specified types of content. Click "
                  "Edit to choose values.",
     .accepted_drops = kLinkAndText,
     .test_ids = " 13 ",
     .can_case_sensitive = false,
     .can_use_wildcards = false,
     .can_edit_display_line = false,
     .validation = Validation::Always,
     .invalid_message = "",
     .guess = Guess::Unchanged,
     .merge = Merge::Add,
     .display = Display::ContentTypeNames,
     .edit_form = TestFormKind::FormContentTypes,
     .pattern_form = TestFormKind::None},
    {.id = 14,
     .title = "Return code",
     .desc_hint = "This test will match all requests which returned the specified code. Separate "
                  "multiple return codes with spaces, or click the Edit button.",
     .accepted_drops = kLinkAndText,
     .test_ids = " 14 ",
     .can_case_sensitive = true,
     .can_use_wildcards = true,
     .can_edit_display_line = true,
     .validation = Validation::ReturnCode,
     .invalid_message = kReturnCodeMessage,
     .guess = Guess::Unchanged,
     .merge = Merge::AddWhenValid,
     .display = Display::SingleLine,
     .edit_form = TestFormKind::FormReturnCodes,
     .pattern_form = TestFormKind::None},
    {.id = 18,
     .title = "Referrer",
     .desc_hint = "This test will match all requests which were referred from the specified URL. "
                  "Use asterisks to specify partial URLs. Separate multiple patterns with spaces, "
                  "or click the Edit button.",
     .accepted_drops = kUrlDrops,
     .test_ids = kUrlLinkIds,
     .can_case_sensitive = true,
     .can_use_wildcards = true,
     .can_edit_display_line = true,
     .validation = Validation::Referrer,
     .invalid_message = "Referrers must start with http://, https://, or ftp://.",
     .guess = Guess::FullUrl,
     .merge = Merge::Add,
     .display = Display::SingleLine,
     .edit_form = TestFormKind::FormTest,
     .pattern_form = TestFormKind::FormPatternReferrer},
    {.id = 19,
     .title = "User Agent Category",
     .desc_hint = "This test will match all requests from user agents of the specified category. "
                  "Click Edit to choose values.",
     .accepted_drops = kLinkAndText,
     .test_ids = " 19 ",
     .can_case_sensitive = false,
     .can_use_wildcards = false,
     .can_edit_display_line = false,
     .validation = Validation::Always,
     .invalid_message = "",
     .guess = Guess::Uri,
     .merge = Merge::CategoryNumber,
     .display = Display::CategoryNames,
     .edit_form = TestFormKind::FormUserAgentCategories,
     .pattern_form = TestFormKind::None},
    {.id = 20,
     .title = "Server name",
     .desc_hint = "This test will match all requests made to a given server name. Separate "
                  "multiple patterns with spaces, or click the Edit button.",
     .accepted_drops = kLinkAndText,
     .test_ids = " 20 ",
     .can_case_sensitive = false,
     .can_use_wildcards = true,
     .can_edit_display_line = true,
     .validation = Validation::Always,
     .invalid_message = "",
     .guess = Guess::Unchanged,
     .merge = Merge::Add,
     .display = Display::SingleLine,
     .edit_form = TestFormKind::FormTest,
     .pattern_form = TestFormKind::FormTestString},
    {.id = 21,
     .title = "Browser Brand",
     .desc_hint = "This test will match all requests from the specified brand of browser. Click "
                  "Edit to choose values.",
     .accepted_drops = "Lv2Link",
     .test_ids = " 21 ",
     .can_case_sensitive = false,
     .can_use_wildcards = false,
     .can_edit_display_line = false,
     .validation = Validation::Always,
     .invalid_message = "",
     .guess = Guess::Unchanged,
     .merge = Merge::AddWhenNotEmpty,
     .display = Display::BrowserBrandNames,
     .edit_form = TestFormKind::FormBrowserBrands,
     .pattern_form = TestFormKind::None},
}};

// The codes have holes, so a range check can't replace the list: 207 is followed by 226, 417 by
// 422, 424 by 426, and 505 by 507 and then 510. The array size must equal the number of values.
// One value too many fails to compile, but one too few compiles and leaves a 0 at the end, which
// breaks the ascending order and puts 0 among the accepted codes.
constexpr std::array<int, 50> kReturnCodes = {
    100, 101, 102, 200, 201, 202, 203, 204, 205, 206, 207, 226, 300, 301, 302, 303, 304,
    305, 306, 307, 400, 401, 402, 403, 404, 405, 406, 407, 408, 409, 410, 411, 412, 413,
    414, 415, 416, 417, 422, 423, 424, 426, 500, 501, 502, 503, 504, 505, 507, 510};

}  // namespace

// Returns a reference, so walking the rows copies nothing. The row count is part of the return
// type: adding a kind means changing the 16 here, in the header and in kKinds together.
const std::array<TestKindInfo, 16>& All() {
    return kKinds;
}

// An id is not a row position: id 13 sits at index 10, because id 12 has no row and the first id
// is 2. The scan therefore compares ids, and callers must test for nullptr before reading, as with
// Find(12). The loop variable has to stay a reference, since the address handed back must be that
// of the table entry and not of a local copy.
const TestKindInfo* Find(int id) {
    for (const TestKindInfo& row : kKinds)
        if (row.id == id) return &row;
    return nullptr;
}

// The count is fixed in the type here, in the header and in kReturnCodes, so a new code changes
// all three, besides the text in kReturnCodeMessage.
const std::array<int, 50>& ReturnCodes() {
    return kReturnCodes;
}

}  // namespace TestKinds

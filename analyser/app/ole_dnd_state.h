// The smallest form of the drag-and-drop module's state that the drop actions, the filter editor
// and the current-filter list read: the kind, value and test or action number of the drop being
// handled. The module itself (the main window's drop handlers) comes with the main window and
// replaces this file, keeping these names; until then the filter windows read their own drops
// into it (ReadDrop, RecordDrop).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace OleDnd {

// The text in front of every filter link of the report pages: a link is this prefix, the test or
// action number, "," and the value. The report templates write the same 46 characters
// (templates/gen/generate.py); the drop handler recognises a link by them, in any case. The host
// lies under the reserved name .example: the address is a marker and is never fetched.
inline constexpr std::string_view kFilterLinkPrefix =
    "https://links.lv.example/go/Lv2006-Filter.htm?";
static_assert(kFilterLinkPrefix.size() == 46 && kFilterLinkPrefix.back() == '?');

// Drop kinds.
inline constexpr std::int32_t kDropNone = 0;
inline constexpr std::int32_t kDropText = 1;
inline constexpr std::int32_t kDropUrl = 2;
inline constexpr std::int32_t kDropLink = 3;  // a filter link of a report page
inline constexpr std::int32_t kDropFiles = 4;

// The kind of the current drop.
extern std::int32_t DropKind;
// The value of the current drop: the text, the URL, a report link's value after the ",", or the
// path of the first dropped file.
extern std::string CurrentDroppedValue;
// The test or action number a dropped report link names; 8 for files; 0 for text and URLs.
extern std::int32_t LinkedTestId;
// The number of files of a files drop; 0 for the other kinds.
extern std::int32_t DroppedFileCount;
// Set by ChooseTestForDrop when it showed the chooser to the user; cleared at its start.
extern bool TestChosenByUser;

// The kind's name as the tests compare it: "text", "url", "lv2link", "files" or "unknown".
[[nodiscard]] std::string_view DropKindName(std::int32_t kind);
[[nodiscard]] inline std::string_view DropKindName() {
    return DropKindName(DropKind);
}
// The current drop is a report link naming a filter test (1 to 99).
[[nodiscard]] bool DropIsLinkWithTestId();

// What a drop offers, as the window's toolkit hands it over: its plain text, its URLs and the
// local files among them (as paths).
struct DropContents {
    std::string text;
    std::vector<std::string> urls;
    std::vector<std::string> files;
};

// A drop as the program reads it.
struct DropReading {
    std::int32_t kind = kDropNone;
    std::string value;
    std::int32_t linked_test_id = 0;
    std::int32_t file_count = 0;
};

// Local files (when every URL is one) win, then a report link (in the text or the first URL, the
// prefix in any case), then another URL, then text; nothing usable reads as kind 0. A report link's
// number is the digits after the prefix (0 without any) and its value the text after the first ",".
[[nodiscard]] DropReading ReadDrop(const DropContents& contents);
// Makes the reading the current drop.
void RecordDrop(const DropReading& reading);

// The drop kind names a window accepts, as listed in the tag of its drop timer
// ("Lv2Link Url Text Files"), compared without regard to case.
[[nodiscard]] bool KindAccepted(std::string_view accepted_kinds, std::int32_t kind);

}  // namespace OleDnd

// The smallest form of the drag-and-drop module's state that the drop actions read: the value
// and the test or action number of the drop being handled. The main window's drag-and-drop
// module (subsystem of the main window) fills them when it reads a drop; it replaces this file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace OleDnd {

// The text in front of every filter link of the report pages: a link is this prefix, the test or
// action number, "," and the value. The report templates write the same 46 characters
// (templates/gen/generate.py); the drop handler recognises a link by them, in any case. The host
// lies under the reserved name .example: the address is a marker and is never fetched.
inline constexpr std::string_view kFilterLinkPrefix =
    "https://links.lv.example/go/Lv2006-Filter.htm?";
static_assert(kFilterLinkPrefix.size() == 46 && kFilterLinkPrefix.back() == '?');

// The value of the current drop (a report link's value after the ",").
extern std::string CurrentDroppedValue;
// The test or action number a dropped report link names; 0 for text and URLs.
extern std::int32_t LinkedTestId;

}  // namespace OleDnd

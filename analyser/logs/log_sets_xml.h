// The small readers and writers that the elements of LogSets.xml share: whole numbers in decimal
// text, and the reverse-DNS scan stamp (element DnsLastScanDateTime, attribute DaysValid).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "analyser/common/lv_date.h"
#include "analyser/common/xml_utils.h"

namespace LogSetsXml {

// Calls visit(child) for each child element of that name, in document order.
template <typename Visit>
void ForEachChild(xmlNode* element, std::string_view name, Visit visit) {
    if (element == nullptr) return;
    for (xmlNode* child = element->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE || child->name == nullptr) continue;
        if (std::string_view(reinterpret_cast<const char*>(child->name)) == name) visit(child);
    }
}

// "Never scanned".
inline constexpr LvDate::DateTime kNeverScanned{};

// A trimmed text of an optional "-" and decimal digits that fits 64 bits; nullopt otherwise.
[[nodiscard]] std::optional<std::int64_t> ParseWhole(std::string_view text);
// The text of the child element as a whole number within [low, high]; nullopt when the child is
// missing or its text does not convert.
[[nodiscard]] std::optional<std::int64_t> ChildWhole(xmlNode* element, std::string_view child,
                                                     std::int64_t low, std::int64_t high);
// The same for an attribute.
[[nodiscard]] std::optional<std::int64_t> AttributeWhole(xmlNode* element, std::string_view name,
                                                         std::int64_t low, std::int64_t high);

// <DnsLastScanDateTime DaysValid="days">stamp</DnsLastScanDateTime>: the stamp in ISO 8601, or
// "00:00:00" (a time without a date) for never.
[[nodiscard]] xmlNode* NewDnsScanElement(xmlDoc* doc, LvDate::DateTime last_scan,
                                         std::int32_t days);
// Reads the stamp (ISO 8601 or the regional month-first form; anything else is never) and the
// days (the number the attribute begins with) when the element is there.
void ReadDnsScanElement(xmlNode* parent, LvDate::DateTime& last_scan, std::int32_t& days);

}  // namespace LogSetsXml

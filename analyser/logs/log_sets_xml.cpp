/*
 * Converts whole numbers and the DNS scan stamp between XML text and values. The two range readers
 * pass their text through ParseWhole and then InRange, so malformed text and values out of bounds
 * both come back as nullopt.
 */
#include "analyser/logs/log_sets_xml.h"

#include <charconv>
#include <string>

#include "analyser/common/text_codec.h"
#include "analyser/common/utils.h"

namespace LogSetsXml {

std::optional<std::int64_t> ParseWhole(std::string_view text) {
    text = TextCodec::TrimSpace(text);
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that does not fit, so the end is compared too: "12x"
    // is refused rather than read as 12. A number beyond 64 bits sets ec.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

namespace {

std::optional<std::int64_t> InRange(std::optional<std::int64_t> value, std::int64_t low,
                                    std::int64_t high) {
    // Both bounds belong to the range.
    if (!value || *value < low || *value > high) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::int64_t> ChildWhole(xmlNode* element, std::string_view child, std::int64_t low,
                                       std::int64_t high) {
    if (XMLUtils::SelectSingleNode(element, child) == nullptr) return std::nullopt;
    return InRange(ParseWhole(XMLUtils::GetNodeText(element, child)), low, high);
}

std::optional<std::int64_t> AttributeWhole(xmlNode* element, std::string_view name,
                                           std::int64_t low, std::int64_t high) {
    return InRange(ParseWhole(XMLUtils::GetAttribute(element, name, true)), low, high);
}

xmlNode* NewDnsScanElement(xmlDoc* doc, LvDate::DateTime last_scan, std::int32_t days) {
    const std::string text =
        last_scan == kNeverScanned ? "00:00:00" : LvDate::FormatIsoDateTime(last_scan);
    xmlNode* element = XMLUtils::NewTextElement(doc, "DnsLastScanDateTime", text);
    XMLUtils::SetAttribute(element, "DaysValid", std::to_string(days));
    return element;
}

void ReadDnsScanElement(xmlNode* parent, LvDate::DateTime& last_scan, std::int32_t& days) {
    xmlNode* element = XMLUtils::SelectSingleNode(parent, "DnsLastScanDateTime");
    // Without the element both outputs keep what the caller put in them.
    if (element == nullptr) return;
    // Once the element exists, an unreadable stamp overwrites the old value with never, whereas an
    // empty DaysValid leaves days alone.
    last_scan = LvDate::ParseDateText(XMLUtils::GetNodeText(parent, "DnsLastScanDateTime"))
                    .value_or(kNeverScanned);
    const std::string days_text = XMLUtils::GetAttribute(element, "DaysValid", true);
    if (!days_text.empty()) days = Utils::LeadingNumber(days_text);
}

}  // namespace LogSetsXml

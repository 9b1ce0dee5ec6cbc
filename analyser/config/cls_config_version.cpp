/*
 * Stamps, compares and stores as XML the version record of a configuration file. An id containing
 * a "." is treated as a version number and left alone by RebuildId; other ids are rebuilt from the
 * day and the sub-build, so MarkCurrent updates those two first. CompareTo turns both ids into
 * numbers where their form allows it, so that 10 ranks above 9, and falls back to comparing text.
 */
#include "analyser/config/cls_config_version.h"

#include <charconv>
#include <limits>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "analyser/common/text_codec.h"
#include "analyser/common/xml_utils.h"

void ClsConfigVersion::Clear() {
    *this = ClsConfigVersion();
}

void ClsConfigVersion::MarkCurrent() {
    const LvDate::Date today = LvDate::Today();
    // Sub-build 3 of today becomes 4, while any sub-build of another day becomes 1 of today. At
    // the largest 32-bit value the count stays where it is instead of overflowing.
    if (LvDate::FormatIsoDate(VersionDate) != LvDate::FormatIsoDate(today)) {
        VersionDate = today;
        BuildPart = 1;
    } else if (BuildPart < std::numeric_limits<std::int32_t>::max()) {
        ++BuildPart;
    }
    RebuildId();
}

void ClsConfigVersion::RebuildId() {
    if (Id.find('.') == std::string::npos) Id = DateAsString() + "-" + std::to_string(BuildPart);
}

namespace {

// A whole number of at most nine digits, nothing else.
std::optional<std::int64_t> SmallNumber(std::string_view text) {
    std::int64_t value = 0;
    if (text.empty() || text.size() > 9) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character it cannot use, so "12a" is refused only by
    // checking that the whole text was consumed.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The parts of a dotted id, each a number (an unreadable part counts as 0).
std::vector<std::int64_t> DottedParts(std::string_view id) {
    std::vector<std::int64_t> parts;
    for (;;) {
        const std::size_t dot = id.find('.');
        parts.push_back(SmallNumber(TextCodec::TrimBlanks(id.substr(0, dot))).value_or(0));
        if (dot == std::string_view::npos) return parts;
        id.remove_prefix(dot + 1);
    }
}

// Year, month, day and sub-build of a date id "YYYY-MM-DD-N".
std::optional<std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t>> DateIdParts(
    std::string_view id) {
    // Eleven characters for "YYYY-MM-DD-" and at least one for the sub-build make 12. The length
    // test also keeps the index reads within the text.
    if (id.size() < 12 || id[4] != '-' || id[7] != '-' || id[10] != '-') return std::nullopt;
    const auto year = SmallNumber(id.substr(0, 4));
    const auto month = SmallNumber(id.substr(5, 2));
    const auto day = SmallNumber(id.substr(8, 2));
    const auto build = SmallNumber(id.substr(11));
    if (!year || !month || !day || !build) return std::nullopt;
    // Tuples compare from left to right, so the year decides first and the sub-build last:
    // "2006-05-17-10" ranks above "2006-05-17-9", which plain text would order the other way.
    return std::tuple{*year, *month, *day, *build};
}

// 2 when b is greater, 1 when equal, 0 when smaller.
template <typename T>
std::int32_t Order(const T& a, const T& b) {
    if (b > a) return ClsConfigVersion::kOtherNewer;
    return a == b ? ClsConfigVersion::kSame : 0;
}

}  // namespace

std::int32_t ClsConfigVersion::CompareTo(const ClsConfigVersion* other) const {
    if (other == nullptr) return 0;
    const std::string_view a = TextCodec::TrimBlanks(Id);
    const std::string_view b = TextCodec::TrimBlanks(other->Id);
    const bool a_dotted = a.find('.') != std::string_view::npos;
    const bool b_dotted = b.find('.') != std::string_view::npos;
    if (a_dotted != b_dotted) return 0;
    if (a_dotted) {
        const std::vector<std::int64_t> mine = DottedParts(a);
        const std::vector<std::int64_t> theirs = DottedParts(b);
        return mine.size() == theirs.size() ? Order(mine, theirs) : 0;
    }
    const auto mine = DateIdParts(a);
    const auto theirs = DateIdParts(b);
    if (mine && theirs) return Order(*mine, *theirs);
    return Order(a, b);
}

xmlNode* ClsConfigVersion::ObjectToXml(xmlDoc* doc) const {
    using namespace XMLUtils;
    xmlNode* element = NewElement(doc, "Version");
    SetAttribute(element, "Id", Id);
    SetAttribute(element, "UserEdited", UserEdited ? "True" : "False");
    AppendChild(element, NewTextElement(doc, "Date", LvDate::FormatIsoDate(VersionDate)));
    AppendChild(element, NewTextElement(doc, "SubBuild", std::to_string(BuildPart)));
    AppendChild(element, NewCDataElement(doc, Comments, "Comments"));
    return element;
}

bool ClsConfigVersion::XmlToObject(xmlNode* element) {
    using namespace XMLUtils;
    // Comes before the null test, so a call without an element also leaves a cleared record. It
    // sets the day that remains when Date cannot be parsed.
    Clear();
    if (element == nullptr) return false;
    Id = GetAttribute(element, "Id", true);
    UserEdited = GetAttributeBool(element, "UserEdited", false);
    BuildPart = GetNodeLong(element, "SubBuild", 0);
    if (const auto day = LvDate::ParseDateText(GetNodeText(element, "Date")))
        VersionDate = LvDate::DateOf(*day);
    Comments = GetNodeText(element, "Comments");
    return true;
}

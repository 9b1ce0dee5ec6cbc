/*
 * Turns engine numbers into display names through fixed tables, with one shared lookup that
 * handles the range check. The returned views point at string literals, so they never expire.
 */
#include "analyser/filters/test_names.h"

#include <array>

namespace {

// The valid range follows from the table size: with 18 names and first 1, number 18 reads index
// 17, while 0 and 19 give "Unknown".
template <std::size_t N>
std::string_view NameAt(const std::array<std::string_view, N>& names, int index, int first) {
    if (index < first || index >= first + static_cast<int>(N)) return "Unknown";
    return names[static_cast<std::size_t>(index - first)];
}

}  // namespace

namespace UserAgentCategories {

std::string_view CategoryName(int category) {
    static constexpr std::array<std::string_view, 18> kNames = {
        "Other",
        "None",
        "Browsers",
        "Media Players",
        "Download Managers",
        "Search Engines",
        "Network Monitors",
        "Offline Readers",
        "WAP Devices",
        "WebDAV Clients",
        "Link Checkers",
        "HTML Validators",
        "Anonymizers",
        "Update Checkers",
        "Programming Libraries (Custom Programs)",
        "RSS Readers",
        "RSS Aggregators",
        "Proxies"};
    return NameAt(kNames, category, 1);
}

// Starts at 0, unlike CategoryName, so the extra leading entry keeps both tables in step: 3 is
// "Browser" here and "Browsers" there.
std::string_view SingularName(int category) {
    static constexpr std::array<std::string_view, 19> kNames = {
        "Unknown",
        "Other",
        "None",
        "Browser",
        "Media Player",
        "Download Manager",
        "Search Engine",
        "Network Monitor",
        "Offline Reader",
        "WAP Device",
        "WebDAV Client",
        "Link Checker",
        "HTML Validator",
        "Anonymizer",
        "Update Checker",
        "Programming Library (Custom Program)",
        "RSS Reader",
        "RSS Aggregator",
        "Proxy"};
    return NameAt(kNames, category, 0);
}

}  // namespace UserAgentCategories

namespace BrowserBrands {

// Numbering starts at 1, so brand 3 reads index 2, "Firefox", and brand 0 is "Unknown".
std::string_view BrandName(int brand) {
    static constexpr std::array<std::string_view, 7> kNames = {
        "Other", "Microsoft Internet Explorer", "Firefox", "Mozilla (pre-Gecko)",
        "Gecko", "KHTML (Safari)",              "Opera"};
    return NameAt(kNames, brand, 1);
}

}  // namespace BrowserBrands

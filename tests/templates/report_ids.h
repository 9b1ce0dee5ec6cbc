// The report ids and which resources the template library holds for each.
#pragma once

#include <array>
#include <string_view>

namespace lv2res_test {

// Rows are brace-initialised by position, so the field order here must match the table: swapping
// or inserting a field shifts the meaning of each row's values.
struct ReportResources {
    // Views a string literal, which lives for the whole program, so the row owns nothing and
    // copies stay valid.
    std::string_view id;
    // Independent of the chart: SummaryData has a chart but false here, PathAnalysis has true and
    // no chart, and ErrorCodes has neither.
    bool csv;
    // Check for nullptr before reading it as text, and compare the characters, since == on two
    // pointers compares addresses.
    const char* chart;  // chart kind in the template ("bar", "hbar", "pie") or nullptr
    // Zero exactly when chart is nullptr, otherwise 1 to 3: TotalsByDay has 3, and each pie row
    // has 1.
    int series;         // series in the chart template
};

// The size is written out and must follow the rows. A 62nd row without raising it does not
// compile, but removing a row without lowering it does: the last element is then
// value-initialised, with an empty id, false, nullptr and 0, and a loop over the table would visit
// it as a report. Being inline, the table is one object shared by all sources that include it.
inline constexpr std::array<ReportResources, 61> kReports{{
    {"SummaryData", false, "bar", 1},
    {"TotalsByDayOfWeek", true, "pie", 1},
    {"TotalsByDay", true, "bar", 3},
    {"TotalsByHour", true, "bar", 2},
    {"TopUrls", true, "bar", 1},
    {"TopPageViews", true, "bar", 1},
    {"TopImages", true, "bar", 1},
    {"TopDownloads", true, "pie", 1},
    {"TopScripts", true, "bar", 2},
    {"TopMediaFiles", true, "hbar", 1},
    {"TopSupportFiles", true, "bar", 1},
    {"TopOtherFiles", true, "bar", 1},
    {"TopPrivateFiles", true, "bar", 1},
    {"TopWebServices", true, "bar", 1},
    {"TopAttacks", true, "bar", 1},
    {"TopDirectories", true, "bar", 1},
    {"PagesViewedLongest", true, "hbar", 1},
    {"PagesViewedShortest", true, "hbar", 1},
    {"EntryPages", true, "bar", 1},
    {"ExitPages", true, "bar", 1},
    {"VisitsSummary", false, "bar", 1},
    {"VisitsPerDay", true, "bar", 2},
    {"VisitDurations", true, "bar", 1},
    {"PathAnalysis", true, nullptr, 0},
    {"VisitorDnsNames", true, nullptr, 0},
    {"TopLevelDomains", true, "bar", 1},
    {"PrimaryDomains", true, "bar", 1},
    {"SecondaryDomains", true, "bar", 1},
    {"Referrers", true, "bar", 1},
    {"OriginatingReferrers", true, "bar", 1},
    {"ParasitePages", true, nullptr, 0},
    {"SearchPhrases", true, nullptr, 0},
    {"SearchEnginesPerPhrase", true, nullptr, 0},
    {"SearchProvidersPerPhrase", true, nullptr, 0},
    {"SearchEngines", true, "pie", 1},
    {"SearchPhrasesPerEngine", true, nullptr, 0},
    {"SearchProviders", true, "pie", 1},
    {"SearchPhrasesPerProvider", true, nullptr, 0},
    {"BandwidthByContentType", true, "pie", 1},
    {"BandwidthByFile", true, "bar", 1},
    {"BandwidthByDay", true, "bar", 2},
    {"BandwidthByHour", true, "hbar", 2},
    {"UserAgentCategories", true, "bar", 1},
    {"UserAgentDetail", true, nullptr, 0},
    {"UnrecognizedUserAgents", true, nullptr, 0},
    {"BrowsersByBrand", true, "pie", 1},
    {"AllBrowserVersions", true, "bar", 1},
    {"InternetExplorerVersions", true, "bar", 1},
    {"FirefoxVersions", true, "bar", 1},
    {"MozillaVersions", true, "bar", 1},
    {"GeckoVersions", true, "bar", 1},
    {"KhtmlVersions", true, "bar", 1},
    {"OperaVersions", true, "bar", 1},
    {"NetClrSupport", true, nullptr, 0},
    {"OperatingSystemFamilies", true, "pie", 1},
    {"OperatingSystemsDetail", true, "bar", 1},
    {"BadUrls", true, nullptr, 0},
    {"BadReferrersFromSearchEngines", true, nullptr, 0},
    {"Errors", true, nullptr, 0},
    {"ScriptErrors", true, nullptr, 0},
    {"ErrorCodes", false, nullptr, 0},
}};

}  // namespace lv2res_test

// The 61 report slots of a run, the three report options and the engine's per-slot queries.
// Every family reads `slot_enabled` at each visit; the analyser enables slots through
// Reports_InitReport before the first line is read.
#pragma once

#include <array>
#include <cstdint>

namespace lv2::reports {

inline constexpr std::int32_t kSlotCount = 61;

enum ReportIndex : std::int32_t {
    kSummaryData = 0,
    kTotalsByDayOfWeek = 1,
    kTotalsByDay = 2,
    kTotalsByHour = 3,
    kTopUrls = 4,
    kTopOtherFiles = 5,
    kTopPageViews = 6,
    kTopImages = 7,
    kTopDownloads = 8,
    kTopScripts = 9,
    kTopMediaFiles = 10,
    kTopSupportFiles = 11,
    kTopPrivateFiles = 12,
    kTopWebServices = 13,
    kTopAttacks = 14,
    kTopDirectories = 15,
    kPagesViewedLongest = 16,
    kPagesViewedShortest = 17,
    kEntryPages = 18,
    kExitPages = 19,
    kVisitsSummary = 20,
    kVisitsPerDay = 21,
    kVisitDurations = 22,
    kPathAnalysis = 23,
    kVisitorDnsNames = 24,
    kTopLevelDomains = 25,
    kPrimaryDomains = 26,
    kSecondaryDomains = 27,
    kReferrers = 28,
    kOriginatingReferrers = 29,
    kParasitePages = 30,
    kSearchPhrases = 31,
    kSearchEnginesPerPhrase = 32,
    kSearchProvidersPerPhrase = 33,
    kSearchEngines = 34,
    kSearchPhrasesPerEngine = 35,
    kSearchProviders = 36,
    kSearchPhrasesPerProvider = 37,
    kBandwidthByContentType = 38,
    kBandwidthByFile = 39,
    kBandwidthByDay = 40,
    kBandwidthByHour = 41,
    kUserAgentCategories = 42,
    kUserAgentDetail = 43,
    kUnrecognizedUserAgents = 44,
    kBrowsersByBrand = 45,
    kAllBrowserVersions = 46,
    kInternetExplorerVersions = 47,
    kFirefoxVersions = 48,
    kMozillaVersions = 49,
    kGeckoVersions = 50,
    kKhtmlVersions = 51,
    kOperaVersions = 52,
    kNetClrSupport = 53,
    kOperatingSystemFamilies = 54,
    kOperatingSystemsDetail = 55,
    kBadUrls = 56,
    kBadReferrersFromSearchEngines = 57,
    kErrors = 58,
    kScriptErrors = 59,
    kErrorCodes = 60,
};

// The report identifiers, by index (file names and template names of the analyser).
[[nodiscard]] const char* report_identifier(std::int32_t index);

// Report option ids: the index of the report each one tunes.
enum ReportOptionId : std::int32_t {
    kOptDirectoryDepth = 15,
    kOptPathPages = 23,
    kOptClrAllBrands = 53,
};

struct ReportOptions {
    std::int32_t directory_depth = 1;  // a directory key ends at the (depth + 1)-th "/"
    std::int32_t path_pages = 20;      // pages kept per visit path
    std::int32_t clr_all_brands = 0;   // 1: .NET CLR versions of every brand, not IE only
};

struct ReportSlot {
    std::int32_t index = 0;
    std::int32_t enabled = 0;
    std::int32_t number = 0;  // the analyser's number, recorded and never read
};

class ReportSlots {
public:
    ReportSlots() { clear(); }
    void clear() {
        for (std::int32_t i = 0; i < kSlotCount; ++i) slots_[i] = {i, 0, 0};
        options_ = ReportOptions{};
    }
    [[nodiscard]] bool enabled(std::int32_t index) const {
        return index >= 0 && index < kSlotCount && slots_[index].enabled != 0;
    }
    [[nodiscard]] bool any_enabled(std::int32_t first, std::int32_t last) const {
        for (std::int32_t i = first; i <= last; ++i)
            if (enabled(i)) return true;
        return false;
    }
    [[nodiscard]] const ReportSlot& slot(std::int32_t index) const { return slots_[index]; }
    ReportSlot& slot(std::int32_t index) { return slots_[index]; }
    [[nodiscard]] const ReportOptions& options() const { return options_; }
    ReportOptions& options() { return options_; }

private:
    std::array<ReportSlot, kSlotCount> slots_{};
    ReportOptions options_;
};

// The engine's one slot table (one run at a time, one thread).
ReportSlots& slots();

[[nodiscard]] inline bool slot_enabled(std::int32_t index) {
    return slots().enabled(index);
}
[[nodiscard]] inline const ReportOptions& report_options() {
    return slots().options();
}

}  // namespace lv2::reports

/* Report slots, the dispatcher and the result exports of every report family: part of the C
 * interface of libLv2Dll.so. Include lv2dll.h, which includes this file. */
#ifndef LV2DLL_REPORTS_H
#define LV2DLL_REPORTS_H

/* The report indexes (Reports_InitReport, the result exports that take an index). */
enum {
    LV2_REPORT_SUMMARY_DATA = 0,
    LV2_REPORT_TOTALS_BY_DAY_OF_WEEK = 1,
    LV2_REPORT_TOTALS_BY_DAY = 2,
    LV2_REPORT_TOTALS_BY_HOUR = 3,
    LV2_REPORT_TOP_URLS = 4,
    LV2_REPORT_TOP_OTHER_FILES = 5,
    LV2_REPORT_TOP_PAGE_VIEWS = 6,
    LV2_REPORT_TOP_IMAGES = 7,
    LV2_REPORT_TOP_DOWNLOADS = 8,
    LV2_REPORT_TOP_SCRIPTS = 9,
    LV2_REPORT_TOP_MEDIA_FILES = 10,
    LV2_REPORT_TOP_SUPPORT_FILES = 11,
    LV2_REPORT_TOP_PRIVATE_FILES = 12,
    LV2_REPORT_TOP_WEB_SERVICES = 13,
    LV2_REPORT_TOP_ATTACKS = 14,
    LV2_REPORT_TOP_DIRECTORIES = 15,
    LV2_REPORT_PAGES_VIEWED_LONGEST = 16,
    LV2_REPORT_PAGES_VIEWED_SHORTEST = 17,
    LV2_REPORT_ENTRY_PAGES = 18,
    LV2_REPORT_EXIT_PAGES = 19,
    LV2_REPORT_VISITS_SUMMARY = 20,
    LV2_REPORT_VISITS_PER_DAY = 21,
    LV2_REPORT_VISIT_DURATIONS = 22,
    LV2_REPORT_PATH_ANALYSIS = 23,
    LV2_REPORT_VISITOR_DNS_NAMES = 24,
    LV2_REPORT_TOP_LEVEL_DOMAINS = 25,
    LV2_REPORT_PRIMARY_DOMAINS = 26,
    LV2_REPORT_SECONDARY_DOMAINS = 27,
    LV2_REPORT_REFERRERS = 28,
    LV2_REPORT_ORIGINATING_REFERRERS = 29,
    LV2_REPORT_PARASITE_PAGES = 30,
    LV2_REPORT_SEARCH_PHRASES = 31,
    LV2_REPORT_SEARCH_ENGINES_PER_PHRASE = 32,
    LV2_REPORT_SEARCH_PROVIDERS_PER_PHRASE = 33,
    LV2_REPORT_SEARCH_ENGINES = 34,
    LV2_REPORT_SEARCH_PHRASES_PER_ENGINE = 35,
    LV2_REPORT_SEARCH_PROVIDERS = 36,
    LV2_REPORT_SEARCH_PHRASES_PER_PROVIDER = 37,
    LV2_REPORT_BANDWIDTH_BY_CONTENT_TYPE = 38,
    LV2_REPORT_BANDWIDTH_BY_FILE = 39,
    LV2_REPORT_BANDWIDTH_BY_DAY = 40,
    LV2_REPORT_BANDWIDTH_BY_HOUR = 41,
    LV2_REPORT_USER_AGENT_CATEGORIES = 42,
    LV2_REPORT_USER_AGENT_DETAIL = 43,
    LV2_REPORT_UNRECOGNIZED_USER_AGENTS = 44,
    LV2_REPORT_BROWSERS_BY_BRAND = 45,
    LV2_REPORT_ALL_BROWSER_VERSIONS = 46,
    LV2_REPORT_INTERNET_EXPLORER_VERSIONS = 47,
    LV2_REPORT_FIREFOX_VERSIONS = 48,
    LV2_REPORT_MOZILLA_VERSIONS = 49,
    LV2_REPORT_GECKO_VERSIONS = 50,
    LV2_REPORT_KHTML_VERSIONS = 51,
    LV2_REPORT_OPERA_VERSIONS = 52,
    LV2_REPORT_NET_CLR_SUPPORT = 53,
    LV2_REPORT_OPERATING_SYSTEM_FAMILIES = 54,
    LV2_REPORT_OPERATING_SYSTEMS_DETAIL = 55,
    LV2_REPORT_BAD_URLS = 56,
    LV2_REPORT_BAD_REFERRERS_FROM_SEARCH_ENGINES = 57,
    LV2_REPORT_ERRORS = 58,
    LV2_REPORT_SCRIPT_ERRORS = 59,
    LV2_REPORT_ERROR_CODES = 60,
    LV2_REPORT_COUNT = 61
};

/* Report option ids of Report_SetOption_Long: the index of the report each one tunes. */
enum {
    LV2_REPORT_OPT_DIRECTORY_DEPTH = 15, /* a directory ends at its (depth + 1)-th "/" (1) */
    LV2_REPORT_OPT_PATH_PAGES = 23,      /* pages kept per visit path (20) */
    LV2_REPORT_OPT_CLR_ALL_BRANDS = 53   /* 1: .NET CLR versions of every brand, not IE only (0) */
};

/* The report identifiers by report index: the names of the reports' documents, stylesheets and
 * chart templates. */
static const char* const kLv2ReportIds[LV2_REPORT_COUNT] = {
    "SummaryData",
    "TotalsByDayOfWeek",
    "TotalsByDay",
    "TotalsByHour",
    "TopUrls",
    "TopOtherFiles",
    "TopPageViews",
    "TopImages",
    "TopDownloads",
    "TopScripts",
    "TopMediaFiles",
    "TopSupportFiles",
    "TopPrivateFiles",
    "TopWebServices",
    "TopAttacks",
    "TopDirectories",
    "PagesViewedLongest",
    "PagesViewedShortest",
    "EntryPages",
    "ExitPages",
    "VisitsSummary",
    "VisitsPerDay",
    "VisitDurations",
    "PathAnalysis",
    "VisitorDnsNames",
    "TopLevelDomains",
    "PrimaryDomains",
    "SecondaryDomains",
    "Referrers",
    "OriginatingReferrers",
    "ParasitePages",
    "SearchPhrases",
    "SearchEnginesPerPhrase",
    "SearchProvidersPerPhrase",
    "SearchEngines",
    "SearchPhrasesPerEngine",
    "SearchProviders",
    "SearchPhrasesPerProvider",
    "BandwidthByContentType",
    "BandwidthByFile",
    "BandwidthByDay",
    "BandwidthByHour",
    "UserAgentCategories",
    "UserAgentDetail",
    "UnrecognizedUserAgents",
    "BrowsersByBrand",
    "AllBrowserVersions",
    "InternetExplorerVersions",
    "FirefoxVersions",
    "MozillaVersions",
    "GeckoVersions",
    "KhtmlVersions",
    "OperaVersions",
    "NetClrSupport",
    "OperatingSystemFamilies",
    "OperatingSystemsDetail",
    "BadUrls",
    "BadReferrersFromSearchEngines",
    "Errors",
    "ScriptErrors",
    "ErrorCodes"};

#ifdef __cplusplus
extern "C" {
#endif

/* Result records are packed: 32-bit fields and 8-byte Currency/BSTR fields follow each other
 * with no padding. Counts are Currency (value x 10000); texts are BSTRs the caller frees with
 * Lv2_FreeBstr. Every Next export fills its record and sets *more to 1 while a row exists; at the
 * end it fills null texts and zeros and sets *more to 0. A null record skips a row: the row still
 * counts in the totals and no text is made. Totals converts the running sums of the rows taken to
 * Currency in place: call it once, after the last row. */
#pragma pack(push, 1)
/* Top content (LV2_REPORT_TOP_URLS to LV2_REPORT_TOP_DIRECTORIES) and Bandwidth By File. */
typedef struct Lv2TopContentRow {
    BSTR url; /* "-" when missing */
    int32_t content_type;
    Lv2Currency hits, visits, bytes;
} Lv2TopContentRow;
typedef struct Lv2TopScriptsRow {
    BSTR url;
    Lv2Currency hits, good_hits, bad_hits, bytes;
} Lv2TopScriptsRow;
/* Entry and exit pages: the totals record carries 5 in reserved. */
typedef struct Lv2EntryExitRow {
    BSTR url;
    Lv2Currency visits;
    int32_t reserved;
} Lv2EntryExitRow;
typedef struct Lv2ViewingTimeRow {
    BSTR url;
    Lv2Currency page_views, total_seconds, average_seconds, median_seconds;
} Lv2ViewingTimeRow;
typedef struct Lv2PathRow {
    Lv2Currency visits;
    int32_t page_count;
} Lv2PathRow;
/* Time reports: dates are the time_t of the day's local midnight (64-bit). */
typedef struct Lv2TotalsByDayRow {
    int64_t date;
    Lv2Currency hits, visits, page_views;
} Lv2TotalsByDayRow;
typedef struct Lv2TimeTripleRow {
    Lv2Currency hits, visits, page_views;
} Lv2TimeTripleRow;
typedef struct Lv2VisitsPerDayRow {
    int64_t date;
    Lv2Currency visits, visitors, total_seconds;
} Lv2VisitsPerDayRow;
typedef struct Lv2BandwidthByDayRow {
    int64_t date;
    Lv2Currency bytes_received, bytes_sent;
} Lv2BandwidthByDayRow;
typedef struct Lv2BandwidthByContentTypeRow {
    int32_t content_type;
    Lv2Currency bytes_received, bytes_sent;
} Lv2BandwidthByContentTypeRow;
/* Referrers and Originating Referrers (count2 is 0 for the latter). */
typedef struct Lv2ReferrerRow {
    int32_t reserved;
    BSTR referrer;
    Lv2Currency count1, count2;
} Lv2ReferrerRow;
typedef struct Lv2ParasiteRow {
    BSTR referrer;
    Lv2Currency hits, bytes;
} Lv2ParasiteRow;
/* Visitor DNS names and the domain reports (address is null for the domains). */
typedef struct Lv2HostRow {
    BSTR name;
    BSTR address;
    Lv2Currency visits, hits;
} Lv2HostRow;
/* Error reports. */
typedef struct Lv2ReservedTextCountRow {
    int32_t reserved;
    BSTR text;
    Lv2Currency count;
} Lv2ReservedTextCountRow;
typedef struct Lv2BadReferrerEngineRow {
    BSTR name;
    BSTR home;
    Lv2Currency search_hits, bad_referrer_hits;
} Lv2BadReferrerEngineRow;
typedef struct Lv2ErrorCodeRow {
    int32_t status;
    Lv2Currency count;
    int32_t reserved;
} Lv2ErrorCodeRow;
typedef struct Lv2TextCountReservedRow {
    BSTR text;
    Lv2Currency count;
    int32_t reserved;
} Lv2TextCountReservedRow;
typedef struct Lv2ScriptErrorDetailRow {
    BSTR query;
    int32_t status;
    Lv2Currency count;
} Lv2ScriptErrorDetailRow;
#pragma pack(pop)

/* ---- Slots and options --------------------------------------------------------------------------
 */
/* index LV2_REPORT_*; selected nonzero enables the slot (with its side effects). 0 for a bad
 * index. */
LV2_API int32_t Reports_InitReport(int32_t index, int32_t number, int32_t selected) LV2_NOEXCEPT;
/* ids LV2_REPORT_OPT_*; answers 0. */
LV2_API int32_t Report_SetOption_Long(int32_t id, int32_t value) LV2_NOEXCEPT;

/* ---- Top content (LV2_REPORT_TOP_URLS to LV2_REPORT_TOP_DIRECTORIES but Top Scripts), Top
 * Scripts, Bandwidth By File
 * ------------------------------------------------------------------------
 */
LV2_API int32_t Report_TopContent_InitResults(int32_t index) LV2_NOEXCEPT;
LV2_API Lv2TopContentRow* Report_TopContent_NextResult(Lv2TopContentRow* record, int32_t index,
                                                       int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2TopContentRow* Report_TopContent_Totals(Lv2TopContentRow* record,
                                                   int32_t index) LV2_NOEXCEPT;
LV2_API int32_t ReportTopScripts_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2TopScriptsRow* ReportTopScripts_NextResult(Lv2TopScriptsRow* record,
                                                      int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2TopScriptsRow* ReportTopScripts_Totals(Lv2TopScriptsRow* record) LV2_NOEXCEPT;
LV2_API int32_t ReportBandwidthByFile_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2TopContentRow* ReportBandwidthByFile_NextResult(Lv2TopContentRow* record,
                                                           int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2TopContentRow* ReportBandwidthByFile_Totals(Lv2TopContentRow* record) LV2_NOEXCEPT;

/* ---- Time, bandwidth and summary reports --------------------------------------------------------
 */
LV2_API int32_t ReportTotalsByDay_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2TotalsByDayRow* ReportTotalsByDay_NextResult(Lv2TotalsByDayRow* record,
                                                        int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2TotalsByDayRow* ReportTotalsByDay_Totals(Lv2TotalsByDayRow* record) LV2_NOEXCEPT;
LV2_API Lv2TimeTripleRow* ReportTotalsByDayOfWeek_GetResult(Lv2TimeTripleRow* record,
                                                            int32_t day) LV2_NOEXCEPT;
LV2_API Lv2TimeTripleRow* ReportTotalsByDayOfWeek_Totals(Lv2TimeTripleRow* record) LV2_NOEXCEPT;
LV2_API Lv2TimeTripleRow* ReportTotalsByHour_GetResult(Lv2TimeTripleRow* record,
                                                       int32_t hour) LV2_NOEXCEPT;
LV2_API Lv2TimeTripleRow* ReportTotalsByHour_Totals(Lv2TimeTripleRow* record) LV2_NOEXCEPT;
LV2_API int32_t ReportVisitsPerDay_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2VisitsPerDayRow* ReportVisitsPerDay_NextResult(Lv2VisitsPerDayRow* record,
                                                          int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2VisitsPerDayRow* ReportVisitsPerDay_Totals(Lv2VisitsPerDayRow* record) LV2_NOEXCEPT;
LV2_API int32_t ReportBandwidthByDay_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2BandwidthByDayRow* ReportBandwidthByDay_NextResult(Lv2BandwidthByDayRow* record,
                                                              int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2BandwidthByDayRow* ReportBandwidthByDay_Totals(Lv2BandwidthByDayRow* record)
    LV2_NOEXCEPT;
/* 1 with the hour's values, 0 with zeros for an hour outside 0 to 23. */
LV2_API int32_t ReportBandwidthByHour_GetResult(int32_t hour, Lv2Currency* received,
                                                Lv2Currency* sent) LV2_NOEXCEPT;
/* Sums over the 24 hours; returns the sent sum. */
LV2_API Lv2Currency ReportBandwidthByHour_Totals(Lv2Currency* received,
                                                 Lv2Currency* sent) LV2_NOEXCEPT;
/* Call once per run: sorting empties the table. */
LV2_API int32_t ReportBandwidthByContentType_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2BandwidthByContentTypeRow* ReportBandwidthByContentType_NextResult(
    Lv2BandwidthByContentTypeRow* record, int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2BandwidthByContentTypeRow* ReportBandwidthByContentType_Totals(
    Lv2BandwidthByContentTypeRow* record) LV2_NOEXCEPT;
/* bucket 0 to 31; any other gives the sums. Returns the page views. */
LV2_API Lv2Currency ReportVisitDurations_GetResult(int32_t bucket, Lv2Currency* visits,
                                                   Lv2Currency* page_views) LV2_NOEXCEPT;
/* Returns 256. Items 1 to 14. */
LV2_API int32_t ReportVisitsSummary_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2Currency ReportVisitsSummary_GetResult(int32_t item, int32_t* ok) LV2_NOEXCEPT;
/* day 0 to 6, any other: the week's sums. Returns the visitors. */
LV2_API Lv2Currency ReportVisitsSummary_GetResultForDayIndex(int32_t day, Lv2Currency* hits,
                                                             Lv2Currency* visits,
                                                             Lv2Currency* visitors) LV2_NOEXCEPT;
/* Items of ReportSummaryData_GetResult (the durations are kept whatever reports are enabled). */
enum {
    LV2_SUMMARY_VISITORS = 1,          /* reported visitors */
    LV2_SUMMARY_VISITORS_ONCE = 2,     /* visitors with at most one visit */
    LV2_SUMMARY_VISITORS_MULTIPLE = 3, /* visitors with more */
    LV2_SUMMARY_AVERAGE_DURATION = 4,  /* average visit duration in seconds */
    LV2_SUMMARY_MEDIAN_DURATION = 5    /* median visit duration in seconds */
};
LV2_API int32_t ReportSummaryData_Init(void) LV2_NOEXCEPT;
LV2_API Lv2Currency ReportSummaryData_GetResult(int32_t item, int32_t* ok) LV2_NOEXCEPT;

/* ---- Entry, exit, viewing-time and path reports (browser visits only) ---------------------------
 */
/* Path analysis: after each NextResult, NextVisitPage gives the path's pages until more is 0. */
LV2_API int32_t ReportEntryPages_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2EntryExitRow* ReportEntryPages_NextResult(Lv2EntryExitRow* record,
                                                     int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2EntryExitRow* ReportEntryPages_Totals(Lv2EntryExitRow* record) LV2_NOEXCEPT;
LV2_API int32_t ReportExitPages_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2EntryExitRow* ReportExitPages_NextResult(Lv2EntryExitRow* record,
                                                    int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2EntryExitRow* ReportExitPages_Totals(Lv2EntryExitRow* record) LV2_NOEXCEPT;
LV2_API int32_t ReportPagesViewedLongest_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2ViewingTimeRow* ReportPagesViewedLongest_NextResult(Lv2ViewingTimeRow* record,
                                                               int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2ViewingTimeRow* ReportPagesViewedLongest_Totals(Lv2ViewingTimeRow* record) LV2_NOEXCEPT;
LV2_API int32_t ReportPagesViewedShortest_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2ViewingTimeRow* ReportPagesViewedShortest_NextResult(Lv2ViewingTimeRow* record,
                                                                int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2ViewingTimeRow* ReportPagesViewedShortest_Totals(Lv2ViewingTimeRow* record) LV2_NOEXCEPT;
LV2_API int32_t ReportPathAnalysis_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2PathRow* ReportPathAnalysis_NextResult(Lv2PathRow* record, int32_t* more) LV2_NOEXCEPT;
LV2_API BSTR ReportPathAnalysis_NextVisitPage(int32_t* more) LV2_NOEXCEPT;
LV2_API BSTR ReportPathAnalysis_VisitPageResult(int32_t* more, int32_t page) LV2_NOEXCEPT;
LV2_API Lv2PathRow* ReportPathAnalysis_Totals(Lv2PathRow* record) LV2_NOEXCEPT;

/* ---- Referrer, visitor-name and domain reports
 * --------------------------------------------------- */
/* ReportsDomains_InitResults takes LV2_REPORT_TOP_LEVEL_DOMAINS, _PRIMARY_DOMAINS or
 * _SECONDARY_DOMAINS; Next and Totals serve the one selected last. */
LV2_API int32_t ReportReferrers_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2ReferrerRow* ReportReferrers_NextResult(Lv2ReferrerRow* record,
                                                   int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2ReferrerRow* ReportReferrers_Totals(Lv2ReferrerRow* record) LV2_NOEXCEPT;
LV2_API int32_t ReportOriginatingReferrers_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2ReferrerRow* ReportOriginatingReferrers_NextResult(Lv2ReferrerRow* record,
                                                              int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2ReferrerRow* ReportOriginatingReferrers_Totals(Lv2ReferrerRow* record) LV2_NOEXCEPT;
LV2_API int32_t ReportParasitePages_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2ParasiteRow* ReportParasitePages_NextResult(Lv2ParasiteRow* record,
                                                       int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2ParasiteRow* ReportParasitePages_Totals(Lv2ParasiteRow* record) LV2_NOEXCEPT;
LV2_API int32_t ReportVisitorDnsNames_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2HostRow* ReportVisitorDnsNames_NextResult(Lv2HostRow* record,
                                                     int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2HostRow* ReportVisitorDnsNames_Totals(Lv2HostRow* record) LV2_NOEXCEPT;
LV2_API int32_t ReportsDomains_InitResults(int32_t index) LV2_NOEXCEPT;
LV2_API Lv2HostRow* ReportsDomains_NextResult(Lv2HostRow* record, int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2HostRow* ReportsDomains_Totals(Lv2HostRow* record) LV2_NOEXCEPT;

/* ---- Error reports: two-level lists (after each outer row, the inner Next until more is 0)
 * -------- */
LV2_API int32_t ReportBadUrls_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2ReservedTextCountRow* ReportBadUrls_NextUrl(Lv2ReservedTextCountRow* record,
                                                       int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2ReservedTextCountRow* ReportBadUrls_NextReferrer(Lv2ReservedTextCountRow* record,
                                                            int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2ReservedTextCountRow* ReportBadUrls_Totals(Lv2ReservedTextCountRow* record) LV2_NOEXCEPT;
LV2_API int32_t ReportBadReferrers_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2BadReferrerEngineRow* ReportBadReferrers_NextSearchEngine(
    Lv2BadReferrerEngineRow* record, int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2ReservedTextCountRow* ReportBadReferrers_NextReferrer(Lv2ReservedTextCountRow* record,
                                                                 int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2Currency ReportBadReferrers_Totals(void) LV2_NOEXCEPT;
LV2_API int32_t ReportErrors_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2ErrorCodeRow* ReportErrors_NextCode(Lv2ErrorCodeRow* record, int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2TextCountReservedRow* ReportErrors_NextUrl(Lv2TextCountReservedRow* record,
                                                      int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2Currency ReportErrors_Totals(void) LV2_NOEXCEPT;
LV2_API int32_t ReportScriptErrors_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2TextCountReservedRow* ReportScriptErrors_NextUrl(Lv2TextCountReservedRow* record,
                                                            int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2ScriptErrorDetailRow* ReportScriptErrors_NextQueryCodeHits(
    Lv2ScriptErrorDetailRow* record, int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2Currency ReportScriptErrors_Totals(void) LV2_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif

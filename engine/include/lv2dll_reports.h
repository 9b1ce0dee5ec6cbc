/* Report slots, the dispatcher and the result exports of every report family: part of the C
 * interface of libLv2Dll.so. Include lv2dll.h, which includes this file. */
#ifndef LV2DLL_REPORTS_H
#define LV2DLL_REPORTS_H


/* The report identifiers by report index (0-60): the names of the reports' documents, stylesheets
 * and chart templates. */
#define LV2_REPORT_COUNT 61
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
 * end it fills null texts and zeros and sets *more to 0. Totals converts the running sums to
 * Currency in place: call it once, after the last row. */
#pragma pack(push, 1)
/* Top content (index 4 to 15) and Bandwidth By File. */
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
/* index 0 to 60; selected nonzero enables the slot (with its side effects). 0 for a bad index. */
LV2_API int32_t Reports_InitReport(int32_t index, int32_t number, int32_t selected);
/* ids 15 (Top Directories depth), 23 (pages per path), 53 (.NET CLR of every brand); answers 0. */
LV2_API int32_t Report_SetOption_Long(int32_t id, int32_t value);

/* ---- Top content (index 4 to 15 but 9), Top Scripts, Bandwidth By File --------------------------
 */
LV2_API int32_t Report_TopContent_InitResults(int32_t index);
LV2_API Lv2TopContentRow* Report_TopContent_NextResult(Lv2TopContentRow* record, int32_t index,
                                                       int32_t* more);
LV2_API Lv2TopContentRow* Report_TopContent_Totals(Lv2TopContentRow* record, int32_t index);
LV2_API int32_t ReportTopScripts_InitResults(void);
LV2_API Lv2TopScriptsRow* ReportTopScripts_NextResult(Lv2TopScriptsRow* record, int32_t* more);
LV2_API Lv2TopScriptsRow* ReportTopScripts_Totals(Lv2TopScriptsRow* record);
LV2_API int32_t ReportBandwidthByFile_InitResults(void);
LV2_API Lv2TopContentRow* ReportBandwidthByFile_NextResult(Lv2TopContentRow* record, int32_t* more);
LV2_API Lv2TopContentRow* ReportBandwidthByFile_Totals(Lv2TopContentRow* record);

/* ---- Time, bandwidth and summary reports --------------------------------------------------------
 */
LV2_API int32_t ReportTotalsByDay_InitResults(void);
LV2_API Lv2TotalsByDayRow* ReportTotalsByDay_NextResult(Lv2TotalsByDayRow* record, int32_t* more);
LV2_API Lv2TotalsByDayRow* ReportTotalsByDay_Totals(Lv2TotalsByDayRow* record);
LV2_API Lv2TimeTripleRow* ReportTotalsByDayOfWeek_GetResult(Lv2TimeTripleRow* record, int32_t day);
LV2_API Lv2TimeTripleRow* ReportTotalsByDayOfWeek_Totals(Lv2TimeTripleRow* record);
LV2_API Lv2TimeTripleRow* ReportTotalsByHour_GetResult(Lv2TimeTripleRow* record, int32_t hour);
LV2_API Lv2TimeTripleRow* ReportTotalsByHour_Totals(Lv2TimeTripleRow* record);
LV2_API int32_t ReportVisitsPerDay_InitResults(void);
LV2_API Lv2VisitsPerDayRow* ReportVisitsPerDay_NextResult(Lv2VisitsPerDayRow* record,
                                                          int32_t* more);
LV2_API Lv2VisitsPerDayRow* ReportVisitsPerDay_Totals(Lv2VisitsPerDayRow* record);
LV2_API int32_t ReportBandwidthByDay_InitResults(void);
LV2_API Lv2BandwidthByDayRow* ReportBandwidthByDay_NextResult(Lv2BandwidthByDayRow* record,
                                                              int32_t* more);
LV2_API Lv2BandwidthByDayRow* ReportBandwidthByDay_Totals(Lv2BandwidthByDayRow* record);
/* 1 with the hour's values, 0 with zeros for an hour outside 0 to 23. */
LV2_API int32_t ReportBandwidthByHour_GetResult(int32_t hour, Lv2Currency* received,
                                                Lv2Currency* sent);
/* Sums over the 24 hours; returns the sent sum. */
LV2_API Lv2Currency ReportBandwidthByHour_Totals(Lv2Currency* received, Lv2Currency* sent);
/* Call once per run: sorting empties the table. */
LV2_API int32_t ReportBandwidthByContentType_InitResults(void);
LV2_API Lv2BandwidthByContentTypeRow* ReportBandwidthByContentType_NextResult(
    Lv2BandwidthByContentTypeRow* record, int32_t* more);
LV2_API Lv2BandwidthByContentTypeRow* ReportBandwidthByContentType_Totals(
    Lv2BandwidthByContentTypeRow* record);
/* bucket 0 to 31; any other gives the sums. Returns the page views. */
LV2_API Lv2Currency ReportVisitDurations_GetResult(int32_t bucket, Lv2Currency* visits,
                                                   Lv2Currency* page_views);
/* Returns 256. Items 1 to 14. */
LV2_API int32_t ReportVisitsSummary_InitResults(void);
LV2_API Lv2Currency ReportVisitsSummary_GetResult(int32_t item, int32_t* ok);
/* day 0 to 6, any other: the week's sums. Returns the visitors. */
LV2_API Lv2Currency ReportVisitsSummary_GetResultForDayIndex(int32_t day, Lv2Currency* hits,
                                                             Lv2Currency* visits,
                                                             Lv2Currency* visitors);
/* Items 1 to 5: reported visitors, visitors with at most one visit, with more, average and
 * median visit duration in seconds (the durations are kept whatever reports are enabled). */
LV2_API int32_t ReportSummaryData_Init(void);
LV2_API Lv2Currency ReportSummaryData_GetResult(int32_t item, int32_t* ok);

/* ---- Entry, exit, viewing-time and path reports (browser visits only) ---------------------------
 */
/* Path analysis: after each NextResult, NextVisitPage gives the path's pages until more is 0. */
LV2_API int32_t ReportEntryPages_InitResults(void);
LV2_API Lv2EntryExitRow* ReportEntryPages_NextResult(Lv2EntryExitRow* record, int32_t* more);
LV2_API Lv2EntryExitRow* ReportEntryPages_Totals(Lv2EntryExitRow* record);
LV2_API int32_t ReportExitPages_InitResults(void);
LV2_API Lv2EntryExitRow* ReportExitPages_NextResult(Lv2EntryExitRow* record, int32_t* more);
LV2_API Lv2EntryExitRow* ReportExitPages_Totals(Lv2EntryExitRow* record);
LV2_API int32_t ReportPagesViewedLongest_InitResults(void);
LV2_API Lv2ViewingTimeRow* ReportPagesViewedLongest_NextResult(Lv2ViewingTimeRow* record,
                                                               int32_t* more);
LV2_API Lv2ViewingTimeRow* ReportPagesViewedLongest_Totals(Lv2ViewingTimeRow* record);
LV2_API int32_t ReportPagesViewedShortest_InitResults(void);
LV2_API Lv2ViewingTimeRow* ReportPagesViewedShortest_NextResult(Lv2ViewingTimeRow* record,
                                                                int32_t* more);
LV2_API Lv2ViewingTimeRow* ReportPagesViewedShortest_Totals(Lv2ViewingTimeRow* record);
LV2_API int32_t ReportPathAnalysis_InitResults(void);
LV2_API Lv2PathRow* ReportPathAnalysis_NextResult(Lv2PathRow* record, int32_t* more);
LV2_API BSTR ReportPathAnalysis_NextVisitPage(int32_t* more);
LV2_API BSTR ReportPathAnalysis_VisitPageResult(int32_t* more, int32_t page);
LV2_API Lv2PathRow* ReportPathAnalysis_Totals(Lv2PathRow* record);

/* ---- Referrer, visitor-name and domain reports
 * --------------------------------------------------- */
/* ReportsDomains_InitResults takes 25, 26 or 27; Next and Totals serve the one selected last. */
LV2_API int32_t ReportReferrers_InitResults(void);
LV2_API Lv2ReferrerRow* ReportReferrers_NextResult(Lv2ReferrerRow* record, int32_t* more);
LV2_API Lv2ReferrerRow* ReportReferrers_Totals(Lv2ReferrerRow* record);
LV2_API int32_t ReportOriginatingReferrers_InitResults(void);
LV2_API Lv2ReferrerRow* ReportOriginatingReferrers_NextResult(Lv2ReferrerRow* record,
                                                              int32_t* more);
LV2_API Lv2ReferrerRow* ReportOriginatingReferrers_Totals(Lv2ReferrerRow* record);
LV2_API int32_t ReportParasitePages_InitResults(void);
LV2_API Lv2ParasiteRow* ReportParasitePages_NextResult(Lv2ParasiteRow* record, int32_t* more);
LV2_API Lv2ParasiteRow* ReportParasitePages_Totals(Lv2ParasiteRow* record);
LV2_API int32_t ReportVisitorDnsNames_InitResults(void);
LV2_API Lv2HostRow* ReportVisitorDnsNames_NextResult(Lv2HostRow* record, int32_t* more);
LV2_API Lv2HostRow* ReportVisitorDnsNames_Totals(Lv2HostRow* record);
LV2_API int32_t ReportsDomains_InitResults(int32_t index);
LV2_API Lv2HostRow* ReportsDomains_NextResult(Lv2HostRow* record, int32_t* more);
LV2_API Lv2HostRow* ReportsDomains_Totals(Lv2HostRow* record);

/* ---- Error reports: two-level lists (after each outer row, the inner Next until more is 0)
 * -------- */
LV2_API int32_t ReportBadUrls_InitResults(void);
LV2_API Lv2ReservedTextCountRow* ReportBadUrls_NextUrl(Lv2ReservedTextCountRow* record,
                                                       int32_t* more);
LV2_API Lv2ReservedTextCountRow* ReportBadUrls_NextReferrer(Lv2ReservedTextCountRow* record,
                                                            int32_t* more);
LV2_API Lv2ReservedTextCountRow* ReportBadUrls_Totals(Lv2ReservedTextCountRow* record);
LV2_API int32_t ReportBadReferrers_InitResults(void);
LV2_API Lv2BadReferrerEngineRow* ReportBadReferrers_NextSearchEngine(
    Lv2BadReferrerEngineRow* record, int32_t* more);
LV2_API Lv2ReservedTextCountRow* ReportBadReferrers_NextReferrer(Lv2ReservedTextCountRow* record,
                                                                 int32_t* more);
LV2_API Lv2Currency ReportBadReferrers_Totals(void);
LV2_API int32_t ReportErrors_InitResults(void);
LV2_API Lv2ErrorCodeRow* ReportErrors_NextCode(Lv2ErrorCodeRow* record, int32_t* more);
LV2_API Lv2TextCountReservedRow* ReportErrors_NextUrl(Lv2TextCountReservedRow* record,
                                                      int32_t* more);
LV2_API Lv2Currency ReportErrors_Totals(void);
LV2_API int32_t ReportScriptErrors_InitResults(void);
LV2_API Lv2TextCountReservedRow* ReportScriptErrors_NextUrl(Lv2TextCountReservedRow* record,
                                                            int32_t* more);
LV2_API Lv2ScriptErrorDetailRow* ReportScriptErrors_NextQueryCodeHits(
    Lv2ScriptErrorDetailRow* record, int32_t* more);
LV2_API Lv2Currency ReportScriptErrors_Totals(void);

#ifdef __cplusplus
}
#endif

#endif

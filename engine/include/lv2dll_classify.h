/* User agents, browsers, operating systems, search engines, providers and phrases: part of the C interface of libLv2Dll.so. Include lv2dll.h, which includes this file. */
#ifndef LV2DLL_CLASSIFY_H
#define LV2DLL_CLASSIFY_H

#ifdef __cplusplus
extern "C" {
#endif

/* Result records: packed, no padding (see lv2dll_reports.h for the shared conventions). */
#pragma pack(push, 1)
typedef struct Lv2UserAgentCategoryRow {
    BSTR singular;
    BSTR plural;
    int32_t category;
    Lv2Currency visits;
} Lv2UserAgentCategoryRow;

/* User Agent Detail and Unrecognized User Agents. */
typedef struct Lv2UserAgentRow {
    BSTR text;
    int32_t category;
    int32_t brand;
    Lv2Currency visits;
} Lv2UserAgentRow;

typedef struct Lv2BrowserBrandRow {
    BSTR name;
    int32_t brand; /* LV2_BRAND_UNKNOWN for every value outside OTHER to OPERA */
    Lv2Currency visits;
} Lv2BrowserBrandRow;

/* Versions of one brand or all brands, .NET CLR versions, operating-system details/families. */
typedef struct Lv2BrandVersionRow {
    BSTR text;
    Lv2Currency visits;
    int32_t brand;
} Lv2BrandVersionRow;

/* Search Phrases rows and totals; the phrases of an engine or provider (inner rows). */
typedef struct Lv2SearchPhraseRow {
    BSTR phrase;
    Lv2Currency hits;
    int32_t reserved;
} Lv2SearchPhraseRow;

typedef struct Lv2SearchEngineRow {
    BSTR name;
    BSTR home;
    Lv2Currency hits;
    Lv2Currency bad_referrer_hits;
} Lv2SearchEngineRow;

/* Search Providers rows and totals; the engines or providers of a phrase (inner rows). */
typedef struct Lv2SearchNamedRow {
    BSTR name;
    BSTR home;
    Lv2Currency hits;
} Lv2SearchNamedRow;

/* Outer rows of Search Engines/Providers per Phrase and their totals. */
typedef struct Lv2SearchPhraseOuterRow {
    BSTR phrase;
    Lv2Currency hits;
    int32_t count; /* engines or providers of the phrase */
} Lv2SearchPhraseOuterRow;

/* Outer rows of Search Phrases per Engine/Provider and their totals. */
typedef struct Lv2SearchNamedOuterRow {
    BSTR name;
    BSTR home;
    Lv2Currency hits;
    int32_t count; /* phrases of the engine or provider */
} Lv2SearchNamedOuterRow;
#pragma pack(pop)

typedef struct Lv2SearchEngineHandle Lv2SearchEngineHandle; /* opaque, valid until the run ends */

/* User-agent categories (UserAgentTests_Add, report rows). */
enum {
    LV2_CATEGORY_UNKNOWN = 0,
    LV2_CATEGORY_OTHER = 1,
    LV2_CATEGORY_NONE = 2,
    LV2_CATEGORY_BROWSER = 3,
    LV2_CATEGORY_MEDIA_PLAYER = 4,
    LV2_CATEGORY_DOWNLOAD_MANAGER = 5,
    LV2_CATEGORY_SEARCH_ENGINE = 6,
    LV2_CATEGORY_NETWORK_MONITOR = 7,
    LV2_CATEGORY_OFFLINE_READER = 8,
    LV2_CATEGORY_WAP_DEVICE = 9,
    LV2_CATEGORY_WEBDAV_CLIENT = 10,
    LV2_CATEGORY_LINK_CHECKER = 11,
    LV2_CATEGORY_HTML_VALIDATOR = 12,
    LV2_CATEGORY_ANONYMIZER = 13,
    LV2_CATEGORY_UPDATE_CHECKER = 14,
    LV2_CATEGORY_PROGRAMMING_LIBRARY = 15,
    LV2_CATEGORY_RSS_READER = 16,
    LV2_CATEGORY_RSS_AGGREGATOR = 17,
    LV2_CATEGORY_PROXY = 18,
    LV2_CATEGORY_COUNT = 19
};

/* Browser brands (BrowserTests_Add, report rows). */
enum {
    LV2_BRAND_UNKNOWN = 0,
    LV2_BRAND_OTHER = 1,
    LV2_BRAND_MSIE = 2,
    LV2_BRAND_FIREFOX = 3,
    LV2_BRAND_MOZILLA = 4, /* pre-Gecko */
    LV2_BRAND_GECKO = 5,
    LV2_BRAND_KHTML = 6,
    LV2_BRAND_OPERA = 7,
    LV2_BRAND_COUNT = 8
};

/* Lists of ReportBrandVersions_InitResults: one brand's versions (LV2_BRAND_*), or these. */
enum {
    LV2_VERSIONS_ALL_BRANDS = 8,
    LV2_VERSIONS_NET_CLR = 9,
    LV2_VERSIONS_OS_DETAIL = 10,
    LV2_VERSIONS_OS_FAMILY = 11,
    LV2_VERSIONS_COUNT = 12
};

/* How a search engine carries its phrase (SearchEngines_Add). */
enum {
    LV2_SEARCH_BY_QUERY_VARIABLE = 0,
    LV2_SEARCH_BY_WHOLE_PATH = 1,
    LV2_SEARCH_BY_PATH_PART = 2
};

/* ---- User-agent, browser and operating-system tables ------------------------------------------ */
/* Both make the run's user-agent tables on their first call (whatever reports are enabled) and
 * return the new number of tests, 0 when memory runs out. Patterns are kept in lower case. */
LV2_API int32_t UserAgentTests_Add(int32_t category, const char* pattern) LV2_NOEXCEPT;
LV2_API int32_t BrowserTests_Add(int32_t brand, const char* brand_pattern,
                                 const char* version_marker) LV2_NOEXCEPT;
LV2_API int32_t OperatingSystems_Init(void) LV2_NOEXCEPT;
LV2_API int32_t OperatingSystems_Add(const char* substring, const char* family,
                                     const char* detail) LV2_NOEXCEPT;
LV2_API int32_t OperatingSystems_InitDefault(void) LV2_NOEXCEPT;
LV2_API int32_t OperatingSystems_Uninit(void) LV2_NOEXCEPT;

/* ---- User-agent reports (42 to 55) --------------------------------------------------------------- */
LV2_API int32_t ReportUserAgentCategories_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2UserAgentCategoryRow* ReportUserAgentCategories_NextResult(
    Lv2UserAgentCategoryRow* record, int32_t* more) LV2_NOEXCEPT;
LV2_API int32_t ReportUserAgentDetail_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2UserAgentRow* ReportUserAgentDetail_NextResult(Lv2UserAgentRow* record,
                                                          int32_t* more) LV2_NOEXCEPT;
LV2_API int32_t ReportUnrecognizedUserAgents_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2UserAgentRow* ReportUnrecognizedUserAgents_NextResult(Lv2UserAgentRow* record,
                                                                 int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2Currency ReportsUserAgents_TotalVisits(void) LV2_NOEXCEPT;
LV2_API int32_t ReportBrowsersByBrand_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2BrowserBrandRow* ReportBrowsersByBrand_NextResult(Lv2BrowserBrandRow* record,
                                                             int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2Currency ReportBrowsersByBrand_Totals(void) LV2_NOEXCEPT;
/* kind LV2_BRAND_* (one brand) or LV2_VERSIONS_*; any other answers 0. */
LV2_API int32_t ReportBrandVersions_InitResults(int32_t kind) LV2_NOEXCEPT;
LV2_API Lv2BrandVersionRow* ReportBrandVersions_NextResult(Lv2BrandVersionRow* record,
                                                           int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2Currency ReportBrandVersions_Totals(void) LV2_NOEXCEPT;
LV2_API Lv2Currency ReportNetClrSupport_AllBrandsTotals(void) LV2_NOEXCEPT;
LV2_API Lv2Currency ReportNetClrSupport_MsieTotals(void) LV2_NOEXCEPT;

/* ---- Search definitions ---------------------------------------------------------------------------- */
LV2_API int32_t SearchProviders_Add(const char* name, const char* home_page_url) LV2_NOEXCEPT;
/* method LV2_SEARCH_BY_*; path_prefix may be null. */
LV2_API Lv2SearchEngineHandle* SearchEngines_Add(int32_t provider_number, const char* name,
                                                 const char* home_page_url, int32_t method,
                                                 int32_t path_part_index,
                                                 const char* path_prefix) LV2_NOEXCEPT;
LV2_API int32_t SearchEngine_AddHostName(Lv2SearchEngineHandle* engine,
                                         const char* host_name) LV2_NOEXCEPT;
LV2_API int32_t SearchEngine_AddVariableName(Lv2SearchEngineHandle* engine,
                                             const char* variable) LV2_NOEXCEPT;

/* ---- Search reports (31 to 37) ------------------------------------------------------------------- */
/* Every InitResults prepares the lists of all seven once per run; later calls answer 1. */
LV2_API int32_t ReportSearchPhrases_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2SearchPhraseRow* ReportSearchPhrases_NextResult(Lv2SearchPhraseRow* record,
                                                           int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2SearchPhraseRow* ReportSearchPhrases_Totals(Lv2SearchPhraseRow* record) LV2_NOEXCEPT;
LV2_API int32_t ReportSearchEngines_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2SearchEngineRow* ReportSearchEngines_NextResult(Lv2SearchEngineRow* record,
                                                           int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2SearchEngineRow* ReportSearchEngines_Totals(Lv2SearchEngineRow* record) LV2_NOEXCEPT;
LV2_API int32_t ReportSearchProviders_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2SearchNamedRow* ReportSearchProviders_NextResult(Lv2SearchNamedRow* record,
                                                            int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2SearchNamedRow* ReportSearchProviders_Totals(Lv2SearchNamedRow* record) LV2_NOEXCEPT;
LV2_API int32_t ReportSearchEnginesPerPhrase_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2SearchPhraseOuterRow* ReportSearchEnginesPerPhrase_NextPhrase(
    Lv2SearchPhraseOuterRow* record, int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2SearchNamedRow* ReportSearchEnginesPerPhrase_NextEngine(Lv2SearchNamedRow* record,
                                                                   int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2SearchPhraseOuterRow* ReportSearchEnginesPerPhrase_Totals(
    Lv2SearchPhraseOuterRow* record) LV2_NOEXCEPT;
LV2_API int32_t ReportSearchProvidersPerPhrase_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2SearchPhraseOuterRow* ReportSearchProvidersPerPhrase_NextPhrase(
    Lv2SearchPhraseOuterRow* record, int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2SearchNamedRow* ReportSearchProvidersPerPhrase_NextProvider(Lv2SearchNamedRow* record,
                                                                       int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2SearchPhraseOuterRow* ReportSearchProvidersPerPhrase_Totals(
    Lv2SearchPhraseOuterRow* record) LV2_NOEXCEPT;
LV2_API int32_t ReportSearchPhrasesPerEngine_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2SearchNamedOuterRow* ReportSearchPhrasesPerEngine_NextEngine(
    Lv2SearchNamedOuterRow* record, int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2SearchPhraseRow* ReportSearchPhrasesPerEngine_NextPhrase(Lv2SearchPhraseRow* record,
                                                                    int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2SearchNamedOuterRow* ReportSearchPhrasesPerEngine_Totals(Lv2SearchNamedOuterRow* record)
    LV2_NOEXCEPT;
LV2_API int32_t ReportSearchPhrasesPerProvider_InitResults(void) LV2_NOEXCEPT;
LV2_API Lv2SearchNamedOuterRow* ReportSearchPhrasesPerProvider_NextProvider(
    Lv2SearchNamedOuterRow* record, int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2SearchPhraseRow* ReportSearchPhrasesPerProvider_NextPhrase(Lv2SearchPhraseRow* record,
                                                                      int32_t* more) LV2_NOEXCEPT;
LV2_API Lv2SearchNamedOuterRow* ReportSearchPhrasesPerProvider_Totals(
    Lv2SearchNamedOuterRow* record) LV2_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif

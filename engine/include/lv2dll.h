/*
 * Public C interface of the analysis engine libLv2Dll.so.
 *
 * Conventions: integers are 32-bit unless stated; texts going in are 8-bit and NUL-terminated;
 * texts coming out are BSTRs (length-prefixed byte buffers) that the caller releases with
 * Lv2_FreeBstr; counts cross as Currency (int64 value x 10000). Exports answer 1 for success and
 * 0 for failure unless stated. All state is global; call from one thread only.
 *
 * 64-bit widenings (our analyser is the only caller). These travel as int64_t rather than 32-bit:
 *   - time arguments and results of every Lv2Date_* function, and ClfStringToUtc;
 *   - the first/last times of GetLogFileDateRange2 and its file-size argument;
 *   - the file-size argument of SuperLog2_AddLog;
 *   - later: the date fields of the report records and the DNS cache's expiry.
 * Broken-down times (Lv2Tm) keep the runtime's nine 32-bit integers.
 *
 * Exports for releasing texts, hooks, zones and run figures: Lv2_FreeBstr, Lv2_SetReportHook,
 * Lv2_SetDebugOutput, Lv2Date_SetLocalZone, Lv2_GetRunStats, SuperLog2_GetLogSet,
 * SetOption_Int64 (the 64-bit form of SetOption_Long, for the analysis window).
 *
 * The analysis window (LV2_OPT_WINDOW_*) is open at both ends until a caller sets it. Through
 * SetOption_Long, INT32_MIN for the start and INT32_MAX for the end keep that end open, so a
 * 32-bit caller's "no end" does not stop every log set at 2038-01-19.
 */
#ifndef LV2DLL_H
#define LV2DLL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(LV2DLL_BUILDING)
#define LV2_API __attribute__((visibility("default")))
#else
#define LV2_API
#endif

/* No export lets an exception out: each catches whatever its body throws, reports it through
 * the report hook and answers its failure value. */
#ifdef __cplusplus
#define LV2_NOEXCEPT noexcept
#else
#define LV2_NOEXCEPT
#endif

typedef char* BSTR;
typedef int64_t Lv2Currency; /* value x 10000 */

/* Broken-down time: the C runtime's nine integers (month 0-11, year - 1900, Sunday = 0). */
typedef struct Lv2Tm {
    int32_t tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year, tm_wday, tm_yday, tm_isdst;
} Lv2Tm;

/* Daylight flag and standard offset in seconds west of UTC. */
typedef struct TimeZoneContext {
    int32_t daylight;
    int32_t offset_west;
} TimeZoneContext;

typedef struct Lv2TestUdt {
    int16_t a, b, c, d; /* 0, 1, -1, 2 */
    int32_t l;          /* -12345678 */
    double dbl;         /* 100.5 */
    BSTR text_a;        /* "This is StringA!" */
    BSTR text_b;        /* eight-character placeholder */
    int16_t e;          /* 1234 */
} Lv2TestUdt;

typedef struct Lv2LogSet Lv2LogSet; /* opaque */

typedef struct Lv2LogSetStatus {
    BSTR current_path; /* placeholder text when no file is current */
    int32_t state;     /* 0 no files, 1 added, 2 reading, 3 exhausted */
    Lv2Currency bytes_read;
    int32_t zero;
    BSTR current_line; /* "no cur log" when no file is current */
} Lv2LogSetStatus;

typedef struct Lv2PoolNode {
    BSTR text;
    int32_t value;
} Lv2PoolNode;

/* Answers of the exports that succeed or fail (most of them; the others say what they answer). */
enum { LV2_FAILURE = 0, LV2_SUCCESS = 1 };

/* Option ids of SetOption_Long and SetOption_Int64 (defaults as Lv2_InitRun sets them). */
enum {
    LV2_OPT_WINDOW_START = 1,         /* UTC seconds; open until set */
    LV2_OPT_WINDOW_END = 2,           /* UTC seconds; open until set */
    LV2_OPT_RESOLVE_DNS = 3,          /* 1: blocking reverse lookups while visits close (0) */
    LV2_OPT_JOIN_QUERY = 4,           /* 1: URLs keep their query strings (0) */
    LV2_OPT_SLASH_IS_PAGE = 5,        /* 1: a URL ending in "/" is a page (1) */
    LV2_OPT_IGNORE_OTHER_METHODS = 6, /* 1: requests other than GET, HEAD, POST are ignored (0) */
    LV2_OPT_IGNORE_HEAD = 7,          /* 1: HEAD requests are ignored (0) */
    LV2_OPT_POST_IS_SCRIPT = 8,       /* 1: POST requests are scripts (1) */
    LV2_OPT_SPAM_CHECK = 9,           /* 1: visits with a spam referrer are not reported (0) */
    LV2_OPT_DNS_DAYS = 10,            /* lifetime of new DNS cache entries in days */
    LV2_OPT_REDIRECT_MODE = 11,       /* LV2_REDIRECT_* (LV2_REDIRECT_BY_REFERRER) */
    LV2_OPT_REDIRECT_SECONDS = 12,    /* redirect pruning window in seconds, 0 or more (10) */
    LV2_OPT_REDIRECT_HITS = 13,       /* redirect pruning window in hits, 1 or more (3) */
    LV2_OPT_TRIM_DEFAULT_PAGES = 14,  /* 1: default page names are cut from URLs (1) */
    LV2_OPT_VISIT_TIMEOUT = 15,       /* visit time-out in minutes, 0 or more (30) */
    LV2_OPT_THREADS = 16,             /* threads a run reads and parses with, 1 to 8; 1 does it all
                                         on the caller's thread (the cores it may use, at most 8) */
    LV2_OPT_COUNT = 17                /* ids run from 1 to LV2_OPT_COUNT - 1 */
};

/* Redirect pruning modes (LV2_OPT_REDIRECT_MODE). */
enum {
    LV2_REDIRECT_BY_REFERRER = 1, /* a 301/302 hit followed by a hit with its referrer */
    LV2_REDIRECT_NONE = 2,
    LV2_REDIRECT_ALL = 3
};

/* Text option ids of SetOption_String. */
enum {
    LV2_TEXT_OPT_SITE_DOMAIN = 1,     /* lower case; referrers from it are internal */
    LV2_TEXT_OPT_INTERNAL_PREFIX = 2, /* path prefix of the site inside that domain */
    LV2_TEXT_OPT_KEPT = 3             /* stored and never read */
};

/* Content types (FileTypes_Add, SpecialPaths_Add, Parse_GetContentType, report rows). */
enum {
    LV2_CONTENT_OTHER = 1,
    LV2_CONTENT_PAGE = 2,
    LV2_CONTENT_IMAGE = 3,
    LV2_CONTENT_DOWNLOAD = 4,
    LV2_CONTENT_SCRIPT = 5,
    LV2_CONTENT_MEDIA_FILE = 6,
    LV2_CONTENT_SUPPORT_FILE = 7,
    LV2_CONTENT_PRIVATE = 8,
    LV2_CONTENT_WEB_SERVICE = 9,
    LV2_CONTENT_ATTACK = 10,
    LV2_CONTENT_IGNORED = 11 /* makes no hit */
};

/* Request methods as the content-type rules see them (Parse_GetContentType). The log's other
 * methods have numbers of their own from 5 on; an unknown method counts as GET. */
enum { LV2_METHOD_OPTIONS = 1, LV2_METHOD_GET = 2, LV2_METHOD_HEAD = 3, LV2_METHOD_POST = 4 };

/* Tracker kinds of TrackerDefs_Add: a user tracker, or any other number for a session one. */
enum { LV2_TRACKER_USER = 1, LV2_TRACKER_SESSION = 2 };

/* States of a log set (Lv2LogSetStatus.state). */
enum { LV2_SET_EMPTY = 0, LV2_SET_ADDED = 1, LV2_SET_READING = 2, LV2_SET_EXHAUSTED = 3 };

/* Answers of Lv2_PredictMemorySuccess. */
enum { LV2_MEMORY_FITS = 0, LV2_MEMORY_NEEDS_SWAP = 1, LV2_MEMORY_TOO_MUCH = 3 };

/* Answers of Lv2Date_SetTz and Lv2Date_SetLocalZone. */
enum { LV2_ZONE_SET = 0, LV2_ZONE_MISSING_NAME = 1, LV2_ZONE_UNKNOWN = -1 };

/* Kinds of report hook calls. */
enum { LV2_HOOK_FAILURE = 0, LV2_HOOK_DEBUG = 1 };

/* Log layout kinds, indexes of Lv2RunStats.lines_by_layout. */
enum {
    LV2_LAYOUT_UNKNOWN = 0,
    LV2_LAYOUT_WEBSTAR = 1,
    LV2_LAYOUT_W3C_OTHER = 2,
    LV2_LAYOUT_IIS_COMMA = 3,
    LV2_LAYOUT_W3C_IIS = 4,
    LV2_LAYOUT_TAB13 = 5,
    LV2_LAYOUT_TAB6 = 6,
    LV2_LAYOUT_NETSCAPE = 7,
    LV2_LAYOUT_WEBSTAR21 = 9,
    LV2_LAYOUT_NCSA = 10,
    LV2_LAYOUT_SLOTS = 11
};

/* Reasons a line was skipped, indexes of Lv2RunStats.skipped. */
enum {
    LV2_SKIP_EMPTY = 0,
    LV2_SKIP_DIRECTIVE = 1,
    LV2_SKIP_UNKNOWN_LAYOUT = 2,
    LV2_SKIP_NO_URL = 3,
    LV2_SKIP_NO_DATE = 4,
    LV2_SKIP_BAD_DATE = 5,
    LV2_SKIP_WRONG_SERVICE = 6,
    LV2_SKIP_BEFORE_WINDOW = 7,
    LV2_SKIP_AFTER_WINDOW = 8,
    LV2_SKIP_IGNORED = 9,
    LV2_SKIP_TOO_LONG = 10, /* over 64 KiB: its last columns were lost, so it is not read */
    LV2_SKIP_REASONS = 11
};

enum { LV2_STATUS_SLOTS = 600 };

/* The engine's own figures of the current run (Lv2_GetRunStats). LV2_LAYOUT_* index
 * lines_by_layout. */
typedef struct Lv2RunStats {
    int64_t lines_read;
    int64_t lines_truncated; /* over 64 KiB (skipped as LV2_SKIP_TOO_LONG) */
    int64_t read_errors;
    int64_t files_opened;
    int64_t files_failed;
    int64_t skipped[LV2_SKIP_REASONS];
    int64_t lines_by_layout[LV2_LAYOUT_SLOTS];
    int64_t hits;
    int64_t hit_bytes;
    int64_t visitors;
    int64_t visits_closed;
    int64_t visits_reported;
    int64_t hits_reported;
    int64_t bytes_reported;
    int64_t redirects_pruned;
    int64_t first_time;
    int64_t last_time;
    int64_t distinct_urls;
    int64_t distinct_referrers;
    int64_t bytes_analyzed;
    int64_t hits_held_peak; /* the most hits that open visits held at once */
    int64_t read_buffers_peak; /* the most bytes the log sets' read buffers held at once */
    /* Lines whose bytes column was past 2^53 (a broken or hostile line): read as 0 bytes. */
    int64_t bad_bytes;
    /* Hits per status code 100 to 599; slot 0 holds hits without a status or with another. */
    int64_t hits_by_status[LV2_STATUS_SLOTS];
} Lv2RunStats;

/* Report hook: kind LV2_HOOK_FAILURE (caption = failing function) or LV2_HOOK_DEBUG. */
typedef void (*Lv2ReportHook)(int32_t kind, const char* caption, const char* text, void* context);

/* ---- Frame, run lifecycle and options ---------------------------------------------------- */
LV2_API int32_t Lv2_InitRun(void) LV2_NOEXCEPT;
LV2_API int32_t Lv2_UnInitRun(void) LV2_NOEXCEPT;
LV2_API int32_t Lv2_UnInitProgram(void) LV2_NOEXCEPT;
LV2_API int32_t Lv2_InitProgram(void) LV2_NOEXCEPT;
LV2_API int32_t Lv2_InitWebsite(void) LV2_NOEXCEPT;
LV2_API int32_t Lv2_UnInitWebsite(void) LV2_NOEXCEPT;
LV2_API int32_t SetOption_Long(int32_t id, int32_t value) LV2_NOEXCEPT;
/* The window options (LV2_OPT_WINDOW_START, LV2_OPT_WINDOW_END: UTC seconds) take any 64-bit
 * time; INT64_MIN and INT64_MAX leave that end open. Other ids: as SetOption_Long, 0 when the
 * value needs 64 bits. */
LV2_API int32_t SetOption_Int64(int32_t id, int64_t value) LV2_NOEXCEPT;
LV2_API int32_t SetOption_String(int32_t id, const char* text) LV2_NOEXCEPT;
LV2_API int32_t SetDebugFlag(int32_t value) LV2_NOEXCEPT;
LV2_API void* Lv2_Malloc(int32_t size) LV2_NOEXCEPT;
LV2_API void Lv2_Free(void* block) LV2_NOEXCEPT;
LV2_API Lv2Currency Lv2_GetMemoryAsCurrency(Lv2Currency* available_physical,
                                            Lv2Currency* available_virtual,
                                            Lv2Currency* total_virtual) LV2_NOEXCEPT;
LV2_API int32_t Lv2_PredictMemorySuccess(Lv2Currency bytes) LV2_NOEXCEPT;
LV2_API void Lv2_OutputDebugString(const char* text) LV2_NOEXCEPT;
LV2_API int32_t Lv2_IsDebugBuild(void) LV2_NOEXCEPT;
LV2_API BSTR Lv2Dll_GetFileVersionBstr(void) LV2_NOEXCEPT;
LV2_API Lv2Currency Lv2_EchoCurrency(int32_t n) LV2_NOEXCEPT;
LV2_API double Lv2_EchoDouble(double n) LV2_NOEXCEPT;
LV2_API Lv2TestUdt* Lv2_GetTestUdt(Lv2TestUdt* record) LV2_NOEXCEPT;
LV2_API void Lv2_FreeBstr(BSTR text) LV2_NOEXCEPT;
LV2_API void Lv2_SetReportHook(Lv2ReportHook hook, void* context) LV2_NOEXCEPT;
LV2_API void Lv2_SetDebugOutput(int32_t enabled) LV2_NOEXCEPT;
LV2_API int32_t Lv2_GetRunStats(Lv2RunStats* out) LV2_NOEXCEPT;

/* ---- Dictionary utilities ------------------------------------------------------------------ */
LV2_API Lv2PoolNode Pool_GetNode(const void* node) LV2_NOEXCEPT;
LV2_API int32_t Pool_WalkInit(int32_t value) LV2_NOEXCEPT;

/* ---- Dates and time zones ------------------------------------------------------------------ */
LV2_API void TimeZoneContext_Save(TimeZoneContext* context) LV2_NOEXCEPT;
LV2_API int32_t TimeZoneContext_Use(int32_t daylight, int32_t offset_west) LV2_NOEXCEPT;
LV2_API void TimeZoneContext_UseUtc(void) LV2_NOEXCEPT;
LV2_API int32_t TimeZoneContext_UseLocal(void) LV2_NOEXCEPT;
/* Zone names: names of the system zone database ("Europe/Berlin", "PST8PDT", a zone file's
 * path), or "GMT" with the offset west of UTC and "DST" for daylight saving time by the United
 * States rules ("GMT+05:00DST", "GMT-05:30"). Other forms of TZ are refused. Zones are read from
 * the database; the engine never sets TZ or calls tzset, except in Lv2Date_SetTz, whose job is to
 * set TZ for the process. Answers LV2_ZONE_*: -1 also when the environment cannot be changed. */
LV2_API int32_t Lv2Date_SetTz(const char* zone) LV2_NOEXCEPT;
/* Makes the zone the engine's local zone (the one log dates in local time and local breakdowns
 * use); it starts as the zone TZ named when the engine first needed one, or the system zone.
 * Answers LV2_ZONE_*. */
LV2_API int32_t Lv2Date_SetLocalZone(const char* zone) LV2_NOEXCEPT;
LV2_API void Lv2Date_tzset(void) LV2_NOEXCEPT;
LV2_API void Lv2Date_DebugTz(void) LV2_NOEXCEPT;
LV2_API int64_t Lv2Date_time(void) LV2_NOEXCEPT;
LV2_API int32_t Lv2Date_gmtime(int64_t time, Lv2Tm* out) LV2_NOEXCEPT;
LV2_API int32_t Lv2Date_localtime(int64_t time, Lv2Tm* out) LV2_NOEXCEPT;
LV2_API int64_t Lv2Date_mktime(Lv2Tm* tm) LV2_NOEXCEPT;
LV2_API int64_t Lv2Date_UtcStringToUtc(const char* text) LV2_NOEXCEPT;
LV2_API int64_t Lv2Date_LocalStringToUtc(const char* text) LV2_NOEXCEPT;
LV2_API int32_t ClfStringToLocalSecondsBehind(const char* text) LV2_NOEXCEPT;
LV2_API int64_t ClfStringToUtc(const char* text) LV2_NOEXCEPT;

/* ---- Log sets and the merged reader --------------------------------------------------------- */
LV2_API int32_t SuperLog2_Init(void) LV2_NOEXCEPT;
LV2_API int32_t SuperLog2_SetLogSetsCount(int32_t count) LV2_NOEXCEPT;
LV2_API int32_t SuperLog2_AddLog(int32_t set_index, const char* full_path, int64_t file_size,
                                 int32_t first_time, int32_t last_time) LV2_NOEXCEPT;
LV2_API Lv2LogSet* SuperLog2_GetLogSet(int32_t set_index) LV2_NOEXCEPT;
LV2_API int32_t SuperLog2_OpenNextLog(Lv2LogSet* set) LV2_NOEXCEPT;
LV2_API void SuperLog2_CloseLog(Lv2LogSet* set) LV2_NOEXCEPT;
LV2_API int32_t SuperLog2_ProcessSomeLines(int32_t count) LV2_NOEXCEPT;
LV2_API Lv2Currency SuperLog2_GetBytesAnalyzed(void) LV2_NOEXCEPT;
LV2_API int32_t SuperLog2_GetStatus(void) LV2_NOEXCEPT;
LV2_API Lv2LogSet* LogSet_New(void) LV2_NOEXCEPT;
LV2_API void LogSet_Free(Lv2LogSet* set) LV2_NOEXCEPT;
LV2_API Lv2LogSetStatus* LogSet_GetStatus(Lv2LogSetStatus* record, Lv2LogSet* set) LV2_NOEXCEPT;
LV2_API void SuperLog2_DebugKnownFormat(void) LV2_NOEXCEPT;
LV2_API void SuperLog2_DebugSummaryList(Lv2LogSet* set) LV2_NOEXCEPT;

/* ---- Dating a log file -------------------------------------------------------------------------- */
/* zone: accepted and not used (dates follow the same rules as the analysis). */
LV2_API int32_t GetLogFileDateRange2(const char* path, int64_t file_size, int64_t* first,
                                     int64_t* last, const char* zone) LV2_NOEXCEPT;
LV2_API int32_t CountCommasSpacesAndTabs(const char* line, int32_t* commas, int32_t* spaces,
                                         int32_t* tabs) LV2_NOEXCEPT;

/* ---- Site lists and content classification ------------------------------------------------------ */
LV2_API int32_t FileTypes_Init(void) LV2_NOEXCEPT;
LV2_API int32_t FileTypes_Add(const char* pattern, int32_t content_type,
                              int32_t can_be_script) LV2_NOEXCEPT;
LV2_API int32_t SpecialPaths_Init(void) LV2_NOEXCEPT;
LV2_API int32_t SpecialPaths_Add(const char* pattern, int32_t content_type) LV2_NOEXCEPT;
LV2_API int32_t DefaultPageNames_Add(const char* name) LV2_NOEXCEPT;
LV2_API int32_t DefaultPageNames_Free(void) LV2_NOEXCEPT;
LV2_API int32_t TrackerDefs_Add(const char* name, int32_t kind) LV2_NOEXCEPT;
LV2_API int32_t Parse_GetContentType(const char* url, int32_t method) LV2_NOEXCEPT;
LV2_API int32_t ReferrerIsInternal(const char* referrer, const char* domain, int32_t domain_length,
                                   const char* prefix, int32_t prefix_length) LV2_NOEXCEPT;

/* ---- Pattern and host matching ------------------------------------------------------------------- */
LV2_API int32_t lv_cmp_hostnames(const char* domain, const char* host) LV2_NOEXCEPT;

/* ---- Visitors and visits ------------------------------------------------------------------------- */
LV2_API int32_t Visitors_ExpireAll(void) LV2_NOEXCEPT;
LV2_API int32_t Visitors_FreeAll(void) LV2_NOEXCEPT;
LV2_API int32_t Visitor_DebugList(int32_t ignored) LV2_NOEXCEPT;

/* ---- Template library loader -------------------------------------------------------------------- */
/* Loads libLv2Res.so from exactly this path and binds its four functions; the handle, or 0.
 * A second call releases the library loaded by the first. */
LV2_API intptr_t Lv2Res_Init(const char* full_path) LV2_NOEXCEPT;
/* Forwarders: 0 (or null) when no library is loaded or the function is missing. */
LV2_API BSTR Lv2Res_GetRcData(const char* name) LV2_NOEXCEPT;
LV2_API int32_t Lv2Res_SaveRcDataToDisk(const char* name, const char* file_path) LV2_NOEXCEPT;
LV2_API BSTR Lv2Res_GetFileVersionBstr(void) LV2_NOEXCEPT;
/* Releases the library: 1 when released, 0 when none was loaded or the release failed. */
LV2_API int32_t Lv2Res_UnInit(void) LV2_NOEXCEPT;

#ifdef __cplusplus
}
#endif

/* The report, classification, filter and cache families. */
#include "lv2dll_reports.h"
#include "lv2dll_classify.h"
#include "lv2dll_filters.h"
#include "lv2dll_caches.h"

#endif /* LV2DLL_H */

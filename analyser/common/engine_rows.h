// The records the engine's functions fill, as the analyser sees them: texts already decoded
// (TextCodec::BytesToText), counts as Currency (value x 10000), times as engine times (seconds
// since 1970-01-01 00:00:00 UTC). The engine's reserved fields are left out. The report rows and
// the spam-cache entry are made from the engine's field lists (engine/include/lv2dll_rows.def),
// one row per record, with the record's fields in its order; the public headers
// (engine/include/lv2dll_*.h) say what the fields mean. The others gather an export's
// out-parameters.
#pragma once

#include <cstdint>
#include <string>

#include "lv2dll_rows.def"

using EngineTime = std::int64_t;  // seconds since 1970-01-01 00:00:00 UTC
using Currency = std::int64_t;    // value x 10000

// The C runtime's broken-down time: month 0-11, years since 1900, Sunday = 0.
struct BrokenDownTime {
    std::int32_t tm_sec = 0;
    std::int32_t tm_min = 0;
    std::int32_t tm_hour = 0;
    std::int32_t tm_mday = 0;
    std::int32_t tm_mon = 0;
    std::int32_t tm_year = 0;
    std::int32_t tm_wday = 0;
    std::int32_t tm_yday = 0;
    std::int32_t tm_isdst = 0;
};

struct MemoryFigures {
    Currency available_physical = 0;
    Currency available_virtual = 0;
    Currency total_virtual = 0;
};

struct LogFileDateRange {
    std::int32_t result = 0;
    EngineTime first = 0;
    EngineTime last = 0;
};

// The lines of the current run as the engine read them (Lv2_GetRunStats): the lines read, the
// hits they made, and the data lines passed over, by why. Empty lines, directives, comments and
// requests for the site's ignored paths are not among them: they are no fault of the log.
struct RunLineFigures {
    std::int32_t result = 0;
    std::int64_t lines_read = 0;
    std::int64_t hits = 0;
    std::int64_t unknown_layout = 0;  // no layout recognised for the line
    std::int64_t no_url = 0;
    std::int64_t no_date = 0;
    std::int64_t bad_date = 0;        // a date column that could not be read
    std::int64_t other_service = 0;   // another service of the server (IIS native layout)
    std::int64_t outside_window = 0;  // before or after the run's dates
    std::int64_t too_long = 0;        // over 64 KiB
};

struct SeparatorCounts {
    std::int32_t result = 0;
    std::int32_t commas = 0;
    std::int32_t spaces = 0;
    std::int32_t tabs = 0;
};

struct BandwidthPair {
    Currency received = 0;
    Currency sent = 0;
};
struct VisitDurationResult {
    Currency visits = 0;
    Currency page_views = 0;
};
struct DayVisitsResult {
    Currency hits = 0;
    Currency visits = 0;
    Currency visitors = 0;
};

// ---- Rows made from the engine's records ------------------------------------------------------

// R(Record, Row): the analyser's Row is made from the engine's Record, field for field (a path
// pattern of "" in a SpamCacheEntry means any path; a date is the day's local midnight).
// clang-format off
#define LV_ENGINE_ROWS(R) \
    R(Lv2TopContentRow, TopContentRow) \
    R(Lv2TopScriptsRow, TopScriptsRow) \
    R(Lv2EntryExitRow, EntryExitRow) \
    R(Lv2ViewingTimeRow, ViewingTimeRow) \
    R(Lv2PathRow, PathRow) \
    R(Lv2TimeTripleRow, TimeTripleRow) \
    R(Lv2TotalsByDayRow, TotalsByDayRow) \
    R(Lv2VisitsPerDayRow, VisitsPerDayRow) \
    R(Lv2BandwidthByDayRow, BandwidthByDayRow) \
    R(Lv2BandwidthByContentTypeRow, BandwidthByContentTypeRow) \
    R(Lv2ReferrerRow, ReferrerRow) \
    R(Lv2ParasiteRow, ParasiteRow) \
    R(Lv2HostRow, HostRow) \
    R(Lv2ReservedTextCountRow, TextCountRow) \
    R(Lv2BadReferrerEngineRow, BadReferrerEngineRow) \
    R(Lv2ErrorCodeRow, ErrorCodeRow) \
    R(Lv2ScriptErrorDetailRow, ScriptErrorDetailRow) \
    R(Lv2UserAgentCategoryRow, UserAgentCategoryRow) \
    R(Lv2UserAgentRow, UserAgentRow) \
    R(Lv2BrowserBrandRow, BrowserBrandRow) \
    R(Lv2BrandVersionRow, BrandVersionRow) \
    R(Lv2SearchPhraseRow, SearchPhraseRow) \
    R(Lv2SearchEngineRow, SearchEngineRow) \
    R(Lv2SearchNamedRow, SearchNamedRow) \
    R(Lv2SearchPhraseOuterRow, SearchPhraseOuterRow) \
    R(Lv2SearchNamedOuterRow, SearchNamedOuterRow) \
    R(SpamCacheEntryRecord, SpamCacheEntry)
// clang-format on
// A(Record, Row): a record whose fields are those of a row made from another record.
#define LV_ENGINE_ROW_ALIASES(A) A(Lv2TextCountReservedRow, TextCountRow)

#define LV_ROW_MEMBER_TEXT(field) std::string field;
#define LV_ROW_MEMBER_COUNT(field) Currency field = 0;
#define LV_ROW_MEMBER_NUMBER(field) std::int32_t field = 0;
#define LV_ROW_MEMBER_TIME(field) EngineTime field = 0;
#define LV_ROW_MEMBER_RESERVED(field)
#define LV_ROW_MEMBER(field, kind) LV_ROW_MEMBER_##kind(field)
#define LV_DECLARE_ROW(Record, Row)        \
    struct Record;                         \
    struct Row {                           \
        LV2_FIELDS_##Record(LV_ROW_MEMBER) \
    };
#define LV_DECLARE_RECORD(Record, Row) struct Record;
LV_ENGINE_ROWS(LV_DECLARE_ROW)
LV_ENGINE_ROW_ALIASES(LV_DECLARE_RECORD)
#undef LV_DECLARE_ROW
#undef LV_DECLARE_RECORD

// The analyser's row of an engine record: EngineRow<Lv2TopContentRow> is TopContentRow.
template <typename Record>
struct EngineRowOf;
#define LV_ROW_OF(Record, Row)   \
    template <>                  \
    struct EngineRowOf<Record> { \
        using type = Row;        \
    };
LV_ENGINE_ROWS(LV_ROW_OF)
LV_ENGINE_ROW_ALIASES(LV_ROW_OF)
#undef LV_ROW_OF
template <typename Record>
using EngineRow = typename EngineRowOf<Record>::type;

// The report writers' small helpers of LvUtils that need neither the open web site nor Qt: the
// date form of the documents and its reading back for chart labels, the number of chart points,
// times as HH:MM:SS, and the top pages the Top Page Views report hands to the Summary Data
// report within a run.
//
// Dates are written in the general date form of the product's home market, month first:
// "7/31/2006", and "8/1/2006 9:15:02 AM" for a time of day (no time at exactly midnight). Charts
// read them back only through ParseGeneralDate, which never throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/common/engine_rows.h"
#include "analyser/common/lv_date.h"

namespace LvUtils {

[[nodiscard]] std::string FormatGeneralDate(const LvDate::Date& date);
[[nodiscard]] std::string FormatGeneralDateTime(const LvDate::DateTime& when);
// A date text as FormatGeneralDate writes it (or any form LvDate::ParseDateText reads);
// nullopt for anything else.
[[nodiscard]] std::optional<LvDate::Date> ParseGeneralDate(std::string_view text);
// The label of a day point: "m/d" of a written date ("7/31"); "" when the text is not a date.
[[nodiscard]] std::string ChartDayLabel(std::string_view date_text);
// The date text (FormatGeneralDate) of a day the engine hands over as the engine time of its
// local midnight: the local time taken to the nearest whole day, so that a midnight that a
// daylight-saving change moved still names its own day.
[[nodiscard]] std::string FormatEngineDay(EngineTime day_start);

// min(rows, maximum) for limit -1, else min(limit, rows, maximum).
[[nodiscard]] long ChartPointCount(long limit, long rows, long maximum);
// "HH:MM:SS" of a Currency number of seconds (hours at least two digits).
[[nodiscard]] std::string FormatSecondsHms(std::int64_t seconds_currency);

// One row of the Top Page Views report as the summary report lists it.
struct KeptTopPage {
    std::int64_t index = 0;
    Currency page_views = 0;
    Currency visits = 0;
    Currency bytes = 0;
    std::string url;    // the Raw text
    std::string split;  // the Split text as the Top Page Views report wrote it
};
// The most rows kept.
inline constexpr std::size_t kKeptTopPages = 10;
// Keeps the first kKeptTopPages of pages for the summary report, replacing what was kept.
void KeepTopPagesForSummary(std::vector<KeptTopPage> pages);
// The kept rows, handed over once: nothing is kept afterwards (empty when nothing was kept).
[[nodiscard]] std::vector<KeptTopPage> TakeSavedTopPages();
// Forgets the kept rows; every run begins so, so a summary never lists another run's pages.
void ClearSavedTopPages();
[[nodiscard]] bool HasSavedTopPages();

}  // namespace LvUtils

// DateText: the date form of the analysis documents and its reading back for chart labels, and
// times as HH:MM:SS.
//
// Dates are written in the general date form of the product's home market, month first:
// "7/31/2006", and "8/1/2006 9:15:02 AM" for a time of day (no time at exactly midnight). Charts
// read them back only through ParseGeneralDate, which never throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "analyser/common/engine_rows.h"
#include "analyser/common/lv_date.h"

class IEngine;

namespace DateText {

[[nodiscard]] std::string FormatGeneralDate(const LvDate::Date& date);
[[nodiscard]] std::string FormatGeneralDateTime(const LvDate::DateTime& when);
// A date text as FormatGeneralDate writes it (or any form LvDate::ParseDateText reads);
// nullopt for anything else.
[[nodiscard]] std::optional<LvDate::Date> ParseGeneralDate(std::string_view text);
// The label of a day point: "m/d" of a written date ("7/31"); "" when the text is not a date.
[[nodiscard]] std::string ChartDayLabel(std::string_view date_text);
// The date text (FormatGeneralDate) of a day the engine hands over as the engine time of its
// local midnight: the local time taken to the nearest whole day, so that a midnight that a
// daylight-saving change moved still names its own day. The engine's zone decides the local time.
[[nodiscard]] std::string FormatEngineDay(IEngine& engine, EngineTime day_start);

// "HH:MM:SS" of a Currency number of seconds (hours at least two digits).
[[nodiscard]] std::string FormatSecondsHms(std::int64_t seconds_currency);

}  // namespace DateText

// Dates and date-times of the analyser, and the reading of date texts.
//
// A Date is a calendar day; a DateTime a wall-clock time without a zone (what the user sees).
// Date texts are read in two forms: ISO 8601 ("2007-02-15", "2007-02-15T14:05:09", a blank in
// place of the T, seconds optional, a trailing "Z" ignored) and the regional form of the
// product's home market, month first ("2/15/2007", "2/15/2007 2:05:09 PM", 24-hour times, two-digit
// years 00-29 as 20xx and 30-99 as 19xx). The analyser writes dates in ISO form.
//
// "Today" can be fixed for tests (SetTodayForTesting); everything that depends on the current
// day asks Today().
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace LvDate {

using Date = std::chrono::year_month_day;
using DateTime = std::chrono::local_seconds;

// The date built from year, month and day with overflow carried both ways: month 0 is December
// of the year before, month 13 January of the next, day 0 the last day of the month before.
[[nodiscard]] Date MakeDate(int year, int month, int day);

[[nodiscard]] int YearOf(const Date& date);
[[nodiscard]] int MonthOf(const Date& date);
[[nodiscard]] int DayOf(const Date& date);
// Day of the week with Sunday = 1 and Saturday = 7.
[[nodiscard]] int WeekdayOf(const Date& date);
[[nodiscard]] Date AddDays(const Date& date, int days);

[[nodiscard]] DateTime AtMidnight(const Date& date);
[[nodiscard]] Date DateOf(const DateTime& when);

// A date text in either accepted form; nullopt when it is neither.
[[nodiscard]] std::optional<DateTime> ParseDateText(std::string_view text);

// "YYYY-MM-DD"; FormatIsoDateTime: "YYYY-MM-DDTHH:MM:SS".
[[nodiscard]] std::string FormatIsoDate(const Date& date);
[[nodiscard]] std::string FormatIsoDateTime(const DateTime& when);

// The current local date and time; Today() honours SetTodayForTesting.
[[nodiscard]] Date Today();
[[nodiscard]] DateTime Now();
// Fixes Today() to a day (nullopt returns to the clock).
void SetTodayForTesting(std::optional<Date> day);

}  // namespace LvDate

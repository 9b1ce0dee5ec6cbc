/*
 * Turns dates, times of day and durations into text, and reads date text back for chart labels.
 * The date forms build on FormatGeneralDate, so they share one month-first layout without leading
 * zeros, while ChartDayLabel relies on ParseGeneralDate to reject text that is no date.
 */
#include "analyser/reports/date_text.h"

#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "analyser/reports/engine_dates.h"

namespace DateText {

std::string FormatGeneralDate(const LvDate::Date& date) {
    return fmt::format("{}/{}/{}", LvDate::MonthOf(date), LvDate::DayOf(date),
                       LvDate::YearOf(date));
}

std::string FormatGeneralDateTime(const LvDate::DateTime& when) {
    const LvDate::Date day = LvDate::DateOf(when);
    const auto seconds = (when - LvDate::AtMidnight(day)).count();
    if (seconds == 0) return FormatGeneralDate(day);
    const long hour = static_cast<long>(seconds / 3600);
    const long minute = static_cast<long>(seconds / 60 % 60);
    const long second = static_cast<long>(seconds % 60);
    // Hours 0 and 12 both show as 12: five past midnight reads 12:05:00 AM, and hour 13 reads as 1
    // with PM.
    const long hour12 = hour % 12 == 0 ? 12 : hour % 12;
    return fmt::format("{} {}:{:02}:{:02} {}", FormatGeneralDate(day), hour12, minute, second,
                       hour < 12 ? "AM" : "PM");
}

std::optional<LvDate::Date> ParseGeneralDate(std::string_view text) {
    const std::optional<LvDate::DateTime> when = LvDate::ParseDateText(text);
    if (!when) return std::nullopt;
    return LvDate::DateOf(*when);
}

std::string ChartDayLabel(std::string_view date_text) {
    const std::optional<LvDate::Date> day = ParseGeneralDate(date_text);
    if (!day) return {};
    return fmt::format("{}/{}", LvDate::MonthOf(*day), LvDate::DayOf(*day));
}

std::string FormatEngineDay(IEngine& engine, EngineTime day_start) {
    using namespace std::chrono_literals;
    const LvDate::DateTime local = EngineBinding::TimeToLocalDate(engine, day_start);
    // Adding half a day before cutting off the time rounds to the nearest day: 23:00 on the 30th
    // becomes 11:00 on the 31st, while 01:00 on the 31st becomes 13:00 and stays there.
    return FormatGeneralDate(LvDate::DateOf(local + 12h));
}

std::string FormatSecondsHms(std::int64_t seconds_currency) {
    // Whole seconds first (halves to even), so 59.6 s reads 00:01:00 and never 00:00:00.
    const std::int64_t total =
        static_cast<std::int64_t>(std::nearbyint(static_cast<double>(seconds_currency) / 10000.0));
    // A Currency value counts ten-thousandths, so 36615000 is 3661.5 s, rounds to 3662 and reads
    // 01:01:02. Hours do not wrap at 24: 90000 s reads 25:00:00.
    return fmt::format("{:02}:{:02}:{:02}", total / 3600, total / 60 % 60, total % 60);
}

}  // namespace DateText

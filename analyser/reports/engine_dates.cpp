/*
 * Converts between local wall-clock times and engine times by asking the engine, which holds the
 * zone rules. Going out, a local time is written as text for the engine to read; coming back, the
 * engine fills a broken-down time and TmToDate builds the date from it. The forms without an
 * engine look up Engine::Current at each call.
 */
#include "analyser/reports/engine_dates.h"

#include <fmt/format.h>

#include <chrono>

#include "analyser/common/i_engine.h"

namespace EngineBinding {

EngineTime LocalDateToUtc(const LvDate::DateTime& local) {
    return LocalDateToUtc(Engine::Current(), local);
}

EngineTime LocalDateToUtc(IEngine& engine, const LvDate::DateTime& local) {
    const LvDate::Date day = LvDate::DateOf(local);
    const auto seconds = (local - LvDate::AtMidnight(day)).count();
    const std::string text = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", LvDate::YearOf(day),
                                         LvDate::MonthOf(day), LvDate::DayOf(day), seconds / 3600,
                                         seconds / 60 % 60, seconds % 60);
    return engine.Lv2Date_LocalStringToUtc(text);
}

LvDate::DateTime TmToDate(const BrokenDownTime& tm) {
    // tm_year counts from 1900 and tm_mon from 0, so 106, 6 and 13 give 2006-07-13.
    const LvDate::Date day = LvDate::MakeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return LvDate::AtMidnight(day) +
           std::chrono::seconds(static_cast<std::int64_t>(tm.tm_hour) * 3600 +
                                static_cast<std::int64_t>(tm.tm_min) * 60 + tm.tm_sec);
}

LvDate::DateTime TimeToZoneDate(EngineTime time) {
    return TimeToLocalDate(Engine::Current(), time);
}

LvDate::DateTime TimeToLocalDate(EngineTime time) {
    return TimeToZoneDate(time);
}

LvDate::DateTime TimeToLocalDate(IEngine& engine, EngineTime time) {
    BrokenDownTime tm;
    (void)engine.Lv2Date_localtime(time, tm);
    return TmToDate(tm);
}

std::string FormatTimeInZone(EngineTime time) {
    const LvDate::DateTime when = TimeToZoneDate(time);
    const LvDate::Date day = LvDate::DateOf(when);
    const auto seconds = (when - LvDate::AtMidnight(day)).count();
    const auto hour = seconds / 3600;
    // Hours 0 and 12 both show as 12, told apart by AM and PM; 50709 seconds after midnight is
    // hour 14, shown as 02:05:09 PM.
    const auto hour12 = hour % 12 == 0 ? 12 : hour % 12;
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02} {}", LvDate::YearOf(day),
                       LvDate::MonthOf(day), LvDate::DayOf(day), hour12, seconds / 60 % 60,
                       seconds % 60, hour < 12 ? "AM" : "PM");
}

}  // namespace EngineBinding

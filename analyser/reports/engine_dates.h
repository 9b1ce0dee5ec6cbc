// EngineBinding's dates: local dates and engine times converted in the engine's local zone, which
// the program sets when it binds the engine (engine_binding.h: SetLocalZone): the machine's zone
// as the system zone database names it (TimeZones::CurrentZone().RuntimeTz, from QTimeZone);
// tests set one of their own. The forms without an engine ask the program's (Engine::Current);
// a run passes its own.
#pragma once

#include <string>

#include "analyser/common/engine_rows.h"
#include "analyser/common/lv_date.h"

class IEngine;

namespace EngineBinding {

// A local wall-clock time as an engine time, daylight saving decided by the engine's zone rules.
[[nodiscard]] EngineTime LocalDateToUtc(const LvDate::DateTime& local);
[[nodiscard]] inline EngineTime DateToUtc(const LvDate::DateTime& local) {
    return LocalDateToUtc(local);
}
[[nodiscard]] EngineTime LocalDateToUtc(IEngine& engine, const LvDate::DateTime& local);
// An engine time as the local wall-clock time.
[[nodiscard]] LvDate::DateTime TimeToLocalDate(EngineTime time);
[[nodiscard]] LvDate::DateTime TimeToLocalDate(IEngine& engine, EngineTime time);
[[nodiscard]] LvDate::DateTime TmToDate(const BrokenDownTime& tm);
[[nodiscard]] LvDate::DateTime TimeToZoneDate(EngineTime time);
// "2006-07-13 02:05:09 PM": the local time on the 12-hour clock with AM or PM.
[[nodiscard]] std::string FormatTimeInZone(EngineTime time);

}  // namespace EngineBinding

// TimeZones: the time zones the machine knows, from the system zone database (QTimeZone), each
// named by its standard offset from GMT ("GMT-05:00DST", "GMT+05:30"), and the machine's current
// zone. The current zone's RuntimeTz is what the engine's time-zone setting receives: the zone's
// IANA name ("America/New_York"), which the engine accepts. Names of zones the machine does not
// list (read from old log sets) keep the runtime form with the sign inverted ("GMT+05:00DST").
//
// Offsets: BiasMinutes is UTC minus local standard time (west of GMT positive: 300 for GMT-5),
// taken at the current date, so a zone that changed its offset in the past shows today's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TimeZoneEntry {
    std::int16_t Index = 0;  // its position in Zones() (from 1)
    std::string Name;        // "GMT" + offset + "DST" when it observes daylight saving time
    std::string RuntimeTz;   // the IANA name; for added entries RuntimeTzName(Name)
    std::int32_t BiasMinutes = 0;
    std::int32_t BiasSeconds = 0;
    bool HasDst = false;
    std::string StandardName;  // e.g. "EST"
    std::string DaylightName;  // e.g. "EDT"; "" without daylight saving time
    std::string DisplayName;   // "(GMT-05:00) America/New_York"
};

namespace TimeZones {

// Loads the list and the current zone once; later calls do nothing after a successful load. An
// empty zone database shows "Could not open time zones in the registry"-style message once and
// leaves the list empty, to be tried again on the next call.
void Init();
// The entries, ordered by offset from west to east, then by IANA name.
[[nodiscard]] const std::vector<TimeZoneEntry>& Zones();
// The machine's current zone (filled after a successful Init).
[[nodiscard]] const TimeZoneEntry& CurrentZone();
[[nodiscard]] bool Loaded();
// Sets CurrentZone from the system zone (QTimeZone::systemTimeZone), matched by name and display
// name, added when the machine does not list it.
void LoadCurrentZone();
// Index of the entry with this name and display name; else of the first with this name; else 0,
// or (with add) the index of a new "Unknown time zone" entry for it. 0 for an empty name.
std::int16_t FindOrAddZone(std::string_view name, std::string_view display_name, bool add);

// "GMT" + FormatOffset(bias) + "DST" when daylight is not 0.
[[nodiscard]] std::string ZoneName(std::int32_t bias_minutes, std::int32_t daylight);
// "+00:00" for 0; "-05:00" for 300; "+05:30" for -330.
[[nodiscard]] std::string FormatOffset(std::int32_t bias_minutes);
// The bias of a zone name: "GMT-05:00DST" -> 300, "GMT+05:30" -> -330; 0 when unreadable.
[[nodiscard]] std::int32_t ParseOffset(std::string_view zone_name);
// The name with the sign after "GMT" inverted (names of at least 5 characters).
[[nodiscard]] std::string RuntimeTzName(std::string_view zone_name);

// The entry of one IANA zone at the given moment (seconds since 1970); for tests and Init.
[[nodiscard]] TimeZoneEntry EntryForZone(std::string_view iana_id, std::int64_t at_utc_seconds);

// Empties the list and the loaded flag (tests).
void ResetForTesting();

}  // namespace TimeZones

/*
 * Builds one list of time zones for the whole process from Qt's zone database and keeps a copy of
 * the entry that is the machine's current zone. Init turns zone ids into entries with
 * EntryForZone, sorts them, numbers them through Append and then lets LoadCurrentZone choose the
 * current one. FindOrAddZone searches the same list and can extend it with a name the database did
 * not give, deriving the fields from the text alone. An entry's Index is its position plus one, so
 * the list may only grow at its end once indexes have been handed out. Init should run before
 * FindOrAddZone, because a first load starts by clearing the list.
 */
#include "analyser/common/time_zones/time_zones.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "analyser/common/text_codec.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"

namespace TimeZones {

namespace {

struct State {
    std::vector<TimeZoneEntry> zones;
    // A copy rather than a reference into zones, so it stays usable when Append makes the vector
    // reallocate.
    TimeZoneEntry current;
    bool loaded = false;
};

State& TheState() {
    static State state;
    return state;
}

std::string ToStd(const QString& text) {
    return text.toUtf8().toStdString();
}

// Daylight saving time is observed when some day of the year around the moment is in daylight
// time (hasDaylightTime alone also answers true for zones that gave it up long ago).
bool ObservesDst(const QTimeZone& zone, const QDateTime& at) {
    if (!zone.hasDaylightTime()) return false;
    // Probes noon UTC in twelve successive months, from six months before the moment to five after
    // it, so a moment in winter still finds the daylight time of the summer before.
    const QDate start = at.date().addMonths(-6);
    for (int month = 0; month < 12; ++month) {
        const QDateTime probe(start.addMonths(month), QTime(12, 0), Qt::UTC);
        if (zone.isDaylightTime(probe)) return true;
    }
    return false;
}

// Zones worth listing: "Area/City" names and UTC; the legacy aliases ("EST5EDT", "US/Eastern",
// "Etc/GMT+5") are left out.
bool IsListed(const QByteArray& id) {
    // Needs its own test, since the id has no slash and the next line would reject it.
    if (id == "UTC") return true;
    if (!id.contains('/') || id.startsWith("Etc/") || id.startsWith("SystemV/")) return false;
    static const char* const kLegacyAreas[] = {"US/", "Canada/", "Mexico/", "Brazil/", "Chile/"};
    for (const char* area : kLegacyAreas)
        if (id.startsWith(area)) return false;
    return true;
}

std::int16_t Append(TimeZoneEntry entry) {
    auto& zones = TheState().zones;
    // The index is taken before the push, so the first entry gets 1; 0 stays free to mean "not
    // found" in FindOrAddZone.
    entry.Index = static_cast<std::int16_t>(zones.size() + 1);
    zones.push_back(std::move(entry));
    return zones.back().Index;
}

}  // namespace

TimeZoneEntry EntryForZone(std::string_view iana_id, std::int64_t at_utc_seconds) {
    TimeZoneEntry entry;
    const QTimeZone zone(QByteArray(iana_id.data(), static_cast<qsizetype>(iana_id.size())));
    // An unknown id gives a default entry. Its empty RuntimeTz is the failure sign that Init and
    // LoadCurrentZone test for.
    if (!zone.isValid()) return entry;
    const QDateTime at = QDateTime::fromSecsSinceEpoch(at_utc_seconds, Qt::UTC);
    // Qt counts seconds east of UTC, the bias counts minutes west, hence the minus: -18000 for New
    // York becomes 300, and 19800 for India becomes -330.
    entry.BiasMinutes = -zone.standardTimeOffset(at) / 60;
    entry.BiasSeconds = entry.BiasMinutes * 60;
    entry.HasDst = ObservesDst(zone, at);
    entry.Name = ZoneName(entry.BiasMinutes, entry.HasDst ? 1 : 0);
    entry.RuntimeTz = std::string(iana_id);
    entry.StandardName = ToStd(zone.displayName(QTimeZone::StandardTime, QTimeZone::ShortName));
    if (entry.HasDst)
        entry.DaylightName = ToStd(zone.displayName(QTimeZone::DaylightTime, QTimeZone::ShortName));
    entry.DisplayName = "(GMT" + FormatOffset(entry.BiasMinutes) + ") " + std::string(iana_id);
    return entry;
}

void Init() {
    State& state = TheState();
    if (state.loaded) return;
    state.zones.clear();
    // Read once so that every entry is computed for the same moment.
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    std::vector<TimeZoneEntry> found;
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) {
        if (!IsListed(id)) continue;
        TimeZoneEntry entry = EntryForZone(id.toStdString(), now);
        if (!entry.RuntimeTz.empty()) found.push_back(std::move(entry));
    }
    if (found.empty()) {
        UiHooks::MessageBox("Could not open time zones in the system zone database", MsgButtons::Ok,
                            MsgIcon::None);
        // loaded stays false here, which is what lets a later call try again.
        return;
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        // The larger bias sorts first because it lies further west: 300 (GMT-05:00) comes before
        // -330 (GMT+05:30).
        if (a.BiasMinutes != b.BiasMinutes) return a.BiasMinutes > b.BiasMinutes;
        return a.RuntimeTz < b.RuntimeTz;
    });
    // Numbering has to wait for the sort, as Append derives each Index from the final position.
    for (TimeZoneEntry& entry : found) Append(std::move(entry));
    // Searches the list just filled, so it must follow the loop. A system zone it has to add goes
    // to the end, outside the sorted order.
    LoadCurrentZone();
    state.loaded = true;
}

const std::vector<TimeZoneEntry>& Zones() {
    // This is the live list: later additions show through the reference, but references to single
    // entries may dangle after an Append.
    return TheState().zones;
}
const TimeZoneEntry& CurrentZone() {
    return TheState().current;
}
bool Loaded() {
    return TheState().loaded;
}

void LoadCurrentZone() {
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    TimeZoneEntry system = EntryForZone(QTimeZone::systemTimeZoneId().toStdString(), now);
    if (system.RuntimeTz.empty()) system = EntryForZone("UTC", now);
    // Matched by the zone itself (its IANA name, which the display name carries): two zones with
    // the same offset can still change to daylight time on different days. A system zone the
    // list leaves out (an alias such as "US/Eastern") is added under its own name.
    auto& zones = TheState().zones;
    for (const TimeZoneEntry& entry : zones) {
        if (entry.Name == system.Name && entry.DisplayName == system.DisplayName) {
            TheState().current = entry;
            return;
        }
    }
    const std::int16_t added = Append(std::move(system));
    TheState().current = zones[static_cast<std::size_t>(added - 1)];
}

std::int16_t FindOrAddZone(std::string_view name, std::string_view display_name, bool add) {
    if (name.empty()) return 0;
    auto& zones = TheState().zones;
    // Remembers the first entry with the right name while the search goes on, because a later
    // entry may match the display name too and that one wins.
    std::int16_t first_by_name = 0;
    for (const TimeZoneEntry& entry : zones) {
        if (entry.Name != name) continue;
        if (entry.DisplayName == display_name) return entry.Index;
        if (first_by_name == 0) first_by_name = entry.Index;
    }
    // A match by name alone is enough to prevent an addition, even when add is set.
    if (first_by_name != 0 || !add) return first_by_name;
    TimeZoneEntry entry;
    // For "GMT-05:00DST" this gives a bias of 300, HasDst true and the RuntimeTz "GMT+05:00DST".
    entry.BiasMinutes = ParseOffset(name);
    entry.BiasSeconds = entry.BiasMinutes * 60;
    entry.HasDst = TextCodec::AsciiUpper(name).ends_with("DST");
    entry.StandardName = "Unknown time zone";
    entry.DaylightName = "Unknown time zone";
    entry.DisplayName = "(" + std::string(name) + ") Unknown time zone";
    entry.Name = std::string(name);
    entry.RuntimeTz = RuntimeTzName(name);
    return Append(std::move(entry));
}

std::string ZoneName(std::int32_t bias_minutes, std::int32_t daylight) {
    return "GMT" + FormatOffset(bias_minutes) + (daylight != 0 ? "DST" : "");
}

std::string FormatOffset(std::int32_t bias_minutes) {
    if (bias_minutes == 0) return "+00:00";
    // Widened before taking the magnitude, since that of the smallest 32-bit value does not fit in
    // 32 bits.
    const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(bias_minutes));
    return fmt::format("{}{:02}:{:02}", bias_minutes > 0 ? '-' : '+', magnitude / 60,
                       magnitude % 60);
}

// Reduces the name step by step to bare digits: "GMT-05:00DST" becomes "GMT-0500DST", "-0500DST",
// "-0500" and then "0500" with west set, which gives 5 * 60 + 0 = 300.
std::int32_t ParseOffset(std::string_view zone_name) {
    std::string text;
    for (char c : TextCodec::AsciiUpper(TextCodec::TrimSpace(zone_name)))
        if (c != ':') text.push_back(c);
    if (text == "GMT" || text.size() < 6) return 0;
    text.erase(0, 3);
    if (!text.empty() && text.back() == 'T')
        text.erase(text.size() - std::min<std::size_t>(3, text.size()));
    bool west = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        west = text.front() == '-';
        text.erase(0, 1);
    }
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    // Restores a missing leading zero of the hours, so "530" is read as "0530" and "5" as "05".
    if (text.size() == 1 || text.size() == 3) text.insert(0, "0");
    std::int32_t minutes = 0;
    if (text.size() == 2)
        minutes = std::stoi(text) * 60;
    else if (text.size() >= 4)
        minutes = std::stoi(text.substr(0, 2)) * 60 + std::stoi(text.substr(2, 2));
    return west ? minutes : -minutes;
}

std::string RuntimeTzName(std::string_view zone_name) {
    std::string name(zone_name);
    // The length test also guarantees that position 3, just after a three-letter prefix, exists.
    // Names with another character there come back unchanged.
    if (name.size() >= 5) {
        if (name[3] == '-')
            name[3] = '+';
        else if (name[3] == '+')
            name[3] = '-';
    }
    return name;
}

void ResetForTesting() {
    // Replaces the contents of the same static object, so references from Zones() and
    // CurrentZone() stay valid but show empty values until the next Init.
    TheState() = State{};
}

}  // namespace TimeZones

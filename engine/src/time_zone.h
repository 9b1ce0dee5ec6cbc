// Calendar arithmetic and time zones without the environment.
//
// A Zone is a table of offset spans (UTC start, offset east of UTC, daylight flag) built once
// from the system zone database (abseil's time-zone support reads it) for IANA names
// ("Europe/Berlin", "PST8PDT") and zone files, or from the analyser's "GMT+05:00DST" form.
// Conversions then are plain date arithmetic plus a cached table lookup; nothing reads or sets
// TZ, and nothing calls tzset or localtime.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lv2 {

// The runtime's nine broken-down integers (month 0-11, year minus 1900, Sunday = 0).
struct BrokenDownTime {
    std::int32_t sec = 0, min = 0, hour = 0, mday = 0, mon = 0, year = 0, wday = 0, yday = 0,
                 isdst = 0;
};

[[nodiscard]] std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d);

// Seconds of the broken-down fields read as UTC; out-of-range fields are normalised the way
// mktime normalises them (month 12 is January of the next year, day 0 the last of the month
// before).
[[nodiscard]] std::int64_t fields_to_seconds(const BrokenDownTime& tm);

// Breaks seconds (already shifted to local wall time) down; sets every field but isdst.
void seconds_to_fields(std::int64_t wall_seconds, BrokenDownTime& tm);

class Zone {
public:
    struct Span {
        std::int64_t start;   // first UTC second of the span
        std::int32_t offset;  // seconds east of UTC
        bool dst;
    };

    // The zone of a name: a zone of the database ("Europe/Berlin", ":Europe/Berlin", a zone
    // file's path), or "GMT" with an offset west of UTC ("GMT+05:00", "GMT-03:30", "GMT+5") and
    // "DST" when it keeps daylight saving time by the United States rules. Spans cover 1900 to
    // 2100 (the state of 2100 goes on after it). Returns nullptr for any other name.
    [[nodiscard]] static std::shared_ptr<const Zone> load(std::string_view name);
    [[nodiscard]] static std::shared_ptr<const Zone> utc();
    [[nodiscard]] static std::shared_ptr<const Zone> fixed(std::int32_t offset_east, bool dst);

    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] const Span& span_at(std::int64_t utc) const;
    [[nodiscard]] std::int32_t offset_at(std::int64_t utc) const { return span_at(utc).offset; }
    // The standard (non-daylight) offset in force now, seconds east.
    [[nodiscard]] std::int32_t standard_offset() const { return standard_offset_; }
    [[nodiscard]] bool has_dst() const { return has_dst_; }

    // Local wall-clock seconds to UTC. isdst < 0: the offset in force at that moment (the earlier
    // instant in a repeated hour, moved forward by the gap in a skipped hour); isdst == 0: the
    // standard offset; isdst > 0: the daylight offset.
    [[nodiscard]] std::int64_t local_to_utc(std::int64_t wall, int isdst) const;

    // UTC to broken-down local time with the daylight flag.
    void breakdown(std::int64_t utc, BrokenDownTime& tm) const;

    explicit Zone(std::string name, std::vector<Span> spans);

private:
    std::string name_;
    std::vector<Span> spans_;
    std::int32_t standard_offset_ = 0;
    std::int32_t daylight_offset_ = 0;
    bool has_dst_ = false;
};

// A zone with a one-span cache for the hot path: log times come mostly in order, so nearly every
// lookup hits the span of the previous one.
class ZoneCursor {
public:
    explicit ZoneCursor(std::shared_ptr<const Zone> zone = Zone::utc()) { reset(std::move(zone)); }
    void reset(std::shared_ptr<const Zone> zone);
    [[nodiscard]] const Zone& zone() const { return *zone_; }
    [[nodiscard]] const std::shared_ptr<const Zone>& shared() const { return zone_; }

    void breakdown(std::int64_t utc, BrokenDownTime& tm);
    [[nodiscard]] std::int64_t local_to_utc(std::int64_t wall);

private:
    std::shared_ptr<const Zone> zone_;
    std::int64_t lo_ = 1, hi_ = 0;  // cached span [lo_, hi_)
    std::int32_t offset_ = 0;
    bool dst_ = false;
    // The last local day broken down: its midnight (wall seconds) and date fields.
    std::int64_t day_start_ = INT64_MAX - 86400;
    BrokenDownTime day_fields_{};
};

// Converts 'yyyy-mm-dd hh:mm:ss' (exactly 19 characters, separators of any kind). Returns false
// for any other length.
[[nodiscard]] bool read_iso_fields(std::string_view text, BrokenDownTime& tm);

// The zone suffix of a common-log date: seconds the log's zone is behind UTC (0 when unreadable).
[[nodiscard]] std::int32_t clf_seconds_behind(std::string_view text);

// Reads "dd/Mon/yyyy:hh:mm:ss" into the fields; false when the text does not follow it.
[[nodiscard]] bool read_clf_date(std::string_view text, BrokenDownTime& tm);

}  // namespace lv2

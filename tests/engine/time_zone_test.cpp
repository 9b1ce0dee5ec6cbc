// Calendar arithmetic, zones and the local-time conversion with daylight saving.
#include <gtest/gtest.h>

#include <tuple>

#include <cstdlib>
#include <optional>
#include <string>

#include "time_contexts.h"
#include "time_zone.h"

namespace {

std::int64_t utc_of(int y, int mon, int d, int h, int mi, int s) {
    lv2::BrokenDownTime t;
    t.year = y - 1900;
    t.mon = mon - 1;
    t.mday = d;
    t.hour = h;
    t.min = mi;
    t.sec = s;
    return lv2::fields_to_seconds(t);
}

TEST(Calendar, FieldsToSecondsNormalisesLikeMktime) {
    EXPECT_EQ(utc_of(1970, 1, 1, 0, 0, 0), 0);
    EXPECT_EQ(utc_of(2000, 10, 10, 20, 55, 36), 971211336);
    // Month 13 of 2006, day 7, is 7 January 2007.
    EXPECT_EQ(utc_of(2006, 13, 7, 0, 0, 0), utc_of(2007, 1, 7, 0, 0, 0));
    EXPECT_EQ(utc_of(2006, 3, 0, 0, 0, 0), utc_of(2006, 2, 28, 0, 0, 0));
}

TEST(Calendar, BreakdownGivesWeekdayAndYearDay) {
    lv2::BrokenDownTime t;
    lv2::seconds_to_fields(utc_of(2006, 7, 13, 10, 0, 0), t);
    EXPECT_EQ(t.year, 106);
    EXPECT_EQ(t.mon, 6);
    EXPECT_EQ(t.mday, 13);
    EXPECT_EQ(t.wday, 4);  // Thursday
    EXPECT_EQ(t.yday, 193);
    lv2::seconds_to_fields(-1, t);
    EXPECT_EQ(t.year, 69);
    EXPECT_EQ(t.hour, 23);
}

TEST(Zone, NamesOfTheDatabaseAndTheGmtFormLoadAndOthersAreRefused) {
    struct Case {
        const char* name;
        bool loads;
    } cases[] = {
        {"Europe/Berlin", true},
        {":Europe/Berlin", true},
        {"PST8PDT", true},
        {"UTC", true},
        {"GMT+05:00", true},
        {"GMT-03:30DST", true},
        {"GMT+5", true},
        {"No/Such_Zone", false},
        {"GMT+05:0", false},
        {"GMT+25:00", false},
        {"GMT+05:00XDT", false},
        {"CET-1CEST,M3.5.0,M10.5.0/3", false},
        {"../../etc/passwd", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(lv2::Zone::load(c.name) != nullptr, c.loads) << c.name;
}

// Sets TZ for a test and puts the earlier value back.
class ScopedTz {
public:
    explicit ScopedTz(const char* value) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        set(value);
    }
    ~ScopedTz() { set(old_ ? old_->c_str() : nullptr); }
    static void set(const char* value) {
        if (value == nullptr) {
            ::unsetenv("TZ");
        } else {
            ::setenv("TZ", value, 1);
        }
    }

private:
    std::optional<std::string> old_;
};

TEST(Zone, LoadingAZoneLeavesTheEnvironmentAlone) {
    ScopedTz tz("Asia/Tokyo");
    auto berlin = lv2::Zone::load("Europe/Berlin");
    ASSERT_NE(berlin, nullptr);
    EXPECT_STREQ(std::getenv("TZ"), "Asia/Tokyo");
    EXPECT_EQ(berlin->offset_at(utc_of(2006, 7, 13, 12, 0, 0)), 2 * 3600);
}

TEST(Zone, RuntimeFormKeepsTheRuntimeMeaning) {
    // "GMT+05:00" is five hours west of UTC in the runtime's reading.
    auto zone = lv2::Zone::load("GMT+05:00");
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->offset_at(utc_of(2006, 1, 1, 0, 0, 0)), -5 * 3600);
    EXPECT_FALSE(zone->has_dst());
    EXPECT_EQ(lv2::Zone::load("GMT-05:30")->offset_at(0), 5 * 3600 + 30 * 60);
    auto dst = lv2::Zone::load("GMT+05:00DST");
    ASSERT_NE(dst, nullptr);
    EXPECT_TRUE(dst->has_dst());
}

// Daylight saving time of a GMT form follows the United States rules at 02:00 local time,
// whatever the zone's own offset (the rule the C runtimes apply to these names).
TEST(Zone, GmtFormSwitchesAtTwoInTheMorningLocalTime) {
    struct Case {
        const char* zone;
        std::int64_t before, after;  // the last second before a switch and the switch
        std::int32_t offset_before, offset_after;
    } cases[] = {
        // 2006: first Sunday of April, last Sunday of October.
        {"GMT+05:00DST", utc_of(2006, 4, 2, 6, 59, 59), utc_of(2006, 4, 2, 7, 0, 0), -5 * 3600,
         -4 * 3600},
        {"GMT+05:00DST", utc_of(2006, 10, 29, 5, 59, 59), utc_of(2006, 10, 29, 6, 0, 0), -4 * 3600,
         -5 * 3600},
        // 2024: second Sunday of March, first Sunday of November; 3:30 east of UTC.
        {"GMT-03:30DST", utc_of(2024, 3, 9, 22, 29, 59), utc_of(2024, 3, 9, 22, 30, 0), 12600,
         16200},
        {"GMT-03:30DST", utc_of(2024, 11, 2, 21, 29, 59), utc_of(2024, 11, 2, 21, 30, 0), 16200,
         12600},
    };
    for (const Case& c : cases) {
        auto zone = lv2::Zone::load(c.zone);
        ASSERT_NE(zone, nullptr);
        EXPECT_EQ(zone->offset_at(c.before), c.offset_before) << c.zone << " " << c.before;
        EXPECT_EQ(zone->offset_at(c.after), c.offset_after) << c.zone << " " << c.after;
    }
    // The rules go on after the zone database's last written year.
    auto far = lv2::Zone::load("GMT-03:30DST");
    EXPECT_EQ(far->offset_at(utc_of(2090, 7, 1, 0, 0, 0)), 16200);
    EXPECT_EQ(far->offset_at(utc_of(2090, 1, 1, 0, 0, 0)), 12600);
}

TEST(TimeContexts, TheProcessZoneIsTzAtTheFirstCaptureElseUtc) {
    ScopedTz tz("Asia/Kolkata");
    lv2::TimeContexts from_tz;
    from_tz.capture();
    ScopedTz::set("America/New_York");  // later changes are not the process's zone
    EXPECT_EQ(from_tz.local()->offset_at(0), 19800);
    EXPECT_EQ(from_tz.load("")->offset_at(0), 19800);
    ScopedTz::set("");
    lv2::TimeContexts empty_tz;  // an empty TZ is UTC, as the C runtime reads it
    EXPECT_EQ(empty_tz.local()->offset_at(utc_of(2006, 7, 1, 0, 0, 0)), 0);
}

TEST(Zone, LocalTimesUseTheOffsetInForceThen) {
    auto berlin = lv2::Zone::load("Europe/Berlin");
    ASSERT_NE(berlin, nullptr);
    struct Case {
        const char* what;
        std::int64_t wall;
        std::int64_t utc;
    } cases[] = {
        {"winter", utc_of(2006, 1, 13, 12, 0, 0), utc_of(2006, 1, 13, 11, 0, 0)},
        {"summer", utc_of(2006, 7, 13, 12, 0, 0), utc_of(2006, 7, 13, 10, 0, 0)},
        // 2006-10-29 02:30 happens twice; the earlier instant (still summer time) is taken.
        {"repeated hour", utc_of(2006, 10, 29, 2, 30, 0), utc_of(2006, 10, 29, 0, 30, 0)},
        // 2006-03-26 02:30 does not exist; it moves forward by the gap (03:30 summer time).
        {"skipped hour", utc_of(2006, 3, 26, 2, 30, 0), utc_of(2006, 3, 26, 1, 30, 0)},
    };
    for (auto& c : cases) EXPECT_EQ(berlin->local_to_utc(c.wall, -1), c.utc) << c.what;
    lv2::ZoneCursor cursor(berlin);
    for (auto& c : cases) EXPECT_EQ(cursor.local_to_utc(c.wall), c.utc) << "cursor " << c.what;
}

// A zone's table covers 1900 to 2100: the state of 1900-01-01 holds before it, the state of
// 2100-01-01 (winter time in Berlin) after it.
TEST(Zone, TimesBeyondTheTableKeepTheStateAtItsEdges) {
    auto berlin = lv2::Zone::load("Europe/Berlin");
    ASSERT_NE(berlin, nullptr);
    EXPECT_EQ(berlin->offset_at(utc_of(1850, 7, 1, 0, 0, 0)), 3600);
    EXPECT_EQ(berlin->offset_at(utc_of(2099, 7, 1, 0, 0, 0)), 7200);
    EXPECT_EQ(berlin->offset_at(utc_of(2150, 7, 1, 0, 0, 0)), 3600);
}

TEST(Zone, BreakdownCarriesTheDaylightFlag) {
    auto ny = lv2::Zone::load("America/New_York");
    ASSERT_NE(ny, nullptr);
    lv2::ZoneCursor cursor(ny);
    lv2::BrokenDownTime t;
    cursor.breakdown(utc_of(2006, 7, 13, 16, 0, 0), t);
    EXPECT_EQ(t.hour, 12);
    EXPECT_EQ(t.isdst, 1);
    cursor.breakdown(utc_of(2006, 1, 13, 17, 0, 0), t);
    EXPECT_EQ(t.hour, 12);
    EXPECT_EQ(t.isdst, 0);
    EXPECT_EQ(ny->standard_offset(), -5 * 3600);
}

TEST(ClfZone, SecondsBehindUtc) {
    struct Case {
        const char* text;
        std::int32_t behind;
    } cases[] = {
        {"10/Oct/2000:13:55:36 -0700", 25200}, {"10/Oct/2000:13:55:36 +0200", -7200},
        {"10/Oct/2000:13:55:36 0130", -5400},  {"10/Oct/2000:13:55:36 -530", 19800},
        {"10/Oct/2000:13:55:36 +02", 0},       {"", 0},
        {"10/Oct/2000:13:55:36 -07x0", 0},
    };
    for (auto& c : cases) EXPECT_EQ(lv2::clf_seconds_behind(c.text), c.behind) << c.text;
}

TEST(ClfDate, ReadsTheGrammarAndRefusesOthers) {
    lv2::BrokenDownTime t;
    ASSERT_TRUE(lv2::read_clf_date("10/Oct/2000:13:55:36 -0700", t));
    EXPECT_EQ(lv2::fields_to_seconds(t) + lv2::clf_seconds_behind("10/Oct/2000:13:55:36 -0700"),
              utc_of(2000, 10, 10, 20, 55, 36));
    for (const char* bad :
         {"10/oct/2000:13:55:36", "10/Oct/2000 13:55:36", "xx/Oct/2000:1:2:3", "10/Oct/"})
        EXPECT_FALSE(lv2::read_clf_date(bad, t)) << bad;
}

TEST(ClfDate, FieldsOfTheUsualFormAndOfShorterFields) {
    // The usual two-digit fields are read at fixed places, everything else field by field: both
    // must give the same fields, and refuse a field with one digit too many.
    struct Case {
        const char* text;
        bool ok;
        int year, mon, mday, hour, min, sec;
    };
    const Case cases[] = {
        {"10/Oct/2000:13:55:36", true, 100, 9, 10, 13, 55, 36},
        {"10/Oct/2000:13:55:36 -0700", true, 100, 9, 10, 13, 55, 36},
        {"01/Jan/0999:00:00:00 +0000", true, 999, 0, 1, 0, 0, 0},
        {"31/Dec/1899:23:59:59]", true, -1, 11, 31, 23, 59, 59},
        {"1/Oct/2000:13:55:36", true, 100, 9, 1, 13, 55, 36},
        {"10/Oct/99:1:2:3", true, 99, 9, 10, 1, 2, 3},
        {"10/Oct/2000:13:55:3", true, 100, 9, 10, 13, 55, 3},
        {"10/Oct/2000:13:55:367", false, 0, 0, 0, 0, 0, 0},
        {"10/Oct/20000:13:55:36", false, 0, 0, 0, 0, 0, 0},
        {"10/Oct/2000:13:5x:36", false, 0, 0, 0, 0, 0, 0},
        {"10/Oct/2000-13:55:36", false, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        lv2::BrokenDownTime t;
        ASSERT_EQ(lv2::read_clf_date(c.text, t), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(t.year, c.year);
        EXPECT_EQ(t.mon, c.mon);
        EXPECT_EQ(t.mday, c.mday);
        EXPECT_EQ(t.hour, c.hour);
        EXPECT_EQ(t.min, c.min);
        EXPECT_EQ(t.sec, c.sec);
    }
}

}  // namespace

namespace {

// The cached span of a zone without transitions is open at both ends; converting twice must
// not compute with those ends (it overflowed before).
TEST(ZoneCursor, OpenEndedSpanConvertsRepeatedly) {
    lv2::ZoneCursor cursor(lv2::Zone::fixed(3600, false));
    EXPECT_EQ(cursor.local_to_utc(1150153200), 1150153200 - 3600);
    EXPECT_EQ(cursor.local_to_utc(1150153200), 1150153200 - 3600);
    EXPECT_EQ(cursor.local_to_utc(-5000000000LL), -5000000000LL - 3600);
}

}  // namespace

namespace {

// The cursor keeps the last local day's date fields; across midnights, DST changes, times that
// go back and times before 1970 it must break down exactly like the zone itself.
TEST(ZoneCursor, BreakdownAgreesWithTheZoneInAnyOrder) {
    auto berlin = lv2::Zone::load("Europe/Berlin");
    ASSERT_NE(berlin, nullptr);
    lv2::ZoneCursor cursor(berlin);
    const std::int64_t starts[] = {utc_of(2006, 3, 25, 20, 0, 0), utc_of(2006, 10, 28, 21, 0, 0),
                                   utc_of(1969, 12, 31, 22, 0, 0), utc_of(2024, 2, 28, 22, 0, 0)};
    std::uint32_t seed = 99;
    for (std::int64_t start : starts) {
        std::int64_t t = start;
        for (int i = 0; i < 4000; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // mostly forward in small steps, sometimes a jump back across a midnight
            t += (seed >> 28) == 0 ? -static_cast<std::int64_t>(seed % 90000) : seed % 200;
            lv2::BrokenDownTime a, b;
            cursor.breakdown(t, a);
            berlin->breakdown(t, b);
            ASSERT_EQ(std::tie(a.year, a.mon, a.mday, a.hour, a.min, a.sec, a.wday, a.yday, a.isdst),
                      std::tie(b.year, b.mon, b.mday, b.hour, b.min, b.sec, b.wday, b.yday, b.isdst))
                << t;
        }
    }
}

}  // namespace

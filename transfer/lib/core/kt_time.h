// KT_Time: a point in time as signed seconds since 1970-01-01 00:00 UTC, -1 meaning unset; built
// from calendar fields or from the date texts of listings, HTTP headers and cookies, formatted for
// display and stored in 8 bytes (little-endian). Values below one day double as a time of day or a
// duration. KT_TimeInt measures elapsed wall-clock time in milliseconds.
//
// Local-time conversions use the C library's zone (TZ); nothing here changes it. The clock can be
// replaced for tests (set_clock).
#pragma once

#include <cstdint>
#include <ctime>

#include "core/kt_export.h"
#include "core/kt_string.h"

class KT_Storage;

// The form of a date text given to KT_Time::from_str.
enum KT_STR_TM_CONV {
    KT_STR_TM_RFC1123 = 0,  // "Sun, 06 Nov 1994 08:49:37 GMT" (HTTP, WebDAV)
    KT_STR_TM_RFC850 = 1,   // "Sunday, 06-Nov-94 08:49:37 GMT" (cookies)
    KT_STR_TM_UNIX = 2,     // "Nov  6 08:49", "Nov  6 1994" (Unix-style listings)
    KT_STR_TM_WIN = 3,      // "01-16-02 11:14PM" (Windows-style listings)
    KT_STR_TM_VMS = 4,      // "16-JAN-2002 23:14" (VMS-style listings)
};

class KT_API KT_Time {
public:
    // Milliseconds since 1970 (UTC); the default reads the system's real-time clock.
    using Clock = std::int64_t (*)();
    // Installs a clock for now(), year-less dates and KT_TimeInt (null: the system clock).
    static void set_clock(Clock clock);
    static std::int64_t clock_ms();

    KT_Time() = default;
    explicit KT_Time(std::int64_t seconds) : value_(seconds) {}
    // Local midnight of the day plus `seconds`; unset for month 0, a year below 1900 or a date the
    // local-time conversion rejects. Other out-of-range fields are normalised (32 Jan = 1 Feb).
    KT_Time(std::uint16_t day, std::uint16_t month, std::uint16_t year, std::int64_t seconds);
    KT_Time(std::uint16_t day, std::uint16_t month, std::uint16_t year, std::uint16_t hour,
            std::uint16_t minute, std::uint16_t second);

    void now();
    std::int64_t impl() const { return value_; }
    bool valid() const { return value_ != -1; }
    static constexpr unsigned size() { return 8; }

    KT_Time& operator+=(std::int64_t s) {
        value_ += s;
        return *this;
    }
    KT_Time& operator-=(std::int64_t s) {
        value_ -= s;
        return *this;
    }
    KT_Time operator+(std::int64_t s) const { return KT_Time(value_ + s); }
    KT_Time operator-(std::int64_t s) const { return KT_Time(value_ - s); }
    std::int64_t operator-(const KT_Time& o) const { return value_ - o.value_; }
    auto operator<=>(const KT_Time& o) const = default;

    // Fields of the local time; 0 when the value does not convert. week_day: of the UTC date,
    // 0 = Sunday.
    unsigned second() const;
    unsigned minute() const;
    unsigned hour() const;
    unsigned day() const;
    unsigned month_day() const { return day(); }
    unsigned month() const;
    unsigned year() const;
    unsigned week_day() const;

    // Empty for a null format or an unset value; "hh:mm:ss" for values below one day; otherwise
    // the local time through the C library's formatting ("%#c" stands for
    // "%A %d %B %Y %H:%M:%S"), at most 127 characters (a longer result gives the empty text).
    KT_String as_str(const char16_t* format) const;
    // The short representation: the locale's date and time of day in their short forms
    // ("12/17/26 07:43:12" in the C locale), the one form in which windows show a moment. The C
    // library's "%c" spells the weekday and month out ("Thu Dec 17 07:43:12 2026").
    static constexpr const char16_t* kShortForm = u"%x %X";
    KT_String as_short_str() const { return as_str(kShortForm); }
    // Parses a date text of the given form. False (value unchanged) for a text of 512 characters
    // or more, a text of another form or a date that cannot be represented.
    [[nodiscard]] bool from_str(const KT_String& text, KT_STR_TM_CONV kind);

    [[nodiscard]] bool write_bin(KT_Storage& storage) const;
    [[nodiscard]] bool read_bin(KT_Storage& storage);

    // Decimal value of the text.
    static unsigned std_day(const KT_String& text);
    // Decimal value; below 1000 a two-digit year (below 50: 2000 + value, else 1900 + value).
    static unsigned std_year(const KT_String& text);
    // 1 to 12 for "Jan".."Dec" in any case; 0 otherwise.
    static unsigned std_month(const KT_String& text);
    // 1 (Sunday) to 7 for "Sun" "Mon" "Tue" "Wed" "Thr" "Fri" "Sat" in any case; 0 otherwise.
    static unsigned std_weekday(const KT_String& text);

private:
    // A field of the local time plus `offset`; 0 when the value does not convert.
    unsigned local_field(int std::tm::*field, int offset) const;

    std::int64_t value_ = -1;
};

// Elapsed wall-clock time in milliseconds since construction or reset.
class KT_API KT_TimeInt {
public:
    KT_TimeInt() { reset(); }
    void reset();
    std::int64_t diff() const;

private:
    std::int64_t seconds_ = 0;
    std::uint16_t millis_ = 0;
    std::int16_t zone_minutes_ = 0;
    std::int16_t dst_ = 0;
};

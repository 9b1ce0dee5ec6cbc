/*
 * Checks how KT_Time turns listing and HTTP date texts into seconds since 1970, formats them,
 * splits them into fields and stores them, and how KT_TimeInt measures elapsed milliseconds. Local
 * dates depend on the process's TZ and yearless ones on the current instant, so tests fix these
 * through ScopedTz and ScopedClock, whose destructors undo the change. Both alter process-wide
 * state, so such tests must not run side by side in one process. Expected values are mostly built
 * with KT_Time's field constructor and compared with what parse returns.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "core/kt_storage.h"
#include "core/kt_time.h"
#include "log_capture.h"

namespace time_test {

// Sets the process's zone for one test and puts the previous one back.
class ScopedTz {
public:
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    // tzset then makes the C library take up the new zone.
    explicit ScopedTz(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old, had_ = true;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTz() {
        if (had_)
            ::setenv("TZ", old_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::string old_;
    // Tells a TZ that was unset from one set to an empty text, so the destructor restores the
    // right one of the two.
    bool had_ = false;
};

// A clock fixed at one instant for one test.
class ScopedClock {
public:
    // Takes seconds but keeps milliseconds, the unit the clock function returns. Only one instance
    // may live at a time: a second would overwrite the shared instant, and its end would remove
    // the clock for both.
    explicit ScopedClock(std::int64_t seconds) {
        now_ms_ = seconds * 1000;
        KT_Time::set_clock([] { return now_ms_; });
    }
    ~ScopedClock() { KT_Time::set_clock(nullptr); }
    static void advance_ms(std::int64_t ms) { now_ms_ += ms; }

private:
    // Static because the clock lambda captures nothing and so can reach no instance.
    static inline std::int64_t now_ms_ = 0;
};

// A refused text gives -2, which differs from the -1 that BinaryForm expects to be no valid time.
std::int64_t parse(const char16_t* text, KT_STR_TM_CONV kind) {
    KT_Time t;
    return t.from_str(KT_String(text), kind) ? t.impl() : -2;
}

// The text names GMT, so the local zone must not count: read as New York time, the result would be
// 18000 seconds too high.
TEST(KtTime, HttpDateIsTheSameInstantInEveryZone) {
    for (const char* zone : {"UTC", "America/New_York", "Asia/Kolkata"}) {
        SCOPED_TRACE(zone);
        ScopedTz tz(zone);
        EXPECT_EQ(parse(u"Sun, 06 Nov 1994 08:49:37 GMT", KT_STR_TM_RFC1123), 784111777);
        EXPECT_EQ(parse(u"Sunday, 06-Nov-94 08:49:37 GMT", KT_STR_TM_RFC850), 784111777);
    }
}

TEST(KtTime, ListingDatesAreLocal) {
    ScopedTz tz("America/New_York");
    const std::int64_t jan16_2314 = KT_Time(16, 1, 2002, 23, 14, 0).impl();
    EXPECT_EQ(jan16_2314, 1011240840) << "23:14 EST is 04:14 UTC the next day";
    EXPECT_EQ(parse(u"01-16-02 11:14PM", KT_STR_TM_WIN), jan16_2314);
    // In 12-hour time 12 AM is hour 0 and 12 PM stays hour 12; adding 12 to each PM hour would
    // give 24.
    EXPECT_EQ(parse(u"01-16-02 12:05AM", KT_STR_TM_WIN), KT_Time(16, 1, 2002, 0, 5, 0).impl());
    EXPECT_EQ(parse(u"01-16-02 12:05PM", KT_STR_TM_WIN), KT_Time(16, 1, 2002, 12, 5, 0).impl());
    // Two-digit years in this form turn over after 50: 50 is 2050 and 51 is 1951. std_year turns
    // over one year earlier, as Helpers shows.
    EXPECT_EQ(parse(u"01-16-50 10:00AM", KT_STR_TM_WIN), KT_Time(16, 1, 2050, 10, 0, 0).impl());
    EXPECT_EQ(parse(u"01-16-51 10:00AM", KT_STR_TM_WIN), KT_Time(16, 1, 1951, 10, 0, 0).impl());
    EXPECT_EQ(parse(u"Nov 6 1994", KT_STR_TM_WIN), KT_Time(6, 11, 1994, 0, 0, 0).impl())
        << "Windows form falls back to the Unix forms";
    EXPECT_EQ(parse(u"Nov 6 1994 08:49:37", KT_STR_TM_UNIX),
              KT_Time(6, 11, 1994, 8, 49, 37).impl());
    EXPECT_EQ(parse(u"16-JAN-2002 23:14", KT_STR_TM_VMS), jan16_2314);
    EXPECT_EQ(parse(u"01-16-02 23:14", KT_STR_TM_WIN), jan16_2314) << "24-hour time";
    EXPECT_EQ(parse(u"2002-01-16 23:14", KT_STR_TM_WIN), jan16_2314) << "year first";
    EXPECT_EQ(parse(u"2002-01-16 11:14PM", KT_STR_TM_WIN), jan16_2314);
    EXPECT_EQ(parse(u"Feb 29 2004", KT_STR_TM_UNIX), KT_Time(29, 2, 2004, 0, 0, 0).impl());
}

TEST(KtTime, YearlessDatesTakeTheYearThatIsNotInTheFuture) {
    ScopedTz tz("UTC");
    {
        // With the clock at noon on 10 January 2024, 30 December 2024 would lie ahead, so 2023 is
        // taken. 11 January 08:00 is only 20 hours ahead and keeps 2024.
        ScopedClock clock(KT_Time(10, 1, 2024, 12, 0, 0).impl());
        EXPECT_EQ(parse(u"Dec 30 17:05", KT_STR_TM_UNIX), KT_Time(30, 12, 2023, 17, 5, 0).impl())
            << "a December date read in January is last year's";
        EXPECT_EQ(parse(u"Jan 9 08:00", KT_STR_TM_UNIX), KT_Time(9, 1, 2024, 8, 0, 0).impl());
        EXPECT_EQ(parse(u"Jan 11 08:00", KT_STR_TM_UNIX), KT_Time(11, 1, 2024, 8, 0, 0).impl())
            << "less than a day ahead (clock skew) stays in this year";
    }
    {
        ScopedClock clock(KT_Time(10, 1, 2025, 12, 0, 0).impl());
        EXPECT_EQ(parse(u"Feb 29 10:00", KT_STR_TM_UNIX), KT_Time(29, 2, 2024, 10, 0, 0).impl())
            << "29 February read in a common year is the last leap day";
    }
    // Declared after both inner blocks have ended, so no earlier clock's destructor can remove
    // this one.
    ScopedClock clock(KT_Time(15, 6, 2024, 12, 0, 0).impl());
    EXPECT_EQ(parse(u"Nov 6 08:49", KT_STR_TM_UNIX), KT_Time(6, 11, 2023, 8, 49, 0).impl());
}

TEST(KtTime, RefusedTexts) {
    LogCapture log;
    // The value 5 is a marker: the check after the loop shows that no refused text has overwritten
    // it.
    KT_Time t(5);
    EXPECT_FALSE(t.from_str(KT_String(u"Sun, 06 Xyz 1994 08:49:37 GMT"), KT_STR_TM_RFC1123));
    EXPECT_FALSE(t.from_str(KT_String(u"garbage"), KT_STR_TM_UNIX));
    EXPECT_FALSE(t.from_str(KT_String(u"Jan 1 1899"), KT_STR_TM_UNIX)) << "year 1899";
    EXPECT_FALSE(t.from_str(KT_String(std::u16string(512, u'1')), KT_STR_TM_UNIX));
    EXPECT_FALSE(t.from_str(KT_String(u"Jan 99999999 99999999"), KT_STR_TM_UNIX));
    // Days and times the calendar does not have are no date, not the day they would carry to.
    for (const auto& [text, kind] : {std::pair{u"Nov 31 2005", KT_STR_TM_UNIX},
                                     {u"Feb 29 2005", KT_STR_TM_UNIX},
                                     {u"Jan 0 2005", KT_STR_TM_UNIX},
                                     {u"Nov 30 24:00", KT_STR_TM_UNIX},
                                     {u"02-30-13 10:00AM", KT_STR_TM_WIN},
                                     {u"13-01-13 10:00AM", KT_STR_TM_WIN},
                                     {u"01-01-13 10:60AM", KT_STR_TM_WIN},
                                     {u"2013-13-01 10:00", KT_STR_TM_WIN},
                                     {u"30-FEB-2006 10:00", KT_STR_TM_VMS},
                                     {u"Sun, 31 Apr 1994 08:49:37 GMT", KT_STR_TM_RFC1123}}) {
        EXPECT_FALSE(t.from_str(KT_String(text), kind)) << u8(KT_String(text));
    }
    EXPECT_EQ(t.impl(), 5) << "a refused text leaves the value";
    EXPECT_GE(log.count_containing("Error indicator: kt_time.cpp"), 1u);
    EXPECT_FALSE(KT_Time(1, 0, 2000, 0, 0, 0).valid()) << "month 0";
    EXPECT_FALSE(KT_Time(1, 1, 1899, 0, 0, 0).valid());
}

TEST(KtTime, FormattingAndFields) {
    ScopedTz tz("UTC");
    // 3723 seconds is 1 hour, 2 minutes and 3 seconds after midnight; the UTC zone set above keeps
    // the hour from shifting.
    EXPECT_EQ(u8(KT_Time(3723).as_str(u"%c")), "01:02:03");
    EXPECT_TRUE(KT_Time().as_str(u"%c").empty());
    EXPECT_TRUE(KT_Time(784111777).as_str(nullptr).empty());
    const KT_Time t(784111777);
    EXPECT_EQ(u8(t.as_str(u"%H:%M:%S %d.%m.%Y")), "08:49:37 06.11.1994");
    EXPECT_EQ(u8(t.as_str(u"%#c")), "Sunday 06 November 1994 08:49:37");
    EXPECT_TRUE(t.as_str(std::u16string(200, u'x').c_str()).empty()) << "over 127 characters";
    EXPECT_EQ(t.year(), 1994u);
    EXPECT_EQ(t.month(), 11u);
    EXPECT_EQ(t.day(), 6u);
    EXPECT_EQ(t.hour(), 8u);
    EXPECT_EQ(t.week_day(), 0u);
    // The field constructor carries 32 January over to 1 February, whereas from_str refuses days
    // the calendar lacks.
    EXPECT_EQ(KT_Time(32, 1, 2002, 0).impl(), KT_Time(1, 2, 2002, 0).impl()) << "normalised";
}

TEST(KtTime, Helpers) {
    EXPECT_EQ(KT_Time::std_weekday(KT_String(u"thr")), 5u);
    EXPECT_EQ(KT_Time::std_weekday(KT_String(u"Thu")), 0u);
    EXPECT_EQ(KT_Time::std_weekday(KT_String(u"Thursday")), 0u);
    EXPECT_EQ(KT_Time::std_year(KT_String(u"49")), 2049u);
    EXPECT_EQ(KT_Time::std_year(KT_String(u"50")), 1950u);
    EXPECT_EQ(KT_Time::std_year(KT_String(u"2007")), 2007u);
    EXPECT_EQ(KT_Time::std_month(KT_String(u"dec")), 12u);
    EXPECT_EQ(KT_Time::std_month(KT_String(u"Decembre")), 0u);
}

TEST(KtTime, BinaryForm) {
    for (std::int64_t v :
         {std::int64_t{-1}, std::int64_t{0}, std::int64_t{784111777}, std::int64_t{1} << 40}) {
        KT_Stream s;
        ASSERT_TRUE(KT_Time(v).write_bin(s));
        EXPECT_EQ(s.length(), 8u);
        // Starts at 7, which is none of the tested values, so a read that stored nothing would be
        // noticed. The last value, 2 to the power of 40, does not fit in 32 bits.
        KT_Time back(7);
        ASSERT_TRUE(back.read_bin(s));
        EXPECT_EQ(back.impl(), v);
    }
    KT_Stream s;
    // Eight 0xFF bytes are -1 as a signed 64-bit number, which must read successfully yet give a
    // time that is not valid.
    ASSERT_TRUE(s.append("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8));
    KT_Time unset(3);
    ASSERT_TRUE(unset.read_bin(s));
    EXPECT_FALSE(unset.valid());
}

TEST(KtTimeInt, MeasuresTheInjectedClock) {
    ScopedClock clock(1000);
    KT_TimeInt t;
    // Moves the fixed clock from 1000000 to 1002500 ms, so the difference is exactly 2500 without
    // any sleeping.
    ScopedClock::advance_ms(2500);
    EXPECT_EQ(t.diff(), 2500);
    t.reset();
    EXPECT_EQ(t.diff(), 0);
}

}  // namespace time_test

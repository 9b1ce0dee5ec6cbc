/*
 * Builds, reads and writes calendar dates and times of day without any time zone attached.
 * ParseDateText tries ParseIso and then ParseRegional; both read numbers from left to right
 * through a shared position, check the day with ValidDate and leave the time to ReadTime. MakeDate
 * instead carries out-of-range parts over. The one piece of state is the day that
 * SetTodayForTesting puts in place of the clock for Today.
 */
#include "analyser/common/lv_date.h"

#include <ctime>

#include <fmt/format.h>

#include "analyser/common/text_codec.h"

namespace LvDate {
namespace {

using namespace std::chrono;

// While empty, Today follows the system clock. Access is not locked.
std::optional<Date> g_today_override;

// Reads an unsigned decimal number of 1 to max_digits digits at text[pos].
std::optional<int> ReadNumber(std::string_view text, std::size_t& pos, int max_digits) {
    int value = 0;
    int digits = 0;
    // Digits beyond max_digits stay unread, so the caller's next check fails on them: in
    // "2006-123-01" the month reads as 12 and the "3" is not the expected dash. The limit also
    // keeps value from overflowing.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < max_digits) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    return value;
}

bool Expect(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

std::optional<Date> ValidDate(int y, int m, int d) {
    const Date date{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
    // ok() knows month lengths and leap years, so 29 February 2006 is refused, not moved to March.
    if (y < 100 || y > 9999 || !date.ok()) return std::nullopt;
    return date;
}

// "HH:MM[:SS]" with an optional AM/PM suffix when ampm is allowed; the rest must be empty.
std::optional<seconds> ReadTime(std::string_view text, std::size_t pos, bool ampm) {
    auto h = ReadNumber(text, pos, 2);
    if (!h || !Expect(text, pos, ':')) return std::nullopt;
    auto m = ReadNumber(text, pos, 2);
    if (!m) return std::nullopt;
    int s = 0;
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        auto sec = ReadNumber(text, pos, 2);
        if (!sec) return std::nullopt;
        s = *sec;
        if (pos < text.size() && text[pos] == '.') {  // fractions of a second are dropped
            ++pos;
            while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
        }
    }
    int hour = *h;
    // Upper case lets "pm" match as well. A "Z" passes only where AM and PM do not, and it shifts
    // nothing.
    const std::string rest = TextCodec::AsciiUpper(TextCodec::TrimBlanks(text.substr(pos)));
    if (ampm && (rest == "AM" || rest == "PM")) {
        if (hour < 1 || hour > 12) return std::nullopt;
        // The remainder turns 12 into 0 before the afternoon is added: 12 AM is 0, 12 PM is 12 and
        // 1 PM is 13.
        hour = hour % 12 + (rest == "PM" ? 12 : 0);
    } else if (!rest.empty() && !(rest == "Z" && !ampm)) {
        return std::nullopt;
    }
    // Two digits can read up to 99, so the ranges are checked here; a leap second written as 60 is
    // refused.
    if (hour > 23 || *m > 59 || s > 59) return std::nullopt;
    return hours{hour} + minutes{*m} + seconds{s};
}

std::optional<DateTime> ParseIso(std::string_view text) {
    std::size_t pos = 0;
    auto y = ReadNumber(text, pos, 4);
    // The year needs exactly four digits, while month and day may have one, as in "2006-1-5".
    if (!y || pos != 4 || !Expect(text, pos, '-')) return std::nullopt;
    auto m = ReadNumber(text, pos, 2);
    if (!m || !Expect(text, pos, '-')) return std::nullopt;
    auto d = ReadNumber(text, pos, 2);
    if (!d) return std::nullopt;
    auto date = ValidDate(*y, *m, *d);
    if (!date) return std::nullopt;
    if (pos == text.size()) return AtMidnight(*date);
    if (text[pos] != 'T' && text[pos] != ' ') return std::nullopt;
    auto time = ReadTime(text, pos + 1, false);
    if (!time) return std::nullopt;
    return AtMidnight(*date) + *time;
}

// The month comes first: "3/4/06 1:05 pm" is 4 March 2006, 13:05.
std::optional<DateTime> ParseRegional(std::string_view text) {
    std::size_t pos = 0;
    auto m = ReadNumber(text, pos, 2);
    if (!m || !Expect(text, pos, '/')) return std::nullopt;
    auto d = ReadNumber(text, pos, 2);
    if (!d || !Expect(text, pos, '/')) return std::nullopt;
    const std::size_t year_start = pos;
    auto y = ReadNumber(text, pos, 4);
    if (!y) return std::nullopt;
    // The digit count, not the value, tells a short year from a full one. 00 to 29 become 2000 to
    // 2029, 30 to 99 become 1930 to 1999, and one or three digits are refused.
    const std::size_t year_digits = pos - year_start;
    if (year_digits == 2)
        *y += (*y < 30) ? 2000 : 1900;
    else if (year_digits != 4)
        return std::nullopt;
    auto date = ValidDate(*y, *m, *d);
    if (!date) return std::nullopt;
    if (pos == text.size()) return AtMidnight(*date);
    if (text[pos] != ' ') return std::nullopt;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    auto time = ReadTime(text, pos, true);
    if (!time) return std::nullopt;
    return AtMidnight(*date) + *time;
}

}  // namespace

// Takes months and days outside their range and carries them over. Month 14 of 2006 is February
// 2007, month 0 is December 2005, and day 0 of March 2006 is 28 February.
Date MakeDate(int y, int m, int d) {
    const long months = static_cast<long>(y) * 12 + (m - 1);
    // Division in C++ rounds toward zero, so negative month counts are rounded down by hand; this
    // keeps mm between 1 and 12.
    const long yy = (months >= 0) ? months / 12 : -((-months + 11) / 12);
    const long mm = months - yy * 12 + 1;
    const sys_days first = year{static_cast<int>(yy)} / month{static_cast<unsigned>(mm)} / 1;
    return Date{first + days{d - 1}};
}

int YearOf(const Date& date) {
    return static_cast<int>(date.year());
}
int MonthOf(const Date& date) {
    return static_cast<int>(static_cast<unsigned>(date.month()));
}
int DayOf(const Date& date) {
    return static_cast<int>(static_cast<unsigned>(date.day()));
}

// Sunday is 1 and Saturday is 7; c_encoding itself counts from 0.
int WeekdayOf(const Date& date) {
    return static_cast<int>(weekday{sys_days{date}}.c_encoding()) + 1;
}

// Going through a day count crosses month ends correctly: 28 February 2006 plus 1 is 1 March.
Date AddDays(const Date& date, int n) {
    return Date{sys_days{date} + days{n}};
}

DateTime AtMidnight(const Date& date) {
    return DateTime{local_days{date}.time_since_epoch()};
}

Date DateOf(const DateTime& when) {
    // floor rounds down also before 1970, where plain truncation would land on the following day.
    return Date{floor<days>(when)};
}

std::optional<DateTime> ParseDateText(std::string_view text) {
    const std::string_view t = TextCodec::TrimSpace(text);
    if (t.empty()) return std::nullopt;
    // The order does not affect the result, since one form needs a dash after four digits and the
    // other a slash after at most two.
    if (auto iso = ParseIso(t)) return iso;
    return ParseRegional(t);
}

std::string FormatIsoDate(const Date& date) {
    return fmt::format("{:04}-{:02}-{:02}", YearOf(date), MonthOf(date), DayOf(date));
}

std::string FormatIsoDateTime(const DateTime& when) {
    const auto day_start = floor<days>(when);
    // day_start is never later than when, so the time of day is not negative. ParseDateText can
    // read the result back for years 100 to 9999.
    const hh_mm_ss<seconds> t{when - day_start};
    return fmt::format("{}T{:02}:{:02}:{:02}", FormatIsoDate(Date{day_start}), t.hours().count(),
                       t.minutes().count(), t.seconds().count());
}

DateTime Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0, hence the two corrections.
    const Date date = MakeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return AtMidnight(date) + hours{local.tm_hour} + minutes{local.tm_min} + seconds{local.tm_sec};
}

Date Today() {
    if (g_today_override) return *g_today_override;
    return DateOf(Now());
}

// An empty value brings the system clock back. Now is not affected by the override.
void SetTodayForTesting(std::optional<Date> day) {
    g_today_override = day;
}

}  // namespace LvDate

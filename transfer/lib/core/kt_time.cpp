#include "core/kt_time.h"

#include <array>
#include <atomic>
#include <ctime>
#include <cwchar>
#include <string>
#include <string_view>

#include "core/kt_stat.h"
#include "core/kt_storage.h"

namespace {

constexpr std::int64_t kDay = 86400;
// Texts this long or longer are refused before parsing.
constexpr std::uint32_t kMaxDateText = 512;
// Field values beyond these cannot be a date and would overflow the C library's int fields.
constexpr unsigned kMaxYear = 9999;
constexpr unsigned kMaxField = 100000;

const char16_t* const kMonths[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                   u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
// "Thr", not "Thu": the weekly schedule of the command language writes it so.
const char16_t* const kWeekdays[] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thr", u"Fri", u"Sat"};

std::int64_t system_clock_ms() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

std::atomic<KT_Time::Clock> g_clock{nullptr};

struct Fields {
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Seconds of the calendar fields as UTC or local time; -1 for month 0, a year outside
// 1900-9999, fields too large to be a date, or a date the conversion rejects.
std::int64_t make_time(const Fields& f, bool utc) {
    if (f.month == 0 || f.year < 1900 || f.year > kMaxYear) return -1;
    if (f.month > kMaxField || f.day > kMaxField || f.hour > kMaxField || f.minute > kMaxField ||
        f.second > kMaxField)
        return -1;
    std::tm tm{};
    tm.tm_year = static_cast<int>(f.year) - 1900;
    tm.tm_mon = static_cast<int>(f.month) - 1;
    tm.tm_mday = static_cast<int>(f.day);
    tm.tm_hour = static_cast<int>(f.hour);
    tm.tm_min = static_cast<int>(f.minute);
    tm.tm_sec = static_cast<int>(f.second);
    tm.tm_isdst = -1;
    const std::time_t t = utc ? timegm(&tm) : std::mktime(&tm);
    return t == static_cast<std::time_t>(-1) ? -1 : static_cast<std::int64_t>(t);
}

bool leap_year(unsigned y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The fields name a day of the calendar and a time of day: a date text that names 31 November or
// 25:00 is no date, although the conversion would carry it into the next day or month.
bool real_fields(const Fields& f) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (f.month < 1 || f.month > 12 || f.day < 1) return false;
    const unsigned days = kDays[f.month - 1] + (f.month == 2 && leap_year(f.year) ? 1 : 0);
    return f.day <= days && f.hour < 24 && f.minute < 60 && f.second <= 60;
}

// make_time for the fields read from a date text: only a real date converts.
std::int64_t text_time(const Fields& f, bool utc) {
    return real_fields(f) ? make_time(f, utc) : -1;
}

bool local_fields(std::int64_t value, std::tm& tm) {
    if (value == -1) return false;
    const auto t = static_cast<std::time_t>(value);
    return localtime_r(&t, &tm) != nullptr;
}

bool is_space(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

// A scanner with the rules of the C library's scanf for the conversions the date forms use: a
// blank in the form skips any white space, "%u" skips white space and reads digits, "%s" skips
// white space and reads up to the next white space, "%[^x]" reads up to x (at least one
// character), "%3c" reads exactly three characters.
class Scan {
public:
    explicit Scan(std::u16string_view text) : text_(text) {}

    Scan& blank() {
        while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
        return *this;
    }
    Scan& lit(char16_t c) {
        if (ok_ && pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
        } else {
            ok_ = false;
        }
        return *this;
    }
    Scan& num(unsigned& out) {
        if (!ok_) return *this;
        blank();
        const std::size_t start = pos_;
        unsigned long long v = 0;
        while (pos_ < text_.size() && text_[pos_] >= u'0' && text_[pos_] <= u'9') {
            v = std::min<unsigned long long>(v * 10 + (text_[pos_] - u'0'), 0xFFFFFFFFull);
            ++pos_;
        }
        ok_ = pos_ > start;
        if (ok_) out = static_cast<unsigned>(v);
        return *this;
    }
    Scan& word(KT_String& out) {
        if (!ok_) return *this;
        blank();
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !is_space(text_[pos_])) ++pos_;
        ok_ = pos_ > start;
        if (ok_) out = KT_String(text_.substr(start, pos_ - start));
        return *this;
    }
    Scan& until(char16_t stop, KT_String& out) {
        if (!ok_) return *this;
        const std::size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] != stop) ++pos_;
        ok_ = pos_ > start;
        if (ok_) out = KT_String(text_.substr(start, pos_ - start));
        return *this;
    }
    Scan& chars(std::size_t n, KT_String& out) {
        ok_ = ok_ && text_.size() - pos_ >= n;
        if (ok_) out = KT_String(text_.substr(pos_, n));
        pos_ += ok_ ? n : 0;
        return *this;
    }
    bool ok() const { return ok_; }
    bool at_end() const { return pos_ >= text_.size(); }

private:
    std::u16string_view text_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// "%s %u %s %u %u:%u:%u GMT"
std::int64_t parse_rfc1123(std::u16string_view text) {
    Fields f;
    KT_String weekday;
    KT_String month;
    Scan s(text);
    s.word(weekday)
        .num(f.day)
        .word(month)
        .num(f.year)
        .num(f.hour)
        .lit(u':')
        .num(f.minute)
        .lit(u':')
        .num(f.second);
    if (!s.ok()) return -1;
    f.month = KT_Time::std_month(month);
    return text_time(f, true);
}

// "%[^,],%[^-]-%[^-]-%s %u:%u:%u GMT"
std::int64_t parse_rfc850(std::u16string_view text) {
    KT_String weekday;
    KT_String day;
    KT_String month;
    KT_String year;
    Fields f;
    Scan s(text);
    s.until(u',', weekday).lit(u',').until(u'-', day).lit(u'-').until(u'-', month).lit(u'-');
    // "%s" stops at white space; the time follows.
    s.until(u' ', year).num(f.hour).lit(u':').num(f.minute).lit(u':').num(f.second);
    if (!s.ok()) return -1;
    f.day = KT_Time::std_day(day);
    f.month = KT_Time::std_month(month);
    f.year = KT_Time::std_year(year.trim());
    return text_time(f, true);
}

// The four Unix listing forms, in order; a year-less date that would lie more than a day ahead
// of now belongs to the previous year (listings show the year only for older files).
std::int64_t parse_unix(std::u16string_view text) {
    KT_String month;
    Fields f;
    {
        Scan s(text);
        s.word(month).num(f.day).num(f.year).num(f.hour).lit(u':').num(f.minute).lit(u':').num(
            f.second);
        if (s.ok()) return f.month = KT_Time::std_month(month), text_time(f, false);
    }
    f = Fields{};
    {
        Scan s(text);
        s.word(month).num(f.day).num(f.year).num(f.hour).lit(u':').num(f.minute);
        if (s.ok()) return f.month = KT_Time::std_month(month), text_time(f, false);
    }
    f = Fields{};
    {
        Scan s(text);
        s.word(month).num(f.day).num(f.hour).lit(u':').num(f.minute);
        if (s.ok()) {
            f.month = KT_Time::std_month(month);
            const std::int64_t now = KT_Time::clock_ms() / 1000;
            std::tm tm{};
            if (!local_fields(now, tm)) return -1;
            f.year = static_cast<unsigned>(tm.tm_year + 1900);
            const std::int64_t t = text_time(f, false);
            // 29 February read in a common year is last year's too.
            if (t != -1 && t <= now + kDay) return t;
            f.year -= 1;
            return text_time(f, false);
        }
    }
    f = Fields{};
    Scan s(text);
    s.word(month).num(f.day).num(f.year);
    if (!s.ok()) return -1;
    f.month = KT_Time::std_month(month);
    return text_time(f, false);
}

// "%u-%u-%u %u:%u%s", the last part AM, PM or nothing (a 24-hour time); a date whose first number
// is above 31 is year, month and day. Other texts are tried as Unix listing dates.
std::int64_t parse_windows(std::u16string_view text) {
    Fields f;
    KT_String half;
    Scan s(text);
    s.num(f.month).lit(u'-').num(f.day).lit(u'-').num(f.year).num(f.hour).lit(u':').num(f.minute);
    if (!s.ok()) return parse_unix(text);
    if (!s.blank().at_end() && !s.word(half).ok()) return parse_unix(text);
    if (f.month > 31) f = Fields{f.month, f.day, f.year, f.hour, f.minute, 0};
    if (f.year < 1900) f.year += f.year < 51 ? 2000 : 1900;
    if (half.compare(KT_String(u"PM"), false) == 0 && f.hour < 12) f.hour += 12;
    if (half.compare(KT_String(u"AM"), false) == 0 && f.hour == 12) f.hour = 0;
    return text_time(f, false);
}

// "%u-%3c-%u %u:%u"
std::int64_t parse_vms(std::u16string_view text) {
    Fields f;
    KT_String month;
    Scan s(text);
    s.num(f.day).lit(u'-').chars(3, month).lit(u'-').num(f.year).num(f.hour).lit(u':').num(
        f.minute);
    if (!s.ok()) return -1;
    f.month = KT_Time::std_month(month);
    return text_time(f, false);
}

// A table's names as strings, made once by the caller's first look-up rather than for every name
// of every look-up (a listing's dates look a month up for each entry).
template <std::size_t N>
std::array<KT_String, N> as_strings(const char16_t* const (&table)[N]) {
    std::array<KT_String, N> names;
    for (std::size_t i = 0; i < N; ++i) names[i] = KT_String(table[i]);
    return names;
}

template <std::size_t N>
unsigned table_index(const KT_String& text, const std::array<KT_String, N>& table) {
    for (unsigned i = 0; i < N; ++i) {
        if (text.compare(table[i], false) == 0) return i + 1;
    }
    return 0;
}

}  // namespace

// ---- KT_Time ---------------------------------------------------------------------------------

void KT_Time::set_clock(Clock clock) {
    g_clock.store(clock);
}

std::int64_t KT_Time::clock_ms() {
    const Clock clock = g_clock.load();
    return clock ? clock() : system_clock_ms();
}

KT_Time::KT_Time(std::uint16_t day, std::uint16_t month, std::uint16_t year, std::int64_t seconds) {
    const std::int64_t midnight = make_time(Fields{year, month, day, 0, 0, 0}, false);
    value_ = midnight == -1 ? -1 : midnight + seconds;
}

KT_Time::KT_Time(std::uint16_t day, std::uint16_t month, std::uint16_t year, std::uint16_t hour,
                 std::uint16_t minute, std::uint16_t second)
    : value_(make_time(Fields{year, month, day, hour, minute, second}, false)) {}

void KT_Time::now() {
    value_ = clock_ms() / 1000;
}

unsigned KT_Time::local_field(int std::tm::*field, int offset) const {
    std::tm tm{};
    return local_fields(value_, tm) ? static_cast<unsigned>(tm.*field + offset) : 0;
}

unsigned KT_Time::second() const {
    return local_field(&std::tm::tm_sec, 0);
}
unsigned KT_Time::minute() const {
    return local_field(&std::tm::tm_min, 0);
}
unsigned KT_Time::hour() const {
    return local_field(&std::tm::tm_hour, 0);
}
unsigned KT_Time::day() const {
    return local_field(&std::tm::tm_mday, 0);
}
unsigned KT_Time::month() const {
    return local_field(&std::tm::tm_mon, 1);
}
unsigned KT_Time::year() const {
    return local_field(&std::tm::tm_year, 1900);
}

unsigned KT_Time::week_day() const {
    // 1 January 1970 was a Thursday (4).
    const std::int64_t days = value_ >= 0 ? value_ / kDay : (value_ - kDay + 1) / kDay;
    return static_cast<unsigned>(((days % 7) + 7 + 4) % 7);
}

KT_String KT_Time::as_str(const char16_t* format) const {
    if (!format || !valid()) return KT_String();
    if (value_ < kDay) {
        return KT_String::format_impl(u"%02d:%02d:%02d", value_ / 3600, value_ % 3600 / 60,
                                      value_ % 60);
    }
    std::tm tm{};
    if (!local_fields(value_, tm)) return KT_String();
    // The platform's "%#c" (long date and time) has no counterpart in the C library.
    const KT_String expanded =
        KT_String(format).replace(KT_String(u"%#c"), KT_String(u"%A %d %B %Y %H:%M:%S"), true);
    std::wstring wide(expanded.view().begin(), expanded.view().end());
    wchar_t out[128];
    const std::size_t n = std::wcsftime(out, 128, wide.c_str(), &tm);
    std::u16string text;
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<char32_t>(out[i]);
        if (c >= 0x10000) {
            text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            text.push_back(static_cast<char16_t>(c));
        }
    }
    return KT_String(std::u16string_view(text));
}

bool KT_Time::from_str(const KT_String& text, KT_STR_TM_CONV kind) {
    KT_Stat st(text.length() < kMaxDateText, KT_STAT_AT);
    if (!st) return false;
    std::int64_t t = -1;
    switch (kind) {
        case KT_STR_TM_RFC1123:
            t = parse_rfc1123(text.view());
            break;
        case KT_STR_TM_RFC850:
            t = parse_rfc850(text.view());
            break;
        case KT_STR_TM_UNIX:
            t = parse_unix(text.view());
            break;
        case KT_STR_TM_WIN:
            t = parse_windows(text.view());
            break;
        case KT_STR_TM_VMS:
            t = parse_vms(text.view());
            break;
    }
    st = t != -1;
    if (st) value_ = t;
    return st;
}

bool KT_Time::write_bin(KT_Storage& storage) const {
    KT_Stat st(storage.write_le(value_), KT_STAT_AT);
    return st;
}

bool KT_Time::read_bin(KT_Storage& storage) {
    std::int64_t v = 0;
    KT_Stat st(storage.read_le(v), KT_STAT_AT);
    if (st) value_ = v;
    return st;
}

unsigned KT_Time::std_day(const KT_String& text) {
    return static_cast<unsigned>(text.as_unsigned());
}

unsigned KT_Time::std_year(const KT_String& text) {
    const auto v = static_cast<unsigned>(text.as_unsigned());
    if (v >= 1000) return v;
    return v < 50 ? 2000 + v : 1900 + v;
}

unsigned KT_Time::std_month(const KT_String& text) {
    static const auto names = as_strings(kMonths);
    return table_index(text, names);
}

unsigned KT_Time::std_weekday(const KT_String& text) {
    static const auto names = as_strings(kWeekdays);
    return table_index(text, names);
}

// ---- KT_TimeInt ------------------------------------------------------------------------------

void KT_TimeInt::reset() {
    const std::int64_t ms = KT_Time::clock_ms();
    seconds_ = ms / 1000;
    millis_ = static_cast<std::uint16_t>(ms % 1000);
    std::tm tm{};
    if (local_fields(seconds_, tm)) {
        zone_minutes_ = static_cast<std::int16_t>(tm.tm_gmtoff / 60);
        dst_ = static_cast<std::int16_t>(tm.tm_isdst > 0);
    }
}

std::int64_t KT_TimeInt::diff() const {
    const std::int64_t ms = KT_Time::clock_ms();
    return (ms / 1000 - seconds_) * 1000 + ms % 1000 - millis_;
}

#include "time_zone.h"

#include <absl/time/time.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <optional>

#include "text_util.h"

namespace lv2 {

std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

namespace {

void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

}  // namespace

std::int64_t fields_to_seconds(const BrokenDownTime& tm) {
    std::int64_t mon = tm.mon;
    std::int64_t year = static_cast<std::int64_t>(tm.year) + 1900 + floor_div(mon, 12);
    mon -= floor_div(mon, 12) * 12;
    std::int64_t days = days_from_civil(year, static_cast<unsigned>(mon + 1), 1) + tm.mday - 1;
    return days * 86400 + static_cast<std::int64_t>(tm.hour) * 3600 +
           static_cast<std::int64_t>(tm.min) * 60 + tm.sec;
}

void seconds_to_fields(std::int64_t wall, BrokenDownTime& tm) {
    std::int64_t days = floor_div(wall, 86400);
    std::int64_t rem = wall - days * 86400;
    std::int64_t y;
    unsigned m, d;
    civil_from_days(days, y, m, d);
    tm.sec = static_cast<std::int32_t>(rem % 60);
    tm.min = static_cast<std::int32_t>((rem / 60) % 60);
    tm.hour = static_cast<std::int32_t>(rem / 3600);
    tm.mday = static_cast<std::int32_t>(d);
    tm.mon = static_cast<std::int32_t>(m - 1);
    tm.year = static_cast<std::int32_t>(y - 1900);
    std::int64_t wd = (days + 4) % 7;  // 1970-01-01 was a Thursday
    tm.wday = static_cast<std::int32_t>(wd < 0 ? wd + 7 : wd);
    tm.yday = static_cast<std::int32_t>(days - days_from_civil(y, 1, 1));
}

// ---------------------------------------------------------------------------------------------
// Zone

Zone::Zone(std::string name, std::vector<Span> spans)
    : name_(std::move(name)), spans_(std::move(spans)) {
    if (spans_.empty()) spans_.push_back({INT64_MIN, 0, false});
    spans_.front().start = INT64_MIN;
    std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    // The standard offset is that of the non-daylight span in force now or most recently.
    const Span* std_span = nullptr;
    const Span* dst_span = nullptr;
    for (const Span& s : spans_) {
        if (s.start > now && std_span && (dst_span || !has_dst_)) break;
        if (s.dst) {
            dst_span = &s;
            has_dst_ = true;
        } else {
            std_span = &s;
        }
    }
    for (const Span& s : spans_) has_dst_ = has_dst_ || s.dst;
    standard_offset_ = std_span ? std_span->offset : spans_.front().offset;
    daylight_offset_ = dst_span ? dst_span->offset : standard_offset_ + 3600;
}

const Zone::Span& Zone::span_at(std::int64_t utc) const {
    auto it = std::upper_bound(spans_.begin(), spans_.end(), utc,
                               [](std::int64_t t, const Span& s) { return t < s.start; });
    return it == spans_.begin() ? spans_.front() : *(it - 1);
}

std::int64_t Zone::local_to_utc(std::int64_t wall, int isdst) const {
    if (isdst == 0) {
        const Span& s = span_at(wall - standard_offset_);
        return wall - (s.dst ? standard_offset_ : s.offset);
    }
    if (isdst > 0) {
        const Span& s = span_at(wall - daylight_offset_);
        return wall - (s.dst ? s.offset : daylight_offset_);
    }
    // Candidates lie within [wall - 14h, wall + 12h] (the widest offsets in use) plus slack.
    auto first = std::upper_bound(spans_.begin(), spans_.end(), wall - 60 * 3600,
                                  [](std::int64_t t, const Span& s) { return t < s.start; });
    if (first != spans_.begin()) --first;
    std::optional<std::int64_t> best;
    for (auto it = first; it != spans_.end() && it->start <= wall + 60 * 3600; ++it) {
        std::int64_t u = wall - it->offset;
        std::int64_t end = (it + 1 == spans_.end()) ? INT64_MAX : (it + 1)->start;
        if (u >= it->start && u < end) {
            if (!best || u < *best) best = u;
        }
    }
    if (best) return *best;
    // Skipped hour: keep the offset from before the gap, which moves the time forward by it.
    for (auto it = first; it + 1 != spans_.end() && it->start <= wall + 60 * 3600; ++it) {
        const Span& next = *(it + 1);
        if (wall - it->offset >= next.start && wall - next.offset < next.start)
            return wall - it->offset;
    }
    return wall - span_at(wall).offset;
}

void Zone::breakdown(std::int64_t utc, BrokenDownTime& tm) const {
    const Span& s = span_at(utc);
    seconds_to_fields(utc + s.offset, tm);
    tm.isdst = s.dst ? 1 : 0;
}

namespace {

constexpr std::int64_t kTableFrom = -2208988800LL;  // 1900-01-01: the first span starts here
constexpr std::int64_t kTableTo = 4102444800LL;     // 2100-01-01: the last span goes on from here

// A name that cannot leave the zone folder: no "..", unless it is a path of its own.
bool safe_zone_name(std::string_view name) {
    return !name.empty() && (name[0] == '/' || name.find("..") == std::string_view::npos);
}

// The spans of a zone of the database from 1900 to 2100: the state in force on 1900-01-01, then
// every change of offset or daylight flag (a change of abbreviation alone is none).
std::vector<Zone::Span> spans_of(const absl::TimeZone& tz) {
    std::vector<Zone::Span> spans;
    const absl::TimeZone::CivilInfo first = tz.At(absl::FromUnixSeconds(kTableFrom));
    spans.push_back({INT64_MIN, first.offset, first.is_dst});
    absl::Time t = absl::FromUnixSeconds(kTableFrom);
    absl::TimeZone::CivilTransition trans;
    while (tz.NextTransition(t, &trans)) {
        t = tz.At(trans.to).trans;
        const std::int64_t at = absl::ToUnixSeconds(t);
        if (at > kTableTo) break;
        const absl::TimeZone::CivilInfo now = tz.At(t);
        if (now.offset != spans.back().offset || now.is_dst != spans.back().dst)
            spans.push_back({at, now.offset, now.is_dst});
    }
    return spans;
}

// The "GMT+hh:mm" form of the analyser's zone names, with the runtime's sign (offset west of
// UTC positive) and an optional "DST" for daylight saving time.
struct GmtForm {
    std::int32_t offset_east = 0;
    bool dst = false;
};

std::optional<GmtForm> parse_gmt_form(std::string_view name) {
    if (name.size() < 5 || name.substr(0, 3) != "GMT" || (name[3] != '+' && name[3] != '-'))
        return std::nullopt;
    const bool west = name[3] == '+';
    std::size_t p = 4;
    std::int64_t hours = 0, minutes = 0;
    const std::size_t hour_digits = read_uint(name, p, hours);
    if (hour_digits == 0 || hour_digits > 2 || hours > 24) return std::nullopt;
    p += hour_digits;
    if (p < name.size() && name[p] == ':') {
        if (read_uint(name, p + 1, minutes) != 2 || minutes > 59) return std::nullopt;
        p += 3;
    }
    GmtForm form;
    const std::string_view rest = name.substr(p);
    if (rest == "DST") {
        form.dst = true;
    } else if (!rest.empty()) {
        return std::nullopt;
    }
    const auto seconds = static_cast<std::int32_t>(hours * 3600 + minutes * 60);
    form.offset_east = west ? -seconds : seconds;
    return form;
}

// A GMT form's spans. Daylight saving time, one hour ahead, follows the United States rules as
// the zone database records them (the rules the C runtimes apply to such names), switching at
// the same local clock times as in New York; nullopt when the database lacks New York.
std::optional<std::vector<Zone::Span>> gmt_form_spans(const GmtForm& form) {
    if (!form.dst) return std::vector<Zone::Span>{{INT64_MIN, form.offset_east, false}};
    absl::TimeZone rules;
    if (!absl::LoadTimeZone("America/New_York", &rules)) return std::nullopt;
    std::vector<Zone::Span> spans;
    std::int32_t rules_offset = 0;  // New York's offset before the change looked at
    for (const Zone::Span& s : spans_of(rules)) {
        const std::int32_t offset = s.dst ? form.offset_east + 3600 : form.offset_east;
        if (spans.empty()) {
            spans.push_back({INT64_MIN, offset, s.dst});
        } else if (s.dst != spans.back().dst) {
            const std::int64_t clock = s.start + rules_offset;
            spans.push_back({clock - spans.back().offset, offset, s.dst});
        }
        rules_offset = s.offset;
    }
    return spans;
}

}  // namespace

std::shared_ptr<const Zone> Zone::load(std::string_view name) {
    if (std::optional<GmtForm> form = parse_gmt_form(name)) {
        std::optional<std::vector<Span>> spans = gmt_form_spans(*form);
        if (!spans) return nullptr;
        return std::make_shared<const Zone>(std::string(name), std::move(*spans));
    }
    std::string_view file = name;
    if (!file.empty() && file[0] == ':') file.remove_prefix(1);
    if (!safe_zone_name(file)) return nullptr;
    absl::TimeZone tz;
    if (!absl::LoadTimeZone(absl::string_view(file.data(), file.size()), &tz)) return nullptr;
    return std::make_shared<const Zone>(std::string(name), spans_of(tz));
}

std::shared_ptr<const Zone> Zone::utc() {
    static const auto zone =
        std::make_shared<const Zone>("UTC", std::vector<Span>{{INT64_MIN, 0, false}});
    return zone;
}

std::shared_ptr<const Zone> Zone::fixed(std::int32_t offset_east, bool dst) {
    return std::make_shared<const Zone>("fixed", std::vector<Span>{{INT64_MIN, offset_east, dst}});
}

// ---------------------------------------------------------------------------------------------
// ZoneCursor

void ZoneCursor::reset(std::shared_ptr<const Zone> zone) {
    zone_ = zone ? std::move(zone) : Zone::utc();
    lo_ = 1;
    hi_ = 0;
}

void ZoneCursor::breakdown(std::int64_t utc, BrokenDownTime& tm) {
    if (utc < lo_ || utc >= hi_) {
        const Zone::Span& s = zone_->span_at(utc);
        lo_ = s.start;
        // The span ends where the next one starts; find it through a lookup just past it.
        hi_ = INT64_MAX;
        const Zone::Span* next = &s + 1;
        const Zone::Span& last = zone_->span_at(INT64_MAX);
        if (&s != &last) hi_ = next->start;
        offset_ = s.offset;
        dst_ = s.dst;
    }
    // Times come mostly in order: the date fields of the last local day are kept, and a time
    // on that day only needs its clock fields.
    const std::int64_t wall = utc + offset_;
    if (wall >= day_start_ && wall < day_start_ + 86400) {
        const std::int64_t rem = wall - day_start_;
        tm = day_fields_;
        tm.hour = static_cast<std::int32_t>(rem / 3600);
        tm.min = static_cast<std::int32_t>((rem / 60) % 60);
        tm.sec = static_cast<std::int32_t>(rem % 60);
    } else {
        seconds_to_fields(wall, tm);
        day_fields_ = tm;
        day_start_ = wall - (static_cast<std::int64_t>(tm.hour) * 3600 + tm.min * 60 + tm.sec);
    }
    tm.isdst = dst_ ? 1 : 0;
}

std::int64_t ZoneCursor::local_to_utc(std::int64_t wall) {
    std::int64_t u = wall - offset_;
    // Well inside the cached span (two days from either end) no other offset can apply. The
    // span ends may be the open ends of the table, so compare without subtracting them.
    constexpr std::int64_t kMargin = 2 * 86400;
    bool after_start = lo_ == INT64_MIN || (lo_ <= INT64_MAX - kMargin && u >= lo_ + kMargin);
    bool before_end = hi_ == INT64_MAX || u + kMargin <= hi_;
    if (lo_ <= hi_ && after_start && before_end) return u;
    u = zone_->local_to_utc(wall, -1);
    BrokenDownTime scratch;
    breakdown(u, scratch);  // refreshes the cached span
    return u;
}

// ---------------------------------------------------------------------------------------------
// Date texts

bool read_iso_fields(std::string_view text, BrokenDownTime& tm) {
    if (text.size() != 19) return false;
    auto num = [&](std::size_t from, std::size_t len) {
        std::int64_t v = 0;
        // Read like a decimal conversion: leading digits of the field only.
        (void)read_uint(text.substr(from, len), 0, v);
        return static_cast<std::int32_t>(v);
    };
    tm = BrokenDownTime{};
    tm.year = num(0, 4) - 1900;
    tm.mon = num(5, 2) - 1;
    tm.mday = num(8, 2);
    tm.hour = num(11, 2);
    tm.min = num(14, 2);
    tm.sec = num(17, 2);
    return true;
}

std::int32_t clf_seconds_behind(std::string_view text) {
    std::size_t space = text.rfind(' ');
    std::string_view tok = space == std::string_view::npos ? text : text.substr(space + 1);
    if (tok.size() < 3) return 0;
    int sign = -1;  // no sign: east of UTC
    if (tok[0] == '-') {
        sign = 1;
        tok.remove_prefix(1);
    } else if (tok[0] == '+') {
        tok.remove_prefix(1);
    }
    if (tok.size() != 3 && tok.size() != 4) return 0;
    for (char c : tok)
        if (!is_digit(c)) return 0;
    int hours = tok.size() == 3 ? tok[0] - '0' : (tok[0] - '0') * 10 + (tok[1] - '0');
    std::string_view mm = tok.substr(tok.size() - 2);
    int minutes = (mm[0] - '0') * 10 + (mm[1] - '0');
    return sign * (hours * 60 + minutes) * 60;
}

bool read_clf_date(std::string_view t, BrokenDownTime& tm) {
    static constexpr std::string_view kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::size_t p = 0;
    std::int64_t day, year, hour, minute, second;
    std::size_t n = read_uint(t, p, day);
    if (n == 0 || n > 2) return false;
    p += n;
    if (p >= t.size() || t[p] != '/') return false;
    ++p;
    if (p + 4 > t.size() || t[p + 3] != '/') return false;
    // The three letters as one number: twelve integer comparisons instead of text compares.
    constexpr auto key_of = [](char a, char b, char c) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(c));
    };
    static constexpr auto kKeys = [key_of] {
        std::array<std::uint32_t, 12> keys{};
        for (std::size_t i = 0; i < 12; ++i)
            keys[i] = key_of(kMonths[i][0], kMonths[i][1], kMonths[i][2]);
        return keys;
    }();
    const std::uint32_t key = key_of(t[p], t[p + 1], t[p + 2]);
    int month = -1;
    for (int i = 0; i < 12; ++i)
        if (kKeys[static_cast<std::size_t>(i)] == key) month = i;
    if (month < 0) return false;
    // The usual form, "dd/Mon/yyyy:hh:mm:ss" with two-digit fields and a four-digit year, read at
    // fixed places (what the field-by-field reading below makes of it).
    if (p == 3 && t.size() >= 20 && is_digit(t[1]) && is_digit(t[7]) && is_digit(t[8]) &&
        is_digit(t[9]) && is_digit(t[10]) && t[11] == ':' && is_digit(t[12]) &&
        is_digit(t[13]) && t[14] == ':' && is_digit(t[15]) && is_digit(t[16]) && t[17] == ':' &&
        is_digit(t[18]) && is_digit(t[19]) && (t.size() == 20 || !is_digit(t[20]))) {
        const auto two = [&](std::size_t at) { return (t[at] - '0') * 10 + (t[at + 1] - '0'); };
        tm.mday = static_cast<std::int32_t>(day);
        tm.mon = month;
        tm.year = static_cast<std::int32_t>(years_since_1900(two(7) * 100 + two(9)));
        tm.hour = two(12);
        tm.min = two(15);
        tm.sec = two(18);
        return true;
    }
    p += 4;
    n = read_uint(t, p, year);
    if (n == 0 || n > 4) return false;
    p += n;
    auto colon_num = [&](std::int64_t& v) {
        if (p >= t.size() || t[p] != ':') return false;
        ++p;
        std::size_t k = read_uint(t, p, v);
        if (k == 0 || k > 2) return false;
        p += k;
        return true;
    };
    if (!colon_num(hour) || !colon_num(minute) || !colon_num(second)) return false;
    tm.mday = static_cast<std::int32_t>(day);
    tm.mon = month;
    tm.year = static_cast<std::int32_t>(years_since_1900(year));
    tm.hour = static_cast<std::int32_t>(hour);
    tm.min = static_cast<std::int32_t>(minute);
    tm.sec = static_cast<std::int32_t>(second);
    return true;
}

}  // namespace lv2

#include "logs/line_parser.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "counts.h"
#include "logs/tokenizer.h"
#include "text_util.h"

namespace lv2 {
namespace {

struct MethodRow {
    std::string_view name;
    std::int32_t id;
};
constexpr std::array<MethodRow, 28> kMethods{{
    {.name = "GET", .id = 2},
    {.name = "POST", .id = 4},
    {.name = "HEAD", .id = 3},
    {.name = "OPTIONS", .id = 1},
    {.name = "CONDITIONAL_GET", .id = 2},
    {.name = "PUT", .id = 5},
    {.name = "DELETE", .id = 6},
    {.name = "TRACE", .id = 7},
    {.name = "CONNECT", .id = 8},
    {.name = "PROPFIND", .id = 9},
    {.name = "PROPPATCH", .id = 10},
    {.name = "MKCOL", .id = 11},
    {.name = "COPY", .id = 12},
    {.name = "MOVE", .id = 13},
    {.name = "LOCK", .id = 14},
    {.name = "UNLOCK", .id = 15},
    {.name = "SEARCH", .id = 16},
    {.name = "BCOPY", .id = 17},
    {.name = "BDELETE", .id = 18},
    {.name = "BMOVE", .id = 19},
    {.name = "BPROPFIND", .id = 20},
    {.name = "BPROPPATCH", .id = 21},
    {.name = "TRACK", .id = 22},
    {.name = "X-MS-ENUMATTS", .id = 23},
    {.name = "POLL", .id = 24},
    {.name = "SUBSCRIBE", .id = 25},
    {.name = "UNSUBSCRIBE", .id = 26},
    {.name = "NOTIFY", .id = 27},
}};

// A column left empty or written "-" (five tests a line: compared here, not through memcmp).
bool missing(std::string_view col) {
    return col.empty() || (col.size() == 1 && col[0] == '-');
}

std::int64_t leading_number(std::string_view col) {
    std::size_t p = 0;
    while (p < col.size() && (col[p] == ' ' || col[p] == '\t')) ++p;
    std::int64_t v = 0;
    (void)read_uint(col, p, v);
    return v;
}

// Reads up to three numbers, each followed by one separator of any kind.
std::size_t read_three(std::string_view col, std::size_t p, std::int64_t (&n)[3],
                       int& digits_seen) {
    digits_seen = 0;
    for (auto& v : n) {
        std::size_t k = read_uint(col, p, v);
        if (k > 0) ++digits_seen;
        p += k;
        if (p < col.size()) ++p;
    }
    return p;
}

char* mutable_at(char* base, std::string_view view, const char* view_base) {
    return base + (view.data() - view_base);
}

// A referrer whose host name ends in dots ("http://example.com./x") loses those dots.
std::string_view strip_referrer_host_dots(char* base, const char* view_base, std::string_view ref) {
    std::size_t slash = find_char(ref, '/');
    if (slash == std::string_view::npos) return ref;
    std::size_t host = slash;
    while (host < ref.size() && ref[host] == '/') ++host;
    std::size_t end = find_char(ref, '/', host);
    if (end == std::string_view::npos) end = ref.size();
    std::size_t dots = 0;
    while (end - dots > host && ref[end - dots - 1] == '.') ++dots;
    if (dots == 0) return ref;
    char* p = mutable_at(base, ref, view_base);
    std::memmove(p + end - dots, p + end, ref.size() - end);
    return {p, ref.size() - dots};
}

}  // namespace

std::int32_t method_id(std::string_view method, std::int32_t fallback) {
    // Most requests are GETs, written in capitals: the first row, found without the search.
    if (method == kMethods[0].name) return kMethods[0].id;
    if (method.empty() || method.size() > 19) return fallback;
    char upper[20];
    for (std::size_t i = 0; i < method.size(); ++i) upper[i] = to_upper_c(method[i]);
    std::string_view key(upper, method.size());
    for (const auto& row : kMethods)
        if (row.name == key) return row.id;
    return fallback;
}

namespace {

// Nonzero when the word may hold a byte below 0x20, two "]" in a row or a "]" as its last byte
// (cleaning acts only on control bytes and on "]]>"; a lone "]" inside the word changes nothing).
// The bit tricks can report a word that needs nothing, never miss one that does.
inline std::uint64_t needs_cleaning(std::uint64_t w) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    std::uint64_t below = (w - kOnes * 0x20) & ~w & kHigh;
    std::uint64_t x = w ^ (kOnes * static_cast<unsigned char>(']'));
    std::uint64_t bracket = (x - kOnes) & ~x & kHigh;
    return below | (bracket & (bracket << 8)) | (bracket & (kHigh << 56));
}

void clean_bytes(char* line, std::size_t from, std::size_t to, int& state) {
    for (std::size_t i = from; i < to; ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c < 32 && c != '\t' && c != '\n' && c != '\r') {
            line[i] = '!';
            c = '!';
        }
        if (c == ']') {
            state = state >= 1 ? 2 : 1;
        } else if (c == '>' && state == 2) {
            line[i - 1] = '}';
            line[i - 2] = '}';
        } else {
            state = 0;
        }
    }
}

}  // namespace

void clean_line(char* line, std::size_t length) {
    int state = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: blocks without a control byte or "]" need nothing, as long as no
    // "]]" run is open.
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i bracket = _mm_set1_epi8(']');
    const __m128i high = _mm_set1_epi8(static_cast<char>(0x80));
    const auto skippable = [&](const __m128i v, unsigned& brackets) {
        // Unsigned "below 0x20" as a signed compare of both sides shifted by 0x80.
        const __m128i below = _mm_cmplt_epi8(_mm_xor_si128(v, high), _mm_xor_si128(space, high));
        brackets = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, bracket)));
        return _mm_movemask_epi8(below) == 0;
    };
    // Thirty-two bytes from at: no control byte and no "]]" among them (brackets: where the
    // "]"s are).
    const auto plain32 = [&](const char* at, unsigned& brackets) {
        unsigned first = 0, second = 0;
        // Both halves are looked at (no short cut): the brackets of both are needed.
        const auto* block = reinterpret_cast<const __m128i*>(at);
        const unsigned low = skippable(_mm_loadu_si128(block), first) ? 1U : 0U;
        const unsigned high_half = skippable(_mm_loadu_si128(block + 1), second) ? 1U : 0U;
        brackets = first | second << 16;
        return (low & high_half) != 0 && (brackets & (brackets >> 1)) == 0;
    };
    // The rest of a line of thirty-two bytes or more, from i with no "]]" run open, needs nothing
    // when the line's last thirty-two bytes hold no control byte and no "]]" (bytes before i
    // are read again: cleaned ones are neither, and a "]]" there only makes the test fail).
    bool end_tried = false;
    const auto plain_end = [&] {
        end_tried = true;
        unsigned brackets = 0;
        return plain32(line + length - 32, brackets);
    };
    while (i + 16 <= length) {
        // Thirty-two bytes with no control byte, no "]]" and no "]" as the last byte change
        // nothing, wherever a lone "]" stands (one at the end of the first half only opens a run
        // that the next byte closes).
        if (state == 0 && i + 32 <= length) {
            unsigned brackets = 0;
            if (plain32(line + i, brackets) && (brackets & 0x80000000U) == 0) {
                i += 32;
                continue;
            }
        } else if (state == 0 && !end_tried && length >= 32 && plain_end()) {
            return;
        }
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i));
        // Unsigned "below 0x20" as a signed compare of both sides shifted by 0x80.
        __m128i below = _mm_cmplt_epi8(_mm_xor_si128(v, high), _mm_xor_si128(space, high));
        const unsigned controls = static_cast<unsigned>(_mm_movemask_epi8(below));
        const unsigned brackets =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, bracket)));
        // A lone "]" that is not the block's last byte changes nothing (the date column of
        // every common-format line has one).
        if (state == 0 && controls == 0 && (brackets & (brackets >> 1)) == 0 &&
            (brackets & 0x8000U) == 0) {
            i += 16;
            continue;
        }
        clean_bytes(line, i, i + 16, state);
        i += 16;
    }
    if (state == 0 && !end_tried && i < length && length >= 32 && plain_end()) return;
#endif
    // Whole words without a control byte or "]" need nothing, as long as no "]]" run is open.
    while (i + 8 <= length) {
        std::uint64_t w;
        std::memcpy(&w, line + i, 8);
        if (state == 0 && needs_cleaning(w) == 0) {
            i += 8;
            continue;
        }
        clean_bytes(line, i, i + 8, state);
        i += 8;
    }
    clean_bytes(line, i, length, state);
}

std::size_t read_numeric_date(std::string_view col, BrokenDownTime& tm) {
    std::int64_t n[3];
    int digits = 0;
    std::size_t p = read_three(col, 0, n, digits);
    std::int64_t y, m, d;
    if (n[0] >= 90) {
        y = n[0];
        m = n[1];
        d = n[2];
    } else {
        m = n[0];
        d = n[1];
        y = n[2];
    }
    tm.year = normalize_year(static_cast<int>(y > 1000000 ? 1000000 : y));
    tm.mon = static_cast<std::int32_t>(m > 10000 ? 10000 : m) - 1;
    tm.mday = static_cast<std::int32_t>(d > 100000 ? 100000 : d);
    return digits == 0 ? 0 : p;
}

bool read_w3c_date(std::string_view col, BrokenDownTime& tm) {
    std::size_t p = 0;
    while (p < col.size() && col[p] == ' ') ++p;
    std::int64_t n[3];
    int digits = 0;
    read_three(col, p, n, digits);
    if (digits == 0) return false;
    std::int64_t y = n[0] > 1000000 ? 1000000 : n[0];
    tm.year = static_cast<std::int32_t>(years_since_1900(y));
    tm.mon = static_cast<std::int32_t>(n[1] > 10000 ? 10000 : n[1]) - 1;
    tm.mday = static_cast<std::int32_t>(n[2] > 100000 ? 100000 : n[2]);
    return true;
}

bool read_named_date(std::string_view col, BrokenDownTime& tm) {
    static constexpr std::string_view kMonths[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                     "jul", "aug", "sep", "oct", "nov", "dec"};
    if (col.size() < 6 || col[3] != ',') return false;
    std::size_t p = 5;
    while (p < col.size() && col[p] == ' ') ++p;
    std::int64_t day = 0;
    p += read_uint(col, p, day);
    while (p < col.size() && col[p] == ' ') ++p;
    int month = 0;
    if (p + 3 <= col.size()) {
        std::string m = lower_copy(col.substr(p, 3));
        for (int i = 0; i < 12; ++i)
            if (m == kMonths[i]) month = i;
    }
    p += 4;
    std::int64_t year = 0;
    if (p < col.size()) (void)read_uint(col, p, year);
    tm.mday = static_cast<std::int32_t>(day > 100000 ? 100000 : day);
    tm.mon = month;
    tm.year = normalize_year(static_cast<int>(year > 1000000 ? 1000000 : year));
    return day > 0 || year > 0;
}

bool read_time_of_day(std::string_view col, BrokenDownTime& tm) {
    std::int64_t h, m, s = 0;
    std::size_t p = 0;
    std::size_t k = read_uint(col, p, h);
    if (k == 0) return false;
    p += k;
    if (p >= col.size() || col[p] != ':') return false;
    ++p;
    k = read_uint(col, p, m);
    if (k == 0) return false;
    p += k;
    if (p < col.size()) {
        if (col[p] != ':') return false;
        ++p;
        (void)read_uint(col, p, s);
    }
    tm.hour = static_cast<std::int32_t>(h > 100000 ? 100000 : h);
    tm.min = static_cast<std::int32_t>(m > 100000 ? 100000 : m);
    tm.sec = static_cast<std::int32_t>(s > 100000 ? 100000 : s);
    return true;
}

namespace {

// Whether name (lower case) stands at url[at] and ends where a path segment may end.
bool default_page_at(std::string_view url, std::size_t at, std::size_t search_end,
                     const std::string& name) {
    if (at + name.size() > search_end) return false;
    std::size_t k = name[0] == '/' ? 1 : 0;
    while (k < name.size() && to_lower_c(url[at + k]) == name[k]) ++k;
    if (k != name.size()) return false;
    const std::size_t after = at + name.size();
    if (after == url.size()) return true;
    const char next = url[after];
    return next == '/' || next == '?' || next == ';';
}

std::string_view without_default_page(std::string_view url, std::size_t at, std::size_t length,
                                      LineScratch& scratch) {
    std::string& out = scratch.trimmed;
    out.assign(url.substr(0, at + 1));
    out.append(url.substr(at + length));
    return out;
}

}  // namespace

DefaultPageFilter DefaultPageFilter::of(const std::vector<std::string>& names) {
    DefaultPageFilter f;
    f.ready = true;
    for (const std::string& name : names) {
        if (name.empty()) continue;
        if (name[0] != '/') {
            f.every_name_slashed = false;
            continue;
        }
        f.any_slash_name = true;
        if (name.size() < 2) {
            f.short_name = true;
            continue;
        }
        const auto c = static_cast<unsigned char>(name[1]);
        if (name.size() == 2) {
            f.second[c >> 6] |= std::uint64_t{1} << (c & 63);
            continue;
        }
        const unsigned bit = pair_bit(c, static_cast<unsigned char>(name[2]));
        f.pairs[bit >> 6] |= std::uint64_t{1} << (bit & 63);
    }
    return f;
}

std::string_view trim_default_page(std::string_view url, const std::vector<std::string>& names,
                                   LineScratch& scratch) {
    return trim_default_page(url, names, DefaultPageFilter::of(names), scratch);
}

namespace {

// The slashes (bit i: text[from + i] is "/") and question marks among the n bytes (n at most
// 16) of the text from `from`. A last part shorter than sixteen bytes is read as the text's last
// sixteen bytes, shifted, so nothing outside the text is read.
struct UrlMarks {
    unsigned slashes = 0;
    unsigned queries = 0;
};

UrlMarks url_marks(const char* text, std::size_t size, std::size_t from, std::size_t n) {
    UrlMarks m;
#if defined(__SSE2__)
    if (size >= 16) {
        const std::size_t at = from + 16 <= size ? from : size - 16;
        const unsigned drop = static_cast<unsigned>(16 - n);
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        m.slashes =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('/')))) >> drop;
        m.queries =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('?')))) >> drop;
        return m;
    }
#endif
    for (std::size_t k = 0; k < n; ++k) {
        m.slashes |= static_cast<unsigned>(text[from + k] == '/') << k;
        m.queries |= static_cast<unsigned>(text[from + k] == '?') << k;
    }
    return m;
}

// Whether a name with the leading "/" may stand at the slash at url[at], by the letters after it
// (a slash the filter keeps is compared with every name; one it drops starts none).
bool may_start_name(const DefaultPageFilter& filter, const char* url, std::size_t size,
                    std::size_t at) {
    if (at + 1 >= size) return false;
    const auto c = static_cast<unsigned char>(to_lower_c(url[at + 1]));
    if ((filter.second[c >> 6] >> (c & 63) & 1) != 0) return true;
    if (at + 2 >= size) return false;
    const unsigned bit =
        DefaultPageFilter::pair_bit(c, static_cast<unsigned char>(to_lower_c(url[at + 2])));
    return (filter.pairs[bit >> 6] >> (bit & 63) & 1) != 0;
}

}  // namespace

std::string_view trim_default_page(std::string_view url, const std::vector<std::string>& names,
                                   const DefaultPageFilter& filter, LineScratch& scratch) {
    // Names with a leading "/" start at a slash before the first "?"; names are tried in order,
    // each at every such slash. The letters after a slash must be those of some name (see
    // DefaultPageFilter): most slashes fail that test, and the names are compared only where it
    // passes. The slashes and the first "?" are found together, sixteen bytes at a time.
    const char* const data = url.data();
    const std::size_t size = url.size();
    std::size_t search_end = size;
    // The candidate slashes; past 64 of them every name scans the URL again.
    std::size_t slashes[64];
    std::size_t count = 0;
    bool overflow = false;
    for (std::size_t block = 0; block < size && !overflow; block += 16) {
        UrlMarks m = url_marks(data, size, block, std::min<std::size_t>(16, size - block));
        if (m.queries != 0) {
            const auto q = static_cast<unsigned>(__builtin_ctz(m.queries));
            search_end = block + q;
            m.slashes &= (1U << q) - 1;
        }
        if (filter.any_slash_name) {
            for (unsigned bits = m.slashes; bits != 0; bits &= bits - 1) {
                const std::size_t at = block + static_cast<std::size_t>(__builtin_ctz(bits));
                if (!filter.short_name && !may_start_name(filter, data, size, at)) continue;
                if (count == 64) {
                    overflow = true;
                    break;
                }
                slashes[count++] = at;
            }
        }
        if (m.queries != 0) break;
    }
    if (overflow) search_end = find_either(data, size, '?', '?');
    // No slash where a name could start, and no name that starts elsewhere.
    if (count == 0 && !overflow && filter.every_name_slashed) return url;
    for (const std::string& name : names) {
        if (name.empty()) continue;
        if (name[0] == '/') {
            if (!overflow) {
                for (std::size_t s = 0; s < count; ++s)
                    if (default_page_at(url, slashes[s], search_end, name))
                        return without_default_page(url, slashes[s], name.size(), scratch);
                continue;
            }
            for (std::size_t at = 0; at < search_end; ++at)
                if (data[at] == '/' && default_page_at(url, at, search_end, name))
                    return without_default_page(url, at, name.size(), scratch);
            continue;
        }
        // A name without the leading slash can start anywhere: the plain search.
        for (std::size_t at = 0; at + name.size() <= search_end; ++at)
            if (default_page_at(url, at, search_end, name))
                return without_default_page(url, at, name.size(), scratch);
    }
    return url;
}

// ---------------------------------------------------------------------------------------------
// Column handlers

// What the columns of one line have given so far.
struct ParseState {
    LogLine& out;
    ClfDayCache& clf_day;
    bool have_url = false;
    bool have_date = false;
    bool date_ok = true;
    bool local_dates = false;  // the date columns are local time
    bool local_w3c_dates = false;
    std::int32_t seconds_behind = 0;
    UrlSource url_source = UrlSource::kNone;
    std::string_view query = {};
};

namespace {

// The usual common-format date, "dd/Mon/yyyy:hh:mm:ss +hhmm": 26 bytes, digits and colons at
// fixed places.
constexpr std::size_t kClfDateSize = 26;

// "hh:mm:ss" at t + 12: its eight bytes tested as one word (colons at bytes 2 and 5, digits
// elsewhere: 0x30 to 0x39 in the high and low nibbles, where adding 6 carries out of a byte's low
// nibble only past 9).
bool clf_time_digits(const char* t) {
    static_assert(std::endian::native == std::endian::little);  // byte 0 is the word's low byte
    constexpr std::uint64_t kColonBytes = 0x0000FF0000FF0000ULL;
    constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ULL;
    constexpr std::uint64_t kZeros = 0x3030303030303030ULL;
    std::uint64_t w = 0;
    std::memcpy(&w, t + 12, 8);
    if ((w & kColonBytes) != (0x00003A00003A0000ULL)) return false;
    const std::uint64_t d = (w & ~kColonBytes) | (kZeros & kColonBytes);
    return (d & kHigh) == kZeros && ((d + 0x0606060606060606ULL) & kHigh) == kZeros;
}

bool clf_date(std::string_view col, ParseState& st) {  // '1'
    st.have_date = true;
    st.local_dates = false;
    ClfDayCache& day = st.clf_day;
    const char* t = col.data();
    // The same day and zone as the date read before: read_clf_date and clf_seconds_behind would
    // give what they gave then, with this line's time (the day's bytes hold no blank, so the
    // zone is the text after the one at 20).
    if (day.valid && col.size() == kClfDateSize && std::memcmp(t, day.day, 12) == 0 &&
        std::memcmp(t + 20, day.zone, 6) == 0 && clf_time_digits(t)) {
        const auto two = [t](std::size_t at) { return (t[at] - '0') * 10 + (t[at + 1] - '0'); };
        BrokenDownTime& tm = st.out.local_time;
        tm.mday = day.mday;
        tm.mon = day.mon;
        tm.year = day.year;
        tm.hour = two(12);
        tm.min = two(15);
        tm.sec = two(18);
        st.seconds_behind = day.seconds_behind;
        return true;
    }
    if (!read_clf_date(col, st.out.local_time)) st.date_ok = false;
    st.seconds_behind = clf_seconds_behind(col);
    // Kept for the lines after it when it has the usual form, which read_clf_date reads at fixed
    // places (two-digit day, four-digit year, a blank before the zone).
    day.valid = st.date_ok && col.size() == kClfDateSize && is_digit(t[0]) && is_digit(t[1]) &&
                t[2] == '/' && t[6] == '/' && is_digit(t[7]) && is_digit(t[8]) &&
                is_digit(t[9]) && is_digit(t[10]) && t[11] == ':' && clf_time_digits(t) &&
                t[20] == ' ' && find_char(col.substr(21), ' ') == std::string_view::npos;
    if (day.valid) {
        std::memcpy(day.day, t, 12);
        std::memcpy(day.zone, t + 20, 6);
        day.mday = st.out.local_time.mday;
        day.mon = st.out.local_time.mon;
        day.year = st.out.local_time.year;
        day.seconds_behind = st.seconds_behind;
    }
    return true;
}

bool numeric_date(std::string_view col, ParseState& st) {  // '2'
    st.have_date = true;
    if (read_numeric_date(col, st.out.local_time) == 0) st.date_ok = false;
    st.seconds_behind = 0;
    st.local_dates = false;
    return true;
}

bool w3c_date(std::string_view col, ParseState& st) {  // '3'
    st.have_date = true;
    if (!read_w3c_date(col, st.out.local_time)) st.date_ok = false;
    st.seconds_behind = 0;
    st.local_dates = st.local_w3c_dates;
    return true;
}

bool local_date_and_time(std::string_view col, ParseState& st) {  // '4'
    st.have_date = true;
    const std::size_t p = read_numeric_date(col, st.out.local_time);
    if (p == 0) {
        st.date_ok = false;
    } else {
        (void)read_time_of_day(col.substr(p), st.out.local_time);
    }
    st.local_dates = true;
    return true;
}

bool local_named_or_numeric_date(std::string_view col, ParseState& st) {  // '5'
    st.have_date = true;
    if (!col.empty() && is_alpha(col[0])) {
        if (!read_named_date(col, st.out.local_time)) st.date_ok = false;
    } else if (read_numeric_date(col, st.out.local_time) == 0) {
        st.date_ok = false;
    }
    st.local_dates = true;
    return true;
}

bool time_of_day(std::string_view col, ParseState& st) {  // '9'
    (void)read_time_of_day(col, st.out.local_time);
    return true;
}

bool user_agent(std::string_view col, ParseState& st) {  // 'a'
    st.out.user_agent = col;
    return true;
}

bool referrer(std::string_view col, ParseState& st) {  // 'f'
    st.out.referrer = col;
    return true;
}

bool client(std::string_view col, ParseState& st) {  // 'h'
    st.out.ip_or_host = col;
    return true;
}

bool server_address(std::string_view col, ParseState& st) {  // 'm'
    st.out.server_address = col;
    return true;
}

bool user_name(std::string_view col, ParseState& st) {  // 'w'
    st.out.user_name = col;
    return true;
}

bool cookie(std::string_view col, ParseState& st) {  // 'z'
    st.out.cookie = col;
    return true;
}

// The leading digits after blanks; past kMaxBytesField the column is broken (or hostile) and
// counts as 0 bytes, marked so that the reader counts it. read_uint is exact up to far beyond
// kMaxBytesField and stays beyond it for longer numbers, so one comparison tells.
bool bytes(std::string_view col, ParseState& st) {  // 'c'
    std::size_t p = 0;
    while (p < col.size() && (col[p] == ' ' || col[p] == '\t')) ++p;
    std::int64_t value = 0;
    (void)read_uint(col, p, value);
    if (static_cast<std::uint64_t>(value) > kMaxBytesField) {
        st.out.bad_bytes = true;
        return true;
    }
    st.out.bytes = static_cast<std::uint64_t>(value);
    return true;
}

bool status(std::string_view col, ParseState& st) {  // 'r'
    st.out.status = static_cast<std::int32_t>(leading_number(col) & 0x7fffffff);
    return true;
}

// The status of a server that writes a word for it, when no number came before.
bool status_word(std::string_view col, ParseState& st) {  // 'k'
    if (st.out.status != 0) return true;
    if (col.substr(0, 2) == "OK") {
        st.out.status = 200;
    } else if (col.substr(0, 2) == "PR") {
        st.out.status = 403;
    } else {
        st.out.status = 404;
    }
    return true;
}

bool query(std::string_view col, ParseState& st) {  // 'e'
    st.query = col;
    return true;
}

// "METHOD URL PROTOCOL", or the URL alone.
bool request(std::string_view col, ParseState& st) {  // 'q'
    st.have_url = true;
    st.url_source = UrlSource::kWhole;
    const std::size_t sp = find_char(col, ' ');
    if (sp == std::string_view::npos) {
        st.out.url = col;
        return true;
    }
    // Most requests are GETs: those take no call of the method search.
    const bool get = sp == 3 && col[0] == 'G' && col[1] == 'E' && col[2] == 'T';
    st.out.method = get ? LV2_METHOD_GET : method_id(col.substr(0, sp));
    const std::size_t sp2 = find_char(col, ' ', sp + 1);
    st.out.url =
        sp2 == std::string_view::npos ? col.substr(sp + 1) : col.substr(sp + 1, sp2 - sp - 1);
    return true;
}

bool method(std::string_view col, ParseState& st) {  // 't'
    st.out.method = method_id(col);
    return true;
}

bool whole_url(std::string_view col, ParseState& st) {  // 'u'
    st.have_url = true;
    st.url_source = UrlSource::kWhole;
    st.out.url = col;
    return true;
}

bool url_stem(std::string_view col, ParseState& st) {  // 'x'
    st.have_url = true;
    st.url_source = UrlSource::kStem;
    st.out.url = col;
    return true;
}

// A W3SVC column names the web service; FTP and SMTP services write to the same logs.
bool service(std::string_view col, ParseState&) {  // 'v'
    return col.substr(0, 5) == "W3SVC";
}

bool ignored(std::string_view, ParseState&) {
    return true;
}

struct FieldRow {
    char letter;
    FieldHandler handle;
};

// The field letters of the layouts (layout.cpp) and what their columns mean; a letter not listed
// is a column the engine does not read.
constexpr FieldRow kFields[] = {
    {.letter = '1', .handle = clf_date},
    {.letter = '2', .handle = numeric_date},
    {.letter = '3', .handle = w3c_date},
    {.letter = '4', .handle = local_date_and_time},
    {.letter = '5', .handle = local_named_or_numeric_date},
    {.letter = '9', .handle = time_of_day},
    {.letter = 'a', .handle = user_agent},
    {.letter = 'c', .handle = bytes},
    {.letter = 'e', .handle = query},
    {.letter = 'f', .handle = referrer},
    {.letter = 'h', .handle = client},
    {.letter = 'k', .handle = status_word},
    {.letter = 'm', .handle = server_address},
    {.letter = 'q', .handle = request},
    {.letter = 'r', .handle = status},
    {.letter = 't', .handle = method},
    {.letter = 'u', .handle = whole_url},
    {.letter = 'v', .handle = service},
    {.letter = 'w', .handle = user_name},
    {.letter = 'x', .handle = url_stem},
    {.letter = 'z', .handle = cookie},
};

constexpr FieldHandler handler_of(char letter) {
    for (const FieldRow& row : kFields)
        if (row.letter == letter) return row.handle;
    return ignored;
}

bool is_delimiter_letter(char letter) {
    return letter == 'S' || letter == 'T' || letter == 'C';
}

// The handlers of the NCSA columns, called directly rather than through the steps: nearly every
// log has this layout. Same handlers, same order, same stop at the end of the line.
template <char Letter>
inline constexpr FieldHandler kHandlerOf = handler_of(Letter);

template <char... Letters>
bool run_columns(Tokenizer& tok, ParseState& st) {
    bool ok = true;
    (void)((!tok.at_end() && (ok = kHandlerOf<Letters>(tok.next_space_column(), st))) && ...);
    return ok;
}

bool run_ncsa_columns(Tokenizer& tok, ParseState& st) {
    // Split by blanks throughout (the tokenizer starts with the layout's first delimiter).
    static_assert(kNcsaFormat == "Shmw1qrcfaz");
    return run_columns<'h', 'm', 'w', '1', 'q', 'r', 'c', 'f', 'a', 'z'>(tok, st);
}

}  // namespace

CompiledLayout::CompiledLayout(const Layout& layout)
    : local_w3c_dates_(layout.local_dates),
      url_encoded_agents_(layout.kind == LayoutKind::kW3cIis) {
    steps_.reserve(layout.format.size());
    std::string_view letters = layout.format;
    // The leading delimiter letter is where the tokenizer starts, not a step of every line.
    if (!letters.empty() && is_delimiter_letter(letters.front())) {
        first_delimiter_ = letters.front();
        letters.remove_prefix(1);
    }
    if (layout.format == kNcsaFormat) run_fixed_ = run_ncsa_columns;
    for (char letter : letters) {
        if (is_delimiter_letter(letter)) {
            steps_.push_back({.handle = nullptr, .delimiter = letter});
        } else {
            steps_.push_back({.handle = handler_of(letter), .delimiter = 0});
        }
    }
}

bool CompiledLayout::run_columns(Tokenizer& tok, ParseState& st) const {
    if (run_fixed_ != nullptr) return run_fixed_(tok, st);
    for (const Step& step : steps_) {
        if (tok.at_end()) break;
        if (step.handle == nullptr) {
            tok.set_delimiter(step.delimiter);
            continue;
        }
        if (!step.handle(tok.next(), st)) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Lines

ParseResult parse_line(char* line, std::size_t length, const Layout& layout,
                       const ParseOptions& options, LineScratch& scratch, LogLine& out) {
    return parse_line(line, length, CompiledLayout(layout), options, scratch, out);
}

ParseResult parse_line(char* line, std::size_t length, const CompiledLayout& fields,
                       const ParseOptions& options, LineScratch& scratch, LogLine& out) {
    out.clear();
    const char* base = line;
    Tokenizer tok(std::string_view(line, length), fields.first_delimiter());
    ParseState st{
        .out = out, .clf_day = scratch.clf_day, .local_w3c_dates = fields.local_w3c_dates()};
    if (!fields.run_columns(tok, st)) return ParseResult::kWrongService;
    if (!st.have_url) return ParseResult::kNoUrl;
    if (!st.have_date) return ParseResult::kNoDate;
    if (!st.date_ok) return ParseResult::kBadDate;

    if (missing(out.referrer)) {
        out.referrer = "-";
    } else {
        out.referrer = strip_referrer_host_dots(line, base, out.referrer);
    }
    if (missing(out.user_agent)) out.user_agent = "-";
    if (missing(out.server_address)) out.server_address = {};
    if (missing(out.user_name)) out.user_name = {};
    if (missing(out.cookie)) out.cookie = {};
    std::string_view query = missing(st.query) ? std::string_view{} : st.query;

    // fields_to_seconds, with the day's seconds kept from the line before when it named the
    // same day (the day's seconds and the time's add up as they do there).
    const BrokenDownTime& tm = out.local_time;
    DaySecondsCache& day = scratch.day_seconds;
    if (!day.valid || tm.mday != day.mday || tm.mon != day.mon || tm.year != day.year) {
        BrokenDownTime midnight;
        midnight.mday = tm.mday;
        midnight.mon = tm.mon;
        midnight.year = tm.year;
        day.valid = true;
        day.mday = tm.mday;
        day.mon = tm.mon;
        day.year = tm.year;
        day.seconds = fields_to_seconds(midnight);
    }
    const std::int64_t wall = day.seconds + static_cast<std::int64_t>(tm.hour) * 3600 +
                              static_cast<std::int64_t>(tm.min) * 60 + tm.sec;
    if (st.local_dates && options.local_zone != nullptr) {
        out.time = options.local_zone->local_to_utc(wall);
    } else {
        out.time = wall + st.seconds_behind;
    }
    // Years 1900 to 9999 only: anything else is a broken column, not a request time.
    if (out.time < -2208988800LL || out.time >= 253402300800LL) return ParseResult::kBadDate;

    out.query = query;
    if (options.join_query) {
        if (st.url_source == UrlSource::kStem && !query.empty()) {
            scratch.joined.assign(out.url);
            scratch.joined.push_back('?');
            scratch.joined.append(query);
            out.url = scratch.joined;
        }
    } else if (st.url_source == UrlSource::kWhole) {
        out.url = out.url.substr(0, find_either(out.url.data(), out.url.size(), '?', '"'));
    }
    if (options.trim_default_pages && options.default_pages != nullptr &&
        !options.default_pages->empty()) {
        out.url = options.default_page_filter.ready
                      ? trim_default_page(out.url, *options.default_pages,
                                          options.default_page_filter, scratch)
                      : trim_default_page(out.url, *options.default_pages, scratch);
    }
    if (fields.url_encoded_agents() && out.user_agent != "-") {
        char* p = mutable_at(line, out.user_agent, base);
        out.user_agent = std::string_view(p, url_decode_in_place(p, out.user_agent.size()));
    }
    return ParseResult::kOk;
}

}  // namespace lv2

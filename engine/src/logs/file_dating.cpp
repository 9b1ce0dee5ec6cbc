/*
 * Finds the first and last request time of a log by working from its two ends. The head scan runs
 * forward until date_of_line yields a date; on the way decide settles, from the first header it
 * recognises, how dates without a zone are read. The tail scan reuses that decision, so it has to
 * come second. Both scans share one FileLines, with a seek between them. date_of_line reduces each
 * column to a shape and stops early once a column settles the time.
 */
#include "logs/file_dating.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "logs/layout.h"
#include "logs/line_parser.h"
#include "logs/tokenizer.h"
#include "text_util.h"

namespace lv2 {
namespace {

constexpr std::size_t kDatingLine = 2047;
constexpr std::int64_t kWindow = 2000;

// Reads lines of a file from a given offset, each cut at kDatingLine bytes.
class FileLines {
public:
    explicit FileLines(int fd) : fd_(fd) {}
    bool seek(std::int64_t offset) {
        if (::lseek(fd_, offset, SEEK_SET) < 0) return false;
        // Buffered bytes belong to the old position, and the head scan may have set eof_, so both
        // are reset; a failed lseek leaves the state as it was.
        pos_ = end_ = 0;
        offset_ = offset;
        eof_ = false;
        return true;
    }
    // Offset of the next byte to be read.
    [[nodiscard]] std::int64_t offset() const { return offset_; }
    // The next line (without CR/LF); false at the end of the file.
    bool next(std::string& line) {
        line.clear();
        int c = get();
        if (c < 0) return false;
        while (c >= 0 && c != '\n') {
            // Bytes past the cut are still consumed, so the next call begins at a real line start.
            if (c != '\r' && line.size() < kDatingLine) line.push_back(static_cast<char>(c));
            c = get();
        }
        return true;
    }
    // Skips to the start of the next line, reading no further than limit: a window holding no
    // line break then costs its own bytes only, not the whole rest of the file.
    void skip_line(std::int64_t limit) {
        while (offset_ < limit) {
            const int c = get();
            if (c < 0 || c == '\n') return;
        }
    }

private:
    int get() {
        if (pos_ >= end_) {
            if (eof_) return -1;
            ssize_t n;
            do {
                n = ::read(fd_, buf_, sizeof buf_);
            } while (n < 0 && errno == EINTR);
            if (n <= 0) {
                eof_ = true;
                return -1;
            }
            pos_ = 0;
            end_ = static_cast<std::size_t>(n);
        }
        // Counts bytes handed out, not bytes read: the descriptor itself may be a buffer ahead.
        ++offset_;
        return static_cast<unsigned char>(buf_[pos_++]);
    }
    int fd_;
    char buf_[8192];
    std::size_t pos_ = 0, end_ = 0;
    std::int64_t offset_ = 0;
    bool eof_ = false;
};

// A run of digits becomes one 'n' and a run of letters one 'a', so "12/Mar/2004:10:11:12 +0100"
// gives "n/a/n:n:n:n +n". A shape cut at 30 characters is longer than the patterns it is compared
// with and cannot match them.
std::string shape_of(std::string_view col) {
    std::string shape;
    for (std::size_t i = 0; i < col.size() && shape.size() < 30;) {
        char c = col[i];
        if (is_digit(c)) {
            while (i < col.size() && is_digit(col[i])) ++i;
            shape.push_back('n');
        } else if (is_alpha(c)) {
            while (i < col.size() && is_alpha(col[i])) ++i;
            shape.push_back('a');
        } else {
            shape.push_back(c);
            ++i;
        }
    }
    return shape;
}

// Separators are left open: "2004-03-12" and "10:11:12" both pass, and read_triple tells them
// apart.
bool is_triple_shape(const std::string& s) {
    return s.size() == 5 && s[0] == 'n' && s[2] == 'n' && s[4] == 'n';
}

struct TripleState {
    bool have_time = false;
};

void read_triple(std::string_view col, BrokenDownTime& tm, bool& date_found, TripleState& st) {
    std::size_t p = 0;
    while (p < col.size() && (col[p] == ' ' || col[p] == '\t')) ++p;
    std::int64_t n[3] = {0, 0, 0};
    char sep[2] = {0, 0};
    for (int i = 0; i < 3; ++i) {
        p += read_uint(col, p, n[i]);
        if (i < 2 && p < col.size()) sep[i] = col[p++];
    }
    // A number of 92 or more makes the triple a date. Without one, a colon means a time, and
    // otherwise equal separators mean a date, as in "03/12/04".
    int year_at = -1;
    for (int i = 0; i < 3; ++i)
        if (n[i] >= 92 && year_at < 0) year_at = i;
    bool is_date;
    if (year_at >= 0)
        is_date = true;
    else if (sep[0] == ':' || sep[1] == ':')
        is_date = false;
    else
        is_date = sep[0] == sep[1];
    auto clamp = [](std::int64_t v) { return static_cast<int>(v > 1000000 ? 1000000 : v); };
    if (is_date) {
        std::int64_t y, m, d;
        if (year_at == 0) {
            y = n[0];
            // With the year first, month then day is assumed unless only the swapped order fits:
            // 2004-03-12 is 12 March, and 2004-25-03 is 25 March.
            if (n[1] < 13 || n[2] > 12) {
                m = n[1];
                d = n[2];
            } else {
                d = n[1];
                m = n[2];
            }
        } else {
            m = n[0];
            d = n[1];
            y = n[2];
        }
        tm.year = normalize_year(clamp(y));
        tm.mon = clamp(m) - 1;
        tm.mday = clamp(d);
        date_found = true;
        return;
    }
    BrokenDownTime t = tm;
    t.hour = clamp(n[0]);
    t.min = clamp(n[1]);
    t.sec = clamp(n[2]);
    std::int64_t later = t.hour * 3600LL + t.min * 60LL + t.sec;
    std::int64_t earlier = tm.hour * 3600LL + tm.min * 60LL + tm.sec;
    // The first time on a line replaces what tm holds; a further one wins only when later in the
    // day, so 10:00:00 followed by 09:59:58 stays 10:00:00.
    if (!st.have_time || later > earlier) {
        tm.hour = t.hour;
        tm.min = t.min;
        tm.sec = t.sec;
    }
    st.have_time = true;
}

// header is reported because a line holding [%SYSDATE%] need not start with # or !, and the caller
// would otherwise try to date it as data.
void decide(std::string_view line, ZoneDecision& decision, bool& header) {
    header = false;
    if (line.starts_with("#Software: Microsoft Internet Information Serv") ||
        line.starts_with("#Software: Dolphin Speedstar") ||
        line.starts_with("#Software: WebSTAR/") || line.starts_with("!!LOG_FORMAT")) {
        decision = ZoneDecision::kOwnZone;
        header = true;
    } else if (line.starts_with("#Software: H-Sphere log plugin") ||
               line.find("[%SYSDATE%]") != std::string_view::npos ||
               line.find("[%sysdate%]") != std::string_view::npos) {
        decision = ZoneDecision::kLocal;
        header = true;
    }
}

}  // namespace

// kOpen and kLocal act alike here: a date without a zone goes through local. Only kOwnZone can
// take such a date as it stands.
LineDate date_of_line(std::string_view line, ZoneDecision decision, ZoneCursor& local) {
    DelimiterCounts counts = count_delimiters(line);
    char delim = counts.commas >= 15 ? 'C' : (counts.tabs == 0 ? 'S' : 'T');
    Tokenizer tok(line, delim);
    BrokenDownTime tm;
    bool date_found = false;
    TripleState triple;
    enum class Suffix { kNone, kClf, kLocal } zone = Suffix::kNone;
    std::int32_t behind = 0;
    std::int64_t timestamp = -1;
    while (!tok.at_end()) {
        std::string_view col = delim == 'S' ? tok.next_space_quoted() : tok.next();
        if (col.empty()) continue;
        std::string shape = shape_of(col);
        if (shape == "n") {
            std::int64_t v = 0;
            (void)read_uint(col, 0, v);
            // A bare number outside both ranges, such as a status of 200, is passed over. The
            // second range is this one moved up by 2082844800: 631152000 becomes 0xA1C44E00.
            if (v >= 631152000 && v < 1577923201) {
                timestamp = v;
                break;
            }
            if (v >= 0xA1C44E00LL && v < 0xDA32E301LL) {
                timestamp = v - 2082844800LL;  // counted from 1904
                break;
            }
            continue;
        }
        if (shape == "n/a/n:n:n:n -n" || shape == "n/a/n:n:n:n +n" || shape == "n/a/n:n:n:n n") {
            if (read_clf_date(col, tm)) {
                zone = Suffix::kClf;
                behind = clf_seconds_behind(col);
                date_found = true;
                break;
            }
            continue;
        }
        if (shape == "n/n/n n:n:n") {
            // read_numeric_date also eats the separator after the third number, so p already
            // points at the hour.
            std::size_t p = read_numeric_date(col, tm);
            (void)read_time_of_day(col.substr(p), tm);
            zone = Suffix::kLocal;
            date_found = true;
            break;
        }
        if (shape == "a, n a n") {
            if (read_named_date(col, tm)) date_found = true;
            continue;
        }
        if (is_triple_shape(shape)) read_triple(col, tm, date_found, triple);
    }
    LineDate out;
    if (timestamp >= 0) {
        out.found = true;
        out.time = timestamp;
        return out;
    }
    if (!date_found) return out;
    std::int64_t wall = fields_to_seconds(tm);
    if (zone == Suffix::kClf) {
        // The log's own zone suffix, as the line parser reads it.
        out.time = wall + behind;
    } else if (decision == ZoneDecision::kOwnZone && zone != Suffix::kLocal) {
        out.time = wall;
    } else {
        out.time = local.local_to_utc(wall);
    }
    // 0 is refused because date_log_file uses it to mean that no date was found.
    out.found = out.time != 0 && out.time != -1;
    return out;
}

bool date_log_file(const char* path, std::int64_t file_size, ZoneCursor& local, std::int64_t& first,
                   std::int64_t& last) {
    first = last = 0;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    FileLines lines(fd);
    std::string line;
    ZoneDecision decision = ZoneDecision::kOpen;
    while (lines.next(line)) {
        bool decided_before = decision != ZoneDecision::kOpen;
        bool header = false;
        if (decision == ZoneDecision::kOpen) decide(line, decision, header);
        if (!decided_before && header) continue;
        if (line.empty() || line[0] == '#' || line[0] == '!') continue;
        LineDate d = date_of_line(line, decision, local);
        if (d.found) {
            first = d.time;
            break;
        }
    }
    if (first == 0) {
        ::close(fd);
        return true;
    }
    std::int64_t end = file_size;
    // A 5000-byte file is tried as 3000 to 5000, then 1000 to 3000, then 0 to 1000, ending at the
    // first window that gives a date.
    while (end > 0) {
        std::int64_t start = end > kWindow ? end - kWindow : 0;
        if (!lines.seek(start)) break;
        // The window may begin inside a line, so the rest of that line is dropped. The next window
        // back can read it whole, since only its first byte must lie before end.
        lines.skip_line(end);
        std::int64_t kept = 0;
        while (lines.offset() < end) {
            if (!lines.next(line)) break;
            if (line.empty() || line[0] == '#' || line.starts_with("!!")) continue;
            LineDate d = date_of_line(line, decision, local);
            // Overwritten by each dated line, so the result is the last in file order, not the
            // greatest time.
            if (d.found) kept = d.time;
        }
        if (kept != 0) {
            last = kept;
            break;
        }
        if (start == 0) break;
        end = start;
    }
    // Covers a log of one line too: its only window starts at 0, skip_line passes over that line
    // and nothing is kept.
    if (last == 0) last = first;
    ::close(fd);
    return true;
}

}  // namespace lv2

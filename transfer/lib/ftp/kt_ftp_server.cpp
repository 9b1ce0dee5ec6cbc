/*
 * Parses directory listings of several server types into file entries and converts VMS paths to
 * and from the generic form. KT_FtpListReader decodes each line and gives it to a KT_FtpServer,
 * whose parse_line fills the fields; add() then checks the name, converts the time and stores the
 * entry. The server object carries state between lines, such as the padding of the name column and
 * a VMS line waiting for its continuation. A listing therefore runs from reset() through its lines
 * in order to finish(), which settles the waiting line before the count of skipped lines is read.
 */
#include "ftp/kt_ftp_server.h"

#include <limits>
#include <string>

#include "ftp/kt_ftp_chars.h"
#include "ftp/kt_ftp_reply.h"

namespace {

using KT_FtpChars::is_digit;
using KT_FtpChars::is_ws;
using KT_FtpChars::trim;

// Whole-text decimal number, optionally signed; false for anything else or an overflow.
bool to_i64(std::u16string_view s, std::int64_t& value) {
    bool neg = false;
    if (!s.empty() && (s.front() == u'+' || s.front() == u'-')) {
        neg = s.front() == u'-';
        s.remove_prefix(1);
    }
    if (s.empty()) return false;
    std::int64_t v = 0;
    for (char16_t c : s) {
        if (!is_digit(c)) return false;
        const int d = c - u'0';
        // Tests before multiplying that v * 10 + d still fits. As the sign is applied last, the
        // lowest value of the type is refused too.
        if (v > (std::numeric_limits<std::int64_t>::max() - d) / 10) return false;
        v = v * 10 + d;
    }
    value = neg ? -v : v;
    return true;
}

bool mul_i64(std::int64_t a, std::int64_t b, std::int64_t& out) {
    // The builtin returns true on overflow, hence the negation; out is of use only when this
    // returns true.
    return !__builtin_mul_overflow(a, b, &out);
}

// A listing line read field by field: words are runs of non-blank characters after blanks, at
// most KT_FtpServer::kMaxField long; the rest is everything after the last field, starting with
// the character that separates it from that field.
class Fields {
public:
    explicit Fields(std::u16string_view s) : s_(s) {}

    // The position moves on even when the word is refused, so after a failure the object is done
    // with: a caller that tries another layout starts a new Fields.
    bool word(std::u16string_view& w) {
        skip_ws();
        const std::size_t start = at_;
        while (at_ < s_.size() && !is_ws(s_[at_])) ++at_;
        w = s_.substr(start, at_ - start);
        return !w.empty() && w.size() <= KT_FtpServer::kMaxField;
    }
    // The number may end at any character, not just a blank. That lets parse_vms read "4/16" as
    // num, lit and num.
    bool num(std::int64_t& v) {
        skip_ws();
        std::size_t end = at_;
        if (end < s_.size() && (s_[end] == u'+' || s_[end] == u'-')) ++end;
        while (end < s_.size() && is_digit(s_[end])) ++end;
        if (!to_i64(s_.substr(at_, end - at_), v)) return false;
        at_ = end;
        return true;
    }
    // Skips no blanks, so "4 /16" does not match.
    bool lit(char16_t c) {
        if (at_ >= s_.size() || s_[at_] != c) return false;
        ++at_;
        return true;
    }
    // The separating character stays in front, which is why callers take substr(1) for the name;
    // further blanks can be padding or part of the name.
    bool rest(std::u16string_view& r) {
        r = s_.substr(at_);
        at_ = s_.size();
        return !r.empty() && r.size() <= KT_FtpServer::kMaxField;
    }

private:
    void skip_ws() {
        while (at_ < s_.size() && is_ws(s_[at_])) ++at_;
    }

    std::u16string_view s_;
    std::size_t at_ = 0;
};

bool all_digits(std::u16string_view s) {
    if (s.empty()) return false;
    for (char16_t c : s)
        if (!is_digit(c)) return false;
    return true;
}

// "hh:mm" with an hour below 24 and minutes below 60, or a year from 1900 to 2999.
bool year_or_time(std::u16string_view s) {
    const std::size_t colon = s.find(u':');
    std::int64_t a = 0;
    std::int64_t b = 0;
    if (colon == std::u16string_view::npos)
        return all_digits(s) && to_i64(s, a) && a >= 1900 && a <= 2999;
    const std::u16string_view h = s.substr(0, colon);
    const std::u16string_view m = s.substr(colon + 1);
    return all_digits(h) && all_digits(m) && to_i64(h, a) && to_i64(m, b) && a < 24 && b < 60;
}

KT_String join(std::u16string_view a, char16_t sep, std::u16string_view b) {
    std::u16string s(a);
    s += sep;
    s += b;
    return KT_String(std::u16string_view(s));
}

KT_String date3(std::u16string_view m, std::u16string_view d, std::u16string_view y) {
    std::u16string s(m);
    s += u' ';
    s += d;
    s += u' ';
    s += y;
    return KT_String(std::u16string_view(s));
}

// s with its ASCII letters upper-cased.
std::u16string upper_ascii(std::u16string_view s) {
    std::u16string out(s);
    for (char16_t& c : out)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return out;
}

char16_t upper_first(std::u16string_view s) {
    const char16_t c = s.empty() ? u'\0' : s.front();
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// The block count that heads many Unix listings: "total" and a number.
bool is_total_line(std::u16string_view line) {
    constexpr std::u16string_view kWord = u"total ";
    // A line longer than the word and its blank has at least one character left for the number,
    // and the loop below stays in range.
    if (line.size() <= kWord.size()) return false;
    for (std::size_t i = 0; i < kWord.size(); ++i) {
        const char16_t c = line[i];
        if ((c >= u'A' && c <= u'Z' ? c + 32 : c) != kWord[i]) return false;
    }
    return all_digits(line.substr(kWord.size()));
}

}  // namespace

std::unique_ptr<KT_FtpServer> KT_FtpServer::create(unsigned type) {
    switch (type) {
        case KT_FTP_SRV_UNIX:
            return std::make_unique<KT_FtpServerUnix>();
        case KT_FTP_SRV_NETWARE:
            return std::make_unique<KT_FtpServerNetware>();
        case KT_FTP_SRV_VM:
            return std::make_unique<KT_FtpServerVM>();
        case KT_FTP_SRV_VMS:
            return std::make_unique<KT_FtpServerVMS>();
        case KT_FTP_SRV_WINNT:
            return std::make_unique<KT_FtpServerWinNT>();
        default:
            // A type without a class of its own gets the base class, which reads the UNIX layouts.
            return std::make_unique<KT_FtpServer>();
    }
}

KT_FtpServer::~KT_FtpServer() = default;

bool KT_FtpServer::parse(std::u16string_view line, KT_FtpListFields& out) {
    return parse_line(line, out);
}

// The NetWare and VM parsers end here when their own layout does not fit, so a line that fails
// both is counted as skipped once.
bool KT_FtpServer::parse_line(std::u16string_view line, KT_FtpListFields& out) {
    if (parse_unix(line, out)) return true;
    count_skipped();
    return false;
}

// The three "ls -l" layouts: with owner and group, with owner only, with neither.
bool KT_FtpServer::parse_unix(std::u16string_view line, KT_FtpListFields& out) {
    for (int layout = 1; layout <= 3; ++layout) {
        Fields f(line);
        std::u16string_view perm, owner, group, month, day, yt, rest;
        std::int64_t links = 0;
        std::int64_t size = 0;
        bool ok = f.word(perm) && f.num(links);
        if (ok && layout <= 2) ok = f.word(owner);
        if (ok && layout == 1) ok = f.word(group);
        ok = ok && f.num(size) && f.word(month) && f.word(day) && f.word(yt) && f.rest(rest);
        // This check has to come before pad_name(), which learns the padding from the first name
        // it gets and must not learn it from a line that is no entry.
        if (!ok || !year_or_time(yt) || rest.size() < 2) continue;
        out.name = pad_name(rest.substr(1));
        out.accf = KT_String(trim(perm));
        out.owner = KT_String(trim(owner));
        out.group = KT_String(trim(group));
        out.time = date3(month, day, yt);
        out.size = size;
        const char16_t kind = upper_first(out.accf.view());
        out.flags =
            static_cast<std::uint16_t>((kind == u'D' ? KT_FD_DIR : KT_FD_SZ_EXACT) |
                                       (kind == u'L' ? KT_FD_LNK : 0) | KT_FD_ACCF | KT_FD_TIME);
        return true;
    }
    return false;
}

// Decides on the first name how the name column is padded. A first entry "." or ".." shows the
// exact padding, so later names keep blanks of their own (state 2); any other first name gives no
// measure, and all leading blanks are removed (state 1).
KT_String KT_FtpServer::pad_name(std::u16string_view name) {
    if (pad_state_ == 0) {
        const std::u16string_view t = trim(name);
        if (t == u"." || t == u"..") {
            pad_state_ = 2;
            pad_lead_ = static_cast<std::uint32_t>(name.find(t));
            // Around the dots there are only blanks, so the offset of the first dot is the leading
            // padding. For " .. " that is 1, and the trailing padding is 4 - 1 - 2 = 1.
            pad_trail_ = static_cast<std::uint32_t>(name.size() - pad_lead_ - t.size());
        } else {
            pad_state_ = 1;
        }
    }
    if (pad_state_ == 1) {
        while (!name.empty() && is_ws(name.front())) name.remove_prefix(1);
        return KT_String(name);
    }
    // The is_ws test ends the loop early for a name with fewer blanks than the padding, so no
    // character of the name itself is cut. With a padding of 2, three blanks and "x" become one
    // blank and "x".
    for (std::uint32_t i = 0; i < pad_lead_ && !name.empty() && is_ws(name.front()); ++i)
        name.remove_prefix(1);
    for (std::uint32_t i = 0; i < pad_trail_ && !name.empty() && is_ws(name.back()); ++i)
        name.remove_suffix(1);
    return KT_String(name);
}

// "d [RWCEAFMS] owner size month day year-or-time name"; else the UNIX layouts.
bool KT_FtpServerNetware::parse_line(std::u16string_view line, KT_FtpListFields& out) {
    Fields f(line);
    std::u16string_view kind, rights, owner, month, day, yt, rest;
    std::int64_t size = 0;
    // A UNIX line with owner and group fails here, since its group stands where the size is
    // expected, and goes on to the UNIX layouts below.
    if (f.word(kind) && f.word(rights) && f.word(owner) && f.num(size) && f.word(month) &&
        f.word(day) && f.word(yt) && f.rest(rest) && year_or_time(yt) && !trim(rest).empty()) {
        // The name column is padded like the others: the blanks before the name go.
        std::u16string_view name = rest;
        while (!name.empty() && is_ws(name.front())) name.remove_prefix(1);
        out.name = KT_String(name);
        std::u16string accf(trim(kind));
        accf += trim(rights);
        out.accf = KT_String(std::u16string_view(accf));
        out.owner = KT_String(trim(owner));
        out.time = date3(month, day, yt);
        out.size = size;
        const char16_t k = upper_first(kind);
        out.flags = k == u'D' ? 0x0041 : k == u'L' ? 0x0062 : 0x0060;
        return true;
    }
    return KT_FtpServer::parse_line(line, out);
}

// "NAME TYPE format lrecl records blocks date time rest": the size is lrecl times records, only
// an estimate.
bool KT_FtpServerVM::parse_line(std::u16string_view line, KT_FtpListFields& out) {
    Fields f(line);
    std::u16string_view name, type, third, date, time, rest;
    std::int64_t lrecl = 0;
    std::int64_t records = 0;
    std::int64_t blocks = 0;
    std::int64_t size = 0;
    // The third, blocks and rest columns are read only to prove the layout. "PROFILE EXEC V 80 25
    // 1" followed by date, time and a last column gives PROFILE.EXEC with 80 * 25 = 2000 bytes; a
    // product that overflows makes the line no VM entry.
    if (f.word(name) && f.word(type) && f.word(third) && f.num(lrecl) && f.num(records) &&
        f.num(blocks) && f.word(date) && f.word(time) && f.rest(rest) &&
        mul_i64(lrecl, records, size)) {
        out.name = join(name, u'.', type);
        out.time = join(date, u' ', time);
        out.size = size;
        out.flags = KT_FD_SZ_ESTIMATED | KT_FD_TIME;
        return true;
    }
    return KT_FtpServer::parse_line(line, out);
}

namespace {

// "d-MMM-yyyy": a day of one or two digits, a month name and a year of digits.
bool vms_date(std::u16string_view s) {
    const std::size_t d1 = s.find(u'-');
    // The length test guarantees that the second "-" at d1 + 4 and at least one digit position for
    // the year exist before they are read.
    if (d1 == std::u16string_view::npos || d1 == 0 || d1 > 2 || s.size() < d1 + 6) return false;
    if (s[d1 + 4] != u'-') return false;
    const std::u16string_view year = s.substr(d1 + 5);
    return all_digits(s.substr(0, d1)) && all_digits(year) && year.size() <= 4 &&
           KT_Time::std_month(KT_String(s.substr(d1 + 1, 3))) != 0;
}

// "hh:mm", "hh:mm:ss" or "hh:mm:ss.cc".
bool vms_time(std::u16string_view s) {
    // Checks the length before it reads two digits, so the caller can ask at any offset.
    auto two = [&s](std::size_t at) {
        return s.size() >= at + 2 && is_digit(s[at]) && is_digit(s[at + 1]);
    };
    const std::size_t colon = s.find(u':');
    if (colon == std::u16string_view::npos || colon == 0 || colon > 2 ||
        !all_digits(s.substr(0, colon)) || !two(colon + 1))
        return false;
    // Steps past the minutes, then past the seconds: for "9:05:07.12" at is 4, then 7, where the
    // fraction starts. The text may end at either step.
    std::size_t at = colon + 3;
    if (at == s.size()) return true;
    if (s[at] != u':' || !two(at + 1)) return false;
    at += 3;
    if (at == s.size()) return true;
    return s[at] == u'.' && all_digits(s.substr(at + 1));
}

// One VMS entry: "NAME;V used/allocated date time [owner] (protection)", or with the block count
// alone. A date and a time of their shapes are needed: without them the fields after the block
// count would be read as the date.
bool parse_vms(std::u16string_view text, KT_FtpListFields& out) {
    text = trim(text);
    std::u16string_view name, date, time, owner, rest;
    std::int64_t blocks = 0;
    std::int64_t alloc = 0;
    Fields a(text);
    bool ok = a.word(name) && a.num(blocks) && a.lit(u'/') && a.num(alloc) && a.word(date) &&
              a.word(time) && a.word(owner) && a.rest(rest) && vms_date(date) && vms_time(time);
    if (!ok) {
        // The first try has moved its own position, so the layout without an allocated count
        // starts over on a new Fields.
        Fields b(text);
        ok = b.word(name) && b.num(blocks) && b.word(date) && b.word(time) && b.word(owner) &&
             b.rest(rest) && vms_date(date) && vms_time(time);
    }
    std::int64_t size = 0;
    // Sizes come in blocks of 512 bytes, so "4/16" gives 4 * 512 = 2048; the allocated count does
    // not enter the size.
    if (!ok || !mul_i64(blocks, 512, size)) return false;
    const std::u16string upper = upper_ascii(name);
    // Upper-casing ASCII letters keeps the length, so the offset found in the copy also fits name.
    // "SUB.DIR;1" becomes the folder "SUB", while a file keeps its version, as in "README.TXT;3".
    const std::size_t dir = upper.find(u".DIR;");
    out.name = KT_String(dir == std::u16string::npos ? name : name.substr(0, dir));
    out.accf = KT_String(trim(rest));
    out.time = join(date, u' ', time);
    out.size = size;
    out.flags = dir == std::u16string::npos ? 0x0048 : 0x0041;
    return true;
}

}  // namespace

void KT_FtpServerVMS::reset() {
    KT_FtpServer::reset();
    kept_.clear();
}

// A line still waiting at the end never got its continuation and counts as skipped. Clearing kept_
// makes a second call do nothing.
void KT_FtpServerVMS::finish() {
    if (kept_.empty()) return;
    kept_.clear();
    count_skipped();
}

// A long name can stand on a line of its own with the other columns on the next. "LONGNAME.TXT;1"
// alone does not parse and is kept; the next line is appended to it and the two are parsed as one.
// False can thus also mean that the line is waiting, and such a line is not counted yet.
bool KT_FtpServerVMS::parse_line(std::u16string_view line, KT_FtpListFields& out) {
    if (!kept_.empty()) {
        std::u16string joined = kept_;
        // No blank is put between the two, so the one that ends the name must come from the lines
        // themselves.
        joined += line;
        if (parse_vms(joined, out)) {
            kept_.clear();
            return true;
        }
        count_skipped();  // the kept line joins nothing
        kept_.clear();
    }
    // After a failed join the current line is tried by itself, so a stray heading before it does
    // not cost an entry.
    if (parse_vms(line, out)) return true;
    if (line.size() > 2 * kMaxField) {
        count_skipped();  // too long to be a wrapped name
        return false;
    }
    kept_ = line;
    return false;
}

namespace {

// Empty parts are left out: "/a//b/" gives "a" and "b". The results are views into s and last only
// as long as its text.
std::vector<std::u16string_view> split_names(std::u16string_view s, char16_t sep) {
    std::vector<std::u16string_view> names;
    while (!s.empty()) {
        const std::size_t at = s.find(sep);
        const std::u16string_view name = s.substr(0, at);
        if (!name.empty()) names.push_back(name);
        if (at == std::u16string_view::npos) break;
        s.remove_prefix(at + 1);
    }
    return names;
}

std::u16string join_names(const std::vector<std::u16string_view>& names, std::size_t n,
                          char16_t sep) {
    std::u16string out;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) out += sep;
        out += names[i];
    }
    return out;
}

}  // namespace

// Splits "DISK:[HOME.BOB]" into device_ "DISK:[", the names HOME and BOB, and closing_ "]"; path
// becomes the names, each with sep_ in front. path_to_srv() uses the two stored pieces to rebuild
// a server path. On failure path and both pieces stay as they were.
bool KT_FtpServerVMS::path_from_srv(KT_String& path) {
    const std::u16string_view s = path.view();
    const std::size_t open = s.find(u'[');
    const std::size_t close = s.rfind(u']');
    if (open == std::u16string_view::npos || close == std::u16string_view::npos || close <= open)
        return false;
    const std::vector<std::u16string_view> names =
        split_names(s.substr(open + 1, close - open - 1), u'.');
    if (names.empty()) return false;
    device_ = std::u16string(s.substr(0, open + 1));
    closing_ = std::u16string(s.substr(close));
    std::u16string generic(1, sep_);
    generic += join_names(names, names.size(), sep_);
    // names are views into the old path, so path is replaced only after the pieces and the new
    // text have been copied.
    path = KT_String(std::u16string_view(generic));
    return true;
}

// The reverse of path_from_srv(), using the pieces it stored. With "DISK:[" and "]", the names
// HOME, BOB and A.TXT of a file give "DISK:[HOME.BOB]A.TXT"; for a folder all names go inside the
// brackets.
bool KT_FtpServerVMS::path_to_srv(KT_String& path, bool is_file) {
    const std::vector<std::u16string_view> names = split_names(path.view(), sep_);
    // A file needs a name: without this test names.size() - 1 would wrap around and names.back()
    // would read an empty vector.
    if (is_file && names.empty()) return false;
    const std::size_t dirs = is_file ? names.size() - 1 : names.size();
    std::u16string out = device_ + join_names(names, dirs, u'.') + closing_;
    if (is_file) out += names.back();
    path = KT_String(std::u16string_view(out));
    return true;
}

namespace {

// "MM-DD-YY", "MM-DD-YYYY" or "YYYY-MM-DD": three groups of digits joined by "-".
bool dos_date(std::u16string_view s) {
    int groups = 0;
    while (groups < 3) {
        const std::size_t dash = s.find(u'-');
        const std::u16string_view part = s.substr(0, dash);
        if (!all_digits(part) || part.size() > 4) return false;
        ++groups;
        if (dash == std::u16string_view::npos) break;
        s.remove_prefix(dash + 1);
    }
    return groups == 3 && s.find(u'-') == std::u16string_view::npos;
}

// "hh:mm", followed by AM or PM or nothing (a 24-hour time).
bool dos_time(std::u16string_view s) {
    const std::size_t colon = s.find(u':');
    if (colon == std::u16string_view::npos || colon == 0 || colon > 2 || s.size() < colon + 3)
        return false;
    if (!all_digits(s.substr(0, colon)) || !all_digits(s.substr(colon + 1, 2))) return false;
    // The half of the day must be joined to the time. In "02:15 PM" the "PM" would be read as the
    // size column and the line refused.
    const std::u16string half = upper_ascii(s.substr(colon + 3));
    return half.empty() || half == u"AM" || half == u"PM";
}

// The size column: digits, or digits in groups of three split by "," or "." ("9,730").
bool dos_size(std::u16string_view s, std::int64_t& n) {
    if (all_digits(s)) return to_i64(s, n);
    std::size_t first = 0;
    while (first < s.size() && is_digit(s[first])) ++first;
    if (first == 0 || first > 3 || first == s.size()) return false;
    const char16_t sep = s[first];
    if (sep != u',' && sep != u'.') return false;
    std::u16string digits(s.substr(0, first));
    // Each step takes one separator and three digits: "1,234,567" is read at offsets 1 and 5 and
    // gives 1234567. The separator must stay the same, so "1,234.567" is refused, as is "12,34"
    // with its short group.
    for (std::size_t at = first; at < s.size(); at += 4) {
        if (s[at] != sep || s.size() < at + 4 || !all_digits(s.substr(at + 1, 3))) return false;
        digits += s.substr(at + 1, 3);
    }
    return to_i64(digits, n);
}

// The words that stand for a folder in the size column.
bool dos_folder(std::u16string_view s) {
    const std::u16string upper = upper_ascii(s);
    return upper == u"<DIR>" || upper == u"<JUNCTION>";
}

}  // namespace

// The UNIX layouts, else "MM-DD-YY hh:mmPM size-or-<DIR> name". The DOS layout has nothing but its
// date, time and size to tell an entry from a heading or a message: a line whose date is no real
// date or whose size column holds neither a size nor a folder word is no entry.
bool KT_FtpServerWinNT::parse_line(std::u16string_view line, KT_FtpListFields& out) {
    if (parse_unix(line, out)) return true;
    Fields f(line);
    std::u16string_view date, time, size, rest;
    std::int64_t n = 0;
    KT_Time when;
    // The order of the tests matters: rest() must have succeeded before substr(1), which throws on
    // an empty view. n is set only when the size column is no folder word.
    const bool ok = f.word(date) && f.word(time) && f.word(size) && f.rest(rest) &&
                    !trim(rest.substr(1)).empty() && dos_date(date) && dos_time(time) &&
                    (dos_folder(size) || dos_size(size, n)) &&
                    when.from_str(join(date, u' ', time), KT_STR_TM_WIN);
    if (!ok) {
        count_skipped();
        return false;
    }
    out.name = KT_String(trim(rest.substr(1)));
    out.time = join(date, u' ', time);
    out.accf = KT_String();
    out.owner = KT_String();
    out.group = KT_String();
    const bool file = !dos_folder(size);
    out.size = file ? n : 0;
    out.flags = file ? 0x0060 : 0x0041;
    return true;
}

// ---- listings --------------------------------------------------------------------------------

KT_FtpListReader::KT_FtpListReader(KT_FtpServer& server, KT_FtpNames* names)
    : server_(server), names_(names) {
    // Drops what an earlier listing left in the server, such as a kept VMS line, before the first
    // line is read.
    server_.reset();
}

void KT_FtpListReader::line(std::string_view bytes) {
    if (bytes.empty()) return;
    // The flag is set before line_text() because add() reads it to decide whether to note the
    // name. It is cleared afterwards, so text given straight to line_text() is not taken for 8-bit
    // text.
    const KT_String text = kt_ftp_line_text(bytes, &eight_bit_);
    line_text(text);
    eight_bit_ = false;
}

void KT_FtpListReader::line_text(const KT_String& text) {
    if (text.empty()) return;
    KT_FtpListFields fields;
    if (server_.parse(text.view(), fields)) {
        add(fields);
    } else if (is_total_line(text.view())) {
        ++listing_.totals;
    }
}

// Hands over the entries read so far and can be called in the middle of a listing: counts,
// warnings and the server's state go on, and finish() returns only entries added since.
std::vector<KT_FileDataExt> KT_FtpListReader::take() {
    std::vector<KT_FileDataExt> out = std::move(listing_.entries);
    listing_.entries.clear();
    return out;
}

KT_FtpListing KT_FtpListReader::finish() {
    // Must come before skipped(), because a VMS server counts its waiting line here. The server is
    // reset last, once the count has been taken.
    server_.finish();
    listing_.unparsed = server_.skipped();
    KT_FtpListing done = std::move(listing_);
    listing_ = KT_FtpListing();
    server_.reset();
    return done;
}

// Every dropped entry is counted, but only the first kMaxWarnings get a message, so a long bad
// listing cannot fill memory with warnings.
void KT_FtpListReader::drop(const KT_String& name, const char16_t* why) {
    ++listing_.dropped;
    if (listing_.warnings.size() < KT_FtpListing::kMaxWarnings)
        listing_.warnings.push_back(KT_String::format_impl(u"entry '%s' skipped: %s", name, why));
}

void KT_FtpListReader::add(KT_FtpListFields& fields) {
    std::u16string_view name = fields.name.view();
    KT_String lnk;
    if (fields.flags & KT_FD_LNK) {
        // Cuts a link at the first arrow: "lib -> usr/lib" gives the name "lib" and the target
        // "usr/lib". This has to precede the test for "/", or a link to a path would be dropped.
        const std::size_t arrow = name.find(u" -> ");
        if (arrow != std::u16string_view::npos) {
            lnk = KT_String(name.substr(arrow + 4));
            name = name.substr(0, arrow);
        }
    }
    const KT_String shown(name);
    if (name.empty()) return drop(shown, u"empty name");
    if (name == u"." || name == u"..") return drop(shown, u"not an entry of the folder");
    if (name.find(u'/') != std::u16string_view::npos) return drop(shown, u"name holds '/'");
    if (name.find(u'\0') != std::u16string_view::npos) return drop(shown, u"name holds NUL");
    KT_Time tm;
    // An unreadable time does not cost the entry: it gets a default KT_Time and still carries the
    // time as listed.
    if (!tm.from_str(fields.time, server_.tm_conv())) tm = KT_Time();
    KT_FileDataExt entry(shown, fields.time, fields.size, fields.accf, fields.owner, fields.group,
                         tm, lnk, KT_String());
    entry.set_flags(fields.flags);
    // Comes after the checks and the cut at the arrow, so the bare name is noted, the form that
    // KT_FtpNames::line_bytes() looks up.
    if (eight_bit_ && names_) names_->note(shown);
    listing_.entries.push_back(std::move(entry));
}

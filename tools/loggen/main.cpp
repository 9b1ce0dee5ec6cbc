// loggen: writes a realistic web-server log, the same bytes for the same options. URLs and
// visitors follow Zipf distributions; visits are sessions of a few hits with internal
// referrers; entry hits come from search engines and other sites or from nowhere; statuses span
// 2xx to 5xx; times rise monotonically over the chosen days. Every visitor, URL and external
// referrer of the seed's world appears within the first 16 x (largest set) lines, so logs of a
// million lines and more share the same distinct entities.
#include <CLI/CLI.hpp>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "log_model.h"

namespace {

// Filled in by main from the command line. With repeat set, only lines, output and repeat itself
// are used.
struct Options {
    std::uint64_t lines = 1000000;
    std::uint64_t seed = 1;
    std::string format = "combined";
    int days = 7;
    std::int64_t start = 1709251200;  // 2024-03-01 00:00:00 UTC
    std::size_t visitors = 20000;
    std::size_t urls = 5000;
    std::size_t referrers = 2000;
    std::string output = "-";
    std::string repeat;  // a common-format log to repeat instead of drawing lines
};

// One visit in progress. generate keeps a fixed table of these and reuses a slot when its hits are
// used up, so the initial hits_left of 0 makes the first use of a slot start a visit.
struct Session {
    std::size_t visitor = 0;
    // Index into the world's URLs; SIZE_MAX means that the visit has not fetched a page yet.
    std::size_t last_page = SIZE_MAX;
    int hits_left = 0;
    bool first = true;
    std::string entry_referrer;
};

// Collects output in memory and hands it to the stream in blocks of about 1 MiB. It does not own
// the stream: whoever opened it closes it, after a flush.
class Writer {
public:
    explicit Writer(std::FILE* out) : out_(out) { buf_.reserve(1 << 20); }
    ~Writer() { flush(); }
    std::string& buffer() { return buf_; }
    void maybe_flush() {
        // Checked after a whole line has been added, so the buffer can pass the limit by part of a
        // line.
        if (buf_.size() >= (1u << 20)) flush();
    }
    void flush() {
        if (!buf_.empty()) std::fwrite(buf_.data(), 1, buf_.size(), out_);
        buf_.clear();
    }

private:
    std::FILE* out_;
    std::string buf_;
};

// Indexed by tm_mon, which counts from 0, and searched by line_day to turn a name back into a
// number. A fixed table keeps the names independent of the locale.
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Appends two digits with a leading zero, 7 as "07"; v must lie in 0 to 99.
void two(std::string& s, int v) {
    s.push_back(static_cast<char>('0' + v / 10));
    s.push_back(static_cast<char>('0' + v % 10));
}

// Breaks the time down as UTC, so the machine's time zone has no effect on the output.
std::tm utc_tm(std::int64_t t) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    return tm;
}

// The default start gives "01/Mar/2024:00:00:00 +0000". The brackets are the caller's, and clf_day
// relies on the date filling the first 11 characters.
std::string clf_date(std::int64_t t) {
    std::tm tm = utc_tm(t);
    std::string s;
    two(s, tm.tm_mday);
    s += "/";
    s += kMonths[tm.tm_mon];
    s += "/" + std::to_string(tm.tm_year + 1900) + ":";
    two(s, tm.tm_hour);
    s += ":";
    two(s, tm.tm_min);
    s += ":";
    two(s, tm.tm_sec);
    s += " +0000";
    return s;
}

// The default start gives "2024-03-01 00:00:00"; the space makes it fill both the date and the
// time field.
std::string w3c_date(std::int64_t t) {
    std::tm tm = utc_tm(t);
    std::string s = std::to_string(tm.tm_year + 1900) + "-";
    two(s, tm.tm_mon + 1);
    s += "-";
    two(s, tm.tm_mday);
    s += " ";
    two(s, tm.tm_hour);
    s += ":";
    two(s, tm.tm_min);
    s += ":";
    two(s, tm.tm_sec);
    return s;
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t y, int m, int d) {
    // Years are counted from March, which puts the leap day at the end, so January and February
    // belong to the year before. For 2024-03-01, era is 5, yoe 24, doy 0 and doe 8766, and the
    // result is 730485 + 8766 - 719468 = 19783.
    y -= m <= 2 ? 1 : 0;
    // Division truncates toward zero, so negative years are shifted first to round down; yoe then
    // stays within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // Day of the March-based year from 0: 1 March gives 0 and 1 January gives 306.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The "dd/Mon/yyyy" of a day number.
std::string clf_day(std::int64_t days) {
    std::string s = clf_date(days * 86400);
    return s.substr(0, 11);
}

// The day number of the "[dd/Mon/yyyy:" date in a common-format line, with the date's offset in
// the line; false when the line has none.
bool line_day(const std::string& line, std::size_t& at, std::int64_t& day) {
    // Only the first bracket is looked at. The length check comes before the separator checks,
    // which read up to 12 characters past it.
    at = line.find('[');
    if (at == std::string::npos || line.size() < at + 13 || line[at + 3] != '/' ||
        line[at + 7] != '/' || line[at + 12] != ':')
        return false;
    // From here the offset points at the first digit of the day, where repeat_log replaces 11
    // characters.
    ++at;
    int month = 0;
    while (month < 12 && line.compare(at + 3, 3, kMonths[month]) != 0) ++month;
    if (month == 12) return false;
    const int d = std::atoi(line.substr(at, 2).c_str());
    const int y = std::atoi(line.substr(at + 7, 4).c_str());
    day = days_from_civil(y, month + 1, d);
    return true;
}

// Writes the lines of a common-format log again and again, each pass moved on by the days the
// log spans, until o.lines are written: a large log with the distinct visitors, URLs and
// referrers of the small one. Lines without a date are copied as they are.
int repeat_log(const Options& o) {
    std::ifstream in(o.repeat, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "loggen: cannot read '%s'\n", o.repeat.c_str());
        return 2;
    }
    // The log is held in memory because each pass goes over it again. Empty lines are dropped and
    // do not count towards the total.
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    if (lines.empty()) {
        std::fprintf(stderr, "loggen: '%s' has no lines\n", o.repeat.c_str());
        return 2;
    }
    // These starting values leave first above last when no line has a date, which the span below
    // takes as one day.
    std::int64_t first = INT64_MAX, last = INT64_MIN;
    for (const std::string& line : lines) {
        std::size_t at = 0;
        std::int64_t day = 0;
        if (!line_day(line, at, day)) continue;
        first = std::min(first, day);
        last = std::max(last, day);
    }
    // Both end days count, so passes do not share a day: a log of 1 to 3 March has a span of 3,
    // and its second pass starts on 4 March.
    const std::int64_t span = first <= last ? last - first + 1 : 1;
    // Opened only once the input has been read and found usable, as "wb" empties an existing file.
    std::FILE* out = o.output == "-" ? stdout : std::fopen(o.output.c_str(), "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "loggen: cannot write '%s'\n", o.output.c_str());
        return 2;
    }
    Writer w(out);
    std::vector<std::string> day_texts;  // by day number - first, made as the passes need them
    std::uint64_t written = 0;
    for (std::int64_t pass = 0; written < o.lines; ++pass) {
        // A copy, because the date is replaced in it while the stored line must keep the original
        // for the next pass.
        for (std::string line : lines) {
            // The increment also happens on the line that breaks out, which leaves written above
            // the limit and ends the outer loop too.
            if (written++ >= o.lines) break;
            std::size_t at = 0;
            std::int64_t day = 0;
            if (line_day(line, at, day)) {
                // Days since the first day of the first pass. With a span of 3, a line from the
                // second day has slot 1 in pass 0 and slot 4 in pass 1.
                const auto slot = static_cast<std::size_t>(day - first + pass * span);
                while (day_texts.size() <= slot)
                    day_texts.push_back(
                        clf_day(first + static_cast<std::int64_t>(day_texts.size())));
                // Old and new date are both 11 characters; the time of day and the zone stay as
                // they were.
                line.replace(at, 11, day_texts[slot]);
            }
            w.buffer() += line;
            w.buffer() += '\n';
            w.maybe_flush();
        }
    }
    // Must come before fclose: the Writer's destructor runs later and then finds nothing left to
    // write.
    w.flush();
    if (out != stdout) std::fclose(out);
    return 0;
}

int generate(const Options& o) {
    std::FILE* out = o.output == "-" ? stdout : std::fopen(o.output.c_str(), "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "loggen: cannot write '%s'\n", o.output.c_str());
        return 2;
    }
    bool w3c = o.format == "w3c";
    loggen::World world = loggen::make_world(o.seed, o.visitors, o.urls, o.referrers);
    // A drawn rank is used directly as an index into the world's list, so early entries are the
    // popular ones. A larger exponent favours them more strongly.
    loggen::Zipf pick_visitor(world.visitors.size(), 0.8);
    loggen::Zipf pick_url(world.urls.size(), 1.0);
    loggen::Zipf pick_referrer(world.referrers.size(), 0.9);
    // A generator separate from the one inside make_world, so the number of lines has no influence
    // on the world.
    loggen::Random r(o.seed ^ 0x5DEECE66DULL);
    std::vector<Session> sessions(256);
    // Fields of the w3c format are separated by spaces, so spaces within an agent become plus
    // signs. This is done once per agent rather than per line.
    std::vector<std::string> agents_w3c;
    for (const auto& a : world.agents) {
        std::string x = a;
        for (char& c : x)
            if (c == ' ') c = '+';
        agents_w3c.push_back(x);
    }

    Writer w(out);
    std::int64_t span = static_cast<std::int64_t>(o.days) * 86400;
    // The order in the Fields line must match the order in which the loop below appends the
    // values. The header does not count towards the number of lines.
    if (w3c) {
        w.buffer() +=
            "#Software: Microsoft Internet Information Services 6.0\n#Version: 1.0\n#Date: " +
            w3c_date(o.start) +
            "\n#Fields: date time c-ip cs-method cs-uri-stem cs-uri-query sc-status sc-bytes "
            "cs(User-Agent) cs(Referer)\n";
    }
    // These walk through the world's lists in order, so that entries the popularity draws would
    // rarely reach get a turn as well.
    std::size_t next_visitor = 0, next_url = 0, next_referrer = 0;
    std::uint64_t starts = 0;
    std::int64_t cached_second = -1;
    std::string date_text;
    for (std::uint64_t i = 0; i < o.lines; ++i) {
        std::int64_t t =
            o.start + static_cast<std::int64_t>((static_cast<__int128>(i) * span) / o.lines);
        // Neighbouring lines often share a second, so the date text is made again only when the
        // second changes.
        if (t != cached_second) {
            cached_second = t;
            date_text = w3c ? w3c_date(t) : clf_date(t);
        }
        // A random slot for each line interleaves the visits, as with many visitors at once.
        Session& s = sessions[r.below(sessions.size())];
        if (s.hits_left <= 0) {
            // While unused entries remain, starts 0, 4, 8 and so on take the next visitor in
            // order, and starts 1, 5, 9 the next referrer. The other starts draw by popularity.
            s.visitor = (starts % 4 == 0 && next_visitor < world.visitors.size())
                            ? next_visitor++
                            : pick_visitor.draw(r);
            if (starts % 4 == 1 && next_referrer < world.referrers.size()) {
                s.entry_referrer = world.referrers[next_referrer++];
            } else {
                std::uint64_t roll = r.below(100);
                // Without a forced referrer, 45 in 100 visits come from nowhere.
                s.entry_referrer = roll < 45 ? "-" : world.referrers[pick_referrer.draw(r)];
            }
            s.hits_left = 1 + static_cast<int>(r.below(16));
            s.first = true;
            s.last_page = SIZE_MAX;
            ++starts;
        }
        // Every sixteenth line takes the next URL in order until all have had a turn: with 5000
        // URLs, the last comes at i = 79984.
        std::size_t u =
            (i % 16 == 0 && next_url < world.urls.size()) ? next_url++ : pick_url.draw(r);
        const loggen::Url& url = world.urls[u];
        // The first hit shows where the visit came from, later ones the last page fetched. If the
        // visit has fetched only images or other files so far, there is no page to name and the
        // field is "-".
        std::string referrer =
            s.first ? s.entry_referrer
                    : (s.last_page == SIZE_MAX ? std::string("-")
                                               : world.site + world.urls[s.last_page].path);
        int status = 200;
        std::uint64_t bytes = url.bytes;
        std::uint64_t roll = r.below(1000);
        // The thresholds are cumulative parts of 1000: 304 has 40, 302 has 10, 301 has 5, 404 has
        // 45, 500 has 5, 503 has 3 and 206 has 4. The other 888 stay at 200 with the full size.
        if (roll < 40) {
            status = 304;
            bytes = 0;
        } else if (roll < 55) {
            status = roll < 50 ? 302 : 301;
            bytes = 230;
        } else if (roll < 100) {
            status = 404;
            bytes = 320;
        } else if (roll < 108) {
            status = roll < 105 ? 500 : 503;
            bytes = 540;
        } else if (roll < 112) {
            status = 206;
            bytes = url.bytes / 2;
        }
        const char* method = "GET";
        // The short circuit matters for repeatable output: only .php paths use up a draw here, and
        // those that miss the 1 in 20 go on to the HEAD draw.
        if (url.path.find(".php") != std::string::npos && r.below(20) == 0)
            method = "POST";
        else if (r.below(200) == 0)
            method = "HEAD";
        const loggen::Visitor& v = world.visitors[s.visitor];
        std::string& b = w.buffer();
        if (w3c) {
            // Splits "/blue/item.php?id=7" into the fields "/blue/item.php" and "id=7". Without a
            // question mark q is npos, so the first append takes the whole path and the query
            // field becomes "-".
            std::size_t q = url.path.find('?');
            b += date_text;
            b += ' ';
            b += v.address;
            b += ' ';
            b += method;
            b += ' ';
            b.append(url.path, 0, q);
            b += ' ';
            if (q == std::string::npos)
                b += '-';
            else
                b.append(url.path, q + 1);
            b += ' ' + std::to_string(status) + ' ' + std::to_string(bytes) + ' ';
            b += agents_w3c[v.agent];
            b += ' ';
            b += referrer;
            b += '\n';
        } else {
            b += v.address;
            b += " - - [";
            b += date_text;
            b += "] \"";
            b += method;
            b += ' ';
            b += url.path;
            b += " HTTP/1.1\" " + std::to_string(status) + ' ' + std::to_string(bytes) + " \"";
            b += referrer;
            b += "\" \"";
            b += world.agents[v.agent];
            b += "\"\n";
        }
        w.maybe_flush();
        // Set after the line is written, so a page becomes the referrer of the visit's next hit
        // and not of its own.
        if (url.page) s.last_page = u;
        s.first = false;
        --s.hits_left;
    }
    w.flush();
    if (out != stdout) std::fclose(out);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    CLI::App app{"Writes a large, realistic web-server log; the same options give the same bytes."};
    app.add_option("-n,--lines", o.lines, "Number of log lines")->capture_default_str();
    app.add_option("-s,--seed", o.seed,
                   "Seed of the world (visitors, URLs, referrers) and of the draws")
        ->capture_default_str();
    // generate treats whatever is not "w3c" as combined, so a misspelt name has to be stopped
    // here.
    app.add_option("-f,--format", o.format, "combined or w3c")
        ->check(CLI::IsMember({"combined", "w3c"}))
        ->capture_default_str();
    app.add_option("--days", o.days, "Days the log spans")
        ->check(CLI::Range(1, 3650))
        ->capture_default_str();
    app.add_option("--start", o.start, "First request time, seconds since 1970 (UTC)")
        ->capture_default_str();
    // The lower bound of 1 here and on the two counts below keeps the Zipf tables from being
    // empty.
    app.add_option("--visitors", o.visitors, "Distinct visitors")
        ->check(CLI::Range(1, 10000000))
        ->capture_default_str();
    app.add_option("--urls", o.urls, "Distinct URLs")
        ->check(CLI::Range(1, 10000000))
        ->capture_default_str();
    app.add_option("--referrers", o.referrers, "Distinct external referrers")
        ->check(CLI::Range(1, 10000000))
        ->capture_default_str();
    app.add_option("-o,--output", o.output, "Output file ('-' for standard output)")
        ->capture_default_str();
    app.add_option("--repeat", o.repeat,
                   "A common-format log whose lines are written again and again, each pass "
                   "moved on by the days the log spans, until --lines are written");
    // Returns from main with CLI11's exit code on a bad option or a request for help.
    CLI11_PARSE(app, argc, argv);
    return o.repeat.empty() ? generate(o) : repeat_log(o);
}

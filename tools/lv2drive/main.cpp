// lv2drive: runs the engine over log files and prints what it has counted so far: lines read
// and skipped (with the reasons), hits, visitors, visits, bytes and lines per layout, as text or
// as JSON for comparison with other tools. Every text it prints follows the suite's text rule
// (UTF-8 when valid, else Latin-1), so a log's bytes can never stop the report.
#include <sys/resource.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive_input.h"
#include "config_files.h"
#include "log_inputs.h"
#include "lv2dll.h"
#include "platform/utf8.h"
#include "reports_dump.h"
#include "site_list_files.h"

namespace {

// Filled by the command-line parser in main() and only read after that. The initialisers double as
// the defaults that --help prints where an option asks for capture_default_str(), so a change here
// changes both. An empty from, to, tz, site_domain or internal_prefix means "not given", and run()
// then makes no engine call for it.
struct Options {
    std::vector<std::string> files;
    std::vector<std::vector<std::string>> sets;
    bool set_per_file = false;
    bool keep_order = false;
    int timeout_minutes = 30;
    // 1 prunes by referrer, 2 not at all, 3 prunes all; run() leaves it to the engine to refuse
    // other values.
    int redirect_mode = 1;
    int redirect_seconds = 10;
    int redirect_hits = 3;
    int threads = 0;  // the engine's default
    std::string from, to;
    std::string tz;
    // Blank-separated, without slashes: add_default_pages() splits the text and puts the "/"
    // before each name.
    std::string default_pages = "index.htm index.html default.htm default.asp";
    std::string file_types, path_types;
    std::string site_domain, internal_prefix;
    std::string user_agents, operating_systems, search;
    bool join_query = false;
    // Stated the other way round from the engine's option: run() passes 0 to
    // LV2_OPT_TRIM_DEFAULT_PAGES when this is true.
    bool keep_default_pages = false;
    bool json = false;
    bool dates = false;
    bool no_reports = false;
    // Used for text output only. 0 prints no rows, but run() still asks read_all_reports() for at
    // least one, because 0 there means "no limit".
    std::size_t top_rows = 5;
    // Used for JSON output only; 0 keeps all rows, which is also how read_all_reports() reads it.
    std::size_t rows_limit = 0;
};

// Ties an engine skip code to its printed name; the code is used directly as an index into
// Lv2RunStats::skipped.
struct SkipName {
    int reason;
    const char* name;
};
// The order here is the order of the text output and need not follow the codes, since each entry
// carries its own index. The names are also JSON keys, so renaming one changes the output other
// tools compare.
constexpr SkipName kSkipNames[] = {
    {LV2_SKIP_EMPTY, "empty"},
    {LV2_SKIP_DIRECTIVE, "directive"},
    {LV2_SKIP_UNKNOWN_LAYOUT, "unknown_layout"},
    {LV2_SKIP_NO_URL, "no_url"},
    {LV2_SKIP_NO_DATE, "no_date"},
    {LV2_SKIP_BAD_DATE, "bad_date"},
    {LV2_SKIP_WRONG_SERVICE, "other_service"},
    {LV2_SKIP_BEFORE_WINDOW, "before_window"},
    {LV2_SKIP_AFTER_WINDOW, "after_window"},
    {LV2_SKIP_IGNORED, "ignored"},
    {LV2_SKIP_TOO_LONG, "too_long"},
};
// A skip reason added to the engine without a name here stops the build. Only the counts are
// compared, so each reason must still be listed exactly once.
static_assert(std::size(kSkipNames) == LV2_SKIP_REASONS);

// The same pairing for line layouts: kind indexes Lv2RunStats::lines_by_layout.
struct LayoutName {
    int kind;
    const char* name;
};
// Unlike the skip names, this table has no size check, and both outputs walk it. A new layout code
// therefore needs an entry here before its lines show up in the figures.
constexpr LayoutName kLayouts[] = {
    {LV2_LAYOUT_NCSA, "ncsa"},           {LV2_LAYOUT_W3C_IIS, "w3c_iis"},
    {LV2_LAYOUT_W3C_OTHER, "w3c_other"}, {LV2_LAYOUT_WEBSTAR21, "webstar_w3c"},
    {LV2_LAYOUT_WEBSTAR, "webstar"},     {LV2_LAYOUT_IIS_COMMA, "iis_comma"},
    {LV2_LAYOUT_TAB13, "tab13"},         {LV2_LAYOUT_TAB6, "tab6"},
    {LV2_LAYOUT_NETSCAPE, "netscape"},
};

// The directory is a macro fixed when the program is built; --file-types and --path-types override
// the resulting path.
std::string default_sitelist(const char* name) {
    return std::string(LV2DRIVE_SITELISTS_DIR) + "/" + name;
}

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" in the local zone, or a number of seconds since 1970.
bool parse_when(const std::string& text, bool end_of_day, int64_t& out) {
    // Text made of digits alone is taken as seconds, so "20240305" is a number and not a date;
    // end_of_day plays no part here. A number too large for 64 bits makes from_chars report an
    // error, and the option is refused.
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
        return error == std::errc() && end == text.data() + text.size();
    }
    std::string full = text;
    // A bare date is 10 characters and either suffix adds 9, which gives the 19 the next check
    // asks for. "2024-03-05" becomes "2024-03-05 00:00:00" for --from and "2024-03-05 23:59:59"
    // for --to, so an end date covers its whole day.
    if (full.size() == 10) full += end_of_day ? " 23:59:59" : " 00:00:00";
    // Text of any other length, the empty one included, is refused before the engine sees it.
    if (full.size() != 19) return false;
    // Read in the engine's local zone, which is why run() applies --tz before it calls this.
    out = Lv2Date_LocalStringToUtc(full.c_str());
    return true;
}

// A time as UTC text; "-" when there is none (dating gives 0 for a file without a dated line).
std::string utc_text(int64_t t, bool known) {
    // The caller decides what counts as known: the run's figures use "there were hits", the dating
    // output uses "the time is not 0".
    if (!known) return "-";
    Lv2Tm tm{};
    if (Lv2Date_gmtime(t, &tm) != 0) return "-";
    char buf[40];
    // The fields follow the C library's struct tm: years from 1900 and months from 0, so tm_year
    // 124 and tm_mon 2 print as 2024-03.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d UTC", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// The high-water mark of the whole process, in KiB as Linux reports it. run() prints its figures
// after the reports have been read, so the memory used for those is included.
long peak_rss_kib() {
    // Zeroed first, so a failed getrusage() gives 0 and not a stray value.
    struct rusage ru {};
    ::getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// Exit status 2 means the run was given up. Status 1 is kept for runs that finished but could not
// read some log. Callers return this value straight up to main().
int fail(const std::string& message) {
    std::cerr << "lv2drive: " << platform::bytes_to_text(message) << "\n";
    return 2;
}

// JSON as text; a text that is not UTF-8 (none should reach here) is printed with U+FFFD rather
// than ending the program.
std::string json_text(const nlohmann::json& j, int indent) {
    return j.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The log sets the options describe, each file expanded to the logs it holds: the positional
// files form one set (or one each with --set-per-file), and every --set adds one.
lv2drive::LogSets plan_log_sets(const Options& o, std::vector<std::string>& warnings) {
    // A group's position becomes its set number in the engine, positional files first. With files
    // a and b plus "--set c d", set 0 is a and b, and set 1 is c and d.
    std::vector<std::vector<std::string>> groups;
    if (o.set_per_file) {
        for (const std::string& f : o.files) groups.push_back({f});
    } else if (!o.files.empty()) {
        groups.push_back(o.files);
    }
    groups.insert(groups.end(), o.sets.begin(), o.sets.end());
    lv2drive::LogSets sets;
    for (const auto& group : groups) {
        std::vector<lv2drive::LogInput> set;
        // Appends to the set, so the logs of an archive land between those of the files given
        // before and after it.
        for (const std::string& f : group) lv2drive::expand_file(f, set, warnings);
        // A group that expanded to nothing is dropped, so the remaining sets are numbered without
        // gaps and none of them is empty. If no set is left, run() stops with a message.
        if (!set.empty()) sets.push_back(std::move(set));
    }
    return sets;
}

// Goes to stderr, so JSON on stdout stays parseable.
void print_warnings(const std::vector<std::string>& warnings) {
    for (const std::string& w : warnings)
        std::cerr << "lv2drive: " << platform::bytes_to_text(w) << "\n";
}

// Hits per status, most first; "other" for hits without a status or with one outside 100-599.
std::vector<std::pair<int, std::int64_t>> statuses_by_count(const Lv2RunStats& s) {
    std::vector<std::pair<int, std::int64_t>> out;
    // The slot number is the status itself, with slot 0 for the hits that print as "other". Slots
    // without hits are left out.
    for (int i = 0; i < LV2_STATUS_SLOTS; ++i)
        if (s.hits_by_status[i] != 0) out.emplace_back(i, s.hits_by_status[i]);
    // Stable, so equal counts stay in ascending status order: 304 with 7 hits, 404 with 7 and 200
    // with 50 come out as 200, 304, 404.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return out;
}

std::string status_name(int slot) {
    return slot == 0 ? "other" : std::to_string(slot);
}

// Both files are loaded before the engine's tables are touched, so a file that cannot be loaded
// leaves them as they were. It returns false with the reason in `error`, and run() then stops.
bool hand_site_lists(const Options& o, std::string& error) {
    std::vector<lv2drive::PathTypeItem> paths;
    std::vector<lv2drive::FileTypeItem> types;
    if (!lv2drive::load_path_types(o.path_types, paths, error)) return false;
    if (!lv2drive::load_file_types(o.file_types, types, error)) return false;
    // Each table is initialised before its first Add, and the entries are then handed over in the
    // order the loaders gave them.
    FileTypes_Init();
    SpecialPaths_Init();
    for (const auto& p : paths) SpecialPaths_Add(p.path.c_str(), p.content_type);
    for (const auto& t : types)
        FileTypes_Add(t.dot_ext.c_str(), t.content_type, t.can_be_script ? 1 : 0);
    return true;
}

// Search definitions and operating-system rules go to the engine before the reports are
// enabled, the user-agent tests after, as the analyser hands them over ("none" skips a file).
void report_load(const char* what, const lv2drive::LoadResult& r) {
    // A message from these loads does not stop the run, in contrast to a path-type or file-type
    // list that fails to load.
    if (!r.message.empty()) std::cerr << "lv2drive: " << what << ": " << r.message << "\n";
}

void hand_search_and_operating_systems(const Options& o) {
    if (o.operating_systems != "none")
        report_load("operating systems",
                    lv2drive::load_operating_systems(o.operating_systems, lv2drive::engine_sink()));
    if (o.search != "none")
        report_load("search", lv2drive::load_search(o.search, lv2drive::engine_sink()));
}

void hand_user_agents(const Options& o) {
    if (o.user_agents != "none")
        report_load("user agents", lv2drive::load_user_agents(o.user_agents, lv2drive::engine_sink()));
}

void add_default_pages(const std::string& names) {
    std::size_t pos = 0;
    while (pos < names.size()) {
        std::size_t end = names.find(' ', pos);
        if (end == std::string::npos) end = names.size();
        // The end > pos test drops the empty names that doubled, leading or trailing blanks
        // produce: "index.htm  default.asp" adds "/index.htm" and "/default.asp" only.
        if (end > pos) DefaultPageNames_Add(("/" + names.substr(pos, end - pos)).c_str());
        // For the last name end is the text's length, so pos passes it and the loop ends.
        pos = end + 1;
    }
}

nlohmann::json to_json(const Lv2RunStats& s, double seconds) {
    nlohmann::json statuses = nlohmann::json::object();
    // The object sorts its keys, so the by-count order is lost in JSON; it matters only to
    // print_text().
    for (const auto& [slot, hits] : statuses_by_count(s)) statuses[status_name(slot)] = hits;
    nlohmann::json skipped = nlohmann::json::object();
    // Skip reasons are written even when 0, so these keys are the same in each run. Layouts and
    // statuses appear only when they have a count.
    for (const SkipName& r : kSkipNames) skipped[r.name] = s.skipped[r.reason];
    nlohmann::json layouts = nlohmann::json::object();
    for (const auto& l : kLayouts)
        if (s.lines_by_layout[l.kind] != 0) layouts[l.name] = s.lines_by_layout[l.kind];
    // nlohmann::json makes an object of this list because each element is a pair whose first part
    // is a string. An entry of any other shape would turn the whole result into an array.
    return {
        {"lines_read", s.lines_read},
        {"lines_truncated", s.lines_truncated},
        {"lines_skipped", skipped},
        {"files_opened", s.files_opened},
        {"files_failed", s.files_failed},
        {"read_errors", s.read_errors},
        {"lines_by_layout", layouts},
        {"hits", s.hits},
        {"bytes", s.hit_bytes},
        {"visitors", s.visitors},
        {"visits", s.visits_reported},
        {"visits_closed", s.visits_closed},
        {"hits_in_visits", s.hits_reported},
        {"redirects_pruned", s.redirects_pruned},
        {"distinct_urls", s.distinct_urls},
        {"distinct_referrers", s.distinct_referrers},
        {"first_time", s.first_time},
        {"last_time", s.last_time},
        {"bytes_analyzed", s.bytes_analyzed},
        {"hits_held_peak", s.hits_held_peak},
        {"hits_by_status", statuses},
        {"read_buffers_peak", s.read_buffers_peak},
        {"bad_bytes", s.bad_bytes},
        {"seconds", seconds},
        {"lines_per_second", seconds > 0 ? static_cast<double>(s.lines_read) / seconds : 0.0},
        {"peak_rss_kib", peak_rss_kib()},
    };
}

void print_text(const Lv2RunStats& s, double seconds) {
    std::printf("lines read          %lld\n", static_cast<long long>(s.lines_read));
    std::printf("lines cut (>64 KiB) %lld\n", static_cast<long long>(s.lines_truncated));
    // The total is summed over the engine's codes, not over the name table, and the named parts
    // below it leave out zeros.
    std::int64_t any = 0;
    for (int i = 0; i < LV2_SKIP_REASONS; ++i) any += s.skipped[i];
    std::printf("lines skipped       %lld\n", static_cast<long long>(any));
    for (const SkipName& r : kSkipNames)
        if (s.skipped[r.reason] != 0)
            std::printf("  %-17s %lld\n", r.name, static_cast<long long>(s.skipped[r.reason]));
    std::printf("lines by layout\n");
    for (const auto& l : kLayouts)
        if (s.lines_by_layout[l.kind] != 0)
            std::printf("  %-17s %lld\n", l.name,
                        static_cast<long long>(s.lines_by_layout[l.kind]));
    std::printf("files read          %lld (%lld could not be opened)\n",
                static_cast<long long>(s.files_opened), static_cast<long long>(s.files_failed));
    std::printf("hits                %lld\n", static_cast<long long>(s.hits));
    // No newline here: the loop appends " status count" pairs to the same line and the next printf
    // ends it. Without hits the line is just its label.
    std::printf("hits by status     ");
    for (const auto& [slot, hits] : statuses_by_count(s))
        std::printf(" %s %lld", status_name(slot).c_str(), static_cast<long long>(hits));
    std::printf("\n");
    std::printf("bytes               %lld\n", static_cast<long long>(s.hit_bytes));
    if (s.bad_bytes != 0)
        std::printf("  bytes fields past 2^53, read as 0: %lld\n",
                    static_cast<long long>(s.bad_bytes));
    std::printf("visitors            %lld\n", static_cast<long long>(s.visitors));
    std::printf("visits              %lld\n", static_cast<long long>(s.visits_reported));
    std::printf("redirects pruned    %lld\n", static_cast<long long>(s.redirects_pruned));
    std::printf("distinct URLs       %lld\n", static_cast<long long>(s.distinct_urls));
    std::printf("distinct referrers  %lld\n", static_cast<long long>(s.distinct_referrers));
    std::printf("most hits held      %lld (in open visits at once)\n", static_cast<long long>(s.hits_held_peak));
    // Shown in KiB here, while the JSON figure read_buffers_peak stays in bytes.
    std::printf("read buffers peak   %lld KiB\n",
                static_cast<long long>(s.read_buffers_peak / 1024));
    // With no hits there is no first or last time, so both lines print "-" and not a date in 1970.
    std::printf("first hit           %s\n", utc_text(s.first_time, s.hits > 0).c_str());
    std::printf("last hit            %s\n", utc_text(s.last_time, s.hits > 0).c_str());
    // The rate falls back to 0 when no time was measured, which avoids a division by zero.
    std::printf("time                %.3f s (%.0f lines/s), peak memory %ld KiB\n", seconds,
                seconds > 0 ? static_cast<double>(s.lines_read) / seconds : 0.0, peak_rss_kib());
}

// Dates each log from its head and tail (a compressed one is decompressed as a stream).
int print_dates(const lv2drive::LogSets& sets, bool json) {
    // The times were already filled in by date_logs() in run(); this only prints them. JSON gives
    // them as plain numbers, text as tab-separated UTC times.
    nlohmann::json files = nlohmann::json::array();
    for (const auto& set : sets) {
        for (const lv2drive::LogInput& log : set) {
            const std::string name = platform::bytes_to_text(log.name);
            if (json) {
                files.push_back({{"file", name},
                                 {"opened", log.readable},
                                 {"first_time", log.first_time},
                                 {"last_time", log.last_time}});
            } else {
                // The strings made by utc_text() are temporaries that live until the whole printf
                // call ends, so their c_str() pointers hold. Storing such a pointer in a variable
                // first would leave it dangling.
                std::printf(
                    "%s\t%s\t%s\n", name.c_str(),
                    log.readable ? utc_text(log.first_time, log.first_time != 0).c_str()
                                 : "cannot open",
                    log.readable ? utc_text(log.last_time, log.last_time != 0).c_str() : "");
            }
        }
    }
    if (json) std::cout << json_text(files, 2) << "\n";
    // Checked only after everything is printed: one unreadable log sets the exit status to 1 but
    // hides none of the others.
    for (const auto& set : sets)
        for (const lv2drive::LogInput& log : set)
            if (!log.readable) return 1;
    return 0;
}

// Returns the exit status: 0 when everything was read, 1 when some log could not be, 2 when the
// run was given up. Arguments and log sets are settled first, and the engine's run begins only at
// Lv2_InitRun().
int run(const Options& o) {
    // Must come before the window is parsed, since --from and --to are local times in this zone.
    if (!o.tz.empty() && Lv2Date_SetLocalZone(o.tz.c_str()) != 0)
        return fail("unknown time zone '" + o.tz + "'");
    // The window is open at both ends unless the options close it.
    int64_t from = INT64_MIN, to = INT64_MAX;
    if (!o.from.empty() && !parse_when(o.from, false, from))
        return fail("cannot read --from '" + o.from + "'");
    if (!o.to.empty() && !parse_when(o.to, true, to))
        return fail("cannot read --to '" + o.to + "'");
    std::vector<std::string> warnings;
    lv2drive::LogSets sets = plan_log_sets(o, warnings);
    // The warnings go out first because they name the files that could not be expanded; the
    // message from fail() does not.
    if (sets.empty()) {
        print_warnings(warnings);
        return fail("no log file to read");
    }
    // The dating mode ends here, before an engine run is started, so the set limit below does not
    // apply to it.
    if (o.dates) {
        for (auto& set : sets) lv2drive::date_logs(set, true, warnings);
        print_warnings(warnings);
        return print_dates(sets, o.json);
    }
    if (sets.size() > 1024) return fail("at most 1024 log sets");
    // A log that cannot be opened is named and the others are still read; the exit status then
    // says that not everything was read, as command-line tools do.
    bool unreadable = false;
    for (const auto& set : sets) {
        for (const lv2drive::LogInput& log : set) {
            // The log stays in its set after the warning. It is still handed to the engine with
            // the others, and the flag makes the exit status 1.
            if (std::optional<std::string> why = lv2drive::open_problem(log)) {
                warnings.push_back("cannot open '" + log.name + "': " + *why);
                unreadable = true;
            }
        }
    }
    if (!o.keep_order) {
        for (auto& set : sets) {
            // A set of one log has no order to settle, so it is not opened for dating.
            if (set.size() < 2) continue;
            // Fills in first_time, which the ordering on the next line compares. The last request
            // is not needed for that, hence false.
            lv2drive::date_logs(set, false, warnings);
            lv2drive::order_by_first_request(set);
        }
    }

    Lv2_InitRun();
    SetOption_Int64(LV2_OPT_WINDOW_START, from);
    SetOption_Int64(LV2_OPT_WINDOW_END, to);
    // SetOption_Long() answers 0 for a value it refuses. The ranges live in the engine and are
    // only repeated in these messages, so a changed range has to be changed in both places.
    if (SetOption_Long(LV2_OPT_VISIT_TIMEOUT, o.timeout_minutes) == 0)
        return fail("--timeout must be 0 or more");
    if (SetOption_Long(LV2_OPT_REDIRECT_MODE, o.redirect_mode) == 0)
        return fail("--redirect-mode must be 1, 2 or 3");
    if (SetOption_Long(LV2_OPT_REDIRECT_SECONDS, o.redirect_seconds) == 0)
        return fail("--redirect-seconds must be 0 or more");
    if (SetOption_Long(LV2_OPT_REDIRECT_HITS, o.redirect_hits) == 0)
        return fail("--redirect-hits must be 1 or more");
    // 0 means the option was not given: the engine is not called and keeps its own default.
    if (o.threads != 0 && SetOption_Long(LV2_OPT_THREADS, o.threads) == 0)
        return fail("--threads must be 1 to 8");
    SetOption_Long(LV2_OPT_JOIN_QUERY, o.join_query ? 1 : 0);
    SetOption_Long(LV2_OPT_TRIM_DEFAULT_PAGES, o.keep_default_pages ? 0 : 1);
    if (!o.site_domain.empty()) SetOption_String(LV2_TEXT_OPT_SITE_DOMAIN, o.site_domain.c_str());
    if (!o.internal_prefix.empty())
        SetOption_String(LV2_TEXT_OPT_INTERNAL_PREFIX, o.internal_prefix.c_str());
    std::string error;
    if (!hand_site_lists(o, error)) return fail(error);
    hand_search_and_operating_systems(o);
    add_default_pages(o.default_pages);
    hand_user_agents(o);
    if (!o.no_reports) lv2drive::enable_all_reports();

    // The count is set before any log is added; the set numbers used below run from 0 to this
    // count minus 1.
    SuperLog2_SetLogSetsCount(static_cast<int32_t>(sets.size()));
    lv2drive::ArchiveFeeder feeder;
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const auto set = static_cast<int32_t>(i);
        for (const lv2drive::LogInput& log : sets[i]) {
            // Starts as the file's own path. For a log inside an archive it goes through
            // feeder.add() first, and what it holds after that is what the engine is given to
            // open.
            std::string path = log.path;
            if (log.member && !feeder.add(set, *log.member, path, error)) return fail(error);
            if (SuperLog2_AddLog(set, path.c_str(), log.size, 0, 0) == 0)
                return fail("cannot add log file '" + log.name + "' (path too long?)");
        }
    }
    // Started once the last log is registered and before the engine asks for its first line.
    feeder.start();
    // The clock starts after dating, list loading and adding the logs, so the time and the lines
    // per second cover only the processing.
    auto start = std::chrono::steady_clock::now();
    // The empty loop is intended: each call works through a batch, and any answer other than 1
    // ends the reading.
    while (SuperLog2_ProcessSomeLines(10000) == 1) {
    }
    // Comes after the last line and before the figures and reports are taken, so that visits still
    // open when the logs end are part of both.
    Visitors_ExpireAll();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Lv2RunStats stats{};
    Lv2_GetRunStats(&stats);
    // Every report is read once, to its end, before the run ends (some can be read only once).
    nlohmann::json reports =
        o.no_reports ? nlohmann::json()
                     : lv2drive::read_all_reports(o.json ? o.rows_limit
                                                         : std::max<std::size_t>(o.top_rows, 1));
    // Time since the start less the processing time: 12.0 s in total with 10.5 s of processing
    // leaves 1.5 s for the reports.
    double report_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() - seconds;
    // The figures and the reports are held in local copies by now, so the engine can be shut down
    // before anything is printed.
    Lv2_UnInitRun();
    Lv2_UnInitProgram();
    // Problems met while feeding the archives are known only now, so they join the earlier
    // warnings just before those are printed.
    for (std::string& w : feeder.finish()) warnings.push_back(std::move(w));
    print_warnings(warnings);
    if (o.json) {
        nlohmann::json out = to_json(stats, seconds);
        if (!warnings.empty()) {
            nlohmann::json texts = nlohmann::json::array();
            // The same texts also went to stderr; here they let a reader of the JSON see that the
            // figures may be incomplete.
            for (const std::string& w : warnings) texts.push_back(platform::bytes_to_text(w));
            out["warnings"] = std::move(texts);
        }
        if (!o.no_reports) {
            out["report_seconds"] = report_seconds;
            out["reports"] = std::move(reports);
        }
        std::cout << json_text(out, 2) << "\n";
    } else {
        print_text(stats, seconds);
        if (!o.no_reports) {
            std::printf("reports read in     %.3f s\n", report_seconds);
            lv2drive::print_reports_text(reports, o.top_rows);
        }
    }
    // Logs that could not be opened, or that failed while they were read.
    return unreadable || stats.files_failed > 0 || stats.read_errors > 0 ? 1 : 0;
}

}  // namespace

namespace {

// The engine's tables are read at random all through a run. glibc's allocator backs them with
// transparent huge pages when asked at start-up, which saves most page faults and TLB misses
// (about a tenth of a run's time on a million lines). The tunable is read only when a process
// starts, so the driver starts itself once more with it added; LV2DRIVE_SMALL_PAGES=1 keeps the
// system's default, and a glibc that does not know the tunable ignores it.
void use_huge_pages(char** argv) {
    // Only the variable's presence counts, so an empty value or "0" also keeps small pages.
    if (std::getenv("LV2DRIVE_SMALL_PAGES") != nullptr) return;
    const char* current = std::getenv("GLIBC_TUNABLES");
    std::string tunables = current != nullptr ? current : "";
    // This ends the restart: the second process finds the tunable in its environment and returns
    // here, where it would otherwise restart itself for ever. It also respects a value the user
    // has set.
    if (tunables.find("glibc.malloc.hugetlb") != std::string::npos) return;
    // Tunables are separated by colons, so an existing "glibc.malloc.check=1" becomes
    // "glibc.malloc.check=1:glibc.malloc.hugetlb=1".
    tunables += tunables.empty() ? "glibc.malloc.hugetlb=1" : ":glibc.malloc.hugetlb=1";
    if (setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0) return;
    // Replaces this process with the same program, arguments and changed environment, and returns
    // only on failure.
    execv("/proc/self/exe", argv);
    // Not restarted: run as we are.
}

}  // namespace

int main(int argc, char** argv) {
    // Must stay first: a restart throws away whatever was done before it.
    use_huge_pages(argv);
    Options o;
    // Set before the options are declared, so that capture_default_str() can show these paths and
    // the parser replaces only those given.
    o.file_types = default_sitelist("FileTypes.xml");
    o.path_types = default_sitelist("PathTypes.xml");
    o.user_agents = std::string(LV2DRIVE_CONFIG_DIR) + "/UserAgents.XML";
    o.operating_systems = std::string(LV2DRIVE_CONFIG_DIR) + "/OperatingSystems.XML";
    o.search = std::string(LV2DRIVE_CONFIG_DIR) + "/Search.xml";
    CLI::App app{"Runs the Logvane engine over web-server log files and prints its figures."};
    app.add_option("files", o.files,
                   "Log files (plain, gzip, bzip2, xz, or zip and tar archives of logs): one log "
                   "set, read oldest file first");
    // Each use of --set fills one inner vector and takes the plain arguments that follow it, so
    // positional files belong before the first --set.
    app.add_option("--set", o.sets,
                   "Log files that form one more log set (repeatable; sets are merged by time)")
        ->expected(1, -1);
    app.add_flag("--set-per-file", o.set_per_file,
                 "Each positional file is a log set of its own (merged by time)");
    app.add_flag("--keep-order", o.keep_order,
                 "Read each set's files in the order given, not by their first request");
    app.add_option("--timeout", o.timeout_minutes, "Visit time-out in minutes")
        ->capture_default_str();
    app.add_option("--redirect-mode", o.redirect_mode,
                   "Redirect pruning: 1 by referrer, 2 none, 3 all")
        ->capture_default_str();
    app.add_option("--redirect-seconds", o.redirect_seconds, "Redirect pruning window in seconds")
        ->capture_default_str();
    app.add_option("--redirect-hits", o.redirect_hits, "Redirect pruning window in hits")
        ->capture_default_str();
    app.add_option("--threads", o.threads,
                   "Threads the logs are read and parsed with, 1 to 8 (default: the cores it may "
                   "use, at most 8)");
    // Kept as text and parsed in run(), since its meaning depends on --tz, which may come later on
    // the command line.
    app.add_option("--from", o.from,
                   "Start of the analysis window: YYYY-MM-DD[ HH:MM:SS] local, or seconds");
    app.add_option("--to", o.to,
                   "End of the analysis window: YYYY-MM-DD[ HH:MM:SS] local, or seconds");
    app.add_option("--tz", o.tz,
                   "Local time zone (IANA name such as Europe/Berlin, or GMT+05:00DST)");
    app.add_option("--default-pages", o.default_pages, "Default page names, blank-separated")
        ->capture_default_str();
    app.add_flag("--keep-default-pages", o.keep_default_pages,
                 "Do not trim default page names from URLs");
    app.add_option("--file-types", o.file_types, "FileTypes.xml to hand to the engine")
        ->capture_default_str();
    app.add_option("--path-types", o.path_types, "PathTypes.xml to hand to the engine")
        ->capture_default_str();
    app.add_option("--site-domain", o.site_domain,
                   "Site domain for internal referrers (lower case)");
    app.add_option("--internal-prefix", o.internal_prefix, "Internal path prefix of the site");
    app.add_option("--user-agents", o.user_agents, "UserAgents.XML to hand to the engine, or none")
        ->capture_default_str();
    app.add_option("--operating-systems", o.operating_systems,
                   "OperatingSystems.XML to hand to the engine, or none (built-in rules)")
        ->capture_default_str();
    app.add_option("--search", o.search, "Search.xml to hand to the engine, or none")
        ->capture_default_str();
    app.add_flag("--join-query", o.join_query, "Keep query strings on URLs");
    app.add_flag("--json", o.json, "Print the figures as JSON");
    app.add_flag("--dates", o.dates,
                 "Only date each file (first and last request) from its head and tail");
    app.add_flag("--no-reports", o.no_reports,
                 "Enable no report slots (by default all 61 are enabled, read and printed)");
    app.add_option("--top", o.top_rows, "Rows printed per report as text")->capture_default_str();
    app.add_option("--rows-limit", o.rows_limit, "Rows kept per report in JSON (0: all)")
        ->capture_default_str();
    // The macro returns from main() on a parse error and also for --help, so the check for missing
    // files below does not get in the way of the help text.
    CLI11_PARSE(app, argc, argv);
    if (o.files.empty() && o.sets.empty()) return fail("no log file given (see --help)");
    // A failure inside a single report is already caught in read_all_reports(); what arrives here
    // ends the run with status 2.
    try {
        return run(o);
    } catch (const std::exception& e) {
        return fail(std::string("stopped by an internal error: ") + e.what());
    }
}

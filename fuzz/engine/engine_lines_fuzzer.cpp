// Feeds arbitrary bytes to the engine the way a log file would reach it: split into lines,
// cleaned, classified (directives, layout detection), parsed by the recognised layout, dated as
// the file dating does, and filed into visits. The first line also serves as a pattern for the
// matcher against the others. Any crash, sanitizer report or hang is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine.h"
#include "logs/file_dating.h"
#include "logs/layout.h"
#include "logs/line_parser.h"
#include "site_lists.h"
#include "time_zone.h"
#include "visits/visits.h"
#include "wildcard.h"

namespace {

// Small fixed tables that give the lookups below something to hit: page, dynamic and ignored file
// types, a plain wildcard path next to one with alternation and an optional digit, and one tracker
// of each flag value.
lv2::SiteLists make_site() {
    lv2::SiteLists site;
    site.file_types.push_back({".htm", LV2_CONTENT_PAGE, false});
    site.file_types.push_back({".asp", LV2_CONTENT_PAGE, true});
    site.file_types.push_back({".css", LV2_CONTENT_IGNORED, false});
    site.special_paths.push_back({"/private/*", LV2_CONTENT_PRIVATE});
    site.special_paths.push_back({"*(admin|login)[0-9]?*", LV2_CONTENT_ATTACK});
    site.default_pages = {"/index.htm", "/default.asp"};
    site.trackers.push_back({"SID", false, 1});
    site.trackers.push_back({"VISITOR=", true, 2});
    return site;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Static, so built once per process and shared by every input; popts keeps a pointer into it,
    // so it must outlive each run.
    static const lv2::SiteLists site = make_site();
    static lv2::ZoneCursor zone(lv2::Zone::load("Europe/Berlin"));
    lv2::RunStats stats;
    lv2::Visits visits(site, stats, lv2::Engine::instance());
    lv2::VisitOptions vopts;
    // The first byte sets the options but also stays in the text as the first character of the
    // first line. Example: '1' is 0x31 (49), so redirect_mode is 1 + 49 % 3 = 2, the timeout is 0,
    // query_split is on and join_query is off.
    std::uint8_t flags = size > 0 ? data[0] : 0;
    vopts.redirect_mode = 1 + flags % 3;
    vopts.timeout_seconds = (flags & 0x10) ? 0 : 1800;
    vopts.query_split = (flags & 0x20) != 0;
    lv2::ParseOptions popts;
    popts.join_query = (flags & 0x40) != 0;
    popts.default_pages = &site.default_pages;
    popts.local_zone = &zone;

    // Carried from line to line: fields is built from layout, so each branch that changes layout
    // must rebuild fields before the next parse_line.
    lv2::Layout layout;
    lv2::CompiledLayout fields;
    lv2::LineScratch scratch;
    lv2::LogLine parsed;
    std::string pattern;
    bool have_pattern = false;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t pos = 0;
    while (pos < input.size()) {
        // CR and LF each end a line, so CR LF yields an extra empty line, which is skipped below;
        // that skip also makes line[0] valid.
        std::size_t end = input.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = input.size();
        // A copy, because clean_line gets a writable pointer and the fuzzer's input is const.
        std::string line(input.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty()) continue;
        lv2::clean_line(line.data(), line.size());
        (void)lv2::date_of_line(
            line, (flags & 1) ? lv2::ZoneDecision::kOwnZone : lv2::ZoneDecision::kOpen, zone);
        // The first non-empty line gives the pattern, cut to 64 bytes to bound the matching work,
        // and then goes on as an ordinary log line.
        if (!have_pattern) {
            pattern = line.substr(0, 64);
            have_pattern = true;
        } else {
            (void)lv2::pattern_match(pattern, line, (flags & 2) != 0, true);
        }
        if (line[0] == ';') continue;
        if (line[0] == '#') {
            lv2::parse_webstar_directive(line, layout);
            lv2::parse_w3c_directive(line, layout);
            fields = lv2::CompiledLayout(layout);
            continue;
        }
        if (line.rfind("!!", 0) == 0) {
            lv2::parse_webstar_directive(line, layout);
            fields = lv2::CompiledLayout(layout);
            continue;
        }
        if (line.rfind("format=", 0) == 0) {
            lv2::parse_netscape_header(line, layout);
            fields = lv2::CompiledLayout(layout);
            continue;
        }
        // Detection runs only until a layout is known; a line that fails it is dropped and the
        // next one tries.
        if (!layout.known) {
            if (!lv2::detect_by_delimiters(line, layout)) continue;
            fields = lv2::CompiledLayout(layout);
        }
        if (lv2::parse_line(line.data(), line.size(), fields, popts, scratch, parsed) !=
            lv2::ParseResult::kOk)
            continue;
        (void)site.content_type(parsed.url, parsed.method, vopts.classify_options);
        (void)lv2::referrer_is_internal(parsed.referrer, "example.com", "/shop");
        (void)lv2::query_pairs(parsed.query);
        visits.process_line(parsed, vopts);
    }
    // No later line can close the visits still open here, so they are ended explicitly.
    visits.expire_all(vopts);
    return 0;
}

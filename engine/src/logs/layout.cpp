/*
 * Works out what each column of a log means, as a string of codes that CompiledLayout in
 * line_parser.cpp turns into handlers. Directives arrive one call at a time on the same Layout,
 * and layout.kind carries what an earlier line said: it decides whether a #Fields: line is taken
 * by parse_w3c_directive or by parse_webstar_directive, so #Software: has to be seen first. Names
 * are looked up in constant tables. Logs without headers go through detect_by_delimiters, which
 * picks a fixed format by counting delimiters.
 */
#include "logs/layout.h"

#include <array>

#include "logs/tokenizer.h"
#include "text_util.h"

namespace lv2 {
namespace {

struct FieldName {
    std::string_view name;
    char code;
};

// W3C names of IIS-family logs, matched without regard to case.
constexpr std::array<FieldName, 14> kW3cNames{{
    {.name = "c-ip", .code = 'h'},
    {.name = "c-username", .code = 'w'},
    {.name = "cs-username", .code = 'w'},
    {.name = "cs-uri-query", .code = 'e'},
    {.name = "cs-uri-stem", .code = 'x'},
    {.name = "cs(Referer)", .code = 'f'},
    {.name = "cs(User-Agent)", .code = 'a'},
    {.name = "date", .code = '3'},
    {.name = "s-ip", .code = 'm'},
    {.name = "sc-bytes", .code = 'c'},
    {.name = "sc-status", .code = 'r'},
    {.name = "time", .code = '9'},
    {.name = "cs-method", .code = 't'},
    {.name = "cs(Cookie)", .code = 'z'},
}};

// Two lookups share these rows: webstar21_code ignores case and sees flagged rows only, while
// upper_code wants the exact case and sees them all. Codes 'n' and 'p' have no handler in
// line_parser.cpp, so those columns are passed over.
struct UpperName {
    std::string_view name;
    char code;
    bool webstar21;  // also used by WebSTAR 2.1 W3C logs
};

// Upper-case names of WebSTAR and other W3C servers.
constexpr std::array<UpperName, 29> kUpperNames{{
    {.name = "DATE", .code = '2', .webstar21 = true},
    {.name = "TIME", .code = '9', .webstar21 = true},
    {.name = "RESULT", .code = 'k', .webstar21 = true},
    {.name = "HOSTNAME", .code = 'h', .webstar21 = true},
    {.name = "URL", .code = 'x', .webstar21 = true},
    {.name = "BYTES_SENT", .code = 'c', .webstar21 = true},
    {.name = "AGENT", .code = 'a', .webstar21 = true},
    {.name = "BYTES", .code = 'c', .webstar21 = true},
    {.name = "CS-HOST", .code = 'n', .webstar21 = true},
    {.name = "CS-IP", .code = 'p', .webstar21 = true},
    {.name = "CS-STATUS", .code = 'r', .webstar21 = true},
    {.name = "CS-URI", .code = 'x', .webstar21 = true},
    {.name = "REFERER", .code = 'f', .webstar21 = true},
    {.name = "SEARCH_ARGS", .code = 'e', .webstar21 = true},
    {.name = "USER", .code = 'w', .webstar21 = true},
    {.name = "C-DNS", .code = 'n', .webstar21 = true},
    {.name = "C-IP", .code = 'p', .webstar21 = true},
    {.name = "C-URI-QUERY", .code = 'e', .webstar21 = true},
    {.name = "CS-URI-STEM", .code = 'x', .webstar21 = true},
    {.name = "SC-STATUS", .code = 'r', .webstar21 = true},
    {.name = "CS(HOST)", .code = 'm', .webstar21 = false},
    {.name = "CS(REFERER)", .code = 'f', .webstar21 = true},
    {.name = "CS(USER-AGENT)", .code = 'a', .webstar21 = true},
    {.name = "CS-URI-QUERY", .code = 'e', .webstar21 = false},
    {.name = "RESULT_CODE", .code = 'r', .webstar21 = false},
    {.name = "HOST", .code = 'm', .webstar21 = false},
    {.name = "CONNECTION_NAME", .code = 'm', .webstar21 = false},
    {.name = "CS-METHOD", .code = 't', .webstar21 = true},
    {.name = "CS(COOKIE)", .code = 'z', .webstar21 = true},
}};

// Netscape flexible-log names, matched without regard to case.
constexpr std::array<FieldName, 17> kNetscapeNames{{
    {.name = "%Ses->client.ip%", .code = 'h'},
    {.name = "%SYSDATE%", .code = '1'},
    {.name = "%Req->reqpb.clf-request%", .code = 'q'},
    {.name = "%Req->srvhdrs.clf-status%", .code = 'r'},
    {.name = "%Req->srvhdrs.content-length%", .code = 'c'},
    {.name = "%Req->headers.referer%", .code = 'f'},
    {.name = "%Req->headers.user-agent%", .code = 'a'},
    {.name = "%Req->vars.auth-user%", .code = 'w'},
    {.name = "%Req->vars.p2c-cl%", .code = 'c'},
    {.name = "%Req->reqpb.proxy-request%", .code = 'q'},
    {.name = "%Req->vars.pauth-user%", .code = 'w'},
    {.name = "%Req->reqpb.uri%", .code = 'u'},
    {.name = "%Req->reqpb.query%", .code = 'e'},
    {.name = "%Req->reqpb.method%", .code = 't'},
    {.name = "%Req->headers.cookie%", .code = 'z'},
    {.name = "%Req->headers.cookie.WEBTRENDS_ID%", .code = 'z'},
    {.name = "%Req->vars.SaneCookie%", .code = 'z'},
}};

// The tab formats hold one code per column after the delimiter letter: 13 for a line with 12 tabs,
// 6 for one with 5. A format may have more codes than the line has columns, as the column loop
// stops at the end of the line.
struct FixedLayout {
    LayoutKind kind;
    std::string_view format;
};
constexpr std::array<FixedLayout, 4> kFixedLayouts{{
    {.kind = LayoutKind::kNcsa, .format = kNcsaFormat},
    {.kind = LayoutKind::kIisComma, .format = "Chw29v?m??cr?txefa"},
    {.kind = LayoutKind::kTab13, .format = "T4h?mwtuf?arc?"},
    {.kind = LayoutKind::kTab6, .format = "T29khxc"},
}};

// The leading delimiter letter counts towards the limit, which leaves 242 columns; codes beyond
// that are dropped, and the earlier ones keep their positions.
void add_letter(Layout& layout, char code) {
    if (layout.format.size() < kMaxLayoutLetters) layout.format.push_back(code);
}

void trim_trailing_unknowns(Layout& layout) {
    while (layout.format.size() > 1 && (layout.format.back() == '?' || layout.format.back() == ' '))
        layout.format.pop_back();
}

char w3c_code(std::string_view name) {
    for (const auto& row : kW3cNames)
        if (iequals(row.name, name)) return row.code;
    // An unknown name still needs a code, or each later column would be read as its left
    // neighbour.
    return '?';
}

char webstar21_code(std::string_view name) {
    for (const auto& row : kUpperNames)
        if (row.webstar21 && iequals(row.name, name)) return row.code;
    return '?';
}

// DATE and RESULT depend on the kind, so their table codes are not used here. For kWebstar, '5'
// accepts a named or numeric date in local time and 'k' a status word; otherwise '3' expects the
// year first and 'r' a number.
char upper_code(std::string_view name, LayoutKind kind) {
    for (const auto& row : kUpperNames) {
        if (row.name != name) continue;
        if (row.name == "DATE") return kind == LayoutKind::kWebstar ? '5' : '3';
        if (row.name == "RESULT") return kind == LayoutKind::kWebstar ? 'k' : 'r';
        return row.code;
    }
    return '?';
}

template <typename CodeOf>
void add_blank_separated(Layout& layout, std::string_view names, CodeOf code_of) {
    std::size_t pos = 0;
    while (pos < names.size()) {
        std::size_t end = names.find(' ', pos);
        if (end == std::string_view::npos) end = names.size();
        std::string_view name = names.substr(pos, end - pos);
        // Blanks in a row give empty names, which must not count as columns: "date  time" adds two
        // codes, not three.
        if (!name.empty()) add_letter(layout, code_of(name));
        pos = end + 1;
    }
}

}  // namespace

// A #Software: line sets only the kind and the date rule; the format waits for #Fields:. Each
// further #Fields: line builds the format afresh, so the columns may change within a log.
void parse_w3c_directive(std::string_view line, Layout& layout) {
    if (line.starts_with("#Software: Microsoft Internet Information Serv") ||
        line.starts_with("#Software: Dolphin Speedstar")) {
        layout.kind = LayoutKind::kW3cIis;
        layout.local_dates = false;
        return;
    }
    if (line.starts_with("#Software: H-Sphere log plugin")) {
        layout.kind = LayoutKind::kW3cIis;
        layout.local_dates = true;
        return;
    }
    // An exact match: other WebSTAR versions leave the kind alone, and their #Fields: line can
    // then go to parse_webstar_directive.
    if (line == "#Software: WebSTAR/2.1") {
        layout.kind = LayoutKind::kWebstar21;
        layout.local_dates = false;
        return;
    }
    if (layout.kind != LayoutKind::kW3cIis && layout.kind != LayoutKind::kWebstar21) return;
    if (!line.starts_with("#Fields:")) return;
    bool ws21 = layout.kind == LayoutKind::kWebstar21;
    layout.format.assign(1, ws21 ? 'T' : 'S');
    // "#Fields:" and one blank make 9 characters. A bare "#Fields:" has only 8, and substr(9)
    // would throw on it.
    std::string_view names = line.size() > 9 ? line.substr(9) : std::string_view{};
    if (ws21) {
        add_blank_separated(layout, names, webstar21_code);
    } else {
        add_blank_separated(layout, names, w3c_code);
    }
    trim_trailing_unknowns(layout);
    layout.known = true;
}

void parse_webstar_directive(std::string_view line, Layout& layout) {
    // Tested first because the general "!!LOG_FORMAT " prefix below matches this line too and
    // would read COMMON_LOG_FORMAT as a column name.
    if (line.starts_with("!!LOG_FORMAT COMMON_LOG_FORMAT")) {
        layout.format = std::string(kNcsaFormat);
        layout.kind = LayoutKind::kWebstar;
        layout.local_dates = false;
        layout.known = true;
        return;
    }
    std::string_view names;
    if (line.starts_with("!!LOG_FORMAT ")) {
        layout.kind = LayoutKind::kWebstar;
        names = line.substr(13);
    } else if (line.starts_with("#Fields:") && layout.kind != LayoutKind::kW3cIis &&
               layout.kind != LayoutKind::kWebstar21) {
        layout.kind = LayoutKind::kW3cOther;
        names = line.size() > 9 ? line.substr(9) : std::string_view{};
    } else {
        return;
    }
    layout.format.assign(1, 'T');
    // Copied after the branches above have set it, since upper_code chooses the DATE and RESULT
    // codes by it.
    LayoutKind kind = layout.kind;
    add_blank_separated(layout, names, [kind](std::string_view n) { return upper_code(n, kind); });
    trim_trailing_unknowns(layout);
    layout.local_dates = false;
    layout.known = true;
}

// Expects a line that begins with the seven characters of "format=": they are cut off unchecked,
// and a shorter line would make substr throw. A line with a tab leaves the layout unchanged.
void parse_netscape_header(std::string_view line, Layout& layout) {
    if (line.find('\t') != std::string_view::npos) return;
    layout.format.assign(1, 'S');
    Tokenizer tok(line.substr(7), 'S');
    while (!tok.at_end()) {
        std::string_view name = tok.next();
        char code = '?';
        for (const auto& row : kNetscapeNames)
            if (iequals(row.name, name)) code = row.code;
        add_letter(layout, code);
    }
    trim_trailing_unknowns(layout);
    layout.kind = LayoutKind::kNetscape;
    layout.local_dates = false;
    layout.known = true;
}

// Counts the raw line, so blanks and commas inside quoted columns are included.
DelimiterCounts count_delimiters(std::string_view line) {
    DelimiterCounts n;
    for (char c : line) {
        if (c == ',')
            ++n.commas;
        else if (c == ' ')
            ++n.spaces;
        else if (c == '\t')
            ++n.tabs;
    }
    return n;
}

// The order matters, as a comma or tab log may also hold six blanks. A common-format line with a
// full request has 9: three around the user columns, one inside the date, two inside the request
// and three between the rest. On false the layout is untouched.
bool detect_by_delimiters(std::string_view line, Layout& layout) {
    DelimiterCounts n = count_delimiters(line);
    LayoutKind kind;
    if (n.commas >= 15)
        kind = LayoutKind::kIisComma;
    else if (n.tabs == 12)
        kind = LayoutKind::kTab13;
    else if (n.tabs == 5)
        kind = LayoutKind::kTab6;
    else if (n.spaces >= 6)
        kind = LayoutKind::kNcsa;
    else
        return false;
    // Each kind chosen above has a row in the table, so the layout is filled whenever true is
    // returned.
    for (const auto& fixed : kFixedLayouts) {
        if (fixed.kind != kind) continue;
        layout.format = std::string(fixed.format);
        layout.kind = kind;
        layout.local_dates = false;
        layout.known = true;
    }
    return true;
}

}  // namespace lv2

/*
 * Decides what the transfer-parameter sheets show, accept and enable, as free functions that work
 * on plain values and keep no state between calls. Several come in pairs that translate between a
 * stored value and its form on screen: time of day, day of the schedule, name conversion, token
 * lists and file rows. A change to one side of a pair needs the same change on the other, or saved
 * requests would come back with different settings. The sheet's captions, dialogs and help topics
 * come from one constant table indexed by file operation.
 */
#include "transfer/client/reqparams/trans_par_rules.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "model/kt_protocol.h"
#include "model/kt_req_params.h"
#include "model/kt_req_types.h"

namespace tarvex {

// The caption is part of the stored name: "Advanced" gives "ReqTreePg(Advanced)", so rewording a
// caption loses the value stored under the old one.
std::string PageSettingName(std::string_view caption) {
    std::string name = "ReqTreePg(";
    name += caption;
    name += ')';
    return name;
}

// Returns -1 for a stored page the sheet does not have: with 4 pages, 3 is kept and 4 is refused.
int RememberedPage(std::int32_t stored, int page_count) {
    return stored >= 0 && stored < page_count ? stored : -1;
}

bool OpensOnFixedPage(KT_REQ_STAT status) {
    return status == KT_REQ_STAT_QUEUED || kt_req_processed(status);
}

namespace {

constexpr const char* kCpTopic = "html\\transparcp.htm";
constexpr const char* kReplTopic = "html\\transparrepl.htm";

// The file operations 0 to 11 in order; any other value takes the last row.
constexpr std::array<CpSheetForm, 13> kCpForms{{
    {.caption = "Copy File(s)",
     .main_dialog = 185,
     .main_caption = "Advanced",
     .opens = SheetOpens::kRemembered,
     .help_topic = kCpTopic,
     .two_sided = true,
     .copy_pages = true},
    {.caption = "Open, Edit, Print, ...",
     .main_dialog = 192,
     .main_caption = "Advanced",
     .opens = SheetOpens::kFilterPage,
     .help_topic = kCpTopic,
     .two_sided = false,
     .copy_pages = false},
    {.caption = "Open, Edit, Print, ...",
     .main_dialog = 192,
     .main_caption = "Advanced",
     .opens = SheetOpens::kFilterPage,
     .help_topic = kCpTopic,
     .two_sided = false,
     .copy_pages = false},
    {.caption = "Open, Edit, Print, ...",
     .main_dialog = 192,
     .main_caption = "Advanced",
     .opens = SheetOpens::kFilterPage,
     .help_topic = kCpTopic,
     .two_sided = false,
     .copy_pages = false},
    {.caption = "Open, Edit, Print, ...",
     .main_dialog = 193,
     .main_caption = "Advanced",
     .opens = SheetOpens::kFilterPage,
     .help_topic = kCpTopic,
     .two_sided = false,
     .copy_pages = false},
    {.caption = "Find File(s)",
     .main_dialog = 191,
     .main_caption = "Advanced",
     .opens = SheetOpens::kFilterPage,
     .help_topic = "html\\transparfind.htm",
     .two_sided = false,
     .copy_pages = false},
    {.caption = "Compare Files",
     .main_dialog = 182,
     .main_caption = "Main",
     .opens = SheetOpens::kMainPage,
     .help_topic = "html\\transparcmp.htm",
     .two_sided = true,
     .copy_pages = false},
    {.caption = "Replace in File(s)",
     .main_dialog = 201,
     .main_caption = "Main",
     .opens = SheetOpens::kMainPage,
     .help_topic = kReplTopic,
     .two_sided = false,
     .copy_pages = false},
    {.caption = "Convert New-Line (Unix->Windows)",
     .main_dialog = 193,
     .main_caption = "Advanced",
     .opens = SheetOpens::kFilterPage,
     .help_topic = kReplTopic,
     .two_sided = false,
     .copy_pages = false},
    {.caption = "Convert New-Line (Windows->Unix)",
     .main_dialog = 193,
     .main_caption = "Advanced",
     .opens = SheetOpens::kFilterPage,
     .help_topic = kReplTopic,
     .two_sided = false,
     .copy_pages = false},
    {.caption = "Convert to Lowercase",
     .main_dialog = 193,
     .main_caption = "Advanced",
     .opens = SheetOpens::kFilterPage,
     .help_topic = kReplTopic,
     .two_sided = false,
     .copy_pages = false},
    {.caption = "Convert to Uppercase",
     .main_dialog = 193,
     .main_caption = "Advanced",
     .opens = SheetOpens::kFilterPage,
     .help_topic = kReplTopic,
     .two_sided = false,
     .copy_pages = false},
    {.caption = "Open, Edit, Print, ...",
     .main_dialog = 193,
     .main_caption = "Advanced",
     .opens = SheetOpens::kFilterPage,
     .help_topic = kCpTopic,
     .two_sided = false,
     .copy_pages = false},
}};

}  // namespace

// The lookup goes by position, so the table must keep the order of the operation values. Values
// from 12 up are capped to the last row: 12 and 200 give the same form.
const CpSheetForm& CpForm(KT_FILEOP fileop) {
    const std::size_t row = std::min<std::size_t>(fileop, kCpForms.size() - 1);
    return kCpForms[row];
}

// Accepts digits with blanks or tabs around them and nothing else: " 42 " gives 42, while "+5",
// "-1", "4 2" and an empty field give no value. The range includes both ends.
std::optional<std::uint64_t> ParseField(std::string_view text, FieldRange range) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t value = 0;
    // A number beyond 64 bits is reported as an error and leaves value at 0. Without the check a
    // range starting at 0 would accept it.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < range.min || value > range.max) return std::nullopt;
    return value;
}

// An empty address is acceptable and means the field may stay blank. Otherwise exactly one '@' is
// needed with text on both sides: "a@b" passes, "@b", "a@" and "a@b@c" do not. This checks the
// form only, not whether the domain is plausible.
bool MailAddressAcceptable(std::string_view address) {
    if (address.empty()) return true;
    if (address.front() == '-') return false;
    if (std::any_of(address.begin(), address.end(), [](char c) {
            // Where char is signed, bytes from 0x80 up would be negative and count as control
            // characters; the cast keeps non-ASCII letters acceptable.
            const auto byte = static_cast<unsigned char>(c);
            return byte <= 0x20 || byte == 0x7F || c == ',' || c == '<' || c == '>';
        }))
        return false;
    const std::size_t at = address.find('@');
    return at != std::string_view::npos && at > 0 && at + 1 < address.size() &&
           address.find('@', at + 1) == std::string_view::npos;
}

std::string RangeMessage(FieldRange range) {
    return "Please enter an integer between " + std::to_string(range.min) + " and " +
           std::to_string(range.max) + ".";
}

// Derives the options from what the protocols at both ends can do. The direct server copy needs
// the capability on both sides and a request that is not running; the transfer mode drops out only
// when both ends are local.
CpMainOptions CpOptions(std::uint16_t src_type, std::uint16_t dst_type, bool running) {
    const auto src = [src_type](KT_PROTO_CAP cap) {
        return KT_Protocols::can(static_cast<KT_DS_NODE_TYPE>(src_type), cap);
    };
    const auto dst = [dst_type](KT_PROTO_CAP cap) {
        return KT_Protocols::can(static_cast<KT_DS_NODE_TYPE>(dst_type), cap);
    };
    // ASCII mode counts as emulated when the destination lacks the ASCII type, except when a
    // source that has it delivers to a local destination. Two local ends without the type
    // therefore give true.
    return {
        .dtrans = src(KT_PROTO_CAP_SERVER_COPY) && dst(KT_PROTO_CAP_SERVER_COPY) && !running,
        .preserve_tm = dst(KT_PROTO_CAP_KEEP_TIMES),
        .mfrag = !src(KT_PROTO_CAP_LOCAL),
        .tmode = !(src(KT_PROTO_CAP_LOCAL) && dst(KT_PROTO_CAP_LOCAL)),
        .ascii_emulated = !dst(KT_PROTO_CAP_ASCII_TYPE) &&
                          !(src(KT_PROTO_CAP_ASCII_TYPE) && dst(KT_PROTO_CAP_LOCAL)),
    };
}

bool IsMirrorMode(std::uint8_t op_mode) {
    return op_mode == 2 || op_mode == 3;
}

// A mirror mode and deleting the source exclude each other, and the mirror wins. Values of
// forced_exec above KT_FEXEC_ON then fall back to off, while a plain on or off survives. With
// del_src already off the state passes through untouched.
DelSrcState MirrorRule(std::uint8_t op_mode, DelSrcState state) {
    if (IsMirrorMode(op_mode) && state.del_src) {
        state.del_src = false;
        if (state.forced_exec > KT_FEXEC_ON) state.forced_exec = KT_FEXEC_OFF;
    }
    return state;
}

// Switching deletion on replaces the earlier setting: on if root_forced, otherwise undefined.
// Switching it off keeps a plain on or off and turns anything above on into off.
std::uint32_t ForcedExecOnDelSrc(bool del_src, std::uint32_t forced_exec, bool root_forced) {
    if (del_src) return root_forced ? KT_FEXEC_ON : KT_FEXEC_UNDEF;
    return forced_exec > KT_FEXEC_ON ? KT_FEXEC_OFF : forced_exec;
}

// The undefined state is allowed only together with deleting the source; without it, a click that
// reaches that state goes on to off.
std::uint32_t ForcedExecClicked(bool del_src, std::uint32_t value) {
    return !del_src && value >= KT_FEXEC_UNDEF ? KT_FEXEC_OFF : value;
}

// 13:30:15 becomes 46800 + 1800 + 15 = 48615. The parts are not range-checked here.
std::uint32_t TimeOfDay(unsigned hour, unsigned minute, unsigned second) {
    return hour * 3600U + minute * 60U + second;
}

// The reverse of TimeOfDay; a value of a full day or more wraps round to the time within the day.
// 48615 gives hour 13, minute 810 % 60 = 30 and second 15.
Hms SplitTimeOfDay(std::uint32_t seconds) {
    seconds %= kSecondsPerDay;
    return {.hour = seconds / 3600, .minute = seconds / 60 % 60, .second = seconds % 60};
}

// Weekly days count from 0 (Sunday) to 6, monthly days from 1 to 31, so monthly entry 0 is stored
// as 1. Selections past the end are capped; no selection, or another timing, gives 0.
std::uint16_t DaySpec(int timing, int selection) {
    if (selection < 0) return 0;
    if (timing == kTimingWeekly) return static_cast<std::uint16_t>(std::min(selection, 6));
    if (timing == kTimingMonthly) return static_cast<std::uint16_t>(std::min(selection, 30) + 1);
    return 0;
}

// The reverse of DaySpec. A day outside the range selects the first entry, so a monthly 0 shows as
// "1."; other timings give -1, matching the empty list of DayEntries.
int DaySelection(int timing, std::uint16_t dayspec) {
    if (timing == kTimingWeekly) return dayspec <= 6 ? dayspec : 0;
    if (timing == kTimingMonthly) return dayspec >= 1 && dayspec <= 31 ? dayspec - 1 : 0;
    return -1;
}

// The order is part of the stored format, since DaySpec saves the entry's position: Sunday must
// stay first.
std::vector<std::string> DayEntries(int timing) {
    if (timing == kTimingWeekly)
        return {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    std::vector<std::string> days;
    if (timing == kTimingMonthly)
        for (int day = 1; day <= 31; ++day) days.push_back(std::to_string(day) + ".");
    return days;
}

// A list with a nonzero first lacks command 0, so positions shift down by one: command 3 is entry
// 2, and commands 0 and 1 both show as entry 0.
int ConvIndex(std::uint8_t cmd, std::uint8_t first) {
    if (first == 0) return cmd;
    return cmd <= 1 ? 0 : cmd - 1;
}

// Adds the offset back, so entry 2 with first 1 is command 3. The clamp turns "no selection" (-1)
// with first 0 into command 0.
std::uint8_t ConvCommand(int index, std::uint8_t first) {
    return static_cast<std::uint8_t>(std::clamp(index + first, 0, 4));
}

bool ConvIsReplace(int index, std::uint8_t first) {
    return index + first == KT_DST_REN_REPLACE;
}

// Splits at CR LF and drops empty pieces: "a", a blank line and "b" give two tokens. A lone LF
// does not split and stays inside its token.
std::vector<KT_String> SplitTokens(const KT_String& text) {
    std::vector<KT_String> tokens;
    const std::u16string_view all = text.view();
    std::size_t start = 0;
    // A text ending in CR LF leaves start equal to the size, which find and substr still accept;
    // the last piece is then empty and the loop ends.
    while (start <= all.size()) {
        const std::size_t end = all.find(u"\r\n", start);
        const std::u16string_view token =
            all.substr(start, end == std::u16string_view::npos ? end : end - start);
        if (!token.empty()) tokens.emplace_back(token);
        if (end == std::u16string_view::npos) break;
        start = end + 2;
    }
    return tokens;
}

// Puts CR LF between tokens and none after the last. Empty tokens do not survive a round trip, as
// SplitTokens drops them.
KT_String JoinTokens(const std::vector<KT_String>& tokens) {
    std::u16string joined;
    for (const KT_String& token : tokens) {
        if (!joined.empty()) joined += u"\r\n";
        joined += token.view();
    }
    return KT_String(std::u16string_view(joined));
}

// The marker for "no start time set". StartScheduled counts only internal values above 1 as a real
// start, so the two must change together.
KT_Time NoScheduledStart() {
    return KT_Time(1);
}

bool StartScheduled(const KT_Time& start) {
    return start.valid() && start.impl() > 1;
}

// KT_Time takes day, month, year in that order, so the arguments are rearranged here; swapping
// them would still compile.
KT_Time LocalTime(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                  unsigned second) {
    return KT_Time(static_cast<std::uint16_t>(day), static_cast<std::uint16_t>(month),
                   static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(hour),
                   static_cast<std::uint16_t>(minute), static_cast<std::uint16_t>(second));
}

KT_Time DayStart(unsigned year, unsigned month, unsigned day) {
    return LocalTime(year, month, day, 0, 0, 0);
}

// The last second of the day, so a range from DayStart to DayEnd is meant to include both ends.
KT_Time DayEnd(unsigned year, unsigned month, unsigned day) {
    return LocalTime(year, month, day, 23, 59, 59);
}

bool HasWildcard(const KT_String& text) {
    return text.contains(u'*') || text.contains(u'?');
}

// Rows without a source are skipped along with their target. The target list ends at the last row
// that has one: a, b to x, c gives sources a, b, c and targets "", x.
void CollectNames(const std::vector<FileRow>& rows, std::vector<KT_String>& src,
                  std::vector<KT_String>& dst) {
    src.clear();
    dst.clear();
    for (const FileRow& row : rows) {
        if (row.src.empty()) continue;
        src.push_back(row.src);
        if (row.dst.empty()) continue;
        // Pads with empty names for the earlier rows without a target, so that target i always
        // belongs to source i.
        dst.resize(src.size() - 1);
        dst.push_back(row.dst);
    }
}

// Row i comes from source i, so an empty source in the middle leaves a blank row and empty ones at
// the end add none. With a target list, a missing or empty target shows the source name; with null
// the targets stay empty.
std::vector<FileRow> RowsOf(const std::vector<KT_String>& src, const std::vector<KT_String>* dst) {
    std::vector<FileRow> rows;
    for (std::size_t i = 0; i < src.size(); ++i) {
        if (src[i].empty()) continue;
        rows.resize(std::max(rows.size(), i + 1));
        rows[i].src = src[i];
        if (!dst) continue;
        rows[i].dst = i < dst->size() && !(*dst)[i].empty() ? (*dst)[i] : src[i];
    }
    return rows;
}

// Add needs a source name that is not listed yet. Update needs a selected row and either such a
// new name or, with a target column, a changed target: for a selected row a to x, typing y as
// target enables Update but not Add.
FileSetButtons FileSetEnable(bool editable, const std::vector<FileRow>& rows, int selected,
                             const KT_String& src_name, const KT_String& dst_name,
                             bool has_dst_column) {
    if (!editable) return {};
    const KT_String src = src_name.trim();
    const KT_String dst = dst_name.trim();
    const bool listed =
        std::any_of(rows.begin(), rows.end(), [&](const FileRow& row) { return row.src == src; });
    const bool has_sel = selected >= 0 && static_cast<std::size_t>(selected) < rows.size();
    FileSetButtons state;
    state.add = !src.empty() && !listed;
    state.update =
        has_sel && ((!src.empty() && !listed) ||
                    (has_dst_column && dst != rows[static_cast<std::size_t>(selected)].dst));
    state.remove = has_sel;
    state.remove_all = !rows.empty();
    state.src_edit = true;
    // A source pattern such as *.txt can match several files, so a single target name cannot be
    // entered for it.
    state.dst_edit = !HasWildcard(src_name);
    return state;
}

}  // namespace tarvex

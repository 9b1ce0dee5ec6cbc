// The rules of the request parameter sheets without windows: which pages a sheet has and where it
// opens, the name under which it remembers its page, the field ranges every page checks, the copy
// pages' option flags, the delete-source and forced-execution rules, the comparison bits, the
// mirror timing (time of day, day of the week or of the month), the destination-name command of
// the conversion pages, the lock tokens of the unlock page, and the rows of the selected-files
// page with the state of its buttons.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/kt_path.h"
#include "core/kt_string.h"
#include "core/kt_time.h"
#include "model/kt_req_types.h"

namespace tarvex {

// ---- the sheet

// The UI value under which a sheet of that caption remembers its page: "ReqTreePg(<caption>)".
[[nodiscard]] std::string PageSettingName(std::string_view caption);
// A remembered page index, or -1 when it is not one of the sheet's pages.
[[nodiscard]] int RememberedPage(std::int32_t stored, int page_count);
// A sheet opens on its fixed page only for a new request (status 0) or a finished one.
[[nodiscard]] bool OpensOnFixedPage(KT_REQ_STAT status);

// Where a sheet opens.
enum class SheetOpens : std::uint8_t { kRemembered, kFilterPage, kMainPage };

// The copy-family sheet of one file operation.
struct CpSheetForm {
    const char* caption;
    int main_dialog;           // the main page's dialog (185 copy ... 193 the rest)
    const char* main_caption;  // "Advanced" or "Main"
    SheetOpens opens;
    const char* help_topic;
    bool two_sided;   // keeps the destination set and manager (copy and compare)
    bool copy_pages;  // operating mode, name conversions and overwrite rules (plain copy)
};
[[nodiscard]] const CpSheetForm& CpForm(KT_FILEOP fileop);

// ---- checked fields

// A field's allowed values.
struct FieldRange {
    std::uint64_t min;
    std::uint64_t max;
};
// Sizes of filters and overwrite rules are 64-bit byte counts.
inline constexpr FieldRange kSizeRange{.min = 0, .max = 9223372036854775807ULL};
inline constexpr FieldRange kLockTimeoutRange{.min = 0, .max = 4294967295ULL};
// Minutes between two checks of a watch request; 0 checks again after one second.
inline constexpr FieldRange kWatchPollRange{.min = 0, .max = 9999};
// Characters of the filter's patterns and content text, and of a request's custom name.
inline constexpr int kContentTextMax = 128;
inline constexpr int kCustomNameMax = 128;
// Characters of a site map's file name.
inline constexpr int kExportPathMax = 256;

// A watch request's notification address: empty (no mail), or one addr-spec: no blanks or
// control characters, not starting with "-", one "@" with text on both sides.
[[nodiscard]] bool MailAddressAcceptable(std::string_view address);

// The number a digits-only field holds: blanks around it are allowed, anything else (a sign, a
// letter, nothing at all) or a value outside the range is refused.
[[nodiscard]] std::optional<std::uint64_t> ParseField(std::string_view text, FieldRange range);
// "Please enter an integer between <min> and <max>."
[[nodiscard]] std::string RangeMessage(FieldRange range);

// ---- copy pages

// The options of the copy main page a copy between data sources of these kinds (KT_DsId::type)
// allows, by what their protocols can (KT_PROTO_CAP).
struct CpMainOptions {
    bool dtrans;          // direct server-to-server transfer: both copy so, request not active
    bool preserve_tm;     // the destination keeps file times
    bool mfrag;           // the source is no local file system
    bool tmode;           // not local to local
    bool ascii_emulated;  // the destination converts no text itself, and the copy is no download
                          // from a server that does
};
[[nodiscard]] CpMainOptions CpOptions(std::uint16_t src_type, std::uint16_t dst_type, bool running);

// Delete source and forced execution (0 off, 1 on, 2 the third state).
struct DelSrcState {
    bool del_src = false;
    std::uint32_t forced_exec = 0;
};
// The mirror modes keep the source: delete source goes off, and the third state with it.
[[nodiscard]] DelSrcState MirrorRule(std::uint8_t op_mode, DelSrcState state);
[[nodiscard]] bool IsMirrorMode(std::uint8_t op_mode);
// Delete source clicked: checking it asks for the third state (or on, when the root group presets
// forced execution); unchecking it drops the third state.
[[nodiscard]] std::uint32_t ForcedExecOnDelSrc(bool del_src, std::uint32_t forced_exec,
                                               bool root_forced);
// Forced execution clicked to `value`: the third state only goes with delete source.
[[nodiscard]] std::uint32_t ForcedExecClicked(bool del_src, std::uint32_t value);

// Bits of cmp_method.
inline constexpr std::uint8_t kCmpSizes = 1;
inline constexpr std::uint8_t kCmpTimes = 2;
inline constexpr std::uint8_t kCmpBytes = 4;
inline constexpr std::uint8_t kCmpIgnoreCase = 8;
inline constexpr std::uint8_t kCmpIgnoreSpace = 16;

// Mirror timing choices (mirror_tm is the choice + 1, 0 none).
enum MirrorTiming : int {
    kTimingNone = -1,
    kTimingWait = 0,
    kTimingDaily,
    kTimingWeekly,
    kTimingMonthly
};

inline constexpr std::uint32_t kSecondsPerDay = 86400;
// Seconds since midnight.
[[nodiscard]] std::uint32_t TimeOfDay(unsigned hour, unsigned minute, unsigned second);
struct Hms {
    unsigned hour;
    unsigned minute;
    unsigned second;
};
// The time of day of a stored tm_def (values past a day wrap).
[[nodiscard]] Hms SplitTimeOfDay(std::uint32_t seconds);
// dayspec of a timing choice and the day combo's selection: Weekly 0 Sunday ... 6 Saturday,
// Monthly 1 ... 31, else 0.
[[nodiscard]] std::uint16_t DaySpec(int timing, int selection);
// The day combo's selection for a stored dayspec (-1: none; out-of-range values select the first).
[[nodiscard]] int DaySelection(int timing, std::uint16_t dayspec);
// The entries of the day combo for a timing choice.
[[nodiscard]] std::vector<std::string> DayEntries(int timing);

// ---- destination names

// The conversion pages' radio index of a command byte, and back. `first` is 0 when the first
// button is "No conversion", 1 when it is "Replace:".
[[nodiscard]] int ConvIndex(std::uint8_t cmd, std::uint8_t first);
[[nodiscard]] std::uint8_t ConvCommand(int index, std::uint8_t first);
// Whether the index is the "Replace:" button.
[[nodiscard]] bool ConvIsReplace(int index, std::uint8_t first);

// ---- unlock

// The tokens of a CR LF separated text, empty ones dropped.
[[nodiscard]] std::vector<KT_String> SplitTokens(const KT_String& text);
[[nodiscard]] KT_String JoinTokens(const std::vector<KT_String>& tokens);

// ---- schedule and filter dates

// The start time that means "no scheduled start": one second after 1970-01-01 00:00:00.
[[nodiscard]] KT_Time NoScheduledStart();
[[nodiscard]] bool StartScheduled(const KT_Time& start);
// Local date and time of day.
[[nodiscard]] KT_Time LocalTime(unsigned year, unsigned month, unsigned day, unsigned hour,
                                unsigned minute, unsigned second);
// A filter's date range covers whole days: from 00:00:00 to 23:59:59 local time.
[[nodiscard]] KT_Time DayStart(unsigned year, unsigned month, unsigned day);
[[nodiscard]] KT_Time DayEnd(unsigned year, unsigned month, unsigned day);

// ---- selected files

// One row of the selected-files list.
struct FileRow {
    KT_String src;
    KT_String dst;
};
[[nodiscard]] bool HasWildcard(const KT_String& text);
// The names of the rows: rows without a source name are skipped; a destination name goes to the
// destination list at its source name's index, earlier gaps padded with empty names.
void CollectNames(const std::vector<FileRow>& rows, std::vector<KT_String>& src,
                  std::vector<KT_String>& dst);
// The rows of the sets: one per non-empty source name at its index; the destination cell is the
// destination set's name there or, without one, the source name.
[[nodiscard]] std::vector<FileRow> RowsOf(const std::vector<KT_String>& src,
                                          const std::vector<KT_String>* dst);

struct FileSetButtons {
    bool add = false;
    bool update = false;
    bool remove = false;
    bool remove_all = false;
    bool src_edit = false;
    bool dst_edit = false;
};
// `selected`: the selected row or -1; the names as typed (trimmed here).
[[nodiscard]] FileSetButtons FileSetEnable(bool editable, const std::vector<FileRow>& rows,
                                           int selected, const KT_String& src_name,
                                           const KT_String& dst_name, bool has_dst_column);

}  // namespace tarvex

// The request list's rules without a window: which picture a request kind gets, which outcome
// picture lies over it and when it blinks, the five column texts, the info tip, the order of
// two rows, and the tray icon's tip of request counts.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/kt_string.h"
#include "core/kt_time.h"
#include "model/kt_req_types.h"

class KT_FileReqInfo;

namespace tarvex {

// Pictures of the request kinds (the small image list); the outcome pictures follow.
enum ReqImage : int {
    kReqImgCopy,     // two pages with a plus
    kReqImgOpen,     // open folder: open, view, edit
    kReqImgPrint,    // printer
    kReqImgRename,   // two pages
    kReqImgDelete,   // red cross
    kReqImgMkdir,    // folder
    kReqImgPerms,    // permissions
    kReqImgCrawl,    // insect
    kReqImgWatch,    // spectacles
    kReqImgOther,    // red exclamation mark; also the "failed" outcome
    kReqImgDone,     // blue tick
    kReqImgErrors,   // red letter E
    kReqImgSkipped,  // red tick
    kReqImgCount
};

// Outcome pictures over a row: none, completed, failed, errors while running, completed with
// skipped entries.
enum ReqOverlay : int {
    kOverlayNone = 0,
    kOverlayDone = 1,
    kOverlayFailed = 2,
    kOverlayErrors = 3,
    kOverlaySkipped = 4,
};

// Flag bits of a request's information that the list reads besides the library's own.
inline constexpr std::uint8_t kReqFlagQuiet = KT_REQ_INFO_QUIET;  // not announced
inline constexpr std::uint8_t kReqFlagUploadWaits = 0x02;  // changes wait to be uploaded
inline constexpr std::uint8_t kReqFlagSkipped = 0x04;      // completed with skipped entries

enum ReqColumn : int {
    kColRequest,
    kColStatus,
    kColErrors,
    kColStarted,
    kColFinished,
    kReqColumnCount
};

struct ReqColumnInfo {
    const char* title;
    int width;
};
inline constexpr std::array<ReqColumnInfo, kReqColumnCount> kReqColumns = {{
    {.title = "Request", .width = 300},
    {.title = "Status", .width = 60},
    {.title = "Errors", .width = 50},
    {.title = "Start time", .width = 90},
    {.title = "Finished at", .width = 90},
}};

// The columns of a browse side's request pane (the requests on one file manager's own queue).
enum ReqPaneColumn : int {
    kPaneColRequest,
    kPaneColStatus,
    kPaneColParameters,
    kPaneColErrors,
    kReqPaneColumnCount
};
inline constexpr std::array<ReqColumnInfo, kReqPaneColumnCount> kReqPaneColumns = {{
    {.title = "Request", .width = 53},
    {.title = "Status", .width = 53},
    {.title = "Parameters", .width = 250},
    {.title = "Errors", .width = 50},
}};

// The picture of a request kind: copies by their file operation (open, view and edit share the
// open folder, print the printer), the other transfer kinds their own, anything else the mark.
[[nodiscard]] ReqImage ReqKindImage(KT_REQ_TYPE type, KT_FILEOP fileop);

// When an overlay is computed: on an added or changed request, on a flash tick, when the
// highlight ended.
enum class OverlayMoment { Update, Tick, End };
// The overlay for a fresh outcome. On an update: completed (skipped when the flag says so) and
// failed show theirs. On a tick only while the blink phase is on; at the end completed and failed
// stay, "errors while running" goes.
[[nodiscard]] ReqOverlay ReqOverlayFor(KT_REQ_ADD add, std::uint8_t flags, OverlayMoment moment,
                                       bool phase_on);

// A request that just started blinks as a whole row: hidden while its countdown is odd.
[[nodiscard]] bool ReqRowHidden(KT_REQ_ADD add, std::uint32_t countdown);

// State picture of a traffic light (dark, red, yellow, green): the light plus one.
[[nodiscard]] inline int ReqStateImage(KT_REQ_TL light) {
    return static_cast<int>(light) + 1;
}

// The text of a start or finish time: the short representation every window shows
// (KT_Time::as_short_str), which a narrow column shows whole; empty while unset.
[[nodiscard]] KT_String ReqTimeText(const KT_Time& time);

// The five texts: name (with progress), status word, error count, start and finish time.
[[nodiscard]] std::array<KT_String, kReqColumnCount> ReqColumnTexts(const KT_FileReqInfo& info);

// The four texts of the request pane: operation word, status word, description, error count.
[[nodiscard]] std::array<KT_String, kReqPaneColumnCount> ReqPaneTexts(const KT_FileReqInfo& info);

// "Request #<label>", the operation and status (with the progress), the description, the last
// error and the upload note, one per line (CR LF).
[[nodiscard]] KT_String ReqInfoTip(const KT_FileReqInfo& info);

// Order of two rows by a column: the time columns by the request's times (equal when either
// record is missing), the others by their texts without regard to case (ASCII only). Negative,
// 0 or positive; reversed for descending order.
[[nodiscard]] int CompareReqRows(int column, const KT_FileReqInfo* a, const KT_FileReqInfo* b,
                                 const KT_String& text_a, const KT_String& text_b, bool ascending);

// The sort column a view starts with: "Finished at" for the history, else "Start time".
[[nodiscard]] inline int ReqViewSortColumn(bool history) {
    return history ? kColFinished : kColStarted;
}

// "Total: %u\r\nSuspended: %u\r\nRunning: %u\r\nErroneous: %u".
[[nodiscard]] std::string ReqTrayTip(unsigned total, unsigned suspended, unsigned running,
                                     unsigned erroneous);
// A tip the tray icon takes: shorter than 64 characters.
inline constexpr std::size_t kTrayTipLimit = 64;

}  // namespace tarvex

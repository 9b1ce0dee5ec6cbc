/*
 * Turns request records into what a list row, a pane row, an info tip and the tray tip show, and
 * decides pictures, blinking and row order. The functions keep no state: the blink phase and the
 * countdown come from the caller on each call. The pane texts are built on the list's column
 * texts, and the row comparison takes the finished texts for its text columns but the records
 * themselves for the time columns.
 */
#include "transfer/client/requests/req_rows.h"

#include <cstdio>

#include "model/kt_file_req_info.h"

namespace tarvex {
namespace req_rows {

char16_t AsciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Compares UTF-16 units after folding A to Z; the first difference decides. When one text is a
// prefix of the other, the shorter sorts first, so "Copy" precedes "copying" and an empty text
// precedes the rest.
int CompareNoCase(const KT_String& a, const KT_String& b) {
    const std::u16string_view x = a.view();
    const std::u16string_view y = b.view();
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        const char16_t cx = AsciiLower(x[i]);
        const char16_t cy = AsciiLower(y[i]);
        if (cx != cy) return cx < cy ? -1 : 1;
    }
    if (x.size() == y.size()) return 0;
    return x.size() < y.size() ? -1 : 1;
}

int CompareTimes(const KT_Time& a, const KT_Time& b) {
    if (a == b) return 0;
    return a < b ? -1 : 1;
}

// A string view cannot be built from a null pointer, so texts that arrive as plain pointers pass
// through here first.
const char16_t* OrEmpty(const char16_t* text) {
    return text ? text : u"";
}

}  // namespace req_rows

ReqImage ReqKindImage(KT_REQ_TYPE type, KT_FILEOP fileop) {
    switch (type) {
        case KT_REQ_TYPE_TRANS_CP:
            // The range test relies on the open, view and edit operations being adjacent in
            // KT_FILEOP; a value inserted between them would get the open folder too.
            if (fileop >= KT_FILEOP_OPEN && fileop <= KT_FILEOP_EDIT) return kReqImgOpen;
            if (fileop == KT_FILEOP_PRINT) return kReqImgPrint;
            return kReqImgCopy;
        case KT_REQ_TYPE_TRANS_REN:
            return kReqImgRename;
        case KT_REQ_TYPE_TRANS_RM:
            return kReqImgDelete;
        case KT_REQ_TYPE_TRANS_MKDIR:
            return kReqImgMkdir;
        case KT_REQ_TYPE_TRANS_SET_PERM:
            return kReqImgPerms;
        case KT_REQ_TYPE_TRANS_CRAWL:
            return kReqImgCrawl;
        case KT_REQ_TYPE_TRANS_WATCH:
            return kReqImgWatch;
        default:
            return kReqImgOther;
    }
}

ReqOverlay ReqOverlayFor(KT_REQ_ADD add, std::uint8_t flags, OverlayMoment moment, bool phase_on) {
    // An update and the end of the highlight ignore phase_on; a tick with the phase off returns no
    // overlay, which makes the picture blink.
    const bool shown = moment == OverlayMoment::Update || moment == OverlayMoment::End ||
                       (moment == OverlayMoment::Tick && phase_on);
    switch (add) {
        case KT_REQ_ADD_COMPLETED:
            if (!shown) return kOverlayNone;
            return (flags & kReqFlagSkipped) ? kOverlaySkipped : kOverlayDone;
        case KT_REQ_ADD_FAILED:
            return shown ? kOverlayFailed : kOverlayNone;
        case KT_REQ_ADD_ERRORS:
            // Unlike the two outcomes above, this one is limited to lit ticks, so it does not
            // remain once the ticks stop.
            return moment == OverlayMoment::Tick && phase_on ? kOverlayErrors : kOverlayNone;
        default:
            return kOverlayNone;
    }
}

bool ReqRowHidden(KT_REQ_ADD add, std::uint32_t countdown) {
    // A countdown of 3, 2, 1, 0 gives hidden, shown, hidden, shown, so the row ends visible.
    return add == KT_REQ_ADD_STARTED && (countdown % 2) == 1;
}

KT_String ReqTimeText(const KT_Time& time) {
    return time.as_short_str();
}

std::array<KT_String, kReqColumnCount> ReqColumnTexts(const KT_FileReqInfo& info) {
    std::array<KT_String, kReqColumnCount> texts;
    texts[kColRequest] = info.name_descr(true);
    texts[kColStatus] = KT_String(std::u16string_view(req_rows::OrEmpty(info.status_str())));
    texts[kColErrors] = KT_String::format_impl(u"%u", info.err_cnt());
    texts[kColStarted] = ReqTimeText(info.tm_started());
    texts[kColFinished] = ReqTimeText(info.tm_finished());
    return texts;
}

std::array<KT_String, kReqPaneColumnCount> ReqPaneTexts(const KT_FileReqInfo& info) {
    // Status and error count are taken from the list's texts, so a change to either there shows in
    // the pane as well.
    const std::array<KT_String, kReqColumnCount> list = ReqColumnTexts(info);
    std::array<KT_String, kReqPaneColumnCount> texts;
    texts[kPaneColRequest] = KT_String(std::u16string_view(req_rows::OrEmpty(info.operation())));
    texts[kPaneColStatus] = list[kColStatus];
    texts[kPaneColParameters] = info.descr();
    texts[kPaneColErrors] = list[kColErrors];
    return texts;
}

KT_String ReqInfoTip(const KT_FileReqInfo& info) {
    const KT_String op(std::u16string_view(req_rows::OrEmpty(info.operation())));
    const KT_String status(std::u16string_view(req_rows::OrEmpty(info.status_str())));
    KT_String tip = KT_String::format_impl(u"Request #%u\r\n", info.label());
    // The progress is optional: without it the brackets hold the status alone, with no stray
    // comma.
    if (info.prog().empty())
        tip += KT_String::format_impl(u"%s (%s)\r\n%s", op, status, info.descr());
    else
        tip += KT_String::format_impl(u"%s (%s, %s)\r\n%s", op, status, info.prog(), info.descr());
    if (!info.last_err().empty())
        tip += KT_String::format_impl(u"\r\nlast error: %s", info.last_err());
    if (info.flags() & kReqFlagUploadWaits)
        tip += u"\r\nReady to upload changes (waiting for user confirmation).";
    return tip;
}

int CompareReqRows(int column, const KT_FileReqInfo* a, const KT_FileReqInfo* b,
                   const KT_String& text_a, const KT_String& text_b, bool ascending) {
    int result = 0;
    if (column == kColStarted || column == kColFinished) {
        // With a record missing the result stays 0, so the rows count as equal in both directions.
        if (a && b)
            result = column == kColStarted
                         ? req_rows::CompareTimes(a->tm_started(), b->tm_started())
                         : req_rows::CompareTimes(a->tm_finished(), b->tm_finished());
    } else {
        result = req_rows::CompareNoCase(text_a, text_b);
    }
    // Both comparisons return -1, 0 or 1, so negating the result cannot overflow and leaves equal
    // rows equal.
    return ascending ? result : -result;
}

std::string ReqTrayTip(unsigned total, unsigned suspended, unsigned running, unsigned erroneous) {
    char text[160];
    std::snprintf(text, sizeof text, "Total: %u\r\nSuspended: %u\r\nRunning: %u\r\nErroneous: %u",
                  total, suspended, running, erroneous);
    return text;
}

}  // namespace tarvex

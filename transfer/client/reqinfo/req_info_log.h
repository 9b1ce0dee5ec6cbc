// The Request Info window's rows without windows: one request's log as a tree of rows (files,
// directories, messages, answers and tasks, a child request's rows under the file that started
// it), updated in place while the request runs, with the header fields, the display filter, the
// search in tree order, the error-row lookup and the export as TAB-separated UTF-8 text.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/kt_ds_id.h"
#include "core/kt_path.h"
#include "core/kt_string.h"
#include "core/kt_time.h"
#include "model/kt_req_types.h"

class KT_FileReqLog;
class KT_FileReqLogElem;
class KT_Storage;

namespace tarvex {

// The display filter of the drop-down list.
enum ReqInfoFilter : int {
    kReqInfoAll = 0,       // every element
    kReqInfoMatching = 1,  // found, matching or processed files only
    kReqInfoOther = 2,     // not matching or unprocessed files only
};

// The columns of the tree.
enum ReqInfoColumn : int {
    kColName = 0,
    kColType = 1,
    kColStatus = 2,
    kColTime = 3,
    kColSeq = 4,
    kColCount = 5,
};

// What a row allows (the element's flags).
enum ReqInfoRowFlag : std::uint8_t {
    kRowSkip = 0x01,
    kRowPause = 0x02,
    kRowResume = 0x04,
    kRowClone = 0x08,
    kRowMatches = 0x10,
};

// Colours as 0xRRGGBB.
inline constexpr std::uint32_t kRgbBlack = 0x000000;

struct ReqInfoRow {
    std::int32_t parent = -1;  // the parent row's index, -1 at the top
    std::int32_t pos = 0;      // place among the parent's children
    std::vector<std::int32_t> children;
    KT_FILE_REQ_LOG_ELEM kind = KT_FILE_REQ_LOG_NONE;
    std::int32_t state = -1;
    std::int32_t percent = -1;  // -1: no progress bar
    std::uint32_t id_log = 0;   // the request whose journal holds the element
    std::uint32_t seq = 0;
    std::uint8_t flags = 0;
    bool file_item = false;  // a file operation or a copied file: has a path
    bool dir = false;
    KT_Time time;
    KT_String cells[kColCount];
    KT_String difference;  // differences of a compared file
    std::uint32_t type_rgb = kRgbBlack;
    std::uint32_t status_rgb = kRgbBlack;
    std::uint32_t name_rgb = kRgbBlack;
};

// What one log message changed, for views that follow the rows.
class ReqInfoSink {
public:
    virtual ~ReqInfoSink() = default;
    virtual void BeforeReset() {}
    virtual void AfterReset() {}
    // `count` rows are appended to the children of `parent` (-1: the top) from `first` on.
    virtual void BeforeInsert(std::int32_t /*parent*/, std::int32_t /*first*/,
                              std::int32_t /*count*/) {}
    virtual void AfterInsert() {}
    // Rows `first` to `last` (places among the children of `parent`) have new contents.
    virtual void Updated(std::int32_t /*parent*/, std::int32_t /*first*/, std::int32_t /*last*/) {}
};

class ReqInfoLog {
public:
    static constexpr const char16_t* kNoMatch = u"No files matching the criteria found.";
    static const char16_t* const kFilterTexts[3];
    static const char16_t* const kHeaders[kColCount];
    static constexpr int kColumnWidths[kColCount] = {245, 60, 150, 130, 30};

    // Applies one log message: `journal` names the journal of its elements, `parent_journal`
    // and `parent_seq` the element under which they go (empty: the top). Elements of a child
    // whose parent row is not shown are dropped whole; an element of an unknown kind ends the
    // message. Repeated elements (same parent row and sequence) update their row.
    void Apply(const KT_FileReqLog& log, const KT_String& journal, const KT_String& parent_journal,
               std::uint32_t parent_seq, ReqInfoSink* sink = nullptr);
    // Empties everything (the header, the rows and the search text).
    void Reset(ReqInfoSink* sink = nullptr);

    const std::vector<ReqInfoRow>& rows() const { return rows_; }
    const std::vector<std::int32_t>& top() const { return top_; }
    const std::vector<std::int32_t>& children(std::int32_t parent) const {
        return parent < 0 ? top_ : rows_[static_cast<std::size_t>(parent)].children;
    }
    std::size_t size() const { return rows_.size(); }

    // The header fields.
    const KT_String& type() const { return type_; }
    const KT_String& status() const { return status_; }
    const KT_String& start_time() const { return start_time_; }
    const KT_String& error() const { return error_; }
    const KT_String& caption() const { return caption_; }
    const KT_String& empty_text() const { return empty_text_; }
    const KT_FileManId& man() const { return man_; }
    const KT_PathDef& path() const { return path_; }
    bool nested() const { return nested_; }
    bool filter_enabled() const { return filter_enabled_; }
    // The request waits for its start time: it can be continued (started now).
    bool suspended() const { return suspended_; }
    int filter() const { return filter_; }
    void set_filter(int filter) { filter_ = filter >= 0 && filter <= 2 ? filter : 0; }

    // The search of the window: the text and whether case counts.
    KT_String find_text;
    bool find_case = false;
    // The first row in tree order after `from` (from `from` itself with `inclusive`; -1: the
    // first top row) whose name contains the search text; -1 when none does.
    std::int32_t Find(std::int32_t from, bool inclusive) const;
    // The next row in tree order (a row, its children, then its next sibling), -1 at the end.
    std::int32_t Next(std::int32_t row) const;

    // The error row of the header's error text: among rows typed "Error" with that text, the
    // latest by time, the first in tree order on equal times; -1 without one.
    std::int32_t ErrorRow() const;
    // The names of the row and its ancestors, outermost first.
    std::vector<KT_String> NamePath(std::int32_t row) const;

    // The export: the header line and one line per row in tree order, cells separated by TAB,
    // lines ended by CR LF, as UTF-8. False at the first line that could not be written.
    [[nodiscard]] bool WriteTsv(KT_Storage& out) const;
    // The same text in memory.
    std::string TsvText() const;

    // A row's texts and colours as an element shows them.
    static void Describe(const KT_FileReqLogElem& elem, ReqInfoRow& row);
    // Whether an element of that kind can be shown (it has a picture).
    static bool KnownKind(KT_FILE_REQ_LOG_ELEM kind);

private:
    std::uint32_t JournalId(const KT_String& journal);
    static std::uint64_t Key(std::uint32_t high, std::uint32_t low) {
        return (static_cast<std::uint64_t>(high) << 32) | low;
    }
    KT_String LineOf(std::int32_t row) const;

    std::vector<ReqInfoRow> rows_;
    std::vector<std::int32_t> top_;
    // (parent row + 1, sequence) -> row: the row of an element already shown.
    std::unordered_map<std::uint64_t, std::int32_t> map_pos_;
    // (journal, sequence) -> row: where a child request's elements go.
    std::unordered_map<std::uint64_t, std::int32_t> map_parent_;
    std::unordered_map<std::u16string, std::uint32_t> journals_;

    KT_FileManId man_;
    KT_PathDef path_;
    KT_String type_, status_, start_time_, error_, caption_, empty_text_;
    int filter_ = kReqInfoAll;
    bool filter_enabled_ = false;
    bool suspended_ = false;
    bool nested_ = false;
};

}  // namespace tarvex

/*
 * Turns the log messages of one request into a flat vector of rows, linked into a tree by their
 * indices, and answers questions about that tree. Apply is the way in: it takes the header fields,
 * sorts the elements into known and new rows, announces the new ones to the sink as one block and
 * fills each touched row through Describe. Rows are only appended until Reset empties everything,
 * so an index stays good up to then. One map finds the row of a repeated element, the other the
 * row under which a child request's elements go. Next defines the tree order that search, error
 * lookup and export share.
 */
#include "transfer/client/reqinfo/req_info_log.h"

#include <algorithm>

#include "core/kt_storage.h"
#include "core/kt_utf8.h"
#include "model/kt_file_req_info.h"
#include "model/kt_req_records.h"

namespace tarvex {

// The order is that of ReqInfoFilter: the window fills its list from these texts and uses the list
// index as the filter value.
const char16_t* const ReqInfoLog::kFilterTexts[3] = {
    u"Display all items.",
    u"Display found/matching/processed files only.",
    u"Display not matching/unprocessed files only.",
};
const char16_t* const ReqInfoLog::kHeaders[kColCount] = {u"File / Message", u"Type", u"Status",
                                                         u"Time", u"#"};

namespace {

constexpr std::uint32_t kRgbUser = 0xB6980B;
constexpr std::uint32_t kRgbBlue = 0x0000A0;
constexpr std::uint32_t kRgbRed = 0xFF0000;
constexpr std::uint32_t kRgbGreen = 0x379D1F;
constexpr std::uint32_t kRgbGrey = 0xA0A0A0;

// Status colours of file operations and of copied files by the element's state.
constexpr std::uint32_t kFopStatus[] = {kRgbUser,  kRgbGreen, kRgbRed,   kRgbBlue, kRgbGreen,
                                        kRgbBlack, kRgbBlack, kRgbBlack, kRgbGrey};
constexpr std::uint32_t kCopyStatus[] = {kRgbBlue, kRgbUser,  kRgbGreen, kRgbRed,
                                         kRgbBlue, kRgbGreen, kRgbBlack, kRgbGrey};

// A state outside the table, negative ones included, gives black instead of reading past the end.
// With the nine entries of kFopStatus, state 2 is red, state 8 grey and state 9 black.
template <std::size_t N>
std::uint32_t StateColour(const std::uint32_t (&table)[N], std::int32_t state) {
    return state >= 0 && static_cast<std::size_t>(state) < N ? table[state] : kRgbBlack;
}

}  // namespace

// Keep this list in step with the switch in Describe: a kind accepted here without a case there
// would show an empty type text.
bool ReqInfoLog::KnownKind(KT_FILE_REQ_LOG_ELEM kind) {
    switch (kind) {
        case KT_FILE_REQ_LOG_ANS:
        case KT_FILE_REQ_LOG_MSG:
        case KT_FILE_REQ_LOG_FOP:
        case KT_FILE_REQ_LOG_COPY:
        case KT_FILE_REQ_LOG_CLEANUP:
            return true;
        default:
            return false;
    }
}

// Overwrites all that the element decides but leaves parent, pos and children alone, so it serves
// new rows and repeated elements alike.
void ReqInfoLog::Describe(const KT_FileReqLogElem& elem, ReqInfoRow& row) {
    row.kind = elem.kind();
    row.state = elem.state();
    row.percent = elem.percent();
    row.id_log = elem.id_log();
    row.seq = elem.seq();
    row.flags = elem.flags();
    row.dir = elem.dir();
    row.time = elem.time();
    row.file_item = elem.kind() == KT_FILE_REQ_LOG_FOP || elem.kind() == KT_FILE_REQ_LOG_COPY;
    row.difference = elem.msg();
    // Both colours go back to black first, because a row being updated may still carry the colours
    // of its earlier state.
    row.name_rgb = kRgbBlack;
    row.status_rgb = kRgbBlack;
    const char16_t* word = u"";
    switch (elem.kind()) {
        case KT_FILE_REQ_LOG_ANS:
            word = u"User";
            row.type_rgb = row.status_rgb = kRgbUser;
            break;
        case KT_FILE_REQ_LOG_MSG:
            if (elem.state() == 1) {
                // ErrorRow recognises its candidates by this exact word in the type column, so the
                // two texts must change together.
                word = u"Error";
                row.type_rgb = row.status_rgb = row.name_rgb = kRgbRed;
            } else {
                word = u"Message";
                row.type_rgb = kRgbBlue;
            }
            break;
        case KT_FILE_REQ_LOG_FOP:
        case KT_FILE_REQ_LOG_COPY:
            word = elem.dir() ? u"Directory" : u"File";
            row.type_rgb = kRgbGrey;
            row.status_rgb = elem.kind() == KT_FILE_REQ_LOG_FOP
                                 ? StateColour(kFopStatus, elem.state())
                                 : StateColour(kCopyStatus, elem.state());
            break;
        case KT_FILE_REQ_LOG_CLEANUP:
            word = u"Task";
            row.type_rgb = kRgbUser;
            break;
        default:
            row.type_rgb = kRgbBlack;
            break;
    }
    // Control characters from the journal (names from servers) are shown as spaces.
    KT_String name = elem.main();
    // A TAB or line break left in a name would also break the export, where these characters
    // separate cells and lines.
    for (std::uint32_t i = 0; i < name.length(); ++i)
        if (name.data(i) < 0x20) name.set_at(i, u' ');
    row.cells[kColName] = name;
    row.cells[kColType] = word;
    row.cells[kColStatus] = elem.detail();
    row.cells[kColTime] = elem.time().valid() ? elem.time().as_short_str() : KT_String();
    row.cells[kColSeq] = KT_String::format_impl(u"%u", elem.seq());
}

// Numbers the journals in order of first appearance: the first name gets 0, the next 1, and a
// known name keeps its number because try_emplace leaves an existing entry alone. After Reset the
// numbering starts again, together with the emptied map_parent_ whose keys use it.
std::uint32_t ReqInfoLog::JournalId(const KT_String& journal) {
    const auto [it, added] = journals_.try_emplace(std::u16string(journal.view()),
                                                   static_cast<std::uint32_t>(journals_.size()));
    return it->second;
}

// The sink is told before the first row goes and again once everything is empty, so a view need
// not read half-cleared data. The filter and the case setting of the search survive.
void ReqInfoLog::Reset(ReqInfoSink* sink) {
    if (sink) sink->BeforeReset();
    rows_.clear();
    top_.clear();
    map_pos_.clear();
    map_parent_.clear();
    journals_.clear();
    man_ = KT_FileManId();
    path_ = KT_PathDef();
    type_ = status_ = start_time_ = error_ = caption_ = empty_text_ = KT_String();
    find_text = KT_String();
    suspended_ = false;
    nested_ = false;
    if (sink) sink->AfterReset();
}

void ReqInfoLog::Apply(const KT_FileReqLog& log, const KT_String& journal,
                       const KT_String& parent_journal, std::uint32_t parent_seq,
                       ReqInfoSink* sink) {
    const std::uint8_t flags = log.flags();
    const KT_FileReqInfo& info = log.info();
    // Clearing comes before the other parts, so one message can wipe the old request and bring a
    // new header and new rows.
    if (flags & KT_FILE_REQ_LOG_CLEAR) Reset(sink);
    if (flags & KT_FILE_REQ_LOG_INFO) {
        man_ = info.id_src();
        path_ = info.path_info();
        type_ = info.operation() ? KT_String(info.operation()) : KT_String();
        start_time_ = info.tm_started().valid() ? info.tm_started().as_short_str() : KT_String();
    }
    if (flags & KT_FILE_REQ_LOG_SHOW) {
        if (info.operation()) caption_ = info.name_descr(false);
        status_ = info.status_str() ? KT_String(info.status_str()) : KT_String();
        filter_enabled_ = kt_req_processed(info.status());
        suspended_ = info.status() == KT_REQ_STAT_SUSPENDED;
        // The filter falls back to all here, before the elements of the same message are tested
        // against it further down.
        if (!filter_enabled_) filter_ = kReqInfoAll;
    }
    if (flags & KT_FILE_REQ_LOG_ERR) error_ = info.last_err();
    if (!(flags & KT_FILE_REQ_LOG_LINES)) return;

    std::int32_t parent = -1;
    if (!parent_journal.empty()) {
        // The header fields above have already been taken at this point, even if the parent row is
        // not found and the elements are dropped.
        const auto found = map_parent_.find(Key(JournalId(parent_journal), parent_seq));
        if (found == map_parent_.end()) return;
        parent = found->second;
    }
    const std::uint32_t this_journal = JournalId(journal);
    const auto& elems = log.list_elems();
    // Sized by the element count once, so a message of many elements never rehashes midway.
    map_pos_.reserve(map_pos_.size() + elems.size());
    map_parent_.reserve(map_parent_.size() + elems.size());

    // First the rows that are new, so views learn of them in one insertion.
    std::vector<std::int32_t> target;  // per element: its row, -1 new, -2 skipped
    target.reserve(elems.size());
    std::size_t shown = 0;
    std::int32_t added = 0;
    std::unordered_map<std::uint32_t, std::int32_t> fresh;  // sequence -> new row index
    // Top rows have parent -1, so one is added to get an unsigned key: 0 for the top, 1 for
    // children of row 0, 7 for children of row 6. Equal sequence numbers under different parents
    // thus stay apart.
    const std::uint64_t parent_key = static_cast<std::uint32_t>(parent + 1);
    for (; shown < elems.size(); ++shown) {
        const KT_FileReqLogElem& elem = *elems[shown];
        // Both filters look for the same flag. The test comes before the lookups, so a shown row
        // keeps its old contents when its element returns without the flag, and a skipped element
        // of unknown kind does not end the message.
        if (filter_ != kReqInfoAll && !(elem.flags() & kRowMatches)) {
            target.push_back(-2);
            continue;
        }
        const auto found = map_pos_.find(Key(static_cast<std::uint32_t>(parent_key), elem.seq()));
        if (found != map_pos_.end()) {
            target.push_back(found->second);
            continue;
        }
        // map_pos_ does not know the new rows yet, so repeats inside one message are caught here.
        // With 20 rows present, sequences 7, 8, 7 give the targets 20, 21, 20 and two added rows;
        // the third element then overwrites the first.
        if (const auto again = fresh.find(elem.seq()); again != fresh.end()) {
            target.push_back(again->second);
            continue;
        }
        // `shown` stops at this element and the second pass runs up to it, so the elements before
        // it are still applied.
        if (!KnownKind(elem.kind())) break;
        const auto row = static_cast<std::int32_t>(rows_.size()) + added++;
        fresh.emplace(elem.seq(), row);
        target.push_back(row);
    }

    std::vector<std::int32_t>& siblings = parent < 0 ? top_ : rows_[parent].children;
    const auto first = static_cast<std::int32_t>(siblings.size());
    const auto old_size = static_cast<std::int32_t>(rows_.size());
    if (added > 0) {
        if (sink) sink->BeforeInsert(parent, first, added);
        rows_.resize(rows_.size() + static_cast<std::size_t>(added));
        // `siblings` may refer into rows_, which the resize moved.
        std::vector<std::int32_t>& kids = parent < 0 ? top_ : rows_[parent].children;
        kids.reserve(kids.size() + static_cast<std::size_t>(added));
        for (std::int32_t i = 0; i < added; ++i) {
            ReqInfoRow& row = rows_[static_cast<std::size_t>(old_size + i)];
            row.parent = parent;
            row.pos = static_cast<std::int32_t>(kids.size());
            kids.push_back(old_size + i);
        }
        if (parent >= 0) nested_ = true;
    }
    std::int32_t low = -1, high = -1;
    for (std::size_t i = 0; i < shown; ++i) {
        const std::int32_t index = target[i];
        if (index < 0) continue;
        const KT_FileReqLogElem& elem = *elems[i];
        ReqInfoRow& row = rows_[static_cast<std::size_t>(index)];
        Describe(elem, row);
        map_pos_[Key(static_cast<std::uint32_t>(parent_key), elem.seq())] = index;
        map_parent_[Key(this_journal, elem.seq())] = index;
        // New rows are covered by the insertion, so only older ones count here. The report is a
        // single span: changes at places 2 and 9 are announced as 2 to 9, with the untouched rows
        // between them.
        if (index < old_size) {
            low = low < 0 ? row.pos : std::min(low, row.pos);
            high = std::max(high, row.pos);
        }
    }
    // The insertion ends only after the new rows have their contents, and changes to older rows
    // follow after it, so the sink never gets an update in the middle of an insertion.
    if (added > 0 && sink) sink->AfterInsert();
    if (low >= 0 && sink) sink->Updated(parent, low, high);

    if (filter_ != kReqInfoAll && parent_journal.empty() && !(flags & KT_FILE_REQ_LOG_CLEAR))
        empty_text_ = rows_.empty() ? KT_String(kNoMatch) : KT_String();
}

// Walks without recursion or a stack: down to the first child if there is one, otherwise up until
// some ancestor has a following sibling, which `pos` finds directly. For top rows A (with children
// B and C) and D the order is A, B, C, D; after C the walk climbs to A and steps to D.
std::int32_t ReqInfoLog::Next(std::int32_t row) const {
    if (row < 0) return top_.empty() ? -1 : top_.front();
    const ReqInfoRow* at = &rows_[static_cast<std::size_t>(row)];
    if (!at->children.empty()) return at->children.front();
    for (;;) {
        const std::vector<std::int32_t>& kids = children(at->parent);
        if (static_cast<std::size_t>(at->pos) + 1 < kids.size())
            return kids[static_cast<std::size_t>(at->pos) + 1];
        if (at->parent < 0) return -1;
        at = &rows_[static_cast<std::size_t>(at->parent)];
    }
}

// The search does not wrap around: it ends with the last row in tree order. An empty search text
// finds nothing.
std::int32_t ReqInfoLog::Find(std::int32_t from, bool inclusive) const {
    if (find_text.empty()) return -1;
    std::int32_t row = from < 0 ? Next(-1) : (inclusive ? from : Next(from));
    for (; row >= 0; row = Next(row))
        if (rows_[static_cast<std::size_t>(row)].cells[kColName].contains(find_text, 0, nullptr,
                                                                          find_case))
            return row;
    return -1;
}

std::int32_t ReqInfoLog::ErrorRow() const {
    std::int32_t best = -1;
    for (std::int32_t row = Next(-1); row >= 0; row = Next(row)) {
        const ReqInfoRow& r = rows_[static_cast<std::size_t>(row)];
        if (!(r.cells[kColType] == u"Error") || !(r.cells[kColName] == error_)) continue;
        // Strictly less, so a later row with an equal time does not displace the one found first.
        if (best < 0 || rows_[static_cast<std::size_t>(best)].time < r.time) best = row;
    }
    return best;
}

// Collects the names from the row upwards and turns the list round at the end. A negative row
// gives an empty list, a real row at least its own name.
std::vector<KT_String> ReqInfoLog::NamePath(std::int32_t row) const {
    std::vector<KT_String> names;
    for (; row >= 0; row = rows_[static_cast<std::size_t>(row)].parent)
        names.push_back(rows_[static_cast<std::size_t>(row)].cells[kColName]);
    std::reverse(names.begin(), names.end());
    return names;
}

// Row -1 stands for the header line, so headers and rows go through the same formatting.
KT_String ReqInfoLog::LineOf(std::int32_t row) const {
    KT_String line;
    for (int c = 0; c < kColCount; ++c) {
        if (c > 0) line += u'\t';
        line += row < 0 ? KT_String(kHeaders[c]) : rows_[static_cast<std::size_t>(row)].cells[c];
    }
    line += u"\r\n";
    return line;
}

bool ReqInfoLog::WriteTsv(KT_Storage& out) const {
    if (!LineOf(-1).write_utf8(out)) return false;
    for (std::int32_t row = Next(-1); row >= 0; row = Next(row))
        if (!LineOf(row).write_utf8(out)) return false;
    return true;
}

// Must yield the same bytes as WriteTsv, because the window compares the length of this text with
// the size of the exported file.
std::string ReqInfoLog::TsvText() const {
    std::string text;
    const auto add = [&text](const KT_String& line) {
        text += kt_utf8_from_utf16(line.data(), line.length());
    };
    add(LineOf(-1));
    for (std::int32_t row = Next(-1); row >= 0; row = Next(row)) add(LineOf(row));
    return text;
}

}  // namespace tarvex

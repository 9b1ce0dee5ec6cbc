/*
 * Turns entries and pixel counts into what a file list shows, and turns clicks, selections and
 * stored text back into list state. Row texts come through ColumnText, which hands size and type
 * to their own helpers; the type text rests on the rotation-number test. Sorting passes through
 * Compare, whose key and direction ClickColumn picks from the column table. WriteLayout and
 * ReadLayout must keep the same field order, since the record carries no tags. Nothing here holds
 * state between calls.
 */
#include "transfer/client/browse/file_list_rules.h"

#include <algorithm>

#include "core/kt_speed.h"
#include "core/kt_storage.h"
#include "transfer/client/browse/browse_dlg_rules.h"

namespace tarvex::file_list {

std::string ColumnChoiceName(std::uint32_t type) {
    return "FileListCols" + std::to_string(type);
}

std::vector<int> ParseColumnChoice(const std::string& stored) {
    if (stored.empty()) return {0, 1, 2, 3};
    std::vector<int> ids;
    ids.reserve(stored.size());
    // A character below '0' gives a negative id, one above '6' an id past the table; neither is
    // dropped, so users of the list must check ids before indexing.
    for (const char c : stored) ids.push_back(static_cast<unsigned char>(c) - '0');
    return ids;
}

std::string FormatColumnChoice(const std::vector<int>& ids) {
    return ColumnOrderText(ids);
}

// Stops at the first column that does not fit, even if a narrower one follows, because columns are
// laid out left to right. With room 300, rest {80, 180} and least 200, the 80 fits (280), the 180
// does not (460), and the first column gets 220.
int FitFirstColumn(int room, const std::vector<int>& rest, int least) {
    int shown = 0;
    for (const int width : rest) {
        if (least + shown + width > room) break;
        shown += width;
    }
    return std::max(least, room - shown);
}

// Room 400, needs {250, 80, 180, 100}, least 150, aside 2: the names may shrink to 150, but 150 +
// 360 exceeds 400, so column 2 is hidden. The names then get 400 - 180 = 220, and the result is
// {220, 80, 0, 100}.
std::vector<int> FitColumnWidths(int room, const std::vector<int>& needs, int least,
                                 std::size_t aside) {
    std::vector<int> widths = needs;
    if (needs.empty()) return widths;
    const int names = std::min(least, needs[0]);
    int others = 0;
    for (std::size_t i = 1; i < needs.size(); ++i) others += needs[i];
    if (names + others <= room) {
        widths[0] = room - others;
        return widths;
    }
    std::vector<int> rest;
    // Starts at 1, so an aside of 0 matches no column and nothing is hidden. Columns that still do
    // not fit keep their full width and run past the right edge.
    for (std::size_t i = 1; i < needs.size(); ++i) {
        if (i == aside) {
            widths[i] = 0;
            continue;
        }
        rest.push_back(needs[i]);
    }
    widths[0] = FitFirstColumn(room, rest, names);
    return widths;
}

KT_String SizeText(const KT_FileData& entry, bool in_bytes) {
    if (!entry.valid_size(true)) return {};
    const std::int64_t size = entry.size(true);
    if (in_bytes) return KT_String::format_impl(u"%lld", static_cast<long long>(size));
    return KT_TransSpeedMan::conv_b(static_cast<double>(size), false, true);
}

bool HasRotationNumber(const KT_FileData& entry) {
    if (entry.is_dir()) return false;
    const std::u16string_view name = entry.name().view();
    const std::size_t dot = name.rfind(u'.');
    // No dot, a leading dot (".1") and a trailing dot ("name.") are all ruled out here; without
    // the last test an empty ending would pass the digit loop as a number.
    if (dot == std::u16string_view::npos || dot == 0 || dot + 1 == name.size()) return false;
    for (const char16_t c : name.substr(dot + 1))
        if (c < u'0' || c > u'9') return false;
    return true;
}

KT_String TypeExtension(const KT_FileData& entry) {
    if (entry.is_dir()) return {};
    if (!HasRotationNumber(entry)) return entry.fext();
    std::u16string_view name = entry.name().view();
    // Only one number is taken off: "access.log.1" becomes "access.log" and gives "log", while
    // "a.2024.1" gives "2024".
    name = name.substr(0, name.rfind(u'.'));
    const std::size_t dot = name.rfind(u'.');
    // A leading dot names a hidden file, not an extension.
    if (dot == std::u16string_view::npos || dot == 0) return {};
    return KT_String(name.substr(dot + 1));
}

KT_String FallbackTypeText(const KT_FileData& entry) {
    if (entry.is_dir()) return entry.name() == u".." ? KT_String(u"Parent Directory") : KT_String();
    const KT_String ext = TypeExtension(entry);
    if (ext.empty()) return KT_String(u"File");
    return KT_String::format_impl(u".%s File", ext.upper());
}

KT_String ColumnText(const KT_FileData& entry, int id, bool in_bytes) {
    // Permissions, owner and group are read only from entries of this type; others show blank
    // cells.
    const bool own = entry.type() == KT_FD_TYPE_EXT;
    switch (id) {
        case 0:
            return entry.name();
        case 1:
            return SizeText(entry, in_bytes);
        case 2:
            return FallbackTypeText(entry);
        case 3:
            return entry.valid_time() ? entry.tm_disp() : KT_String();
        case 4:
            return own ? entry.accf() : KT_String();
        case 5:
            return own ? entry.owner() : KT_String();
        case 6:
            return own ? entry.group() : KT_String();
        // Reached by ids outside the table, which ParseColumnChoice lets through.
        default:
            return {};
    }
}

int Compare(const KT_FileData& a, const KT_FileData& b, KT_SORT_FD key, bool ascending) {
    // The entry's own compare takes a descending flag, hence the negation. InsertPos searches with
    // this same order, so rows must have been sorted with the same key and direction.
    return a.compare(b, key, !ascending);
}

SortOrder ClickColumn(SortOrder current, int column_id) {
    // Must come before the table lookup, which uses the id as an index; that works because each
    // row of kColumns sits at its own id.
    if (!ValidColumn(column_id)) return current;
    const KT_SORT_FD key = kColumns[static_cast<std::size_t>(column_id)].key;
    if (key == current.key) return {key, !current.ascending};
    return {key, current.ascending};
}

bool WriteLayout(KT_Storage& storage, const ListLayout& layout) {
    if (!storage.write_le(static_cast<std::uint32_t>(layout.columns.size()))) return false;
    for (const auto& [id, width] : layout.columns)
        if (!storage.write_le(static_cast<std::uint32_t>(id)) ||
            !storage.write_le(static_cast<std::uint32_t>(width)))
            return false;
    return storage.write_le(static_cast<std::uint32_t>(layout.order.key)) &&
           storage.write_le(static_cast<std::uint8_t>(layout.order.ascending ? 1 : 0));
}

std::optional<ListLayout> ReadLayout(KT_Storage& storage) {
    std::uint32_t count = 0;
    // The cap of 28 columns keeps a damaged count from driving a long loop. Repeated ids within it
    // are accepted.
    if (!storage.read_le(count) || count > kColumnCount * 4) return std::nullopt;
    ListLayout layout;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t id = 0;
        std::uint32_t width = 0;
        if (!storage.read_le(id) || !storage.read_le(width)) return std::nullopt;
        // A negative width, written as a large unsigned number, fails here and takes the whole
        // layout with it.
        if (id >= static_cast<std::uint32_t>(kColumnCount) || width > 0xFFFF) return std::nullopt;
        layout.columns.emplace_back(static_cast<int>(id), static_cast<int>(width));
    }
    std::uint32_t key = 0;
    std::uint8_t ascending = 1;
    if (!storage.read_le(key) || !storage.read_le(ascending) || key > KT_SORT_FD_EXT)
        return std::nullopt;
    layout.order = {static_cast<KT_SORT_FD>(key), ascending != 0};
    // Tested last, so a record without columns is still read to its end before it is refused.
    if (layout.columns.empty()) return std::nullopt;
    return layout;
}

Target PasteTarget(int selected, bool only_selected_is_dir) {
    if (selected == 0) return Target::kCurrent;
    if (selected == 1) return only_selected_is_dir ? Target::kSelected : Target::kCurrent;
    return Target::kNone;
}

bool FileOpTakesFolder(std::uint32_t op) {
    // Find 5, replace 7, new lines 8 and 9, lower and upper case 10 and 11.
    return op == 5 || (op >= 7 && op <= 11);
}

bool BlankName(const KT_String& name) {
    return name.trim(3, u" \t\r\n").empty();
}

// The order of the tests is the priority: a locked folder whose listing is running shows the lock,
// and ".." ignores both locks and status.
EntryMark MarkOf(const KT_FileData& entry, int status) {
    if (entry.name() == u"..") return EntryMark::kParent;
    if (const auto* locks = entry.locks(); locks && !locks->empty()) return EntryMark::kLock;
    if (status == 2) return EntryMark::kQueued;
    if (status == 3) return EntryMark::kRunning;
    return EntryMark::kNone;
}

}  // namespace tarvex::file_list

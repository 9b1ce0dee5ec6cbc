// The file list's and folder tree's rules without windows: the column table and the stored column
// choice, the texts of a row, the order of entries (by a column, either direction) and where a new
// row goes, the list's layout record, the paste target of a selection and the names typed in place.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/kt_file_data.h"
#include "core/kt_string.h"

class KT_Storage;

namespace tarvex::file_list {

struct ListColumn {
    int id;
    const char* title;
    int width;
    KT_SORT_FD key;
    // The text kind the side's file-manager data hides by (CFileManData::Column).
    int text_kind;
};

inline constexpr int kColumnCount = 7;
inline constexpr std::array<ListColumn, kColumnCount> kColumns{{
    {0, "Name", 200, KT_SORT_FD_NAME, 1},
    {1, "Size", 80, KT_SORT_FD_SIZE, 3},
    {2, "Type", 180, KT_SORT_FD_EXT, 2},
    {3, "Time", 100, KT_SORT_FD_TIME, 4},
    {4, "Permissions", 100, KT_SORT_FD_ACCF, 5},
    {5, "User", 100, KT_SORT_FD_OWNER, 6},
    {6, "Group", 100, KT_SORT_FD_GROUP, 7},
}};

[[nodiscard]] inline bool ValidColumn(int id) {
    return id >= 0 && id < kColumnCount;
}

// The first column's width at first size in a list `room` pixels wide: the columns after it
// (`rest`, left to right) show whole as far as they fit beside at least `least` pixels of it, and
// none is cut at the list's right edge; the first column takes what they leave. A list too narrow
// for even that keeps `least`.
[[nodiscard]] int FitFirstColumn(int room, const std::vector<int>& rest, int least);

// The widths of a list's columns at first size in a list `room` pixels wide, from what each holds
// (`needs`, left to right, the names first): the names keep at least `least` pixels, or what they
// need when that is less. Where every column shows whole, each has what it needs and the names
// take the rest of the room. Where not, the column `aside` (an index, 0 for none), whose text
// restates what a name says, steps aside (width 0: hidden) so that the ones after it show, and
// the others are placed as FitFirstColumn places them.
[[nodiscard]] std::vector<int> FitColumnWidths(int room, const std::vector<int>& needs, int least,
                                               std::size_t aside);

// The "UI" value of the stored column choice of a data-source type (1 local, 2 FTP, 3 HTTP,
// 4 SFTP).
[[nodiscard]] std::string ColumnChoiceName(std::uint32_t type);
// The ids of a stored choice, one per character (its code less '0'); ids outside the table are
// kept (they show nothing). An empty choice gives the default set 0, 1, 2, 3.
[[nodiscard]] std::vector<int> ParseColumnChoice(const std::string& stored);
[[nodiscard]] std::string FormatColumnChoice(const std::vector<int>& ids);

// The size text: empty without a size (estimated sizes count); with `in_bytes` the plain number,
// else the short binary-unit text ("1024 byte(s)", "1.0 Kb").
[[nodiscard]] KT_String SizeText(const KT_FileData& entry, bool in_bytes);
// The extension a file's type is judged by: the last one, except that an all-digit one is a
// rotation's number ("access.log.1", "messages.2") and the one before it counts, or none when the
// name has no other. Empty for folders and names without an extension.
[[nodiscard]] KT_String TypeExtension(const KT_FileData& entry);
// Whether the name ends in a rotation's number (see TypeExtension).
[[nodiscard]] bool HasRotationNumber(const KT_FileData& entry);
// The type text when the desktop has no type name for the entry: "Parent Directory" for "..",
// nothing for other folders, "File" for a name without a type extension, else ".EXT File".
[[nodiscard]] KT_String FallbackTypeText(const KT_FileData& entry);
// The time text (the display time when the time is valid) and the permission, owner and group
// texts (entries that carry them only).
[[nodiscard]] KT_String ColumnText(const KT_FileData& entry, int id, bool in_bytes);

// The order of two entries in a list sorted by `key`: negative when `a` goes first. Folders before
// files, "." and ".." before other folders, then the key, then the names ignoring case; descending
// reverses all of it.
[[nodiscard]] int Compare(const KT_FileData& a, const KT_FileData& b, KT_SORT_FD key,
                          bool ascending);
// The position for a new row in rows kept in that order: after every row it does not sort before.
template <typename Rows, typename EntryOf>
[[nodiscard]] std::size_t InsertPos(const Rows& rows, const KT_FileData& entry, KT_SORT_FD key,
                                    bool ascending, EntryOf entry_of) {
    std::size_t low = 0;
    std::size_t high = rows.size();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (Compare(entry, entry_of(rows[mid]), key, ascending) < 0)
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

// A click on a column: the same key turns the direction, another key keeps it.
struct SortOrder {
    KT_SORT_FD key = KT_SORT_FD_NAME;
    bool ascending = true;
    bool operator==(const SortOrder&) const = default;
};
[[nodiscard]] SortOrder ClickColumn(SortOrder current, int column_id);

// The list's block of a window layout: the displayed columns with their widths and the order.
struct ListLayout {
    std::vector<std::pair<int, int>> columns;  // id, width
    SortOrder order;
};
[[nodiscard]] bool WriteLayout(KT_Storage& storage, const ListLayout& layout);
// Empty when the record is short or names a column outside the table.
[[nodiscard]] std::optional<ListLayout> ReadLayout(KT_Storage& storage);

// Where a paste or a drop goes: nothing selected or one file → the current folder; one folder →
// that folder; several entries → nowhere (false).
enum class Target { kCurrent, kSelected, kNone };
[[nodiscard]] Target PasteTarget(int selected, bool only_selected_is_dir);

// Whether a file operation without names works on the folder itself (find, replace, the new-line
// and letter-case conversions); the others need names.
[[nodiscard]] bool FileOpTakesFolder(std::uint32_t op);

// A name typed in place: blank (spaces, tabs, CR, LF) at both ends does not count.
[[nodiscard]] bool BlankName(const KT_String& name);

// The small mark a pane draws over an entry's icon: ".." the parent-folder mark; any other entry
// the lock mark when it is a WebDAV entry holding a lock, else the mark of its folder's listing
// when that is queued (state 2) or running (3); no mark otherwise.
enum class EntryMark { kNone, kParent, kLock, kQueued, kRunning };
[[nodiscard]] EntryMark MarkOf(const KT_FileData& entry, int status);

}  // namespace tarvex::file_list

// The rules of the browse windows' small dialogs, without windows: checking a bookmark before it
// is taken, the directory typed for Change Directory, the texts and chosen tokens of the unlock
// dialog, the file list's column table and the column chooser's order, and the 64-bit size
// fields of the file filter dialog.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/kt_file_data.h"
#include "core/kt_string.h"
#include "facade/kt_view_options.h"

namespace tarvex {

// ---- bookmarks

enum class BookmarkCheck { kOk, kEmptyName, kEmptyDirectory, kDuplicateName };

// Whether a bookmark of that name and directory can join the list: both given (after trimming
// blanks, as the list stores them) and the name not present yet.
[[nodiscard]] BookmarkCheck CheckBookmark(const KT_BookmarkMan& list, const KT_String& name,
                                          const KT_String& directory);
// The message shown for a refused bookmark; empty for kOk.
[[nodiscard]] const char* BookmarkCheckText(BookmarkCheck check);

// ---- Change Directory

// The typed directory with every backslash and slash replaced by the side's separator.
[[nodiscard]] KT_String ChdirPath(const KT_String& typed, char16_t separator);

// ---- unlock

// The row of a lock: the token alone when owner or scope is empty, else "token (scope, owner)"
// and the timeout as a third part when there is one.
[[nodiscard]] KT_String LockRowText(const KT_FileDavLock& lock);
// The tokens chosen without asking: empty for no lock, the token of a single lock; no value when
// there are more locks and the user has to choose.
[[nodiscard]] std::optional<KT_String> UnlockTokensWithoutDialog(
    const std::vector<KT_FileDavLock>& locks);
// The tokens of the chosen rows joined by CR LF, in row order; rows outside the list are skipped.
[[nodiscard]] KT_String JoinLockTokens(const std::vector<KT_FileDavLock>& locks,
                                       const std::vector<int>& rows);

// ---- the file list's columns

struct FileListColumn {
    const char* title;
    int width;
};
inline constexpr int kFileListColumns = 7;
inline constexpr int kNameColumn = 0;
// Name, Size, Type, Time, Permissions, User, Group.
[[nodiscard]] const FileListColumn& FileListColumnAt(int index);
// Name, Size, Type and Time.
[[nodiscard]] std::vector<int> DefaultColumnOrder();
// One digit per column ("0123"); the stored form under "FileListCols<type>".
[[nodiscard]] std::string ColumnOrderText(const std::vector<int>& order);
// The order of a stored text; digits outside the table and repeated ones are skipped, and a text
// without the Name column (or without any column) gives the default order.
[[nodiscard]] std::vector<int> ColumnOrderOfText(std::string_view text);

// The two lists of the column chooser: the columns a side offers that are not shown, and the
// shown ones in order. A shown column the side hides stays in the order.
class ColumnChooser {
public:
    ColumnChooser(std::vector<int> order, const std::vector<int>& hidden);

    [[nodiscard]] const std::vector<int>& available() const { return available_; }
    [[nodiscard]] const std::vector<int>& selected() const { return selected_; }
    [[nodiscard]] const std::vector<int>& order() const { return order_; }

    // Moves a column from the available list to the end of the shown ones.
    void Show(int column);
    // Moves a shown column back; only when CanHide allows it.
    void Hide(int column);
    // A shown column other than Name while more than one is shown.
    [[nodiscard]] bool CanHide(int column) const;

private:
    std::vector<int> available_;
    std::vector<int> selected_;
    std::vector<int> order_;
};

// ---- the filter dialog's sizes

// A size field: a decimal number of bytes, blanks around it allowed, up to the largest 64-bit
// signed value; no value for anything else.
[[nodiscard]] std::optional<std::int64_t> ParseFilterSize(std::u16string_view text);

}  // namespace tarvex

/*
 * Works out what the browse window's dialogs accept, show and return, without touching a window.
 * The bookmark, path, lock and filter size functions keep no state: each turns its arguments into
 * a verdict, a text or a number. Column layouts travel as lists of indexes into one table: a saved
 * text is parsed into an order, `ColumnChooser` edits that order, and the result can be written
 * back as digits.
 */
#include "transfer/client/browse/browse_dlg_rules.h"

#include <algorithm>
#include <limits>

namespace tarvex {

BookmarkCheck CheckBookmark(const KT_BookmarkMan& list, const KT_String& name,
                            const KT_String& directory) {
    // The checks read the name and path back from the built bookmark, not the typed strings. An
    // empty name is reported before an empty directory.
    const KT_Bookmark bookmark(name, directory);
    if (bookmark.name().empty()) return BookmarkCheck::kEmptyName;
    if (bookmark.path().empty()) return BookmarkCheck::kEmptyDirectory;
    if (list.contains(bookmark)) return BookmarkCheck::kDuplicateName;
    return BookmarkCheck::kOk;
}

const char* BookmarkCheckText(BookmarkCheck check) {
    switch (check) {
        case BookmarkCheck::kEmptyName:
            return "Please enter a name for the bookmark.";
        case BookmarkCheck::kEmptyDirectory:
            return "Please enter the directory of the bookmark.";
        case BookmarkCheck::kDuplicateName:
            return "A bookmark with the given name already exists.";
        case BookmarkCheck::kOk:
            break;
    }
    return "";
}

KT_String ChdirPath(const KT_String& typed, char16_t separator) {
    return typed.convert(u"\\/", separator);
}

KT_String LockRowText(const KT_FileDavLock& lock) {
    if (lock.owner().empty() || lock.scope().empty()) return lock.token();
    KT_String text = lock.token() + u" (" + lock.scope() + u", " + lock.owner();
    if (!lock.tmout().empty()) text += KT_String(u", ") + lock.tmout();
    text += u")";
    return text;
}

// An empty list gives an empty string, not `nullopt`, so test the optional itself; `nullopt` means
// two or more locks, where a choice is needed.
std::optional<KT_String> UnlockTokensWithoutDialog(const std::vector<KT_FileDavLock>& locks) {
    if (locks.empty()) return KT_String();
    if (locks.size() == 1) return locks.front().token();
    return std::nullopt;
}

KT_String JoinLockTokens(const std::vector<KT_FileDavLock>& locks, const std::vector<int>& rows) {
    // Sorting a copy puts the tokens in lock order whatever the order of selection: rows {2, 0, 9}
    // of three locks give tokens 0 and 2.
    std::vector<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    KT_String tokens;
    bool first = true;
    for (const int row : sorted) {
        if (row < 0 || static_cast<std::size_t>(row) >= locks.size()) continue;
        if (!first) tokens += u"\r\n";
        tokens += locks[static_cast<std::size_t>(row)].token();
        // Cleared only after a token is written, so a skipped row leaves no leading CR LF.
        first = false;
    }
    return tokens;
}

namespace {

constexpr FileListColumn kColumns[kFileListColumns] = {
    {"Name", 200},        {"Size", 80},  {"Type", 180},  {"Time", 100},
    {"Permissions", 100}, {"User", 100}, {"Group", 100},
};

bool Has(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

void Drop(std::vector<int>& list, int value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

}  // namespace

const FileListColumn& FileListColumnAt(int index) {
    return kColumns[std::clamp(index, 0, kFileListColumns - 1)];
}

std::vector<int> DefaultColumnOrder() {
    return {0, 1, 2, 3};
}

std::string ColumnOrderText(const std::vector<int>& order) {
    std::string text;
    for (const int column : order) {
        // One digit per column, so {0, 1, 2, 3} becomes "0123"; this form holds at most ten
        // columns.
        if (column >= 0 && column < kFileListColumns) text += static_cast<char>('0' + column);
    }
    return text;
}

std::vector<int> ColumnOrderOfText(std::string_view text) {
    std::vector<int> order;
    for (const char c : text) {
        const int column = c - '0';
        // Strays and repeats are dropped, the first occurrence keeping its place: "3313x" reads as
        // 3, 1.
        if (column < 0 || column >= kFileListColumns || Has(order, column)) continue;
        order.push_back(column);
    }
    if (!Has(order, kNameColumn)) return DefaultColumnOrder();
    return order;
}

ColumnChooser::ColumnChooser(std::vector<int> order, const std::vector<int>& hidden)
    : order_(std::move(order)) {
    for (int column = 0; column < kFileListColumns; ++column) {
        if (!Has(hidden, column)) available_.push_back(column);
    }
    // `Show` can append to `order_`, so the loop walks a copy. Hidden columns are not in
    // `available_`, so `Show` ignores them here.
    const std::vector<int> start = order_;
    for (const int column : start) Show(column);
}

void ColumnChooser::Show(int column) {
    if (!Has(available_, column)) return;
    Drop(available_, column);
    selected_.push_back(column);
    if (!Has(order_, column)) order_.push_back(column);
}

bool ColumnChooser::CanHide(int column) const {
    return column != kNameColumn && Has(selected_, column) && selected_.size() > 1;
}

void ColumnChooser::Hide(int column) {
    if (!CanHide(column)) return;
    Drop(selected_, column);
    available_.push_back(column);
    // The old position is forgotten: hiding 2 in {0, 1, 2, 3} and showing it again gives {0, 1, 3,
    // 2}.
    Drop(order_, column);
}

std::optional<std::int64_t> ParseFilterSize(std::u16string_view text) {
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        const int digit = c - u'0';
        // Tests before multiplying, since signed overflow is undefined. After 922337203685477580 a
        // 7 still fits, but an 8 is refused.
        if (value > (kMax - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace tarvex

/*
 * Keeps bookmarks in a vector sorted by name and converts them to and from text. Insertion goes
 * through add, also when copying, assigning or reading text, so the order that its binary search
 * and contains depend on holds throughout.
 */
#include "model/kt_bookmark.h"

#include <algorithm>

#include "core/kttl_list.h"

namespace {

const char16_t kBlanks[] = u" \t\r\n";

}  // namespace

KT_Bookmark::KT_Bookmark(const KT_String& name, const KT_String& path)
    : name_(name.trim(3, kBlanks)), path_(path.trim(3, kBlanks)) {}

KT_BookmarkMan::KT_BookmarkMan(const KT_BookmarkMan& other) {
    for (const KT_Bookmark& b : other.list_) (void)add(b);
}

KT_BookmarkMan& KT_BookmarkMan::operator=(const KT_BookmarkMan& other) {
    // Without this test, clearing the list would also empty the source of the copy.
    if (this == &other) return *this;
    list_.clear();
    for (const KT_Bookmark& b : other.list_) (void)add(b);
    return *this;
}

KT_BookmarkMan::~KT_BookmarkMan() = default;

bool KT_BookmarkMan::add(const KT_Bookmark& bookmark) {
    if (!bookmark.valid()) return false;
    // Finds the first entry not below the new name: a duplicate can only sit there, and otherwise
    // it is the insertion point. Adding "b" to "a", "c" stops at "c" and inserts before it.
    const auto at = std::lower_bound(list_.begin(), list_.end(), bookmark);
    if (at != list_.end() && *at == bookmark) return false;
    list_.insert(at, bookmark);
    return true;
}

bool KT_BookmarkMan::remove(std::size_t index) {
    if (index >= list_.size()) return false;
    list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

bool KT_BookmarkMan::contains(const KT_Bookmark& bookmark) const {
    return std::binary_search(list_.begin(), list_.end(), bookmark);
}

KT_Bookmark KT_BookmarkMan::at(std::size_t index) const {
    return index < list_.size() ? list_[index] : KT_Bookmark();
}

KT_String KT_BookmarkMan::as_str() const {
    KT_String out;
    for (std::size_t i = 0; i < list_.size(); ++i) {
        if (i) out += u"\r\n";
        out += list_[i].name() + u"\r\n" + list_[i].path();
    }
    return out;
}

bool KT_BookmarkMan::init(const KT_String& text) {
    list_.clear();
    KTTL::KT_ListVal<KT_String> pieces;
    if (!text.parse(pieces, KT_String(u"\n"), false)) return false;
    if (pieces.list_count() % 2 != 0) return false;
    // A CR that the split at LF leaves on a piece is trimmed by the KT_Bookmark constructor.
    for (unsigned i = 0; i + 1 < pieces.list_count(); i += 2)
        if (!add(KT_Bookmark(pieces.at(i), pieces.at(i + 1)))) return false;
    return true;
}

bool KT_BookmarkMan::operator==(const KT_BookmarkMan& o) const {
    // Uses same() because the bookmarks' own == ignores the path.
    return std::equal(list_.begin(), list_.end(), o.list_.begin(), o.list_.end(),
                      [](const KT_Bookmark& a, const KT_Bookmark& b) { return a.same(b); });
}

/*
 * Keeps bookmarks in name order and turns them into text and back; loading passes each pair
 * through add, so the list ends up sorted whatever the order in the text.
 */
#include "options/kt_bookmark.h"

#include <algorithm>

#include "core/kt_stat.h"
#include "core/kttl_list.h"

KT_String KT_BookmarkMan::as_str() const {
    KT_String out;
    for (std::size_t i = 0; i < list_.size(); ++i) {
        if (i) out += u"\r\n";
        out += list_[i].name + u"\r\n" + list_[i].path;
    }
    return out;
}

bool KT_BookmarkMan::init(const KT_String& text) {
    list_.clear();
    KTTL::KT_ListVal<KT_String> pieces;
    KT_Stat st(text.parse(pieces, KT_String(u"\n"), false), KT_STAT_AT);
    if (st) st = pieces.list_count() % 2 == 0;
    for (unsigned i = 0; st && i + 1 < pieces.list_count(); i += 2) {
        st = add(pieces.at(i), pieces.at(i + 1));
    }
    if (!st) list_.clear();
    return st;
}

bool KT_BookmarkMan::add(const KT_String& name, const KT_String& path) {
    // upper_bound places an equal name after those already there, so duplicates stay, in the order
    // they were added.
    const auto at =
        std::upper_bound(list_.begin(), list_.end(), name,
                         [](const KT_String& n, const KT_Bookmark& b) { return n < b.name; });
    list_.insert(at, KT_Bookmark{.name = name, .path = path});
    return true;
}

// KT_BookmarkMan: the bookmarks of one data source (a name shown in the bookmark menu and a
// directory in the data source's own path syntax), kept in name order and never two of one name,
// with its text form: name CR LF path for each bookmark, bookmarks separated by CR LF, no CR LF
// after the last one. The option record keeps that text under "BOOKMARKS".
#pragma once

#include <cstddef>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_string.h"

class KT_API KT_Bookmark {
public:
    KT_Bookmark() = default;
    // Both trimmed of blanks, tabs, CR and LF.
    KT_Bookmark(const KT_String& name, const KT_String& path);

    const KT_String& name() const { return name_; }
    const KT_String& path() const { return path_; }
    // Both name and path are given.
    bool valid() const { return !name_.empty() && !path_.empty(); }

    // Bookmarks are told apart by name alone (code-unit order, case-sensitive).
    bool operator==(const KT_Bookmark& o) const { return name_ == o.name_; }
    bool operator<(const KT_Bookmark& o) const { return name_ < o.name_; }
    // Name and path equal.
    bool same(const KT_Bookmark& o) const { return name_ == o.name_ && path_ == o.path_; }

private:
    KT_String name_;
    KT_String path_;
};

class KT_API KT_BookmarkMan {
public:
    KT_BookmarkMan() = default;
    // Only the valid bookmarks of the other list whose name is not present yet are taken.
    KT_BookmarkMan(const KT_BookmarkMan& other);
    KT_BookmarkMan& operator=(const KT_BookmarkMan& other);
    virtual ~KT_BookmarkMan();

    // Inserts at its name's place; false for an invalid bookmark or a name already present.
    bool add(const KT_Bookmark& bookmark);
    bool add(const KT_String& name, const KT_String& path) { return add(KT_Bookmark(name, path)); }
    // False when the index is not below the count.
    bool remove(std::size_t index);
    // Whether a bookmark of that name is present.
    bool contains(const KT_Bookmark& bookmark) const;
    // A copy of the entry; an empty bookmark beyond the list.
    KT_Bookmark at(std::size_t index) const;
    std::size_t entries() const { return list_.size(); }
    void clear() { list_.clear(); }

    // The text form.
    KT_String as_str() const;
    // Replaces the list by the bookmarks of a text: split at LF, pieces trimmed, empty ones
    // dropped, then taken in pairs (name, path). An odd number of pieces leaves the list empty;
    // the first pair refused (a name present already, an empty part) ends the reading with the
    // bookmarks added before it. False in both cases.
    bool init(const KT_String& text);

    const std::vector<KT_Bookmark>& list() const { return list_; }
    // Same names with the same paths, in the same order.
    bool operator==(const KT_BookmarkMan& o) const;

private:
    std::vector<KT_Bookmark> list_;
};

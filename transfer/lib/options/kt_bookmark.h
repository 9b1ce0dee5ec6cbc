// KT_BookmarkMan: the least of the facade's bookmark list that the option records use: a sorted
// list of bookmarks (name and path) with its text form (name CR LF path, bookmarks separated by
// CR LF) and the reverse.
#pragma once

#include <vector>

#include "core/kt_export.h"
#include "core/kt_string.h"

struct KT_API KT_Bookmark {
    KT_String name;
    KT_String path;
    bool operator==(const KT_Bookmark& o) const { return name == o.name && path == o.path; }
};

class KT_API KT_BookmarkMan {
public:
    // Name CR LF path for each bookmark, in list order, separated by CR LF.
    KT_String as_str() const;
    // Empties the list, splits the text at LF (pieces trimmed, empty ones dropped) and adds the
    // pieces in pairs; an odd number of pieces adds nothing and answers false.
    bool init(const KT_String& text);
    // Inserted in name order.
    bool add(const KT_String& name, const KT_String& path);
    const std::vector<KT_Bookmark>& list() const { return list_; }
    bool operator==(const KT_BookmarkMan& o) const { return list_ == o.list_; }

private:
    std::vector<KT_Bookmark> list_;
};

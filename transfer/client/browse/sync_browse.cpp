#include "transfer/client/browse/sync_browse.h"

#include <algorithm>

namespace tarvex {

namespace {

// Whether the path has a name below its root (the first name after the prefix).
bool BelowRoot(const KT_PathDef& path) {
    return path.entries() > path.first_ind() + 1;
}

}  // namespace

std::optional<KT_PathDef> SyncBrowsePath(const KT_PathDef& old_path, const KT_PathDef& new_path,
                                         const KT_PathDef& other, bool case_sensitive) {
    if (old_path.first_ind() != new_path.first_ind()) return std::nullopt;
    if (!BelowRoot(other)) return std::nullopt;
    KT_PathDef moved = other;
    // Going up: only a side that stands in the folder being left follows.
    if (new_path.is_parent(old_path, case_sensitive, nullptr) && !(moved.last() == old_path.last()))
        return std::nullopt;
    const unsigned shorter = std::min(old_path.entries(), new_path.entries());
    unsigned shared = 0;
    while (shared < shorter && old_path.at(shared) == new_path.at(shared)) ++shared;
    for (unsigned i = shared; i < old_path.entries(); ++i) {
        if (!BelowRoot(moved)) return std::nullopt;
        (void)moved.remove_last();
    }
    for (unsigned i = shared; i < new_path.entries(); ++i) {
        if (!moved.append(new_path.at(i))) return std::nullopt;
    }
    return moved;
}

}  // namespace tarvex

// Synchronised browsing: when one side of a browse window moves from one folder to another, the
// other side makes the same move from the folder it last listed. It goes down by the names the
// first side went down by and up by as many names as the first side went up; going up it follows
// only while its last name is the one the first side leaves, and it never leaves its root.
#pragma once

#include <optional>

#include "core/kt_path.h"

namespace tarvex {

// The other side's new folder, or nullopt when it stays where it is. `old_path` and `new_path`
// are the moving side's folders (its case rule in `case_sensitive`), `other` is the other side's
// last listed folder. Paths start with their root name (after a prefix, when there is one).
[[nodiscard]] std::optional<KT_PathDef> SyncBrowsePath(const KT_PathDef& old_path,
                                                       const KT_PathDef& new_path,
                                                       const KT_PathDef& other,
                                                       bool case_sensitive);

}  // namespace tarvex

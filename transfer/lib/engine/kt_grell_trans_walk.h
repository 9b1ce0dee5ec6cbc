// What the transfer worker's tree walks share (copy in kt_grell_trans.cpp, the operations on one
// file manager in kt_grell_trans_ops.cpp).
#pragma once

#include <cstdint>

#include "core/kt_path.h"
#include "core/kt_string.h"
#include "core/kttl_list.h"

// Attempts at one entry when the request's error count has no limit.
inline constexpr std::uint32_t KT_TRANS_ENTRY_TRIES = 3;

// The folder's path extended by the name; empty when that failed.
inline KT_PathDef kt_child_path(const KT_PathDef& dir, const KT_String& name) {
    KT_PathDef out(dir);
    if (!out.append(name)) out.clear();
    return out;
}

// Whether the list holds the name.
inline bool kt_name_listed(const KTTL::KT_ListVal<KT_String>& names, const KT_String& name,
                           bool case_sens) {
    for (unsigned i = 0; i < names.list_count(); ++i)
        if (names.at(i).compare(name, case_sens) == 0) return true;
    return false;
}

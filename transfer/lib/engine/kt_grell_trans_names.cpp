/*
 * Name and path helpers without state of their own. selects() tests one given name or mask against
 * an entry and named() applies that test to a whole list, while listed() compares plain names and
 * knows no masks.
 */
#include "engine/kt_grell_trans_names.h"

#include "core/kt_file_find.h"
#include "engine/kt_grell_walk.h"
#include "requests/kt_file_req_trans_cp.h"

namespace kt_trans_cp {

bool is_link(const KT_FileData& entry) {
    return entry.is_lnk() ||
           (entry.valid_accf() && !entry.accf().empty() && entry.accf().view()[0] == u'l');
}

bool listed(const KTTL::KT_ListVal<KT_String>& names, const KT_String& name, bool case_sens) {
    for (unsigned i = 0; i < names.list_count(); ++i)
        if (names.at(i).compare(name, case_sens) == 0) return true;
    return false;
}

bool selects(const KT_String& given, const KT_String& name, bool case_sens) {
    // Equality comes first, so an entry really called "a*b" is found by its own name, and "." can
    // be selected when it is given literally.
    if (given.compare(name, case_sens) == 0) return true;
    if (!given.contains(u'*') && !given.contains(u'?')) return false;
    return !KT_TransWalk::is_dot(name) && KT_FileFind::mask_matches(given, name, case_sens);
}

bool named(const KTTL::KT_ListVal<KT_String>& names, const KT_String& name, bool case_sens) {
    for (unsigned i = 0; i < names.list_count(); ++i)
        if (selects(names.at(i), name, case_sens)) return true;
    return false;
}

KT_PathDef child_path(const KT_PathDef& dir, const KT_String& name) {
    KT_PathDef out(dir);
    if (!out.append(name)) out.clear();
    return out;
}

KT_String warn_name(KT_FileReqTransCp& req, const KT_PathDef& path, bool dst) {
    const KT_String name = path.entries() > 0 ? path.last() : KT_String();
    const auto* root = dynamic_cast<const KT_FileReqTransCp*>(req.req_root());
    if (!root || root == &req || path.entries() == 0) return name;
    const KT_PathDef& top = dst ? root->dst_set().path() : root->src_set().path();
    // With a top folder of 2 parts and a path of 5, parts 2 and 3 become the prefix and part 4 the
    // name; a path outside the top folder keeps its bare name.
    if (top.entries() >= path.entries() || !top.is_parent(path, true, nullptr)) return name;
    KT_String out;
    for (unsigned i = top.entries(); i + 1 < path.entries(); ++i) out += path.at(i) + u"/";
    return out + name;
}

}  // namespace kt_trans_cp

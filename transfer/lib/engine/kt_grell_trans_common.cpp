/*
 * Answers small questions about one entry or one request for the copy, compare and delete
 * decisions, and reads and writes the journal record of a source path. The functions hold no state
 * of their own: they work on the request, its log and the paths passed in. Record writing runs
 * from set_rec through fill_probe into the log, and rec_of reads the same records back by source
 * path. Paths come from child_path, whose empty result means failure.
 */
#include "engine/kt_grell_trans_common.h"

#include "core/kt_file_find.h"
#include "engine/kt_file_man_of.h"
#include "engine/kt_grell_walk.h"
#include "model/kt_protocol.h"
#include "requests/kt_file_req_trans_cp.h"

namespace kt_trans_cp {

// A listing may give the kind only in its access text, so "lrwxrwxrwx" counts as a link too. The
// emptiness test must come before the first character is read.
bool is_link(const KT_FileData& entry) {
    return entry.is_lnk() ||
           (entry.valid_accf() && !entry.accf().empty() && entry.accf().view()[0] == u'l');
}

bool listed(const KTTL::KT_ListVal<KT_String>& names, const KT_String& name, bool case_sens) {
    for (unsigned i = 0; i < names.list_count(); ++i)
        if (names.at(i).compare(name, case_sens) == 0) return true;
    return false;
}

// Equality is tried first, so a name that itself holds "*" or "?" can still be selected literally.
// A mask never selects a dot entry.
bool selects(const KT_String& given, const KT_String& name, bool case_sens) {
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
    // A half-built path would point at the parent folder, so a failed append empties it; callers
    // test empty() before using the path.
    if (!out.append(name)) out.clear();
    return out;
}

KT_String warn_name(KT_FileReqTransCp& req, const KT_PathDef& path, bool dst) {
    const KT_String name = path.entries() > 0 ? path.last() : KT_String();
    const auto* root = dynamic_cast<const KT_FileReqTransCp*>(req.req_root());
    if (!root || root == &req || path.entries() == 0) return name;
    const KT_PathDef& top = dst ? root->dst_set().path() : root->src_set().path();
    // Outside the root request's folder no relative form exists, so the bare last name is used.
    if (top.entries() >= path.entries() || !top.is_parent(path, true, nullptr)) return name;
    KT_String out;
    // With a top folder of 2 entries and the path a/b/c/d, the loop adds "c/" and the result is
    // "c/d".
    for (unsigned i = top.entries(); i + 1 < path.entries(); ++i) out += path.at(i) + u"/";
    return out + name;
}

Rec rec_of(KT_TransLogTransCp& log, const KT_PathDefDir& src) {
    Rec r;
    r.status = log.status(src, &r.sub, &r.size, &r.tm_text, &r.tag, nullptr);
    return r;
}

void fill_probe(KT_TransLogFileGrpFopCp& probe, const KT_PathDefDir& src, const KT_PathDef& dst,
                std::uint8_t status, const KT_FileData* entry, const KT_String& sub,
                const Outcome& outcome) {
    probe.cmp = outcome.cmp;
    probe.found = outcome.found ? 1 : 0;
    probe.msg = outcome.msg;
    probe.path_src = src;
    probe.path_dst = KT_PathDefDir(dst, src.is_dir());
    probe.status = status;
    if (entry) {
        // An unknown length is stored as -1; decide_file compares lengths only when the recorded
        // one is at least 0.
        probe.size_src = entry->valid_size() ? entry->size() : -1;
        probe.tm_text = entry->tm_text();
        probe.tag = entry->tag();
    }
    if (!sub.empty()) probe.sub = KT_TransLogName(sub);
}

bool set_rec(KT_TransLogTransCp& log, const KT_PathDefDir& src, const KT_PathDef& dst,
             std::uint8_t status, const KT_FileData* entry, const KT_String& sub,
             const Outcome& outcome) {
    // The probe carries the log's current phase, so the record belongs to the phase that writes
    // it.
    KT_TransLogFileGrpFopCp probe(log.phase());
    fill_probe(probe, src, dst, status, entry, sub, outcome);
    return log.set_status(probe, nullptr);
}

bool is_compare(KT_FileReqTransCp& req) {
    return req.log().fileop() == KT_FILEOP_COMPARE;
}

bool moves_data(KT_FileReqTransCp& req) {
    return req.log().copy(req.log().params().filter().ff_set_cont());
}

bool is_local(const KT_FileReqMan* man) {
    return man && man->can(KT_PROTO_CAP_LOCAL);
}

// A copy by the server itself needs both sides of the same type with that capability, the
// parameter switched on and a plain copy; a failed cast on either side rules it out.
bool is_direct(KT_FileReqTransCp& req) {
    auto* src = dynamic_cast<KT_FileManCaps*>(req.man_src());
    auto* dst = dynamic_cast<KT_FileManCaps*>(req.man_dst());
    return src && dst && src->type() == dst->type() &&
           KT_Protocols::can_man(src->type(), KT_PROTO_CAP_SERVER_COPY) &&
           req.log().params().dtrans() && req.log().fileop() == KT_FILEOP_NONE;
}

bool user_skips(KT_FileReqTransCp& req, const KT_PathDef& path, const KT_FileData& entry,
                bool& yes) {
    KT_TransWalk walk(req, *req.man_src(), req.log(), req.log().params().filter(), 0);
    return walk.user_skip(path, entry, yes);
}

}  // namespace kt_trans_cp

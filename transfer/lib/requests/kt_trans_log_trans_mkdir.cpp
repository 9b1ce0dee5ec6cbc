/*
 * Holds the path of a directory to be created, hands it out under lock(), and saves it in the
 * journal behind the request id, from where a restore takes it back.
 */
#include "requests/kt_trans_log_trans_mkdir.h"

#include <mutex>

#include "core/kt_stat.h"
#include "model/kt_req_types.h"
#include "requests/kt_trans_log_records.h"

KT_TransLogTransMkdir::KT_TransLogTransMkdir(const KT_String& file_name, const KT_PathDef& path,
                                             const KT_FileReqTransParamsMkdir& params)
    : KT_TransLogTransOne(file_name, params), path_(path) {}

KT_PathDef KT_TransLogTransMkdir::path() {
    std::lock_guard guard(lock());
    return path_;
}

bool KT_TransLogTransMkdir::crparent() {
    std::lock_guard guard(lock());
    return params_.crparent();
}

bool KT_TransLogTransMkdir::set_sets(const KT_TransFileSet& set) {
    std::lock_guard guard(lock());
    const std::uint32_t s = status_locked();
    // False means nothing changed: the request is running or paused, or the path is already the
    // same.
    if (s == KT_REQ_STAT_RUNNING || s == KT_REQ_STAT_PAUSED || set.path() == path_) return false;
    path_ = set.path();
    return true;
}

bool KT_TransLogTransMkdir::add_info(const KT_PathMan& rules) {
    // The folder the new directory goes into.
    KT_PathDef parent = path();
    // A path without entries has no last name to drop, so nothing is recorded and this still
    // counts as success.
    if (parent.entries() == 0) return true;
    parent.remove_last();
    return add_places(rules, {{u"Location", parent}});
}

// read_kind must read in this same order; a failed id write skips the path.
bool KT_TransLogTransMkdir::write_kind(KT_Stream& out) {
    KT_Stat st(write_id(out), KT_STAT_AT);
    if (st) st = path_.write_bin(out);
    return st;
}

// Runs inside KT_TransLog::restore, which holds lock().
bool KT_TransLogTransMkdir::read_kind(KT_TransLogIn& in) {
    KT_Stat st(read_id(in), KT_STAT_AT);
    if (st) st = path_.read_bin(in);
    return st;
}

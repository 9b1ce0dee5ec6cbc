/*
 * Keeps the file set of a delete request and carries it to and from the journal, behind the
 * identity of the file manager. Other threads get copies made under lock(), and set_sets()
 * replaces the set only while the request is neither running nor paused.
 */
#include "requests/kt_trans_log_trans_rm.h"

#include <mutex>

#include "core/kt_stat.h"
#include "model/kt_req_types.h"
#include "requests/kt_trans_log_records.h"

KT_TransLogTransRm::KT_TransLogTransRm(const KT_String& file_name, const KT_TransFileSet& set,
                                       const KT_FileReqTransParamsRm& params)
    : KT_TransLogTransOne(file_name, params), set_(set) {}

KT_TransFileSet KT_TransLogTransRm::set() {
    std::lock_guard guard(lock());
    return set_;
}

bool KT_TransLogTransRm::del_at_once() {
    std::lock_guard guard(lock());
    return params_.del_at_once();
}

bool KT_TransLogTransRm::del_check() {
    std::lock_guard guard(lock());
    return params_.del_check();
}

// A subfolder journal with no names returns false and leaves out untouched; a top-level one
// returns true even with an empty list.
bool KT_TransLogTransRm::files_rm(KTTL::KT_ListVal<KT_String>& out) {
    std::lock_guard guard(lock());
    if (!top_level() && set_.list_files().list_count() == 0) return false;
    out = set_.list_files();
    return true;
}

bool KT_TransLogTransRm::set_sets(const KT_TransFileSet& set) {
    std::lock_guard guard(lock());
    const std::uint32_t s = status_locked();
    if (s == KT_REQ_STAT_RUNNING || s == KT_REQ_STAT_PAUSED || set == set_) return false;
    set_ = set;
    return true;
}

bool KT_TransLogTransRm::add_info(const KT_PathMan& rules) {
    return add_places(rules, {{u"Location", set().path()}});
}

// The identity goes before the set, the order in which read_kind() takes them back.
bool KT_TransLogTransRm::write_kind(KT_Stream& out) {
    KT_Stat st(write_id(out), KT_STAT_AT);
    if (st) st = set_.write_bin(out);
    return st;
}

// Runs inside KT_TransLog::restore, which holds lock().
bool KT_TransLogTransRm::read_kind(KT_TransLogIn& in) {
    KT_Stat st(read_id(in), KT_STAT_AT);
    if (st) st = set_.read_bin(in);
    // A top-level delete names what it deletes.
    if (st) st = !top_level() || set_.list_files().list_count() > 0;
    return st;
}

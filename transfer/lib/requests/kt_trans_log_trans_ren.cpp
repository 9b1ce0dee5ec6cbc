/*
 * Keeps the source and destination sets of a rename request and carries them to and from its
 * journal. The accessors give out copies made under lock(), so a caller's copy stays whole when
 * set_sets() replaces the sets later. write_kind() and read_kind() have to handle the fields in
 * the same order, because nothing written here marks where one ends.
 */
#include "requests/kt_trans_log_trans_ren.h"

#include <mutex>

#include "core/kt_stat.h"
#include "model/kt_req_types.h"
#include "requests/kt_trans_log_records.h"

KT_TransLogTransRen::KT_TransLogTransRen(const KT_String& file_name, const KT_TransFileSet& src,
                                         const KT_TransFileSet& dst,
                                         const KT_FileReqTransParamsRen& params)
    : KT_TransLogTransOne(file_name, params), set_src_(src), set_dst_(dst) {}

KT_TransFileSet KT_TransLogTransRen::set_src() {
    std::lock_guard guard(lock());
    return set_src_;
}

KT_TransFileSet KT_TransLogTransRen::set_dst() {
    std::lock_guard guard(lock());
    return set_dst_;
}

KT_DstFileNameMan KT_TransLogTransRen::dfnm() {
    std::lock_guard guard(lock());
    return params_.dfnm_rules();
}

bool KT_TransLogTransRen::conv() {
    std::lock_guard guard(lock());
    return fileop_locked() == KT_FILEOP_NAME_CONV;
}

// On false, out keeps what it held, so the caller must test the result before using the list.
bool KT_TransLogTransRen::files_ren_src(KTTL::KT_ListVal<KT_String>& out) {
    std::lock_guard guard(lock());
    if (!top_level() && set_src_.list_files().list_count() == 0) return false;
    out = set_src_.list_files();
    return true;
}

bool KT_TransLogTransRen::files_ren_dst(KTTL::KT_ListVal<KT_String>& out) {
    std::lock_guard guard(lock());
    if (set_dst_.list_files().list_count() == 0) return false;
    out = set_dst_.list_files();
    return true;
}

// The status test and both assignments share one hold of the lock, so no reader sees a new source
// beside an old destination. If only the destination differs, both are still assigned and the
// result is true.
bool KT_TransLogTransRen::set_sets(const KT_TransFileSet& src, const KT_TransFileSet& dst) {
    std::lock_guard guard(lock());
    const std::uint32_t s = status_locked();
    if (s == KT_REQ_STAT_RUNNING || s == KT_REQ_STAT_PAUSED) return false;
    if (src == set_src_ && dst == set_dst_) return false;
    set_src_ = src;
    set_dst_ = dst;
    return true;
}

// Takes no lock itself: set_src() and set_dst() each lock for their own copy.
bool KT_TransLogTransRen::add_info(const KT_PathMan& rules) {
    return add_places(rules, {{u"Source", set_src().path()}, {u"Destination", set_dst().path()}});
}

// Reads the operation and the sets without locking, so the caller must hold lock(). The first
// failed write skips the rest.
bool KT_TransLogTransRen::write_kind(KT_Stream& out) {
    KT_Stat st(out.write_le(fileop_locked()), KT_STAT_AT);
    if (st) st = write_id(out);
    if (st) st = set_src_.write_bin(out);
    if (st) st = set_dst_.write_bin(out);
    return st;
}

// Runs inside KT_TransLog::restore, which holds lock().
bool KT_TransLogTransRen::read_kind(KT_TransLogIn& in) {
    std::uint32_t op = 0;
    KT_Stat st(in.read_le(op), KT_STAT_AT);
    if (st) set_fileop_locked(op);
    if (st) st = read_id(in);
    if (st) st = set_src_.read_bin(in);
    if (st) st = set_dst_.read_bin(in);
    // A top-level rename names what it renames.
    if (st) st = !top_level() || set_src_.list_files().list_count() > 0;
    return st;
}

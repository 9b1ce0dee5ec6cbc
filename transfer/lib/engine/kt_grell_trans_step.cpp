/*
 * Ends a file's copy step and decides which of its files, and which name in its copy record, go
 * with it. With bare_log set the record and the data area are handled together; otherwise only
 * files are deleted. drop() and withdraw() clear these fields, so a later call, such as the
 * destructor's, finds nothing left to delete. The batch helpers below split local paths and run a
 * check's listing.
 */
#include "engine/kt_grell_trans_step.h"

#include "engine/kt_file_man_sync.h"
#include "requests/kt_tmp_file_man.h"
#include "requests/kt_trans_log_trans_cp.h"

KT_TransFileStep::~KT_TransFileStep() {
    if (!keep) {
        drop();
        return;
    }
    if (sub) sub->progress_end();
    sub.reset();
}

void KT_TransFileStep::drop() {
    const KT_TmpFileMan& tmp = KT_TmpFileMan::singleton();
    if (bare_log) {
        // Asked before the reset, since only the open sub-journal can tell. Unless the step is
        // done, the record must give up the name first; if that fails, the area stays.
        const bool present = sub && sub->data_present();
        sub.reset();
        if (present && (done || withdraw_name()))
            (void)tmp.del_inside(sub_file);
        else if (!present && done)
            bare_log->forget_gone_area(KT_PathDefDir(src_path, false));
    } else if (sub && !sub_file.empty()) {
        const KT_String data =
            sub->data_apart() && sub->data_present() ? sub->data_file() : KT_String();
        sub.reset();
        if (!data.empty()) (void)tmp.del_data(data);
        (void)tmp.del_inside(sub_file);
    } else {
        sub.reset();
        if (!sub_file.empty()) (void)tmp.del_sub(sub_file);
    }
    sub_file.clear();
    bare_log = nullptr;
    placed = false;
}

void KT_TransFileStep::withdraw() {
    if (!bare_log) return;
    sub.reset();
    if (withdraw_name()) (void)KT_TmpFileMan::singleton().del_inside(sub_file);
    sub_file.clear();
    bare_log = nullptr;
    placed = false;
}

bool KT_TransFileStep::resumes() const {
    return sub && !bare_log && !sub_file.empty() && !compare && !direct && !sub->parts_refused() &&
           sub->data_present();
}

bool KT_TransFileStep::withdraw_name() {
    return bare_log->del_sublog(KT_PathDefDir(src_path, false), false);
}

void KT_TransFileStep::note(const KT_FileReqObs& side) {
    if (side.status() == KT_REQ_STAT_READY) return;
    final = final || side.final();
    if (!side.why().empty()) why = side.why();
}

bool KT_TransBatchCache::split_local(const KT_PathMan& local, const KT_String& text,
                                     KT_PathDef& path) {
    const std::u16string_view v = text.view();
    const char16_t sep = local.dir_sep();
    const std::size_t at = v.rfind(sep);
    // For "/a/b/c" the folder "/a/b" is cached and "c" appended; "/c" and "/a//c" are split whole.
    if (local.par_sep() != 0 || at == std::u16string_view::npos || at == 0 || at + 1 == v.size() ||
        v[at - 1] == sep)
        return local.split_path(text, path);
    const std::u16string_view dir = v.substr(0, at);
    if (split_dir.empty() || split_dir.view() != dir) {
        KT_PathDef names;
        // Cleared first, so that a failed split cannot leave the old folder's text beside other
        // names.
        split_dir.clear();
        if (!local.split_path(KT_String(dir), names) || !split_names.assign(names)) return false;
        split_dir = KT_String(dir);
    }
    KT_PathDef out(split_names);
    return out.append(KT_String(v.substr(at + 1))) && path.assign(out);
}

KT_TransCheckScan::~KT_TransCheckScan() {
    // The queued listing still uses store and obs, which go with this object.
    if (begun && !ended) obs.wait();
}

void KT_TransCheckScan::begin(KT_FileReq& req, KT_FileReqMan& man, const KT_PathDef& dir) {
    if (tried || !wanted) return;
    tried = true;
    begun = KT_FileManSync::scan_begin(req, store, man, dir, obs);
}

bool KT_TransCheckScan::end(KT_FileReq& req, KT_FileReqMan& man, const KT_PathDef& dir) {
    begin(req, man, dir);
    ended = true;
    return KT_FileManSync::scan_end(req, store, man, dir, obs, begun);
}

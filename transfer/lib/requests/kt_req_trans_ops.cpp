/*
 * Decides when a transfer request enters the history and carries facts between the request and its
 * journal. The journal comes from the virtual journal() and may be null, so it is tested before
 * use. The skipped mark that note_skipped takes from it stays in this object for complete_info.
 */
#include "requests/kt_req_trans_ops.h"

#include "model/kt_file_req_info.h"
#include "requests/kt_file_req.h"
#include "requests/kt_trans_log_trans.h"

bool KT_FileReqTransOps::hist_due(KT_FileReq& req) {
    if (is_child() || is_hist() || !req.processed()) return false;
    KT_TransLogTrans* log = journal();
    // A missing journal does not block the history, but a missing queue below does.
    if (log && log->no_hist()) return false;
    KT_FileReqQueue* queue = req.man_resp();
    return queue && queue->auto_hist(&req);
}

KT_TransLogTrans* KT_FileReqTransOps::warn_journal() {
    KT_FileReq* root = req_root();
    KT_FileReqTransOps* top = root ? root->trans_ops() : nullptr;
    KT_TransLogTrans* log = top ? top->journal() : nullptr;
    return log ? log : journal();
}

void KT_FileReqTransOps::complete_info(const KT_FileReq& req, KT_FileReqInfo& info) const {
    const KT_Time due = req.tm_start_susp();
    // The start only moves later: a due time of 10:00 replaces 09:00, while 08:00 changes nothing.
    if (due.valid() && due > info.tm_started()) info.set_tm_started(due);
    std::uint8_t flags = 0;
    if (some_skipped_) flags |= KT_REQ_INFO_SKIPPED;
    if (req.processed() && is_hist()) flags |= KT_REQ_INFO_HIST;
    info.set_flags(flags, KT_REQ_INFO_SKIPPED | KT_REQ_INFO_HIST);
}

void KT_FileReqTransOps::note_cancelled() {
    if (is_child()) return;
    KT_TransLogTrans* log = journal();
    // An end status already recorded is kept, so a late cancel does not overwrite a result.
    if (!log || log->file_name().empty() || KT_TransLogTrans::end_status(log->req_status()))
        return;
    (void)log->set_req_status(KT_REQ_STAT_CANCELLED);
}

void KT_FileReqTransOps::note_skipped(KT_FileReq& req) {
    if (req.status() != KT_REQ_STAT_READY || req.hidden()) return;
    KT_TransLogTrans* log = journal();
    // Only ever sets the mark; clearing it is left to forget_skipped.
    if (log && log->some_skipped()) some_skipped_ = true;
}

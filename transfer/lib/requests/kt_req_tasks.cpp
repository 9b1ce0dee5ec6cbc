/*
 * Carries out the request tasks, one request per call of process. Kinds that need transfer
 * operations get them from trans_of and answer true without acting when there are none; several
 * pass on the result of the operation they call. The two manager checks work differently: they
 * gather one answer in found_ over all their calls and send it from their destructors, so their
 * lifetime decides when the answer goes out.
 */
#include "requests/kt_req_tasks.h"

#include <memory>

#include "core/kt_informer.h"
#include "core/kt_msg.h"
#include "model/kt_msg_ext.h"
#include "requests/kt_file_req.h"
#include "requests/kt_req_queue.h"
#include "requests/kt_req_trans_ops.h"
#include "requests/kt_trans_log_trans.h"

namespace {

// Manager notifications of the checks.
constexpr auto kManVisible = static_cast<KT_MAN_NTF>(6);
constexpr auto kManNotVisible = static_cast<KT_MAN_NTF>(7);
constexpr auto kManUnused = static_cast<KT_MAN_NTF>(13);

// The request's transfer operations when it is a transfer request, else null.
KT_FileReqTransOps* trans_of(KT_FileReq* req) {
    return req->trans() ? req->trans_ops() : nullptr;
}

}  // namespace

bool KT_FileReqTaskCancel::process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>&) {
    // Set before the stop below, so the reason is already there when the request ends. A processed
    // request gets it as well.
    if (skip_) req->set_skipped(KT_REQ_SKIP_USER);
    if (!req->processed()) {
        KT_FileReqTransOps* ops = trans_of(req);
        if (ops && req->running()) ops->journal_msg(KT_String(u"Cancelled"));
        req->stop(KT_STOP_1);
    }
    if (del_) req->set_del_forced(true, false, false);
    return true;
}

bool KT_FileReqTaskDelete::process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>&) {
    if (req->processed()) req->set_del_forced(true, check_, at_start_);
    return true;
}

bool KT_FileReqTaskRestart::process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>&) {
    if (!req->processed()) return true;
    return req->restart(nullptr, nullptr);
}

bool KT_FileReqTaskPause::process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>&) {
    if (!pause_ && req->suspended()) {
        // Continuing a request that waits for its start time starts it now: its schedule goes,
        // so it does not wait again after a restart.
        KT_FileReqTransOps* ops = trans_of(req);
        // The schedule is cleared in the journal before the start. If that fails, the task fails
        // and the request stays suspended, so it cannot run now and still hold its old start time.
        if (ops && ops->journal() && !ops->journal()->clr_schedule()) return false;
        req->start_susp(true);
        return true;
    }
    // Compares the exact status: a pause acts on RUNNING alone and a resume on every other status,
    // so pausing a paused request or resuming a running one changes nothing.
    const bool running = req->status() == KT_REQ_STAT_RUNNING;
    if (pause_ && running) req->set_paused(true);
    if (!pause_ && !running) req->set_paused(false);
    return true;
}

bool KT_FileReqTaskInfo::process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>&) {
    KT_FileReqTransOps* ops = trans_of(req);
    if (!ops) return true;
    KT_FileReqInfo info;
    // A child request is reported without an information record even when the flag is set; get_log
    // then receives null.
    const bool with_info = (flags_ & kWithInfo) && !ops->is_child();
    if (with_info) {
        req->get_info(info);
        req->adj_info(info, nullptr, nullptr);
    }
    return ops->get_log(req, query_, flags_, check_, with_info ? &info : nullptr);
}

bool KT_FileReqTaskHist::process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>&) {
    KT_FileReqTransOps* ops = trans_of(req);
    if (!ops || !req->processed()) return true;
    return check_ ? ops->check_hist() : ops->set_hist(true);
}

bool KT_FileReqTaskSkipErr::process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>&) {
    KT_FileReqTransOps* ops = trans_of(req);
    return !ops || ops->req_skip_err();
}

bool KT_FileReqTaskBrowse::process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>&) {
    KT_FileReqTransOps* ops = trans_of(req);
    return !ops || ops->req_browse();
}

// Needed because the unique_ptr member cannot be copied: clone() of the task template copies
// through here, and each copy of the task owns its own record. A null record stays null.
KT_FileReqTaskPropSet::KT_FileReqTaskPropSet(const KT_FileReqTaskPropSet& other)
    : KT_FileReqTaskOf(other),
      params_(other.params_ ? other.params_->clone() : nullptr),
      src_(other.src_),
      dst_(other.dst_) {}

bool KT_FileReqTaskPropSet::process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>&) {
    KT_FileReqTransOps* ops = trans_of(req);
    if (!ops || !params_) return true;
    // set_params receives a raw pointer to a fresh copy, so params_ stays intact for the next
    // request this task is applied to.
    return ops->set_params(params_->clone().release(), src_, dst_);
}

bool KT_FileReqTaskPropReq::process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>&) {
    KT_FileReqTransOps* ops = trans_of(req);
    KT_FileReqQueue* queue = req->man_resp();
    if (!ops || !queue) return true;
    KT_FileReqInfo info;
    KT_TransFileSet src;
    KT_TransFileSet dst;
    // adj_info is called on an empty record without get_info, since the message takes just the two
    // ids, the sets and the file operation from it.
    req->adj_info(info, &src, &dst);
    queue->informer().send(
        std::make_unique<KT_MsgReqParams>(req->id(), req->status(), ops->clone_params(), usr_data_,
                                          info.id_src(), src, info.id_dst(), dst, info.fileop())
            .release());
    return true;
}

// ---- usage and visibility checks ----

KT_FileReqTaskManChck::KT_FileReqTaskManChck(KT_Informer* informer, const KT_FileManId& man)
    : KT_FileReqTask(KT_TASK_ACTIVE), man_(man), informer_(informer) {}

// started_ and found_ are left at false rather than copied, so a copy begins its own scan and the
// temporary a caller queued from stays silent when it is destroyed.
KT_FileReqTaskManChck::KT_FileReqTaskManChck(const KT_FileReqTaskManChck& other)
    : KT_FileReqTask(other), man_(other.man_), informer_(other.informer_) {}

bool KT_FileReqTaskManChck::process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>&) {
    KT_FileReqTransOps* ops = trans_of(req);
    // One match settles the answer, so later requests are passed over once found_ is set. Hidden
    // requests do not count.
    if (found_ || !ops || req->hidden() || !ops->man_involved(man_)) return true;
    if (counts(req, *ops)) found_ = true;
    return true;
}

void KT_FileReqTaskManChck::send(std::uint32_t kind) {
    if (!informer_) return;
    informer_->send(
        std::make_unique<KT_MsgManNtf>(man_, static_cast<KT_MAN_NTF>(kind), KT_String()).release());
}

KT_FileReqTaskUsgChck::~KT_FileReqTaskUsgChck() {
    // Answering in the destructor means that the whole scan is over, as "unused" can be known only
    // after the last request. A task that was never started sends nothing, since its found_ says
    // nothing about the manager.
    if (started() && !found()) send(kManUnused);
}

KT_FileReqTask* KT_FileReqTaskUsgChck::clone() const {
    return std::make_unique<KT_FileReqTaskUsgChck>(*this).release();
}

bool KT_FileReqTaskUsgChck::counts(KT_FileReq* req, KT_FileReqTransOps&) const {
    return !req->processed();
}

KT_FileReqTaskVisChck::~KT_FileReqTaskVisChck() {
    // Unlike the usage check, both outcomes are reported: 6 when a request was found, 7 when none
    // was.
    if (started()) send(found() ? kManVisible : kManNotVisible);
}

KT_FileReqTask* KT_FileReqTaskVisChck::clone() const {
    return std::make_unique<KT_FileReqTaskVisChck>(*this).release();
}

bool KT_FileReqTaskVisChck::counts(KT_FileReq* req, KT_FileReqTransOps& ops) const {
    // An ended request keeps no manager shown, also before it moves to the history: the
    // data source's removal deletes such requests with it.
    return !req->processed() && !ops.is_hist();
}

// ---- log control, clone, involved data sources ----

bool KT_FileReqTaskLogCtrl::process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>&) {
    KT_FileReqTransOps* ops = trans_of(req);
    return !ops || ops->log_cmd(id_, cmd_);
}

bool KT_FileReqTaskClone::process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>& new_reqs) {
    KT_FileReqTransOps* ops = trans_of(req);
    if (!ops) return true;
    std::unique_ptr<KT_FileReq> made(ops->clone(paths_));
    // The unique_ptr keeps the new request until the list has accepted it; if append fails, the
    // request is deleted here. A null clone adds nothing, and the task still answers true.
    if (made && new_reqs.append(made.get())) made.release();
    return true;
}

bool KT_FileReqTaskDeleteInvolved::process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>&) {
    KT_FileReqTransOps* ops = trans_of(req);
    // A request that is still unprocessed is left alone even when it involves the data source.
    if (ops && req->processed() && ops->ds_involved(ds_)) req->set_del_forced(true, false, false);
    return true;
}

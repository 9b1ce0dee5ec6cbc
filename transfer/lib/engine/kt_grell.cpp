#include "engine/kt_grell.h"

#include <memory>
#include <utility>

#include "core/kt_file_comparator.h"
#include "core/kt_file_data.h"
#include "core/kt_file_frag.h"
#include "core/kt_msg.h"
#include "core/kt_path.h"
#include "core/kt_stat.h"
#include "core/kt_trans_log_cp.h"
#include "requests/kt_file_req.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_req_queue.h"

KT_GrellHost::~KT_GrellHost() = default;

namespace {

// Whether the request works for a user of the manager: all but the keep-alive, which only keeps
// an idle connection open.
bool is_work(KT_FileReq* req) {
    return !(req->type() == KT_REQ_TYPE_UMAN &&
             static_cast<KT_FileReqUMan*>(req)->cmd() == KT_MANAGE_KEEP_ALIVE);
}

}  // namespace

KT_Grell::KT_Grell(KT_Informer* informer) : KT_Thread(false), informer_(informer) {}

KT_Grell::~KT_Grell() {
    if (owner_) owner_->stop_unreg(this);
}

bool KT_Grell::assign_req(KT_FileReq* req) {
    for (;;) {
        {
            KT_LockGuard g(grell_lock_);
            if (!terminate_.load() && !ending_) {
                take_locked(req);
                work_event_.set();
                break;
            }
        }
        // A thread that was told to end, or that is past its last look at the request, must be
        // gone before a new one starts. Its end takes the lock: it is waited for without it.
        KT_Thread::wait_term();
        KT_LockGuard g(grell_lock_);
        if (!running()) {
            terminate_ = false;
            ending_ = false;
        }
    }
    if (!running() && !start()) {
        finish();
        return false;
    }
    return true;
}

void KT_Grell::take_locked(KT_FileReq* req) {
    fast_ = false;
    result_ = KT_REQ_STAT_ERROR;
    result_code_ = 0;
    status_text_.clear();
    // Counted before the thread can see the request, so that its end never comes first.
    counted_ = host_ && is_work(req);
    if (counted_) host_->grell_work(true);
    req_ = req;
    req->reset_executed();
    req->set_status(KT_REQ_STAT_RUNNING);
    idle_event_.reset();
}

void KT_Grell::run_inline(KT_FileReq* req) {
    {
        KT_LockGuard g(grell_lock_);
        take_locked(req);
    }
    // A request stopped before it began never runs, as on the thread; the files handed over
    // with it end with it.
    if (req->stopped()) {
        result_ = KT_REQ_STAT_CANCELLED;
    } else {
        fast_ = req->fast_proc();
        (void)exec_req(req);
        run_more(req);
    }
    carried();
    finish();
}

bool KT_Grell::busy(KT_FileReq* /*req*/) {
    KT_LockGuard g(grell_lock_);
    return req_.load() != nullptr;
}

bool KT_Grell::run() {
    bool ok = true;
    for (;;) {
        while (!terminate_.load()) {
            if (stopped()) break;
            work_event_.wait(KT_INFINITE);
            if (stopped()) break;
            if (KT_FileReq* req = req_.load()) {
                fast_ = req->fast_proc();
                if (!exec_req(req)) ok = false;
                run_more(req);
                carried();
                finish();
            }
        }
        // A request handed over after the last look is run, unless the worker stops or was told
        // to end; from the mark on, a request handed over waits for this thread's end and starts
        // a new one (without it, it could land between the last look and the end, and never run).
        KT_LockGuard g(grell_lock_);
        if (req_.load() != nullptr && !stopped() && !terminate_.load()) continue;
        ending_ = true;
        break;
    }
    // A request that was assigned but never begun ends here without being executed.
    finish();
    return ok;
}

void KT_Grell::stop_done(KT_STOP_TYPE level, KT_STOP_TYPE own_type) {
    KT_Thread::stop_done(level, own_type);
    KT_LockGuard g(grell_lock_);
    work_event_.set();
}

void KT_Grell::finish() {
    fast_ = true;
    if (req_.load() == nullptr) return;
    KT_FileReqObsData data;
    KT_REQ_STAT result = KT_REQ_STAT_ERROR;
    KT_FileReq* req = nullptr;
    bool counted = false;
    {
        // The outcome is taken with the request: once req_ is null the pool may hand this worker
        // its next request, whose start resets them.
        KT_LockGuard g(grell_lock_);
        req = req_.exchange(nullptr);
        counted = std::exchange(counted_, false);
        result = result_;
        data.value = result_code_;
        data.text = status_text_;
        idle_event_.set();
    }
    // The work ends before the request does: whoever waits for the request (its parent, the
    // window of the manager) finds the manager's count down once it has ended.
    if (counted) host_->grell_work(false);
    if (req == nullptr) return;
    if (!proven_.load() && KT_FileReq::processed(result)) proven_ = true;
    req->req_preterm();
    req->set_status(result, false, data);
}

std::vector<KT_FileReqCopy*> KT_Grell::files_to_carry(KT_FileReqCopy* req) {
    std::vector<KT_FileReqCopy*> files;
    files.reserve(req->more().size() + 1);
    files.push_back(req);
    for (const auto& more : req->more()) {
        if (more->processed()) continue;
        more->reset_executed();
        files.push_back(more.get());
    }
    return files;
}

void KT_Grell::run_more(KT_FileReq* req) {
    auto* lead = req->type() == KT_REQ_TYPE_COPY ? static_cast<KT_FileReqCopy*>(req) : nullptr;
    if (!lead || lead->more().empty()) return;
    // The first file's outcome is the request's own: kept for its end.
    const KT_REQ_STAT result = result_;
    const std::uint32_t code = result_code_;
    const KT_String text = status_text_;
    for (const auto& more : lead->more()) {
        if (more->processed()) continue;
        result_ = KT_REQ_STAT_ERROR;
        result_code_ = 0;
        status_text_.clear();
        if (more->stopped() || stopped() || lead->stopped()) {
            result_ = KT_REQ_STAT_CANCELLED;
        } else {
            more->reset_executed();
            (void)exec_req(more.get());
        }
        end_more(more.get());
    }
    result_ = result;
    result_code_ = code;
    status_text_ = text;
}

void KT_Grell::end_more(KT_FileReqCopy* more) {
    // A copy step is never tried again by its queue: it ends here whatever happened.
    if (!KT_FileReq::processed(result_)) result_ = KT_REQ_STAT_ERROR;
    KT_FileReqObsData data;
    data.value = result_code_;
    data.text = status_text_;
    more->req_preterm();
    more->set_status(result_, false, data);
}

void KT_Grell::set_result(KT_FileReq* req, bool ok) {
    result_ = KT_REQ_STAT_ERROR;
    if (req_.load() == nullptr || req == nullptr) return;
    req->set_executed(ok);
    if (req->stopped()) {
        result_ = KT_REQ_STAT_CANCELLED;
    } else if (req->executed()) {
        result_ = KT_REQ_STAT_READY;
    }
}

void KT_Grell::conn_result(KT_FileReq* req, bool ok, bool lost, bool refused, bool final) {
    if (lost) proven_ = false;
    if (!req || req_.load() == nullptr) return;
    KT_FileReqQueue* queue = req->man_resp();
    if (!lost) {
        if (queue) queue->set_unreachable(false);
        if (final && !req->executed() && !req->stopped()) req->set_final_fail();
        return;
    }
    if (!ok || refused || req->stopped() || req->executed() || req->status() == KT_REQ_STAT_PAUSED)
        return;
    if (req->can_retry()) {
        result_ = KT_REQ_STAT_RESTARTING;
    } else if (queue) {
        queue->set_unreachable(true);
    }
}

bool KT_Grell::exec_req(KT_FileReq* req) {
    if (req == nullptr) return false;
    req->wait_npaused();
    return true;
}

void KT_Grell::send_status(const KT_String& status, const KT_String& detail) {
    if (informer_) informer_->send(new KT_MsgGrellNtf(KT_GRELL_STATUS, id_, status, detail));
}

bool KT_Grell::copy_get(KT_GrellCopy& /*copy*/) {
    return false;
}

bool KT_Grell::copy_put(KT_GrellCopy& /*copy*/) {
    return false;
}

bool KT_Grell::list_into(KT_FileReq* /*req*/, const KT_PathDef& /*dir*/, const KT_PathMan& /*man*/,
                         KT_FileListStore& /*store*/) {
    return false;
}

namespace {

// "GET name", "GET name (offset)" or "GET name (position - end)" for a fragment.
KT_String copy_status(const char16_t* word, const KT_GrellCopy& copy) {
    KT_String text = KT_String::format_impl(u"%s %s", word, copy.name);
    if (copy.frag) {
        text += KT_String::format_impl(u" (%lld - %lld)", static_cast<long long>(copy.frag->pos),
                                       static_cast<long long>(copy.frag->end));
    } else if (copy.offset > 0) {
        text += KT_String::format_impl(u" (%lld)", static_cast<long long>(copy.offset));
    }
    return text;
}

}  // namespace

bool KT_Grell::op_copy(KT_FileReqCopy* req) {
    // The fragments of a file wait for their connections, which log in one by one: a connection
    // takes a fragment still waiting when it is ready, and goes on with the next one still
    // waiting after it, so none stands idle while another logs in. A request whose fragment was
    // taken before its connection was ready, with none left waiting, has nothing to fetch.
    const KT_FileFrag* first = req->frag();
    const bool parts = first && (first->start != 0 || first->end != 0) &&
                       req->side() == KT_FileReqCopy::kSrc;
    bool claim = parts && claims_parts_when_ready();
    if (parts && !claim && !req->begin_frag()) return true;
    for (;;) {
        KT_GrellCopy copy;
        const int go = copy_begin(req, copy);
        if (go <= 0) return go == 0;
        copy.claim = claim;
        claim = false;
        if (!(copy.get ? copy_get(copy) : copy_put(copy))) return false;
        if (!copy_end(copy)) return false;
        if (!parts || !req->executed() || !req->next_frag()) return true;
    }
}

int KT_Grell::copy_begin(KT_FileReqCopy* req, KT_GrellCopy& copy) {
    copy.req = req;
    KT_TransLogCp* log = req->log();
    copy.log = log;
    if (!KT_Stat(log != nullptr, KT_STAT_AT)) return -1;
    copy.get = req->side() == KT_FileReqCopy::kSrc;
    if (!copy.get && req->side() != KT_FileReqCopy::kDst) return 0;
    const KT_ComplPath& remote = copy.get ? req->src() : req->dst();
    if (!path_text(remote.man(), remote.path(), copy.remote)) return -1;
    copy.name = log->name_actual().empty() ? remote.path().last() : log->name_actual();
    const std::uint8_t ascii = copy.get ? KT_TransLogCp::kSrcAscii : KT_TransLogCp::kDstAscii;
    copy.mode = (log->mode_flags() & ascii) ? KT_TRANS_ASCII : KT_TRANS_BINARY;
    if (copy.get) {
        // The fragments of one file share its sub-journal: the file's downloaded size is
        // recorded only by a request that fetches it whole.
        KT_FileFrag* frag = req->frag();
        copy.whole = !(frag && (frag->start != 0 || frag->end != 0));
        if (copy.whole) log->size_down = -1;
        if (!copy.whole) {
            copy.frag = frag;
            copy.offset = frag->pos;
        } else if ((log->trans_flags() & KT_TransLogCp::kRequested) &&
                   copy.mode == KT_TRANS_BINARY && host_ && host_->can_resume_get()) {
            // Data asked for before: the download goes on behind what arrived.
            copy.offset = log->size();
        }
        if (!log->set_flags(0, KT_TransLogCp::kRequested)) return -1;
        (void)log->set_state(KT_TransLogCp::kReceiving);
        if (step_status()) send_status(copy_status(u"GET", copy), KT_String());
        return 1;
    }
    log->size_up = -1;
    if (req->cmp_type() != 0) {
        copy.own_cmp =
            std::make_unique<KT_FileComparator>(static_cast<KT_CMP_METHOD>(req->cmp_type()));
        copy.cmp = copy.own_cmp.get();
    }
    if ((log->trans_flags() & KT_TransLogCp::kWritten) && copy.mode == KT_TRANS_BINARY &&
        !copy.cmp && host_ && host_->can_resume_own_put()) {
        // Written to before by this copy: the upload goes on behind what the server holds of the
        // file. A server file longer than the data cannot be what was sent of them: it is
        // written again from the start.
        KT_PathDef dir = remote.path();
        dir.remove_last();
        if (!KT_Stat(dir.valid(), KT_STAT_AT)) return -1;
        KT_String text;
        if (!path_text(remote.man(), dir, text)) return -1;
        send_status(KT_String::format_impl(u"%s %s", u"LIST", text), KT_String());
        KT_FileListStore store(remote.man().case_sens());
        if (!list_into(req, dir, remote.man(), store)) return -1;
        if (!req->executed() || req->stopped()) return 0;
        for (const auto& node : store.nodes()) {
            const KT_FileData& entry = node->data();
            if (entry.name().compare(remote.path().last(), remote.man().case_sens()) == 0 &&
                (entry.flags() & KT_FD_SZ_EXACT) && entry.size() <= log->size())
                copy.offset = entry.size();
        }
    }
    if (!log->set_flags(0, KT_TransLogCp::kWritten)) return -1;
    (void)log->set_state(KT_TransLogCp::kSending);
    if (step_status())
        send_status(copy_status(copy.cmp ? u"COMPARE" : u"PUT", copy), KT_String());
    return 1;
}

bool KT_Grell::copy_end(KT_GrellCopy& copy) {
    KT_FileReqCopy* req = copy.req;
    KT_TransLogCp* log = copy.log;
    if (copy.get) {
        if (copy.whole && req->executed()) log->size_down = copy.moved;
        return true;
    }
    if (req->executed() && !req->stopped()) (void)log->set_state(KT_TransLogCp::kComplete);
    if (copy.cmp && (!copy.cmp->equal() || req->executed())) {
        if (!log->set_cmp_report(copy.cmp->report(), copy.cmp->equal() && req->executed()))
            return false;
    } else if (req->executed()) {
        log->size_up = copy.moved;
    }
    return true;
}

bool KT_Grell::path_text(const KT_PathMan& man, const KT_PathDef& path, KT_String& text) {
    text.clear();
    // The server's own path: the data source's name that a path may begin with is not part of it.
    KT_Stat st(man.build_path(text, path, false, 0), KT_STAT_AT);
    if (st) st = KT_Stat(!text.empty(), KT_STAT_AT);
    return st;
}

KT_PathMan KT_Grell::req_path_man(const KT_FileReq* req) {
    const KT_FileReqQueue* queue = req->man_resp();
    return queue ? queue->opts().man_path() : KT_PathMan();
}

bool KT_Grell::scan_begin(KT_FileReqScan* req, const KT_PathMan& man, bool& ok) {
    ok = true;
    KT_FileListStore* store = req->store();
    if (store) {
        store->clear();
    } else if (informer_) {
        informer_->send(new KT_MsgTreeNtf(req->path(), KT_TREE_NTF_STARTED, true, KT_String()));
    }
    KT_PathDef root;
    if (!root.set_dir_pre(man)) {
        ok = false;
        return true;
    }
    if (!req->path().has_prefix() || !req->path().is_equal(root, man.case_sens(), false))
        return false;
    const KT_FileData entry(KT_String(man.dir_sep()), true);
    auto node = std::make_unique<KT_FileTreeNode>(man.case_sens(), entry, KT_TREE_NODE_NEW);
    if (store) {
        if (store->matches(entry.name())) ok = store->append(std::move(node));
        return true;
    }
    auto scan = std::make_unique<KT_MsgTreeScan>(root);
    ok = scan->insert(node.get());
    if (!ok) return true;
    node.release();
    if (informer_) informer_->send(scan.release());
    return true;
}

KT_String KT_Grell::chmod_text(const KT_FileData* entry, std::uint32_t mode) {
    const char16_t type = entry && !entry->accf().empty() ? entry->accf().view()[0] : u'-';
    return KT_FileData::mode_text(type, mode);
}

bool KT_Grell::exec_op(KT_FileReq* req) {
    switch (req->type()) {
        case KT_REQ_TYPE_MKDIR:
            return op_mkdir(static_cast<KT_FileReqMkdir*>(req));
        case KT_REQ_TYPE_REN:
            return op_ren(static_cast<KT_FileReqRen*>(req));
        case KT_REQ_TYPE_CHMOD:
            return op_chmod(static_cast<KT_FileReqChmod*>(req));
        case KT_REQ_TYPE_PWD:
            return op_pwd(static_cast<KT_FileReqPwd*>(req));
        case KT_REQ_TYPE_RM:
            return op_rm(static_cast<KT_FileReqRm*>(req));
        case KT_REQ_TYPE_SCAN:
            return op_scan(static_cast<KT_FileReqScan*>(req));
        case KT_REQ_TYPE_COPY:
            return op_copy(static_cast<KT_FileReqCopy*>(req));
        case KT_REQ_TYPE_UMAN:
            return op_uman(static_cast<KT_FileReqUMan*>(req));
        case KT_REQ_TYPE_DTRANS:
            return op_dtrans(static_cast<KT_FileReqDTrans*>(req));
        case KT_REQ_TYPE_RES_LNK:
            return op_reslnk(static_cast<KT_FileReqResLnk*>(req));
        case KT_REQ_TYPE_CRAWL:
            return op_crawl(static_cast<KT_FileReqCrawl*>(req));
        case KT_REQ_TYPE_LOCK:
            return op_lock(static_cast<KT_FileReqLock*>(req));
        case KT_REQ_TYPE_UNLOCK:
            return op_unlock(static_cast<KT_FileReqUnlock*>(req));
        default:
            return false;
    }
}

bool KT_Grell::op_mkdir(KT_FileReqMkdir* /*req*/) {
    return false;
}
bool KT_Grell::op_ren(KT_FileReqRen* /*req*/) {
    return false;
}
bool KT_Grell::op_chmod(KT_FileReqChmod* /*req*/) {
    return false;
}
bool KT_Grell::op_pwd(KT_FileReqPwd* /*req*/) {
    return false;
}
bool KT_Grell::op_rm(KT_FileReqRm* /*req*/) {
    return false;
}
bool KT_Grell::op_scan(KT_FileReqScan* /*req*/) {
    return false;
}
bool KT_Grell::op_uman(KT_FileReqUMan* /*req*/) {
    return false;
}
bool KT_Grell::op_dtrans(KT_FileReqDTrans* /*req*/) {
    return false;
}
bool KT_Grell::op_reslnk(KT_FileReqResLnk* /*req*/) {
    return false;
}
bool KT_Grell::op_crawl(KT_FileReqCrawl* /*req*/) {
    return false;
}
bool KT_Grell::op_lock(KT_FileReqLock* /*req*/) {
    return true;
}
bool KT_Grell::op_unlock(KT_FileReqUnlock* /*req*/) {
    return true;
}

void KT_Grell::ren_clear_target(KT_FileReqRen* req) {
    if (!req->overwrite()) return;
    KT_FileReqRm rm(*req->parent(), req->dst(), false);
    rm.reset_executed();
    if (!op_rm(&rm) || !rm.executed() || rm.stopped()) req->set_executed(false);
}

void KT_Grell::end_req(KT_FileReq* req, bool ok, const KT_String& error, bool quiet) {
    set_result(req, ok);
    // A stopped request failed nothing: its worker is as ready as after one that ran.
    const bool failed = !req->executed() && !req->stopped();
    KT_String text;
    if (failed) text = error;
    if (KT_FileReq::processed(result_)) req->set_err_msg(text);
    if (quiet) return;
    if (failed)
        send_status(KT_String(u"Error"), text);
    else if (step_status())
        send_status(KT_String(u"Ready"), KT_String());
}

void KT_Grell::set_lnk_result(KT_FileReqResLnk* req, const KT_String& target, bool is_dir) {
    req->set_lnk(target, is_dir);
    if (KT_FileData* entry = req->entry()) {
        const std::uint16_t flags = entry->flags();
        entry->set_flags(
            static_cast<std::uint16_t>(is_dir ? flags | KT_FD_DIR : flags & ~KT_FD_DIR));
    }
}

#include "engine/kt_grell_trans.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/kt_file_names.h"
#include "core/kt_stat.h"
#include "core/kt_time.h"
#include "engine/kt_file_man_of.h"
#include "engine/kt_grell_trans_crawl.h"
#include "engine/kt_grell_trans_fops.h"
#include "engine/kt_grell_trans_names.h"
#include "engine/kt_grell_trans_ops.h"
#include "engine/kt_grell_trans_perm.h"
#include "engine/kt_grell_trans_step.h"
#include "engine/kt_grell_trans_watch.h"
#include "engine/kt_grell_walk.h"
#include "model/kt_msg_ext.h"
#include "model/kt_result_file.h"
#include "requests/kt_file_req_man.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_file_req_trans_cp.h"
#include "requests/kt_file_req_trans_rm.h"
#include "requests/kt_tmp_file_man.h"
#include "requests/kt_trans_log_records.h"

// The transfer worker's request, its phases and the mirror's schedule; the walk of a folder level
// is in kt_grell_trans_level.cpp, the decisions on its entries in kt_grell_trans_decide.cpp, its
// batches of files in kt_grell_trans_batch.cpp (the sides of a file's copy in
// kt_grell_trans_sub.cpp, their checks in kt_grell_trans_check.cpp and the records of finished
// files in kt_grell_trans_place.cpp).

namespace {

constexpr std::int64_t kDay = 86400;
// A long wait is computed again at least this often (seconds).
constexpr std::int64_t kMaxWait = 3600;
// The file operation of the record of a child that deletes a copy's temporary files.
constexpr std::uint8_t kOpRmTmp = 8;

bool local_day(std::int64_t t, std::tm& out) {
    const std::time_t v = static_cast<std::time_t>(t);
    return ::localtime_r(&v, &out) != nullptr;
}

}  // namespace

KT_GrellTrans::KT_GrellTrans(KT_Informer* informer) : KT_Grell(informer) {
    KT_GrellTransFops::register_ops();
    KT_GrellTransPerm::register_ops();
    KT_GrellTransCrawl::register_ops();
    KT_GrellTransWatch::register_ops();
}

KT_GrellTrans::~KT_GrellTrans() {
    KT_Thread::wait_term();
}

std::int64_t KT_GrellTrans::now() const {
    return clock_ ? clock_() : static_cast<std::int64_t>(std::time(nullptr));
}

// ---- schedule ----

bool KT_GrellTrans::next_run(std::int64_t last, std::uint8_t kind, std::uint32_t tm_def,
                             std::uint16_t dayspec, std::int64_t& next) {
    if (kind == kInterval) {
        next = last + tm_def;
        return true;
    }
    if (kind < kDaily || kind > kMonthly) return false;
    if (kind == kWeekly && dayspec > 6) return false;
    if (kind == kMonthly && (dayspec < 1 || dayspec > 31)) return false;
    std::tm lt{};
    if (!local_day(last, lt)) return false;
    std::tm midnight{};
    midnight.tm_year = lt.tm_year;
    midnight.tm_mon = lt.tm_mon;
    midnight.tm_mday = lt.tm_mday;
    midnight.tm_isdst = -1;
    const std::time_t m = std::mktime(&midnight);
    if (m == static_cast<std::time_t>(-1)) return false;
    std::int64_t cand = static_cast<std::int64_t>(m) + kDay + tm_def;
    if (kind == kDaily) {
        next = cand;
        return true;
    }
    // The weekday and the day of the month are those of the local calendar, like the time of
    // day; a month without the day is passed over (at most a year is searched).
    for (int i = 0; i < 400; ++i, cand += kDay) {
        std::tm c{};
        if (!local_day(cand, c)) return false;
        if (kind == kWeekly ? c.tm_wday == dayspec : c.tm_mday == dayspec) {
            next = cand;
            return true;
        }
    }
    return false;
}

bool KT_GrellTrans::wait_due(KT_FileReqTransCp& req, std::int64_t last) {
    const KT_FileReqTransParamsCp p = req.log().params();
    for (;;) {
        std::int64_t next = 0;
        if (!next_run(last, p.mirror_tm(), p.tm_def(), p.dayspec(), next)) {
            req.eh().set_err(2, u"The schedule of the mirror is not valid (kind %u, day %u).",
                             unsigned{p.mirror_tm()}, unsigned{p.dayspec()});
            return false;
        }
        const std::int64_t t = now();
        if (t >= next) return true;
        if (req.stopped()) return false;
        const std::int64_t wait = std::min(next - t, kMaxWait);
        req.change_event().wait(static_cast<unsigned>(wait * 1000));
        if (req.stopped()) return false;
    }
}

// ---- names ----

KT_String KT_GrellTrans::dst_name(const KTTL::KT_ListVal<KT_String>* dst_names,
                                  const KTTL::KT_ListVal<KT_String>* src_names,
                                  const KT_String& entry, bool case_sens, KT_FileReqTransCp* req,
                                  bool compare) {
    KT_String chosen = entry;
    const bool lists = dst_names && src_names;
    const bool paired =
        lists && (!compare || (dst_names->list_count() == 1 && src_names->list_count() == 1));
    if (paired) {
        const unsigned n = std::min(dst_names->list_count(), src_names->list_count());
        for (unsigned i = 0; i < n; ++i) {
            if (src_names->at(i).compare(entry, case_sens) == 0) {
                chosen = dst_names->at(i);
                break;
            }
        }
    }
    if (req) chosen = req->log().params().dfnm_rules().get_dst(chosen, case_sens);
    return chosen.empty() ? entry : chosen;
}

// ---- request ----

bool KT_GrellTrans::exec_req(KT_FileReq* req) {
    auto* cp = dynamic_cast<KT_FileReqTransCp*>(req);
    const KT_TransOpFn op = req && !cp ? KT_GrellTransOps::singleton().find(req->type()) : nullptr;
    KT_FileReqTransOps* ops = req ? req->trans_ops() : nullptr;
    KT_TransLogTrans* log = ops ? ops->journal() : nullptr;
    if (!KT_Grell::exec_req(req) || (!cp && !op) || !log) {
        set_result(req, false);
        return false;
    }
    // A subfolder's request writes neither the start, the warnings nor the end into its journal:
    // its top request's journal tells the user.
    const bool child = ops->is_child();
    // A subfolder's start and end are steps of its top request on the worker's status line:
    // shown only while the steps' status lines are on; its error goes either way.
    const bool quiet = child && !step_status();
    bool ok = log->set_req_status(KT_REQ_STAT_RUNNING);
    if (!quiet) send_status(KT_String(u"Started"), KT_String());
    if (ok) {
        const bool first = log->nomsgs();
        if (!child)
            ok = log->add_msg(KT_String(first ? u"Started" : u"Restarted"), KT_LOG_MSG_OTHER, true);
        const std::unique_ptr<KT_FileReqTransParams> p = log->clone_params();
        const bool warn = ok && first && !child;
        if (warn && p && p->filter().ff_set())
            ok =
                log->add_msg(KT_String(u"WARNING! File filter in effect."), KT_LOG_MSG_OTHER, true);
        const KT_DstFileNameMan* rules = p ? p->dfnm() : nullptr;
        if (ok && warn && rules && (rules->rules_skip().set() || rules->rules_ovrwrt().set()))
            ok = log->add_msg(KT_String(u"WARNING! Overwrite rules in effect."), KT_LOG_MSG_OTHER,
                              true);
        if (ok && warn && rules && rules->cmd() != KT_DST_REN_KEEP)
            ok = log->add_msg(KT_String(u"WARNING! File name conversions in effect."),
                              KT_LOG_MSG_OTHER, true);
        KT_TransOpRun run;
        run.ntmpfiles = ntmpfiles_;
        run.first = first;
        run.run_children = [this](KT_FileReq& parent) { return run_children(parent); };
        if (ok) ok = cp ? proc_cp(*cp) : op(run, *req);
    }
    set_result(req, ok);
    KT_STOP_TYPE level = KT_STOP_NONE;
    req->stopped(&level, false);
    // A request stopped to be continued later keeps its status Running in the journal.
    if (level != KT_STOP_2) {
        KT_Stat st(log->set_req_status(result_), KT_STAT_AT);
        if (st && !child) st = log->set_tm_finished();
        if (st && !child) st = log->add_msg(KT_String(u"Terminated"), KT_LOG_MSG_OTHER, true);
        if (st) st = log->send_result(result_);
    }
    if (!quiet || result_ == KT_REQ_STAT_ERROR)
        send_status(KT_ResultFile::status_word(result_), KT_String());
    return ok;
}

bool KT_GrellTrans::managers_ready(KT_FileReqTransCp& req) {
    if (!req.man_src() || !req.man_dst()) {
        req.eh().set_err(2, u"The copy has no %s file manager.",
                         req.man_src() ? u"destination" : u"source");
        return false;
    }
    // Each server is asked once what it supports (resumed transfers among it). A server that
    // supports less only transfers whole files, so the outcome does not end the copy.
    for (KT_FileReqMan* man : {req.man_src(), req.man_dst()}) {
        auto* caps = dynamic_cast<KT_FileManCaps*>(man);
        if (!caps || req.stopped()) continue;
        req.reset_executed();
        if (!caps->server_check(req)) return false;
    }
    req.reset_executed();
    return true;
}

bool KT_GrellTrans::proc_cp(KT_FileReqTransCp& req) {
    req.reset_executed();
    done_.clear();
    whole_.clear();
    if (!managers_ready(req)) return false;
    const std::uint8_t mode = req.log().params().op_mode();
    const bool mirror =
        mode == KT_FileReqTransCp::kMirror || mode == KT_FileReqTransCp::kMirrorSync;
    if (req.is_child()) {
        // A subfolder: one walk of its level in its parent's phase and round; a move deletes the
        // sources this request copied.
        bool ok = walk_top(req);
        // A write of the family that failed for good stopped this folder short: it ends in
        // error (never Ready), so that its parent does not record it as done and a later run
        // goes on with what it left.
        if (!req.write_fault().empty()) req.set_executed(false);
        if (ok && !mirror && req.executed() && !req.stopped() && req.log().params().del_src())
            ok = rm_sources(req);
        return ok;
    }
    req.clear_write_fault();
    if (mirror) return mirror_rounds(req);
    missing_.clear();
    bool ok = run_phases(req);
    if (!unlock_auto(req)) ok = false;
    req.round_done();
    if (ok && req.executed() && !req.stopped() && req.log().params().del_src())
        ok = rm_sources(req);
    if (ok) ok = not_found(req);
    if (ok) ok = fault_end(req);
    return ok;
}

bool KT_GrellTrans::run_phases(KT_FileReqTransCp& req) {
    KT_TransLogTransCp& log = req.log();
    bool ok = true;
    for (;;) {
        const std::uint8_t phase = log.phase();
        if (phase >= KT_TransLogTransCp::kDone || req.stopped()) break;
        req.reset_executed();
        if (phase == KT_TransLogTransCp::kTransfer)
            ok = walk_top(req);
        else if (phase == KT_TransLogTransCp::kWait)
            ok = confirm_upload(req);
        else
            ok = write_back(req);
        if (!ok || !req.executed() || req.stopped()) break;
        // A named entry that was not found keeps the copy in its transfer phase: the request
        // ends in error, and a later run of it looks for the entry again.
        if (phase == KT_TransLogTransCp::kTransfer && !missing_.empty()) break;
        if (!log.next_phase()) return false;
    }
    return ok;
}

bool KT_GrellTrans::confirm_upload(KT_FileReqTransCp& req) {
    KT_TransLogTransCp& log = req.log();
    // Only an edited file is offered back, and only when something was fetched.
    if (log.fileop() != KT_FILEOP_EDIT || !log.some_processed(KT_TransLogTrans::kProcDone))
        return true;
    if (!log.add_msg(KT_String(u"Ready to upload changes (waiting for user confirmation)."),
                     KT_LOG_MSG_OTHER, true))
        return false;
    // The notification carries the request's information (its label among it), so the fetched
    // files can be handed to the user while the request waits.
    if (informer()) {
        auto msg = std::make_unique<KT_MsgReqNtf>(KT_REQ_NTF_UPLOAD_WAIT, req.id());
        req.get_info(msg->info());
        informer()->send(msg.release());
    }
    // Resuming the request is the user's confirmation; a stop ends it here.
    req.set_paused(true);
    req.wait_npaused();
    return true;
}

bool KT_GrellTrans::write_back(KT_FileReqTransCp& req) {
    switch (req.log().fileop()) {
        // Nothing of these comes back: the client only shows or prints the files.
        case KT_FILEOP_OPEN:
        case KT_FILEOP_VIEW:
        case KT_FILEOP_PRINT:
        case KT_FILEOP_UPDATE_DEF:
        case KT_FILEOP_UPDATE_FILE:
        case KT_FILEOP_FIND:
            return true;
        default:
            if (!walk_top(req)) return false;
            if (!req.executed() || req.stopped()) return true;
            return rm_tmp_child(req);
    }
}

bool KT_GrellTrans::rm_tmp_child(KT_FileReqTransCp& req) {
    KT_TransLogTransCp& log = req.log();
    KT_FileReqMan* man = req.man_src();
    if (req.is_child() || !man) return true;
    const KT_PathDef dir = log.path_src();
    std::vector<KT_String> found;
    log.rm_tmp_files(found);
    // Only the program's own temporary files go: those in its journal folder.
    const KT_PathMan rules = man->opts().man_path();
    KTTL::KT_ListVal<KT_String> names;
    for (const KT_String& n : found) {
        KT_String local;
        if (n.empty() || !kt_plain_name(n) || kt_trans_cp::listed(names, n, man->case_sens()) ||
            !rules.build_path(local, kt_trans_cp::child_path(dir, n), false, 0) ||
            !KT_TmpFileMan::singleton().inside(local))
            continue;
        if (!names.append(n)) return false;
    }
    if (names.list_count() == 0) return true;
    auto* queue = dynamic_cast<KT_FileReqMan*>(req.man_resp());
    if (!queue) return false;
    // The parent records the child by its journal; the child's journal is linked to the record.
    KT_TransLogFileGrpFop rec;
    rec.op = kOpRmTmp;
    rec.state = KT_FOP_PENDING;
    rec.path = KT_PathDefDir(dir, true);
    std::uint32_t seq = 0;
    if (!log.set_status(rec, &seq) || seq == 0) return false;
    // The temporary files are the program's own: they go without a question.
    KT_FileReqTransParamsRm params(log.params());
    params.set_forced_exec(KT_FEXEC_ON);
    params.set_del_at_once(false);
    params.set_del_check(false);
    auto child = std::make_unique<KT_FileReqTransRm>(man, KT_TransFileSet(dir, names), params,
                                                     req.id_master());
    child->set_man_id(log.phase() == KT_TransLogTransCp::kWriteBack ? log.id_man_dst()
                                                                    : log.id_man_src());
    child->set_parent_id(req.id());
    child->journal()->init_link(seq, log.file_name());
    if (!child->req_preadd()) return false;
    rec.sub = KT_TransLogName(child->journal()->file_name());
    if (!log.set_status(rec, nullptr)) {
        (void)child->journal()->del_log();
        return false;
    }
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    if (!queue->add(child.release(), &req, &obs, KT_REQ_STAT_QUEUED, &id)) return false;
    (void)log.set_id_req_child(rec.path, id);
    const bool ran = run_children(req);
    obs.wait();
    const bool ready = obs.status() == KT_REQ_STAT_READY;
    rec.state = ready ? KT_FOP_DONE : KT_FOP_PENDING;
    if (!log.set_status(rec, nullptr)) return false;
    if (!ready && !req.stopped()) req.set_executed(false);
    return ran;
}

bool KT_GrellTrans::unlock_auto(KT_FileReqTransCp& req) {
    // A request stopped to go on later keeps its locks for the rest of its work.
    KT_STOP_TYPE level = KT_STOP_NONE;
    req.stopped(&level, false);
    if (level == KT_STOP_2) return true;
    KT_TransLogTransCp& log = req.log();
    const std::uint16_t bit = log.lock_auto();
    if (bit == 0) return true;
    // The locks were taken on the source of the transfer phase.
    const bool back = log.phase() == KT_TransLogTransCp::kWriteBack;
    KT_FileReqMan* man = back ? req.man_dst() : req.man_src();
    if (!man) return true;
    KT_TransWalk walk(req, *man, log, log.params().filter(), ntmpfiles_);
    const bool was = req.executed();
    const bool ok = walk.unlock_auto(bit);
    if (was) req.set_executed(true);
    return ok;
}

bool KT_GrellTrans::rm_sources(KT_FileReqTransCp& req) {
    // Only files whose copy is recorded as done are deleted: a file that was not copied, or
    // was refused, stays where it is.
    for (const KT_PathDefDir& path : done_) {
        if (req.stopped()) break;
        if (req.log().skip_del(path) != KT_LOG_SKIP_NONE) continue;
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        if (!req.man_src()->add(new KT_FileReqRm(req, path, false), &req, &obs, KT_REQ_STAT_QUEUED,
                                &id))
            return false;
        obs.wait();
        req.set_executed(obs.status() == KT_REQ_STAT_READY);
    }
    return true;
}

bool KT_GrellTrans::mirror_rounds(KT_FileReqTransCp& req) {
    KT_TransLogTransCp& log = req.log();
    bool ok = true;
    while (!req.stopped()) {
        const std::int64_t last = log.tm_last_cp().impl();
        if (last != -1 && !wait_due(req, last)) {
            if (!req.stopped()) ok = false;
            break;
        }
        req.reset_executed();
        ok = walk_top(req);
        if (!unlock_auto(req)) ok = false;
        if (!ok || req.stopped()) break;
        if (!req.write_fault().empty()) return fault_end(req);
        req.round_done();
        // A failed round waits for the next run as well, so a lasting fault does not make the
        // worker spin; only a good one starts the error count anew.
        if (!log.set_tm_last_cp(KT_Time(now()))) {
            ok = false;
            break;
        }
        if (req.executed()) req.reset_err_cnt();
    }
    return ok;
}

bool KT_GrellTrans::not_found(KT_FileReqTransCp& req) {
    if (missing_.empty() || req.stopped()) return true;
    // The request ends in error with the reason as its last error, which the result file, the
    // history and the request's log show.
    KT_String text;
    text.format(u"The file(s) %s could not be found.", missing_);
    if (req.log().last_err() != text) req.eh().set_err(1, text);
    req.set_executed(false);
    return true;
}

bool KT_GrellTrans::run_children(KT_FileReq& req) {
    auto* queue = dynamic_cast<KT_FileReqMan*>(req.man_resp());
    if (!queue) return false;
    bool ok = true;
    while (!req.stopped()) {
        KT_FileReq* got = nullptr;
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        if (!queue->add(new KT_FileReqPop(req.eh(), &got, req.id()), &req, &obs, KT_REQ_STAT_QUEUED,
                        &id))
            return false;
        obs.wait();
        if (obs.status() != KT_REQ_STAT_READY || !got) break;
        // The child runs here to its end; this request's own state waits meanwhile.
        const KT_REQ_STAT saved = result_;
        std::vector<KT_PathDefDir> done = std::move(done_);
        std::vector<KT_PathDef> whole = std::move(whole_);
        // The child runs on this worker, which the family's usage counts already (for the
        // request that runs here); only a child that the queue hands to a worker of its own
        // counts itself.
        ok = exec_req(got);
        const KT_REQ_STAT child_result = result_;
        result_ = saved;
        done_ = std::move(done);
        whole_ = std::move(whole);
        got->set_status(child_result);
    }
    return ok;
}

bool KT_GrellTrans::fault_end(KT_FileReqTransCp& req) {
    const KT_String why = req.write_fault();
    if (why.empty() || req.stopped()) return true;
    if (req.log().last_err() != why) req.eh().set_err(1, why);
    req.set_executed(false);
    return true;
}

// ---- queue ----

KT_FileTransQueue::KT_FileTransQueue(std::uint32_t ngrells, std::uint32_t nretries,
                                     std::uint32_t entry_retries)
    : opts_(ngrells, 0), entry_retries_(entry_retries) {
    opts_.man_path() = KT_PathMan();
    opts_.set_nretries(nretries);
    set_start_on_demand(true);
}

KT_FileTransQueue::~KT_FileTransQueue() {
    close();
}

KT_FileReqManOpts KT_FileTransQueue::opts() const {
    std::lock_guard<std::mutex> g(l_opts_);
    return opts_;
}

void KT_FileTransQueue::set_clock(KT_GrellTrans::Clock clock) {
    std::lock_guard<std::mutex> g(l_opts_);
    clock_ = std::move(clock);
}

void KT_FileTransQueue::set_batch_hook(std::function<void()> hook) {
    std::lock_guard<std::mutex> g(l_opts_);
    batch_hook_ = std::move(hook);
}

KT_Grell* KT_FileTransQueue::create_grell() {
    auto* grell = new KT_GrellTrans(&informer());
    std::lock_guard<std::mutex> g(l_opts_);
    grell->set_ntmpfiles(ntmpfiles_);
    grell->set_retry_pauses(retry_pauses_.load());
    if (clock_) grell->set_clock(clock_);
    if (batch_hook_) grell->set_batch_hook(batch_hook_);
    return grell;
}

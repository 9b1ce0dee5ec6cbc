/*
 * Takes a request from its binding to a queue, through its status changes, to its end, and reports
 * on the way to the queue, to a waiting observer and to the informer. set_data or bind_here
 * attaches queue, parent and observer; set_status then checks a change, stores it, runs the hooks
 * and, on a final status, lets go of parent and observer. restart attaches new ones and reopens
 * the finished request through set_status. Progress, description and last sent information have a
 * mutex each, and the default hooks end in update_descr, which takes them, so none may be held
 * while a hook is called.
 */
#include "requests/kt_file_req.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

#include "core/kt_informer.h"
#include "core/kt_stat.h"
#include "model/kt_msg_ext.h"
#include "requests/kt_file_req_task.h"
#include "requests/kt_req_queue.h"
#include "requests/kt_retry_rule.h"

namespace {

// One row of display data for a status: the text, the display class and the highlight that
// status_str hands out together.
struct StatusText {
    const char16_t* text;
    KT_REQ_TL tl;
    KT_REQ_ADD add;
};

// Indexed by KT_REQ_STAT; the resume command is never stored and reads as an error.
constexpr StatusText kStatusTexts[] = {
    {.text = u"Queued", .tl = KT_REQ_TL_PLAIN, .add = KT_REQ_ADD_NONE},
    {.text = u"Running", .tl = KT_REQ_TL_RUNNING, .add = KT_REQ_ADD_NONE},
    {.text = u"Paused", .tl = KT_REQ_TL_WAITING, .add = KT_REQ_ADD_NONE},
    {.text = u"Error", .tl = KT_REQ_TL_PLAIN, .add = KT_REQ_ADD_NONE},
    {.text = u"Suspended", .tl = KT_REQ_TL_WAITING, .add = KT_REQ_ADD_NONE},
    {.text = u"Restarting", .tl = KT_REQ_TL_WAITING, .add = KT_REQ_ADD_NONE},
    {.text = u"Ready", .tl = KT_REQ_TL_PLAIN, .add = KT_REQ_ADD_COMPLETED},
    {.text = u"Error", .tl = KT_REQ_TL_PLAIN, .add = KT_REQ_ADD_FAILED},
    {.text = u"Cancelled", .tl = KT_REQ_TL_CANCELLED, .add = KT_REQ_ADD_NONE},
};

}  // namespace

// Stirs the old seed into the result by shifts, so the order of the values counts: the same names
// in another order generally give another key.
void KT_FileReq::hash_mix(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// ---- KT_FileReqObs ----

void KT_FileReqObs::set_ready() {
    complete(KT_REQ_STAT_READY, KT_REQ_SKIP_NONE, {});
}

// Clears what an earlier request left before the event is reset, so an observer can be used again.
void KT_FileReqObs::prepare(KT_REQ_STAT status) {
    status_ = status;
    skipped_ = KT_REQ_SKIP_NONE;
    value_ = 0;
    text_ = KT_String();
    final_ = false;
    why_ = KT_String();
    event_.reset();
}

// The event is set last because the fields are plain members: a thread released by wait() must
// find them already written.
void KT_FileReqObs::complete(KT_REQ_STAT status, KT_REQ_SKIP skipped, const KT_FileReqObsData& data,
                             bool final, const KT_String& why) {
    status_ = status;
    skipped_ = skipped;
    value_ = data.value;
    text_ = data.text;
    // A final failure and its reason are passed on only with the error status; a cancelled or
    // ready request reports neither, even if it was marked before.
    final_ = final && status == KT_REQ_STAT_ERROR;
    why_ = status == KT_REQ_STAT_ERROR ? why : KT_String();
    event_.set();
}

// ---- KT_FileReq ----

void KT_FileReq::get_info(KT_FileReqInfo& info) const {
    KT_FileReqOwnInfo own;
    own.operation = op();
    own.descr = descr();
    // The status is read once and the text, class and progress are derived from that copy, so a
    // change on another thread cannot mix two statuses in one snapshot.
    own.status = status();
    // Asking for the display class makes a ready request read "Completed" here.
    own.status_str = status_str(own.status, &own.tl, &own.add);
    own.type = type();
    own.err_cnt = err_cnt();
    own.name = name();
    own.prog = running(own.status) ? prog() : KT_String();
    own.dupl_of = dupl_of();
    prog_bytes(own.prog_done, own.prog_total);
    info.init(own);
}

KT_FileReq::KT_FileReq(KT_ErrHandler& eh) : eh_(eh) {}

KT_FileReq::~KT_FileReq() {
    // The derived part is already gone here, and type(), which get_info needs, has no body in this
    // class. A derived destructor must therefore have called set_term_status itself; this second
    // call then finds notifications off and a status that it cannot change.
    set_term_status();
}

KT_Informer* KT_FileReq::informer() const {
    KT_FileReqQueue* q = man_resp();
    return q ? &q->informer() : nullptr;
}

KT_String KT_FileReq::descr() const {
    std::lock_guard<std::mutex> g(l_op_);
    return descr_;
}

bool KT_FileReq::case_sens() const {
    KT_FileReqQueue* q = man_resp();
    return q && q->case_sens();
}

const char16_t* KT_FileReq::op() const {
    std::lock_guard<std::mutex> g(l_op_);
    return op_;
}

KT_String KT_FileReq::prog() const {
    std::lock_guard<std::mutex> g(l_prog_);
    return prog_;
}

void KT_FileReq::prog_bytes(std::int64_t& done, std::int64_t& total) const {
    std::lock_guard<std::mutex> g(l_prog_);
    done = prog_done_;
    total = prog_total_;
}

void KT_FileReq::set_prog(const KT_String& text, std::int64_t done, std::int64_t total) {
    {
        std::lock_guard<std::mutex> g(l_prog_);
        prog_ = text;
        prog_done_ = done;
        prog_total_ = total;
    }
    // Called after the lock is released: the default hook leads to get_info, which locks l_prog_
    // again through prog() and prog_bytes().
    req_prog_perc_changed();
}

void KT_FileReq::set_prog_bytes(std::int64_t done, std::int64_t total) {
    std::lock_guard<std::mutex> g(l_prog_);
    prog_done_ = done;
    prog_total_ = total;
}

const char16_t* KT_FileReq::status_str(KT_REQ_STAT status, KT_REQ_TL* tl, KT_REQ_ADD* add) {
    // The outputs get defaults first, so they are set even when the status lies outside the table.
    if (tl) *tl = KT_REQ_TL_PLAIN;
    if (add) *add = KT_REQ_ADD_NONE;
    if (status >= std::size(kStatusTexts)) return u"Error";
    const StatusText& row = kStatusTexts[status];
    if (tl) *tl = row.tl;
    if (add) *add = row.add;
    if (status == KT_REQ_STAT_READY && tl) return u"Completed";
    return row.text;
}

KT_String KT_FileReq::skip_str(KT_REQ_SKIP skip) {
    const char16_t* reason = nullptr;
    switch (skip) {
        case KT_REQ_SKIP_USER:
            reason = u"user request";
            break;
        case KT_REQ_SKIP_ERRORS:
            reason = u"too many errors";
            break;
        case KT_REQ_SKIP_FILTER:
            reason = u"file filter";
            break;
        default:
            return KT_String();
    }
    return KT_String::format_impl(u"%s (%s)", u"Skipping", reason);
}

void KT_FileReq::set_err_msg(const KT_String& text) {
    std::lock_guard<std::mutex> g(l_prog_);
    err_msg_ = text;
}

KT_String KT_FileReq::err_msg() const {
    std::lock_guard<std::mutex> g(l_prog_);
    return err_msg_;
}

void KT_FileReq::set_no_term() {
    // term_ok_ is a plain bool that set_status reads under the same lock.
    KT_LockGuard g(l_status_);
    term_ok_ = false;
}

void KT_FileReq::reset_err_cnt() {
    err_cnt_ = 0;
    req_err_cnt_changed();
}

void KT_FileReq::req_proc() {
    if (KT_FileReqQueue* q = man_resp()) q->wake();
}

void KT_FileReq::set_del_forced(bool value, bool check, bool at_start) {
    if (check) {
        KT_FileReqQueue* q = man_resp();
        KT_REQ_STAT st = status();
        if (!q || !q->auto_rm(this, &st, at_start)) return;
    }
    del_forced_ = value;
}

void KT_FileReq::prepare_obs() {
    if (KT_FileReqObs* obs = obs_.load()) obs->prepare(status());
}

// The queue is stored first because the later steps read it through man_resp(). The observer is
// prepared before the parent learns of the request, so its event is already reset when the parent
// can first act on it. The initial notification comes last.
void KT_FileReq::set_data(KT_FileReqQueue* queue, KT_Stoppable* parent, KT_FileReqObs* obs,
                          bool suspended) {
    queue_.store(queue, std::memory_order_release);
    // Taken before req_initialized, whose update_descr does nothing for an unlisted request.
    // Without a queue the request counts as listed.
    listed_ = !queue || queue->lists_reqs();
    parent_ = parent;
    obs_ = obs;
    // A suspended request gets this hook later, from start_susp.
    if (!suspended) req_started();
    prepare_obs();
    if (parent) parent->stop_reg(this);
    req_initialized();
}

// Unlike set_data it does not call req_initialized, and with listed_ off update_descr returns at
// once, so op() stays null and the description is not built.
void KT_FileReq::bind_here(KT_FileReqQueue* queue, KT_Stoppable* parent, KT_FileReqObs* obs) {
    carried_ = true;
    listed_ = false;
    queue_.store(queue, std::memory_order_release);
    parent_ = parent;
    obs_ = obs;
    req_started();
    prepare_obs();
    if (parent) parent->stop_reg(this);
}

// Works in a fixed order: refuse or translate the request, store the status, run the hooks for a
// final one, release parent and observer, then notify and update the queue. A refused change
// returns before anything but term_ok_ can have been altered.
bool KT_FileReq::set_status(KT_REQ_STAT status, bool force, const KT_FileReqObsData& data,
                            bool reopen) {
    // Asked before the status lock is taken: a family answers under its own lock.
    const KT_REQ_SKIP skip = processed(status) ? skip_reason() : KT_REQ_SKIP_NONE;
    KT_LockGuard g(l_status_);
    const KT_REQ_STAT current = this->status();
    if (status == KT_REQ_STAT_PAUSED) {
        if (current != KT_REQ_STAT_QUEUED && current != KT_REQ_STAT_RUNNING) return false;
        // Remembers where to return: a running request (1) that is paused (2) keeps 1 here, and a
        // resume (3) is replaced by that 1 below, so 3 itself is not stored.
        status_before_pause_ = current;
    } else if (status == KT_REQ_STAT_RESUME) {
        if (current != KT_REQ_STAT_PAUSED) return false;
        status = status_before_pause_;
    }
    // Forcing lifts set_no_term for good, not just for this change.
    if (force) term_ok_ = true;
    if (!term_ok_ && processed(status)) return false;
    if (!reopen && processed(current)) return false;

    // Stored before the hooks run, since they and the notification read the status back through
    // status().
    status_.store(status, std::memory_order_release);
    if (status != KT_REQ_STAT_PAUSED) status_before_pause_ = status;
    KT_FileReqQueue* q = man_resp();
    if (status == KT_REQ_STAT_RESTARTING) {
        // The restart wait grows with the failures counted so far (can_retry counted this one).
        const std::uint32_t wait_s =
            q ? kt_retry::pause_s(q->opts().rest_wait(),
                                  std::max<std::uint32_t>(1, err_cnt_.load()))
              : 0;
        // A valid time makes can_process refuse the restarting request until start_rest sets it
        // back to -1.
        if (wait_s != 0) tm_rest_ = (q->now() + wait_s).impl();
    }
    if (status == KT_REQ_STAT_ERROR) {
        // The failure that ends the request is one of its errors, also when it was never
        // counted as a retry (a refused server, a final failure, a request restored failed).
        std::uint32_t none = 0;
        (void)err_cnt_.compare_exchange_strong(none, 1);
    }
    if (processed(status)) {
        req_processed();
        if (status == KT_REQ_STAT_CANCELLED) {
            KT_REQ_STAT st = status;
            if (q && q->auto_rm(this, &st, false)) del_forced_ = true;
            KT_STOP_TYPE level = KT_STOP_NONE;
            stopped(&level, false);
            // At stop level KT_STOP_2 the cancel hook is left out, while the rest of the ending
            // still takes place.
            if (level != KT_STOP_2) req_cancelled();
        }
        // The exchange leaves null behind, so the parent is unregistered once, even if the request
        // is later reopened and ended without a new parent.
        if (KT_Stoppable* parent = parent_.exchange(nullptr)) {
            // A final failure of a single operation is final for the request that waits for it
            // too (a transfer request's own retries end with it; its family decides on its own).
            // A refused file or deletion is that entry's own failure: the transfer skips the
            // entry and goes on with the others.
            if (final_fail_.load() && status == KT_REQ_STAT_ERROR && !trans() &&
                type() != KT_REQ_TYPE_COPY && type() != KT_REQ_TYPE_RM)
                if (auto* waiting = dynamic_cast<KT_FileReq*>(parent)) waiting->set_final_fail();
            parent->stop_unreg(this);
        }
        // The observer belongs to the waiting thread, which may destroy it as soon as complete()
        // signals. The pointer is therefore taken out first and not used afterwards.
        if (KT_FileReqObs* obs = obs_.exchange(nullptr))
            obs->complete(status, skip, data, final_fail_.load(), err_msg());
    }
    req_status_changed();
    if (q) q->update_reg(this);
    return true;
}

void KT_FileReq::start_susp(bool force) {
    if (status() != KT_REQ_STAT_SUSPENDED) return;
    // Makes up for the start hook that set_data or restart left out for a suspended request.
    req_started();
    set_status(KT_REQ_STAT_QUEUED, force);
}

bool KT_FileReq::operator<(const KT_FileReq* other) const {
    const KT_REQ_PRIO p = priority();
    const KT_REQ_PRIO q = other->priority();
    // The larger priority value sorts first; at equal priority, ids 5 and 9 run as 5, then 9.
    if (p != q) return p > q;
    return cmp_id() < other->cmp_id();
}

bool KT_FileReq::operator==(const KT_FileReq* other) const {
    return priority() == other->priority() && cmp_id() == other->cmp_id();
}

bool KT_FileReq::req_processed() {
    // The text goes; the bytes reached stay known for whoever sums up the request.
    std::int64_t done = -1;
    std::int64_t total = -1;
    // The byte counts are read back and passed on because set_prog would otherwise reset them to
    // its default of -1.
    prog_bytes(done, total);
    set_prog(KT_String(), done, total);
    return true;
}

bool KT_FileReq::req_initialized() {
    update_descr(true, true);
    return true;
}

bool KT_FileReq::req_status_changed() {
    update_descr(false, false);
    return true;
}

std::uint32_t KT_FileReq::max_err_cnt() const {
    // With an observer waiting, a single operation gets one more try: after the first failure the
    // count 1 is below 2, after the second it is not.
    if (!trans() && obs_.load()) return 2;
    KT_FileReqQueue* q = man_resp();
    return q ? q->opts().nretries() : 0;
}

std::uint32_t KT_FileReq::entry_retries() const {
    KT_FileReqQueue* q = man_resp();
    return q ? q->entry_retries() : 0;
}

bool KT_FileReq::can_retry() {
    if (final_fail_.load()) return false;
    std::uint32_t n = err_cnt_.load();
    // The count stops at its maximum instead of wrapping to 0, which would make a worn-out request
    // look fresh. With a limit of 3, the first and second failures allow a retry and the third
    // does not.
    while (n != std::numeric_limits<std::uint32_t>::max() &&
           !err_cnt_.compare_exchange_weak(n, n + 1)) {
    }
    req_err_cnt_changed();
    const std::uint32_t limit = max_err_cnt();
    return limit == 0 || err_cnt_.load() < limit;
}

bool KT_FileReq::can_process(KT_REQ_STAT status) const {
    const KT_REQ_STAT s = this->status();
    if (s == KT_REQ_STAT_SUSPENDED || s != status) return false;
    // A restarting request is due only once its restart time has been unset.
    return s != KT_REQ_STAT_RESTARTING || !tm_start_rest().valid();
}

// Everything the new run reads is reset before the status changes, because the queue may start the
// request as soon as set_status has queued it.
bool KT_FileReq::restart(KT_Stoppable* parent, KT_FileReqObs* obs) {
    KT_Stat st(processed(), KT_STAT_AT);
    if (!st) return false;
    set_prog(KT_String());
    obs_ = obs;
    parent_ = parent;
    err_cnt_ = 0;
    executed_ = true;
    {
        KT_LockGuard g(l_status_);
        // Undoes set_no_term from the earlier run, so the new one can end normally.
        term_ok_ = true;
    }
    del_forced_ = false;
    skipped_ = KT_REQ_SKIP_NONE;
    const KT_Time start = tm_start_susp();
    if (!start.valid()) req_started();
    prepare_obs();
    // The old stop state is cleared before registering with the new parent, so a stop that arrives
    // through that parent is not wiped out.
    stop_reset();
    if (parent) parent->stop_reg(this);
    // Needs reopen, since the present status is final. A request with a start time waits as
    // suspended, and start_susp then calls its start hook.
    set_status(start.valid() ? KT_REQ_STAT_SUSPENDED : KT_REQ_STAT_QUEUED, false, {}, true);
    return true;
}

bool KT_FileReq::run_task(const KT_FileReqTask& task, std::uint32_t& /*child_id*/) {
    const std::uint32_t target = task.target();
    return target == 0 || target == id();
}

void KT_FileReq::reset_executed() {
    // Starts out as true; a failing step lowers it through set_executed(false), and nothing raises
    // it again within the attempt.
    executed_ = true;
    final_fail_ = false;
    set_err_msg(KT_String());
}

void KT_FileReq::stop_done(KT_STOP_TYPE, KT_STOP_TYPE) {}

void KT_FileReq::pause_done(bool) {
    req_proc();
}

// Builds the full snapshot first, compares it with the last one under l_info_, and sends it only
// after the lock is released.
void KT_FileReq::update_descr(bool refresh_op, bool initial) {
    if (!listed_.load()) return;
    if (refresh_op) {
        std::lock_guard<std::mutex> g(l_op_);
        // op_word runs with l_op_ held, so it may write the description through set_descr or
        // describe but must not call descr() or op(), which lock the same mutex.
        op_ = op_word();
    }
    KT_Informer* informer = ntf_informer();
    if (!informer || hidden()) return;
    auto msg =
        std::make_unique<KT_MsgReqNtf>(initial ? KT_REQ_NTF_ADDED : KT_REQ_NTF_CHANGED, id());
    get_info(msg->info());
    {
        std::lock_guard<std::mutex> g(l_info_);
        if (!ntf_on_) return;
        // Before the first one, the last information is an empty one, as it always was.
        if (!refresh_op && !initial &&
            (last_info_ ? msg->info() == *last_info_ : msg->info() == KT_FileReqInfo()))
            return;
        if (last_info_) {
            *last_info_ = msg->info();
        } else {
            last_info_ = std::make_unique<KT_FileReqInfo>(msg->info());
        }
    }
    // Applied after last_info_ was stored, so later change notifications are compared with the
    // unadjusted information.
    if (initial) adj_info(msg->info(), nullptr, nullptr);
    informer->send(msg.release());
}

// The status change is not forced, so it is refused for a request that has already ended or was
// barred by set_no_term; the end notification is still sent in both cases.
void KT_FileReq::set_term_status() {
    set_status(KT_REQ_STAT_ERROR, false, {}, false);
    bool send = false;
    {
        std::lock_guard<std::mutex> g(l_info_);
        send = ntf_on_ && listed_.load() && !hidden();
        // Cleared under the lock together with the test, so a second call sends no further end
        // notification and update_descr sends nothing more.
        ntf_on_ = false;
    }
    KT_Informer* informer = send ? ntf_informer() : nullptr;
    if (!informer) return;
    auto msg = std::make_unique<KT_MsgReqNtf>(KT_REQ_NTF_ENDED, id());
    get_info(msg->info());
    informer->send(msg.release());
}

bool KT_FileReq::path_text(const KT_PathDef& path, KT_String& text) const {
    KT_FileReqQueue* q = man_resp();
    if (!q) return false;
    return q->opts().man_path().build_path(text, path, true, 0);
}

const char16_t* KT_FileReq::describe(const KT_PathDef& path, const char16_t* word) {
    KT_String text;
    // Writes descr_ without locking, because the caller op_word already runs under l_op_.
    if (path_text(path, text)) descr_ = text;
    return word;
}

// Without `all`, at most three names appear: five names a to e give "a, b, c...". A name with a
// different, non-empty target is written as "a->x".
KT_String KT_FileReq::descr_files(const KTTL::KT_ListVal<KT_String>& names, bool all,
                                  const KTTL::KT_ListVal<KT_String>* targets) {
    KT_String out;
    const unsigned n = names.list_count();
    const unsigned shown = all ? n : std::min(n, 3u);
    for (unsigned i = 0; i < shown; ++i) {
        if (i > 0) {
            out += u", ";
            // Breaks the line after every ten names, but not before a lone last one: with 12 names
            // the eleventh starts a new line, with 11 it stays on the first.
            if (all && i % 10 == 0 && i + 1 < n) out += u"\r\n";
        }
        out += names.at(i);
        if (targets && i < targets->list_count()) {
            const KT_String& target = targets->at(i);
            if (!target.empty() && !(target == names.at(i))) {
                out += u"->";
                out += target;
            }
        }
    }
    if (shown < n) out += u"...";
    return out;
}

std::size_t KT_FileReq::path_key(const KT_PathDef& path) const {
    const bool cs = case_sens();
    // Starting from the number of entries separates paths of different depth. Names are lowered
    // when the queue ignores case, so spellings that differ only in case give one key.
    std::size_t seed = path.entries();
    for (unsigned i = 0; i < path.entries(); ++i) {
        const KT_String& name = path.at(i);
        hash_mix(seed, std::hash<std::u16string_view>()(cs ? name.view() : name.lower().view()));
    }
    return seed;
}

/*
 * Carries what the transfer requests on one file manager have in common, from queueing to removal,
 * with the journal jlog_ as the state that outlasts a run. req_preadd gives the request a journal
 * file, req_prestart and req_preterm bracket a run in the family's usage count, set_hist marks a
 * finished request, and req_prerm deletes the file. Top requests and children share this code and
 * part ways on is_child(). A request rebuilt from its journal has no manager until bind_mans finds
 * one, so code that reads through man_ tests it for null. Kinds plug in through virtuals such as
 * man_id, take_sets and sets_from_log.
 */
#include "requests/kt_file_req_trans_one.h"

#include <memory>

#include "core/kt_informer.h"
#include "core/kt_msg.h"
#include "core/kt_stat.h"
#include "model/kt_ds_pool.h"
#include "model/kt_file_req_info.h"
#include "requests/kt_file_req_man.h"
#include "requests/kt_man_check.h"
#include "requests/kt_req_tasks.h"
#include "requests/kt_tmp_file_man.h"
#include "requests/kt_trans_log_records.h"
#include "requests/kt_trans_req_kinds.h"

// KT_FileReq is the first base, so it is already built when the family base receives a reference
// to it. The journal is built earlier still, by the kind's holder.
KT_FileReqTransOne::KT_FileReqTransOne(KT_TransLogTrans& log, KT_FileReqMan* man)
    : KT_FileReq(log), KT_TransFamily(static_cast<KT_FileReq&>(*this)), jlog_(log), man_(man) {
    jlog_.set_eh(nullptr);
}

KT_FileReqTransOne::~KT_FileReqTransOne() {
    // The kind has ended the request already (set_term_status asks its virtual operations).
    fam_leave();
    jlog_.close();
}

bool KT_FileReqTransOne::req_preadd() {
    // A request that already has a journal name, such as one rebuilt from its file, keeps that
    // file: creating it again is skipped and the recorded start time stays.
    if (!jlog_.file_name().empty()) return true;
    const KT_String name = KT_TmpFileMan::singleton().tmp_name(KT_PATH_REQUESTS, KT_String());
    // An empty name counts as a failure. Each later step depends on st, so the start time is
    // recorded only in a journal whose file was created.
    KT_Stat st(!name.empty(), KT_STAT_AT);
    if (st) {
        jlog_.set_file_name(name);
        st = jlog_.create();
    }
    if (st) jlog_.set_tm_started();
    return st;
}

bool KT_FileReqTransOne::req_prerm() {
    return jlog_.del_log();
}

namespace {

// Manager notifications the user interface acts on: the history of the manager's requests
// changed; a browse window on the manager is wanted.
constexpr std::uint32_t kManHistChanged = 5;
constexpr std::uint32_t kManBrowse = 12;

}  // namespace

bool KT_FileReqTransOne::req_processed() {
    note_skipped(*this);
    // Children are left out, so a family asks about its manager once, through its top request, and
    // not once per subfolder.
    if (!is_child() && man_) kt_check_man(*this, man_id());
    return KT_FileReq::req_processed();
}

bool KT_FileReqTransOne::req_initialized() {
    if (!hidden()) (void)man_ntf(kManHistChanged);
    return KT_FileReq::req_initialized();
}

bool KT_FileReqTransOne::restart(KT_Stoppable* parent, KT_FileReqObs* obs) {
    // A request that has not reached its end is refused before anything is touched; the cleanup
    // below would pull children and journal from under a running worker.
    if (!processed()) return false;
    if (!is_child()) {
        // The children of the last run go; the journal starts again from nothing (also out of
        // the history).
        fam_release_children();
        // The tests short-circuit: the journal starts anew only after its sublogs were deleted,
        // and a failure in either stops the restart before the base class is asked. A request
        // without a journal file skips both.
        if (!jlog_.file_name().empty() && (!jlog_.del_sublogs() || !jlog_.restart(false)))
            return false;
        fam_reset_usage();
        forget_skipped();
    }
    if (!KT_FileReq::restart(parent, obs)) return false;
    // A wish to skip the entry in error belongs to the run that ended, so it must not reach the
    // first failure of the new one.
    fam_clr_skip_err();
    if (!hidden()) (void)man_ntf(kManHistChanged);
    return true;
}

bool KT_FileReqTransOne::can_retry() {
    // A final refusal is answered before fam_can_retry is asked, so neither the family's answer
    // nor the base class can turn it into a retry.
    if (server_refused() || final_fail()) return false;
    bool own = false;
    // fam_can_retry reports through own whether the decision falls to this request. If so, the
    // base class's rule decides; otherwise the family's answer in ok stands.
    const bool ok = fam_can_retry(own);
    return own ? KT_FileReq::can_retry() : ok;
}

bool KT_FileReqTransOne::can_process(KT_REQ_STAT status) const {
    // The usage limit binds a request with a family parent; a top request needs just the base
    // class's consent. With four workers on the manager, a child gets one of its own while the
    // family's usage is below 4.
    return KT_FileReq::can_process(status) && (!fam_has_parent() || fam_below(max_child_usg()));
}

bool KT_FileReqTransOne::req_prestart() {
    // This count and the -1 in req_preterm must stay paired: can_process compares the sum with the
    // limit, and a missed decrement would hold waiting children back.
    fam_count(1);
    return true;
}

bool KT_FileReqTransOne::req_preterm() {
    fam_count(-1);
    return true;
}

bool KT_FileReqTransOne::can_del() const {
    // A request made by a copy has no family parent to wait for, and a forced delete overrides the
    // wait. Other children stay while their parent is linked.
    if (!is_child() || by_copy() || del_forced()) return true;
    return !fam_has_parent();
}

void KT_FileReqTransOne::set_parent(KT_FileReqTransOne* parent) {
    fam_set_parent(parent);
    // The id is set for a real parent and left alone for null, so a child detached this way still
    // answers true to is_child() and stays hidden.
    if (parent) parent_id_ = parent->id();
}

KT_FileReqTransOne* KT_FileReqTransOne::child_of(const KT_String& journal_name) {
    if (journal_name.empty()) return nullptr;
    // fam_children_locked expects the family lock to be held, and it must stay held for the whole
    // walk so that the list cannot change meanwhile.
    std::lock_guard g(KT_TransFamily::lock());
    for (KT_TransFamily* member : fam_children_locked()) {
        auto* req = dynamic_cast<KT_FileReqTransOne*>(&member->fam_req());
        if (req && journal_name.eq_rev(req->jlog_.file_name())) return req;
    }
    return nullptr;
}

std::uint32_t KT_FileReqTransOne::id_master() const {
    // The journal's id wins because it survives a restart, when the parent may not be linked yet;
    // 0 means none was recorded and the root of the family answers.
    const std::uint32_t recorded = jlog_.id_master();
    if (recorded != 0) return recorded;
    return const_cast<KT_FileReqTransOne*>(this)->fam_root().id();
}

void KT_FileReqTransOne::keep_skip(std::uint32_t skip) {
    if (skip == KT_REQ_SKIP_NONE || skipped() != KT_REQ_SKIP_NONE || !fam_has_parent()) return;
    set_skipped(static_cast<KT_REQ_SKIP>(skip));
}

std::uint32_t KT_FileReqTransOne::max_child_usg() const {
    return man_ ? man_->opts().ngrells() : 0;
}

bool KT_FileReqTransOne::reg_child(KT_FileReq* child, bool /*running*/) {
    auto* one = dynamic_cast<KT_FileReqTransOne*>(child);
    if (!one || one == this || one->type() != type() || one->by_copy()) return false;
    // The link is accepted on the journal's evidence: without a record here that names the child's
    // journal, the child is left to another parent.
    if (!jlog_.tmp_used(one->jlog_.file_name())) return false;
    one->set_parent(this);
    return true;
}

bool KT_FileReqTransOne::resume(bool& value) {
    const KT_FileReqQueue* queue = man_resp();
    // Each kind owns one bit of the mask. With set-permissions' bit 2048, a queue mask of 2049
    // gives true and a mask of 1 gives false; without a queue the answer is false too.
    value = queue && (queue->resume_kinds() & resume_bit()) != 0;
    return true;
}

void KT_FileReqTransOne::adj_info(KT_FileReqInfo& info, KT_TransFileSet* src,
                                  KT_TransFileSet* dst) {
    if (!man_) return;
    info.set_ids(man_id(), KT_FileManId(), info_path());
    info_sets(src, dst);
}

bool KT_FileReqTransOne::req_browse() {
    return man_ntf(kManBrowse);
}

bool KT_FileReqTransOne::man_ntf(std::uint32_t kind) {
    KT_FileReqQueue* queue = man_resp();
    // With nobody to tell, the notification counts as done, so set_hist and req_browse do not fail
    // on an unbound request.
    if (!queue || !man_) return true;
    // release() gives up the message, so ownership passes to the informer with this call.
    queue->informer().send(
        std::make_unique<KT_MsgManNtf>(man_id(), static_cast<KT_MAN_NTF>(kind), KT_String())
            .release());
    return true;
}

const char16_t* KT_FileReqTransOne::describe_on_man(const KT_String& head, const KT_PathDef& path,
                                                    const char16_t* word) {
    if (!man_) return describe(path, word);
    // For head "a.txt", prefix "P" and instance 3 the text becomes "a.txt [P #3]". The text is
    // stored with set_descr; the return value is just the operation word.
    KT_String text = head;
    if (!text.empty()) text += u" ";
    text +=
        KT_String::format_impl(u"[%s #%u]", man_->man_path().dir_pre(), unsigned{man_id().impl()});
    set_descr(text);
    return word;
}

KT_String KT_FileReqTransOne::last_name(const KT_PathDef& path) {
    // Entries before first_ind() are not names. With first_ind() 1 and one entry there is no name,
    // and last() is not called.
    return path.entries() > path.first_ind() ? path.last() : KT_String();
}

bool KT_FileReqTransOne::is_hist() const {
    return jlog_.req_hist();
}

bool KT_FileReqTransOne::set_hist(bool on) {
    if (!processed()) return false;
    // The mark is written to the journal first; if that fails, description, children and windows
    // stay as they were.
    if (!jlog_.set_req_hist(on)) return false;
    update_descr(false, false);
    // A hidden child is in no history the windows show.
    if (hidden()) return true;
    KT_FileReqQueue* queue = man_resp();
    // The history keeps the request's own journal: its children and their journals go.
    if (on && queue && queue->hist_trunc()) fam_release_children();
    return man_ntf(kManHistChanged);
}

void KT_FileReqTransOne::journal_msg(const KT_String& text) {
    (void)jlog_.add_msg(text, KT_LOG_MSG_OTHER, false);
}

bool KT_FileReqTransOne::get_log(KT_FileReq*, std::uint32_t query, std::uint8_t flags,
                                 KT_PROC_CHECK check, KT_FileReqInfo* info) {
    return jlog_.get_log(KT_TransLogTrans::log_informer(), query, flags,
                         static_cast<KT_TransLogTrans::ProcCheck>(check), info, status());
}

bool KT_FileReqTransOne::log_cmd(std::uint32_t seq, KT_REQ_LOG_CTRL_CMD cmd) {
    return jlog_.log_cmd(seq, static_cast<KT_TransLogTrans::LogCmd>(cmd));
}

void KT_FileReqTransOne::get_info(KT_FileReqInfo& info) const {
    KT_FileReq::get_info(info);
    jlog_.get_info(info);
    complete_info(*this, info);
}

bool KT_FileReqTransOne::req_status_changed() {
    // The base class goes first, so the journal receives status, operation and description as they
    // stand afterwards, even when the base class returned false.
    const bool ok = KT_FileReq::req_status_changed();
    jlog_.req_status_changed(status(), op(), descr());
    return ok;
}

bool KT_FileReqTransOne::set_params(KT_FileReqTransParams* params, const KT_TransFileSet& src,
                                    const KT_TransFileSet& dst) {
    // Ownership is taken on entry, so the record is freed on each return path, including a
    // refusal.
    const std::unique_ptr<KT_FileReqTransParams> owned(params);
    const std::unique_ptr<KT_FileReqTransParams> mine = jlog_.clone_params();
    bool changed = false;
    // A record of another kind is passed over without an error; the sets may still be taken, and
    // the result then tells of them alone.
    if (owned && mine && owned->type() == mine->type()) {
        if (!jlog_.set_trans_params(*owned)) return false;
        changed = true;
    }
    // A child works on its own folder: only its top request takes new sets.
    if (!is_child() && take_sets(src, dst)) {
        sets_from_log();
        changed = true;
    }
    return changed;
}

KT_FileReqTransParams* KT_FileReqTransOne::clone_params() const {
    return jlog_.clone_params().release();
}

bool KT_FileReqTransOne::ds_involved(const KT_DsId& ds) const {
    // The cast narrows the identity to its data source part, while man_involved compares the whole
    // identity.
    return static_cast<const KT_DsId&>(man_id()) == ds;
}

bool KT_FileReqTransOne::man_involved(const KT_FileManId& man) const {
    return man_id() == man;
}

bool KT_FileReqTransOne::bind_mans(KT_TransManLookup& lookup) {
    KT_FileReqMan* man = lookup.get_man(man_id());
    if (!man) return false;
    // The manager is set before the kind reloads its sets, so an override can already use it, for
    // instance through names_case().
    man_ = man;
    sets_from_log();
    return true;
}

bool KT_FileReqTransOne::same_man(const KT_FileReqTransOne& other) const {
    if (!man_ || !other.man_) return false;
    if (man_ == other.man_) return true;
    // Identities that were never set say nothing.
    const KT_FileManId mine = man_id();
    return mine.type() != 0 &&
           static_cast<const KT_DsId&>(mine) == static_cast<const KT_DsId&>(other.man_id());
}

bool KT_FileReqTransOne::same_names(const KTTL::KT_ListVal<KT_String>& a,
                                    const KTTL::KT_ListVal<KT_String>& b) const {
    if (a.list_count() != b.list_count()) return false;
    const bool cs = names_case();
    for (unsigned i = 0; i < a.list_count(); ++i)
        if (a.at(i).compare(b.at(i), cs) != 0) return false;
    return true;
}

bool KT_FileReqTransOne::clone_set(const KT_PathDef& base, const KTTL::KT_ListVal<KT_String>& path,
                                   KT_PathDef& dir, KTTL::KT_ListVal<KT_String>& names) {
    const unsigned n = path.list_count();
    if (n == 0) return false;
    dir = base;
    // The last name is kept out of the folder: base "B" with path {x, y, z} gives dir B/x/y and
    // names {z}. A refused append returns false with dir partly extended, so callers must drop it.
    for (unsigned i = 0; i + 1 < n; ++i)
        if (!dir.append(path.at(i))) return false;
    names = KTTL::KT_ListVal<KT_String>();
    return names.append(path.at(n - 1));
}

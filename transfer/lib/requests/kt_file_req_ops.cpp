/*
 * Gives the single-operation requests their duplicate tests, descriptions and end-of-run handling.
 * Each is_dupl here goes through same_kind first and then compares the request's own fields, but
 * only if man_resp() returns a queue; without one, equal types are enough. Each req_processed here
 * runs the base class version first and then acts on the outcome, mostly by sending file-tree
 * messages through send_tree, whose failure becomes its return value. Copy steps differ: they send
 * no tree message but share file fragments through the transfer log's fragment manager, whose
 * state lock guards the state and begun fields. A copy step claims a fragment with begin_frag, may
 * move on with next_frag, and gives up fragment and log in req_processed.
 */
#include "requests/kt_file_req_ops.h"

#include <functional>
#include <mutex>

#include "core/kt_informer.h"
#include "core/kt_msg.h"
#include "core/kt_stat.h"
#include "requests/kt_req_queue.h"
#include "requests/kt_req_trans_ops.h"

namespace {

// Sends a file-tree message through the request's queue; a request without a queue fails the
// check and the message is dropped.
bool send_tree(const KT_FileReq& req, std::unique_ptr<KT_Msg> msg) {
    // The message is released from its unique_ptr only once an informer is there to take it;
    // otherwise the pointer frees it on return.
    KT_Informer* informer = req.informer();
    KT_Stat st(informer != nullptr, KT_STAT_AT);
    if (st) informer->send(msg.release());
    return st;
}

// The request ended Ready and was not skipped: the tree hears about it.
bool completed(const KT_FileReq& req) {
    return req.status() == KT_REQ_STAT_READY && req.skipped() == KT_REQ_SKIP_NONE;
}

// An entry named after the last name of the path.
KT_FileData last_entry(const KT_PathDef& path, bool dir) {
    // last() is called only on a path that has entries; an empty path gives an entry with an empty
    // name.
    return KT_FileData(path.entries() ? path.last() : KT_String(), dir);
}

// Paths of two requests compare with the queue's case rule; without a queue the type decides.
template <class R>
const R* same_kind(const KT_FileReq& self, const KT_FileReq& other) {
    // Null means "not a duplicate" to the callers, which test it before they read any field of the
    // other request.
    return self.type() == other.type() ? dynamic_cast<const R*>(&other) : nullptr;
}

}  // namespace

// ---- make directory ----

bool KT_FileReqMkdir::is_dupl(const KT_FileReq& added) const {
    const auto* o = same_kind<KT_FileReqMkdir>(*this, added);
    if (!o) return false;
    // The queue test stands first, so case_sens() is reached only when there is a queue to take
    // the rule from.
    return !man_resp() || path_.is_equal(o->path_, case_sens(), false);
}

bool KT_FileReqMkdir::req_processed() {
    KT_FileReq::req_processed();
    if (!completed(*this)) return true;
    return send_tree(*this,
                     std::make_unique<KT_MsgTreeExp>(path_, KT_FD_EXP_ADDED, last_entry(path_, true)));
}

// ---- rename ----

const char16_t* KT_FileReqRen::op_word() {
    KT_String src;
    KT_String dst;
    // Both texts must be built before the description changes; if either fails, the earlier
    // description stays and only the word is returned.
    if (path_text(src_.def(), src) && path_text(dst_.def(), dst)) set_descr(src + u" -> " + dst);
    return u"Rename";
}

bool KT_FileReqRen::is_dupl(const KT_FileReq& added) const {
    const auto* o = same_kind<KT_FileReqRen>(*this, added);
    if (!o) return false;
    const bool cs = case_sens();
    return !man_resp() || (src_.is_equal(o->src_, cs) && dst_.is_equal(o->dst_, cs));
}

std::size_t KT_FileReqRen::dupl_key() const {
    // Mixes the keys of both paths, the same two is_dupl compares, so renames that share a source
    // but differ in destination can be told apart by key.
    std::size_t seed = path_key(src_.def());
    hash_mix(seed, path_key(dst_.def()));
    return seed;
}

bool KT_FileReqRen::req_processed() {
    KT_FileReq::req_processed();
    if (!completed(*this)) return true;
    // A rename reaches the tree as a removal of the old path followed by an addition of the new
    // one. The removal has no entry to show, hence the typed null. The addition is sent only if
    // the removal was, and takes its directory flag from the source.
    KT_Stat st(send_tree(*this, std::make_unique<KT_MsgTreeExp>(
                                    src_.def(), KT_FD_EXP_REMOVED, static_cast<KT_FileData*>(nullptr))),
               KT_STAT_AT);
    if (st)
        st = send_tree(*this, std::make_unique<KT_MsgTreeExp>(
                                  dst_.def(), KT_FD_EXP_ADDED, last_entry(dst_.def(), src_.is_dir())));
    return st;
}

// ---- set permissions ----

KT_FileReqChmod::KT_FileReqChmod(const KT_FileData* entry, KT_ErrHandler& eh,
                                 const KT_PathDef& path, std::uint32_t bits, std::uint32_t mask)
    : KT_FileReq(eh),
      path_(path),
      bits_(bits),
      mask_(mask),
      entry_(entry ? entry->clone() : nullptr) {}

bool KT_FileReqChmod::is_dupl(const KT_FileReq& added) const {
    const auto* o = same_kind<KT_FileReqChmod>(*this, added);
    if (!o) return false;
    if (!man_resp()) return true;
    // dupl_key hashes the path alone, so two changes with different bits on one path share a key;
    // this comparison of bits and mask is what separates them.
    return path_.is_equal(o->path_, case_sens(), false) && bits_ == o->bits_ && mask_ == o->mask_;
}

bool KT_FileReqChmod::req_processed() {
    KT_FileReq::req_processed();
    // Without a permission string from the worker, or without a cloned entry, there is nothing to
    // show, and the request still counts as processed well.
    if (!completed(*this) || result_.empty() || !entry_) return true;
    // Only an extended entry has a permission field, so it is rebuilt with result_ in that place
    // and its other values carried over. A plain entry is sent as it was cloned.
    if (const auto* ext = dynamic_cast<const KT_FileDataExt*>(entry_.get())) {
        auto updated = std::make_unique<KT_FileDataExt>(ext->name(), ext->tm_text(), ext->size(),
                                                        result_, ext->owner(), ext->group(),
                                                        ext->time(), ext->lnk(), ext->tag());
        updated->set_flags(ext->flags() | KT_FD_ACCF);
        // This destroys the object ext points to, so everything needed from ext, flags included,
        // must be read before this line.
        entry_ = std::move(updated);
    }
    return send_tree(*this, std::make_unique<KT_MsgTreeExp>(path_, KT_FD_EXP_PERMS, *entry_));
}

// ---- current directory ----

bool KT_FileReqPwd::req_started() {
    KT_FileReqQueue* q = man_resp();
    KT_Stat st(q != nullptr, KT_STAT_AT);
    // Set at the start and settled in req_processed, which overwrites it with whether the request
    // ended Ready; a failed or cancelled request therefore turns it back to false.
    if (st) q->set_cur_dir(true);
    return st;
}

bool KT_FileReqPwd::req_processed() {
    KT_FileReq::req_processed();
    KT_FileReqQueue* q = man_resp();
    KT_Stat st(q != nullptr, KT_STAT_AT);
    if (st) q->set_cur_dir(status() == KT_REQ_STAT_READY);
    return st;
}

// ---- delete ----

bool KT_FileReqRm::is_dupl(const KT_FileReq& added) const {
    const auto* o = same_kind<KT_FileReqRm>(*this, added);
    if (!o) return false;
    return !man_resp() || path_.is_equal(o->path_, case_sens());
}

bool KT_FileReqRm::req_processed() {
    KT_FileReq::req_processed();
    if (!completed(*this)) return true;
    return send_tree(*this, std::make_unique<KT_MsgTreeExp>(path_.def(), KT_FD_EXP_REMOVED,
                                                            static_cast<KT_FileData*>(nullptr)));
}

// ---- listing ----

bool KT_FileReqScan::is_dupl(const KT_FileReq& added) const {
    const auto* o = same_kind<KT_FileReqScan>(*this, added);
    if (!o) return false;
    if (!man_resp()) return true;
    // With a queue, only listings that both report to the tree can match; one that fills a result
    // store is never merged with another, even for the same path.
    return !store_ && !o->store_ && path_.is_equal(o->path_, case_sens(), false);
}

bool KT_FileReqScan::req_preadd() {
    // A listing into a store sends the tree nothing, neither here nor when it ends.
    if (store_) return true;
    return send_tree(*this,
                     std::make_unique<KT_MsgTreeNtf>(path_, KT_TREE_NTF_QUEUED, true, KT_String()));
}

bool KT_FileReqScan::req_processed() {
    KT_FileReq::req_processed();
    if (store_) {
        // The store is not owned, so the pointer is dropped once the listing ends. From then on
        // the request looks like a tree listing to is_dupl, while dupl_check keeps its answer
        // because cnt_limit_ was fixed in the constructor.
        store_ = nullptr;
        return true;
    }
    if (cancelled()) {
        // A listing cancelled because a duplicate was found ends silently; any other cancelled one
        // tells the tree.
        if (dupl_found()) return true;
        return send_tree(*this,
                         std::make_unique<KT_MsgTreeNtf>(path_, KT_TREE_NTF_CANCELLED, true, KT_String()));
    }
    // Sent for success and failure alike: executed() and the error text tell the tree which it
    // was.
    KT_Stat st(send_tree(*this, std::make_unique<KT_MsgTreeNtf>(path_, KT_TREE_NTF_FINISHED, executed(),
                                                                err_msg())),
               KT_STAT_AT);
    // The directory is announced as current only after the finished message went out, and only for
    // a Ready listing with keep order.
    if (st && status() == KT_REQ_STAT_READY && keep_order_)
        st = send_tree(*this,
                       std::make_unique<KT_MsgTreeNtf>(path_, KT_TREE_NTF_CURRENT, true, KT_String()));
    return st;
}

// ---- copy step ----

KT_FileReqCopy::KT_FileReqCopy(const KT_ComplPath& dst, KT_FileReq& parent, KT_TransLogCp* log,
                               const KT_ComplPath& src, KT_FileFrag* frag, Side side,
                               std::uint8_t same_ds, std::uint8_t direct, std::uint32_t cmp_type)
    : KT_FileReq(parent.eh()),
      parent_(&parent),
      frag_(frag),
      log_(log),
      side_(side),
      src_(src),
      dst_(dst),
      same_ds_(same_ds),
      direct_(direct),
      cmp_type_(cmp_type),
      frag_man_(log ? &log->frags() : nullptr) {
    if (!frag_) return;
    // With a fragment manager other connections can look at this fragment, so both fields change
    // under its lock. Clearing begun leaves the fragment open to whichever connection is ready
    // first.
    if (frag_man_) {
        std::lock_guard<std::mutex> g(frag_man_->state_lock());
        frag_->state = KT_FRAG_TRANS;
        frag_->begun = false;
    } else {
        frag_->state = KT_FRAG_TRANS;
        frag_->begun = false;
    }
}

bool KT_FileReqCopy::begin_frag() {
    if (!frag_) return false;
    // Without a manager no other connection can take the fragment over, so no lock or check is
    // needed.
    if (!frag_man_) {
        frag_->begun = true;
        began_ = true;
        return true;
    }
    std::lock_guard<std::mutex> g(frag_man_->state_lock());
    // Example: requests A and B hold fragments 1 and 2. A finishes 1 and takes 2 through next_frag
    // before B is connected. B then finds begun set here and gets another waiting fragment, or
    // null if none is left.
    if (!frag_->begun && frag_->state == KT_FRAG_TRANS) {
        frag_->begun = true;
        began_ = true;
        return true;
    }
    // Taken by a connection that was free first: its state is that connection's now.
    frag_ = frag_man_->take_unbegun();
    began_ = frag_ != nullptr;
    return began_;
}

bool KT_FileReqCopy::next_frag() {
    if (!frag_ || !frag_man_ || !frag_->complete()) return false;
    std::lock_guard<std::mutex> g(frag_man_->state_lock());
    // The next fragment is looked for before the current one is given up. If none waits, frag_
    // stays as it is and req_processed ends it. began_ is not touched, so begin_frag must have
    // succeeded earlier for the new fragment to count as this request's own.
    KT_FileFrag* next = frag_man_->take_unbegun();
    if (!next) return false;
    frag_->state = KT_FRAG_COMPLETE;
    frag_ = next;
    return true;
}

KT_FileReqQueue* KT_FileReqCopy::man_src() const {
    KT_FileReqTransOps* ops = parent_->trans_ops();
    // Null when the parent has no transfer operations; callers must check.
    return ops ? ops->man_src() : nullptr;
}

KT_FileReqQueue* KT_FileReqCopy::man_dst() const {
    KT_FileReqTransOps* ops = parent_->trans_ops();
    return ops ? ops->man_dst() : nullptr;
}

const char16_t* KT_FileReqCopy::op_word() {
    KT_String src;
    KT_String dst;
    if (man_resp() && src_.build_path(src, true, 0) && dst_.build_path(dst, true, 0))
        set_descr(src + u" -> " + dst);
    return u"Copy";
}

std::uint32_t KT_FileReqCopy::ngrells_rsrv() {
    if (direct_) {
        // A server-to-server step needs a worker of the same manager for each side at once.
        KT_FileReqQueue* src = man_src();
        // One worker is reserved only by the source side, and only when both sides use the same
        // queue. With two different queues, or on the destination side, the answer is 0.
        return side_ == kSrc && src && src == man_dst() ? 1 : 0;
    }
    KT_FileReqQueue* q = man_resp();
    return q ? q->ngrells_rsrv() : 0;
}

void KT_FileReqCopy::stop_done(KT_STOP_TYPE, KT_STOP_TYPE) {
    // Both stop levels are ignored: any stop ends in req_proc.
    req_proc();
}

void KT_FileReqCopy::add_more(KT_FileReqQueue& queue, std::unique_ptr<KT_FileReqCopy> more,
                              KT_FileReqObs* obs) {
    // A null request is ignored. Otherwise more_ becomes the owner, so the carried files live as
    // long as this request does.
    if (!more) return;
    // Bound to the copy that made it, as this one is: stopped with it, and found below its
    // folders by the local worker.
    KT_FileReq* parent = more->parent();
    more->set_carried(true);
    more->set_data(&queue, parent, obs, false);
    more_.push_back(std::move(more));
}

bool KT_FileReqCopy::req_processed() {
    KT_FileReq::req_processed();
    // The files handed over with this one that did not run end with it.
    const KT_REQ_STAT end = status() == KT_REQ_STAT_CANCELLED ? KT_REQ_STAT_CANCELLED
                                                              : KT_REQ_STAT_ERROR;
    // Carried files that already ended keep their own result. The rest never get Ready from here:
    // if this request succeeded, they still end with an error.
    for (const auto& more : more_)
        if (!more->processed()) more->set_status(end);
    if (frag_) {
        const bool sized = frag_->end > frag_->start;
        // For a fragment with a known range the position decides, not the status: with start 0 and
        // end 1000, pos 1000 is complete even if the request failed, and pos 600 is failed even if
        // it ended Ready. With end not above start there is no range to measure, so the status
        // decides.
        const bool done = sized ? frag_->pos >= frag_->end : status() == KT_REQ_STAT_READY;
        // A fragment another connection took (this request ended before its own connection was
        // ready) is that connection's to end.
        const auto end_it = [&] {
            // True if this request began the fragment or nobody did. If began_ is false but begun
            // is set, another connection is fetching it and its state must stay untouched.
            if (began_ || !frag_->begun) frag_->state = done ? KT_FRAG_COMPLETE : KT_FRAG_FAILED;
        };
        if (frag_man_) {
            std::lock_guard<std::mutex> g(frag_man_->state_lock());
            end_it();
        } else {
            end_it();
        }
        // frag_man_ points into the log and keeps its value, but begin_frag and next_frag return
        // at once on a null frag_, so neither uses it after this.
        frag_ = nullptr;
    }
    // Comes after the fragment block, which needs the manager inside the log; that lock is already
    // released here, so the two are not held together. Clearing log_ keeps this request from
    // closing the data twice.
    if (log_) {
        KT_LockGuard g(log_->lock());
        log_->close_data();
        log_ = nullptr;
    }
    return true;
}

// ---- crawl ----

bool KT_FileReqCrawl::is_dupl(const KT_FileReq& added) const {
    const auto* o = same_kind<KT_FileReqCrawl>(*this, added);
    if (!o) return false;
    return !man_resp() || path_.is_equal(o->path_, case_sens());
}

// ---- manage command ----

const char16_t* KT_FileReqUMan::cmd_word(KT_MANAGE_CMD cmd) {
    switch (cmd) {
        case KT_MANAGE_NEW_SETTINGS:
            return u"Use new settings";
        case KT_MANAGE_KEEP_ALIVE:
            return u"Keep alive";
        case KT_MANAGE_CONNECT:
            return u"Connect";
        case KT_MANAGE_DISCONNECT:
            return u"Disconnect";
        case KT_MANAGE_USER_CMD:
            return u"User defined command";
        case KT_MANAGE_CHECK:
        case KT_MANAGE_CHECK_NOOP:
        case KT_MANAGE_CHECK_PWD:
            return u"Server check";
    }
    // Commands not listed above end here, so op_word can return null for them.
    return nullptr;
}

KT_REQ_PRIO KT_FileReqUMan::priority() const {
    return cmd_ == KT_MANAGE_NEW_SETTINGS ? KT_REQ_PRIO_HIGHER : KT_REQ_PRIO_LOW;
}

bool KT_FileReqUMan::force_exec() const {
    // KT_MANAGE_CHECK is not in this list although it shares its word with the two checks that
    // are.
    return cmd_ == KT_MANAGE_NEW_SETTINGS || cmd_ == KT_MANAGE_DISCONNECT ||
           cmd_ == KT_MANAGE_CHECK_NOOP || cmd_ == KT_MANAGE_CHECK_PWD;
}

bool KT_FileReqUMan::is_dupl(const KT_FileReq& added) const {
    const auto* o = same_kind<KT_FileReqUMan>(*this, added);
    if (!o) return false;
    return !man_resp() || (grell_ == o->grell_ && cmd_ == o->cmd_ && text_ == o->text_);
}

std::size_t KT_FileReqUMan::dupl_key() const {
    // There is no path to hash, so the key starts from the type and adds the three fields is_dupl
    // compares.
    std::size_t seed = type();
    hash_mix(seed, grell_);
    hash_mix(seed, cmd_);
    hash_mix(seed, std::hash<std::u16string_view>()(text_.view()));
    return seed;
}

bool KT_FileReqUMan::can_retry() {
    // Called before the command is looked at, so the base class counts the attempt for every
    // command. Folding it into the return expression after the command test would skip that count.
    const bool below_limit = KT_FileReq::can_retry();
    return below_limit && (cmd_ == KT_MANAGE_CONNECT || cmd_ == KT_MANAGE_CHECK);
}

// ---- server-to-server step ----

const char16_t* KT_FileReqDTrans::op_word() {
    switch (kind_) {
        case kRun:
            return u"FXP: run";
        case kEnd:
            return u"FXP: end";
    }
    return nullptr;
}

bool KT_FileReqDTrans::is_dupl(const KT_FileReq& added) const {
    const auto* o = same_kind<KT_FileReqDTrans>(*this, added);
    if (!o) return false;
    return !man_resp() || (grell_ == o->grell_ && remote_ == o->remote_ && value1_ == o->value1_ &&
                           value2_ == o->value2_);
}

std::size_t KT_FileReqDTrans::dupl_key() const {
    // Uses the type and the same four fields as is_dupl, so steps that match there get the same
    // key.
    std::size_t seed = type();
    hash_mix(seed, grell_);
    hash_mix(seed, std::hash<std::u16string_view>()(remote_.view()));
    hash_mix(seed, value1_);
    hash_mix(seed, value2_);
    return seed;
}

// ---- resolve link ----

bool KT_FileReqResLnk::is_dupl(const KT_FileReq& added) const {
    const auto* o = same_kind<KT_FileReqResLnk>(*this, added);
    if (!o) return false;
    return !man_resp() || path_.is_equal(o->path_, case_sens(), false);
}

bool KT_FileReqResLnk::req_processed() {
    KT_FileReq::req_processed();
    if (!completed(*this)) return true;
    // lnk_ and is_dir_ hold what the worker passed to set_lnk; without that call they are still
    // the constructor's target and false. The entry itself is not changed here.
    return send_tree(*this, std::make_unique<KT_MsgTreeResLnk>(path_, lnk_, is_dir_));
}

// ---- lock and unlock ----

bool KT_FileReqLock::is_dupl(const KT_FileReq& added) const {
    const auto* o = same_kind<KT_FileReqLock>(*this, added);
    if (!o) return false;
    // A shared and an exclusive lock on one path have the same dupl_key, which covers only the
    // path; the scope test keeps them apart.
    return !man_resp() || (scope_ == o->scope_ && path_.is_equal(o->path_, case_sens()));
}

bool KT_FileReqLock::req_processed() {
    KT_FileReq::req_processed();
    // A lock that succeeded without a returned entry sends no message and is not an error.
    if (!completed(*this) || !result_) return true;
    return send_tree(*this, std::make_unique<KT_MsgTreeExp>(path_.def(), KT_FD_EXP_LOCKED, *result_));
}

KT_FileReqUnlock::KT_FileReqUnlock(const KT_FileData* entry, KT_ErrHandler& eh,
                                   const KT_PathDefDir& path, const KT_String& token)
    : KT_FileReq(eh), entry_(entry ? entry->clone() : nullptr), path_(path), token_(token) {}

bool KT_FileReqUnlock::is_dupl(const KT_FileReq& added) const {
    const auto* o = same_kind<KT_FileReqUnlock>(*this, added);
    if (!o) return false;
    return !man_resp() || path_.is_equal(o->path_, case_sens());
}

bool KT_FileReqUnlock::req_processed() {
    KT_FileReq::req_processed();
    if (!completed(*this) || !result_) return true;
    // The tree gets result_, the entry stored by set_result, and not the clone the request was
    // created with.
    return send_tree(*this, std::make_unique<KT_MsgTreeExp>(path_.def(), KT_FD_EXP_UNLOCKED, *result_));
}

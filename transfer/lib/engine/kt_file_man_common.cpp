/*
 * Keeps a file manager's identity, parameters, start paths and transfer mode, tells the pool about
 * changes and trims the request queue. New parameters enter through set_params, which queues a
 * settings request for the running workers and posts a connect message; process_ntf takes that
 * message and calls connect_workers. l_id_ guards the identity, and l_params_ guards the
 * parameters and start paths; the modes, the pool pointers and the limited count are atomics, read
 * without a lock. Notices are sent after these locks are released.
 */
#include "engine/kt_file_man_common.h"

#include <vector>

#include "core/kt_msg.h"
#include "core/kt_stat.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_req_tasks.h"

KT_FileManCommon::KT_FileManCommon(const KT_FileManId& id) : id_(id) {}

KT_FileManCommon::~KT_FileManCommon() {
    // close() comes first and the destroyed notice last, so the pool hears of the end only after
    // the parameters are gone.
    close();
    {
        std::lock_guard g(l_params_);
        params_.reset();
    }
    to_pool(KT_MAN_NTF_DESTROYED);
}

KT_FileManId KT_FileManCommon::id() const {
    std::lock_guard g(l_id_);
    return id_;
}

bool KT_FileManCommon::has_ds() const {
    std::lock_guard g(l_id_);
    return id_.valid();
}

void KT_FileManCommon::set_pool(KT_Informer* pool_ntf, KT_FileReqMan* trans_man) {
    pool_ntf_ = pool_ntf;
    trans_man_ = trans_man;
}

void KT_FileManCommon::to_pool(KT_MAN_NTF kind, const KT_String& text) {
    KT_Informer* pool = pool_ntf_.load();
    // Nothing is sent before set_pool has run or while the identity has no valid data source. The
    // notice is then dropped, not kept for later.
    if (!pool || !has_ds()) return;
    pool->send(std::make_unique<KT_MsgManNtf>(id(), kind, text).release());
}

void KT_FileManCommon::to_pool_ds(KT_MAN_NTF kind, const KT_String& text) {
    KT_Informer* pool = pool_ntf_.load();
    if (!pool) return;
    const KT_FileManId site(static_cast<const KT_DsId&>(id()), 0);
    pool->send(std::make_unique<KT_MsgManNtf>(site, kind, text).release());
}

void KT_FileManCommon::to_own(KT_MAN_NTF kind, const KT_String& text) {
    informer().send(std::make_unique<KT_MsgManNtf>(id(), kind, text).release());
}

void KT_FileManCommon::announce() {
    KT_String name;
    {
        // The name is copied under the lock and sent after it, so the informer is not called while
        // l_params_ is held.
        std::lock_guard g(l_params_);
        if (params_) name = params_->name();
    }
    to_pool(KT_MAN_NTF_ANNOUNCED, name);
}

void KT_FileManCommon::ntf_created() {
    KT_String name;
    {
        std::lock_guard g(l_params_);
        if (params_) name = params_->name();
    }
    to_own(KT_MAN_NTF_HANDED_OUT, name);
}

void KT_FileManCommon::released() {
    to_pool(KT_MAN_NTF_RELEASED);
    to_pool(KT_MAN_NTF_IDLE);
}

// ---- parameters ----------------------------------------------------------------------------

bool KT_FileManCommon::set_params(const KT_DsId* ds, const KT_FileManParams* params) {
    if (ds && ds->valid()) {
        {
            std::lock_guard g(l_id_);
            // Only the data source part changes; impl() is kept. The block ends before the notice,
            // because to_pool takes l_id_ itself in has_ds and id.
            id_ = KT_FileManId(*ds, id_.impl());
        }
        to_pool(KT_MAN_NTF_IDENTITY);
    }
    // Declared outside the lock so that the old parameters live through the comparison below and
    // are destroyed after l_params_ is released.
    std::unique_ptr<KT_FileManParams> old;
    bool layout_changed = false;
    bool ok = true;
    {
        std::lock_guard g(l_params_);
        old = std::move(params_);
        if (params) {
            std::unique_ptr<KT_FileManParams> clone = params->clone(old.get());
            KT_Stat st(clone != nullptr && clone->type() == type() && adopt(*clone), KT_STAT_AT);
            ok = st;
            if (ok) params_ = std::move(clone);
            layout_changed =
                ok && old &&
                !(old->opts().layout().pane_info() == params_->opts().layout().pane_info());
        }
    }
    if (ok) ok = new_settings_reqs();
    wake();
    // Id 0 addresses no single worker: process_ntf answers this message with connect_workers. It
    // is posted even when ok is false.
    if (cur_dir())
        informer().send(new KT_MsgGrellNtf(KT_GRELL_CONNECT, 0, KT_String(), KT_String()));
    const KT_FileManId now = id();
    if (layout_changed && now.valid() && now.impl() != 0) to_own(KT_MAN_NTF_PANE_INFO);
    return ok;
}

bool KT_FileManCommon::add_uman(std::uint32_t grell, KT_MANAGE_CMD cmd) {
    std::uint32_t added = 0;
    KT_Stat st(add(new KT_FileReqUMan(informer(), grell, cmd, KT_String()), nullptr, nullptr,
                   KT_REQ_STAT_QUEUED, &added),
               KT_STAT_AT);
    return st;
}

// Workers that are not running and slots with id 0 are passed over. The first failure ends the
// loop, so later workers are then not told.
bool KT_FileManCommon::new_settings_reqs() {
    const std::uint32_t persistent = ngrells();
    for (unsigned i = 0; i < persistent; ++i) {
        bool running = false;
        const std::uint32_t grell = grell_at(i, &running);
        if (grell == 0 || !running) continue;
        if (!add_uman(grell, KT_MANAGE_NEW_SETTINGS)) return false;
    }
    return true;
}

std::unique_ptr<KT_FileManParams> KT_FileManCommon::clone_params() const {
    std::lock_guard g(l_params_);
    return params_ ? params_->clone(nullptr) : nullptr;
}

// The caller must hold l_params_ for as long as it uses the result, which points into params_.
// Parameters of another type count as none, so callers fall back to their defaults.
const KT_FileManParams* KT_FileManCommon::own_params() const {
    return params_ && params_->type() == type() ? params_.get() : nullptr;
}

// ---- browse window ---------------------------------------------------------------------------

KT_String KT_FileManCommon::path_start() const {
    std::lock_guard g(l_params_);
    if (!path_start_.empty() || !params_) return path_start_;
    return params_->path_def();
}

KT_String KT_FileManCommon::path_start_peer(bool parent) const {
    std::lock_guard g(l_params_);
    if (!path_start_peer_.empty() || !params_) return path_start_peer_;
    const KT_LayoutInfo& layout = params_->opts().layout();
    return parent ? layout.path_def_parent() : layout.path_def();
}

void KT_FileManCommon::set_paths_start(const KT_String& path, const KT_String& peer) {
    std::lock_guard g(l_params_);
    path_start_ = path;
    path_start_peer_ = peer;
}

KT_BookmarkMan KT_FileManCommon::bookmarks() const {
    std::lock_guard g(l_params_);
    return params_ ? params_->opts().bookmarks() : KT_BookmarkMan();
}

KT_PaneLayout KT_FileManCommon::pane_layout(const KT_String& pane) const {
    std::lock_guard g(l_params_);
    return params_ ? params_->opts().layout().pane_info().layout(pane) : KT_PaneLayout();
}

std::uint32_t KT_FileManCommon::tmode() const {
    return tmode_.load();
}

void KT_FileManCommon::set_tmode(KT_FILE_MAN_TMODE mode) {
    tmode_ = mode;
}

void KT_FileManCommon::neg_mfrag() {
    bool on = mfrag_.load();
    // A failed exchange reloads on, so two threads toggling at once both take effect and no change
    // is lost.
    while (!mfrag_.compare_exchange_weak(on, !on)) {
    }
}

bool KT_FileManCommon::raw_list() {
    KT_FileManBase* conn = conn_man();
    return conn && conn->raw_list();
}

bool KT_FileManCommon::refused() {
    KT_FileManBase* conn = conn_man();
    return conn && conn->refuses_work();
}

void KT_FileManCommon::neg_raw_list() {
    if (KT_FileManBase* conn = conn_man()) conn->neg_raw_list();
}

// A definite own_mode wins, then the manager's mode, and only then the ASCII options of the
// parameters, which is the one step that needs the lock. Without such options, or without
// parameters of this type, the answer is binary.
KT_TRANS_MODE KT_FileManCommon::tmode_file(const KT_FileData& entry, std::uint32_t own_mode) const {
    if (own_mode == KT_TRANS_BINARY || own_mode == KT_TRANS_ASCII)
        return static_cast<KT_TRANS_MODE>(own_mode);
    switch (tmode_.load()) {
        case KT_FILE_MAN_TMODE_ASCII:
            return KT_TRANS_ASCII;
        case KT_FILE_MAN_TMODE_BINARY:
            return KT_TRANS_BINARY;
        default:
            break;
    }
    std::lock_guard g(l_params_);
    const KT_FileManParams* p = own_params();
    if (!p) return KT_TRANS_BINARY;
    const KT_AModeOpts* ascii = p->opts().ascii();
    return ascii ? ascii->tmode(entry) : KT_TRANS_BINARY;
}

// ---- visibility, queue and messages ----------------------------------------------------------

void KT_FileManCommon::set_visibility(KT_FILE_MAN_VIS state) {
    visibility_ = state;
    to_pool(KT_MAN_NTF_VISIBILITY);
}

std::uint32_t KT_FileManCommon::scan_cache() {
    std::lock_guard g(l_params_);
    return params_ ? params_->opts().scan_cache() : 0;
}

void KT_FileManCommon::req_active(KT_FileReq* req, bool active) {
    if (!req || !req->cnt_limit()) return;
    if (active) {
        ++limited_;
        return;
    }
    std::uint32_t n = limited_.load();
    // Stops at 0: the count is unsigned, and one step below would make it 4294967295, which
    // queue_updated would take as far over the limit.
    while (n > 0 && !limited_.compare_exchange_weak(n, n - 1)) {
    }
}

// Cancels waiting limited requests, newest first, until their count fits the scan cache. With a
// cache of 2, a count of 4 and limited requests A, B, C, D, of which B to D wait, the first round
// cancels D and the second C; then 2 < 2 ends the loop. A cache of 0 sets no limit.
void KT_FileManCommon::queue_updated() {
    auto& q = queue();
    if (limited_.load() == 0 || q.list_count() == 0) return;
    const std::uint32_t cache = scan_cache();
    if (cache == 0) return;
    while (cache < limited_.load()) {
        // From the newest: the first waiting limited request is the victim, provided an older
        // limited request exists (the first one of the queue is never cancelled).
        KT_FileReq* victim = nullptr;
        bool older = false;
        for (unsigned i = q.list_count(); i-- > 0;) {
            KT_FileReq* req = q.at(i);
            if (!req || !req->cnt_limit()) continue;
            if (victim) {
                older = true;
                break;
            }
            if (req->status() == KT_REQ_STAT_QUEUED || req->status() == KT_REQ_STAT_RESTARTING)
                victim = req;
        }
        // With no waiting request, or nothing older than it, another round would cancel nothing
        // either, so the loop must end here.
        if (!victim || !older) return;
        // The cancellation lowers the limited count at once (req_active).
        if (!victim->set_status(KT_REQ_STAT_CANCELLED)) return;
    }
}

std::uint32_t KT_FileManCommon::ngrells_conn() const {
    std::lock_guard g(l_params_);
    const KT_FileManParams* p = own_params();
    const auto* net = p ? dynamic_cast<const KT_FileManNetOpts*>(&p->opts()) : nullptr;
    return net ? net->ngrells_conn() : 0;
}

// min_conn picks the workers from the wanted number of connections, and each of them gets a
// connect request. A false cur_dir() counts as success with nothing to do.
bool KT_FileManCommon::connect_workers() {
    if (!cur_dir()) return true;
    std::vector<std::uint32_t> ids;
    if (!grell_info().min_conn(ngrells_conn(), ids)) return false;
    for (std::uint32_t grell : ids) {
        if (!add_uman(grell, KT_MANAGE_CONNECT)) return false;
    }
    return true;
}

bool KT_FileManCommon::process_ntf(KT_Msg* msg) {
    const bool pool_ok = KT_FileManGrell::process_ntf(msg);
    // Both handlers run before either result is tested, so info_man_ gets the message even when
    // the first handler failed on it.
    const bool info_ok = info_man_.process_ntf(msg, &informer());
    if (!pool_ok || !info_ok) return false;
    if (!msg || stopped()) return true;
    if (const auto* g = dynamic_cast<const KT_MsgGrellNtf*>(msg)) {
        if (g->ntf() == KT_GRELL_CONNECT && g->id() == 0) return connect_workers();
        return true;
    }
    const auto* ntf = dynamic_cast<const KT_MsgManNtf*>(msg);
    if (!ntf) return true;
    switch (static_cast<std::uint32_t>(ntf->ntf())) {
        case KT_MAN_NTF_RELEASED:
            // The visibility check is handed to trans_man_ as a task; without one the notice
            // counts as handled.
            if (KT_FileReqMan* trans = trans_man_.load())
                return trans->add_task(KT_FileReqTaskVisChck(&informer(), id()));
            return true;
        case KT_MAN_NTF_SHOWN:
            set_visibility(KT_FILE_MAN_VIS_SHOWN);
            return true;
        case KT_MAN_NTF_HIDDEN:
            set_visibility(KT_FILE_MAN_VIS_HIDDEN);
            return true;
        // The connections of this manager's workers all closed: the pool may delete it.
        case KT_MAN_NTF_IDLE:
            to_pool(KT_MAN_NTF_IDLE);
            return true;
        default:
            return true;
    }
}

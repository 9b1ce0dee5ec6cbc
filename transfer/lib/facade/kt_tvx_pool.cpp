// The pool operations of KT_Tvx that a host calls, and the per-manager answers.
#include "core/kt_stat.h"
#include "engine/kt_file_man_of.h"
#include "engine/kt_file_trans_man.h"
#include "facade/kt_tvx.h"
#include "model/kt_bookmark.h"
#include "model/kt_ds_sources.h"
#include "model/kt_ds_tree.h"
#include "model/kt_file_tree.h"
#include "model/kt_protocol.h"
#include "model/kt_req_params.h"
#include "model/kt_trans_file_set.h"

// The answer is the id of the manager found or opened, which can differ from the one given, since
// an id with instance 0 names only the data source. An empty id means failure.
KT_FileManId KT_Tvx::reg_man(const KT_FileManId& id) {
    KT_FileManCommon* man = get_man(id, KT_String(), KT_String());
    KT_Stat st(man != nullptr, KT_STAT_AT);
    return st ? man->id() : KT_FileManId();
}

// Binds a window to a manager: takes one use for it, which unreg_man gives back, hands out the
// path rules, sets the tree's receiver and makes the window the informer's target. On failure
// nothing is bound and path_man keeps its value.
KT_FileManId KT_Tvx::reg_man(const KT_FileManId& id, KT_FileTreeGlobalNtfRecv* recv,
                             const KT_String& path_start, const KT_String& path_start_peer,
                             void* target, KT_PathMan& path_man) {
    KT_FileManCommon* man = get_man(id, path_start, path_start_peer);
    KT_Stat st(man != nullptr, KT_STAT_AT);
    if (!st) return KT_FileManId();
    man->use(false);
    path_man = man->man_path();
    if (KT_FileTree* tree = tree_of(man)) {
        tree->set_ntf(recv);
        // A window opened on a running instance starts at the root of its cached tree.
        if (id.valid_man() && tree->root()) {
            KT_PathDef root;
            // Both paths are set together, and only when the root's name could be appended, so
            // that they name the same folder.
            if (root.append(tree->root()->name())) {
                tree->set_path_curr(root);
                tree->set_path_scan(root);
            }
        }
    }
    man->informer().set_target(target);
    return man->id();
}

void KT_Tvx::unreg_man(const KT_FileManId& id) {
    KT_FileManCommon* man = find_man(id);
    if (!man) return;
    man->informer().set_target(nullptr);
    // Only a window's use is given back, never one that a request holds.
    std::uint32_t bound = 0;
    // With 3 users of which 2 are bound, one window use is left and is released; with 2 of 2 there
    // is none and the count stays. The release comes last because the pool may delete the manager
    // after it.
    if (man->nreqs(&bound) > bound) man->release(false);
}

// Takes the first registered manager of the data source that is not blocked. When there is none,
// the answer has instance 0, which names the data source alone and lets get_man open a manager for
// it.
KT_FileManId KT_Tvx::best_man(const KT_DsId& ds) const {
    for (const KT_FileManId& id : man_ids()) {
        if (!(static_cast<const KT_DsId&>(id) == ds)) continue;
        KT_FileManCommon* man = find_man(id);
        if (man && !man->blocked()) return id;
    }
    return KT_FileManId(ds, 0);
}

void* KT_Tvx::pop_target() const {
    for (const KT_FileManId& id : man_ids()) {
        KT_FileManCommon* man = find_man(id);
        if (man && man->informer().target()) return man->informer().target();
    }
    return nullptr;
}

bool KT_Tvx::restore(const KT_FileManId& id) {
    KT_FileManCommon* man = find_man(id);
    if (!man) return false;
    // best_man passes over blocked managers, so this lets the manager be chosen again.
    man->set_blocked(false);
    return true;
}

bool KT_Tvx::upd_fman_param(const KT_DsTreeNode* node, const KT_LoginData* ldata) {
    return upd_params(node, ldata);
}

bool KT_Tvx::remove_ds(KT_DsTreeNode* node) {
    KT_Stat st(node != nullptr && tree().remove(node, true), KT_STAT_AT);
    return st;
}

bool KT_Tvx::update_ds(KT_DsTreeNode* node, const KT_DsTreeNode* copy, std::uint8_t flags,
                       const KT_LoginData* ldata) {
    KT_Stat st(tree().update(node, copy, flags), KT_STAT_AT);
    // The second step runs only when the tree took the change; if it fails, the answer is false
    // although the tree is already updated.
    if (st) st = upd_params(node, ldata);
    return st;
}

bool KT_Tvx::set_ds_status(KT_DsTreeNode* node, std::uint8_t flags) {
    if (!node) return false;
    tree().set_status(node, flags);
    return true;
}

bool KT_Tvx::set_ds_ldata(const KT_DsId& ds, const KT_LoginData& ldata, bool with_pass) {
    KT_DsTreeNode* node = tree().find(KT_FileManId(ds, 0));
    KT_Stat st(node != nullptr, KT_STAT_AT);
    if (!st) return false;
    // The login data is written to a clone and not straight into the node, so the change goes
    // through update_ds like any other. The clone has to live only until that call returns.
    std::unique_ptr<KT_DsTreeNode> copy = tree().clone(node, false);
    st = copy && copy->params();
    if (!st) return false;
    copy->params()->set_ldata(ldata, with_pass);
    return update_ds(node, copy.get(), 0, &ldata);
}

KT_DsTreeNode* KT_Tvx::new_ds(KT_DsTreeNode* folder, std::uint8_t type) {
    // A data source of a server protocol only: the local computer is one of its own.
    const KT_Protocol* protocol = KT_Protocols::find(static_cast<KT_DS_NODE_TYPE>(type));
    std::unique_ptr<KT_DsTreeNode> node =
        protocol && protocol->can(KT_PROTO_CAP_SERVER) ? protocol->new_source() : nullptr;
    KT_Stat st(folder != nullptr && node != nullptr, KT_STAT_AT);
    if (!st) return nullptr;
    node->set_name(KT_String(u"New data source"));
    // The tree gets a pointer to a node that this method still owns and destroys on return; the
    // caller receives the node that the tree made.
    KT_DsTreeNode* made = tree().create(folder, node.get(), 0, true);
    st = made != nullptr;
    return made;
}

// ---- per-manager answers ----

std::uint32_t KT_Tvx::type(const KT_FileManId& id) const {
    KT_FileManCommon* man = find_man(id);
    return man ? static_cast<std::uint32_t>(man->type()) : 0;
}

std::uint32_t KT_Tvx::tmode(const KT_FileManId& id) const {
    KT_FileManCommon* man = find_man(id);
    return man ? man->tmode() : 0;
}

bool KT_Tvx::set_tmode(const KT_FileManId& id, std::uint32_t mode) {
    KT_FileManCommon* man = find_man(id);
    // The comparison relies on the modes being consecutive from AUTO to BINARY; a number outside
    // that range leaves the manager as it is.
    if (!man || mode < KT_FILE_MAN_TMODE_AUTO || mode > KT_FILE_MAN_TMODE_BINARY) return false;
    man->set_tmode(static_cast<KT_FILE_MAN_TMODE>(mode));
    return true;
}

bool KT_Tvx::mfrag(const KT_FileManId& id) const {
    KT_FileManCommon* man = find_man(id);
    return man && man->mfrag();
}

bool KT_Tvx::neg_mfrag(const KT_FileManId& id) {
    KT_FileManCommon* man = find_man(id);
    if (man) man->neg_mfrag();
    // The answer says whether the manager was found, not the new state, which mfrag tells.
    return man != nullptr;
}

bool KT_Tvx::raw_list(const KT_FileManId& id) const {
    KT_FileManCommon* man = find_man(id);
    return man && man->raw_list();
}

bool KT_Tvx::neg_raw_list(const KT_FileManId& id) {
    KT_FileManCommon* man = find_man(id);
    if (man) man->neg_raw_list();
    return man != nullptr;
}

std::uint32_t KT_Tvx::lock_cnt(const KT_FileManId& id) const {
    KT_FileManCommon* man = find_man(id);
    if (!man) return 0;
    // The users: windows and file operations, not the requests that hold the manager.
    std::uint32_t bound = 0;
    const std::uint32_t all = man->nreqs(&bound);
    // Bound uses are part of the total, so the difference cannot fall below zero: 5 users with 2
    // bound give 3.
    return all - bound;
}

unsigned KT_Tvx::busy_conns(const KT_FileManId& id) const {
    return conns_of(find_man(id));
}

std::uint32_t KT_Tvx::ngrells(const KT_FileManId& id) const {
    KT_FileManCommon* man = find_man(id);
    return man ? man->opts().ngrells() : 0;
}

KT_FileReqInfoMan* KT_Tvx::man_req_info(const KT_FileManId& id) const {
    KT_FileManCommon* man = find_man(id);
    // Points into the manager, so it must not be used once the manager is deleted. The same holds
    // for the grell info and the informer below.
    return man ? &man->info_man() : nullptr;
}

KT_GrellInfoMan* KT_Tvx::man_grell_info(const KT_FileManId& id) const {
    KT_FileManCommon* man = find_man(id);
    return man ? &man->grell_info() : nullptr;
}

KT_Informer* KT_Tvx::man_informer(const KT_FileManId& id) const {
    KT_FileManCommon* man = find_man(id);
    return man ? &man->informer() : nullptr;
}

KT_FileTree* KT_Tvx::man_tree(const KT_FileManId& id) const {
    KT_FileManCommon* man = find_man(id);
    return man ? tree_of(man) : nullptr;
}

std::unique_ptr<KT_FileManParams> KT_Tvx::clone_params(const KT_FileManId& id) const {
    KT_FileManCommon* man = find_man(id);
    return man ? man->clone_params() : nullptr;
}

KT_PaneLayout KT_Tvx::pane_layout(const KT_FileManId& id, const KT_String& pane) const {
    KT_FileManCommon* man = find_man(id);
    return man ? man->pane_layout(pane) : KT_PaneLayout(KT_String(), KT_String());
}

KT_BookmarkMan KT_Tvx::bookmarks(const KT_FileManId& id) const {
    KT_FileManCommon* man = find_man(id);
    return man ? man->bookmarks() : KT_BookmarkMan();
}

KT_PathMan KT_Tvx::man_path(const KT_FileManId& id) const {
    KT_FileManCommon* man = find_man(id);
    return man ? man->man_path() : KT_PathMan(u'\\');
}

KT_PathDef KT_Tvx::path_curr(const KT_FileManId& id) const {
    KT_FileManCommon* man = find_man(id);
    KT_FileTree* tree = man ? tree_of(man) : nullptr;
    // An empty path stands for a manager that is not registered as well as for one without a tree.
    return tree ? tree->path_curr() : KT_PathDef();
}

KT_PathDef KT_Tvx::path_scan(const KT_FileManId& id) const {
    KT_FileManCommon* man = find_man(id);
    KT_FileTree* tree = man ? tree_of(man) : nullptr;
    return tree ? tree->path_scan() : KT_PathDef();
}

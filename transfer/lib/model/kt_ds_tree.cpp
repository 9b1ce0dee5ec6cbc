/*
 * Keeps the tree of groups, data sources, running instances and favourites, and carries out the
 * changes to it. Nodes are found by identity, and an index of identity hashes answers misses for
 * stored nodes without a walk, so create(), update() and remove() keep index and tree in step.
 * These three need a registered pool, tell the receiver through inform() and save when autosave is
 * on. Notifications of running managers enter through process_ntf(), where a started or ended
 * manager becomes an ordinary create() or remove() call.
 */
#include "model/kt_ds_tree.h"

#include <algorithm>
#include <functional>

#include "core/kt_err_handler.h"
#include "core/kt_informer.h"
#include "core/kt_msg.h"
#include "core/kt_stat.h"
#include "model/kt_ds_fvrt.h"
#include "model/kt_ds_groups.h"
#include "model/kt_ds_pool.h"
#include "model/kt_ds_sources.h"
#include "model/kt_protocol.h"

namespace {

// Kinds of the notifications of running file managers that the tree follows.
enum : std::uint32_t {
    // process_ntf() compares these with the raw ntf() value, so they must equal the numbers the
    // managers send.
    kManCreated = 0,
    kManDestroyed = 1,
    kManVisibility = 4,
    kManDocFound = 9,
    kManDocAdded = 10,
    kManDocGone = 11,
};

const char16_t kGroupComment[] =
    u"You can create own sub-folders to categorize your servers and/or to manage the settings "
    u"using the properties inheritance.";

// Treats a group and the data sources it holds as one kind, which lets parent_grp() compare either
// sort of node with the groups above it.
KT_DS_NODE_TYPE kind_of(const KT_DsTreeNode* node) {
    const KT_DsTreeNodeGrp* grp = KT_DsTreeNodeGrp::of(node);
    return grp ? grp->type_grp() : node->type();
}

bool persistent(const KT_DsTreeNode* node) {
    return !node->save_type().empty();
}

// Pre-order walk; the visitor returns true to stop.
bool walk(KT_DsTreeNode* node, const std::function<bool(KT_DsTreeNode*)>& visit) {
    // The child lists are iterated in place, so a visitor that adds or removes nodes must return
    // true at once or leave that work until after the walk.
    if (!node) return false;
    if (visit(node)) return true;
    for (const auto& child : node->list())
        if (walk(child.get(), visit)) return true;
    return false;
}

KT_String already_exists(const KT_DsTreeNode* found, const KT_String& name) {
    return KT_String::format_impl(found->type() == KT_DS_NODE_GRP
                                      ? u"The folder \"%s\" already exists."
                                      : u"The data source \"%s\" already exists.",
                                  name);
}

}  // namespace

KT_DsTreeNtfRecv::~KT_DsTreeNtfRecv() = default;

KT_DsTree::KT_DsTree(KT_ErrHandler* err) : err_(err) {}

KT_DsTree::~KT_DsTree() {
    // This still notifies the receiver, so one that is set must outlive the tree.
    clear();
}

void KT_DsTree::clear() {
    if (root_ && recv_) recv_->node_ntf(root_.get(), KT_TREE_NODE_REMOVED, {}, 0);
    root_.reset();
    ids_.clear();
}

std::size_t KT_DsTree::hash_of(const KT_FileManId& id) {
    const std::hash<std::u16string_view> h;
    // Multiplying between the names makes their order count. Equal identities must give equal
    // values, because find() takes a missing hash as proof that a stored node does not exist; a
    // collision costs only a needless walk.
    std::size_t v = (std::size_t{id.type()} << 40) ^ (std::size_t{id.subtype()} << 32) ^ id.impl();
    for (const KT_String* s : {&id.name1(), &id.name2(), &id.name3()})
        v = (v * 1000003u) ^ h(s->view());
    return v;
}

void KT_DsTree::index_add(const KT_DsTreeNode* node) {
    ids_.insert(hash_of(node->id()));
    for (const auto& c : node->list()) index_add(c.get());
}

void KT_DsTree::index_del(const KT_DsTreeNode* node) {
    // Must run before the node's fields change, since the hash to erase is computed from the
    // current identity.
    if (auto it = ids_.find(hash_of(node->id())); it != ids_.end()) ids_.erase(it);
    for (const auto& c : node->list()) index_del(c.get());
}

void KT_DsTree::set_err(KT_ErrHandler* err, const KT_String& text) const {
    if (KT_ErrHandler* h = err_of(err)) h->set_err(2, text);
}

// ---- searches -----------------------------------------------------------------------------------

KT_DsTreeNode* KT_DsTree::parent_grp(std::uint16_t mask, const KT_DsTreeNode* node,
                                     bool fallback) const {
    KT_DsTreePath path;
    if (!node || !path_of(node, path)) return nullptr;
    const KT_DS_NODE_TYPE kind = kind_of(node);
    KT_DsTreeNode* last = nullptr;
    // Goes from the nearest ancestor upwards over groups of the node's kind. Without fallback the
    // nearest one is the answer. With it, a group that itself inherits all of mask is passed over:
    // for a mask of 3, inherited bits of 1 stop the walk, since 1 & 3 is not 3.
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        const KT_DsTreeNodeGrp* grp = KT_DsTreeNodeGrp::of(*it);
        if (!grp || grp->type_grp() != kind) continue;
        last = *it;
        if (!fallback || (grp->inh_params() & mask) != mask) break;
    }
    // If all groups of the kind inherit, last is the topmost one. Only a mask with the proxy bit
    // goes on to the root, and the root itself gets null.
    if (!fallback || !(mask & KT_OPT_PROXY)) return last;
    if (last && (last->inh_params() & mask) != mask) return last;
    return node == root_.get() ? nullptr : root_.get();
}

KT_DS_NODE_RDONLY KT_DsTree::find_rdonly(const KT_DsTreeNode* node,
                                         KT_DS_NODE_RDONLY ignore) const {
    KT_DS_NODE_RDONLY found = KT_DS_RDONLY_NO;
    // The const_cast only fits the signature of walk(); the visitor just reads. With
    // KT_DS_RDONLY_FIXED ignored, a local-computer node is passed over but its children are still
    // examined.
    walk(const_cast<KT_DsTreeNode*>(node), [&](KT_DsTreeNode* n) {
        const KT_DS_NODE_RDONLY s = n->rdonly();
        if (s == KT_DS_RDONLY_NO || s == ignore) return false;
        found = s;
        return true;
    });
    return found;
}

KT_DsTreeNode* KT_DsTree::find(KT_DS_NODE_TYPE type, bool grp) const {
    KT_DsTreeNode* found = nullptr;
    walk(root_.get(), [&](KT_DsTreeNode* n) {
        const KT_DsTreeNodeGrp* g = KT_DsTreeNodeGrp::of(n);
        // With grp set, type is the kind a group holds: KT_DS_NODE_FVRT then finds the favourites
        // folder and not a single favourite.
        const bool match = grp ? g && g->type_grp() == type : n->type() == type;
        if (match) found = n;
        return match;
    });
    return found;
}

KT_DsTreeNode* KT_DsTree::find(const KT_FileManId& id) const {
    // Identities of stored nodes change only through the tree, which keeps the index; those of
    // running instances may change outside it, so they are always searched.
    if (id.impl() == 0 && !ids_.count(hash_of(id))) return nullptr;
    KT_DsTreeNode* found = nullptr;
    walk(root_.get(), [&](KT_DsTreeNode* n) {
        if (n->id() == id) found = n;
        return found != nullptr;
    });
    return found;
}

KT_DsTreeNode* KT_DsTree::find_other(const KT_FileManId& id, const KT_DsTreeNode* skip) const {
    if (id.impl() == 0 && !ids_.count(hash_of(id))) return nullptr;
    KT_DsTreeNode* found = nullptr;
    walk(root_.get(), [&](KT_DsTreeNode* n) {
        // Passing over skip lets update() test a new identity without the changed node counting as
        // its own duplicate.
        if (n != skip && n->id() == id) found = n;
        return found != nullptr;
    });
    return found;
}

KT_DsTreeNode* KT_DsTree::find(const KT_String& name) const {
    KT_DsTreeNode* found = nullptr;
    walk(root_.get(), [&](KT_DsTreeNode* n) {
        if (n != root_.get() && n->name() == name) found = n;
        return found != nullptr;
    });
    return found;
}

KT_DsTreeNode* KT_DsTree::parent(const KT_DsTreeNode* node) const {
    KT_DsTreePath path;
    if (!node || !path_of(node, path) || path.size() < 2) return nullptr;
    return path.back();
}

bool KT_DsTree::path_of(const KT_DsTreeNode* node, KT_DsTreePath& path) const {
    path.clear();
    if (!root_ || !node) return false;
    const KT_DsTreeNode* top = node;
    // Ancestors are collected upwards and then reversed: for C under B under the root the path is
    // root, B, without C. The root gives an empty path and true. A node whose topmost ancestor is
    // not this root gives false, so the other methods also use this as their membership test.
    for (KT_DsTreeNode* up = node->up(); up; up = up->up()) {
        path.push_back(up);
        top = up;
    }
    std::reverse(path.begin(), path.end());
    const bool in_tree = top == root_.get();
    if (!in_tree) path.clear();
    return in_tree;
}

std::unique_ptr<KT_DsTreeNode> KT_DsTree::clone(const KT_DsTreeNode* node, bool bind) const {
    return node ? node->clone(bind ? this : nullptr) : nullptr;
}

std::unique_ptr<KT_DsTreeNode> KT_DsTree::clone(const KT_DsId& id, bool bind,
                                                KT_DsTreeNode** found) const {
    KT_DsTreeNode* node = find(KT_FileManId(id, 0));
    if (found) *found = node;
    return clone(node, bind);
}

KT_DS_NODE_RDONLY KT_DsTree::rdonly(const KT_FileManId& id, KT_DS_NODE_RDONLY ignore) const {
    const KT_DsTreeNode* node = find(id);
    if (!node) return KT_DS_RDONLY_NO;
    // The node's own state counts first. Below a favourite that is not a group nothing more is
    // looked at; otherwise a state found in the subtree is reported for the node above it.
    const KT_DS_NODE_RDONLY own = node->rdonly();
    if (own != KT_DS_RDONLY_NO && own != ignore) return own;
    if (node->fvrt() && node->type() != KT_DS_NODE_GRP) return KT_DS_RDONLY_NO;
    return find_rdonly(node, ignore);
}

bool KT_DsTree::forced_exec() const {
    const KT_DsTreeNodeGrp* g = KT_DsTreeNodeGrp::of(root_.get());
    return g && g->type_grp() == KT_DS_NODE_GRP_DS &&
           static_cast<const KT_DsTreeNodeGrpDs*>(g)->opts_trans().forced_exec();
}

std::uint8_t KT_DsTree::skip_tmsz() const {
    const KT_DsTreeNodeGrp* g = KT_DsTreeNodeGrp::of(root_.get());
    return g && g->type_grp() == KT_DS_NODE_GRP_DS
               ? static_cast<const KT_DsTreeNodeGrpDs*>(g)->opts_trans().skip_tmsz()
               : 0;
}

std::uint8_t KT_DsTree::cmp_method() const {
    const KT_DsTreeNodeGrp* g = KT_DsTreeNodeGrp::of(root_.get());
    return g && g->type_grp() == KT_DS_NODE_GRP_DS
               ? static_cast<const KT_DsTreeNodeGrpDs*>(g)->opts_trans().cmp_method()
               : 0;
}

// ---- notifications ------------------------------------------------------------------------------

void KT_DsTree::set_fvrts(bool on) {
    // The flag changes before refresh(), because inform() filters by it. refresh() passes no
    // flags, so inform() does not come back here.
    fvrts_ = on;
    if (recv_) recv_->view_changed();
    refresh();
}

void KT_DsTree::inform(KT_DsTreeNode* node, KT_TREE_NODE_NTF kind, const KT_DsTreePath& path,
                       std::uint8_t flags) {
    if (!recv_ || !KT_DsPool::get() || node->internal()) return;
    // Leaving the favourites view comes before the view test, which would otherwise filter out the
    // very node that is to be shown.
    if (fvrts_ && (flags & KT_TREE_FLAG_SHOW_ALL)) set_fvrts(false);
    if (node->fvrt() != fvrts_ && node != root_.get()) return;
    const bool visible = kind != KT_TREE_NODE_REMOVED && node->visible();
    // A change of visibility is turned into an arrival or a departure: a node last reported hidden
    // and now visible goes out as KT_TREE_NODE_ADDED although the caller said changed. Adding a
    // hidden node stays silent.
    if (kind == KT_TREE_NODE_CHANGED && visible != node->last_visible())
        kind = visible ? KT_TREE_NODE_ADDED : KT_TREE_NODE_REMOVED;
    else if (kind == KT_TREE_NODE_ADDED && !visible)
        return;
    node->set_last_visible(visible);
    recv_->node_ntf(node, kind, path, flags);
}

void KT_DsTree::refresh_node(KT_DsTreeNode* node, const KT_DsTreePath& path) {
    // Parents are announced before their children, so the path given with a child leads through
    // nodes already handled.
    inform(node, KT_TREE_NODE_ADDED, path, 0);
    KT_DsTreePath below = path;
    below.push_back(node);
    for (const auto& child : node->list()) refresh_node(child.get(), below);
}

void KT_DsTree::refresh_one(KT_DsTreeNode* node) {
    KT_DsTreePath path;
    if (path_of(node, path)) inform(node, KT_TREE_NODE_CHANGED, path, 0);
}

void KT_DsTree::refresh() {
    if (!recv_ || !root_) return;
    recv_->node_ntf(root_.get(), KT_TREE_NODE_REMOVED, {}, 0);
    refresh_node(root_.get(), {});
}

void KT_DsTree::set_status(KT_DsTreeNode* node, std::uint8_t flags) {
    KT_DsTreePath path;
    if (!path_of(node, path) || node->internal() || !recv_ || !KT_DsPool::get()) return;
    if (fvrts_ && (flags & KT_TREE_FLAG_SHOW_ALL)) set_fvrts(false);
    if (node->fvrt() != fvrts_ && node != root_.get()) return;
    // Unlike in inform(), a changed visibility is recorded here without altering the kind of the
    // notification.
    node->set_last_visible(node->visible());
    recv_->node_ntf(node, KT_TREE_NODE_STATUS, path, flags);
}

// ---- changes ------------------------------------------------------------------------------------

bool KT_DsTree::autosave_node(const KT_DsTreeNode* node) {
    // True also when there was nothing to save, so false means that a needed save failed.
    return !autosave_ || !persistent(node) || save();
}

KT_DsTreeNode* KT_DsTree::create(KT_DsTreeNode* parent, const KT_DsTreeNode* node,
                                 std::uint8_t flags, bool check_name, KT_ErrHandler* err) {
    KT_DsPool* pool = KT_DsPool::get();
    if (!pool || !node) return nullptr;
    if (check_name && node->name().empty()) {
        set_err(err, u"The name can't be empty.");
        return nullptr;
    }
    KT_DsTreePath path;
    KT_String text;
    if (parent) {
        if (!path_of(parent, path)) return nullptr;
        path.push_back(parent);
        // Joins the non-empty names down to the parent: Tarvex and Work give Tarvex|Work.
        for (const KT_DsTreeNode* n : path) {
            if (n->name().empty()) continue;
            if (!text.empty()) text += u"|";
            text += n->name();
        }
    }
    // Inserting a clone leaves the caller's node alone, which may be on the stack. The path is set
    // before the duplicate check asks for the identity, and that check covers the whole tree, not
    // just the parent's children.
    std::unique_ptr<KT_DsTreeNode> copy = node->clone(nullptr);
    copy->set_path(text);
    if (const KT_DsTreeNode* found = find(copy->id())) {
        set_err(err, already_exists(found, node->name()));
        return nullptr;
    }
    if (copy->type() == KT_DS_NODE_GRP) {
        static_cast<KT_DsTreeNodeGrp*>(copy.get())->set_root(!parent || parent == root_.get());
    }
    KT_DsTreeNode* added = copy.get();
    if (parent) {
        parent->insert(std::move(copy));
    } else {
        // Without a parent the node can only become the root, and an existing root is not
        // replaced.
        if (root_) return nullptr;
        root_ = std::move(copy);
    }
    added->postupdt();
    index_add(added);
    if (made_) made_->push_back(added);
    inform(added, KT_TREE_NODE_ADDED, path, flags);
    if (added->fvrt() && pool->informer())
        pool->informer()->send(new KT_MsgStdNtf(KT_STD_NTF_DS_CHANGED));  // the informer owns it
    // The node is in the tree and announced by now, so a null from here reports a failed save.
    return autosave_node(added) ? added : nullptr;
}

KT_DsTreeNode* KT_DsTree::create_fvrt(const KT_DsTreeNode* node, KT_DsTreeNode* folder) {
    if (!node) return nullptr;
    if (!folder) folder = find(KT_DS_NODE_FVRT, true);
    if (!folder) return nullptr;
    // A favourite refers to its node by identity, not by pointer, which is why update() and
    // check_fvrts() have to follow renames and removals. The node's children become favourites
    // below it.
    KT_DsTreeNodeFvrt fav(node->id());
    fav.set_name(node->disp_name());
    KT_DsTreeNode* made = create(folder, &fav, 0, false);
    if (!made) return nullptr;
    for (const auto& child : node->list()) create_fvrt(child.get(), made);
    return made;
}

KT_DsTreeNode* KT_DsTree::new_ds(const KT_DsTreeNode* node, std::uint8_t flags,
                                 KT_ErrHandler* err) {
    if (!node) return nullptr;
    KT_DsTreeNode* cur = find(node->type(), true);
    if (!cur) return nullptr;
    KTTL::KT_ListVal<KT_String> parts;
    if (!node->crlocation().parse(parts, KT_String(u"|"), false)) return nullptr;
    bool made = false;
    // Goes down the location one name at a time and creates what is missing. Work|Test finds or
    // makes Work in the kind's group, then Test in Work, and the data source goes into Test.
    for (unsigned i = 0; i < parts.list_count(); ++i) {
        const KT_String& part = parts.at(i);
        KT_DsTreeNode* next = nullptr;
        for (const auto& child : cur->list())
            if (child->type() == KT_DS_NODE_GRP && child->name() == part) next = child.get();
        if (!next) {
            // Cloning the folder above gives the new one the group class of the same kind.
            std::unique_ptr<KT_DsTreeNode> folder = cur->clone(this);
            folder->set_name(part);
            folder->set_comment(KT_String());
            next = create(cur, folder.get(), flags, true, err);
            if (!next) return nullptr;
            made = true;
        }
        cur = next;
    }
    // Replacement is tried only if the whole location existed before. The node of that name is
    // updated in place, so pointers to it stay valid.
    if (!made && (flags & KT_TREE_FLAG_REPLACE)) {
        for (const auto& child : cur->list()) {
            if (!(child->name() == node->name())) continue;
            KT_DsTreeNode* same = child.get();
            return update(same, node, flags, err) ? same : nullptr;
        }
    }
    return create(cur, node, flags, true, err);
}

bool KT_DsTree::update(KT_DsTreeNode* node, const KT_DsTreeNode* copy, std::uint8_t flags,
                       KT_ErrHandler* err) {
    if (!KT_DsPool::get() || !node || !copy) return false;
    if (copy->name().empty()) {
        set_err(err, u"The name can't be empty.");
        return false;
    }
    if (node->internal() != copy->internal()) {
        set_err(err, u"Invalid name.");
        return false;
    }
    if (const KT_DsTreeNode* found = find_other(copy->id(), node)) {
        set_err(err, already_exists(found, copy->name()));
        return false;
    }
    KT_DsTreePath path;
    if (!path_of(node, path)) return false;
    // A copy is needed, because assign() changes the identity that requests and favourites still
    // use. Index entries are taken out before the change and put back after postupdt(), as their
    // hashes depend on the fields.
    const KT_FileManId old_id = node->id();
    index_del(node);
    node->assign(copy);
    node->postupdt();
    index_add(node);
    const KT_FileManId new_id = node->id();
    // The cast compares the data-source part only and leaves out the instance number.
    const bool changed = !(static_cast<const KT_DsId&>(old_id) == new_id);
    if (!new_id.valid_man() && changed) KT_DsPool::get()->drop_requests(old_id);
    inform(node, KT_TREE_NODE_CHANGED, path, flags);
    if (!node->fvrt() && changed) {
        // The favourite that names the old identity gets the new one and keeps its name. The walk
        // ends right after the nested update, and a node whose fvrt() is true starts no such scan
        // itself.
        walk(root_.get(), [&](KT_DsTreeNode* n) {
            if (n->type() != KT_DS_NODE_FVRT) return false;
            auto* fav = static_cast<KT_DsTreeNodeFvrt*>(n);
            if (!(fav->id_ref() == old_id)) return false;
            KT_DsTreeNodeFvrt repointed(new_id);
            repointed.set_name(fav->name());
            update(fav, &repointed, flags, err);
            return true;
        });
    }
    return autosave_node(copy);
}

bool KT_DsTree::move(KT_DsTreeNode* node, KT_DsTreeNode* target, bool check_only) {
    if (!node || !target || node->rdonly() != KT_DS_RDONLY_NO) return false;
    KT_DsTreePath from;
    KT_DsTreePath to;
    if (!path_of(node, from) || !path_of(target, to) || from.empty()) return false;
    if (target->type() != KT_DS_NODE_GRP || target == from.back() || target == node) return false;
    // Moving a node into its own subtree would cut that branch off from the root.
    for (const KT_DsTreeNode* n : to)
        if (n == node) return false;
    const KT_DsTreeNodeGrp* src_grp = nullptr;
    // The nearest group above the node decides its kind: a node from an FTP group can go to
    // another FTP group but not to an SFTP one.
    for (auto it = from.rbegin(); it != from.rend() && !src_grp; ++it)
        src_grp = KT_DsTreeNodeGrp::of(*it);
    const KT_DsTreeNodeGrp* dst_grp = KT_DsTreeNodeGrp::of(target);
    if (!src_grp || src_grp->type_grp() != dst_grp->type_grp()) return false;
    if (check_only) return true;
    std::unique_ptr<KT_DsTreeNode> moved = from.back()->remove(node);
    if (!moved) return false;
    target->insert(std::move(moved));
    // Repeats the tests of inform(), so the subtree is announced at its new place only in the view
    // it belongs to.
    const bool told = recv_ && KT_DsPool::get() && !node->internal() && (node->fvrt() == fvrts_);
    inform(node, KT_TREE_NODE_REMOVED, from, 0);
    to.push_back(target);
    if (told) refresh_node(node, to);
    return true;
}

bool KT_DsTree::remove(KT_DsTreeNode* node, bool check) {
    KT_DsPool* pool = KT_DsPool::get();
    KT_DsTreePath path;
    if (!pool || !path_of(node, path)) return false;
    // The root has no parent to release it, so it is taken straight from root_. Holding the
    // subtree in gone keeps it alive while the index, the requests and the receiver are dealt
    // with.
    std::unique_ptr<KT_DsTreeNode> gone =
        path.empty() ? std::move(root_) : path.back()->remove(node);
    if (!gone) return false;
    index_del(gone.get());
    const KT_FileManId id = gone->id();
    if (!id.valid_man()) pool->drop_requests(id);
    inform(gone.get(), KT_TREE_NODE_REMOVED, path, 0);
    if (gone->fvrt() && pool->informer())
        pool->informer()->send(new KT_MsgStdNtf(KT_STD_NTF_DS_CHANGED));  // the informer owns it
    // Asked now, because the node is destroyed before the save.
    const bool stored = persistent(gone.get());
    gone.reset();
    bool ok = !autosave_ || !stored || save();
    if (check) check_fvrts(root_.get());
    return ok;
}

void KT_DsTree::check_fvrts(KT_DsTreeNode* from) {
    // Gathered first, because a removal inside the walk would change a child list being iterated.
    // Passing false to remove() keeps it from starting this check again.
    std::vector<KT_DsTreeNode*> dangling;
    walk(from, [&](KT_DsTreeNode* n) {
        if (n->type() == KT_DS_NODE_FVRT &&
            !find(static_cast<const KT_DsTreeNodeFvrt*>(n)->id_ref()))
            dangling.push_back(n);
        return false;
    });
    // Removing a favourite removes the favourites below it too: look each up again.
    for (KT_DsTreeNode* n : dangling) {
        KT_DsTreePath path;
        if (path_of(n, path)) remove(n, false);
    }
}

bool KT_DsTree::deltemp_node(KT_DsTreeNode* node, bool& removed) {
    removed = false;
    const KT_DsPool* pool = KT_DsPool::get();
    const KT_FileManOpts* o = node ? node->opts() : nullptr;
    // Having nothing to do counts as success: nodes without options, instances, nodes not marked
    // temporary, read-only nodes and those with a registered manager stay. Only removed tells
    // whether the node went.
    if (!pool || !o || node->type() == KT_DS_NODE_MAN_INST) return true;
    if (!o->temporary() || node->rdonly() != KT_DS_RDONLY_NO) return true;
    if (pool->contains_man(node->id())) return true;
    removed = remove(node, true);
    return removed;
}

void KT_DsTree::deltemp() {
    // Children come before their parent. A reported removal ends the pass, since the lists being
    // iterated have changed, and the loop starts again at the root until a pass reports none.
    std::function<bool(KT_DsTreeNode*)> pass = [&](KT_DsTreeNode* node) {
        for (const auto& child : node->list())
            if (pass(child.get())) return true;
        bool removed = false;
        deltemp_node(node, removed);
        return removed;
    };
    while (root_ && pass(root_.get())) {
    }
}

bool KT_DsTree::process_ntf(const KT_Msg& msg) {
    if (msg.type() != KT_MSG_MAN_NTF) return true;
    const auto& ntf = static_cast<const KT_MsgManNtf&>(msg);
    const KT_FileManId& id = ntf.id();
    // Instance 0 turns the manager's identity into that of its data source, so stored nodes are
    // looked up by ds_id and running ones by id.
    const KT_FileManId ds_id(id, 0);
    KT_DsPool* pool = KT_DsPool::get();
    switch (static_cast<std::uint32_t>(ntf.ntf())) {
        case kManCreated: {
            KT_DsTreeNode* ds = find(ds_id);
            if (!ds || !ds->opts() || !pool) return false;
            KT_DsTreeNodeManInst inst(id, *ds->opts());
            inst.set_name(ntf.str());
            KT_DsTreeNode* added = create(ds, &inst, 0, false);
            if (!added) return false;
            pool->notify_man(id);
            // If the data source has a favourite, the instance also appears below it. The result
            // of that second create() does not affect the answer.
            KT_DsTreeNodeFvrt probe(ds_id);
            if (KT_DsTreeNode* fav = find(probe.id())) {
                KT_DsTreeNodeFvrt inst_fav(id);
                inst_fav.set_name(added->disp_name());
                create(fav, &inst_fav, 0, false);
            }
            return true;
        }
        case kManDestroyed: {
            KT_DsTreeNode* inst = find(id);
            // With the check on, a favourite that refers to the ended instance is removed as well.
            return inst && remove(inst, true);
        }
        case kManVisibility: {
            KT_DsTreeNode* inst = find(id);
            if (!inst) return false;
            refresh_one(inst);
            KT_DsTreeNode* other = inst;
            if (fvrts_) other = find(KT_DsTreeNodeFvrt(id).id());
            if (other) refresh_one(other);
            return true;
        }
        case kManDocFound:
        case kManDocAdded: {
            KT_DsTreeNode* ds = find(ds_id);
            // Must start as false, because an HTTP node that ignores the path returns success
            // without writing it. The receiver hears of the path only if the data source took it.
            bool added = false;
            if (!ds || !ds->node_doc_add(ntf.str(), added,
                                         static_cast<std::uint32_t>(ntf.ntf()) == kManDocFound))
                return false;
            if (added && recv_) recv_->doc_added(id, ntf.str());
            return true;
        }
        case kManDocGone: {
            KT_DsTreeNode* ds = find(ds_id);
            bool removed = false;
            if (!ds || !ds->node_doc_del(ntf.str(), removed)) return false;
            if (removed && recv_) recv_->doc_removed(id, ntf.str());
            return true;
        }
        default:
            return true;
    }
}

bool KT_DsTree::create_defaults() {
    if (!KT_DsPool::get()) return false;
    // Each default is looked up before it is made, so the call fills gaps in an existing tree and
    // can be repeated. The root comes first, since the rest goes below it.
    if (!find(KT_DS_NODE_GRP_DS, true)) {
        if (root_) return false;
        KT_DsTreeNodeGrpDs root;
        root.set_name(u"Tarvex");
        if (!create(nullptr, &root, 0, false)) return false;
    }
    KT_DsTreeNode* top = root_.get();
    if (!find(KT_DS_NODE_STD, false)) {
        KT_DsTreeNodeStd local;
        local.set_name(u"My Computer");
        local.set_comment(u"Use this data source to transfer files from/to the local computer.");
        if (!create(top, &local, 0, false)) return false;
    }
    // A group per protocol that has one, in the table's order, then the favourites.
    for (const KT_Protocol& p : KT_Protocols::all()) {
        // The search is by type, so table entries that share a type get one group, named by the
        // first that has a group name.
        if (!p.group_name || find(p.type, true)) continue;
        std::unique_ptr<KT_DsTreeNodeGrp> grp = p.new_group(this);
        grp->set_name(p.group_name);
        grp->set_comment(
            KT_String(kGroupComment).replace(KT_String(u"|"), KT_String(u"\r\n"), true));
        if (!create(top, grp.get(), 0, false)) return false;
    }
    if (!find(KT_DS_NODE_FVRT, true)) {
        KT_DsTreeNodeGrpFvrt fvrts;
        fvrts.set_name(u"My Favorites");
        fvrts.set_comment(u"Favorite data sources.");
        if (!create(top, &fvrts, 0, false)) return false;
    }
    return true;
}

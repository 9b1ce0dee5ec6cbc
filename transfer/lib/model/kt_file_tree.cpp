/*
 * Messages enter through process_ntf, which picks a handler by message type; the handler looks its
 * item up by path, changes it and passes the change on through tell. Each item owns its children
 * in a vector sorted by name, so lookup and insertion share one binary search and one comparison
 * rule. The mark flag ties the steps of a listing together: the start note sets it on the
 * children, listings clear it on what they meet, and the finish note drops what still carries it.
 * Handlers return true for a message that finds nothing to do, and false when a path could not be
 * built or a link could not be handed on.
 */
#include "model/kt_file_tree.h"

#include <algorithm>

#include "core/kt_stat.h"

namespace {

const KT_String kParent(u"..");

// Lets on_scan leave an unchanged entry alone, so that receivers get no change note for it. The
// name is compared here too, so a name that differs only in case counts as a change even where
// lookup ignores case.
bool same_entry(const KT_FileData& a, const KT_FileData& b) {
    if (!(a.name() == b.name() && a.flags() == b.flags() && a.size() == b.size() &&
          a.time() == b.time() && a.accf() == b.accf() && a.lnk() == b.lnk() &&
          a.owner() == b.owner() && a.group() == b.group() && a.tag() == b.tag()))
        return false;
    // Two WebDAV entries are the same only with the same locks.
    const std::vector<KT_FileDavLock>* la = a.locks();
    const std::vector<KT_FileDavLock>* lb = b.locks();
    // Locks decide only when both entries carry a lock list; if either pointer is null the fields
    // compared above settle it.
    return !la || !lb || *la == *lb;
}

// Gives the folder path that goes with a note about an item. It works on a copy, because callers
// still need the full path.
KT_PathDef parent_of(const KT_PathDef& path) {
    KT_PathDef dir(path);
    dir.remove_last();
    return dir;
}

}  // namespace

// ---- KT_FileTreeItem ---------------------------------------------------------------------------

KT_FileTreeItem::KT_FileTreeItem(bool case_sensitive, const KT_FileData& entry)
    : entry_(entry.clone()), case_sensitive_(case_sensitive) {}

KT_FileTreeItem::~KT_FileTreeItem() = default;

// The one ordering of children_. find and insert must both use it, or the binary searches would
// miss items. The case rule is the one given to the item at construction, so a later set_case_sens
// on the tree does not reorder existing children.
bool KT_FileTreeItem::less(const KT_String& a, const KT_String& b) const {
    return a.compare(b, case_sensitive_) < 0;
}

KT_FileTreeItem* KT_FileTreeItem::find(const KT_String& name) const {
    auto it = std::lower_bound(children_.begin(), children_.end(), name,
                               [this](const std::unique_ptr<KT_FileTreeItem>& c,
                                      const KT_String& n) { return less(c->name(), n); });
    // lower_bound only gives the first child not less than the name, so equality still has to be
    // checked. With children "a" and "c", looking for "b" lands on "c" and must give null.
    if (it == children_.end() || (*it)->name().compare(name, case_sensitive_) != 0)
        return nullptr;
    return it->get();
}

// Keeps children_ sorted and returns the plain pointer, which the vector owns. It does not refuse
// a name that is already there, so callers make sure first that the child is missing.
KT_FileTreeItem* KT_FileTreeItem::insert(std::unique_ptr<KT_FileTreeItem> child) {
    auto it = std::lower_bound(children_.begin(), children_.end(), child->name(),
                               [this](const std::unique_ptr<KT_FileTreeItem>& c,
                                      const KT_String& n) { return less(c->name(), n); });
    return children_.insert(it, std::move(child))->get();
}

// Moves a child out of the vector and gives its ownership to the caller, so the item can still be
// shown to receivers after it has left the tree. The search goes by address, not by name, and
// gives null when the item is not a direct child.
std::unique_ptr<KT_FileTreeItem> KT_FileTreeItem::take(const KT_FileTreeItem* child) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->get() != child) continue;
        std::unique_ptr<KT_FileTreeItem> out = std::move(*it);
        children_.erase(it);
        return out;
    }
    return nullptr;
}

KT_String KT_FileTreeItem::info(const KT_PathMan& syntax, const KT_PathDef& path) const {
    const KT_FileData& e = *entry_;
    if (!e.valid_name()) {
        KT_String where;
        // An entry without a valid name stands for a folder position, so the text shows the path
        // instead of the details. The bare name is the fallback when the path cannot be written in
        // this syntax.
        if (!syntax.build_path(where, path, true, 0)) return e.name();
        return KT_String::format_impl(u"Current directory: %s", where);
    }
    KT_String text = e.name();
    const auto line = [&text](const KT_String& added) {
        text += u"\r\n";
        text += added;
    };
    if (e.valid_time()) line(KT_String::format_impl(u"last changed: %s", e.tm_disp()));
    if (e.valid_size()) {
        const long long exact = (e.flags() & KT_FD_SZ_EXACT) ? e.size() : 0;
        line(KT_String::format_impl(u"size: %lld byte(s)", exact));
    }
    if (e.valid_tag()) line(KT_String::format_impl(u"Etag: %s", e.tag()));
    if (!e.lnk().empty()) line(KT_String::format_impl(u"links to: %s", e.lnk()));
    if (!e.accf().empty()) line(KT_String::format_impl(u"permissions: %s", e.accf()));
    if (!e.owner().empty()) line(KT_String::format_impl(u"user: %s", e.owner()));
    if (!e.group().empty()) line(KT_String::format_impl(u"group: %s", e.group()));
    if (const std::vector<KT_FileDavLock>* locks = e.locks()) {
        for (const KT_FileDavLock& lock : *locks) {
            // A lock without a token adds no lines at all, not even its owner or scope.
            if (lock.token().empty()) continue;
            if (!lock.owner().empty()) line(KT_String::format_impl(u"owner: %s", lock.owner()));
            if (!lock.scope().empty()) line(KT_String::format_impl(u"scope: %s", lock.scope()));
            if (!lock.depth().empty()) line(KT_String::format_impl(u"depth: %s", lock.depth()));
            if (!lock.tmout().empty())
                line(KT_String::format_impl(u"timeout: %s", lock.tmout()));
            line(lock.token());
        }
    }
    if (!err_str_.empty()) line(KT_String::format_impl(u"last error: %s", err_str_));
    return text;
}

void KT_FileTreeItem::update_exp(KT_FileTree& tree, const KT_PathDef& dir, const KT_FileData* other,
                                 KT_FD_EXP kind) {
    entry_->update_exp(other, kind);
    tree.tell(this, KT_TREE_ITEM_CHANGED, dir);
    // Permission changes stop at this item, while lock changes go on to all its descendants. Each
    // level extends the path by its own name, so every descendant is told with the path of the
    // folder that holds it.
    if (kind != KT_FD_EXP_LOCKED && kind != KT_FD_EXP_UNLOCKED) return;
    KT_PathDef below(dir);
    if (!below.append(name())) return;
    for (auto& child : children_) child->update_exp(tree, below, other, kind);
}

// ---- KT_FileTree -------------------------------------------------------------------------------

KT_FileTree::KT_FileTree() = default;

KT_FileTree::~KT_FileTree() {
    // Cleared before the items go, because tell and inform_global check it and then stay silent.
    alive_ = false;
    root_.reset();
}

// Receivers are kept as plain pointers and are not owned, so one must call unreg before it is
// destroyed. A null or a second registration is ignored, which keeps each receiver to one call per
// change.
void KT_FileTree::reg(KT_FileTreeNtfRecv* recv) {
    if (recv && std::find(receivers_.begin(), receivers_.end(), recv) == receivers_.end())
        receivers_.push_back(recv);
}

void KT_FileTree::unreg(KT_FileTreeNtfRecv* recv) {
    receivers_.erase(std::remove(receivers_.begin(), receivers_.end(), recv), receivers_.end());
}

// Calls the receivers in the order of their registration. A receiver must not call reg or unreg
// from within the call, since that would change the vector this loop is walking.
void KT_FileTree::tell(const KT_FileTreeItem* item, KT_TREE_ITEM_NTF kind, const KT_PathDef& dir,
                       std::uint32_t number) {
    if (!alive_) return;
    for (KT_FileTreeNtfRecv* recv : receivers_) recv->tree_item(item, kind, dir, number);
}

void KT_FileTree::inform_global(const KT_FileTreeItem* item, KT_FileTreeGlobalNtfRecv::Kind kind) {
    if (!global_ || !alive_) return;
    if (kind == KT_FileTreeGlobalNtfRecv::kShownChanged && global_->act_inf() != item) return;
    global_->tree_global(item, kind);
}

void KT_FileTree::set_status(KT_FileTreeItem* item, KT_TREE_ITEM_STAT status,
                             const KT_PathDef& path) {
    if (!item) return;
    item->status_ = status;
    tell(item, KT_TREE_ITEM_STATUS, parent_of(path));
}

void KT_FileTree::set_filter(const KT_FileFilter& filter, bool use, bool request) {
    filter_ = filter;
    // A filter with no active element counts as switched off, even when the caller asks to use it.
    use_filter_ = use && filter_.ff_set();
    req_filter_ = request;
}

bool KT_FileTree::passes(const KT_FileTreeItem& item) const {
    // The item's flags are read here, so they must be set before a new item is tested; on_scan
    // does so for each entry.
    if (!use_filter_ || (item.flags() & (KT_TREE_ITEM_NSCAN | KT_TREE_ITEM_DRIVE))) return true;
    return filter_.matches(item.fdc(), case_sens_, false);
}

// An empty path tells about the root itself and goes below it only when recursive. Any other path
// tells about the children of the item but not about the item. An empty path with no root still
// sends the begin and end notes and succeeds.
bool KT_FileTree::refresh(const KT_PathDef& path, std::uint32_t number, bool recursive) {
    const KT_FileTreeItem* item = path.empty() ? root_.get() : find(path);
    KT_Stat st(path.empty() || item != nullptr, KT_STAT_AT);
    if (!st) return false;
    tell(nullptr, KT_TREE_ITEM_REFRESH_BEGIN, path, number);
    if (path.empty()) {
        if (item && passes(*item)) {
            tell(item, KT_TREE_ITEM_REFRESHED, path, number);
            KT_PathDef below;
            if (recursive && below.append(item->name()))
                refresh_children(*item, below, number, true);
        }
    } else {
        refresh_children(*item, path, number, recursive);
    }
    tell(nullptr, KT_TREE_ITEM_REFRESH_END, path, number);
    return true;
}

void KT_FileTree::refresh_children(const KT_FileTreeItem& dir, const KT_PathDef& path,
                                   std::uint32_t number, bool recursive) {
    for (const auto& child : dir.children_) {
        // A folder that the filter hides also hides everything below it, since the descent is
        // skipped with it.
        if (!passes(*child)) continue;
        tell(child.get(), KT_TREE_ITEM_REFRESHED, path, number);
        if (!recursive) continue;
        KT_PathDef below(path);
        if (below.append(child->name())) refresh_children(*child, below, number, true);
    }
}

bool KT_FileTree::resolve_link(KT_FileTreeLinks& links, const KT_PathDef& path,
                               const KT_FileData& entry) {
    KT_PathDef at(path);
    KT_Stat st(at.append(entry.name()), KT_STAT_AT);
    if (!st) return false;
    return links.resolve_link(at, entry.lnk());
}

// Depth counts from the root as 0. An unlisted root gets 0x02 | 0x10 = 0x12, a drive below it 0x02
// | 0x40 = 0x42, and from depth 2 on nothing is set. The number of names in a folder's path is the
// depth of its children, which is why on_scan passes path.entries().
std::uint8_t KT_FileTree::level_flags(unsigned depth) const {
    if (depth == 0) return root_scan_ ? KT_TREE_ITEM_RDONLY : KT_TREE_ITEM_RDONLY | KT_TREE_ITEM_NSCAN;
    if (depth == 1) return drives_ ? KT_TREE_ITEM_RDONLY | KT_TREE_ITEM_DRIVE : KT_TREE_ITEM_RDONLY;
    return 0;
}

KT_FileTreeItem* KT_FileTree::find(const KT_PathDef& path) const {
    if (!root_ || path.empty()) return nullptr;
    // The first name of a path is the root's own, so it is compared with the root and not looked
    // up among its children.
    if (root_->name().compare(path.at(0), case_sens_) != 0) return nullptr;
    KT_FileTreeItem* item = root_.get();
    for (unsigned i = 1; item && i < path.entries(); ++i) item = item->find(path.at(i));
    return item;
}

// Walks down the path and adds a folder item for each name that is missing. Fails for an empty
// path and for one whose first name is not that of the existing root, as the tree holds a single
// root.
KT_FileTreeItem* KT_FileTree::make_path(const KT_PathDef& path, bool* created_last) {
    if (created_last) *created_last = false;
    KT_Stat st(!path.empty(), KT_STAT_AT);
    if (!st) return nullptr;
    KT_PathDef dir;
    if (!root_) {
        root_ = std::make_unique<KT_FileTreeItem>(case_sens_, KT_FileData(path.at(0), true));
        root_->flags_ = level_flags(0);
        if (created_last) *created_last = path.entries() == 1;
        tell(root_.get(), KT_TREE_ITEM_ADDED, dir);
    } else {
        st = KT_Stat(root_->name().compare(path.at(0), case_sens_) == 0, KT_STAT_AT);
        if (!st) return nullptr;
    }
    KT_FileTreeItem* item = root_.get();
    (void)dir.append(path.at(0));
    for (unsigned i = 1; i < path.entries(); ++i) {
        KT_FileTreeItem* next = item->find(path.at(i));
        if (!next) {
            auto made = std::make_unique<KT_FileTreeItem>(case_sens_, KT_FileData(path.at(i), true));
            made->flags_ = level_flags(i);
            next = item->insert(std::move(made));
            // Overwritten at each new level, so only the last one counts. For a path of three
            // names with just the root present, the second name gives 2 == 3, false, and the third
            // gives 3 == 3, true.
            if (created_last) *created_last = i + 1 == path.entries();
            // dir still ends at the holding folder here; the item's own name is appended only
            // after the note.
            tell(next, KT_TREE_ITEM_ADDED, dir);
        }
        (void)dir.append(path.at(i));
        item = next;
    }
    return item;
}

// The caller must have made sure that the folder has no ".." child yet, because insert would add a
// second one.
void KT_FileTree::add_parent_link(KT_FileTreeItem* dir, const KT_PathDef& path) {
    auto up = std::make_unique<KT_FileTreeItem>(case_sens_, KT_FileData(kParent, true));
    up->flags_ = KT_TREE_ITEM_RDONLY;
    tell(dir->insert(std::move(up)), KT_TREE_ITEM_ADDED, path);
}

// A null message and a type not handled here both count as success. The casts rely on type()
// naming the real class of the message.
bool KT_FileTree::process_ntf(const KT_Msg* msg, KT_FileTreeLinks* links) {
    if (!msg) return true;
    switch (msg->type()) {
        case KT_MSG_TREE_PWD: return on_pwd(static_cast<const KT_MsgTree&>(*msg));
        case KT_MSG_TREE_NTF: return on_ntf(static_cast<const KT_MsgTreeNtf&>(*msg));
        case KT_MSG_TREE_SCAN:
            return on_scan(static_cast<const KT_MsgTreeScan&>(*msg), links);
        case KT_MSG_TREE_RES_LNK: return on_res_lnk(static_cast<const KT_MsgTreeResLnk&>(*msg));
        case KT_MSG_TREE_EXP: return on_exp(static_cast<const KT_MsgTreeExp&>(*msg));
        default: return true;
    }
}

bool KT_FileTree::on_pwd(const KT_MsgTree& msg) {
    // Only the first such message counts: once a root exists, start and home path stay as they
    // are.
    if (root_) return true;
    path_start_ = msg.path();
    KT_Stat st(make_path(msg.path(), nullptr) != nullptr, KT_STAT_AT);
    if (!st) return false;
    path_home_ = msg.path();
    const KT_MsgTreeNtf home(path_home_, static_cast<KT_TREE_NTF>(0), true, KT_String());
    if (alive_)
        for (KT_FileTreeNtfRecv* recv : receivers_) recv->tree_msg(home);
    return true;
}

bool KT_FileTree::on_ntf(const KT_MsgTreeNtf& msg) {
    const KT_PathDef& path = msg.path();
    if (msg.ntf() == KT_TREE_NTF_CURRENT) {
        if (path.is_equal(path_curr_, case_sens_, false)) return true;
        // Stored even when the folder is not in the tree yet; the refresh and the note to the
        // browse window happen only if it is.
        path_curr_ = path;
        if (KT_FileTreeItem* item = find(path_curr_)) {
            (void)refresh(path_curr_, 0, false);
            inform_global(item, KT_FileTreeGlobalNtfRecv::kCurrentDir);
        }
        return true;
    }
    KT_FileTreeItem* item = find(path);
    if (!item) return true;
    const KT_PathDef holder = parent_of(path);
    switch (msg.ntf()) {
        case KT_TREE_NTF_QUEUED:
            inform_global(item, KT_FileTreeGlobalNtfRecv::kShownChanged);
            item->status_ = KT_TREE_ITEM_QUEUED;
            break;
        case KT_TREE_NTF_STARTED: {
            item->valid_items_ = 0;
            item->sum_size_ = 0;
            bool has_parent = false;
            for (auto& child : item->children_) {
                // The ".." child is left unmarked because the finish step would otherwise remove
                // it when the listing does not contain it. Only the first match is treated so, and
                // read-only folders have no such exception.
                if (!has_parent && !item->rdonly() && child->name() == kParent) {
                    child->set_flags(0, KT_TREE_ITEM_MARKED);
                    has_parent = true;
                    continue;
                }
                child->set_flags(KT_TREE_ITEM_MARKED, 0);
            }
            if (!has_parent && !item->rdonly()) add_parent_link(item, path);
            item->status_ = KT_TREE_ITEM_SCANNING;
            break;
        }
        case KT_TREE_NTF_FINISHED: {
            KT_String child_name;
            const bool on_start_way = path.is_parent(path_start_, true, &child_name);
            // A failed listing of a folder on the way to the start path keeps its children, since
            // removing them could cut off the start folder itself. Elsewhere a failure removes the
            // marked children just as a success does.
            if (!msg.ok() && on_start_way) {
                for (auto& child : item->children_) child->set_flags(0, KT_TREE_ITEM_MARKED);
            } else {
                // The index moves on only past a kept child, because erasing shifts the next one
                // into the same place.
                for (std::size_t i = 0; i < item->children_.size();) {
                    if (!item->children_[i]->marked()) {
                        ++i;
                        continue;
                    }
                    // Taken out of the vector first, so receivers see a tree without the item,
                    // while gone keeps it alive until the note has been delivered.
                    std::unique_ptr<KT_FileTreeItem> gone = std::move(item->children_[i]);
                    item->children_.erase(item->children_.begin() +
                                          static_cast<std::ptrdiff_t>(i));
                    tell(gone.get(), KT_TREE_ITEM_REMOVED, path);
                }
            }
            item->err_str_ = msg.ok() ? KT_String() : msg.err_str();
            item->status_ = msg.ok() ? KT_TREE_ITEM_READY : KT_TREE_ITEM_FAILED;
            break;
        }
        case KT_TREE_NTF_CANCELLED: item->status_ = KT_TREE_ITEM_READY; break;
        default: return true;
    }
    tell(item, KT_TREE_ITEM_STATUS, holder);
    if (alive_)
        for (KT_FileTreeNtfRecv* recv : receivers_) recv->tree_msg(msg);
    return true;
}

bool KT_FileTree::on_scan(const KT_MsgTreeScan& msg, KT_FileTreeLinks* links) {
    const KT_PathDef& path = msg.path();
    KT_FileTreeItem* dir = find(path);
    if (!dir) {
        bool created = false;
        dir = make_path(path, &created);
        KT_Stat st(dir != nullptr, KT_STAT_AT);
        if (!st) return false;
        // A folder made just now has not been through the start step that adds "..", so it gets
        // the entry here.
        if (created && !dir->rdonly()) add_parent_link(dir, path);
    }
    // A listing whose start the tree did not see (the folder was not in it yet) counts from 0.
    if (dir->valid_items_ == 0xFFFFFFFFu) {
        // The initial 0xFFFFFFFF means that nothing was counted yet; adding to it would wrap the
        // count around to 0 after the first entry.
        dir->valid_items_ = 0;
        dir->sum_size_ = 0;
    }
    const std::uint8_t flags = level_flags(path.entries());
    bool ok = true;
    const auto& nodes = msg.list();
    for (unsigned i = 0; i < nodes.list_count(); ++i) {
        const KT_FileTreeNode* node = nodes.at(i);
        if (!node) continue;
        const KT_FileData& entry = node->data();
        auto item = std::make_unique<KT_FileTreeItem>(node->case_sensitive(), entry);
        item->flags_ = flags;
        // A filtered entry is neither counted nor unmarked, so an item already in the tree that
        // the filter now hides goes away when the listing finishes.
        if (!passes(*item)) continue;
        // Folder entries without a valid name are left out of the count. Two files with exact
        // sizes of 100 and 50, one named folder without an exact size and ".." give 3 items and a
        // sum of 150.
        if (!(entry.is_dir() && !entry.valid_name())) {
            ++dir->valid_items_;
            if (entry.flags() & KT_FD_SZ_EXACT) dir->sum_size_ += entry.size();
        }
        // A link that cannot be handed on turns the result to false but does not stop the rest of
        // the listing from being taken in.
        if (entry.is_lnk() && links && !resolve_link(*links, path, entry)) ok = false;
        if (KT_FileTreeItem* old = dir->find(entry.name())) {
            // Cleared before the comparison, since an unchanged entry has been seen too and must
            // survive the finish step.
            old->set_flags(0, KT_TREE_ITEM_MARKED | KT_TREE_ITEM_EXPECTED);
            if (same_entry(old->fdc(), entry)) continue;
            const bool kind_changed = old->is_dir() != entry.is_dir();
            // A change between file and folder is told as a removal and an addition. The removal
            // goes out while the old entry is still in place, so receivers see the kind they knew;
            // the item object itself stays.
            if (kind_changed) tell(old, KT_TREE_ITEM_REMOVED, path);
            old->entry_ = entry.clone();
            tell(old, kind_changed ? KT_TREE_ITEM_ADDED : KT_TREE_ITEM_CHANGED, path);
            continue;
        }
        tell(dir->insert(std::move(item)), KT_TREE_ITEM_ADDED, path);
    }
    inform_global(dir, KT_FileTreeGlobalNtfRecv::kShownChanged);
    return ok;
}

bool KT_FileTree::on_res_lnk(const KT_MsgTreeResLnk& msg) {
    KT_FileTreeItem* item = find(msg.path());
    if (!item) return true;
    item->entry_->set_lnk(msg.lnk());
    if (item->is_dir() == msg.is_dir()) return true;
    const KT_PathDef holder = parent_of(msg.path());
    // Told before the folder flag changes, so receivers still find the item under its old kind;
    // the addition that follows shows the new one.
    tell(item, KT_TREE_ITEM_REMOVED, holder);
    const std::uint16_t fl = item->entry_->flags();
    item->entry_->set_flags(msg.is_dir() ? static_cast<std::uint16_t>(fl | KT_FD_DIR)
                                         : static_cast<std::uint16_t>(fl & ~KT_FD_DIR));
    tell(item, KT_TREE_ITEM_ADDED, holder);
    return true;
}

bool KT_FileTree::on_exp(const KT_MsgTreeExp& msg) {
    const KT_PathDef& path = msg.path();
    if (msg.ntf() == KT_FD_EXP_ADDED) {
        // An item already in the tree is left as it is, whether a listing or an earlier message
        // brought it.
        if (find(path) || !msg.fd() || path.empty() || path.last().empty()) return true;
        const KT_PathDef holder = parent_of(path);
        KT_FileTreeItem* dir = find(holder);
        if (!dir) return true;
        auto item = std::make_unique<KT_FileTreeItem>(case_sens_,
                                                      KT_FileData(path.last(), msg.fd()->is_dir()));
        // Only name and kind are known so far. The mark means that a listing already running must
        // confirm the item, or its finish step removes it; on_scan clears both flags and fills in
        // the details.
        item->flags_ = KT_TREE_ITEM_MARKED | KT_TREE_ITEM_EXPECTED;
        tell(dir->insert(std::move(item)), KT_TREE_ITEM_ADDED, holder);
    } else if (msg.ntf() == KT_FD_EXP_REMOVED) {
        KT_FileTreeItem* item = find(path);
        // The root is held by root_ and not by a list of children, so it cannot be taken out this
        // way.
        if (!item || item == root_.get()) return true;
        const KT_PathDef holder = parent_of(path);
        KT_FileTreeItem* dir = find(holder);
        if (!dir) return true;
        // Set before the removal note, so receivers can tell a removal by an operation from one
        // found by a listing.
        item->set_flags(KT_TREE_ITEM_EXPECTED, 0);
        std::unique_ptr<KT_FileTreeItem> gone = dir->take(item);
        tell(gone.get(), KT_TREE_ITEM_REMOVED, holder);
    } else if (msg.ntf() == KT_FD_EXP_PERMS || msg.ntf() == KT_FD_EXP_LOCKED) {
        KT_FileTreeItem* item = find(path);
        if (item && msg.fd()) item->update_exp(*this, parent_of(path), msg.fd(), msg.ntf());
    } else if (msg.ntf() == KT_FD_EXP_UNLOCKED) {
        // Locks removed: the whole tree below the root may have held them.
        if (!root_ || !msg.fd()) return true;
        for (auto& child : root_->children_)
            child->update_exp(*this, KT_PathDef(), msg.fd(), msg.ntf());
    }
    return true;
}

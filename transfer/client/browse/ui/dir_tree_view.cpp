/*
 * Shows the manager's cached folder tree in a one-column Qt tree and turns selection, expansion,
 * edits and keys into calls on the manager. Notes about the cached tree enter through OnTreeNode:
 * new items wait in pending_ until Flush merges them in sorted batches, and other kinds flush
 * first and then act on the nodes. Nodes point at the tree's items without owning them, so a node
 * must go before its item does. While suppress_ is set, selections and expansions made by the code
 * neither change the side's folder nor start a scan. expand_target_ remembers a folder that is to
 * open once its children arrive.
 */
#include "transfer/client/browse/ui/dir_tree_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <unordered_set>

#include "facade/kt_tvx.h"
#include "transfer/client/browse/browse_rules.h"
#include "transfer/client/browse/file_list_rules.h"
#include "transfer/client/browse/ui/browse_frm.h"
#include "transfer/client/browse/ui/browse_side.h"
#include "transfer/client/browse/ui/detail_frm.h"
#include "transfer/client/browse/ui/entry_marks.h"
#include "transfer/client/browse/ui/file_list_view.h"
#include "transfer/client/browse/ui/file_man_data.h"
#include "transfer/client/browse/ui/info_tips.h"
#include "transfer/client/shell/ui/kt_text.h"

namespace tarvex {

namespace dir_tree_view {

// More runs than this in one merge replace the folder's children at once.
constexpr std::size_t kMaxRuns = 64;

// Flush sorts with this order and Merge searches and merges with it. They have to agree, or the
// binary search would put new nodes in wrong places. Both nodes need an item, which the root does
// not have.
bool NameOrder(const TreeNode& a, const TreeNode& b) {
    return file_list::Compare(a.item->fdc(), b.item->fdc(), KT_SORT_FD_NAME, true) < 0;
}

}  // namespace dir_tree_view

// ---- the model

DirTreeModel::DirTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

// An invalid index stands for the root, as usual in Qt models. The const_cast lets const methods
// such as rowCount share this lookup.
TreeNode* DirTreeModel::NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<TreeNode*>(index.internalPointer())
                           : const_cast<TreeNode*>(&root_);
}

// Searches the siblings one by one, so the cost grows with the size of the folder. The root and an
// unknown node both give an invalid index; callers that must tell them apart compare with root()
// themselves.
QModelIndex DirTreeModel::IndexOf(const TreeNode* node) const {
    if (!node || node == &root_ || !node->parent) return {};
    const auto& siblings = node->parent->children;
    const auto it = std::find_if(siblings.begin(), siblings.end(),
                                 [node](const auto& child) { return child.get() == node; });
    if (it == siblings.end()) return {};
    return createIndex(static_cast<int>(it - siblings.begin()), 0, const_cast<TreeNode*>(node));
}

QModelIndex DirTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const TreeNode* node = NodeOf(parent);
    if (column != 0 || row < 0 || row >= static_cast<int>(node->children.size())) return {};
    // The index carries the node's address, which NodeOf reads back. Nodes are held by unique_ptr,
    // so the address stays the same when the vector of children grows or shifts.
    return createIndex(row, 0, node->children[static_cast<std::size_t>(row)].get());
}

// A top-level node has the root as its parent, and IndexOf turns the root into the invalid index
// Qt expects there.
QModelIndex DirTreeModel::parent(const QModelIndex& child) const {
    const TreeNode* node = NodeOf(child);
    if (!child.isValid() || !node->parent) return {};
    return IndexOf(node->parent);
}

int DirTreeModel::rowCount(const QModelIndex& parent) const {
    return parent.column() > 0 ? 0 : static_cast<int>(NodeOf(parent)->children.size());
}

int DirTreeModel::columnCount(const QModelIndex& /*parent*/) const {
    return 1;
}

// A node with its button set counts as having children before they are loaded. That lets the user
// open it, and OnExpanded then asks for the scan.
bool DirTreeModel::hasChildren(const QModelIndex& parent) const {
    const TreeNode* node = NodeOf(parent);
    return !node->children.empty() || node->button;
}

QVariant DirTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const TreeNode* node = NodeOf(index);
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return node->text;
        case Qt::DecorationRole:
            return node->icon;
        case Qt::ForegroundRole:
            // Colour and tip are fetched through functions the view supplies, at the moment they
            // are needed, so a changed status or layout colour needs a repaint and no update of
            // the node.
            return foreground && node->item ? foreground(node->item) : QVariant();
        case Qt::ToolTipRole:
            return tip && node->item ? tip(node->item) : QVariant();
        default:
            return {};
    }
}

Qt::ItemFlags DirTreeModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractItemModel::flags(index);
    // The right to edit is asked for on each call, so a change in what the connection allows needs
    // no signal from the model.
    if (index.isValid() && can_edit && can_edit(NodeOf(index))) flags |= Qt::ItemIsEditable;
    return flags;
}

bool DirTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role == Qt::EditRole && index.isValid() && on_edit)
        on_edit(NodeOf(index), value.toString());
    // False because the model does not take over the text. on_edit starts a request, and the name
    // on screen stays until the tree reports a change.
    return false;
}

TreeNode* DirTreeModel::ChildOf(const TreeNode* parent, const KT_FileTreeItem* item) const {
    if (!parent || !item) return nullptr;
    const auto found = nodes_.find(item);
    // Each item has one entry in nodes_, whatever folder it is in, so the parent is compared as
    // well.
    return found != nodes_.end() && found->second->parent == parent ? found->second : nullptr;
}

// Drops the map entries of everything below the node but leaves the node's own, which Remove
// erases itself. It must run while the children still exist.
void DirTreeModel::Forget(const TreeNode& node) {
    for (const auto& child : node.children) {
        nodes_.erase(child->item);
        Forget(*child);
    }
}

// Expects nodes sorted by NameOrder whose items have no node here yet; Flush takes care of both.
// An empty list returns early because a row range ending at -1 is not allowed.
void DirTreeModel::Merge(TreeNode* parent, std::vector<std::unique_ptr<TreeNode>> sorted) {
    if (sorted.empty()) return;
    for (auto& node : sorted) {
        // Parent and map entry are set before the rows go in, so a view that reacts to the
        // insertion finds the new nodes complete.
        node->parent = parent;
        nodes_[node->item] = node.get();
    }
    auto& children = parent->children;
    const QModelIndex at_parent = IndexOf(parent);
    if (children.empty()) {
        beginInsertRows(at_parent, 0, static_cast<int>(sorted.size()) - 1);
        children = std::move(sorted);
        endInsertRows();
        return;
    }
    // Each run is a position among the old children and the number of new nodes that go there.
    // With children b, d, f and new nodes c1, c2, g, the runs are (1, 2) and (3, 1). On equal
    // names upper_bound puts the new node after the old one.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (const auto& node : sorted) {
        const auto pos =
            static_cast<std::size_t>(std::upper_bound(children.begin(), children.end(), node,
                                                      [](const auto& a, const auto& b) {
                                                          return dir_tree_view::NameOrder(*a, *b);
                                                      }) -
                                     children.begin());
        // The new nodes are sorted, so their positions don't fall, and comparing with the last run
        // is enough.
        if (!runs.empty() && runs.back().first == pos)
            ++runs.back().second;
        else
            runs.emplace_back(pos, 1);
    }
    if (runs.size() > dir_tree_view::kMaxRuns) {
        // One removal and one insertion of the whole folder keeps the tree's other folders.
        std::vector<std::unique_ptr<TreeNode>> merged;
        merged.reserve(children.size() + sorted.size());
        beginRemoveRows(at_parent, 0, static_cast<int>(children.size()) - 1);
        // The old nodes are moved and not destroyed, so their entries in nodes_ stay right. The
        // vector has to be empty before endRemoveRows, when views may ask for the row count.
        std::vector<std::unique_ptr<TreeNode>> old = std::move(children);
        children.clear();
        endRemoveRows();
        // std::merge takes the old node first when names are equal, which gives the same order as
        // the run by run insertion.
        std::merge(std::make_move_iterator(old.begin()), std::make_move_iterator(old.end()),
                   std::make_move_iterator(sorted.begin()), std::make_move_iterator(sorted.end()),
                   std::back_inserter(merged),
                   [](const auto& a, const auto& b) { return dir_tree_view::NameOrder(*a, *b); });
        beginInsertRows(at_parent, 0, static_cast<int>(merged.size()) - 1);
        children = std::move(merged);
        endInsertRows();
        return;
    }
    std::size_t added = 0;
    std::size_t next = 0;
    for (const auto& [pos, count] : runs) {
        // Run positions count the old children, so the rows inserted so far are added. For runs
        // (1, 2) and (3, 1) the first fills rows 1 to 2 and the second goes to 3 + 2 = 5, giving
        // b, c1, c2, d, f, g.
        const auto at = static_cast<int>(pos + added);
        beginInsertRows(at_parent, at, at + static_cast<int>(count) - 1);
        children.insert(children.begin() + at, std::make_move_iterator(sorted.begin() + next),
                        std::make_move_iterator(sorted.begin() + next + count));
        endInsertRows();
        added += count;
        next += count;
    }
}

void DirTreeModel::Remove(TreeNode* node) {
    if (!node || !node->parent) return;
    const QModelIndex index = IndexOf(node);
    if (!index.isValid()) return;
    // The parent is noted now because the erase below destroys the node and its subtree. A
    // caller's pointer to the node is dead after this call.
    TreeNode* parent = node->parent;
    // The map entries go before the nodes do, since ChildOf would otherwise return pointers to
    // freed nodes.
    nodes_.erase(node->item);
    Forget(*node);
    beginRemoveRows(index.parent(), index.row(), index.row());
    parent->children.erase(parent->children.begin() + index.row());
    endRemoveRows();
}

// The parent's button is left alone, so an emptied folder can still be opened and filled again.
void DirTreeModel::RemoveChildren(TreeNode* parent) {
    if (!parent || parent->children.empty()) return;
    beginRemoveRows(IndexOf(parent), 0, static_cast<int>(parent->children.size()) - 1);
    Forget(*parent);
    parent->children.clear();
    endRemoveRows();
}

// The root has no valid index, so calling this for it does nothing.
void DirTreeModel::Changed(TreeNode* node) {
    const QModelIndex index = IndexOf(node);
    if (index.isValid()) emit dataChanged(index, index);
}

// ---- the view

CFileTreeView::CFileTreeView(QWidget* parent)
    : CFilePane(parent), model_(new DirTreeModel(this)), flush_(new QTimer(this)) {
    setObjectName(QStringLiteral("folderTree"));
    setProperty("helpTopic", QStringLiteral("html\\browsewnd.htm#filetree"));
    // The colour is read through the view at paint time, so the text colour that SyncState stores
    // later is picked up without setting this function again.
    model_->foreground = [this](const KT_FileTreeItem* item) -> QVariant {
        return FromColourValue(EntryTextColour(static_cast<int>(item->status()), item->is_lnk(),
                                               layout_text_, layout_text_, false, 0));
    };
    setModel(model_);
    setHeaderHidden(true);
    // Lets the tree view measure one row for the whole tree, which holds as long as rows keep the
    // same height.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setExpandsOnDoubleClick(true);
    // A temporary item is a folder still to be made, so it needs the right to create in its
    // parent. An existing item needs the right to rename, and a read-only one can't be edited.
    model_->can_edit = [this](const TreeNode* node) {
        if (!node->item || node->item->rdonly()) return false;
        return node->item->temp() ? CanNewDirectoryNow(node->parent) : CanRenameNow(node);
    };
    model_->on_edit = [this](TreeNode* node, const QString& text) { EndEdit(node, text); };
    // The tip of an entry: its properties, of several lines.
    model_->tip = [this](const KT_FileTreeItem* item) -> QVariant {
        const CFileManData* data = GetFileManData();
        if (!data) return {};
        return InfoTipText(item->info(data->path_syntax(), data->GetPathCurr()), 0);
    };
    // The marks go over the icon, 16 pixels left of the name.
    setItemDelegate(new EntryMarkDelegate(
        EntryMarkDelegate::Anchor::kText,
        [this](const QModelIndex& index) {
            const TreeNode* node = side() ? model_->NodeOf(index) : nullptr;
            return node && node->item
                       ? file_list::MarkOf(node->item->fdc(), static_cast<int>(node->item->status()))
                       : file_list::EntryMark::kNone;
        },
        this));
    PrepareInfoTips(this);
    // With an interval of 0 the timer fires when control is back in the event loop, so a burst of
    // notes is merged in one go.
    flush_->setSingleShot(true);
    flush_->setInterval(0);
    connect(flush_, &QTimer::timeout, this, &CFileTreeView::Flush);
    connect(this, &QTreeView::expanded, this, &CFileTreeView::OnExpanded);
    connect(this, &QAbstractItemView::doubleClicked, this, &CFileTreeView::OnActivated);
}

CFileTreeView::~CFileTreeView() {
    // The model is a child object and outlives the member temp_, so the nodes are cleared here
    // first. Otherwise the node of a temporary item would point at freed memory for a while.
    Detach(false);
}

// The parent stays unset until Merge places the node. The button is set for a folder the tree
// marks as not empty, even when its children are not loaded.
std::unique_ptr<TreeNode> CFileTreeView::MakeNode(const KT_FileTreeItem* item) const {
    auto node = std::make_unique<TreeNode>();
    node->item = item;
    const CBrowseFrm* frame = side();
    node->text = ToQString(frame ? frame->GetDisplayName(*item) : InertText(item->name()));
    node->icon = LookOf(item->fdc()).icon;
    node->button = item->is_dir() && item->fdc().not_empty();
    return node;
}

bool CFileTreeView::Shows(const KT_FileTreeItem* item) const {
    const CFileManData* data = GetFileManData();
    return data && item && (item->is_dir() || data->files_in_tree());
}

// Walks down from the first top-level node, one name per level: srv, a, b looks for srv at the
// top, then a below it, then b. The result is null as soon as a level has no such node, which also
// happens when a folder is not loaded yet.
TreeNode* CFileTreeView::FindNode(const KT_PathDef& path) {
    if (path.empty()) return nullptr;
    const CFileManData* data = GetFileManData();
    // Without data the names are compared with case, the stricter choice.
    const bool case_sens = !data || data->path_syntax().case_sens();
    TreeNode& root = model_->root();
    if (root.children.empty() || !(root.children.front()->item->name() == path.at(0)))
        return nullptr;
    TreeNode* node = root.children.front().get();
    for (unsigned i = 1; i < path.entries() && node; ++i) {
        TreeNode* next = nullptr;
        for (const auto& child : node->children)
            if (child->item->name().compare(path.at(i), case_sens) == 0) {
                next = child.get();
                break;
            }
        node = next;
    }
    return node;
}

KT_PathDef CFileTreeView::PathOf(const TreeNode* node) const {
    std::vector<const TreeNode*> chain;
    // Climbs until a node without an item, which is the root, and is then read backwards to start
    // at the top. The root itself thus gives an empty path.
    for (; node && node->item; node = node->parent) chain.push_back(node);
    KT_PathDef path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (!path.append((*it)->item->name())) return {};
    // The top-level item is the syntax's prefix (the server, "My Computer"): paths handed to the
    // library mark it so, as the library's own paths do.
    const CFileManData* data = GetFileManData();
    if (data && !path.empty() && !data->path_syntax().dir_pre().empty() &&
        path.at(0) == data->path_syntax().dir_pre()) {
        // The names from index 1 on are copied first and the prefix is then put in front, since
        // the mark is given through prepend's second argument.
        KT_PathDef marked;
        for (unsigned i = 1; i < path.entries(); ++i)
            if (!marked.append(path.at(i))) return {};
        if (!marked.prepend(path.at(0), true)) return {};
        return marked;
    }
    return path;
}

TreeNode* CFileTreeView::SelectedNode() {
    // Queued items get their nodes first. Flush adds nodes and destroys none, so pointers the
    // caller already holds stay good.
    Flush();
    const QModelIndex index = currentIndex();
    // After clearSelection the current index can remain with nothing selected, so both are
    // checked.
    if (!index.isValid() || !selectionModel()->isSelected(index)) return nullptr;
    return model_->NodeOf(index);
}

// A top-level item also gives true, with an empty parent path. Callers that need a real folder
// check parent_path.valid() themselves.
bool CFileTreeView::Selected(TreeNode*& node, KT_PathDef& parent_path) {
    node = SelectedNode();
    if (!node || !node->item) return false;
    parent_path = PathOf(node->parent);
    return true;
}

void CFileTreeView::SelectNode(TreeNode* node, bool suppress) {
    const QModelIndex index = model_->IndexOf(node);
    if (!index.isValid()) return;
    const bool was = suppress_;
    // The flag is set to the given value and not added to the old one, so false lets
    // currentChanged act even inside a suppressed stretch. The old value comes back afterwards.
    suppress_ = suppress;
    scrollTo(index);
    setCurrentIndex(index);
    suppress_ = was;
}

// ---- the cached tree's notes

void CFileTreeView::Flush() {
    flush_->stop();
    if (pending_.empty()) return;
    // The list is taken out before the work starts, because expanding or selecting can lead back
    // here, and a nested call must find nothing to do.
    auto pending = std::move(pending_);
    pending_.clear();
    std::size_t i = 0;
    while (i < pending.size()) {
        const KT_PathDef& dir = pending[i].second;
        // Neighbouring notes for the same folder form one batch, so notes for a, a, b, a make
        // three. Keeping the order of arrival means a folder noted before its content has its node
        // by the time the content is placed.
        std::size_t end = i + 1;
        while (end < pending.size() && pending[end].second == dir) ++end;
        TreeNode* parent = dir.empty() ? &model_->root() : FindNode(dir);
        if (parent) {
            std::vector<std::unique_ptr<TreeNode>> nodes;
            // Guards against an item noted twice in one batch; ChildOf does the same for one
            // merged earlier. A second node for an item would overwrite its entry in nodes_.
            std::unordered_set<const KT_FileTreeItem*> seen;
            for (std::size_t k = i; k < end; ++k)
                if (seen.insert(pending[k].first).second &&
                    !model_->ChildOf(parent, pending[k].first))
                    nodes.push_back(MakeNode(pending[k].first));
            std::stable_sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) {
                return dir_tree_view::NameOrder(*a, *b);
            });
            const bool had_children = !parent->children.empty();
            model_->Merge(parent, std::move(nodes));
            if (parent != &model_->root()) {
                // A repaint is needed when the folder first gets its button or its first children.
                if (!parent->button || !had_children) {
                    parent->button = true;
                    model_->Changed(parent);
                }
                ExpandTarget(parent);
            }
        }
        i = end;
    }
}

// Opens the remembered folder when children were merged into it. The expansion is suppressed so
// that OnExpanded doesn't treat it as the user's and scan. The validity check comes first because
// NodeOf would turn an invalid target into the root.
void CFileTreeView::ExpandTarget(const TreeNode* parent) {
    if (!expand_target_.isValid() || model_->NodeOf(expand_target_) != parent) return;
    const bool was = suppress_;
    suppress_ = true;
    expand(expand_target_);
    suppress_ = was;
}

void CFileTreeView::OnTreeNode(const KT_FileTreeItem* item, KT_TREE_ITEM_NTF kind,
                               const KT_PathDef& dir, std::uint32_t requester) {
    if (item && !item->fdc().valid_name()) return;
    // Refresh notes concern the view that asked for them, told by its requester id. Additions,
    // removals, changes and status notes are taken from anyone.
    const bool mine = requester == this->requester();
    switch (kind) {
        case KT_TREE_ITEM_ADDED:
            if (Shows(item)) {
                pending_.emplace_back(item, dir);
                // A running timer is left alone, so later notes join the batch without delaying
                // it.
                if (!flush_->isActive()) flush_->start();
            }
            return;
        case KT_TREE_ITEM_REFRESHED:
            if (mine && Shows(item)) {
                pending_.emplace_back(item, dir);
                if (!flush_->isActive()) flush_->start();
            }
            return;
        default:
            break;
    }
    // The kinds below act on nodes, so waiting items must have theirs first. An item added and
    // then removed in one burst would otherwise stay queued after its removal.
    Flush();
    TreeNode* parent = dir.empty() ? &model_->root() : FindNode(dir);
    if (!parent) return;
    switch (kind) {
        case KT_TREE_ITEM_REMOVED: {
            TreeNode* node = model_->ChildOf(parent, item);
            if (!node) break;
            TreeNode* selected = SelectedNode();
            if (selected == node) {
                // Qt moves the current index to a neighbour when its row goes, and that would
                // change the side's folder. So the removal is suppressed, and the parent is then
                // selected openly, which makes the side go there.
                const bool was = suppress_;
                suppress_ = true;
                selectionModel()->clearSelection();
                model_->Remove(node);
                suppress_ = was;
                if (parent != &model_->root()) SelectNode(parent, false);
            } else {
                model_->Remove(node);
            }
            // The button goes with the last child, unless the tree still marks the folder as not
            // empty, for example because it holds entries this view does not show.
            if (parent != &model_->root() && parent->button && parent->children.empty() &&
                !(parent->item && parent->item->fdc().not_empty())) {
                parent->button = false;
                model_->Changed(parent);
            }
            break;
        }
        case KT_TREE_ITEM_CHANGED:
            if (TreeNode* node = model_->ChildOf(parent, item); node && Shows(item)) {
                // MakeNode serves here just to work out the display name; the node it builds is
                // dropped at once and the placed one stays.
                node->text = MakeNode(item)->text;
                model_->Changed(node);
            }
            break;
        case KT_TREE_ITEM_STATUS:
            // Colour and mark are read from the item while painting, so a repaint is enough to
            // show the new status.
            if (TreeNode* node = model_->ChildOf(parent, item); node && side())
                model_->Changed(node);
            break;
        case KT_TREE_ITEM_REFRESH_BEGIN:
            // The old children go at the start, and the refresh brings the present ones as new
            // notes. It is suppressed because the current row may be among those removed.
            if (mine) {
                const bool was = suppress_;
                suppress_ = true;
                model_->RemoveChildren(parent);
                suppress_ = was;
            }
            break;
        case KT_TREE_ITEM_REFRESH_END:
            // The first refresh of this view that ends for a named folder makes that folder the
            // expand target, unless one is set already. first_expansion_ keeps this from happening
            // twice.
            if (mine && !first_expansion_ && !dir.empty() && !expand_target_.isValid()) {
                expand_target_ = model_->IndexOf(FindNode(dir));
                first_expansion_ = true;
            }
            break;
        default:
            break;
    }
}

void CFileTreeView::OnTreeMsg(const KT_MsgTreeNtf& msg) {
    if (msg.ntf() != 0) return;
    // The folder to select may still be waiting in the queue, so it has to get its node before the
    // search.
    Flush();
    if (TreeNode* node = FindNode(msg.path())) SelectNode(node, false);
}

void CFileTreeView::Populate() {
    CFileManData* data = GetFileManData();
    KT_FileTree* tree = data ? data->GetTree() : nullptr;
    if (!tree) return;
    const bool was = suppress_;
    suppress_ = true;
    pending_.clear();
    model_->RemoveChildren(&model_->root());
    built_with_files_ = data->files_in_tree();
    (void)tree->refresh(KT_PathDef(), requester(), true);
    // Merges what the refresh has queued while suppress_ is still set, so filling the tree selects
    // no folder by itself.
    Flush();
    suppress_ = was;
}

void CFileTreeView::Rebuild() {
    CFileManData* data = GetFileManData();
    if (!data) return;
    Flush();
    const TreeNode* selected = SelectedNode();
    // Selection and open folders are noted as paths, because Populate destroys the nodes.
    const KT_PathDef noted = selected ? PathOf(selected) : KT_PathDef();
    std::vector<KT_PathDef> open;
    std::function<void(const TreeNode&)> collect = [&](const TreeNode& node) {
        // A folder is noted before the ones inside it, so they are opened again from the top down.
        // Paths without a node after the rebuild are skipped.
        for (const auto& child : node.children) {
            if (isExpanded(model_->IndexOf(child.get()))) open.push_back(PathOf(child.get()));
            collect(*child);
        }
    };
    collect(model_->root());
    Populate();
    const bool was = suppress_;
    suppress_ = true;
    for (const KT_PathDef& path : open)
        if (TreeNode* node = FindNode(path)) expand(model_->IndexOf(node));
    suppress_ = was;
    if (TreeNode* node = FindNode(noted)) SelectNode(node, true);
}

void CFileTreeView::SyncState() {
    CFileManData* data = GetFileManData();
    if (!data) return;
    const KT_PaneLayout layout = data->GetPaneLayout(KT_String(u"TREE_"));
    ApplyListLayout(this, layout);
    layout_text_ = layout.clr_txt();
    // The first call fills the tree and selects the current folder openly, so currentChanged runs
    // for it. Later calls follow a folder the manager already has, and selecting it openly would
    // send the same folder back to it.
    if (!populated_) {
        populated_ = true;
        Populate();
        if (TreeNode* node = FindNode(data->GetPathCurr())) SelectNode(node, false);
        return;
    }
    if (data->files_in_tree() != built_with_files_) Rebuild();
    Flush();
    if (TreeNode* node = FindNode(data->GetPathCurr())) SelectNode(node, true);
}

// The user's way into a folder: a new current row leads to SelectDir. Changes made under
// suppress_, rows that lose their index and plain files stop before that.
void CFileTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    if (suppress_ || !current.isValid()) return;
    TreeNode* node = model_->NodeOf(current);
    if (!node->item || !node->item->is_dir()) return;
    const KT_PathDef path = PathOf(node);
    if (!path.valid() && path.empty()) return;
    CFileManData* data = GetFileManData();
    if (!data) return;
    if (CBrowseSplt* window = side()->Window()) window->SetStatusReady();
    (void)SelectDir(this, path, true);
    if (data->AutoExpands(BrowseUiValue("AutoExpandTree", 2))) {
        // The target is set even when the children are not there yet; Flush then opens the folder
        // as they arrive. Children already loaded are shown at once.
        expand_target_ = current;
        if (!node->children.empty()) expand(current);
    }
}

void CFileTreeView::OnExpanded(const QModelIndex& index) {
    if (suppress_) return;
    TreeNode* node = model_->NodeOf(index);
    CFileManData* data = GetFileManData();
    // A scan is needed just for a folder that has a button but no loaded children. When it starts,
    // the folder becomes the target and opens as its content comes in.
    if (!data || !node->item || !node->item->is_dir() || !node->button || !node->children.empty())
        return;
    if (data->Scan(PathOf(node), 0)) expand_target_ = index;
}

void CFileTreeView::OnActivated(const QModelIndex& index) {
    TreeNode* node = model_->NodeOf(index);
    if (!node->item) return;
    // The tree view itself opens or closes a folder on a double click, so here it is merely
    // remembered as the target. A file is opened.
    if (node->item->is_dir()) {
        expand_target_ = index;
        return;
    }
    FileOp(KT_FILEOP_OPEN, false, false);
}

// ---- the operations

bool CFileTreeView::GetSelection(std::uint8_t excluded_flags, CFileSel* selection) {
    TreeNode* node = nullptr;
    KT_PathDef parent;
    if (Editing() || !Selected(node, parent)) return false;
    // One matching flag is enough to rule the item out. With a null selection the method just
    // answers whether there is something to act on.
    if (node->item->node_flags() & excluded_flags) return false;
    if (selection) {
        selection->dir = parent;
        if (!selection->Add(*node->item)) return false;
    }
    return true;
}

bool CFileTreeView::CanNewDirectoryNow(const TreeNode* node) {
    CFileManData* data = GetFileManData();
    return data && node && node->item && data->tvx().can_mkdir(data->GetId(), PathOf(node));
}

// The right is asked for the folder that holds the item. A top-level item has no such folder and
// can't be renamed.
bool CFileTreeView::CanRenameNow(const TreeNode* node) {
    CFileManData* data = GetFileManData();
    if (!data || !node || !node->item || !node->parent || !node->parent->item) return false;
    return data->tvx().can_rename(data->GetId(), PathOf(node->parent));
}

// This method and CanRename refuse while an editor is open. The model's can_edit calls the
// variants ending in Now directly and so skips that test.
bool CFileTreeView::CanNewDirectory() {
    return !Editing() && CanNewDirectoryNow(SelectedNode());
}

bool CFileTreeView::CanRename() {
    return !Editing() && CanRenameNow(SelectedNode());
}

bool CFileTreeView::HasPath(bool /*target*/) {
    if (Editing()) return false;
    const TreeNode* node = SelectedNode();
    return node && PathOf(node).valid();
}

bool CFileTreeView::GetSelNames(KT_PathDef& dir, KTTL::KT_ListVal<KT_String>& names,
                                bool& has_dir) {
    TreeNode* node = nullptr;
    KT_PathDef parent;
    // An item whose parent path is not valid is refused. The name is added to the caller's list
    // without clearing it first.
    if (!Selected(node, parent) || !parent.valid()) return false;
    dir = parent;
    if (!names.append(node->item->name())) return false;
    has_dir = node->item->is_dir();
    return true;
}

void CFileTreeView::OnDragOver(const QPoint& pos) {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) {
        drag_item_ = QPersistentModelIndex();
        return;
    }
    // Moving to another row starts the rest time anew, so a folder opens after the pointer has
    // stayed on it longer than kExpandAfterMs. The check runs when this is called, and the
    // persistent index follows the row if others are inserted during the drag.
    if (QModelIndex(drag_item_) != index) {
        drag_item_ = index;
        drag_rest_.start();
        return;
    }
    if (drag_rest_.isValid() && drag_rest_.elapsed() > kExpandAfterMs && !isExpanded(index))
        expand(index);
}

KT_PathDef CFileTreeView::DropDirAt(const QPoint& pos) {
    // A drop on a folder goes into it; elsewhere into the selected folder.
    const TreeNode* node = model_->NodeOf(indexAt(pos));
    // Empty space maps to the root, which has no item, so it gives an empty path just as a file
    // does. GetTargetDir then falls back to the selected folder.
    return node && node->item && node->item->is_dir() ? PathOf(node) : KT_PathDef();
}

KT_PathDef CFileTreeView::GetTargetDir() {
    if (!drop_dir().empty()) return drop_dir();
    const TreeNode* node = SelectedNode();
    return node && node->item && node->item->is_dir() ? PathOf(node) : KT_PathDef();
}

// Nothing is created yet: a temporary item appears in the selected folder with its editor open,
// and EndEdit sends the request with the parameters kept here.
void CFileTreeView::NewDirectory(const KT_FileReqTransParamsMkdir& params) {
    mkdir_params() = params;
    TreeNode* parent = SelectedNode();
    CFileManData* data = GetFileManData();
    if (!parent || !parent->item || !data) return;
    RemoveTemp();
    temp_ = std::make_unique<KT_FileTreeItem>(data->path_syntax().case_sens(),
                                              KT_FileData(KT_String(u"New Directory"), true));
    // The view owns this item and the cached tree doesn't know it. The mark is how can_edit and
    // EndEdit tell it from a real entry.
    temp_->set_temp(true);
    std::vector<std::unique_ptr<TreeNode>> nodes;
    nodes.push_back(MakeNode(temp_.get()));
    // The address is taken before the vector is moved away; moving a unique_ptr leaves the node
    // where it is.
    TreeNode* made = nodes.front().get();
    model_->Merge(parent, std::move(nodes));
    const bool was = suppress_;
    suppress_ = true;
    expand(model_->IndexOf(parent));
    suppress_ = was;
    const QModelIndex index = model_->IndexOf(made);
    scrollTo(index);
    // Selected silently, so the side does not try to enter a folder that does not exist yet.
    SelectNode(made, true);
    edit(index);
}

// The item's parent is not noted anywhere, so the whole tree is searched. The node has to go
// before temp_ is freed, because it points at that item.
void CFileTreeView::RemoveTemp() {
    if (!temp_) return;
    std::function<TreeNode*(TreeNode&)> find = [&](TreeNode& node) -> TreeNode* {
        for (const auto& child : node.children) {
            if (child->item == temp_.get()) return child.get();
            if (TreeNode* found = find(*child)) return found;
        }
        return nullptr;
    };
    if (TreeNode* node = find(model_->root())) {
        const bool was = suppress_;
        suppress_ = true;
        model_->Remove(node);
        suppress_ = was;
    }
    temp_.reset();
}

void CFileTreeView::Rename() {
    if (TreeNode* node = SelectedNode()) edit(model_->IndexOf(node));
}

void CFileTreeView::EndEdit(TreeNode* node, const QString& text) {
    CFileManData* data = GetFileManData();
    if (!node || !node->item) return;
    const KT_String name = ToKtString(text);
    if (node->item->temp()) {
        // The folder is made in the manager's current path. NewDirectory selected the temporary
        // item silently, so that selection did not move the path.
        KT_PathDef path = data ? data->GetPathCurr() : KT_PathDef();
        if (data && !file_list::BlankName(name) && path.append(name)) {
            set_return_focus(this);
            selectionModel()->clearSelection();
            (void)data->tvx().mkdir(data->GetId(), path, mkdir_params());
        }
        // This runs inside the view's commit of the edit, which still uses the row, so the removal
        // waits for the event loop. It also follows when the name was blank or refused.
        QTimer::singleShot(0, this, [this] { RemoveTemp(); });
        return;
    }
    if (file_list::BlankName(name)) {
        const QPersistentModelIndex again = model_->IndexOf(node);
        // The editor is still closing, so it is opened again from the event loop. The persistent
        // index finds the row even if it has moved and turns invalid if it was removed.
        QTimer::singleShot(0, this, [this, again] {
            if (again.isValid()) edit(again);
        });
        return;
    }
    if (!data || node->item->rdonly() || name == node->item->name()) return;
    const KT_PathDef from = PathOf(node);
    // The target is the old path with its last name replaced, so srv, a, old becomes srv, a, new.
    KT_PathDef to(from);
    if (from.empty()) return;
    (void)to.remove_last();
    if (!to.append(name)) return;
    set_return_focus(this);
    (void)data->tvx().rename(data->GetId(), from, to, node->item->is_dir());
}

void CFileTreeView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTreeView::closeEditor(editor, hint);
    // Escape closes the editor with this hint and without committing, so EndEdit doesn't run and
    // the temporary item has to be removed here.
    if (temp_ && hint == QAbstractItemDelegate::RevertModelCache)
        QTimer::singleShot(0, this, [this] { RemoveTemp(); });
}

void CFileTreeView::MarkCompare(bool source) {
    TreeNode* node = nullptr;
    KT_PathDef parent;
    CFileManData* data = GetFileManData();
    if (!data || !Selected(node, parent)) return;
    KT_FileSpec& spec = data->tvx().cmp();
    // The source is merely noted. Marking the destination later completes the specification and
    // starts the comparison.
    if (source) {
        spec.set_src(data->GetId(), parent);
        (void)spec.add_src(node->item->name());
        return;
    }
    spec.set_dst(data->GetId(), parent);
    if (spec.add_dst(node->item->name())) (void)data->Compare(this);
}

void CFileTreeView::ConvertNames() {
    TreeNode* node = nullptr;
    KT_PathDef parent;
    CFileManData* data = GetFileManData();
    KTTL::KT_ListVal<KT_String> names;
    if (!data || !Selected(node, parent) || !names.append(node->item->name())) return;
    (void)data->ConvertNames(parent, names, this);
}

void CFileTreeView::Delete(bool extended) {
    TreeNode* node = nullptr;
    KT_PathDef parent;
    CFileManData* data = GetFileManData();
    KTTL::KT_ListVal<KT_String> names;
    if (!data || !Selected(node, parent) || !names.append(node->item->name())) return;
    (void)data->Remove(extended ? this : nullptr, parent, names);
}

void CFileTreeView::FileOp(KT_FILEOP op, bool extended, bool choose_program) {
    TreeNode* node = nullptr;
    KT_PathDef parent;
    CFileManData* data = GetFileManData();
    if (!data || !Selected(node, parent)) return;
    QWidget* owner = extended ? this : nullptr;
    KTTL::KT_ListVal<KT_String> names;
    // An item in a real folder is passed as that folder and its name. One without a valid parent
    // path is passed by its own path with no names, and just for operations that can take a
    // folder.
    if (parent.valid()) {
        if (names.append(node->item->name()))
            (void)data->FileOp(owner, op, parent, names, choose_program);
        return;
    }
    const bool on_folder = file_list::FileOpTakesFolder(op);
    if (on_folder) (void)data->FileOp(owner, op, PathOf(node), names, choose_program);
}

void CFileTreeView::Detach(bool files_in_tree) {
    CFileView::Detach(files_in_tree);
    const bool was = suppress_;
    suppress_ = true;
    // Queue and nodes are emptied together since both hold pointers to the tree's items. The
    // temporary item is freed last, when no node refers to it any more.
    pending_.clear();
    model_->RemoveChildren(&model_->root());
    suppress_ = was;
    temp_.reset();
}

// ---- input

void CFileTreeView::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    Flush();
    // With nothing selected the first top-level row becomes current. This is not suppressed, so it
    // also enters that folder.
    if (!SelectedNode() && !model_->root().children.empty()) setCurrentIndex(model_->index(0, 0));
    CBrowseSplt* window = side() ? side()->Window() : nullptr;
    if (!window) return;
    const TreeNode* node = SelectedNode();
    window->OnNodeActivated(node ? node->item : nullptr);
}

void CFileTreeView::keyPressEvent(QKeyEvent* event) {
    // While a name is being edited these keys belong to the editor, so they are not treated as
    // commands.
    if (!Editing()) {
        if (event->key() == Qt::Key_Delete) {
            Delete(false);
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            if (TreeNode* node = SelectedNode()) {
                const QModelIndex index = model_->IndexOf(node);
                if (node->item->is_dir())
                    setExpanded(index, !isExpanded(index));
                else
                    FileOp(KT_FILEOP_OPEN, false, false);
            }
            // Return counts as handled even with nothing selected and does not reach the base
            // class.
            return;
        }
    }
    QTreeView::keyPressEvent(event);
}

}  // namespace tarvex

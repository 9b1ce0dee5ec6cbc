/*
 * Shows the tree of data sources held by a KT_Tvx facade as a Qt tree widget, inside a frame with
 * tabs for all data sources and for the favorites. Each item carries the address of its node, and
 * items are created, refilled and deleted in answer to the tree's notifications. Renames, drops
 * and new nodes therefore go to the facade first, and the widget changes when the notification
 * comes back. Expansion, selection and scroll positions are kept in the registry separately for
 * the two modes, so the state has to be saved before the mode switches and loaded after it.
 * Opening, property sheets, menus and commands leave the view through its hooks.
 */
#include "transfer/client/dstree/ui/ds_tree_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <vector>

#include "facade/kt_tvx.h"
#include "facade/kt_view_ds.h"
#include "facade/kt_view_options.h"
#include "model/kt_layout.h"
#include "platform/registry.h"
#include "transfer/client/browse/ui/browse_frm.h"
#include "transfer/client/browse/ui/browse_side.h"
#include "transfer/client/dsprop/ui/ds_ops.h"
#include "transfer/client/dsprop/ui/ds_prop.h"
#include "transfer/client/dstree/node_order.h"
#include "transfer/client/dstree/tree_state.h"
#include "transfer/client/panes/ui/pane_factory.h"
#include "transfer/client/shell/ui/client_proto.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/tarvex_app.h"
#include "transfer/client/start/program_folders.h"
#include "transfer/client/widgets/empty_wnd.h"
#include "transfer/client/widgets/frame_bars.h"
#include "transfer/client/widgets/sheet_ctrl.h"

namespace tarvex {
namespace ds_tree_view {

// Holds the node's address as an integer; NodeOf turns it back into a pointer. The item does not
// own the node, so an item must go no later than its node.
constexpr int kNodeRole = Qt::UserRole + 1;
// Used when the registry holds no usable number: folders toggle, anything else opens and may bring
// back a hidden window.
constexpr std::uint32_t kDefaultDblClick = 2;

// Red sits in the lowest byte: 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF. The top byte
// is ignored.
QColor FromBgr(std::uint32_t bgr) {
    return {static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
            static_cast<int>((bgr >> 16) & 0xFF)};
}

// The editor of a name: the view takes the edited text from it when editing ends; the item
// itself only takes names through the tree's notifications.
class NameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
};

// Lists the expanded items below `item`, parents before children, without `item` itself. It also
// descends into collapsed children, because these keep expanded items of their own that would
// otherwise be forgotten.
void CollectExpanded(QTreeWidgetItem* item, std::vector<QTreeWidgetItem*>& out) {
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        if (child->isExpanded()) out.push_back(child);
        CollectExpanded(child, out);
    }
}

// Depth-first search that tests the starting item too and returns the first match. A null start
// gives null, so callers may pass topLevelItem(0) of an empty tree.
QTreeWidgetItem* FindBelow(QTreeWidgetItem* item, const KT_FileManId& id) {
    if (!item) return nullptr;
    if (const KT_DsTreeNode* node = CDsView::NodeOf(item); node && node->id() == id) return item;
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem* found = FindBelow(item->child(i), id)) return found;
    return nullptr;
}

// Unlike CollectExpanded this includes the starting item and returns ids instead of item pointers,
// since the list is saved and must still mean something after the items are gone.
void PreOrderExpanded(QTreeWidgetItem* item, std::vector<KT_FileManId>& out) {
    if (!item) return;
    if (item->isExpanded())
        if (const KT_DsTreeNode* node = CDsView::NodeOf(item)) out.push_back(node->id());
    for (int i = 0; i < item->childCount(); ++i) PreOrderExpanded(item->child(i), out);
}

// A running instance of the data source whose browse window is hidden and laid out as the data
// source's browse layout asks (the same second data source, the same panes on each side), so
// that opening the data source shows that window again; null when there is none.
KT_DsTreeNode* ReusableInstance(KT_Tvx& tvx, KT_DsTreeNode* node) {
    const std::unique_ptr<KT_DsTreeNode> bound = tvx.tree().clone(node, true);
    const KT_FileManOpts* opts = bound ? bound->opts() : nullptr;
    if (!opts) return nullptr;
    const KT_DsId& open_with = opts->layout().open_with();
    const std::uint16_t word = opts->layout().disp_info();
    // The low byte holds the panes of the first side, bits 8 to 14 those of the second; bit 15 is
    // masked off. For 0x8305 this gives panes1 = 0x05 and panes2 = 0x03.
    const auto panes1 = static_cast<std::uint8_t>(word & 0xFF);
    const auto panes2 = static_cast<std::uint8_t>((word >> 8) & 0x7F);
    for (const auto& child : node->list()) {
        // A candidate has to be a running instance that is not visible; its window must also exist
        // and be hidden, which is checked just below.
        if (child->type() != KT_DS_NODE_MAN_INST || child->visible()) continue;
        const KT_FileManId id = child->id();
        CBrowseSplt* window = CBrowseSplt::OfManager(tvx, id);
        if (!window || !window->isHidden()) continue;
        // The candidate's side: the one its manager's informer reports to.
        const bool own_left = window->GetLeftManId() == id;
        CBrowseFrm* own = window->Side(own_left ? 1 : 2);
        if (own && !CBrowseFrm::HasPanes(1, own, panes1)) continue;
        if (open_with.valid()) {
            // The other side is compared by its data-source part alone, so any running instance of
            // the wanted second data source will do, not one particular manager.
            const KT_FileManId other = own_left ? window->GetRightManId() : window->GetLeftManId();
            if (!window->HasTwoSides() || !other.valid() ||
                !(static_cast<const KT_DsId&>(other) == open_with))
                continue;
            CBrowseFrm* second = window->Side(own_left ? 2 : 1);
            if (second && !CBrowseFrm::HasPanes(2, second, panes2)) continue;
        } else if (window->GetLeftManId().valid() && window->GetRightManId().valid()) {
            // The layout asks for no second data source, so a window whose two sides both have a
            // manager does not fit.
            continue;
        }
        return child.get();
    }
    return nullptr;
}

}  // namespace ds_tree_view

using ds_tree_view::kNodeRole;

// The tree's receiver: hands every notification to its view.
class CDsView::CDsViewNtf : public KT_DsTreeNtfRecv {
public:
    explicit CDsViewNtf(CDsView& view) : view_(view) {}
    // CDsFrm listens to this signal to bring its tabs in line with the tree's mode.
    void view_changed() override { emit view_.favoritesChanged(); }
    void doc_added(const KT_FileManId& id, const KT_String& doc) override {
        if (view_.hooks.doc_changed) view_.hooks.doc_changed(id, doc, true);
    }
    void doc_removed(const KT_FileManId& id, const KT_String& doc) override {
        if (view_.hooks.doc_changed) view_.hooks.doc_changed(id, doc, false);
    }
    void node_ntf(KT_DsTreeNode* node, KT_TREE_NODE_NTF kind, const KT_DsTreePath& path,
                  std::uint8_t flags) override {
        view_.OnNodeNtf(node, kind, path, flags);
    }

private:
    // The view owns this receiver through receiver_, so the reference lives long enough as long as
    // Detach unregisters the receiver before destroying it.
    CDsView& view_;
};

CDsView::CDsView(QWidget* parent) : CTreeViewEx(parent) {
    setObjectName(QStringLiteral("dsView"));
    setProperty("helpTopic", QStringLiteral("html/ctrlwnd.htm#datasrc"));
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // A click on the item that is already selected starts renaming; edit() still refuses read-only
    // nodes.
    setEditTriggers(QAbstractItemView::SelectedClicked);
    setItemDelegate(new ds_tree_view::NameDelegate(this));
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Qt's line between items would suggest a free position, but a drop goes into a folder and the
    // row follows from the sort order. SetDropHighlight marks the item under the mouse instead.
    setDropIndicatorShown(false);
    setExpandsOnDoubleClick(true);
    // The column grows with the longest name and is not stretched to the view, so long names lead
    // to horizontal scrolling instead of being cut off.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);

    // The application's own: the browse window (a hidden one of the data source shown again when
    // it may be reused), the property sheet of the node's kind, and the open sheet told of its
    // data source's documents.
    hooks.open_browse = [this](KT_DsTreeNode* node, bool reuse) {
        if (!facade_) return false;
        // When no hidden window fits, the node itself is opened, just as it is without reuse.
        KT_DsTreeNode* shown = reuse ? ds_tree_view::ReusableInstance(*facade_, node) : nullptr;
        return OpenBrowseWindow(*facade_, shown ? shown : node, KT_String(), KT_String(),
                                window()) != nullptr;
    };
    hooks.edit_properties = [this](KT_DsTreeNode* node, bool is_new) {
        return EditDsProperties(node, nullptr, window(), is_new, facade_);
    };
    hooks.doc_changed = [](const KT_FileManId& id, const KT_String& doc, bool added) {
        CDsProp* sheet = CTarvexApp::Get().open_ds_sheet;
        // The notification may concern another data source than the one whose sheet is open. The
        // comparison uses the data-source part of the id only.
        if (!sheet || !(sheet->ds_id() == static_cast<const KT_DsId&>(id))) return;
        if (added)
            sheet->OnDocAdded(doc);
        else
            sheet->OnDocRemoved(doc);
    };
}

CDsView::~CDsView() {
    // When CDsFrm has already detached the view, facade_ is null and this call does nothing.
    Detach();
}

void CDsView::Attach(KT_Tvx& facade) {
    Detach();
    facade_ = &facade;
    // Items are created by notifications alone, so the receiver must be registered before
    // refresh() has the tree announce its nodes.
    receiver_ = std::make_unique<CDsViewNtf>(*this);
    facade.tree().set_ntf(receiver_.get());
    facade.tree().refresh();
}

void CDsView::Detach() {
    if (!facade_) return;
    // Saving comes first because it needs both the facade, for the mode, and the items, for
    // selection and expansion.
    SaveTreeState();
    // The tree must let go of the receiver before receiver_.reset() destroys it, or its next
    // notification would go to a dead object.
    facade_->tree().set_ntf(nullptr);
    facade_ = nullptr;
    receiver_.reset();
    // Both members point to items that clear() is about to delete.
    drop_highlight_ = nullptr;
    editing_ = nullptr;
    clear();
}

KT_DsTreeNode* CDsView::NodeOf(const QTreeWidgetItem* item) {
    if (!item) return nullptr;
    // An item without the role yields 0 and so a null node.
    return reinterpret_cast<KT_DsTreeNode*>(item->data(0, kNodeRole).value<quintptr>());
}

QTreeWidgetItem* CDsView::ItemOf(const KT_DsTreeNode* node) const {
    if (!node) return nullptr;
    // Walks through all items and compares addresses without following `node`. Delayed calls rely
    // on this to find out whether a node they remembered is still shown before they use it.
    for (QTreeWidgetItemIterator it(const_cast<CDsView*>(this)); *it; ++it)
        if (NodeOf(*it) == node) return *it;
    return nullptr;
}

KT_DsTreeNode* CDsView::SelectedNode() const {
    return NodeOf(currentItem());
}

// ---- keeping in step with the tree

void CDsView::OnNodeNtf(KT_DsTreeNode* node, KT_TREE_NODE_NTF kind, const KT_DsTreePath& path,
                        std::uint8_t flags) {
    // Follows the path from the invisible root, one level of items per step: for the path {root,
    // group} `parent` ends at the group's item, and `node` is looked up among its children. When a
    // step has no item the notification is dropped, so a parent has to be announced before its
    // children.
    QTreeWidgetItem* parent = invisibleRootItem();
    for (const KT_DsTreeNode* step : path) {
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < parent->childCount() && !next; ++i)
            if (NodeOf(parent->child(i)) == step) next = parent->child(i);
        if (!next) return;
        parent = next;
    }
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; i < parent->childCount() && !item; ++i)
        if (NodeOf(parent->child(i)) == node) item = parent->child(i);

    switch (kind) {
        case KT_TREE_NODE_ADDED:
            // A node announced a second time keeps its item and is merely refilled, so no
            // duplicate rows appear.
            if (!item) {
                item = new QTreeWidgetItem();
                item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
                item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
                               Qt::ItemIsDropEnabled);
                parent->insertChild(SortedRow(parent, node, nullptr), item);
            }
            FillItem(item);
            break;
        case KT_TREE_NODE_REMOVED:
            if (item) {
                // Deleting an item deletes its whole subtree, so a remembered item is lost when
                // the removed one is the item itself or an ancestor of it. Both pointers are
                // cleared before the delete.
                const auto inside = [item](QTreeWidgetItem* other) {
                    for (QTreeWidgetItem* up = other; up; up = up->parent())
                        if (up == item) return true;
                    return false;
                };
                if (drop_highlight_ && inside(drop_highlight_)) drop_highlight_ = nullptr;
                if (editing_ && inside(editing_)) editing_ = nullptr;
                delete item;
                // Keeps the selection code after the switch from using the deleted item.
                item = nullptr;
            }
            break;
        case KT_TREE_NODE_CHANGED:
            if (item) FillItem(item);
            break;
        case KT_TREE_NODE_STATUS:
            break;
    }
    // This bit marks a node the user is to complete: it is selected, scrolled into view and its
    // property sheet is opened as for a new data source.
    if (item && (flags & 0x01)) {
        setCurrentItem(item);
        scrollToItem(item);
        if (hooks.edit_properties) {
            // The sheet opens after the tree operation that announced the node has finished.
            QPointer<CDsView> self(this);
            // By the time the timer fires the view or the node may be gone. The QPointer covers
            // the view, and ItemOf confirms that the node still has an item before the pointer is
            // passed on.
            QTimer::singleShot(0, this, [self, node] {
                if (self && self->ItemOf(node) && self->hooks.edit_properties)
                    (void)self->hooks.edit_properties(node, true);
            });
        }
    } else if (item && (flags & KT_TREE_FLAG_SHOW_ALL)) {
        setCurrentItem(item);
    }
    emit treeChanged();
}

void CDsView::FillItem(QTreeWidgetItem* item) {
    const KT_DsTreeNode* node = NodeOf(item);
    if (!node) return;
    // The old text decides at the end whether the item has to move. Re-sorting on a change of
    // colour or icon alone would be wasted work.
    const QString before = item->text(0);
    const QString text = ToQString(node->disp_name());
    item->setText(0, text);

    CImageStore::Node look;
    look.type = node->type();
    if (const auto* fvrt = dynamic_cast<const KT_DsTreeNodeFvrt*>(node)) {
        // A favorite takes its look from what it refers to: a running instance when the reference
        // names a valid manager, otherwise the type stored in the reference.
        look.referred_type =
            fvrt->id_ref().valid_man() ? int{KT_DS_NODE_MAN_INST} : int{fvrt->id_ref().type()};
    }
    if (const auto* grp = dynamic_cast<const KT_DsTreeNodeGrp*>(node)) {
        look.group_kind = grp->type_grp();
        look.inside_folder = node->up() && node->up()->type() == KT_DS_NODE_GRP;
    }
    const CImageStore::NodeImages images = NodeIcons(&look);
    const std::vector<QIcon>& icons = CTarvexApp::Get().images.ds_icons();
    // An index outside the icon list, or a negative one, leaves the item's present icon as it is.
    if (images.image >= 0 && static_cast<std::size_t>(images.image) < icons.size()) {
        QIcon icon = icons[static_cast<std::size_t>(images.image)];
        if (images.selected >= 0 && static_cast<std::size_t>(images.selected) < icons.size())
            icon.addPixmap(icons[static_cast<std::size_t>(images.selected)].pixmap(16),
                           QIcon::Selected);
        item->setIcon(0, icon);
    }

    // Temporary data sources in grey, folders dark grey, read-only data sources on the tooltip
    // background.
    const KT_FileManOpts* opts = node->type() != KT_DS_NODE_GRP ? node->opts() : nullptr;
    if (opts && opts->temporary())
        item->setForeground(0, QColor(0xA0, 0xA0, 0xA0));
    else if (node->type() == KT_DS_NODE_GRP)
        item->setForeground(0, QColor(0x60, 0x60, 0x60));
    else
        item->setData(0, Qt::ForegroundRole, QVariant());
    if (node->rdonly() == KT_DS_RDONLY_DS)
        item->setBackground(0, QApplication::palette().color(QPalette::ToolTipBase));
    else
        item->setData(0, Qt::BackgroundRole, QVariant());

    // The name is part of what the user sees as order, so a renamed item is moved to its new row.
    // A fresh item goes from empty to its name and passes here too, normally finding itself
    // already in place.
    if (text != before) PlaceItem(item);
}

int CDsView::SortedRow(QTreeWidgetItem* parent, const KT_DsTreeNode* node,
                       QTreeWidgetItem* skip) const {
    // Counts the siblings that sort before the node or equal to it, so a node lands after its
    // equals. `skip` is left out, which makes the result the row to use once that item has been
    // taken out: with A, C and the item renamed from Z to B, only A counts and the row is 1.
    int row = 0;
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* sibling = parent->child(i);
        if (sibling == skip) continue;
        const KT_DsTreeNode* other = NodeOf(sibling);
        if (other && CompareDsNodes(*other, *node) <= 0) ++row;
    }
    return row;
}

void CDsView::PlaceItem(QTreeWidgetItem* item) {
    QTreeWidgetItem* parent = item->parent() ? item->parent() : invisibleRootItem();
    const KT_DsTreeNode* node = NodeOf(item);
    const int row = SortedRow(parent, node, item);
    const int now = parent->indexOfChild(item);
    if (row == now) return;
    // Taking an item out of the widget loses the expansion of its subtree and its place as current
    // item, so these are noted first and restored after the insertion.
    std::vector<QTreeWidgetItem*> expanded;
    ds_tree_view::CollectExpanded(item, expanded);
    const bool open = item->isExpanded();
    const bool current = currentItem() == item;
    QTreeWidgetItem* taken = parent->takeChild(now);
    parent->insertChild(row, taken);
    taken->setExpanded(open);
    // The pointers stay valid because the subtree is moved, not rebuilt. Expansion is set after
    // insertion, as it is the view that keeps it.
    for (QTreeWidgetItem* e : expanded) e->setExpanded(true);
    if (current) setCurrentItem(taken);
}

// ---- operations of the main frame

QTreeWidgetItem* CDsView::FolderItem(QTreeWidgetItem* item) const {
    // The item itself counts, so a selected folder is its own answer, while a data source gives
    // the nearest folder above it.
    for (; item; item = item->parent())
        if (const KT_DsTreeNode* node = NodeOf(item); node && node->type() == KT_DS_NODE_GRP)
            return item;
    return nullptr;
}

bool CDsView::CreateNode(const KT_DsTreeNode& templ) {
    if (!facade_) return false;
    QTreeWidgetItem* folder = FolderItem(currentItem());
    if (!folder) return false;
    KT_DsTreeNode* added = facade_->tree().create(NodeOf(folder), &templ, 0, false);
    if (!added) return false;
    // OnNodeNtf must have inserted the item while create() ran, because renaming starts on it at
    // once. Without an item the result is false even though the tree returned a node.
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; i < folder->childCount() && !item; ++i)
        if (NodeOf(folder->child(i)) == added) item = folder->child(i);
    if (!item) return false;
    scrollToItem(item);
    setCurrentItem(item);
    editItem(item, 0);
    return true;
}

bool CDsView::OpenItem(QTreeWidgetItem* item, bool reuse) {
    KT_DsTreeNode* node = NodeOf(item);
    if (!node || !facade_) return false;
    // A favorite is only a reference; the node it stands for is opened, and a reference that no
    // longer resolves makes the call fail.
    if (const auto* fvrt = dynamic_cast<const KT_DsTreeNodeFvrt*>(node))
        node = facade_->tree().find(fvrt->id_ref());
    if (!node) return false;
    // Hidden windows are searched for among a data source's running instances, so folders and the
    // instances themselves are opened directly.
    const bool can_reuse =
        reuse && node->type() != KT_DS_NODE_GRP && node->type() != KT_DS_NODE_MAN_INST;
    return hooks.open_browse && hooks.open_browse(node, can_reuse);
}

void CDsView::SelectNode(const KT_FileManId& id) {
    // An id that is not in the tree leaves the selection unchanged.
    if (QTreeWidgetItem* item = ds_tree_view::FindBelow(topLevelItem(0), id)) {
        setCurrentItem(item);
        scrollToItem(item);
    }
}

bool CDsView::IsSelInGroup(KT_DS_NODE_TYPE kind) const {
    const auto* grp = dynamic_cast<const KT_DsTreeNodeGrp*>(NodeOf(FolderItem(currentItem())));
    return grp && grp->type_grp() == kind;
}

bool CDsView::IsEditingLabel() const {
    // editing_ alone is not enough: on a click Qt reports the edit as started but opens the editor
    // after a delay. The view's state tells whether it is really open.
    return editing_ && state() == QAbstractItemView::EditingState;
}

bool CDsView::EditLabel() {
    QTreeWidgetItem* item = currentItem();
    if (!item) return false;
    editItem(item, 0);
    return IsEditingLabel();
}

void CDsView::ApplyLayout(const KT_PaneLayout& layout) {
    QPalette colours = palette();
    colours.setColor(QPalette::Base, ds_tree_view::FromBgr(layout.clr_bckg()));
    colours.setColor(QPalette::Text, ds_tree_view::FromBgr(layout.clr_txt()));
    setPalette(colours);
    (void)SetBackground(ToQString(layout.path_bckg_img(true)));
    viewport()->update();
}

// ---- the saved state

namespace {

// Each mode has its own registry value, chosen by the tree's current mode. Saving after the mode
// has changed would overwrite the other mode's state.
std::string_view StateValue(bool favorites) {
    return favorites ? DsTreeState::kValueFavorite : DsTreeState::kValueAll;
}

}  // namespace

void CDsView::SaveTreeState() {
    if (!facade_) return;
    // The state is not what creates the profile key: where the key does not exist yet, nothing is
    // written.
    if (!platform::Registry::key_exists(platform::Hive::CurrentUser, kProfileUiKey)) return;
    DsTreeState state;
    if (const KT_DsTreeNode* node = SelectedNode()) state.selected = node->id();
    state.vscroll = verticalScrollBar()->value();
    state.hscroll = horizontalScrollBar()->value();
    ds_tree_view::PreOrderExpanded(topLevelItem(0), state.expanded);
    const std::optional<std::string> bytes = state.Encode();
    if (!bytes) return;
    (void)platform::Registry::write(platform::Hive::CurrentUser, kProfileUiKey,
                                    StateValue(facade_->tree().fvrts()),
                                    platform::RegValue::binary(*bytes));
}

bool CDsView::LoadTreeState() {
    if (!facade_) return false;
    const std::optional<platform::RegValue> value = platform::Registry::read(
        platform::Hive::CurrentUser, kProfileUiKey, StateValue(facade_->tree().fvrts()));
    // A missing value, one of another type or one that does not decode gives false with the tree
    // untouched; RestoreTreeState then falls back to expanding the top level.
    if (!value || value->type != platform::RegType::Binary) return false;
    const std::optional<DsTreeState> state = DsTreeState::Decode(value->data);
    if (!state) return false;
    for (const KT_FileManId& id : state->expanded)
        if (QTreeWidgetItem* item = ds_tree_view::FindBelow(topLevelItem(0), id))
            item->setExpanded(true);
    if (QTreeWidgetItem* item = ds_tree_view::FindBelow(topLevelItem(0), state->selected))
        setCurrentItem(item);
    // The scroll ranges are known once the items are laid out (at the latest when the window
    // is first shown); the positions are set again then when they did not take yet.
    executeDelayedItemsLayout();
    const auto scroll = [this](std::int32_t v, std::int32_t h) {
        verticalScrollBar()->setValue(v);
        horizontalScrollBar()->setValue(h);
    };
    scroll(state->vscroll, state->hscroll);
    if (verticalScrollBar()->value() != state->vscroll ||
        horizontalScrollBar()->value() != state->hscroll) {
        QPointer<CDsView> self(this);
        // The positions are copied into the timer's function because `state` ends with this call.
        QTimer::singleShot(0, this, [self, scroll, v = state->vscroll, h = state->hscroll] {
            if (self) scroll(v, h);
        });
    }
    return true;
}

// ---- names

bool CDsView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // A trigger the view does not react to goes straight to the base class, without asking the
    // tree about the node. Explicit calls of editItem arrive as AllEditTriggers and do take the
    // checks below.
    if (trigger != QAbstractItemView::AllEditTriggers &&
        trigger != QAbstractItemView::NoEditTriggers && !(editTriggers() & trigger))
        return CTreeViewEx::edit(index, trigger, event);
    QTreeWidgetItem* item = itemFromIndex(index);
    const KT_DsTreeNode* node = NodeOf(item);
    if (!node || !facade_) return false;
    if (facade_->tree().rdonly(node->id(), KT_DS_RDONLY_NO) != KT_DS_RDONLY_NO) return false;
    const bool started = CTreeViewEx::edit(index, trigger, event);
    // Remembered for closeEditor, which is given the editor widget but not the item it belongs to.
    if (started) editing_ = item;
    return started;
}

void CDsView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    const auto* line = qobject_cast<QLineEdit*>(editor);
    // The text must be read before the base class closes the editor and disposes of it; the
    // delegate deliberately writes nothing to the item.
    const QString text = line ? line->text() : QString();
    // This is the hint Qt's delegate sends when Escape ends the edit.
    const bool escaped = hint == QAbstractItemDelegate::RevertModelCache;
    QTreeWidgetItem* item = editing_;
    // Cleared before the base call, so that a nested closeEditor during closing cannot end the
    // same edit twice.
    editing_ = nullptr;
    CTreeViewEx::closeEditor(editor, hint);
    if (item) EndLabelEdit(item, text, escaped);
}

void CDsView::EndLabelEdit(QTreeWidgetItem* item, const QString& text, bool escaped) {
    KT_DsTreeNode* node = NodeOf(item);
    if (!node || !facade_) return;
    const KT_String name = ToKtString(text).trim();
    // An empty stored name marks a node that has not been named yet, as opposed to a rename of an
    // existing one.
    const bool unnamed = node->name().empty();
    bool ok = true;
    if (name.empty() && unnamed) {
        // Escape on an unnamed node with nothing typed withdraws the node. Without Escape, an
        // unchanged copy is submitted and the tree decides whether the node may stay without a
        // name.
        if (escaped) {
            ok = facade_->remove_ds(node);
            if (ok) return;
        } else {
            std::unique_ptr<KT_DsTreeNode> copy = facade_->tree().clone(node, false);
            ok = copy && facade_->update_ds(node, copy.get(), 0, nullptr);
        }
    } else {
        if (escaped) return;
        // The change is made on a copy and offered to the facade, so a refused name leaves the
        // node as it was.
        std::unique_ptr<KT_DsTreeNode> copy = facade_->tree().clone(node, false);
        if (copy) {
            copy->set_name(name);
            // Flag 1 goes with the first name of a data source only: naming a new one "Office"
            // passes 1, renaming it later or naming a folder passes 0.
            const std::uint8_t flags = unnamed && node->type() != KT_DS_NODE_GRP ? 1 : 0;
            ok = facade_->update_ds(node, copy.get(), flags, nullptr);
        } else {
            ok = false;
        }
    }
    if (!ok) RestartLabelEdit(node);
}

void CDsView::RestartLabelEdit(const KT_DsTreeNode* node) {
    QPointer<CDsView> self(this);
    // This is reached from inside closeEditor, so the new editor waits until that call has
    // returned. ItemOf checks that the node is still shown.
    QTimer::singleShot(0, this, [self, node] {
        if (!self) return;
        if (QTreeWidgetItem* item = self->ItemOf(node)) {
            self->setCurrentItem(item);
            self->editItem(item, 0);
        }
    });
}

// ---- keys, mouse, focus, tooltips

int CDsView::DoubleClickMode() const {
    // Read at each double click, so a changed setting works without reopening the view.
    const std::optional<platform::RegValue> value =
        platform::Registry::read(platform::Hive::CurrentUser, kProfileUiKey, "DsDblclckNew");
    const std::optional<std::uint32_t> mode = value ? value->as_dword() : std::nullopt;
    return static_cast<int>(mode.value_or(ds_tree_view::kDefaultDblClick));
}

void CDsView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    const KT_DsTreeNode* node = NodeOf(item);
    if (!node || event->button() != Qt::LeftButton) {
        CTreeViewEx::mouseDoubleClickEvent(event);
        return;
    }
    const int mode = DoubleClickMode();
    // In mode 0 whatever has children toggles, even a data source with running instances; in the
    // other modes folders toggle, empty ones included, and that same data source is opened.
    const bool toggles = mode == 0 ? item->childCount() > 0 : node->type() == KT_DS_NODE_GRP;
    if (toggles) {
        CTreeViewEx::mouseDoubleClickEvent(event);
        return;
    }
    // The base class is bypassed here, as it would expand or collapse the item in addition to
    // opening it. Modes 0 and 2 allow a hidden window to be reused.
    event->accept();
    (void)OpenItem(item, mode == 0 || mode == 2);
}

void CDsView::keyPressEvent(QKeyEvent* event) {
    // While a name is being edited, Enter and Delete belong to the editor and must not open or
    // delete the node.
    if (state() != QAbstractItemView::EditingState) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            if (QTreeWidgetItem* item = currentItem()) {
                const KT_DsTreeNode* node = NodeOf(item);
                if (node && node->type() == KT_DS_NODE_GRP)
                    item->setExpanded(!item->isExpanded());
                else if (node && hooks.send_command)
                    hooks.send_command(kCmdBrowse);
            }
            // Taken even when there is no current item, so the key does not travel on to a parent
            // widget.
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Delete) {
            if (hooks.send_command) hooks.send_command(kCmdDelete);
            event->accept();
            return;
        }
    }
    CTreeViewEx::keyPressEvent(event);
}

void CDsView::contextMenuEvent(QContextMenuEvent* event) {
    // The item under the mouse becomes current before the menu is requested, so the menu's
    // commands act on what was clicked. A click on empty space keeps the selection.
    if (QTreeWidgetItem* item = itemAt(event->pos())) setCurrentItem(item);
    QMenu* menu =
        hooks.context_menu && facade_ ? hooks.context_menu(facade_->tree().fvrts()) : nullptr;
    if (menu) menu->exec(event->globalPos());
    event->accept();
}

void CDsView::focusInEvent(QFocusEvent* event) {
    CTreeViewEx::focusInEvent(event);
    // Gives keyboard users a starting point when the view gets the focus with nothing current.
    if (!currentItem() && topLevelItemCount() > 0) setCurrentItem(topLevelItem(0));
}

bool CDsView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const KT_DsTreeNode* node = NodeOf(itemAt(help->pos()));
        const QString tip = node ? ToQString(node->info()) : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    return CTreeViewEx::viewportEvent(event);
}

// ---- drag and drop

QMimeData* CDsView::DragData(QTreeWidgetItem* item) const {
    if (!NodeOf(item)) return nullptr;
    auto* data = new QMimeData();
    // The item's address and the view's: meaningful only here, checked against the items on
    // every use and never followed otherwise.
    const quint64 words[2] = {reinterpret_cast<quintptr>(this), reinterpret_cast<quintptr>(item)};
    data->setData(QString::fromLatin1(kDragMime),
                  QByteArray(reinterpret_cast<const char*>(words), sizeof words));
    return data;
}

QTreeWidgetItem* CDsView::DraggedItem(const QMimeData* data) const {
    if (!data) return nullptr;
    const QByteArray bytes = data->data(QString::fromLatin1(kDragMime));
    quint64 words[2] = {0, 0};
    if (bytes.size() != static_cast<qsizetype>(sizeof words)) return nullptr;
    std::copy_n(bytes.constData(), sizeof words, reinterpret_cast<char*>(words));
    if (words[0] != reinterpret_cast<quintptr>(this)) return nullptr;
    // The item may have been removed while the drag was running, so its address is looked for
    // among the present items rather than converted to a pointer.
    for (QTreeWidgetItemIterator it(const_cast<CDsView*>(this)); *it; ++it)
        if (reinterpret_cast<quintptr>(*it) == words[1]) return *it;
    return nullptr;
}

bool CDsView::CanDrop(const QMimeData* data, QTreeWidgetItem* over) const {
    QTreeWidgetItem* dragged = DraggedItem(data);
    QTreeWidgetItem* folder = FolderItem(over);
    if (!dragged || !folder || !facade_) return false;
    // The last argument makes this a trial: the same call with false in Drop performs the move. It
    // runs for each mouse movement of a drag, so it must not change the tree.
    return facade_->tree().move(NodeOf(dragged), NodeOf(folder), true);
}

bool CDsView::Drop(const QMimeData* data, QTreeWidgetItem* over) {
    if (!CanDrop(data, over)) return false;
    // Over a data source the drop goes into the folder that contains it. The item itself moves
    // when the tree's notifications arrive.
    return facade_->tree().move(NodeOf(DraggedItem(data)), NodeOf(FolderItem(over)), false);
}

void CDsView::SetDropHighlight(QTreeWidgetItem* item) {
    // Drag moves arrive constantly, mostly over the same item; returning here avoids needless
    // repainting.
    if (drop_highlight_ == item) return;
    if (drop_highlight_) drop_highlight_->setData(0, Qt::BackgroundRole, QVariant());
    drop_highlight_ = item;
    if (item) item->setBackground(0, palette().color(QPalette::Highlight).lighter(160));
}

void CDsView::startDrag(Qt::DropActions) {
    // Replaces Qt's own drag, which would remove the source row after a move. Here the rows are
    // left to the tree's notifications. The QDrag takes ownership of the data.
    QMimeData* data = DragData(currentItem());
    if (!data) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    (void)drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
}

void CDsView::dragEnterEvent(QDragEnterEvent* event) {
    // Any drag that began in this view is accepted on entry, because after a refusal Qt would send
    // no move events. Whether a given place allows the drop is decided in dragMoveEvent.
    if (DraggedItem(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CDsView::dragMoveEvent(QDragMoveEvent* event) {
    QTreeWidgetItem* over = itemAt(event->position().toPoint());
    SetDropHighlight(over);
    if (CanDrop(event->mimeData(), over)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CDsView::dragLeaveEvent(QDragLeaveEvent* event) {
    SetDropHighlight(nullptr);
    event->accept();
}

void CDsView::dropEvent(QDropEvent* event) {
    QTreeWidgetItem* over = itemAt(event->position().toPoint());
    // The mark is taken off before the tree changes, while the marked item certainly still exists.
    SetDropHighlight(nullptr);
    if (Drop(event->mimeData(), over)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// ---- the frame

CDsFrm::CDsFrm(QWidget* parent)
    : QWidget(parent),
      view_(new CDsView(this)),
      tabs_(new CSheetCtrl(Qt::white, true, this)),
      top_(new CEmptyWnd(this)),
      bottom_(new CEmptyWnd(this)),
      bars_(new CFrameBars(this)) {
    setObjectName(QStringLiteral("dsFrm"));
    tabs_->AddSheet(QStringLiteral("All"), kTabAll, true);
    tabs_->AddSheet(QStringLiteral("Favorites"), kTabFavorites, true);
    // Laying out can itself change the scroll bars and so call back here; the flag stops that from
    // recursing.
    bars_->Attach(view_, [this] {
        if (!laying_out_) RecalcLayout();
    });
    connect(view_, &CTreeViewEx::geometriesUpdated, bars_, &CFrameBars::FollowView);
    setFocusProxy(view_);
    connect(tabs_, &CSheetCtrl::sheetClicked, this,
            [this](int id) { SwitchMode(id == kTabFavorites); });
    connect(view_, &CDsView::favoritesChanged, this, &CDsFrm::UpdateTabs);
    tabs_->set_active_id(kTabAll);
}

CDsFrm::~CDsFrm() {
    // The view is detached here, while its widgets still exist, so that its tree state can be
    // saved.
    bars_->Detach();
    view_->Detach();
}

void CDsFrm::RecalcLayout() {
    if (laying_out_) return;
    laying_out_ = true;
    bars_->LayOut(true, [this](bool h, bool v) {
        const int extent = bars_->Extent();
        const int w = width() - (v ? extent : 0);
        // The bottom row is reserved even without a horizontal scroll bar, since the tabs share
        // it; the width shrinks only for a visible vertical bar. With 200 by 400 pixels, an extent
        // of 16 and a vertical bar, w is 184 and line is 384, and the two fillers come off that
        // height.
        const int line = height() - extent;
        top_->setGeometry(0, 0, w, kTopFiller);
        view_->setGeometry(0, kTopFiller, w, std::max(0, line - kTopFiller - kBottomFiller));
        bottom_->setGeometry(0, line - kBottomFiller, w, kBottomFiller);
        bars_->Place(*tabs_, tabs_->GetTotalWidth(), h, v);
    });
    laying_out_ = false;
}

void CDsFrm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    RecalcLayout();
}

void CDsFrm::RegisterPane() {
    // A function-local static runs its initializer once, so repeated calls register the pane a
    // single time.
    static const bool registered = [] {
        PaneFactory::Register(QStringLiteral("tarvex::CDsFrm"),
                              [] { return static_cast<QWidget*>(new CDsFrm()); });
        return true;
    }();
    (void)registered;
}

void CDsFrm::SwitchMode(bool favorites) {
    KT_Tvx* facade = view_->facade();
    if (!facade) return;
    if (facade->tree().fvrts() != favorites) {
        // The order matters: the state is saved under the old mode's value, then the tree changes
        // mode and its items, then the new mode's state is applied to them.
        view_->SaveTreeState();
        facade->tree().set_fvrts(favorites);
        (void)view_->LoadTreeState();
    }
    // Also runs when the mode did not change, which sets the active tab to what the tree really
    // shows.
    UpdateTabs();
}

void CDsFrm::Attach(KT_Tvx& facade) {
    view_->Attach(facade);
    // A mode read before there was a facade is applied now, ahead of LoadTreeState, which picks
    // its registry value by the tree's mode.
    if (pending_favorites_) {
        const bool favorites = *pending_favorites_;
        pending_favorites_.reset();
        facade.tree().set_fvrts(favorites);
    }
    (void)view_->LoadTreeState();
    UpdateTabs();
}

void CDsFrm::RestoreTreeState() {
    if (view_->LoadTreeState()) return;
    for (int i = 0; i < view_->topLevelItemCount(); ++i) view_->topLevelItem(i)->setExpanded(true);
}

void CDsFrm::UpdateTabs() {
    KT_Tvx* facade = view_->facade();
    // The active tab is derived from the tree rather than from the click, so a mode changed
    // elsewhere shows up too. Without a facade it is the tab for all data sources.
    tabs_->set_active_id(facade && facade->tree().fvrts() ? kTabFavorites : kTabAll);
    tabs_->update();
    RecalcLayout();
}

void CDsFrm::ApplyLayout(const KT_PaneLayout& layout) {
    view_->ApplyLayout(layout);
    const QColor ground = ds_tree_view::FromBgr(layout.clr_bckg());
    CFrameBars::SetGround(*top_, ground);
    CFrameBars::SetGround(*bottom_, ground);
    tabs_->SetGround(ground);
}

void CDsFrm::SavePaneState(KT_Stream& stream) const {
    // The pane's state is one byte: 1 for favorites, 0 for all data sources or when no facade is
    // attached.
    KT_Tvx* facade = view_->facade();
    (void)stream.write_le(static_cast<std::uint8_t>(facade && facade->tree().fvrts() ? 1 : 0));
}

void CDsFrm::LoadPaneState(KT_Stream& stream) {
    std::uint8_t mode = 0;
    // A stream that ends too early leaves the present mode alone.
    if (!stream.read_le(mode)) return;
    // Panes may be restored before they are attached; the mode then waits in pending_favorites_
    // for Attach. Any value other than 0 means favorites.
    if (view_->facade())
        SwitchMode(mode != 0);
    else
        pending_favorites_ = mode != 0;
}

}  // namespace tarvex

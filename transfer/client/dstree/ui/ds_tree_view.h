// The data-source window: the main window's pane that shows the library's data-source tree
// (folders, data sources, running file managers below their data source, favourites) in two
// modes, All and Favorites, chosen by the tab strip at its bottom edge.
//
// The view owns no tree data: each item stands for a node of the library's tree (kept in the
// item's data) and the view follows that tree only through the tree's change notifications,
// which its receiver CDsViewNtf takes. The view is the tree's single receiver while it is
// attached. Commands (browse, new, rename, delete, properties, favourites) are the main frame's;
// it calls the operations below. The property sheet and the browse window are reached through
// DsViewHooks, so the window does not depend on them.
#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/kt_ds_id.h"
#include "core/kt_string.h"
#include "facade/kt_view_ds.h"
#include "transfer/client/panes/ui/pane_frame.h"
#include "transfer/client/shell/command_ids.h"
#include "transfer/client/widgets/tree_view_ex.h"

class KT_PaneLayout;
class KT_Tvx;
class QMenu;
class QMimeData;

namespace tarvex {

class CEmptyWnd;
class CFrameBars;
class CSheetCtrl;

// What the data-source window asks of the rest of the client. The view starts with the
// application's browse window (OpenBrowseWindow), property sheet (EditDsProperties) and document
// notices for the open sheet; the others are the main frame's. An empty hook does nothing (and
// counts as failed where it returns a result).
struct DsViewHooks {
    // Opens the property sheet of the node; `is_new` for a data source just created.
    std::function<bool(KT_DsTreeNode* node, bool is_new)> edit_properties;
    // Opens the data source in a browse window; `reuse` lets a hidden one of it be shown again.
    std::function<bool(KT_DsTreeNode* node, bool reuse)> open_browse;
    // A command of the main frame: Browse (Enter) and Delete (the Delete key).
    std::function<void(int command)> send_command;
    // The context menu of the mode (favourites or all), run at the cursor; null shows none.
    std::function<QMenu*(bool favorites)> context_menu;
    // A server document of an open property sheet's data source appeared or went.
    std::function<void(const KT_FileManId& id, const KT_String& doc, bool added)> doc_changed;
};

class CDsView : public CTreeViewEx {
    Q_OBJECT

public:
    // The window's commands the view sends to it.
    static constexpr int kCmdBrowse = main_window::kCmdDsBrowse;
    static constexpr int kCmdDelete = main_window::kCmdDsDelete;
    // The MIME type of a dragged node; meaningful only inside the view that made it.
    static constexpr const char* kDragMime = "application/x-tarvex-ds-node";

    explicit CDsView(QWidget* parent = nullptr);
    ~CDsView() override;

    // Becomes the receiver of the facade's tree and fills itself from it (the tree announces
    // every visible node); Detach saves the state and unregisters.
    void Attach(KT_Tvx& facade);
    void Detach();
    [[nodiscard]] KT_Tvx* facade() const { return facade_; }

    // Creates a node from the template in the folder of the selection, shows it and starts
    // editing its name. False without a folder, when creation fails or no item appears.
    bool CreateNode(const KT_DsTreeNode& templ);
    // Opens the item's node (a favourite's target) in a browse window.
    bool OpenItem(QTreeWidgetItem* item, bool reuse);
    // Selects the item of the node with this id (searched below the first root item).
    void SelectNode(const KT_FileManId& id);
    // Whether the nearest folder at or above the selection has this group kind.
    [[nodiscard]] bool IsSelInGroup(KT_DS_NODE_TYPE kind) const;
    // The state of the current mode in the registry store: written only when the UI key exists;
    // a missing or damaged value is ignored (false).
    void SaveTreeState();
    bool LoadTreeState();
    [[nodiscard]] bool IsEditingLabel() const;
    // Starts editing the selected item's name (the Rename command).
    bool EditLabel();
    // Colours and background picture of the layout.
    void ApplyLayout(const KT_PaneLayout& layout);

    // The node an item stands for, and the item of a node (null when not shown).
    [[nodiscard]] static KT_DsTreeNode* NodeOf(const QTreeWidgetItem* item);
    [[nodiscard]] QTreeWidgetItem* ItemOf(const KT_DsTreeNode* node) const;
    [[nodiscard]] KT_DsTreeNode* SelectedNode() const;

    // Drag and drop of nodes: the data of a drag, and whether (and where) it may be dropped on
    // an item: into the folder at or above it, when the tree would allow the move.
    [[nodiscard]] QMimeData* DragData(QTreeWidgetItem* item) const;
    [[nodiscard]] bool CanDrop(const QMimeData* data, QTreeWidgetItem* over) const;
    bool Drop(const QMimeData* data, QTreeWidgetItem* over);

    DsViewHooks hooks;

signals:
    // The tree's mode changed (All or Favorites).
    void favoritesChanged();
    // The tree changed below an item (the frame re-checks its scroll bars).
    void treeChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class CDsViewNtf;
    friend class CDsViewNtf;

    void OnNodeNtf(KT_DsTreeNode* node, KT_TREE_NODE_NTF kind, const KT_DsTreePath& path,
                   std::uint8_t flags);
    void FillItem(QTreeWidgetItem* item);
    // Puts the item among its siblings by CompareDsNodes (its subtree's expansion kept).
    void PlaceItem(QTreeWidgetItem* item);
    int SortedRow(QTreeWidgetItem* parent, const KT_DsTreeNode* node, QTreeWidgetItem* skip) const;
    void EndLabelEdit(QTreeWidgetItem* item, const QString& text, bool escaped);
    void RestartLabelEdit(const KT_DsTreeNode* node);
    [[nodiscard]] QTreeWidgetItem* FolderItem(QTreeWidgetItem* item) const;
    [[nodiscard]] QTreeWidgetItem* DraggedItem(const QMimeData* data) const;
    void SetDropHighlight(QTreeWidgetItem* item);
    [[nodiscard]] int DoubleClickMode() const;

    KT_Tvx* facade_ = nullptr;
    std::unique_ptr<CDsViewNtf> receiver_;
    QTreeWidgetItem* drop_highlight_ = nullptr;
    QTreeWidgetItem* editing_ = nullptr;
};

// The frame of the data-source window: the view between two filler strips (2 pixels above it, 5
// below), and a bottom line with the tab strip "All" / "Favorites" and the frame's own
// horizontal scroll bar right of the tabs; the frame's vertical bar runs down its right edge
// above that line. The view shows no bars of its own; the frame's mirror them (CFrameBars).
// Registered with the pane factory under "tarvex::CDsFrm", the class name main-window layouts
// store; it keeps the tree's mode as its pane state.
class CDsFrm : public QWidget, public PaneState {
    Q_OBJECT

public:
    static constexpr int kTabAll = main_window::kCmdDsAll;
    static constexpr int kTabFavorites = main_window::kCmdDsFavorites;

    explicit CDsFrm(QWidget* parent = nullptr);
    ~CDsFrm() override;
    static void RegisterPane();

    // Attaches the view to the facade's tree (in the mode a loaded layout asked for) and
    // restores the saved state of that mode.
    void Attach(KT_Tvx& facade);
    // Once the data sources are loaded (start-up): the saved state of the current mode, or,
    // without one (the first start), the top level opened.
    void RestoreTreeState();
    [[nodiscard]] CDsView* View() const { return view_; }
    [[nodiscard]] CSheetCtrl* Tabs() const { return tabs_; }
    [[nodiscard]] CFrameBars& bars() const { return *bars_; }
    [[nodiscard]] CEmptyWnd& top_filler() const { return *top_; }
    [[nodiscard]] CEmptyWnd& bottom_filler() const { return *bottom_; }
    static constexpr int kTopFiller = 2;
    static constexpr int kBottomFiller = 5;

    // Switches between All and Favorites: the state of the old mode saved, the tree's mode set,
    // the state of the new one loaded.
    void SwitchMode(bool favorites);
    // Marks the tab of the tree's mode.
    void UpdateTabs();
    void ApplyLayout(const KT_PaneLayout& layout);

    void SavePaneState(KT_Stream& stream) const override;
    void LoadPaneState(KT_Stream& stream) override;

    // Syncs the bars with the view and places the children.
    void RecalcLayout();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CDsView* view_;
    CSheetCtrl* tabs_;
    CEmptyWnd* top_;
    CEmptyWnd* bottom_;
    CFrameBars* bars_;
    bool laying_out_ = false;
    // The mode read with a layout before the view was attached.
    std::optional<bool> pending_favorites_;
};

}  // namespace tarvex

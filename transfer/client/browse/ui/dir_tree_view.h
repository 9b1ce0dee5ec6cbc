// CFileTreeView: the folder tree of a browse side. It mirrors the side's cached tree, one item
// per cached entry: folders only while the side also shows a list, folders and files when it does
// not. Selecting a folder makes it the side's current folder (and, by "AutoExpandTree", opens it
// once its listing arrives); expanding a folder that was never listed asks for its listing. The
// file view operations act on the selected item. Entries of one listing are gathered and inserted
// under their folder in sorted runs.
#pragma once

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QIcon>
#include <QPersistentModelIndex>
#include <QTreeView>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/kt_path.h"
#include "facade/kt_view_files.h"
#include "transfer/client/browse/ui/file_pane.h"

class QTimer;

namespace tarvex {

struct TreeNode {
    const KT_FileTreeItem* item = nullptr;  // null for the hidden root
    TreeNode* parent = nullptr;
    std::vector<std::unique_ptr<TreeNode>> children;  // in name order
    QString text;
    QIcon icon;
    bool button = false;  // a folder that holds entries before they are known
};

class DirTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit DirTreeModel(QObject* parent = nullptr);
    [[nodiscard]] QModelIndex index(int row, int column,
                                    const QModelIndex& parent = {}) const override;
    [[nodiscard]] QModelIndex parent(const QModelIndex& child) const override;
    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] bool hasChildren(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The colour a node's entry is written in (the side's colour rule); unset: the palette's.
    std::function<QVariant(const KT_FileTreeItem* item)> foreground;
    [[nodiscard]] TreeNode& root() { return root_; }
    [[nodiscard]] TreeNode* NodeOf(const QModelIndex& index) const;
    [[nodiscard]] QModelIndex IndexOf(const TreeNode* node) const;
    // Inserts nodes (sorted in name order) under the parent, in runs.
    void Merge(TreeNode* parent, std::vector<std::unique_ptr<TreeNode>> sorted);
    void Remove(TreeNode* node);
    void RemoveChildren(TreeNode* parent);
    void Changed(TreeNode* node);
    // The child of the item (by identity), or null.
    [[nodiscard]] TreeNode* ChildOf(const TreeNode* parent, const KT_FileTreeItem* item) const;

    std::function<void(TreeNode* node, const QString& text)> on_edit;
    std::function<bool(const TreeNode* node)> can_edit;
    // The info tip of a node's entry; unset: none.
    std::function<QVariant(const KT_FileTreeItem* item)> tip;

private:
    void Forget(const TreeNode& node);

    TreeNode root_;
    // Every node by its entry.
    std::unordered_map<const KT_FileTreeItem*, TreeNode*> nodes_;
};

class CFileTreeView : public CFilePane {
    Q_OBJECT

public:
    // A drag resting on a closed folder for this long opens it.
    static constexpr int kExpandAfterMs = 750;

    explicit CFileTreeView(QWidget* parent = nullptr);
    ~CFileTreeView() override;

    [[nodiscard]] DirTreeModel& tree_model() const { return *model_; }
    // The node of a path (names from the top-level item), or null.
    [[nodiscard]] TreeNode* FindNode(const KT_PathDef& path);
    [[nodiscard]] KT_PathDef PathOf(const TreeNode* node) const;
    [[nodiscard]] TreeNode* SelectedNode();
    // Selects the node; with `suppress` the side's folder does not follow.
    void SelectNode(TreeNode* node, bool suppress);
    void Flush();
    void EndEdit(TreeNode* node, const QString& text);
    [[nodiscard]] bool Editing() const { return state() == QAbstractItemView::EditingState; }

    // ---- CFileView
    void Detach(bool files_in_tree) override;
    void NewDirectory(const KT_FileReqTransParamsMkdir& params) override;
    void Rename() override;
    void MarkCompare(bool source) override;
    void ConvertNames() override;
    void Delete(bool extended) override;
    void FileOp(KT_FILEOP op, bool extended, bool choose_program) override;
    void SyncState() override;
    void OnTreeMsg(const KT_MsgTreeNtf& msg) override;
    void OnTreeNode(const KT_FileTreeItem* item, KT_TREE_ITEM_NTF kind, const KT_PathDef& dir,
                    std::uint32_t requester) override;
    [[nodiscard]] bool GetSelection(std::uint8_t excluded_flags, CFileSel* selection) override;
    [[nodiscard]] bool CanNewDirectory() override;
    [[nodiscard]] bool CanRename() override;
    [[nodiscard]] bool HasPath(bool target) override;
    [[nodiscard]] bool GetSelNames(KT_PathDef& dir, KTTL::KT_ListVal<KT_String>& names,
                                   bool& has_dir) override;
    [[nodiscard]] KT_PathDef GetTargetDir() override;

protected:
    [[nodiscard]] KT_PathDef DropDirAt(const QPoint& pos) override;
    void OnDragOver(const QPoint& pos) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    [[nodiscard]] std::unique_ptr<TreeNode> MakeNode(const KT_FileTreeItem* item) const;
    [[nodiscard]] bool Shows(const KT_FileTreeItem* item) const;
    void Populate();
    void Rebuild();
    void OnExpanded(const QModelIndex& index);
    void OnActivated(const QModelIndex& index);
    void RemoveTemp();
    void ExpandTarget(const TreeNode* parent);
    [[nodiscard]] bool CanNewDirectoryNow(const TreeNode* node);
    [[nodiscard]] bool CanRenameNow(const TreeNode* node);
    // The selected node with its parent path; false without one.
    [[nodiscard]] bool Selected(TreeNode*& node, KT_PathDef& parent_path);

    QPersistentModelIndex drag_item_;  // the folder a drag rests on
    QElapsedTimer drag_rest_;
    std::uint32_t layout_text_ = 0;  // the side's "TREE_" text colour
    DirTreeModel* model_;
    QTimer* flush_;
    std::vector<std::pair<const KT_FileTreeItem*, KT_PathDef>> pending_;
    QPersistentModelIndex expand_target_;
    std::unique_ptr<KT_FileTreeItem> temp_;
    bool first_expansion_ = false;
    bool suppress_ = false;
    bool populated_ = false;
    bool built_with_files_ = false;
};

}  // namespace tarvex

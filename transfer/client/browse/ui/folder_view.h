// The file panes of a side until the full list and tree panes exist: a read-only view of the
// entries of the side's current folder, read from the cached tree through a model. The list pane
// shows folders and files, the tree pane folders (and files while the side has no list). Each
// re-reads the folder, batched, whenever the cached tree tells of a change; a double click on a
// folder (or "..") enters it.
#pragma once

#include <QAbstractTableModel>
#include <QTreeView>

#include <cstdint>
#include <vector>

#include "core/kt_path.h"
#include "core/kt_string.h"
#include "transfer/client/browse/ui/file_view.h"

class QTimer;

namespace tarvex {

// One entry as the model shows it: copied from the cached tree, so the tree may change freely.
struct FolderRow {
    KT_String name;  // as the server names it
    QString shown;   // the side's display name, inert
    bool dir = false;
    bool parent = false;  // ".."
    QString size;
    QString time;
    QString permissions;
    std::uint8_t flags = 0;
};

class FolderModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column : int { kName, kSize, kTime, kPermissions, kColumns };

    using QAbstractTableModel::QAbstractTableModel;
    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    // Replaces every row at once.
    void SetRows(std::vector<FolderRow> rows);
    [[nodiscard]] const std::vector<FolderRow>& rows() const { return rows_; }

private:
    std::vector<FolderRow> rows_;
};

class CFolderView : public QTreeView, public CFileView {
    Q_OBJECT

public:
    // Changes of the cached tree are gathered this long before the folder is read again.
    static constexpr int kBatchMs = 50;

    explicit CFolderView(bool list, QWidget* parent = nullptr);
    ~CFolderView() override;

    static void RegisterPanes();

    [[nodiscard]] FolderModel& model_rows() const { return *model_; }
    [[nodiscard]] const KT_PathDef& shown_path() const { return shown_; }

    void SyncState() override;
    // The server's home folder is known: the side starts there.
    void OnTreeMsg(const KT_MsgTreeNtf& msg) override;
    void OnTreeNode(const KT_FileTreeItem* item, KT_TREE_ITEM_NTF kind, const KT_PathDef& dir,
                    std::uint32_t requester) override;
    [[nodiscard]] bool GetSelection(std::uint8_t excluded_flags, CFileSel* selection) override;
    [[nodiscard]] bool HasPath(bool target) override;
    [[nodiscard]] bool GetSelNames(KT_PathDef& dir, KTTL::KT_ListVal<KT_String>& names,
                                   bool& has_dir) override;
    [[nodiscard]] KT_PathDef GetTargetDir() override;
    void ClipCopy(bool cut, bool extended) override;
    void ClipPaste(bool extended) override;
    // The list shows its rows in detail; the tree lists nothing to select from.
    [[nodiscard]] int ItemCount() override;
    [[nodiscard]] ListStyle GetListStyle() override;
    void SelectEntries(bool invert) override;

    // Enters the folder of a row ("..": the parent).
    void EnterRow(int row);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Drags carry the selection through the clipboard exchange; drops ask it for the effect.
    void startDrag(Qt::DropActions supported) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void Reload();
    void ScheduleReload();
    [[nodiscard]] bool ShowsFiles() const;

    bool list_;
    FolderModel* model_;
    QTimer* batch_;
    KT_PathDef shown_;
};

// The list pane of a side.
class CFileListView : public CFolderView {
    Q_OBJECT

public:
    explicit CFileListView(QWidget* parent = nullptr) : CFolderView(true, parent) {}
    ~CFileListView() override;
};

// The folder tree pane of a side.
class CFileTreeView : public CFolderView {
    Q_OBJECT

public:
    explicit CFileTreeView(QWidget* parent = nullptr) : CFolderView(false, parent) {}
};

}  // namespace tarvex

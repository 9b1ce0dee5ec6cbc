// CFileListView: the file list of a browse side. It mirrors the entries of the side's current
// folder in the cached tree, one row per entry, in the columns the user chose, ordered by a
// clicked column. Rows follow the tree's notes: a listing's entries are gathered and inserted in
// sorted runs (a folder of 10^5 entries costs one sort), removals and changes find their row by
// the order. Renaming in place, new folders, delete, file operations, compare marks and name
// conversions turn into the side's requests.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QTreeView>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "core/kt_path.h"
#include "facade/kt_view_files.h"
#include "transfer/client/browse/file_list_rules.h"
#include "transfer/client/browse/ui/file_pane.h"
#include "transfer/client/panes/ui/pane_frame.h"

class QTimer;

namespace tarvex {

class EntryMarkDelegate;
class FileIconView;

// The desktop's type name and icon of an entry, by its name alone (no file is touched); kept per
// extension.
struct EntryLook {
    QString type;
    QIcon icon;
};
[[nodiscard]] const EntryLook& LookOf(const KT_FileData& entry);
// The same, except that a local file whose name ends in a rotation's number and tells no type
// otherwise ("messages.1") is judged by its first bytes (a plain text log is a text file, a
// gzip-compressed one an archive); an empty local_path (a remote file) or an unreadable file
// keeps the judgement by name.
[[nodiscard]] const EntryLook& LookOf(const KT_FileData& entry, const QString& local_path);

// Two paths name the same folder of a cached tree (the prefix mark of the first name aside).
[[nodiscard]] bool SamePath(const KT_PathDef& a, const KT_PathDef& b, bool case_sensitive);

// One row: the entry (owned by the cached tree, or by the list for a folder being named) and its
// texts, made once when the row is filled.
struct ListRow {
    const KT_FileTreeItem* item = nullptr;
    std::array<QString, file_list::kColumnCount> texts;
    QIcon icon;
    bool cut = false;
};

class FileListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;
    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    [[nodiscard]] const std::vector<ListRow>& rows() const { return rows_; }
    [[nodiscard]] const std::vector<int>& columns() const { return columns_; }
    // The displayed column ids, left to right (ids outside the table show nothing).
    void SetColumns(std::vector<int> ids);
    // The model column of a column id, or -1.
    [[nodiscard]] int ModelColumn(int id) const;

    void Clear();
    // Inserts rows already in order (each list sorted by the same order as the rows), in runs.
    void Merge(std::vector<ListRow> sorted, const file_list::SortOrder& order);
    void InsertAt(std::size_t pos, ListRow row);
    void RemoveAt(std::size_t pos);
    void Refill(std::size_t pos, ListRow row);
    void SetCut(std::size_t pos, bool cut);
    [[nodiscard]] bool Holds(const KT_FileTreeItem* item) const {
        return members_.count(item) != 0;
    }
    // The row of the item (found by the order, else by a search), or -1.
    [[nodiscard]] int Find(const KT_FileTreeItem* item, const file_list::SortOrder& order) const;

    // The colour a row's entry is written in (the side's colour rule); unset: the palette's.
    std::function<QVariant(const KT_FileTreeItem* item)> foreground;
    // A finished edit in place: the view decides; the model never takes the text.
    std::function<void(int row, const QString& text)> on_edit;
    std::function<bool(int row)> can_edit;
    // The info tip of a row's entry; unset: none.
    std::function<QVariant(const KT_FileTreeItem* item)> tip;

private:
    std::vector<int> columns_;  // valid ids only, left to right
    std::vector<int> all_ids_;
    std::vector<ListRow> rows_;
    std::unordered_set<const KT_FileTreeItem*> members_;
};

class CFileListView : public CFilePane, public PaneState {
    Q_OBJECT

public:
    explicit CFileListView(QWidget* parent = nullptr);
    ~CFileListView() override;

    // Registers the list and the folder tree with the pane factory.
    static void RegisterPanes();

    [[nodiscard]] FileListModel& rows_model() const { return *model_; }
    // The shown names in row order (the side's display names).
    [[nodiscard]] std::vector<QString> ShownNames();
    [[nodiscard]] int RowOf(const QString& shown);
    [[nodiscard]] const KT_PathDef& shown_path() const { return shown_; }
    [[nodiscard]] const file_list::SortOrder& order() const { return order_; }
    [[nodiscard]] int listing_state() const { return listing_state_; }
    // Enters the folder of a row ("..": the parent); a file is opened.
    void EnterRow(int row);
    // Sorts as a click on the header column of that id does.
    void ClickColumn(int id);
    // New displayed columns (widths 0: the defaults); the rows are read again.
    void ApplyColumns(const std::vector<int>* ids, const std::vector<int>* widths);
    // Applies the gathered notes now (a timer does it otherwise).
    void Flush();
    // The folder being named in place, or null.
    [[nodiscard]] const KT_FileTreeItem* temp_item() const { return temp_.get(); }
    // Ends an edit in place with the text, as the editor does.
    void EndEdit(int row, const QString& text);
    [[nodiscard]] bool Editing() const;
    // The view that shows the rows in the current style: the list itself in details, else the
    // icon view laid over it.
    [[nodiscard]] QAbstractItemView* ShownView();
    // A delegate that draws the rows' marks, for a view of the rows.
    [[nodiscard]] EntryMarkDelegate* NewMarkDelegate(QObject* parent);
    // The mark of a row's entry (none while the list has no side).
    [[nodiscard]] file_list::EntryMark MarkOfRow(int row) const;
    // The keys the list handles itself (Enter, Delete, Backspace); false for the others.
    bool HandleKey(QKeyEvent* event);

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
    // Read-only entries keep their selection.
    void SelectEntries(bool invert) override;
    // Large icons, small icons, the list of names in columns, or details.
    void SetListStyle(ListStyle style) override;
    void ArrangeIcons() override;
    void SetColumns(const std::vector<int>& order) override;
    [[nodiscard]] int ItemCount() override;
    // The width the list needs to show its columns whole with the type put aside, the names at
    // their least, its frame and a vertical scroll bar included.
    [[nodiscard]] int ColumnsNeed() const;
    [[nodiscard]] ListStyle GetListStyle() override { return style_; }

    // ---- PaneState: the columns, their widths and the order
    void SavePaneState(KT_Stream& stream) const override;
    void LoadPaneState(KT_Stream& stream) override;

protected:
    [[nodiscard]] KT_PathDef DropDirAt(const QPoint& pos) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    // A cut gives the selected rows the cut look; a new copy or a paste takes it away.
    void OnClip(bool cut) override;

private:
    friend class FileIconView;
    // The rows got the focus (in any style): the first row becomes the current one when none is,
    // and the window shows the folder's items.
    void OnFocusIn();
    // An editor of a row's name closed; a cancelled new folder goes.
    void EditorClosed(QAbstractItemDelegate::EndEditHint hint);
    // The index of a row's name.
    [[nodiscard]] QModelIndex NameIndex(int row) const;
    // Applies the side's "LIST_" layout (colours, picture); its text colour feeds the rows.
    void ApplySideLayout();
    std::uint32_t layout_text_ = 0;
    [[nodiscard]] bool Applies(const KT_FileTreeItem* item, const KT_PathDef& dir) const;
    // The list shows the folder `dir` of its side's tree.
    [[nodiscard]] bool ShowsFolder(const KT_PathDef& dir) const;
    [[nodiscard]] ListRow MakeRow(const KT_FileTreeItem* item) const;
    [[nodiscard]] std::vector<int> SelectedRows();
    void Queue(const KT_FileTreeItem* item);
    void DropPending(const KT_FileTreeItem* item);
    void RemoveAll();
    void RemoveTemp();
    void CheckListing(bool focus_rule);
    void ReadColumns();
    // A column's width until the user sets one: the table's, the time's as wide as its text.
    [[nodiscard]] int DefaultWidth(int id) const;
    // What a column holds: the widest of its title and its texts, the default width while the list
    // is empty; another column than the names never more than its default width.
    [[nodiscard]] int NeedOf(int column) const;
    // Fits the columns to the list's width while they have their defaults (FitColumnWidths): the
    // type column steps aside where not every column shows whole.
    void FitColumns();
    // The type column, which may step aside (0: none).
    [[nodiscard]] std::size_t AsideColumn() const;
    // Shows the columns a fit put aside (the user takes the widths in hand, or the set changes).
    void ShowEveryColumn();
    void UpdateSortArrow();
    // The current folder as the side knows it; false when it cannot be written as text.
    [[nodiscard]] bool CurrentDir(KT_PathDef& dir) const;
    [[nodiscard]] bool CanNewDirectoryNow();
    [[nodiscard]] bool CanRenameNow();
    void SelectExpected(const std::vector<const KT_FileTreeItem*>& items);

    FileListModel* model_;
    QTimer* flush_;
    std::vector<const KT_FileTreeItem*> pending_;
    KT_PathDef shown_;
    file_list::SortOrder order_;
    std::unique_ptr<KT_FileTreeItem> temp_;
    int listing_state_ = 0;
    bool columns_read_ = false;
    bool fit_columns_ = false;  // the widths are the defaults: the list fits them to its width
    bool fitting_ = false;      // the list itself resizes columns (not the user)
    ListStyle style_ = ListStyle::kDetails;
    FileIconView* icons_ = nullptr;  // made when a style other than details is first chosen
};

}  // namespace tarvex

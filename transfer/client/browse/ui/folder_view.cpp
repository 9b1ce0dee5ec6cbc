/*
 * Shows the side's current folder as a flat table, either as a list with size, time and
 * permissions or as a pane of names alone. Tree notes and SyncState lead to Reload, which reads
 * the cached tree, filters and sorts its entries and hands the finished rows to the model. shown_
 * keeps the folder those rows came from, and the selection queries answer from the two together.
 * Entering a folder goes the other way: the side's data is asked to change directory, and the rows
 * change only at a later reload.
 */
#include "transfer/client/browse/ui/folder_view.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>

#include <algorithm>

#include "core/kt_speed.h"
#include "transfer/client/browse/ui/browse_clip.h"
#include "transfer/client/browse/ui/browse_frm.h"
#include "transfer/client/browse/ui/browse_side.h"
#include "transfer/client/browse/ui/file_man_data.h"
#include "transfer/client/panes/ui/pane_factory.h"
#include "transfer/client/shell/ui/kt_text.h"

namespace tarvex {

namespace folder_view {

// The note of a tree that has just learnt the server's home folder.
constexpr std::uint32_t kTreeNtfHome = 0;

}  // namespace folder_view

using folder_view::kTreeNtfHome;

// ---- the model

int FolderModel::rowCount(const QModelIndex& parent) const {
    // Rows have no children: any valid parent answers 0, which keeps the tree view a plain table.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FolderModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant FolderModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const FolderRow& row = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::TextAlignmentRole && index.column() == kSize)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::DecorationRole && index.column() == kName) {
        // Built at the first icon request and then shared by all models, so no provider is made
        // per cell.
        static const QFileIconProvider icons;
        return icons.icon(row.dir ? QFileIconProvider::Folder : QFileIconProvider::File);
    }
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case kName:
            return row.shown;
        case kSize:
            return row.size;
        case kTime:
            return row.time;
        case kPermissions:
            return row.permissions;
        default:
            return {};
    }
}

QVariant FolderModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case kName:
            return tr("Name");
        case kSize:
            return tr("Size");
        case kTime:
            return tr("Time");
        case kPermissions:
            return tr("Permissions");
        default:
            return {};
    }
}

// The reset makes attached views drop their selection and current row, so a selected index cannot
// outlive the rows it was taken from. It also means that every reload clears the selection.
void FolderModel::SetRows(std::vector<FolderRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// ---- the view

CFolderView::CFolderView(bool list, QWidget* parent)
    : QTreeView(parent), list_(list), model_(new FolderModel(this)), batch_(new QTimer(this)) {
    // The model has to be set before the header is sized, since the header has no sections until
    // then and resizeSection would have no effect.
    setModel(model_);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
    header()->setStretchLastSection(false);
    header()->resizeSection(FolderModel::kName, 200);
    header()->resizeSection(FolderModel::kSize, 80);
    header()->resizeSection(FolderModel::kTime, 180);
    header()->resizeSection(FolderModel::kPermissions, 100);
    if (!list_) {
        for (int c = FolderModel::kSize; c < FolderModel::kColumns; ++c) setColumnHidden(c, true);
        header()->setStretchLastSection(true);
    }
    // One shot per start: ScheduleReload arms the timer, and a burst of tree notes ends in a
    // single Reload.
    batch_->setSingleShot(true);
    batch_->setInterval(kBatchMs);
    connect(batch_, &QTimer::timeout, this, &CFolderView::Reload);
    connect(this, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { EnterRow(index.row()); });
}

CFolderView::~CFolderView() = default;

// The base destructor detaches with false and would leave the tree without files, so the flag is
// put back here, while side_ is still set.
CFileListView::~CFileListView() {
    // Without a list the side's tree shows the files.
    Detach(true);
}

void CFolderView::RegisterPanes() {
    PaneFactory::Register(browse_panes::kList, [] { return new CFileListView; });
    PaneFactory::Register(browse_panes::kTree, [] { return new CFileTreeView; });
}

// A list shows files in any case; the other pane shows them only while the side's flag is on,
// which attaching a list can turn off and destroying one turns on again.
bool CFolderView::ShowsFiles() const {
    const CFileManData* data = GetFileManData();
    return list_ || (data && data->files_in_tree());
}

void CFolderView::SyncState() {
    CFileManData* data = GetFileManData();
    if (data && list_) {
        for (int c = FolderModel::kSize; c < FolderModel::kColumns; ++c) {
            // The model and the side's data number their columns separately, so each index is
            // translated before the question. The name column is not asked about and stays
            // visible.
            const int kind = c == FolderModel::kSize   ? CFileManData::kSize
                             : c == FolderModel::kTime ? CFileManData::kTime
                                                       : CFileManData::kPermissions;
            setColumnHidden(c, data->IsColumnHidden(kind));
        }
    }
    Reload();
}

void CFolderView::OnTreeMsg(const KT_MsgTreeNtf& msg) {
    if (msg.ntf() == kTreeNtfHome) (void)SelectDir(this, msg.path(), true);
}

void CFolderView::OnTreeNode(const KT_FileTreeItem* /*item*/, KT_TREE_ITEM_NTF /*kind*/,
                             const KT_PathDef& /*dir*/, std::uint32_t requester) {
    // Id 0 is meant for every pane. With id 3, for example, this pane reloads on notes numbered 0
    // or 3 and ignores one numbered 2.
    if (requester != 0 && requester != this->requester()) return;
    ScheduleReload();
}

void CFolderView::ScheduleReload() {
    // A running timer is not restarted. Otherwise a steady stream of notes would keep pushing the
    // reload back, whereas now it comes one interval after the first note.
    if (!batch_->isActive()) batch_->start();
}

void CFolderView::Reload() {
    CFileManData* data = GetFileManData();
    const KT_FileTree* tree = data ? data->GetTree() : nullptr;
    std::vector<FolderRow> rows;
    if (!tree) {
        // Clearing shown_ along with the rows makes HasPath and GetSelNames answer no while there
        // is no tree.
        shown_.clear();
        model_->SetRows(std::move(rows));
        return;
    }
    // Taken in the same pass as the rows, so names picked from them are paired with their own
    // folder even if the side's path moves before the next reload. If the tree does not hold this
    // folder yet, the table is empty but the path is still set.
    shown_ = data->GetPathCurr();
    const KT_FileTreeItem* folder = tree->find(shown_);
    CBrowseFrm* frame = side();
    const bool files = ShowsFiles();
    if (folder) {
        rows.reserve(folder->list().size());
        for (const auto& child : folder->list()) {
            const bool parent = child->name() == u"..";
            // The ".." entry skips the filter, so the way up remains even when a filter rejects
            // everything else.
            if (!parent && !tree->passes(*child)) continue;
            if (!child->is_dir() && !files) continue;
            const KT_FileData& entry = child->fdc();
            FolderRow row;
            row.name = child->name();
            // The raw name goes to commands and directory changes, while the display text is only
            // for showing and sorting; the two may differ and must not be swapped.
            row.shown = ToQString(frame ? frame->GetDisplayName(*child) : InertText(row.name));
            row.dir = child->is_dir();
            row.parent = parent;
            row.flags = child->node_flags();
            // Folders, and files whose size is not known, keep an empty cell instead of showing a
            // zero.
            if (!row.dir && entry.valid_size())
                row.size = ToQString(
                    KT_TransSpeedMan::conv_b(static_cast<double>(entry.size()), false, false));
            row.time = ToQString(InertText(entry.tm_disp()));
            if (entry.valid_accf()) row.permissions = ToQString(InertText(entry.accf()));
            rows.push_back(std::move(row));
        }
    }
    // ".." first, then folders, then files, each by name.
    std::stable_sort(rows.begin(), rows.end(), [](const FolderRow& a, const FolderRow& b) {
        if (a.parent != b.parent) return a.parent;
        if (a.dir != b.dir) return a.dir;
        // Names differing only in case compare equal here, so "README" and "readme" keep the
        // tree's order through the stable sort.
        return a.shown.compare(b.shown, Qt::CaseInsensitive) < 0;
    });
    model_->SetRows(std::move(rows));
}

// Activating a file does nothing. The row is checked against the current rows because an invalid
// index arrives as -1.
void CFolderView::EnterRow(int row) {
    const auto& rows = model_->rows();
    if (row < 0 || row >= static_cast<int>(rows.size())) return;
    const FolderRow& entry = rows[static_cast<std::size_t>(row)];
    CFileManData* data = GetFileManData();
    if (!entry.dir || !data) return;
    // Set before the change is requested, so that the focus target is already known when the
    // listing comes in.
    set_return_focus(this);
    (void)data->ChangeDir(entry.parent ? KT_String(u"..") : entry.name, true, true);
}

// With a null selection this only tells whether some selected row qualifies. Names are gathered
// locally and stored at the end, so a false result leaves the caller's selection as it was.
bool CFolderView::GetSelection(std::uint8_t excluded_flags, CFileSel* selection) {
    KT_PathDef dir;
    KTTL::KT_ListVal<KT_String> names;
    bool has_dir = false;
    bool any = false;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        const FolderRow& row = model_->rows()[static_cast<std::size_t>(index.row())];
        // One shared bit is enough to leave a row out: with KT_TREE_ITEM_RDONLY excluded,
        // selecting one read-only and one ordinary entry yields just the ordinary one.
        if (row.parent || (row.flags & excluded_flags) != 0) continue;
        any = true;
        if (selection && !names.append(row.name)) return false;
        has_dir = has_dir || row.dir;
    }
    if (!any) return false;
    if (selection) {
        selection->dir = shown_;
        selection->names = names;
        selection->has_dir = has_dir;
    }
    return true;
}

bool CFolderView::HasPath(bool /*target*/) {
    return !shown_.empty();
}

// Unlike GetSelection, this ignores the node flags and also succeeds with nothing selected, giving
// the shown folder and an empty name list. The outputs are written as it goes, so after a failed
// append they may be partly filled.
bool CFolderView::GetSelNames(KT_PathDef& dir, KTTL::KT_ListVal<KT_String>& names, bool& has_dir) {
    if (shown_.empty()) return false;
    dir = shown_;
    has_dir = false;
    names = KTTL::KT_ListVal<KT_String>();
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        const FolderRow& row = model_->rows()[static_cast<std::size_t>(index.row())];
        if (row.parent) continue;
        if (!names.append(row.name)) return false;
        has_dir = has_dir || row.dir;
    }
    return true;
}

KT_PathDef CFolderView::GetTargetDir() {
    return shown_;
}

void CFolderView::ClipCopy(bool cut, bool extended) {
    (void)BrowseClip::Copy(*this, cut, extended);
}

void CFolderView::ClipPaste(bool extended) {
    (void)BrowseClip::Paste(*this, extended);
}

void CFolderView::startDrag(Qt::DropActions /*supported*/) {
    QMimeData* data = BrowseClip::MimeForDrag(*this);
    if (!data) return;
    // The drag takes ownership of the mime data. Copy is the default action; the drop target may
    // also choose move or link.
    auto* drag = new QDrag(this);  // owned by the view
    drag->setMimeData(data);
    (void)drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}

void CFolderView::dragEnterEvent(QDragEnterEvent* event) {
    // Qt sends move events only after the enter event was accepted, so both apply the same test.
    dragMoveEvent(event);
}

void CFolderView::dragMoveEvent(QDragMoveEvent* event) {
    const Qt::DropAction effect =
        BrowseClip::DropEffect(*this, event->mimeData(), event->modifiers());
    if (effect == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    // The action is set first and confirmed with accept(), because acceptProposedAction() would
    // put Qt's proposed action back in place of the computed one.
    event->setDropAction(effect);
    event->accept();
}

void CFolderView::dropEvent(QDropEvent* event) {
    // The effect is worked out afresh, since the modifier keys may have changed after the last
    // move event. Drop runs only for a usable effect, and its failure is reported to the source as
    // an ignored event.
    const Qt::DropAction effect =
        BrowseClip::DropEffect(*this, event->mimeData(), event->modifiers());
    if (effect == Qt::IgnoreAction || !BrowseClip::Drop(*this, event->mimeData(), effect)) {
        event->ignore();
        return;
    }
    event->setDropAction(effect);
    event->accept();
}

int CFolderView::ItemCount() {
    // The count includes the ".." row when there is one.
    return list_ ? model_->rowCount() : 0;
}

ListStyle CFolderView::GetListStyle() {
    return list_ ? ListStyle::kDetails : ListStyle::kNone;
}

// Both sets are collected before the selection is touched. With a selected and b not, inverting
// puts a in deselect and b in select; without invert, both go to select and deselect stays empty.
void CFolderView::SelectEntries(bool invert) {
    if (!list_) return;
    QItemSelection select;
    QItemSelection deselect;
    const auto& rows = model_->rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Read-only entries and ".." keep their state.
        if (rows[i].parent || (rows[i].flags & KT_TREE_ITEM_RDONLY) != 0) continue;
        const QModelIndex index = model_->index(static_cast<int>(i), 0);
        const bool selected = selectionModel()->isSelected(index);
        (invert && selected ? deselect : select).select(index, index);
    }
    // The Rows flag widens each range to the full row, which is why an index in column 0 was
    // enough above.
    selectionModel()->select(deselect, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    selectionModel()->select(select, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void CFolderView::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    CFileManData* data = GetFileManData();
    CBrowseSplt* window = side() ? side()->Window() : nullptr;
    if (!data || !window) return;
    const KT_FileTree* tree = data->GetTree();
    // The window is told even when there is no tree, with a null node, so it does not go on
    // showing another pane's folder as the active one.
    window->OnNodeActivated(tree ? tree->find(shown_) : nullptr);
}

void CFolderView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Backspace) {
        if (CFileManData* data = GetFileManData())
            (void)data->ChangeDir(KT_String(u".."), true, true);
        // Backspace is consumed even when the side has no data, so it does not reach the tree
        // view's own key handling.
        return;
    }
    QTreeView::keyPressEvent(event);
}

}  // namespace tarvex

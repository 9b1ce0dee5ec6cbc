/*
 * Shows the current folder of one browse side as a sorted list of rows built from the cached file
 * tree. The tree's notes reach OnTreeNode, which gathers new entries in pending_; Flush sorts them
 * and merges them into FileListModel, which both the details view and the icon view draw. Rows
 * hold plain pointers to tree entries, so a removed entry must leave pending_ and the model. Rows
 * are placed by order_ and belong to shown_; ApplyColumns empties the list, takes the current path
 * and asks the tree for a listing. Commands pass the selected names to the side's data.
 */
#include "transfer/client/browse/ui/file_list_view.h"

#include <QApplication>
#include <QFile>
#include <QFileIconProvider>
#include <QHash>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMimeDatabase>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTimer>

#include <algorithm>
#include <unordered_set>

#include "core/kt_file_data.h"
#include "core/kt_storage.h"
#include "core/kt_time.h"
#include "facade/kt_tvx.h"
#include "platform/registry.h"
#include "transfer/client/browse/browse_rules.h"
#include "transfer/client/browse/ui/browse_frm.h"
#include "transfer/client/browse/ui/browse_side.h"
#include "transfer/client/browse/ui/detail_frm.h"
#include "transfer/client/browse/ui/dir_tree_view.h"
#include "transfer/client/browse/ui/entry_marks.h"
#include "transfer/client/browse/ui/file_icon_view.h"
#include "transfer/client/browse/ui/file_man_data.h"
#include "transfer/client/browse/ui/info_tips.h"
#include "transfer/client/panes/ui/pane_factory.h"
#include "transfer/client/shell/ui/dlg_app_info.h"
#include "transfer/client/shell/ui/kt_text.h"

namespace tarvex {

using file_list::kColumnCount;
using file_list::kColumns;
using file_list::SortOrder;

namespace file_list_view {

const QString kNewDirectory = QStringLiteral("New Directory");

// Rows gathered before they are shown: the notes of one burst of the informer go in together.
constexpr int kFlushMs = 0;

// More runs than this in one merge replace the rows at once.
constexpr std::size_t kMaxRuns = 64;

// What the first column (the names) keeps at least when it gives the others room.
constexpr int kLeastFirstWidth = 150;

}  // namespace file_list_view

// ---- entry looks

const EntryLook& LookOf(const KT_FileData& entry) {
    // One look is kept per type, not per entry, so a folder of thousands of files asks the MIME
    // database and the icon theme once per extension. The result refers into this cache: copy what
    // is needed before another look is added, as MakeRow does.
    static QHash<QString, EntryLook> cache;
    static const QFileIconProvider icons;
    static const QMimeDatabase mimes;
    const bool dir = entry.is_dir();
    // Folders share the key "/", which no file key can equal because those start with a dot. An
    // extension given as TXT makes the key ".txt"; a file without one gets ".".
    const QString key =
        dir ? QStringLiteral("/")
            : QStringLiteral(".") + ToQString(file_list::TypeExtension(entry)).toLower();
    auto found = cache.find(key);
    if (found != cache.end()) return *found;
    EntryLook look;
    if (dir) {
        look.icon = icons.icon(QFileIconProvider::Folder);
        look.type = mimes.mimeTypeForName(QStringLiteral("inode/directory")).comment();
    } else {
        // The type is told from a made-up name, "x.txt" for the key ".txt", and by extension
        // alone, so this path opens no file and works for remote entries too.
        const QMimeType mime =
            mimes.mimeTypeForFile(QStringLiteral("x") + key, QMimeDatabase::MatchExtension);
        // The default type is what the database answers when it knows nothing better; it is left
        // out so that the type stays empty and MakeRow keeps the text of ColumnText.
        if (mime.isValid() && !mime.isDefault()) {
            look.type = mime.comment();
            look.icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
        }
        // A theme may lack both the exact and the generic icon, and an unknown type sets none; the
        // plain file icon covers these cases.
        if (look.icon.isNull()) look.icon = icons.icon(QFileIconProvider::File);
    }
    return *cache.insert(key, look);
}

const EntryLook& LookOf(const KT_FileData& entry, const QString& local_path) {
    // The contents are looked at just for a local file that has a rotation number and no extension
    // to go by. An empty path, which MakeRow leaves for remote entries, ends here as well.
    if (local_path.isEmpty() || !file_list::HasRotationNumber(entry) ||
        !file_list::TypeExtension(entry).empty())
        return LookOf(entry);
    static QHash<QString, EntryLook> cache;
    static const QMimeDatabase mimes;
    QFile file(local_path);
    // A file that cannot be opened, or whose first bytes tell nothing, falls back to the look by
    // extension, so a caller gets a look in every case.
    if (!file.open(QIODevice::ReadOnly)) return LookOf(entry);
    // The first bytes tell a compressed file or a text; a whole log is never read.
    const QMimeType mime = mimes.mimeTypeForData(file.read(512));
    if (!mime.isValid() || mime.isDefault()) return LookOf(entry);
    // This cache is keyed by the type's name, since files with the same extension text may hold
    // different contents. The file has been read by then: the cache saves the icon lookup, not the
    // reading.
    auto found = cache.find(mime.name());
    if (found != cache.end()) return *found;
    EntryLook look;
    look.type = mime.comment();
    look.icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
    if (look.icon.isNull()) look.icon = LookOf(entry).icon;
    return *cache.insert(mime.name(), look);
}

// ---- the model

int FileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    // The bounds are checked against the rows and the valid columns as they are now, so an index
    // kept from before a change yields an empty value instead of reading past the end.
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()) ||
        index.column() >= static_cast<int>(columns_.size()))
        return {};
    const ListRow& row = rows_[static_cast<std::size_t>(index.row())];
    // A view's column is a position in columns_, while the row's texts are stored by column id.
    // With columns_ {0, 3, 1}, view column 1 shows texts[3]. Reordering columns therefore needs no
    // change to the rows.
    const int id = columns_[static_cast<std::size_t>(index.column())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return row.texts[static_cast<std::size_t>(id)];
        case Qt::DecorationRole:
            return id == 0 ? QVariant(row.icon) : QVariant();
        case Qt::ForegroundRole:
            // The cut look goes before the status colour: a failed entry that was cut is drawn in
            // the disabled colour until the mark is taken off.
            if (row.cut) return QPalette().brush(QPalette::Disabled, QPalette::Text);
            return foreground && row.item ? foreground(row.item) : QVariant();
        case Qt::ToolTipRole:
            return tip && row.item ? tip(row.item) : QVariant();
        default:
            return {};
    }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(columns_.size()))
        return {};
    // Two steps lead to the title: the section gives a column id, and the id gives the entry in
    // kColumns. Indexing kColumns with the section itself would mislabel columns once the user
    // reorders them.
    return tr(
        kColumns[static_cast<std::size_t>(columns_[static_cast<std::size_t>(section)])].title);
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
    // The name column alone can be edited, wherever it stands, and can_edit is asked at each call,
    // so the answer follows the connection's present rights. Without a can_edit callback nothing
    // is editable.
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() < static_cast<int>(columns_.size()) &&
        columns_[static_cast<std::size_t>(index.column())] == 0 && can_edit &&
        can_edit(index.row()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool FileListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // The typed text goes to on_edit and the model reports no change of its own. The row keeps its
    // old text until a note from the tree has it rebuilt, so a rename that fails leaves nothing to
    // undo here.
    if (role == Qt::EditRole && index.isValid() && on_edit) on_edit(index.row(), value.toString());
    return false;
}

void FileListModel::SetColumns(std::vector<int> ids) {
    beginResetModel();
    // The full choice is kept in all_ids_, invalid ids included, while columns_ takes the valid
    // ones. Positions in the two lists can therefore differ: {0, bad, 3} gives columns_ {0, 3},
    // where id 3 is column 1.
    all_ids_ = std::move(ids);
    columns_.clear();
    for (const int id : all_ids_)
        if (file_list::ValidColumn(id)) columns_.push_back(id);
    endResetModel();
}

int FileListModel::ModelColumn(int id) const {
    const auto it = std::find(columns_.begin(), columns_.end(), id);
    return it == columns_.end() ? -1 : static_cast<int>(it - columns_.begin());
}

void FileListModel::Clear() {
    // An empty model sends no reset, which would make the attached views drop their state for
    // nothing; RemoveAll calls this often.
    if (rows_.empty()) return;
    beginResetModel();
    rows_.clear();
    members_.clear();
    endResetModel();
}

// Precondition: the new rows are sorted by the same order as the rows already here, and none of
// their entries is in the model yet. Flush sees to both. Broken order would make the binary
// placement and Find unreliable.
void FileListModel::Merge(std::vector<ListRow> sorted, const SortOrder& order) {
    if (sorted.empty()) return;
    // Must come before the rows are moved, because sorted is empty of use afterwards and members_
    // is what Holds and Find go by.
    for (const ListRow& row : sorted) members_.insert(row.item);
    const auto entry_of = [](const ListRow& row) -> const KT_FileData& { return row.item->fdc(); };
    if (rows_.empty()) {
        beginInsertRows({}, 0, static_cast<int>(sorted.size()) - 1);
        rows_ = std::move(sorted);
        endInsertRows();
        return;
    }
    // Where each new row goes among the old ones; equal places make one run.
    std::vector<std::pair<std::size_t, std::size_t>> runs;  // old position, count
    for (const ListRow& row : sorted) {
        // InsertPos places a row behind those that compare equal, so older rows keep their places.
        // As sorted is in order, the positions never go down, and comparing with the last run is
        // enough to group them.
        const std::size_t pos =
            file_list::InsertPos(rows_, row.item->fdc(), order.key, order.ascending, entry_of);
        if (!runs.empty() && runs.back().first == pos)
            ++runs.back().second;
        else
            runs.emplace_back(pos, 1);
    }
    // Each run costs an insertion into the vector and a signal to the views. For many scattered
    // runs, one merge pass and a single reset is cheaper, though a reset makes the views forget
    // their selection and current row.
    if (runs.size() > file_list_view::kMaxRuns) {
        std::vector<ListRow> merged;
        merged.reserve(rows_.size() + sorted.size());
        // std::merge takes from the first range when two rows compare equal, so old rows stay
        // ahead of new ones, just as the run by run path places them.
        std::merge(std::make_move_iterator(rows_.begin()), std::make_move_iterator(rows_.end()),
                   std::make_move_iterator(sorted.begin()), std::make_move_iterator(sorted.end()),
                   std::back_inserter(merged), [&order](const ListRow& a, const ListRow& b) {
                       return file_list::Compare(a.item->fdc(), b.item->fdc(), order.key,
                                                 order.ascending) < 0;
                   });
        beginResetModel();
        rows_ = std::move(merged);
        endResetModel();
        return;
    }
    std::size_t added = 0;
    std::size_t next = 0;
    for (const auto& [pos, count] : runs) {
        // The positions were counted before anything was inserted, so they move by the rows added
        // so far. Runs (2, 2 rows) and (5, 1 row) go in at rows 2 to 3 and then at 5 + 2 = 7.
        const auto at = static_cast<int>(pos + added);
        beginInsertRows({}, at, at + static_cast<int>(count) - 1);
        rows_.insert(rows_.begin() + at, std::make_move_iterator(sorted.begin() + next),
                     std::make_move_iterator(sorted.begin() + next + count));
        endInsertRows();
        added += count;
        next += count;
    }
}

void FileListModel::InsertAt(std::size_t pos, ListRow row) {
    // A position past the end means the end. The caller chooses the place; nothing here checks
    // that it fits the order.
    pos = std::min(pos, rows_.size());
    members_.insert(row.item);
    beginInsertRows({}, static_cast<int>(pos), static_cast<int>(pos));
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(pos), std::move(row));
    endInsertRows();
}

void FileListModel::RemoveAt(std::size_t pos) {
    if (pos >= rows_.size()) return;
    // The views must hear of the removal while the row is still there, and the entry's pointer has
    // to be read from the row for members_ before the row is erased.
    beginRemoveRows({}, static_cast<int>(pos), static_cast<int>(pos));
    members_.erase(rows_[pos].item);
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(pos));
    endRemoveRows();
}

void FileListModel::Refill(std::size_t pos, ListRow row) {
    if (pos >= rows_.size()) return;
    // The cut mark belongs to the list, not to the entry, and a freshly made row does not have it;
    // without this line a change to the entry would lose the mark. The new row must be for the
    // same entry, as members_ is not touched. The row also stays in its place, even if its sort
    // value changed.
    row.cut = rows_[pos].cut;
    rows_[pos] = std::move(row);
    emit dataChanged(index(static_cast<int>(pos), 0),
                     index(static_cast<int>(pos), std::max(0, columnCount() - 1)));
}

void FileListModel::SetCut(std::size_t pos, bool cut) {
    // An unchanged mark sends no signal, so OnClip can run over the whole list without making the
    // views redraw every row.
    if (pos >= rows_.size() || rows_[pos].cut == cut) return;
    rows_[pos].cut = cut;
    emit dataChanged(index(static_cast<int>(pos), 0),
                     index(static_cast<int>(pos), std::max(0, columnCount() - 1)));
}

int FileListModel::Find(const KT_FileTreeItem* item, const SortOrder& order) const {
    // The membership test keeps notes about entries that are still pending, or were never listed,
    // from costing a scan of all the rows. A null item ends here too, which OnTreeNode relies on.
    if (!item || !Holds(item)) return -1;
    const auto entry_of = [](const ListRow& row) -> const KT_FileData& { return row.item->fdc(); };
    // The rows equal to the item in the order end at its insertion place.
    std::size_t pos =
        file_list::InsertPos(rows_, item->fdc(), order.key, order.ascending, entry_of);
    // Walks back from the insertion place through the rows that compare equal and stops at the
    // first that differs. With equal rows at 4, 5 and 6 the place is 7, and rows 6, 5 and 4 are
    // tried in turn.
    while (pos > 0) {
        --pos;
        if (rows_[pos].item == item) return static_cast<int>(pos);
        if (file_list::Compare(rows_[pos].item->fdc(), item->fdc(), order.key, order.ascending) !=
            0)
            break;
    }
    // Rows read their entries live, so an entry whose sort value changed after its row was placed
    // may no longer be found by order. As it is known to be a member, a plain scan finds it.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].item == item) return static_cast<int>(i);
    return -1;
}

// ---- the view

CFileListView::CFileListView(QWidget* parent)
    : CFilePane(parent), model_(new FileListModel(this)), flush_(new QTimer(this)) {
    // Failed, queued and listed entries and links have colours of their own; the rest the
    // layout's, all lightened while the folder is being listed.
    model_->foreground = [this](const KT_FileTreeItem* item) -> QVariant {
        // The layout colour and the listing state are read at each call, so a change of either
        // needs just a repaint, not new rows.
        return FromColourValue(EntryTextColour(static_cast<int>(item->status()), item->is_lnk(),
                                               layout_text_, layout_text_, false,
                                               listing_state_));
    };
    setObjectName(QStringLiteral("fileList"));
    setProperty("helpTopic", QStringLiteral("html\\browsewnd.htm#filelist"));
    setModel(model_);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setAllColumnsShowFocus(true);
    header()->setStretchLastSection(false);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    model_->can_edit = [this](int row) {
        const auto& rows = model_->rows();
        if (row < 0 || row >= static_cast<int>(rows.size())) return false;
        const KT_FileTreeItem* item = rows[static_cast<std::size_t>(row)].item;
        if (item->rdonly()) return false;
        // The question is asked while the editor opens: answer as before it.
        return item->temp() ? CanNewDirectoryNow() : CanRenameNow();
    };
    model_->on_edit = [this](int row, const QString& text) { EndEdit(row, text); };
    // The tip of an entry: its properties, "." and ".." the shown folder.
    model_->tip = [this](const KT_FileTreeItem* item) -> QVariant {
        const CFileManData* data = GetFileManData();
        if (!data) return {};
        return InfoTipText(item->info(data->path_syntax(), shown_), kListTipChars);
    };
    setItemDelegate(NewMarkDelegate(this));
    PrepareInfoTips(this);
    flush_->setSingleShot(true);
    flush_->setInterval(file_list_view::kFlushMs);
    connect(flush_, &QTimer::timeout, this, &CFileListView::Flush);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int section) {
        const auto& ids = model_->columns();
        if (section >= 0 && section < static_cast<int>(ids.size()))
            ClickColumn(ids[static_cast<std::size_t>(section)]);
    });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { EnterRow(index.row()); });
    // A column the user widens or narrows keeps its width: the list stops fitting them.
    // The header's own stretch of its last section is not the user's.
    connect(header(), &QHeaderView::sectionResized, this, [this](int section) {
        const bool stretched = header()->stretchLastSection() && section == header()->count() - 1;
        // Resizes made by the code itself run with fitting_ set and must not count as the user's;
        // otherwise the first fit would turn the fitting off for good.
        if (fitting_ || stretched || !fit_columns_) return;
        fit_columns_ = false;
        // Columns hidden for want of room have to come back here, since FitColumns returns at once
        // from now on and nothing else would show them.
        ShowEveryColumn();
    });
    model_->SetColumns(file_list::ParseColumnChoice({}));
    // fitting_ guards the resizes below from the sectionResized handler above, which is already
    // connected and would take them for the user's.
    fitting_ = true;
    for (int c = 0; c < model_->columnCount(); ++c)
        header()->resizeSection(c, DefaultWidth(model_->columns()[c]));
    fitting_ = false;
    fit_columns_ = true;
}

void CFileListView::RegisterPanes() {
    PaneFactory::Register(browse_panes::kList, [] { return new CFileListView; });
    PaneFactory::Register(browse_panes::kTree, [] { return new CFileTreeView; });
}

CFileListView::~CFileListView() {
    // Without a list the side's tree shows the files.
    Detach(true);
}

// ---- rows from the cached tree

bool CFileListView::CurrentDir(KT_PathDef& dir) const {
    // Reads the side's current path, which can already differ from shown_, the folder whose rows
    // are listed. The built text is thrown away: building it is the test that the path can be
    // written in this side's syntax.
    const CFileManData* data = GetFileManData();
    if (!data) return false;
    dir = data->GetPathCurr();
    KT_String text;
    return data->path_syntax().build_path(text, dir, true, true);
}

bool SamePath(const KT_PathDef& a, const KT_PathDef& b, bool case_sensitive) {
    // As the cached tree finds paths: name by name, whether or not a path marks its first name
    // as the prefix.
    if (a.entries() != b.entries()) return false;
    for (unsigned i = 0; i < a.entries(); ++i)
        if (a.at(i).compare(b.at(i), case_sensitive) != 0) return false;
    return true;
}

bool CFileListView::Applies(const KT_FileTreeItem* item, const KT_PathDef& dir) const {
    // A null item stands for a note that is not about one entry, such as the start or end of a
    // refresh. It passes here without a look at the folder, so a case that depends on the folder
    // must ask ShowsFolder itself.
    if (!item) return true;
    if (item->name() == u".") return false;
    return ShowsFolder(dir);
}

bool CFileListView::ShowsFolder(const KT_PathDef& dir) const {
    const CFileManData* data = GetFileManData();
    return data && SamePath(dir, shown_, data->path_syntax().case_sens());
}

ListRow CFileListView::MakeRow(const KT_FileTreeItem* item) const {
    ListRow row;
    row.item = item;
    const KT_FileData& entry = item->fdc();
    // The side's data may be missing, and a row is still made: sizes are then not in bytes, the
    // name comes from the entry itself, and no local path is built.
    const bool in_bytes = GetFileManData() && GetFileManData()->tvx().sz_in_bytes();
    const CBrowseFrm* frame = side();
    row.texts[0] = ToQString(frame ? frame->GetDisplayName(*item) : InertText(entry.name()));
    for (int id = 1; id < kColumnCount; ++id)
        row.texts[static_cast<std::size_t>(id)] =
            ToQString(InertText(file_list::ColumnText(entry, id, in_bytes)));
    QString local_path;
    // A path is built just for local entries with a rotation number, the ones whose contents
    // LookOf may read. This keeps MakeRow from touching the disk for ordinary rows.
    if (const CFileManData* data = GetFileManData();
        data && !data->IsRemote() && file_list::HasRotationNumber(entry)) {
        KT_String path;
        if (data->path_syntax().build_path(path, shown_, entry.name(), false, 0))
            local_path = ToQString(path);
    }
    const EntryLook& look = LookOf(entry, local_path);
    // The type from the MIME database replaces the text that ColumnText gave for column id 2. The
    // parent entry keeps its own text.
    if (!look.type.isEmpty() && entry.name() != u"..") row.texts[2] = look.type;
    row.icon = look.icon;
    return row;
}

void CFileListView::Queue(const KT_FileTreeItem* item) {
    // Duplicates are allowed here, as Flush drops them. The timer is not restarted while it runs,
    // so a steady stream of notes cannot put off the moment the rows appear.
    pending_.push_back(item);
    if (!flush_->isActive()) flush_->start();
}

void CFileListView::DropPending(const KT_FileTreeItem* item) {
    // Takes out every occurrence, since an entry may have been queued twice. One left behind would
    // have Flush build a row from an entry the tree has dropped.
    pending_.erase(std::remove(pending_.begin(), pending_.end(), item), pending_.end());
}

void CFileListView::Flush() {
    // Also called directly, by the selection methods and at the end of a refresh; the timer is
    // stopped so it does not fire again for the same entries.
    flush_->stop();
    if (pending_.empty()) return;
    std::vector<ListRow> rows;
    rows.reserve(pending_.size());
    std::vector<const KT_FileTreeItem*> expected;
    std::unordered_set<const KT_FileTreeItem*> seen;
    seen.reserve(pending_.size());
    for (const KT_FileTreeItem* item : pending_) {
        // An entry can be queued twice in one burst, or queued again as refreshed while its row is
        // on show. Both are skipped, because a second row for one entry would break Find and the
        // count.
        if (!seen.insert(item).second || model_->Holds(item)) continue;
        rows.push_back(MakeRow(item));
        if (item->expected()) expected.push_back(item);
    }
    // Cleared before the merge, which sends signals: a Flush called from a handler then finds
    // nothing pending and returns.
    pending_.clear();
    // A stable sort keeps entries that compare equal in the order they arrived, which the merge
    // then keeps as well.
    std::stable_sort(rows.begin(), rows.end(), [this](const ListRow& a, const ListRow& b) {
        return file_list::Compare(a.item->fdc(), b.item->fdc(), order_.key, order_.ascending) < 0;
    });
    model_->Merge(std::move(rows), order_);
    SelectExpected(expected);
}

void CFileListView::SelectExpected(const std::vector<const KT_FileTreeItem*>& items) {
    // An entry marked as expected becomes the current one just when nothing is selected, so that a
    // late note never takes away a selection the user has made. If several are expected, the first
    // to arrive wins.
    if (items.empty() || !selectionModel()->selectedRows().isEmpty()) return;
    // The focus may sit in the view of another style, which stands in for the list.
    if (!return_focus() || !return_focus()->hasFocus()) return;
    const int row = model_->Find(items.front(), order_);
    if (row < 0) return;
    ShownView()->setCurrentIndex(NameIndex(row));
}

void CFileListView::RemoveAll() {
    // The order matters at the end: a row may point at the temporary item, so the model lets go of
    // its rows before temp_ frees it. Pending pointers go too, because a new listing may replace
    // the entries.
    flush_->stop();
    pending_.clear();
    model_->Clear();
    temp_.reset();
}

void CFileListView::RemoveTemp() {
    if (!temp_) return;
    // The row is taken out before the item is freed, for the same reason. Without a temporary item
    // this does nothing, so several delayed calls for one edit do no harm.
    const int row = model_->Find(temp_.get(), order_);
    if (row >= 0) model_->RemoveAt(static_cast<std::size_t>(row));
    temp_.reset();
}

void CFileListView::OnTreeNode(const KT_FileTreeItem* item, KT_TREE_ITEM_NTF kind,
                               const KT_PathDef& dir, std::uint32_t requester) {
    // Requester 0 speaks to everyone. Additions, removals and changes are taken whoever asked for
    // them; just the refreshed entries and the start of a refresh are held to this list's own
    // request, so another pane's refresh does not empty this one.
    const bool mine = requester == 0 || requester == this->requester();
    if (!Applies(item, dir)) {
        // A folder above the shown one went away.
        // The removed folder is out of the tree already: the shown folder is no longer found.
        const CFileManData* data = GetFileManData();
        const KT_FileTree* tree = data ? data->GetTree() : nullptr;
        if (kind == KT_TREE_ITEM_REMOVED && item && item->is_dir() && tree && !shown_.empty() &&
            !tree->find(shown_))
            RemoveAll();
        return;
    }
    switch (kind) {
        case KT_TREE_ITEM_ADDED:
            if (item) Queue(item);
            break;
        case KT_TREE_ITEM_REFRESHED:
            if (item && mine) Queue(item);
            break;
        case KT_TREE_ITEM_REMOVED: {
            // The entry may still wait in pending_ without having a row, so both places are
            // cleared.
            DropPending(item);
            const int row = model_->Find(item, order_);
            if (row >= 0) model_->RemoveAt(static_cast<std::size_t>(row));
            break;
        }
        case KT_TREE_ITEM_CHANGED: {
            const int row = model_->Find(item, order_);
            if (row >= 0) model_->Refill(static_cast<std::size_t>(row), MakeRow(item));
            break;
        }
        case KT_TREE_ITEM_STATUS: {
            const int row = model_->Find(item, order_);
            if (row >= 0 && item->is_dir() && side())
                model_->Refill(static_cast<std::size_t>(row), MakeRow(item));
            break;
        }
        case KT_TREE_ITEM_REFRESH_BEGIN:
            // Only a refresh of the folder on show starts the list anew: the entries of any
            // other folder would not refill it.
            if (mine && ShowsFolder(dir)) RemoveAll();
            break;
        case KT_TREE_ITEM_REFRESH_END:
            // The rows have to be in before CheckListing, which gives the first row the focus when
            // there is one; waiting for the timer would leave it an empty list.
            Flush();
            CheckListing(true);
            break;
    }
}

void CFileListView::OnTreeMsg(const KT_MsgTreeNtf& msg) {
    CFileManData* data = GetFileManData();
    if (!data) return;
    const std::uint32_t kind = msg.ntf();
    if (kind == 0) {
        (void)data->SetPath(msg.path(), true, true);
        return;
    }
    if (kind >= 1 && kind <= 3 &&
        SamePath(msg.path(), data->GetPathCurr(), data->path_syntax().case_sens()))
        CheckListing(kind == 3);
}

void CFileListView::CheckListing(bool focus_rule) {
    CFileManData* data = GetFileManData();
    const KT_FileTree* tree = data ? data->GetTree() : nullptr;
    if (!tree) return;
    if (const KT_FileTreeItem* folder = tree->find(data->GetPathCurr())) {
        const int status = static_cast<int>(folder->status());
        // Statuses 2 and 3 are kept apart and the rest count as 0, so going from status 1 to 0
        // repaints nothing. A change redraws both views, because the text colours depend on this
        // value and the rows themselves send no signal.
        const int state = status == 2 || status == 3 ? status : 0;
        if (state != listing_state_) {
            listing_state_ = state;
            viewport()->update();
            if (icons_) icons_->viewport()->update();
        }
    }
    // Gives the keyboard a starting row without selecting it (NoUpdate), so that a command right
    // after the listing does not act on an entry the user never chose.
    if (focus_rule && return_focus() == this && hasFocus() && model_->rowCount() > 0 &&
        selectionModel()->selectedRows().isEmpty())
        selectionModel()->setCurrentIndex(NameIndex(0), QItemSelectionModel::NoUpdate);
}

void CFileListView::ApplySideLayout() {
    const CFileManData* data = GetFileManData();
    if (!data) return;
    const KT_PaneLayout layout = data->GetPaneLayout(KT_String(u"LIST_"));
    ApplyListLayout(this, layout);
    layout_text_ = layout.clr_txt();
}

void CFileListView::SyncState() {
    CFileManData* data = GetFileManData();
    if (!data) return;
    ApplySideLayout();
    // On the first call the stored columns are read, which lists the folder through ApplyColumns,
    // so nothing more is needed. Later calls list again when the side's path has left shown_.
    // LoadPaneState sets the flag too, which keeps the registry's choice from replacing a restored
    // layout.
    if (!columns_read_) {
        columns_read_ = true;
        ReadColumns();
        return;
    }
    const KT_PathDef current = data->GetPathCurr();
    if (!SamePath(current, shown_, data->path_syntax().case_sens())) {
        ApplyColumns(nullptr, nullptr);
        return;
    }
    CheckListing(false);
}

// ---- the window's commands on the whole list

void CFileListView::SelectEntries(bool invert) {
    // The rows are sorted into two selections that are applied in two calls, rather than one call
    // and one signal per row. When inverting, selected rows go to deselect; otherwise all usable
    // rows go to select.
    QItemSelection select;
    QItemSelection deselect;
    const auto& rows = model_->rows();
    const int last = model_->columnCount() - 1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Read-only entries (".." among them) and rows without an entry keep their state.
        if (!rows[i].item || rows[i].item->rdonly()) continue;
        const QModelIndex first = model_->index(static_cast<int>(i), 0);
        const QModelIndex end = model_->index(static_cast<int>(i), std::max(last, 0));
        const bool selected = selectionModel()->isSelected(first);
        (invert && selected ? deselect : select).select(first, end);
    }
    selectionModel()->select(deselect, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    selectionModel()->select(select, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // While another style is on, the focus proxy passes this on to the icon view.
    setFocus();
}

void CFileListView::SetColumns(const std::vector<int>& order) {
    ApplyColumns(&order, nullptr);
}

int CFileListView::ItemCount() {
    return model_->rowCount();
}

// ---- columns and order

void CFileListView::ReadColumns() {
    const CFileManData* data = GetFileManData();
    std::string stored;
    if (data) {
        const auto value =
            platform::Registry::read(platform::Hive::CurrentUser, CDlgAppInfo::kUiKey,
                                     file_list::ColumnChoiceName(data->GetType()));
        if (value) stored = value->as_string().value_or(std::string());
    }
    const std::vector<int> ids = file_list::ParseColumnChoice(stored);
    ApplyColumns(&ids, nullptr);
}

void CFileListView::ApplyColumns(const std::vector<int>* ids, const std::vector<int>* widths) {
    // Null ids keep the columns and null widths mean the default ones; in each case the folder is
    // listed anew. The old rows go first because they belong to the old folder or the old order,
    // and a merge into them would put new rows in wrong places.
    RemoveAll();
    if (ids) {
        // Hiding is set per header position, not per column id, so a hidden place must not carry
        // over to whatever column stands there in the new set.
        ShowEveryColumn();
        model_->SetColumns(*ids);
        // Widths are given per position of the new set, invalid ids included.
        fitting_ = true;
        fit_columns_ = true;
        int column = 0;
        for (std::size_t i = 0; i < ids->size(); ++i) {
            const int id = (*ids)[i];
            // An invalid id uses up a width but no header section. For ids {0, bad, 3} with widths
            // {200, 50, 80}, section 0 becomes 200 wide and section 1 becomes 80.
            if (!file_list::ValidColumn(id)) continue;
            int width = DefaultWidth(id);
            if (widths && i < widths->size() && (*widths)[i] > 0) {
                width = (*widths)[i];
                // One given width above 0 is enough to stop the fitting; a width of 0 or less
                // falls back to the default.
                fit_columns_ = false;
            }
            header()->resizeSection(column++, width);
        }
        fitting_ = false;
        FitColumns();
    }
    CFileManData* data = GetFileManData();
    if (KT_FileTree* tree = data ? data->GetTree() : nullptr) {
        // shown_ is set before the refresh, since OnTreeNode compares the folder of the notes with
        // it and would drop them otherwise.
        shown_ = data->GetPathCurr();
        (void)tree->refresh(shown_, requester(), false);
    } else {
        shown_.clear();
    }
    UpdateSortArrow();
}

int CFileListView::DefaultWidth(int id) const {
    const int width = kColumns[static_cast<std::size_t>(id)].width;
    if (kColumns[static_cast<std::size_t>(id)].key != KT_SORT_FD_TIME) return width;
    // A time in the form the user chose for file lists, with the widest digits, before and after
    // noon (a 12-hour clock adds its AM or PM), with the margins of a cell.
    int text = 0;
    for (const KT_Time& sample :
         {KT_Time(28, 12, 2088, 8, 58, 58), KT_Time(28, 12, 2088, 20, 58, 58)}) {
        KT_FileData entry;
        entry.set_tm(sample);
        text = std::max(text, fontMetrics().horizontalAdvance(ToQString(entry.tm_disp())));
    }
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // Never less than the table's width. With a text of 110 pixels and a margin of 3 the need is
    // 110 + 6 + 8 = 124, so a table width of 100 gives 124 and one of 150 stays 150.
    return std::max(width, text + 2 * margin + 8);
}

int CFileListView::NeedOf(int column) const {
    const int id = model_->columns()[static_cast<std::size_t>(column)];
    // Without rows the defaults; the sizes on show would not do, as the header stretches its last
    // section.
    if (model_->rowCount() == 0) return DefaultWidth(id);
    // The title, with room for the sort arrow where it stands.
    QStyleOptionHeader title;
    title.initFrom(header());
    title.section = column;
    title.text = model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    if (header()->isSortIndicatorShown() && header()->sortIndicatorSection() == column)
        title.sortIndicator = QStyleOptionHeader::SortDown;
    // Takes the wider of the cells and the title. Outside the first column the default width is
    // the cap: a need of 300 with a default of 120 gives 120, and a need of 80 stays 80.
    const int texts =
        std::max(sizeHintForColumn(column),
                 header()
                     ->style()
                     ->sizeFromContents(QStyle::CT_HeaderSection, &title, QSize(), header())
                     .width());
    // A name is never cut for want of its own width; a long text of another column is, and its
    // tip shows it whole.
    return column == 0 ? texts : std::min(texts, DefaultWidth(id));
}

std::size_t CFileListView::AsideColumn() const {
    const auto& ids = model_->columns();
    // The type restates what the name's extension says: it gives way to the time.
    for (std::size_t c = 1; c < ids.size(); ++c)
        if (file_list::ValidColumn(ids[c]) &&
            kColumns[static_cast<std::size_t>(ids[c])].key == KT_SORT_FD_EXT)
            return c;
    // The search starts at 1, so 0 can stand for "no such column"; the first column is never the
    // one to give way.
    return 0;
}

int CFileListView::ColumnsNeed() const {
    const int count = std::min(header()->count(), static_cast<int>(model_->columns().size()));
    // The sum leaves out the column that gives way and counts at most 150 for the first. Needs of
    // 220, 90 (aside), 80 and 110 make 150 + 80 + 110 = 340; with a frame of 1 and a scroll bar of
    // 14 the answer is 356.
    const std::size_t aside = AsideColumn();
    int need = 0;
    for (int c = 0; c < count; ++c) {
        if (c > 0 && static_cast<std::size_t>(c) == aside) continue;
        need += c == 0 ? std::min(NeedOf(c), file_list_view::kLeastFirstWidth) : NeedOf(c);
    }
    return need + 2 * frameWidth() +
           style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

void CFileListView::FitColumns() {
    const int count = std::min(header()->count(), static_cast<int>(model_->columns().size()));
    // Nothing is fitted once the user has set a width, with fewer than two columns, or before the
    // viewport has a width.
    if (!fit_columns_ || count < 2) return;
    const int room = viewport()->width();
    if (room <= 0) return;
    std::vector<int> needs;
    for (int c = 0; c < count; ++c) needs.push_back(NeedOf(c));
    const std::vector<int> widths =
        file_list::FitColumnWidths(room, needs, file_list_view::kLeastFirstWidth, AsideColumn());
    // Each resize below would come back through sectionResized and updateGeometries; fitting_
    // makes both ignore it, which prevents an endless round.
    fitting_ = true;
    for (int c = 0; c < count; ++c) {
        const int width = widths[static_cast<std::size_t>(c)];
        // A width of 0 means there is no room for the column. It is hidden, and shown again by a
        // later pass that finds the room.
        header()->setSectionHidden(c, width == 0);
        if (width > 0 && width != header()->sectionSize(c)) header()->resizeSection(c, width);
    }
    fitting_ = false;
}

void CFileListView::ShowEveryColumn() {
    fitting_ = true;
    for (int c = 0; c < header()->count(); ++c)
        if (header()->isSectionHidden(c)) header()->setSectionHidden(c, false);
    fitting_ = false;
}

void CFileListView::UpdateSortArrow() {
    const auto& ids = model_->columns();
    // Stays -1 when the sort key has no column in the present set; the rows are still sorted by
    // it, but no title carries the arrow.
    int section = -1;
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (kColumns[static_cast<std::size_t>(ids[i])].key == order_.key) {
            section = static_cast<int>(i);
            break;
        }
    header()->setSortIndicator(section,
                               order_.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    header()->viewport()->update();
}

void CFileListView::ClickColumn(int id) {
    if (!file_list::ValidColumn(id)) return;
    // order_ may change just together with a new listing: the rows on show are in the old order,
    // and InsertPos and Find search them by order_. ApplyColumns clears them right after this.
    order_ = file_list::ClickColumn(order_, id);
    ApplyColumns(nullptr, nullptr);
}

void CFileListView::SavePaneState(KT_Stream& stream) const {
    file_list::ListLayout layout;
    const auto& ids = model_->columns();
    // A column hidden by the fitting has a section size of 0 and goes into the layout as such; on
    // loading, ApplyColumns gives it its default width.
    for (std::size_t i = 0; i < ids.size(); ++i)
        layout.columns.emplace_back(ids[i], header()->sectionSize(static_cast<int>(i)));
    layout.order = order_;
    (void)file_list::WriteLayout(stream, layout);
}

void CFileListView::LoadPaneState(KT_Stream& stream) {
    const auto layout = file_list::ReadLayout(stream);
    if (!layout) return;
    // Set before ApplyColumns, so that the listing it asks for is sorted by the restored order. A
    // stream that cannot be read leaves the present order and columns alone.
    order_ = layout->order;
    std::vector<int> ids;
    std::vector<int> widths;
    for (const auto& [id, width] : layout->columns) {
        ids.push_back(id);
        widths.push_back(width);
    }
    columns_read_ = true;
    ApplyColumns(&ids, &widths);
}

// ---- selection

std::vector<int> CFileListView::SelectedRows() {
    // Pending entries go in first, so the numbers fit the rows as they now are. They hold until
    // the rows next change, so use them at once and do not keep them.
    Flush();
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        if (index.row() < model_->rowCount()) rows.push_back(index.row());
    // The selection model gives rows in the order of its ranges, which follows the user's clicks;
    // sorting makes front() the topmost row and gives commands their names in list order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<QString> CFileListView::ShownNames() {
    Flush();
    std::vector<QString> names;
    names.reserve(model_->rows().size());
    for (const ListRow& row : model_->rows()) names.push_back(row.texts[0]);
    return names;
}

int CFileListView::RowOf(const QString& shown) {
    const auto names = ShownNames();
    const auto it = std::find(names.begin(), names.end(), shown);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

bool CFileListView::GetSelection(std::uint8_t excluded_flags, CFileSel* selection) {
    if (Editing()) return false;
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return false;
    // A single entry with one of the excluded flags refuses the whole selection, rather than being
    // left out. A null selection makes the call a plain test.
    for (const int r : rows)
        if (model_->rows()[static_cast<std::size_t>(r)].item->node_flags() & excluded_flags)
            return false;
    if (selection) {
        // When adding fails, the entries added before stay in the selection, so the caller must
        // not use it after false.
        for (const int r : rows)
            if (!selection->Add(*model_->rows()[static_cast<std::size_t>(r)].item)) return false;
        selection->dir = shown_;
    }
    return true;
}

bool CFileListView::GetSelNames(KT_PathDef& dir, KTTL::KT_ListVal<KT_String>& names,
                                bool& has_dir) {
    if (!side()) return false;
    dir = shown_;
    has_dir = false;
    for (const int r : SelectedRows()) {
        const KT_FileTreeItem* item = model_->rows()[static_cast<std::size_t>(r)].item;
        // Entries without a usable name are passed over, so the answer can be true with no names
        // added, for instance when just the parent folder is selected.
        if (!item->fdc().valid_name()) continue;
        if (!names.append(item->name())) return false;
        has_dir = has_dir || item->is_dir();
    }
    return true;
}

KT_PathDef CFileListView::DropDirAt(const QPoint& pos) {
    // A drop on a folder row goes into that folder ("..": the parent); elsewhere into the
    // current folder.
    const QModelIndex index = ShownView()->indexAt(pos);
    if (!index.isValid()) return shown_;
    const KT_FileTreeItem* item = model_->rows()[static_cast<std::size_t>(index.row())].item;
    if (!item || !item->is_dir()) return shown_;
    KT_PathDef dir(shown_);
    if (item->name() == u"..") {
        (void)dir.remove_last();
        return dir;
    }
    // A name that cannot be appended falls back to the folder on show. GetTargetDir answers an
    // empty path in the same case, which HasPath can then refuse.
    return dir.append(item->name()) ? dir : shown_;
}

KT_PathDef CFileListView::GetTargetDir() {
    // A drop in progress names its own target and goes before the selection.
    if (!drop_dir().empty()) return drop_dir();
    const std::vector<int> rows = SelectedRows();
    // Null unless exactly one row is selected. The kSelected case below reads it unchecked, so
    // PasteTarget must give that answer for one selected folder and nothing else.
    const KT_FileTreeItem* only =
        rows.size() == 1 ? model_->rows()[static_cast<std::size_t>(rows.front())].item : nullptr;
    switch (file_list::PasteTarget(static_cast<int>(rows.size()), only && only->is_dir())) {
        case file_list::Target::kCurrent:
            return shown_;
        case file_list::Target::kSelected: {
            KT_PathDef dir(shown_);
            if (only->name() == u"..") {
                (void)dir.remove_last();
                return dir;
            }
            return dir.append(only->name()) ? dir : KT_PathDef();
        }
        case file_list::Target::kNone:
            break;
    }
    return {};
}

bool CFileListView::HasPath(bool target) {
    if (Editing()) return false;
    return (target ? GetTargetDir() : shown_).valid();
}

bool CFileListView::CanNewDirectory() {
    return !Editing() && CanNewDirectoryNow();
}

bool CFileListView::CanRename() {
    return !Editing() && CanRenameNow();
}

bool CFileListView::CanNewDirectoryNow() {
    // The rights alone, without the test for an open editor. The model asks this while its own
    // editor is opening; CanNewDirectory, which refuses during an edit, would say no there.
    CFileManData* data = GetFileManData();
    return data && data->tvx().can_mkdir(data->GetId(), shown_);
}

bool CFileListView::CanRenameNow() {
    CFileManData* data = GetFileManData();
    return data && data->tvx().can_rename(data->GetId(), shown_);
}

// ---- the operations

void CFileListView::NewDirectory(const KT_FileReqTransParamsMkdir& params) {
    CFileManData* data = GetFileManData();
    KT_PathDef dir;
    if (!data || !CurrentDir(dir)) return;
    // Kept for EndEdit, which creates the folder once a name is typed. Until then there is just a
    // temporary row, and nothing has been asked of the file system.
    mkdir_params() = params;
    // Pending rows go in and an earlier temporary row goes out before the place is counted;
    // otherwise the index used for the editor could point at a different row.
    Flush();
    RemoveTemp();
    // temp_ owns this item, which is not in the tree. The row holds a plain pointer to it, so it
    // is freed through RemoveTemp or RemoveAll, after its row has gone.
    temp_ = std::make_unique<KT_FileTreeItem>(
        data->path_syntax().case_sens(),
        KT_FileData(ToKtString(file_list_view::kNewDirectory), true));
    temp_->set_temp(true);
    const auto entry_of = [](const ListRow& row) -> const KT_FileData& { return row.item->fdc(); };
    const std::size_t pos =
        file_list::InsertPos(model_->rows(), temp_->fdc(), order_.key, order_.ascending, entry_of);
    model_->InsertAt(pos, MakeRow(temp_.get()));
    const QModelIndex index = NameIndex(static_cast<int>(pos));
    QAbstractItemView* view = ShownView();
    view->scrollTo(index);
    view->setCurrentIndex(index);
    view->edit(index);
}

void CFileListView::Rename() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return;
    // With several rows selected the topmost is renamed.
    const QModelIndex index = NameIndex(rows.front());
    QAbstractItemView* view = ShownView();
    view->setCurrentIndex(index);
    view->edit(index);
}

void CFileListView::EndEdit(int row, const QString& text) {
    const auto& rows = model_->rows();
    if (row < 0 || row >= static_cast<int>(rows.size())) return;
    const KT_FileTreeItem* item = rows[static_cast<std::size_t>(row)].item;
    CFileManData* data = GetFileManData();
    const KT_String name = ToKtString(text);
    // For a temporary row a blank or unusable name creates nothing, and the row goes in either
    // case. The real folder gets its row when the tree reports it.
    if (item->temp()) {
        KT_PathDef path(shown_);
        if (data && !file_list::BlankName(name) && path.append(name)) {
            set_return_focus(this);
            (void)data->tvx().mkdir(data->GetId(), path, mkdir_params());
        }
        // The temporary row goes once the editor has closed.
        QTimer::singleShot(0, this, [this] { RemoveTemp(); });
        return;
    }
    if (file_list::BlankName(name)) {
        // The edit is opened again after the current editor has closed. Rows can be added or
        // removed until then, so the index is a persistent one, and it turns invalid if its row
        // has gone.
        const QPersistentModelIndex again = NameIndex(row);
        QTimer::singleShot(0, this, [this, again] {
            if (again.isValid()) ShownView()->edit(again);
        });
        return;
    }
    // An unchanged name asks for nothing, so leaving the editor without typing sends no rename.
    if (!data || item->rdonly() || name == item->name()) return;
    KT_PathDef from(shown_);
    KT_PathDef to(shown_);
    if (!from.append(item->name()) || !to.append(name)) return;
    set_return_focus(this);
    (void)data->tvx().rename(data->GetId(), from, to, item->is_dir());
}

void CFileListView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // The base class finishes first, as the delayed removal of a cancelled folder relies on the
    // editor being gone. FileIconView does the same in its own closeEditor.
    QTreeView::closeEditor(editor, hint);
    EditorClosed(hint);
}

void CFileListView::EditorClosed(QAbstractItemDelegate::EndEditHint hint) {
    // A new folder whose editor was cancelled goes too.
    if (temp_ && hint == QAbstractItemDelegate::RevertModelCache)
        QTimer::singleShot(0, this, [this] { RemoveTemp(); });
}

void CFileListView::OnClip(bool cut) {
    if (!cut) {
        // Clears the marks on every row, selected or not. A cut adds marks to the selected rows
        // and leaves earlier ones in place.
        for (std::size_t i = 0; i < model_->rows().size(); ++i) model_->SetCut(i, false);
        return;
    }
    for (const int r : SelectedRows())
        if (model_->rows()[static_cast<std::size_t>(r)].item->fdc().valid_name())
            model_->SetCut(static_cast<std::size_t>(r), true);
}

void CFileListView::MarkCompare(bool source) {
    CFileManData* data = GetFileManData();
    KT_PathDef dir;
    if (!data || !CurrentDir(dir)) return;
    // The comparison is set up in two calls: the source call fills its half and returns, the
    // destination call fills the other and starts the comparison. A name that cannot be added ends
    // the call before it starts.
    KT_FileSpec& spec = data->tvx().cmp();
    if (source)
        spec.set_src(data->GetId(), dir);
    else
        spec.set_dst(data->GetId(), dir);
    for (const int r : SelectedRows()) {
        const KT_String& name = model_->rows()[static_cast<std::size_t>(r)].item->name();
        if (!(source ? spec.add_src(name) : spec.add_dst(name))) return;
    }
    if (!source) (void)data->Compare(this);
}

namespace {

// The selected names without "." and ".."; false when one could not be appended.
bool NamesOf(const FileListModel& model, const std::vector<int>& rows,
             KTTL::KT_ListVal<KT_String>& names) {
    for (const int r : rows) {
        const KT_FileTreeItem* item = model.rows()[static_cast<std::size_t>(r)].item;
        if (item->fdc().valid_name() && !names.append(item->name())) return false;
    }
    return true;
}

}  // namespace

void CFileListView::ConvertNames() {
    CFileManData* data = GetFileManData();
    KT_PathDef dir;
    const std::vector<int> rows = SelectedRows();
    KTTL::KT_ListVal<KT_String> names;
    if (!data || rows.empty() || !CurrentDir(dir) || !NamesOf(*model_, rows, names)) return;
    (void)data->ConvertNames(dir, names, this);
}

void CFileListView::Delete(bool extended) {
    CFileManData* data = GetFileManData();
    KT_PathDef dir;
    const std::vector<int> rows = SelectedRows();
    KTTL::KT_ListVal<KT_String> names;
    // No row is taken out here. A deleted entry leaves the list when the tree reports its removal,
    // so one that could not be deleted stays on show.
    if (!data || rows.empty() || !CurrentDir(dir) || !NamesOf(*model_, rows, names)) return;
    (void)data->Remove(extended ? this : nullptr, dir, names);
}

void CFileListView::FileOp(KT_FILEOP op, bool extended, bool choose_program) {
    CFileManData* data = GetFileManData();
    KT_PathDef dir;
    KTTL::KT_ListVal<KT_String> names;
    if (!data || !CurrentDir(dir) || !NamesOf(*model_, SelectedRows(), names)) return;
    const bool on_folder = file_list::FileOpTakesFolder(op);
    // Some operations work on the folder itself and may run without names; the others need at
    // least one usable name, so selecting just the parent folder does nothing.
    if (names.list_count() == 0 && !on_folder) return;
    (void)data->FileOp(extended ? this : nullptr, op, dir, names, choose_program);
}

void CFileListView::Detach(bool files_in_tree) {
    CFileView::Detach(files_in_tree);
    RemoveAll();
}

// ---- input

void CFileListView::EnterRow(int row) {
    Flush();
    const auto& rows = model_->rows();
    if (row < 0 || row >= static_cast<int>(rows.size())) return;
    const KT_FileTreeItem* item = rows[static_cast<std::size_t>(row)].item;
    CFileManData* data = GetFileManData();
    if (!data || item->temp()) return;
    if (!item->is_dir()) {
        // FileOp works on the selection, not on a row, so the file is first made the one selected
        // entry; otherwise other selected files would be opened with it.
        selectionModel()->select(model_->index(row, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        FileOp(KT_FILEOP_OPEN, false, false);
        return;
    }
    if (CBrowseSplt* window = side() ? side()->Window() : nullptr) window->SetStatusReady();
    set_return_focus(this);
    (void)data->ChangeDir(item->name(), true, true);
}

void CFileListView::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    OnFocusIn();
}

void CFileListView::OnFocusIn() {
    Flush();
    // Runs for both views, as FileIconView calls it from its own focus event. Having a current row
    // gives the arrow keys a place to start from.
    if (!selectionModel()->currentIndex().isValid() && model_->rowCount() > 0)
        ShownView()->setCurrentIndex(NameIndex(0));
    CFileManData* data = GetFileManData();
    CBrowseSplt* window = side() ? side()->Window() : nullptr;
    if (!data || !window) return;
    const KT_FileTree* tree = data->GetTree();
    // The window gets the tree's item for the folder on show, or null when there is no tree or the
    // folder is no longer in it.
    window->OnNodeActivated(tree ? tree->find(shown_) : nullptr);
}

void CFileListView::keyPressEvent(QKeyEvent* event) {
    if (!HandleKey(event)) QTreeView::keyPressEvent(event);
}

bool CFileListView::HandleKey(QKeyEvent* event) {
    // False hands the key back to the calling view's own handling. During an edit that is the
    // answer to every key, so Delete or Backspace cannot act on files while a name is being typed.
    if (Editing()) return false;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            const std::vector<int> rows = SelectedRows();
            // SelectedRows has just flushed, so the row number still fits when EnterRow flushes
            // again.
            if (!rows.empty()) EnterRow(rows.front());
            return true;
        }
        case Qt::Key_Delete:
            Delete(false);
            return true;
        case Qt::Key_Backspace:
            if (CFileManData* data = GetFileManData()) {
                set_return_focus(this);
                (void)data->ChangeDir(KT_String(u".."), true, true);
            }
            return true;
        default:
            return false;
    }
}

// ---- the styles

bool CFileListView::Editing() const {
    return state() == QAbstractItemView::EditingState || (icons_ && icons_->Editing());
}

QAbstractItemView* CFileListView::ShownView() {
    // The icon view is kept after a return to the details, so its existence alone does not tell
    // which view is on show.
    if (icons_ && style_ != ListStyle::kDetails) return icons_;
    return this;
}

QModelIndex CFileListView::NameIndex(int row) const {
    // Editing and scrolling work on the name, which may stand in any column. When the chosen
    // columns lack it, ModelColumn answers -1 and the first column is used.
    return model_->index(row, std::max(0, model_->ModelColumn(0)));
}

file_list::EntryMark CFileListView::MarkOfRow(int row) const {
    const auto& rows = model_->rows();
    if (!side() || row < 0 || row >= static_cast<int>(rows.size()))
        return file_list::EntryMark::kNone;
    const KT_FileTreeItem* item = rows[static_cast<std::size_t>(row)].item;
    return item ? file_list::MarkOf(item->fdc(), static_cast<int>(item->status()))
                : file_list::EntryMark::kNone;
}

EntryMarkDelegate* CFileListView::NewMarkDelegate(QObject* parent) {
    // Each view has its own delegate, but both ask this list for the mark. The callback holds
    // this, so the parent must not outlive the list; the list itself and its child view meet that.
    return new EntryMarkDelegate(
        EntryMarkDelegate::Anchor::kIcon,
        [this](const QModelIndex& index) { return MarkOfRow(index.row()); }, parent);
}

void CFileListView::SetListStyle(ListStyle style) {
    if (style == ListStyle::kNone || style == style_) return;
    // Noted before the switch, since hiding or covering a view moves the focus and the answer
    // would be lost.
    const bool had_focus = hasFocus();
    // An open name editor ends as when the focus leaves it (the name typed so far counts).
    if (Editing()) ShownView()->setFocus();
    // Changed after the editor has been ended, because ShownView goes by style_ and had to name
    // the view that held the editor.
    style_ = style;
    if (style == ListStyle::kDetails) {
        // The proxy has to go before setFocus below, which would otherwise send the focus to the
        // hidden icon view.
        setFocusProxy(nullptr);
        if (icons_) icons_->hide();
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        if (had_focus) setFocus();
        scrollTo(selectionModel()->currentIndex());
        return;
    }
    // Made when first needed and then kept. It is a child of this list, which therefore deletes
    // it.
    if (!icons_) icons_ = new FileIconView(*this);
    // The details' scroll bars would come up through the view laid over them.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    icons_->SetStyle(style);
    icons_->setGeometry(rect());
    icons_->show();
    icons_->raise();
    setFocusProxy(icons_);
    if (had_focus) icons_->setFocus();
    // Without a current index the row is -1, and the view scrolls to the first row instead.
    icons_->scrollTo(NameIndex(std::max(0, selectionModel()->currentIndex().row())));
}

void CFileListView::ArrangeIcons() {
    // Entries never leave their places on the grid (a drag carries files, it moves no icon):
    // arranging lays them out again.
    if (icons_ && (style_ == ListStyle::kLargeIcons || style_ == ListStyle::kSmallIcons))
        icons_->doItemsLayout();
}

// The viewport's width changes with the window and as the vertical scroll bar comes and goes.
void CFileListView::updateGeometries() {
    QTreeView::updateGeometries();
    // Resizing sections inside FitColumns leads back here, so the call is skipped while a fit is
    // running.
    if (!fitting_) FitColumns();
}

void CFileListView::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    if (icons_) icons_->setGeometry(rect());
}

}  // namespace tarvex

/*
 * Presents the log's flat list of rows to a tree view. An index carries its row number as internal
 * id, so a cell finds its row directly, and the parent and sibling position stored in the row lead
 * back up the tree. Row -1 stands for the invisible root in both directions. While the log
 * changes, it calls the model back through the sink methods, which turn each step into the
 * notification Qt expects around it.
 */
#include "transfer/client/reqinfo/ui/req_info_model.h"

#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QStyle>

#include "transfer/client/shell/ui/kt_text.h"

namespace tarvex {

namespace {

// Takes 0xRRGGBB with red in the high byte: 0xFF8000 gives 255, 128, 0.
QColor Rgb(std::uint32_t rgb) {
    return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>(rgb & 0xFF));
}

// Only messages look at the state and only file operations and copies at the folder flag; an
// unlisted kind gets a null icon, so the name stands alone.
QIcon KindIcon(const ReqInfoRow& row) {
    QStyle* style = QApplication::style();
    switch (row.kind) {
        case KT_FILE_REQ_LOG_ANS:
            return style->standardIcon(QStyle::SP_MessageBoxQuestion);
        case KT_FILE_REQ_LOG_MSG:
            return style->standardIcon(row.state == 1 ? QStyle::SP_MessageBoxCritical
                                                      : QStyle::SP_MessageBoxInformation);
        case KT_FILE_REQ_LOG_FOP:
        case KT_FILE_REQ_LOG_COPY:
            return style->standardIcon(row.dir ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
        case KT_FILE_REQ_LOG_CLEANUP:
            return style->standardIcon(QStyle::SP_TrashIcon);
        default:
            return {};
    }
}

}  // namespace

CReqInfoModel::CReqInfoModel(QObject* parent) : QAbstractItemModel(parent) {}

// Passes the model itself as the sink, so the insert and update callbacks below run inside this
// call, while the log is changing.
void CReqInfoModel::Apply(const KT_FileReqLog& log, const KT_String& journal,
                          const KT_String& parent_journal, std::uint32_t parent_seq) {
    log_.Apply(log, journal, parent_journal, parent_seq, this);
}

// An index of another model also gives -1, because its internal id would not be a row number of
// this log.
std::int32_t CReqInfoModel::RowOf(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return -1;
    return static_cast<std::int32_t>(index.internalId());
}

// A row number outside the log, -1 included, gives the invalid index, which Qt reads as the root.
// BeforeInsert and parent() rely on this for top-level rows.
QModelIndex CReqInfoModel::IndexOf(std::int32_t row, int column) const {
    if (row < 0 || static_cast<std::size_t>(row) >= log_.size()) return {};
    return createIndex(log_.rows()[static_cast<std::size_t>(row)].pos, column,
                       static_cast<quintptr>(row));
}

QModelIndex CReqInfoModel::index(int row, int column, const QModelIndex& parent) const {
    if (column < 0 || column >= kColCount || row < 0) return {};
    const std::int32_t up = parent.isValid() ? RowOf(parent) : -1;
    const std::vector<std::int32_t>& kids = log_.children(up);
    if (static_cast<std::size_t>(row) >= kids.size()) return {};
    return createIndex(row, column, static_cast<quintptr>(kids[static_cast<std::size_t>(row)]));
}

QModelIndex CReqInfoModel::parent(const QModelIndex& child) const {
    const std::int32_t row = RowOf(child);
    if (row < 0) return {};
    return IndexOf(log_.rows()[static_cast<std::size_t>(row)].parent);
}

int CReqInfoModel::rowCount(const QModelIndex& parent) const {
    // By Qt's convention only column 0 has children; answering for the other columns would repeat
    // the subtree under each of them.
    if (parent.isValid() && parent.column() != 0) return 0;
    return static_cast<int>(log_.children(parent.isValid() ? RowOf(parent) : -1).size());
}

int CReqInfoModel::columnCount(const QModelIndex& /*parent*/) const {
    return kColCount;
}

QVariant CReqInfoModel::data(const QModelIndex& index, int role) const {
    const std::int32_t at = RowOf(index);
    if (at < 0) return {};
    const ReqInfoRow& row = log_.rows()[static_cast<std::size_t>(at)];
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            return ToQString(row.cells[column]);
        case Qt::ForegroundRole:
            if (column == kColName) return Rgb(row.name_rgb);
            if (column == kColType) return Rgb(row.type_rgb);
            if (column == kColStatus) return Rgb(row.status_rgb);
            return {};
        case Qt::DecorationRole:
            return column == kColName ? QVariant(KindIcon(row)) : QVariant();
        case kPercentRole:
            return column == kColStatus ? row.percent : -1;
        default:
            return {};
    }
}

QVariant CReqInfoModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kColCount)
        return {};
    return QString::fromUtf16(ReqInfoLog::kHeaders[section]);
}

void CReqInfoModel::BeforeReset() {
    beginResetModel();
}

void CReqInfoModel::AfterReset() {
    endResetModel();
}

// Qt wants the last position inclusive: first 3 with count 2 announces 3 to 4. The parent is
// remembered because AfterInsert receives no arguments.
void CReqInfoModel::BeforeInsert(std::int32_t parent, std::int32_t first, std::int32_t count) {
    inserting_ = parent;
    first_children_ = first == 0;
    beginInsertRows(IndexOf(parent), first, first + count - 1);
}

void CReqInfoModel::AfterInsert() {
    endInsertRows();
    // Emitted only after endInsertRows, when a slot may already use the new rows, for instance to
    // expand the parent. Top-level batches have parent -1 and send no signal.
    if (first_children_ && inserting_ >= 0) emit FirstChildren(IndexOf(inserting_));
    inserting_ = -2;
}

// The bounds are positions among the parent's children, not row numbers, and must both lie inside
// that list. The range covers every column from 0 to the last.
void CReqInfoModel::Updated(std::int32_t parent, std::int32_t first, std::int32_t last) {
    const std::vector<std::int32_t>& kids = log_.children(parent);
    emit dataChanged(IndexOf(kids[static_cast<std::size_t>(first)]),
                     IndexOf(kids[static_cast<std::size_t>(last)], kColCount - 1));
}

}  // namespace tarvex

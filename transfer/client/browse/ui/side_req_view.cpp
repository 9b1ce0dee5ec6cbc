/*
 * Shows the requests of a side's file manager as rows and keeps them current from the model's
 * notifications. BindSide registers receiver_ with the model; each notification then passes
 * through Receiver::req_ntf to OnRequest, which adds, refills or deletes the row. A row is found
 * by the request id stored in it, not by its text or position. A null model_ marks the pane as
 * unbound, and OnRequest then ignores what arrives.
 */
#include "transfer/client/browse/ui/side_req_view.h"

#include <QHeaderView>

#include "model/kt_file_req_info_man.h"
#include "transfer/client/browse/browse_rules.h"
#include "transfer/client/browse/ui/browse_frm.h"
#include "transfer/client/browse/ui/browse_side.h"
#include "transfer/client/browse/ui/file_man_data.h"
#include "transfer/client/requests/req_rows.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/tarvex_app.h"

namespace tarvex {

namespace side_req_view {

constexpr int kRoleId = Qt::UserRole;

}  // namespace side_req_view

CFileReqView::CFileReqView(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    header()->setSectionsClickable(false);
    if (const QFont& font = CTarvexApp::Get().fonts[0]; !font.family().isEmpty()) setFont(font);
    setColumnCount(kReqPaneColumnCount);
    QStringList titles;
    for (const ReqColumnInfo& column : kReqPaneColumns) titles << QString::fromLatin1(column.title);
    setHeaderLabels(titles);
    for (int c = 0; c < kReqPaneColumnCount; ++c)
        setColumnWidth(c, kReqPaneColumns[static_cast<std::size_t>(c)].width);
}

// The model knows receiver_ by its address, so it has to be unregistered before this member is
// destroyed.
CFileReqView::~CFileReqView() {
    UnbindSide();
}

void CFileReqView::BindSide(CBrowseFrm* side) {
    // A bound pane ignores a second bind; moving it to another side takes UnbindSide first.
    if (model_ || !side || !side->data()) return;
    // model_ is set before reg() because OnRequest drops notifications while it is null, and the
    // announcements of known requests would be lost.
    model_ = side->data()->GetReqInfo();
    // The model announces every request it knows, in ascending id order.
    if (model_ && !model_->reg(&receiver_)) model_ = nullptr;
}

void CFileReqView::UnbindSide() {
    if (model_) (void)model_->unreg(&receiver_);
    model_ = nullptr;
}

bool CFileReqView::event(QEvent* event) {
    if (LeavesItsFrame(this, event)) UnbindSide();
    return QTreeWidget::event(event);
}

void CFileReqView::ApplyPaneLayout(const KT_PaneLayout& layout) {
    ApplyListLayout(this, layout);
}

QTreeWidgetItem* CFileReqView::RowOf(std::uint32_t id) const {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = topLevelItem(i);
        if (row->data(kPaneColRequest, side_req_view::kRoleId).toUInt() == id) return row;
    }
    return nullptr;
}

void CFileReqView::Receiver::req_ntf(std::uint32_t id, KT_REQ_NTF ntf) {
    view_->OnRequest(id, ntf);
}

void CFileReqView::OnRequest(std::uint32_t id, KT_REQ_NTF ntf) {
    if (!model_) return;
    QTreeWidgetItem* row = RowOf(id);
    switch (ntf) {
        case KT_REQ_NTF_ADDED:
        case KT_REQ_NTF_CHANGED: {
            // Both notifications create a missing row and reuse an existing one, so an id never
            // gets two rows.
            if (!row) {
                row = new QTreeWidgetItem(this);
                row->setData(kPaneColRequest, side_req_view::kRoleId, id);
            }
            const KT_FileReqInfo* info = model_->at(id);
            if (!info) return;
            const auto texts = ReqPaneTexts(*info);
            for (int c = 0; c < kReqPaneColumnCount; ++c) {
                // The operation word is set once, when the request is announced.
                if (c == kPaneColRequest && ntf != KT_REQ_NTF_ADDED) continue;
                row->setText(c, ToQString(InertText(texts[static_cast<std::size_t>(c)])));
            }
            return;
        }
        case KT_REQ_NTF_ENDED:
            // Deleting an item also takes it out of the tree; for an unknown id the row is null
            // and nothing happens.
            delete row;
            return;
        default:
            return;
    }
}

void CFileReqView::focusInEvent(QFocusEvent* event) {
    QTreeWidget::focusInEvent(event);
    // Gives the keyboard a row to start from, but leaves an existing current row alone.
    if (!currentItem() && topLevelItemCount() > 0) {
        setCurrentItem(topLevelItem(0));
        topLevelItem(0)->setSelected(true);
    }
    if (CBrowseSplt* window = CBrowseSplt::FromChildWnd(this)) window->OnNodeActivated(nullptr);
}

void CFileReqView::focusOutEvent(QFocusEvent* event) {
    QTreeWidget::focusOutEvent(event);
    // The focus look spans all columns, so the rectangle of the whole row is repainted.
    if (QTreeWidgetItem* row = currentItem()) viewport()->update(visualItemRect(row));
}

}  // namespace tarvex

/*
 * Shows the requests of a model as rows and keeps them current from the model's notifications.
 * These enter through req_ntf and add, update, blink or remove a row; rows_ finds the row of a
 * request id, and id 0 stands for no request. Changes of listed rows are collected in pending_ and
 * written together by FlushPending, while a second timer gathers the info boxes for new requests.
 * The flags replaying_ and inserting_ mark work the list does by itself, so that it is neither
 * announced nor remembered as the user's selection. Commands, menus and the info window are
 * reached through hooks that may be unset.
 */
#include "transfer/client/requests/ui/trans_list_view.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <array>

#include "model/kt_file_req_info_man.h"
#include "transfer/client/requests/req_rows.h"
#include "transfer/client/requests/ui/req_images.h"
#include "transfer/client/requests/ui/tl_menu.h"
#include "transfer/client/shell/ui/dlg_app_info.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/tarvex_app.h"

namespace tarvex {
namespace trans_list_view {

constexpr int kPictureGap = 2;
constexpr int kPicturesWidth = kLightWidth + kPictureGap + kKindWidth;
// Room between a time and the next column's text.
constexpr int kColumnGap = 8;

// A request as a user usually sees one, a file copied between two data sources: the Request
// column's width at first size holds its text whole.
constexpr const char16_t* kUsualRequest =
    u"Copy: access.log [ftp.example.org:2121 #1 => My Computer #1]";
// The longest status words, which the Status column holds from the start, so that a request's
// status never takes room from the Request column.
constexpr const char16_t* kLongStatusWords[] = {u"Completed", u"Suspended", u"Restarting",
                                                u"Cancelled"};

constexpr const char* kInfoReqAdd =
    "Your request has been successfully registered by Tarvex. You can now close the browse "
    "window(s). The status of the request processing will be displayed in this small control "
    "window, whereby the corresponding browse windows can be re-opened at any time by choosing "
    "the \"browse\" menu item in the context menu.";

// The light, the kind picture and the overlay over it, side by side; made once per combination.
QPixmap Pictures(int state, int kind, int overlay) {
    static QHash<int, QPixmap> cache;
    // Each part has its own bits, so kind and overlay must stay below 256. State 2, kind 3 and
    // overlay 1 give 131072 + 768 + 1 = 131841.
    const int key = (state << 16) | (kind << 8) | overlay;
    if (const auto found = cache.constFind(key); found != cache.constEnd()) return *found;
    QPixmap pixmap(kPicturesWidth, kKindHeight);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.drawPixmap(0, 0, ReqStatePixmap(state));
    p.drawPixmap(kLightWidth + kPictureGap, 0, ReqKindPixmap(kind));
    if (overlay != kOverlayNone) {
        // Indexed by the overlay value, so the order here has to match the overlay constants.
        static constexpr int kOverlayImages[] = {0, kReqImgDone, kReqImgOther, kReqImgErrors,
                                                 kReqImgSkipped};
        p.drawPixmap(kLightWidth + kPictureGap, 0, ReqKindPixmap(kOverlayImages[overlay]));
    }
    // Painting has to be over before the pixmap is copied into the cache.
    p.end();
    cache.insert(key, pixmap);
    return pixmap;
}

// Paints nothing of a row that is in the dark half of its blinking.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The flag is kept on column 0 only; asking there for each cell makes the whole row vanish
        // together. The row keeps its place and can still be clicked.
        if (index.siblingAtColumn(0).data(CTransListView::kRoleHidden).toBool()) return;
        QStyledItemDelegate::paint(painter, option, index);
    }
};

}  // namespace trans_list_view

CTransListView::CTransListView(QWidget* parent)
    : CListViewSort(parent),
      tl_menu_(new CTlMenu(this)),
      flush_timer_(new QTimer(this)),
      announce_timer_(new QTimer(this)) {
    setRootIsDecorated(false);
    // Lets the view measure one row and use its height for the others, which keeps a long list
    // quick to lay out.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setIconSize(QSize(trans_list_view::kPicturesWidth, kKindHeight));
    setItemDelegate(new trans_list_view::RowDelegate(this));
    setProperty("helpTopic", QStringLiteral("html/ctrlwnd.htm#requests"));
    const auto& fonts = CTarvexApp::Get().fonts;
    setFont(fonts[2]);
    header()->setFont(fonts[0]);
    QStringList titles;
    for (const ReqColumnInfo& column : kReqColumns) titles << QString::fromLatin1(column.title);
    setHeaderLabels(titles);
    for (int i = 0; i < kReqColumnCount; ++i)
        setColumnWidth(i, kReqColumns[static_cast<std::size_t>(i)].width);
    // Measures with the fonts, titles and icon size set above, so it has to come after them.
    FitColumns();
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, &CTransListView::ClickColumn);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &CTransListView::OnSelectionChanged);

    (void)tl_menu_->Create(kCmdTlRed, kCmdTlYellow, kCmdTlGreen);
    // The hook is read when the menu asks, so it may be set after construction; while it is unset,
    // each command counts as enabled.
    tl_menu_->command_enabled = [this](int command) {
        return !command_enabled || command_enabled(command);
    };
    connect(tl_menu_, &CTlMenu::commandChosen, this, [this](int command) {
        if (send_command) send_command(command);
    });

    // The timers are started only when idle and never restarted, so a steady stream of changes
    // cannot put the flush off: it comes kFlushMs after the first one.
    flush_timer_->setSingleShot(true);
    flush_timer_->setInterval(kFlushMs);
    connect(flush_timer_, &QTimer::timeout, this, &CTransListView::FlushPending);
    announce_timer_->setSingleShot(true);
    announce_timer_->setInterval(kFlushMs);
    connect(announce_timer_, &QTimer::timeout, this, &CTransListView::Announce);
}

CTransListView::~CTransListView() {
    // The model was given a pointer to this list, so it has to outlive the list and be told before
    // the list goes.
    if (model_) (void)model_->unreg(this);
}

void CTransListView::Attach(KT_FileReqInfoMan* model) {
    // The first model stays for the list's lifetime; later calls and null are ignored.
    if (model_ || !model) return;
    model_ = model;
    // Requests the model reports from within reg are old news: they get rows but no info box.
    replaying_ = true;
    (void)model_->reg(this);
    replaying_ = false;
}

QTreeWidgetItem* CTransListView::RowOf(std::uint32_t id) const {
    return rows_.value(id, nullptr);
}

std::uint32_t CTransListView::IdOf(const QTreeWidgetItem* row) const {
    return row ? row->data(0, kRoleId).toUInt() : 0;
}

std::uint32_t CTransListView::SelectedRequest() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? 0 : IdOf(selected.first());
}

// The ids come in the order the rows are shown.
std::vector<std::uint32_t> CTransListView::RowIds() const {
    std::vector<std::uint32_t> ids;
    ids.reserve(static_cast<std::size_t>(topLevelItemCount()));
    for (int i = 0; i < topLevelItemCount(); ++i) ids.push_back(IdOf(topLevelItem(i)));
    return ids;
}

void CTransListView::req_ntf(std::uint32_t id, KT_REQ_NTF ntf) {
    switch (ntf) {
        case KT_REQ_NTF_ADDED:
        // What happens depends on whether the request has a row, not on the notification alone: a
        // change of an unlisted request inserts it, and a second "added" updates the existing row
        // at once.
        case KT_REQ_NTF_CHANGED:
            AddOrUpdate(id, ntf);
            break;
        case KT_REQ_NTF_ENDED:
            RemoveRow(id);
            break;
        case KT_REQ_NTF_TICK:
        case KT_REQ_NTF_ADD_END:
            Blink(id, ntf);
            break;
        default:
            break;
    }
}

void CTransListView::AddOrUpdate(std::uint32_t id, KT_REQ_NTF ntf) {
    const KT_FileReqInfo* info = model_ ? model_->at(id) : nullptr;
    if (!info) return;
    // Has to come before the early return below, or a listed request that joins another would
    // never be noted.
    if (ntf == KT_REQ_NTF_CHANGED && info->dupl_of() != 0) NoteJoined(id, *info);
    QTreeWidgetItem* row = RowOf(id);
    if (row && ntf == KT_REQ_NTF_CHANGED) {
        // A change of a shown row waits for the next flush.
        pending_.insert(id);
        if (!flush_timer_->isActive()) flush_timer_->start();
        return;
    }
    const bool inserted = row == nullptr;
    if (inserted) {
        row = new QTreeWidgetItem();
        row->setData(0, kRoleId, id);
        // Set only here; ApplyRow and Blink read it back when they compose the icon.
        row->setData(0, kRoleKindImage, ReqKindImage(info->type(), info->fileop()));
        addTopLevelItem(row);
        rows_.insert(id, row);
        // Selected and scrolled into view on the flush: both lay the whole list out, which a
        // burst of new requests must not do once per row.
        select_new_ = InfoWindowRequest() == 0;
        // Only the last id is kept: of new requests 5, 6 and 7 in one burst, 7 alone is scrolled
        // to. It is not selected while the info window shows a request, since a new selection can
        // close that window.
        scroll_to_ = id;
        if (!flush_timer_->isActive()) flush_timer_->start();
    }
    // The row is written from the current data just below, so a waiting change has nothing left to
    // do.
    pending_.remove(id);
    ApplyRow(row, *info);
    // A row that came in through a change, or while the model was replaying its requests, is
    // listed silently.
    if (inserted && ntf == KT_REQ_NTF_ADDED && !replaying_) QueueAnnouncement(id, *info);
}

void CTransListView::ApplyRow(QTreeWidgetItem* row, const KT_FileReqInfo& info) {
    const auto texts = ReqColumnTexts(info);
    for (int i = 0; i < kReqColumnCount; ++i)
        row->setText(i, ToQString(texts[static_cast<std::size_t>(i)]));
    // The status column widens for a longer word ("Completed", "Restarting"); it never narrows.
    const int status = CellWidth(row->text(kColStatus)) + trans_list_view::kColumnGap;
    // With a column of 70 pixels and a word that needs 82 plus the gap of 8, the column grows to
    // 90, and the Request column gives up the 20 as far as its least width allows.
    if (status > columnWidth(kColStatus)) {
        setColumnWidth(kColStatus, status);
        StretchRequest();
    }
    const int state = ReqStateImage(info.tl());
    const int overlay = ReqOverlayFor(info.add(), info.flags(), OverlayMoment::Update, false);
    row->setData(0, kRoleStateImage, state);
    row->setData(0, kRoleOverlay, overlay);
    // An update brings back a row that was in the dark half of its blinking.
    row->setData(0, kRoleHidden, false);
    row->setIcon(0,
                 trans_list_view::Pictures(state, row->data(0, kRoleKindImage).toInt(), overlay));
    ++row_updates_;
}

// Runs from the timer and also directly from SortRows, which needs current texts. A request that
// changed many times since the last flush is in the set once and is written once.
void CTransListView::FlushPending() {
    flush_timer_->stop();
    if (QTreeWidgetItem* row = RowOf(std::exchange(scroll_to_, 0))) {
        if (std::exchange(select_new_, false)) {
            // Tells OnSelectionChanged not to store this row as the view's remembered selection.
            inserting_ = true;
            SelectRow(row);
            inserting_ = false;
        }
        scrollToItem(row);
    }
    if (!model_) return;
    // Taken out first, so that a change arriving during the loop lands in a fresh set and is not
    // lost.
    const QSet<std::uint32_t> ids = std::exchange(pending_, {});
    for (const std::uint32_t id : ids) {
        QTreeWidgetItem* row = RowOf(id);
        const KT_FileReqInfo* info = model_->at(id);
        // The request may have ended since its change was noted; it is then skipped.
        if (row && info) ApplyRow(row, *info);
    }
}

void CTransListView::QueueAnnouncement(std::uint32_t id, const KT_FileReqInfo& info) {
    if (info.flags() & kReqFlagQuiet) return;
    // A repeated command's request joins the one doing its work as the queue takes it in, just
    // after it was added: the announcement waits for that.
    announce_.insert(id, {.joined = info.dupl_of(), .registered = false});
    if (!announce_timer_->isActive()) announce_timer_->start();
}

void CTransListView::NoteJoined(std::uint32_t id, const KT_FileReqInfo& info) {
    const auto found = announce_.find(id);
    // Only a request still kept in announce_ can join, and only once; the first join stands.
    if (found == announce_.end() || found->joined != 0) return;
    found->joined = info.dupl_of();
    if (!announce_timer_->isActive()) announce_timer_->start();
}

QString CTransListView::JoinedText(std::uint32_t joined) const {
    const KT_FileReqInfo* doer = model_ ? model_->at(joined) : nullptr;
    // If the other request is no longer known, the text names it by number alone.
    const QString which =
        doer ? QStringLiteral(" (%1)").arg(ToQString(doer->name_descr(false))) : QString();
    return QStringLiteral(
               "Your request asks for the same work as request %1%2, which Tarvex has already "
               "registered: it joins that request. The status of the request processing will be "
               "displayed in this small control window.")
        .arg(QString::number(joined), which);
}

void CTransListView::Announce() {
    // Taken out before any box is shown: the box's own event loop may bring more news.
    std::vector<QString> texts;
    // An entry goes through up to two rounds. First it gets the general text and is marked
    // registered, but stays; if the request joins another later, NoteJoined sets joined and the
    // next round adds the joining text and erases the entry. One that has already joined in the
    // first round gets only the joining text.
    for (auto it = announce_.begin(); it != announce_.end();) {
        if (it->registered && it->joined == 0) {
            ++it;
            continue;
        }
        texts.push_back(it->joined != 0 ? JoinedText(it->joined)
                                        : QString::fromLatin1(trans_list_view::kInfoReqAdd));
        if (it->joined != 0) {
            it = announce_.erase(it);
        } else {
            it->registered = true;
            ++it;
        }
    }
    // The entries are already marked or erased at this point, so texts dropped for a hidden list
    // do not come back later.
    if (!isVisible()) return;
    for (const QString& text : texts) {
        // Asked anew before each box, because the setting may change while the previous one is
        // open.
        if (!CDlgAppInfo::IsEnabled("InfoReqAdd")) return;
        (void)CDlgAppInfo::ShowInfo("InfoReqAdd", text.toStdString(),
                                    info_box_parent ? info_box_parent : window(), true);
    }
}

void CTransListView::RemoveRow(std::uint32_t id) {
    // An ended request that was announced joins nothing any more; one still to announce is
    // announced all the same.
    if (const auto found = announce_.constFind(id);
        found != announce_.constEnd() && found->registered)
        announce_.erase(found);
    QTreeWidgetItem* row = RowOf(id);
    if (!row) return;
    pending_.remove(id);
    // Position and selection have to be read while the row still exists.
    const int index = indexOfTopLevelItem(row);
    const bool was_selected = row->isSelected();
    if (InfoWindowRequest() == id && close_info_window) close_info_window();
    // Leaves the map before the row is deleted, since the deletion can report a selection change
    // and RowOf must not return a dead row. Deleting the item also takes it out of the tree.
    rows_.remove(id);
    delete row;
    // The next row has moved up to the same index: with B removed from A, B, C, index 1 is now C.
    // After the last row went, nothing is picked here.
    if (was_selected && index < topLevelItemCount()) SelectRow(topLevelItem(index));
}

// Changes only the overlay and the visibility, at once and without waiting for a flush. The texts
// stay, and the light and kind pictures are taken from what the row already stores.
void CTransListView::Blink(std::uint32_t id, KT_REQ_NTF ntf) {
    QTreeWidgetItem* row = RowOf(id);
    const KT_FileReqInfo* info = model_ ? model_->at(id) : nullptr;
    if (!row || !info) return;
    const bool phase = blink_phase && blink_phase();
    const OverlayMoment moment = ntf == KT_REQ_NTF_TICK ? OverlayMoment::Tick : OverlayMoment::End;
    const int overlay = ReqOverlayFor(info->add(), info->flags(), moment, phase);
    const bool hidden = ReqRowHidden(info->add(), info->add_cnt());
    row->setData(0, kRoleOverlay, overlay);
    row->setData(0, kRoleHidden, hidden);
    row->setIcon(0, trans_list_view::Pictures(row->data(0, kRoleStateImage).toInt(),
                                              row->data(0, kRoleKindImage).toInt(), overlay));
}

void CTransListView::refresh() {
    // Each of the two views has its own sort column; the direction carries over.
    SetSortColumn(ReqViewSortColumn(model_ && model_->hist()), ascending());
    SortRows();
    if (view_switched) view_switched();
    // Each view remembers its own selection. This comes after the sort, whose flush may have
    // selected the newest row instead. If the remembered request is not listed, the selection
    // stays as it is.
    const std::uint32_t remembered = model_ && model_->hist() ? sel_history_ : sel_active_;
    if (QTreeWidgetItem* row = RowOf(remembered)) SelectRow(row);
}

void CTransListView::ShowHistory(bool history) {
    if (!model_) return;
    // Rows the model reports during the switch are not new requests and must not be announced.
    replaying_ = true;
    (void)model_->set_hist(history, false);
    replaying_ = false;
}

void CTransListView::ClickColumn(int column) {
    // A click on the sorted column turns the direction round; another column takes over the
    // present direction, so a descending list stays descending.
    if (column == sort_column())
        SetSortColumn(column, !ascending());
    else
        SetSortColumn(column, ascending());
    SortRows();
}

void CTransListView::SortRows() {
    const int column = sort_column();
    if (column < 0 || topLevelItemCount() < 2) return;
    // The comparison uses the cell texts, so waiting changes have to be written first. This also
    // settles a pending selection before it is saved below.
    FlushPending();
    QList<QTreeWidgetItem*> items;
    const QTreeWidgetItem* current = currentItem();
    // Taking the rows out disturbs the current row and the selection, so both are kept as ids and
    // restored afterwards. The items themselves are reused, which keeps the pointers in rows_
    // valid.
    const std::uint32_t current_id = IdOf(current);
    const std::uint32_t selected_id = SelectedRequest();
    while (topLevelItemCount() > 0) items.push_back(takeTopLevelItem(0));
    const bool asc = ascending();
    // Stable, so rows that compare equal keep the order they had. The direction is passed to
    // CompareReqRows, so the result is not reversed here.
    std::stable_sort(items.begin(), items.end(),
                     [this, column, asc](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
                         const KT_FileReqInfo* ia = model_ ? model_->at(IdOf(a)) : nullptr;
                         const KT_FileReqInfo* ib = model_ ? model_->at(IdOf(b)) : nullptr;
                         const QString ta = a->text(column);
                         const QString tb = b->text(column);
                         return CompareReqRows(column, ia, ib, ToKtString(ta), ToKtString(tb),
                                               asc) < 0;
                     });
    // Restoring the selection is not a choice of the user and must not be remembered as one.
    inserting_ = true;
    addTopLevelItems(items);
    if (QTreeWidgetItem* row = RowOf(current_id))
        setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
    if (QTreeWidgetItem* row = RowOf(selected_id)) row->setSelected(true);
    inserting_ = false;
}

void CTransListView::FitColumns() {
    header()->setStretchLastSection(false);
    int status = TitleWidth(kColStatus);
    for (const char16_t* word : trans_list_view::kLongStatusWords)
        status =
            std::max(status, CellWidth(QString::fromUtf16(word)) + trans_list_view::kColumnGap);
    // Only widens: the width set from kReqColumns stays if it is already enough.
    setColumnWidth(kColStatus, std::max(status, columnWidth(kColStatus)));
    // Two moments with the widest digits, one before and one after noon (a 12-hour clock adds
    // its AM or PM).
    const std::array<KT_Time, 2> samples = {KT_Time(28, 12, 2088, 8, 58, 58),
                                            KT_Time(28, 12, 2088, 20, 58, 58)};
    int time_width = 0;
    for (const KT_Time& sample : samples)
        time_width = std::max(time_width, CellWidth(ToQString(ReqTimeText(sample))) +
                                              trans_list_view::kColumnGap);
    for (const int column : {kColStarted, kColFinished})
        setColumnWidth(column, std::max(time_width, TitleWidth(column)));
    // Comes last because the Request column gets what the other columns leave.
    StretchRequest();
}

int CTransListView::FixedWidth() const {
    int fixed = 0;
    for (int i = 0; i < kReqColumnCount; ++i)
        if (i != kColRequest) fixed += columnWidth(i);
    return fixed;
}

// With the other columns at 350 pixels and a least width of 200, a viewport of 600 gives the
// Request column 250; at 500 only 150 would remain, so it stays at 200 and the columns stand out
// by 50.
void CTransListView::StretchRequest() {
    // Never below its least width: a narrower list scrolls sideways (the transfer window's bar).
    setColumnWidth(kColRequest, std::max(LeastRequestWidth(), viewport()->width() - FixedWidth()));
}

int CTransListView::LeastRequestWidth() const {
    return std::max(kReqColumns[kColRequest].width,
                    TitleWidth(kColRequest) + trans_list_view::kPicturesWidth);
}

void CTransListView::resizeEvent(QResizeEvent* event) {
    CListViewSort::resizeEvent(event);
    StretchRequest();
}

// Asks the style and not just the font, so the margins the style puts around a cell are counted.
// Pictures are not included.
int CTransListView::CellWidth(const QString& text) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = text;
    return style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width();
}

int CTransListView::TitleWidth(int column) const {
    QStyleOptionHeader option;
    option.initFrom(header());
    option.section = column;
    option.text = headerItem()->text(column);
    // Leaves room for the sort arrow on each title, so that sorting by a column does not cut its
    // text.
    option.sortIndicator = QStyleOptionHeader::SortDown;
    return header()->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header())
        .width();
}

// The width at which a usual request, pictures included, is shown uncut beside the other columns
// at their present widths.
int CTransListView::ColumnsWidth() const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    option.decorationSize = iconSize();
    option.text = QString::fromUtf16(trans_list_view::kUsualRequest);
    const int usual =
        style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width();
    return FixedWidth() + std::max(LeastRequestWidth(), usual);
}

bool CTransListView::RequestCut(QTreeWidgetItem* row) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex index = indexFromItem(row, kColRequest);
    // The delegate's size hint covers the icon as well as the text, just as the cell is painted.
    return itemDelegateForIndex(index)->sizeHint(option, index).width() >
           columnWidth(kColRequest);
}

std::uint32_t CTransListView::InfoWindowRequest() const {
    return info_window_request ? info_window_request() : 0;
}

void CTransListView::SelectRequest(std::uint32_t id) {
    // RowOf gives null for an unlisted id, which SelectRow ignores.
    SelectRow(RowOf(id));
}

void CTransListView::SelectRow(QTreeWidgetItem* row) {
    if (!row) return;
    setCurrentItem(row);
    row->setSelected(true);
}

void CTransListView::OnSelectionChanged() {
    // Rows removed or moved around the selection report a change too; only a new one counts.
    const std::uint32_t id = SelectedRequest();
    // An empty selection returns before last_selected_ is touched: going from request 7 to none
    // and back to 7 does not count as a new selection.
    if (id == 0 || id == std::exchange(last_selected_, id)) return;
    // The id goes to the view now shown, for refresh to select again after a switch.
    if (!inserting_) (model_ && model_->hist() ? sel_history_ : sel_active_) = id;
    // An info window on another request closes with the new selection, provided the user has that
    // option on.
    const std::uint32_t shown = InfoWindowRequest();
    if (shown != 0 && shown != id && close_info_window && CDlgAppInfo::IsEnabled("ReqInfoClose"))
        close_info_window();
}

// The row is handed out only on a hit; otherwise the caller's pointer stays as it was.
bool CTransListView::HitsPictures(const QPoint& point, QTreeWidgetItem** row) const {
    QTreeWidgetItem* item = itemAt(point);
    if (!item) return false;
    // The pictures open the first column, whose rectangle already follows the scrolling.
    const QRect cell = visualItemRect(item);
    const bool hit = point.x() <= cell.left() + trans_list_view::kPicturesWidth + 4;
    if (hit && row) *row = item;
    return hit;
}

void CTransListView::mousePressEvent(QMouseEvent* event) {
    QTreeWidgetItem* row = nullptr;
    // Determined before the base class handles the press, which can change the selection and
    // scroll the row away from the pointer.
    const bool pictures = HitsPictures(event->position().toPoint(), &row);
    if (event->button() == Qt::LeftButton) {
        CListViewSort::mousePressEvent(event);
        if (pictures) {
            // The menu acts on the selected request, so the row has to be selected if the base
            // class has not done it.
            if (!row->isSelected()) SelectRow(row);
            tl_menu_->popup(event->globalPosition().toPoint());
        }
        // Reads the selection after the base class has moved it, so the model is told about the
        // request just clicked.
        if (const std::uint32_t id = SelectedRequest(); id && model_) model_->add_stop(id);
        return;
    }
    // A right press is not passed to the base class, so it does not move the selection: the
    // request menu opens for the selected request, wherever the pointer is, and not at all if none
    // is selected.
    if (event->button() == Qt::RightButton) {
        if (pictures) {
            tl_menu_->popup(event->globalPosition().toPoint());
            return;
        }
        if (const std::uint32_t id = SelectedRequest(); id) {
            if (model_) model_->add_stop(id);
            if (request_menu) request_menu->popup(event->globalPosition().toPoint());
        }
        return;
    }
    CListViewSort::mousePressEvent(event);
}

void CTransListView::mouseDoubleClickEvent(QMouseEvent* event) {
    CListViewSort::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && send_command) send_command(kCmdReqInfo);
}

void CTransListView::keyPressEvent(QKeyEvent* event) {
    // Without the hook the keys fall through to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && send_command) {
        send_command(kCmdReqInfo);
        return;
    }
    if (event->key() == Qt::Key_Delete && send_command) {
        send_command(kCmdReqDelete);
        return;
    }
    CListViewSort::keyPressEvent(event);
}

void CTransListView::focusInEvent(QFocusEvent* event) {
    CListViewSort::focusInEvent(event);
    // Gives the arrow keys a row to start from when the list gets the focus with none current.
    if (!currentItem() && topLevelItemCount() > 0) SelectRow(topLevelItem(0));
}

bool CTransListView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return CListViewSort::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    QTreeWidgetItem* row = itemAt(help->pos());
    const KT_FileReqInfo* info = row && model_ ? model_->at(IdOf(row)) : nullptr;
    if (!info) {
        // Over empty space, or a request the model no longer has, an old tip must not stay on
        // screen.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QString tip = ToQString(ReqInfoTip(*info));
    tip.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A request text the column cuts is read whole here.
    if (RequestCut(row)) tip = row->text(kColRequest) + QLatin1Char('\n') + tip;
    QToolTip::showText(help->globalPos(), tip, this);
    return true;
}

}  // namespace tarvex

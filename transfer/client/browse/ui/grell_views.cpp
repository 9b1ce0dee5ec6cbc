/*
 * Shows a side's workers as sortable rows and draws one worker's connection log, both driven by
 * notices from the side's worker model. Binding a pane registers its receiver; change and removal
 * notices then update the list's rows, while log notices make the log recompute its scroll bars
 * and repaint. A new selection in the list is passed up to the enclosing connection frame, which
 * is asked to show that log. The log looks its record up by worker id on each measure and paint. A
 * pane has to leave the model before it dies, so the destructors and the frame-leaving event both
 * unbind.
 */
#include "transfer/client/browse/ui/grell_views.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

#include "transfer/client/browse/browse_rules.h"
#include "transfer/client/browse/ui/browse_cmds.h"
#include "transfer/client/browse/ui/browse_frm.h"
#include "transfer/client/browse/ui/browse_side.h"
#include "transfer/client/browse/ui/file_man_data.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/tarvex_app.h"

namespace tarvex {

namespace grell_views {

// Both roles are stored on the status column's cell: the worker id ties a row to the model
// wherever sorting puts it, and the plugged flag can be read back, which the icon does not allow.
constexpr int kRoleWorker = Qt::UserRole;
constexpr int kRolePlugged = Qt::UserRole + 1;
constexpr int kPictureSize = 10;

struct ColumnInfo {
    const char* title;
    int width;
};
// Indexed by the Column enum, so the order must match it, and fewer entries than kColumnCount
// would make the constructor read past the end.
constexpr ColumnInfo kColumns[] = {
    {.title = "Status", .width = 90},
    {.title = "Trans.", .width = 60},
    {.title = "Speed", .width = 60},
    {.title = "Error", .width = 200},
};

// The connector picture: plugged (two parts joined) or unplugged (apart).
QIcon Connector(bool plugged) {
    QPixmap pixmap(kPictureSize, kPictureSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(plugged ? QColor(0, 128, 0) : QColor(128, 128, 128));
    // With gap 0 the parts cover x 0-4, 4-6 and 6-10 and touch. With gap 2 they cover 0-3, 3-5 and
    // 7-10, so the middle stays on the left part and two pixels remain open before the right one.
    const int gap = plugged ? 0 : 2;
    painter.drawRect(0, 3, 4 - gap / 2, 4);
    painter.drawRect(6 + gap / 2, 2, 4 - gap / 2, 6);
    painter.drawRect(4 - gap / 2, 4, 2, 2);
    return QIcon(pixmap);
}

const QIcon& ConnectorIcon(bool plugged) {
    // Built on the first call rather than at program start, because a QPixmap needs the
    // application object to exist.
    static const QIcon on = Connector(true);
    static const QIcon off = Connector(false);
    return plugged ? on : off;
}

// The client's normal (0) or italic (1) font; the widget's own before the fonts are made.
const QFont& AppFont(int index, const QWidget* widget) {
    const QFont& font = CTarvexApp::Get().fonts[static_cast<std::size_t>(index)];
    return font.family().isEmpty() ? widget->font() : font;
}

// Tells the window that holds the pane that it became active; a pane outside such a window does
// nothing.
void Activated(const QWidget* pane) {
    if (CBrowseSplt* window = CBrowseSplt::FromChildWnd(pane)) window->OnNodeActivated(nullptr);
}

}  // namespace grell_views

// ---- the worker list

CFileGrellMain::CFileGrellMain(QWidget* parent) : CListViewSort(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setUniformRowHeights(true);
    setIconSize({grell_views::kPictureSize, grell_views::kPictureSize});
    setFont(grell_views::AppFont(0, this));
    setColumnCount(kColumnCount);
    QStringList titles;
    for (const auto& column : grell_views::kColumns) titles << QString::fromLatin1(column.title);
    setHeaderLabels(titles);
    for (int c = 0; c < kColumnCount; ++c) setColumnWidth(c, grell_views::kColumns[c].width);
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, &CFileGrellMain::ClickColumn);
    // The frame is searched for at each selection change, not once here, since the pane may not
    // have its final parent while it is being constructed.
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            if (auto* frame = qobject_cast<CFileDetailFrmConn*>(w)) {
                frame->ShowSelectedLog();
                return;
            }
        }
    });
}

// The model holds a pointer to receiver_, a member of this object, so it must be withdrawn before
// the members are destroyed.
CFileGrellMain::~CFileGrellMain() {
    UnbindSide();
}

// One hook shared by all worker lists; it is returned by reference so that callers can set it, and
// starts empty.
std::function<void(CBrowseSplt*, const char*, const QPoint&)>& CFileGrellMain::context_menu() {
    static std::function<void(CBrowseSplt*, const char*, const QPoint&)> menu;
    return menu;
}

// Does nothing when already bound, so the receiver is not registered twice; to change sides,
// unbind first.
void CFileGrellMain::BindSide(CBrowseFrm* side) {
    if (model_ || !side || !side->data()) return;
    side_ = side;
    // Set before registering, because OnWorker ignores change notices while model_ is null and the
    // replayed workers would get no rows. A refused registration resets it.
    model_ = side->data()->GetGrellInfo();
    // The model replays every worker to a new receiver.
    if (model_ && !model_->reg(&receiver_)) model_ = nullptr;
}

// May be called repeatedly: the null model_ makes later calls do nothing. The rows already listed
// stay.
void CFileGrellMain::UnbindSide() {
    if (model_) (void)model_->unreg(&receiver_);
    model_ = nullptr;
}

bool CFileGrellMain::event(QEvent* event) {
    if (LeavesItsFrame(this, event)) UnbindSide();
    return CListViewSort::event(event);
}

void CFileGrellMain::ApplyPaneLayout(const KT_PaneLayout& layout) {
    ApplyListLayout(this, layout);
}

void CFileGrellMain::Receiver::grell_ntf(std::uint32_t id, KT_GRELL_NTF_TYPE kind) {
    view_->OnWorker(id, kind);
}

// Scans by the stored id, as row positions change with sorting; null when the worker has no row.
QTreeWidgetItem* CFileGrellMain::RowOf(std::uint32_t worker) const {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = topLevelItem(i);
        if (row->data(kColStatus, grell_views::kRoleWorker).toUInt() == worker) return row;
    }
    return nullptr;
}

bool CFileGrellMain::Plugged(const QTreeWidgetItem* row) {
    return row && row->data(kColStatus, grell_views::kRolePlugged).toBool();
}

std::uint32_t CFileGrellMain::SelectedWorker() const {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = topLevelItem(i);
        if (row->isSelected()) return row->data(kColStatus, grell_views::kRoleWorker).toUInt();
    }
    return 0;
}

// Brings the rows in line with one notice. A change for an unknown id adds a row at the end,
// without sorting again; kinds other than change and removal leave the rows alone.
void CFileGrellMain::OnWorker(std::uint32_t id, KT_GRELL_NTF_TYPE kind) {
    if (kind == KT_GRELL_NTF_REMOVED) {
        // Deleting an item also takes it out of the tree, and a null from RowOf is harmless to
        // delete.
        delete RowOf(id);
    } else if (kind == KT_GRELL_NTF_CHANGED && model_) {
        // The record may already be gone when the notice comes; then no empty row is made.
        if (const KT_GrellInfo* info = model_->at(id)) {
            QTreeWidgetItem* row = RowOf(id);
            if (!row) {
                row = new QTreeWidgetItem(this);
                row->setData(kColStatus, grell_views::kRoleWorker, id);
            }
            FillRow(row, *info);
        }
    }
    // Removing the selected row can leave nothing selected, so the first row takes over and the
    // log has a worker to show.
    SelectFirstWhenNone();
}

// Rewrites every cell from the record, for new and existing rows alike, so no text of an earlier
// state remains.
void CFileGrellMain::FillRow(QTreeWidgetItem* row, const KT_GrellInfo& info) {
    const bool plugged = info.ctrl().running();
    row->setData(kColStatus, grell_views::kRolePlugged, plugged);
    row->setIcon(kColStatus, grell_views::ConnectorIcon(plugged));
    const KT_SessInfo& data = info.data();
    const GrellTraffic traffic =
        GrellTrafficTexts(data.trans_in(), data.trans_out(), data.speed_in(), data.speed_out());
    row->setText(kColStatus, ToQString(InertText(info.status())));
    row->setText(kColTrans, ToQString(traffic.trans));
    row->setText(kColSpeed, ToQString(traffic.speed));
    row->setText(kColError, ToQString(InertText(info.detail())));
}

// Leaves an existing selection alone, so updates of other workers do not move the user's choice.
void CFileGrellMain::SelectFirstWhenNone() {
    if (topLevelItemCount() == 0 || !selectedItems().isEmpty()) return;
    setCurrentItem(topLevelItem(0));
    topLevelItem(0)->setSelected(true);
}

void CFileGrellMain::ClickColumn(int column) {
    if (column < 0 || column >= kColumnCount) return;
    // Must come before sorting: Before compares by the column and direction that this click sets.
    sort_.Click(column);
    std::vector<QTreeWidgetItem*> rows;
    while (topLevelItemCount() > 0) rows.push_back(takeTopLevelItem(0));
    // The sort is stable, so rows with equal texts keep their earlier order: sorting by Status and
    // then by Error leaves rows with the same error in Status order. The taken rows belong to this
    // vector until they are added back.
    std::stable_sort(rows.begin(), rows.end(), [this, column](const auto* a, const auto* b) {
        return sort_.Before(ToKtString(a->text(column)), ToKtString(b->text(column)));
    });
    // Silences this widget's own signals while the rows return, so the frame is not asked to
    // switch logs halfway. The inner item model still signals, so the view stays up to date.
    const QSignalBlocker quiet(this);
    for (QTreeWidgetItem* row : rows) addTopLevelItem(row);
    SetSortColumn(column, !sort_.descending);
}

void CFileGrellMain::focusInEvent(QFocusEvent* event) {
    CListViewSort::focusInEvent(event);
    if (!currentItem() && topLevelItemCount() > 0) {
        setCurrentItem(topLevelItem(0));
        topLevelItem(0)->setSelected(true);
    }
    grell_views::Activated(this);
}

void CFileGrellMain::focusOutEvent(QFocusEvent* event) {
    CListViewSort::focusOutEvent(event);
    // The current row may be drawn differently with and without focus, so it is repainted.
    if (QTreeWidgetItem* row = currentItem()) viewport()->update(visualItemRect(row));
}

void CFileGrellMain::contextMenuEvent(QContextMenuEvent* event) {
    // The side names the pop-up; without a side or a name no menu appears.
    const char* name = side_ ? side_->GetConnMenuName() : nullptr;
    if (!name) return;
    CBrowseSplt* window = CBrowseSplt::FromChildWnd(this);
    // An installed hook takes precedence over the window's commands, and may be handed a null
    // window.
    if (context_menu()) {
        context_menu()(window, name, event->globalPos());
    } else if (CBrowseCmds* commands = window ? window->commands() : nullptr) {
        commands->ShowContextMenu(QString::fromLatin1(name), event->globalPos());
    }
}

// ---- the connection log

CFileGrellLog::CFileGrellLog(QWidget* parent) : QAbstractScrollArea(parent) {
    // With both bars permanently visible, a change of range does not alter the viewport's size,
    // which the ranges are computed from.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    // Spares Qt from erasing first; this relies on paintEvent covering the whole area with the
    // picture or the background colour.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setRange(0, 0);
    horizontalScrollBar()->setRange(0, 0);
}

CFileGrellLog::~CFileGrellLog() {
    UnbindSide();
}

void CFileGrellLog::BindSide(CBrowseFrm* side) {
    if (model_ || !side || !side->data()) return;
    side_ = side;
    model_ = side->data()->GetGrellInfo();
    if (model_ && !model_->reg(&receiver_)) model_ = nullptr;
}

void CFileGrellLog::UnbindSide() {
    if (model_) (void)model_->unreg(&receiver_);
    model_ = nullptr;
    // Without a model there is no record, so this repaint leaves just the background.
    viewport()->update();
}

bool CFileGrellLog::event(QEvent* event) {
    if (LeavesItsFrame(this, event)) UnbindSide();
    return QAbstractScrollArea::event(event);
}

void CFileGrellLog::ApplyPaneLayout(const KT_PaneLayout& layout) {
    back_colour_ = layout.clr_bckg();
    text_colour_ = layout.clr_txt();
    // Cleared first, so that an empty path or a failed load falls back to the background colour
    // instead of keeping the old picture.
    picture_ = QPixmap();
    const KT_String path = layout.path_bckg_img(true);
    if (!path.empty()) (void)picture_.load(ToQString(path));
    viewport()->update();
}

void CFileGrellLog::Receiver::grell_ntf(std::uint32_t id, KT_GRELL_NTF_TYPE kind) {
    // Lines logged for other workers are skipped; they are read from the model once their worker
    // is shown.
    if (kind == KT_GRELL_NTF_LOG && id == view_->worker_) view_->FollowTail();
}

// Looked up anew on each use instead of being kept, so a record removed in the meantime shows up
// as null here. Worker 0 means none chosen.
const KT_GrellInfo* CFileGrellLog::Record() const {
    return model_ && worker_ ? model_->at(worker_) : nullptr;
}

void CFileGrellLog::ShowWorker(std::uint32_t worker) {
    // An id of 0, an unbound pane or a worker without a record leaves the log shown so far in
    // place.
    if (!worker || !model_ || !model_->at(worker)) return;
    worker_ = worker;
    // A maximum of 0 makes UpdateBars treat the log as newly scrollable, so a log longer than the
    // view opens at its last lines.
    verticalScrollBar()->setRange(0, 0);
    horizontalScrollBar()->setRange(0, 0);
    UpdateBars();
    viewport()->update();
}

std::vector<QString> CFileGrellLog::ShownLines() const {
    std::vector<QString> lines;
    if (const KT_GrellInfo* info = Record())
        for (const KT_SessLogInfo& line : info->list_log())
            lines.push_back(ToQString(InertText(line.msg())));
    return lines;
}

int CFileGrellLog::first_line() const {
    return verticalScrollBar()->value();
}

LogLineLook CFileGrellLog::Look(const KT_SessLogInfo& line) const {
    return LogLineStyle(line.type(), line.err(), text_colour_);
}

// An index past the log, or no record, gives an invalid colour. The palette groups are named
// explicitly, so line colours do not change when the window loses focus.
QColor CFileGrellLog::LineColour(std::size_t index) const {
    const KT_GrellInfo* info = Record();
    if (!info || index >= info->list_log().size()) return {};
    const LogLineLook look = Look(info->list_log()[index]);
    switch (look.source) {
        case LogColour::kDisabledText:
            return palette().color(QPalette::Disabled, QPalette::Text);
        case LogColour::kWindowText:
            return palette().color(QPalette::Active, QPalette::WindowText);
        case LogColour::kFixed:
            break;
    }
    return FromColourValue(look.colour);
}

bool CFileGrellLog::LineItalic(std::size_t index) const {
    const KT_GrellInfo* info = Record();
    return info && index < info->list_log().size() && Look(info->list_log()[index]).italic;
}

const QFont& CFileGrellLog::FontOf(const LogLineLook& look) const {
    return grell_views::AppFont(look.italic ? 1 : 0, this);
}

int CFileGrellLog::Measure() {
    const KT_GrellInfo* info = Record();
    if (!info) return 0;
    const auto& log = info->list_log();
    const int height = viewport()->height();
    int widest = 0;
    int tallest = 0;
    // Starts and advances exactly as paintEvent does, so both cover the same lines. With a
    // 100-pixel viewport and 14-pixel lines, y runs 2, 16 and so on to 86: seven lines.
    int y = 2;
    for (std::size_t i = static_cast<std::size_t>(std::max(0, first_line()));
         i < log.size() && y < height; ++i) {
        const QFontMetrics metrics(FontOf(Look(log[i])));
        const QString text = ToQString(InertText(log[i].msg()));
        widest = std::max(widest, metrics.horizontalAdvance(text));
        tallest = std::max(tallest, metrics.height());
        y += metrics.height();
    }
    // An empty log keeps the previous height, so the line height does not become 0.
    if (tallest > 0) line_height_ = tallest;
    return widest + 8;
}

// Fits both bars to the log. The vertical bar comes first, because Measure starts at the first
// visible line and so depends on its final position; the vertical range itself uses the line
// height of the previous measurement.
void CFileGrellLog::UpdateBars() {
    const KT_GrellInfo* info = Record();
    if (!info) return;
    // Moving a bar calls scrollContentsBy at once, which would enter this method again; the flag
    // stops that until both bars are set.
    updating_ = true;
    QScrollBar* vbar = verticalScrollBar();
    const int before = vbar->maximum();
    const LogScroll scroll =
        LogScrollFor(static_cast<int>(info->list_log().size()), viewport()->height(), line_height_);
    if (vbar->maximum() != scroll.range || vbar->pageStep() != scroll.page) {
        vbar->setRange(0, scroll.range);
        vbar->setPageStep(scroll.page);
    }
    vbar->setEnabled(scroll.range > 0);
    // When the log first outgrows the view, it jumps to the end; from then on FollowTail keeps it
    // there.
    if (scroll.range > 0 && before == 0) vbar->setValue(scroll.range);
    // A widest line of 300 pixels measures 308; in a 200-pixel viewport the overflow is 112.
    // Scrolled fully, the text starts at 4 - 112 = -108 and ends at 192, leaving 8 pixels free.
    const int overflow = std::max(0, Measure() + 4 - viewport()->width());
    QScrollBar* hbar = horizontalScrollBar();
    if (hbar->maximum() != overflow) {
        hbar->setRange(0, overflow);
        hbar->setPageStep(std::max(1, viewport()->width()));
        if (overflow > 0 && before == 0) hbar->setValue(0);
    }
    hbar->setEnabled(overflow > 0);
    updating_ = false;
}

void CFileGrellLog::FollowTail() {
    QScrollBar* vbar = verticalScrollBar();
    // Read before UpdateBars raises the maximum: at 20 of 20, a new line makes the maximum 21 and
    // the view moves on to 21, while a reader at 15 stays at 15.
    const bool at_end = vbar->maximum() > 0 && vbar->value() >= vbar->maximum();
    UpdateBars();
    if (at_end) vbar->setValue(vbar->maximum());
    viewport()->update();
}

void CFileGrellLog::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    const int h = horizontalScrollBar()->value();
    const int v = first_line();
    if (!picture_.isNull()) {
        const QPoint offset((h % picture_.width()), (v * line_height_) % picture_.height());
        painter.drawTiledPixmap(area, picture_, offset);
    } else {
        painter.fillRect(area, FromColourValue(back_colour_));
    }
    const KT_GrellInfo* info = Record();
    if (!info) return;
    const auto& log = info->list_log();
    int y = 2;
    // Clamped before the cast, since a negative value would become a huge unsigned index.
    for (std::size_t i = static_cast<std::size_t>(std::max(0, v));
         i < log.size() && y < area.height(); ++i) {
        const LogLineLook look = Look(log[i]);
        painter.setFont(FontOf(look));
        painter.setPen(LineColour(i));
        const QFontMetrics metrics(painter.font());
        // drawText takes the baseline, hence the added ascent; y itself is the top of the line.
        painter.drawText(4 - h, y + metrics.ascent(), ToQString(InertText(log[i].msg())));
        y += metrics.height();
    }
}

void CFileGrellLog::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (updating_) return;
    QScrollBar* vbar = verticalScrollBar();
    // As in FollowTail, the position is judged against the old range, so a log resting at its end
    // stays there when the pane changes size.
    const bool at_end = vbar->maximum() > 0 && vbar->value() >= vbar->maximum();
    UpdateBars();
    if (at_end) vbar->setValue(vbar->maximum());
}

void CFileGrellLog::scrollContentsBy(int /*dx*/, int dy) {
    // A vertical move brings other lines into view and with them another widest line, so the
    // horizontal range is computed again; a sideways move changes neither.
    if (dy != 0 && !updating_) UpdateBars();
    viewport()->update();
}

void CFileGrellLog::keyPressEvent(QKeyEvent* event) {
    QScrollBar* vbar = verticalScrollBar();
    QScrollBar* hbar = horizontalScrollBar();
    switch (event->key()) {
        case Qt::Key_PageUp:
            vbar->triggerAction(QAbstractSlider::SliderPageStepSub);
            break;
        case Qt::Key_PageDown:
            vbar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            break;
        case Qt::Key_Up:
            vbar->triggerAction(QAbstractSlider::SliderSingleStepSub);
            break;
        case Qt::Key_Down:
            vbar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            break;
        case Qt::Key_Home:
            vbar->setValue(vbar->minimum());
            break;
        case Qt::Key_End:
            vbar->setValue(vbar->maximum());
            break;
        case Qt::Key_Left:
            // Horizontal steps are single pixels, while the vertical bar moves in lines.
            hbar->setValue(hbar->value() - 1);
            break;
        case Qt::Key_Right:
            hbar->setValue(hbar->value() + 1);
            break;
        default:
            // Other keys go to the base class, and the early return leaves it to decide whether
            // the event is accepted.
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    event->accept();
}

void CFileGrellLog::wheelEvent(QWheelEvent* event) {
    // A standard wheel notch is 120 units and moves three lines: -240 gives -6, which scrolls six
    // lines down. setValue keeps the result within the range.
    const int steps = event->angleDelta().y() / 120 * 3;
    QScrollBar* vbar = verticalScrollBar();
    vbar->setValue(vbar->value() - steps);
    event->accept();
}

void CFileGrellLog::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    grell_views::Activated(this);
}

void CFileGrellLog::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(tr("Log"), this);
    menu.addAction(tr("&Copy to Clipboard"), this, &CFileGrellLog::CopyToClipboard)
        ->setData(kCmdCopy);
    menu.addAction(tr("C&lear the Log"), this, &CFileGrellLog::ClearLog)->setData(kCmdClear);
    menu.exec(event->globalPos());
}

void CFileGrellLog::CopyToClipboard() {
    // Takes the whole log, not just the visible lines. An empty log leaves the clipboard's present
    // content untouched.
    const std::vector<QString> lines = ShownLines();
    if (lines.empty()) return;
    QString text;
    for (const QString& line : lines) text += line + QStringLiteral("\r\n");
    QApplication::clipboard()->setText(text);
}

void CFileGrellLog::ClearLog() {
    // Checked first, so that the model is not asked to clear a worker it no longer has.
    if (!model_ || !Record()) return;
    model_->clear(worker_);
    UpdateBars();
    viewport()->update();
}

}  // namespace tarvex

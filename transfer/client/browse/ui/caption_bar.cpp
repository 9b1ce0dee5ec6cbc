/*
 * Draws the bar above a side's panes and handles the clicks on it. Painting takes the caption,
 * type and folder from the side each time, while the connection state and the focus flag are kept
 * here by UpdateStatus and OnFocusChanged, which ask for a redraw only on a change. A remote side
 * shows a state picture that opens the connection menu; a local side has a drive button and a
 * prompt button. The buttons use the same rectangles for drawing and for clicks, and pressed_
 * carries the held button from press to release.
 */
#include "transfer/client/browse/ui/caption_bar.h"

#include <QAction>
#include <QApplication>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "facade/kt_view_files.h"
#include "transfer/client/browse/browse_rules.h"
#include "transfer/client/browse/side_pane_rules.h"
#include "transfer/client/browse/ui/browse_cmds.h"
#include "transfer/client/browse/ui/browse_frm.h"
#include "transfer/client/browse/ui/browse_side.h"
#include "transfer/client/browse/ui/file_man_data.h"
#include "transfer/client/panes/ui/file_splitter.h"
#include "transfer/client/requests/ui/tl_menu.h"
#include "transfer/client/shell/ui/client_proto.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/tarvex_app.h"

namespace tarvex {

namespace caption_bar {

constexpr int kButtonWidth = 23;
constexpr int kImageSize = 16;

// The window's lists of volumes and its terminal serve the caption bar's buttons too.
std::vector<std::pair<QString, QString>> MountedVolumes() {
    std::vector<std::pair<QString, QString>> items;
    // The qualifier is needed: without it the name would find this function itself, not the one in
    // the outer namespace.
    for (const VolumeEntry& volume : tarvex::MountedVolumes()) items.emplace_back(volume.name, volume.path);
    return items;
}

bool StartTerminal(const QString& folder) {
    return OpenTerminal(folder.toStdString());
}

// The state picture: a lamp, grey while disconnected, yellow connected, green logged in.
void DrawStateImage(QPainter& painter, const QRect& box, ConnImage image) {
    const QColor lamp = image == ConnImage::kLoggedIn    ? QColor(0, 176, 0)
                        : image == ConnImage::kConnected ? QColor(224, 176, 0)
                                                         : QColor(160, 160, 160);
    // The caller goes on painting with the same painter, so its pen and brush are put back at the
    // end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(64, 64, 64));
    painter.setBrush(lamp);
    // Two pixels stay free on each side, so a 16-pixel box holds a lamp 12 wide.
    painter.drawEllipse(box.adjusted(2, 2, -2, -2));
    painter.restore();
}

// A font without a family counts as not set, and the widget's own is used. The result refers to a
// font owned by the application or the widget, so it should not be kept; `index` must lie within
// the application's fonts.
const QFont& AppFont(std::size_t index, const QWidget* widget) {
    const QFont& font = CTarvexApp::Get().fonts[index];
    return font.family().isEmpty() ? widget->font() : font;
}

}  // namespace caption_bar

CBrowserBar::CBrowserBar(CBrowseFrm* side)
    : QWidget(side), side_(side), conn_menu_(new CTlMenu(this)) {
    setObjectName(QStringLiteral("captionBar"));
    setMinimumHeight(kMinHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Qt no longer clears the background, so paintEvent has to fill the whole area before it may
    // return.
    setAttribute(Qt::WA_OpaquePaintEvent);
    (void)conn_menu_->Create(kCmdDisconnectAll, 0, kCmdConnect);
    // Looks the action up at each call, since the side has no window until Init and the enabled
    // state changes with the connection.
    conn_menu_->command_enabled = [this](int command) {
        const CBrowseSplt* window = side_ ? side_->Window() : nullptr;
        const QAction* action = window ? window->command(command) : nullptr;
        return action && action->isEnabled();
    };
    // The three outside effects, listing volumes, starting a terminal and running a menu, go
    // through replaceable functions; these are the defaults.
    drives = caption_bar::MountedVolumes;
    open_prompt = caption_bar::StartTerminal;
    exec_menu = [](QMenu& menu, const QPoint& global) { return menu.exec(global); };
    // The focus moves among the panes and not to this bar, so the bar has to watch the whole
    // application.
    connect(qApp, &QApplication::focusChanged, this, &CBrowserBar::OnFocusChanged);
}

QSize CBrowserBar::sizeHint() const {
    return {QWidget::sizeHint().width(), kMinHeight};
}

bool CBrowserBar::IsRemote() const {
    const CFileManData* data = side_ ? side_->data() : nullptr;
    return data && data->IsRemote();
}

// The two buttons meet without overlap; the corner points are inclusive. In a bar 200 wide with a
// scroll bar extent of 16, this one covers x 161 to 176 and the prompt button 177 to 198.
QRect CBrowserBar::DropRect() const {
    const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return QRect(QPoint(width() - caption_bar::kButtonWidth - scroll, 1),
                 QPoint(width() - caption_bar::kButtonWidth - 1, height() - 2));
}

QRect CBrowserBar::PromptRect() const {
    return QRect(QPoint(width() - caption_bar::kButtonWidth, 1), QPoint(width() - 2, height() - 2));
}

// Takes the bar's full height, so a click just above or below the picture counts as well.
QRect CBrowserBar::StatusImageColumn() const {
    return {width() - 5 - caption_bar::kImageSize, 0, caption_bar::kImageSize, height()};
}

void CBrowserBar::UpdateStatus() {
    QString text;
    int state = 0;
    const CFileManData* data = side_ ? side_->data() : nullptr;
    if (const KT_GrellInfoMan* model = data && data->IsRemote() ? data->GetGrellInfo() : nullptr) {
        KT_String status;
        KT_CONN_CLR colour = KT_CONN_CLR_NONE;
        model->status(status, colour);
        text = ToQString(status);
        state = static_cast<int>(colour);
    } else {
        // Without a connection model, as on a local side, the last text and state stay as they
        // were.
        return;
    }
    if (text == status_text_ && state == state_) return;
    status_text_ = text;
    state_ = state;
    update();
}

// Climbs from the focus widget to see whether the side is among its parents. A move between two
// panes of the same side changes nothing and causes no redraw; with no focus widget the side
// counts as left.
void CBrowserBar::OnFocusChanged() {
    bool inside = false;
    for (const QWidget* w = QApplication::focusWidget(); w && !inside; w = w->parentWidget())
        inside = w == side_;
    if (inside == focused_) return;
    focused_ = inside;
    update();
}

void CBrowserBar::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QRect area = rect();
    const CFileManData* data = side_ ? side_->data() : nullptr;
    const CBrowseSplt* window = side_ ? side_->Window() : nullptr;
    // The highlight tells which of two sides has the focus, so a window with one side does without
    // it.
    const bool active = focused_ && window && window->HasTwoSides();
    if (active) {
        QLinearGradient gradient(area.topLeft(), area.topRight());
        gradient.setColorAt(0, palette().color(QPalette::Active, QPalette::Highlight));
        gradient.setColorAt(1, palette().color(QPalette::Active, QPalette::Highlight).lighter(160));
        painter.fillRect(area, gradient);
    } else {
        painter.fillRect(area, palette().color(QPalette::Button));
    }
    // Emptied before the early returns below, so it holds text only when a path was really drawn.
    shown_path_.clear();
    if (!data || !window) return;
    const QColor text_colour =
        palette().color(active ? QPalette::HighlightedText : QPalette::ButtonText);
    painter.setPen(text_colour);

    // Type icon and caption.
    int x = 1;
    const std::vector<QIcon>& icons = CTarvexApp::Get().images.ds_icons();
    const int icon = ManagerIcon(static_cast<int>(data->GetType()));
    if (icon >= 0 && static_cast<std::size_t>(icon) < icons.size()) {
        icons[static_cast<std::size_t>(icon)].paint(&painter, x, 2, caption_bar::kImageSize,
                                                    caption_bar::kImageSize);
    }
    // Moves on even when no icon was painted, so captions line up: 1 + 16 + 7 puts the text at 24.
    x += caption_bar::kImageSize + 7;
    const QFont& bold = caption_bar::AppFont(3, this);
    painter.setFont(bold);
    const QRect text_area(x, 2, std::max(0, width() - x), height() - 2);
    QRect drawn;
    painter.drawText(text_area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     side_->caption(), &drawn);
    // An empty caption draws nothing to measure, so the text start is taken as its end.
    const int caption_end = side_->caption().isEmpty() ? x : drawn.right() + 1;

    // Right end: the connection state, or the local side's buttons.
    int free_end = width();
    if (data->IsRemote()) {
        // The right 25 pixels are kept for the picture. In a bar 400 wide the status text ends
        // before x 375, and the picture starts at 381.
        const QRect status_room(QPoint(caption_end, 2),
                                QPoint(width() - (caption_bar::kImageSize + 9) - 1, height() - 1));
        painter.setFont(caption_bar::AppFont(0, this));
        QRect status_drawn;
        painter.drawText(status_room, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                         status_text_, &status_drawn);
        caption_bar::DrawStateImage(
            painter,
            {status_room.right() + 1 + 6, 2, caption_bar::kImageSize, caption_bar::kImageSize},
            ConnStateImage(state_, data->HasLoginState()));
        // The path may run up to where the status text really begins: 375 - 60 = 315 for a text 60
        // wide.
        free_end = status_room.right() + 1 - status_drawn.width();
    } else {
        QStyleOptionButton drop;
        drop.initFrom(this);
        drop.rect = DropRect();
        drop.state |= pressed_ == kDrives ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawControl(QStyle::CE_PushButtonBevel, &drop, &painter, this);
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &drop, &painter, this);
        QStyleOptionButton prompt;
        prompt.initFrom(this);
        prompt.rect = PromptRect();
        prompt.state |= pressed_ == kPrompt ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawControl(QStyle::CE_PushButtonBevel, &prompt, &painter, this);
        painter.setFont(caption_bar::AppFont(0, this));
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(prompt.rect.translated(pressed_ == kPrompt ? 1 : 0, 0), Qt::AlignCenter,
                         QStringLiteral(">_"));
        // The prompt's text had the button colour; the path below needs the caption's colour
        // again.
        painter.setPen(text_colour);
        free_end = DropRect().left();
    }

    // The current folder, its leading names elided until it fits.
    const int room_left = caption_end + 10;
    // Keeps 10 pixels after the caption and 6 before whatever stands at the right. A caption
    // ending at 90 and a free end of 315 leave 315 - 6 - 100 = 209. In a bar too narrow for that
    // no path is drawn.
    const int room = free_end - 6 - room_left;
    if (room <= 0) return;
    painter.setFont(bold);
    const QFontMetrics metrics(bold);
    // The test measures the inert text in the bold font, exactly what is drawn afterwards, so a
    // path that passes also fits on the screen.
    const KT_String path = CaptionPathText(
        data->path_syntax(), data->GetPathCurr(), [&metrics, room](const KT_String& text) {
            return metrics.horizontalAdvance(ToQString(InertText(text))) <= room;
        });
    if (path.empty()) return;
    shown_path_ = ToQString(InertText(path));
    painter.drawText(QRect(room_left, 2, room, height() - 2),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown_path_);
}

void CBrowserBar::mousePressEvent(QMouseEvent* event) {
    if (!side_) return;
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A click with either button moves the focus to the side's first pane, or to the side if it
    // has none, and so makes this side the active one.
    QWidget* focus = side_->splitter().GetPaneAt(0);
    (focus ? focus : static_cast<QWidget*>(side_))->setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    if (IsRemote()) {
        if (StatusImageColumn().contains(at)) {
            // The menu's lamps are refreshed just before it opens. Running it returns null when it
            // is dismissed, and then no command follows.
            conn_menu_->UpdateLamps();
            if (const QAction* chosen = exec_menu(*conn_menu_, mapToGlobal(at)))
                RunConnCommand(chosen->data().toInt());
        }
        return;
    }
    // A press only marks the button; the action waits for the release, so the user can still draw
    // the mouse away.
    if (DropRect().contains(at))
        pressed_ = kDrives;
    else if (PromptRect().contains(at))
        pressed_ = kPrompt;
    else
        return;
    RedrawButton(pressed_);
}

void CBrowserBar::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    if (IsRemote() || pressed_ == kNone) return;
    const QRect button = pressed_ == kDrives ? DropRect() : PromptRect();
    if (button.contains(event->position().toPoint())) return;
    const int was = pressed_;
    // Leaving the button cancels the press for good: coming back with the mouse button still held
    // does not set it again, and the release then does nothing.
    pressed_ = kNone;
    RedrawButton(was);
}

void CBrowserBar::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (!side_ || IsRemote() || pressed_ == kNone) return;
    const QPoint at = event->position().toPoint();
    const int was = pressed_;
    CFileManData* data = side_->data();
    if (was == kPrompt && PromptRect().contains(at) && data) {
        // An empty folder text starts no terminal.
        const KT_String folder = data->PathText(data->GetPathCurr());
        if (!folder.empty() && open_prompt) (void)open_prompt(ToQString(data->CompleteDir(folder)));
    } else if (was == kDrives && DropRect().contains(at)) {
        ShowDriveMenu(mapToGlobal(at));
    }
    // Cleared only after the action, so the drive button stays sunken while its menu is open.
    pressed_ = kNone;
    RedrawButton(was);
}

void CBrowserBar::ShowDriveMenu(const QPoint& global) {
    drive_map_.clear();
    QMenu menu(this);
    // Only entries that are added use up a number. If the second of three volumes has no path, the
    // others get kFirstDriveCmd and kFirstDriveCmd + 1, and drive_map_ leads from the number back
    // to the path.
    int command = kFirstDriveCmd;
    for (const auto& [name, path] : drives ? drives() : decltype(drives())()) {
        if (name.isEmpty() || path.isEmpty()) continue;
        menu.addAction(name)->setData(command);
        drive_map_[command++] = path;
    }
    // With no usable volume no empty menu pops up.
    if (drive_map_.empty()) return;
    const QAction* chosen = exec_menu(menu, global);
    if (!chosen) return;
    const auto found = drive_map_.find(chosen->data().toInt());
    // Fetched after the menu has closed, because a menu runs its own event loop, in which the
    // side's state can change.
    CFileManData* data = side_ ? side_->data() : nullptr;
    if (found != drive_map_.end() && data)
        (void)data->SetPathText(ToKtString(found->second), true, true);
}

void CBrowserBar::RunConnCommand(int command) {
    const CBrowseSplt* window = side_ ? side_->Window() : nullptr;
    // The action is looked up and tested again here, as it may have become disabled while the menu
    // was open.
    QAction* action = window ? window->command(command) : nullptr;
    if (action && action->isEnabled()) action->trigger();
}

void CBrowserBar::RedrawButton(int which) {
    // One pixel more on each side takes in the button's edge. Any value but kDrives means the
    // prompt button, so callers pass the button that was held and not kNone.
    update((which == kDrives ? DropRect() : PromptRect()).adjusted(-1, -1, 1, 1));
}

}  // namespace tarvex

/*
 * Extends a pane frame with searching the focused list or tree, moving the focus between panes,
 * staying on top, flashing and window transparency. CreateActions builds one QAction per command,
 * and UpdateCommands sets their state from a snapshot taken by facts(). One timer fades the window
 * through FadeTick, the other repeats the alert. Opacity, the top-most flag and the alert act on
 * window(), the outermost window, even when this frame is nested. WriteLayout and ReadLayout
 * exchange the settings with storage.
 */
#include "transfer/client/shell/ui/inner_frm.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QListWidget>
#include <QTimer>
#include <QTreeWidget>

#include "core/kt_storage.h"
#include "platform/registry.h"
#include "qtshared/message_boxes.h"
#include "transfer/client/panes/ui/file_splitter.h"
#include "transfer/client/shell/ui/dlg_app_info.h"
#include "transfer/client/shell/ui/dlg_find.h"
#include "transfer/client/shell/ui/dlg_transparency.h"

namespace tarvex {
namespace inner_frm {

// True for the ancestor itself too; a null widget, as when nothing has the focus, gives false.
bool Within(const QWidget* widget, const QWidget* ancestor) {
    for (; widget; widget = widget->parentWidget())
        if (widget == ancestor) return true;
    return false;
}

// Pre-order: the item after `item` (first child, next sibling, an ancestor's next sibling).
QTreeWidgetItem* NextInTree(QTreeWidgetItem* item) {
    if (item->childCount() > 0) return item->child(0);
    // With roots A (children A1, A2) and B the walk gives A, A1, A2, B, then null: A2 has no next
    // sibling, so the loop climbs to A and takes B.
    for (QTreeWidgetItem* at = item; at; at = at->parent()) {
        QTreeWidgetItem* parent = at->parent();
        const QTreeWidget* tree = at->treeWidget();
        const int index = parent ? parent->indexOfChild(at) : tree->indexOfTopLevelItem(at);
        const int siblings = parent ? parent->childCount() : tree->topLevelItemCount();
        if (index + 1 < siblings)
            return parent ? parent->child(index + 1) : tree->topLevelItem(index + 1);
    }
    return nullptr;
}

// Searches the first column down to the last item and does not wrap round. Collapsed branches are
// searched too, as the walk follows the items and not what is visible.
bool FindInTree(QTreeWidget* tree, const QString& text, Qt::CaseSensitivity cs, bool cont) {
    if (tree->topLevelItemCount() == 0) return false;
    QTreeWidgetItem* item = cont ? tree->currentItem() : nullptr;
    item = item ? NextInTree(item) : tree->topLevelItem(0);
    // Without a selected item a continued search skips the first root item too.
    if (cont && !tree->currentItem() && item) item = NextInTree(item);
    for (; item; item = NextInTree(item)) {
        if (!item->text(0).contains(text, cs)) continue;
        tree->clearSelection();
        tree->setCurrentItem(item);
        item->setSelected(true);
        tree->scrollToItem(item);
        return true;
    }
    return false;
}

bool FindInList(QListWidget* list, const QString& text, Qt::CaseSensitivity cs, bool cont) {
    // A continued search starts below the selection: with row 4 selected it runs from row 5 to the
    // end. Without a selection it starts at row 0.
    int start = 0;
    if (cont) {
        const QList<QListWidgetItem*> selected = list->selectedItems();
        if (!selected.isEmpty()) start = list->row(selected.first()) + 1;
    }
    for (int row = start; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        if (!item->text().contains(text, cs)) continue;
        // A leftover selection could otherwise be the item from which the next continued search
        // starts.
        list->clearSelection();
        list->setCurrentItem(item);
        item->setSelected(true);
        list->scrollToItem(item);
        return true;
    }
    return false;
}

}  // namespace inner_frm

CInnerFrm::CInnerFrm(bool columns, std::vector<PaneInfo> catalogue, QString pane_removal_setting,
                     QWidget* parent)
    : PaneFrame(columns, std::move(catalogue), parent),
      pane_removal_setting_(std::move(pane_removal_setting)),
      fade_timer_(new QTimer(this)),
      flash_timer_(new QTimer(this)) {
    // ApplyTransparency and the fade ticks take the time from this member, so both have to see the
    // same clock.
    clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    connect(fade_timer_, &QTimer::timeout, this, [this] {
        const QWidget* top = window();
        FadeTick(top->frameGeometry().contains(QCursor::pos()), clock());
    });
    flash_timer_->setInterval(500);
    connect(flash_timer_, &QTimer::timeout, this, [this] { Flash(false); });
    // Notes the last focused widget inside this frame so that changeEvent can give the focus back
    // to it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && inner_frm::Within(now, this)) remembered_focus_ = now;
    });
    CreateActions();
}

void CInnerFrm::CreateActions() {
    struct Row {
        Command command;
        const char* text;
        QKeySequence keys;
        void (CInnerFrm::*run)();
    };
    // action() and UpdateCommands use a command's value as its position in actions_, so the rows
    // have to stand in the order of the Command values.
    const Row rows[] = {
        {.command = Command::AlwaysOnTop, .text = "&Always on Top", .keys = {}, .run = nullptr},
        {.command = Command::Transparency,
         .text = "Transparen&cy",
         .keys = {},
         .run = &CInnerFrm::EditTransparency},
        {.command = Command::Find,
         .text = "&Find (in this pane)",
         .keys = QKeySequence(Qt::CTRL | Qt::Key_F),
         .run = &CInnerFrm::Find},
        {.command = Command::FindNext,
         .text = "Find &Next",
         .keys = QKeySequence(Qt::CTRL | Qt::Key_G),
         .run = &CInnerFrm::FindNext},
        {.command = Command::NextPane,
         .text = "&Next Pane",
         .keys = QKeySequence(Qt::Key_F6),
         .run = &CInnerFrm::NextPane},
        {.command = Command::PrevPane,
         .text = "&Prev. Pane",
         .keys = QKeySequence(Qt::SHIFT | Qt::Key_F6),
         .run = &CInnerFrm::PrevPane},
    };
    for (const Row& row : rows) {
        auto* act = new QAction(QString::fromLatin1(row.text), this);
        act->setShortcut(row.keys);
        if (row.run) {
            const auto run = row.run;
            connect(act, &QAction::triggered, this, [this, run] { (this->*run)(); });
        }
        addAction(act);
        actions_.push_back(act);
    }
    QAction* top = action(Command::AlwaysOnTop);
    top->setCheckable(true);
    connect(top, &QAction::triggered, this, [this](bool on) { SetAlwaysOnTop(on); });
    // A click toggles the check mark by itself; UpdateCommands at the end of EditTransparency sets
    // it to what the rule says, also after Cancel.
    action(Command::Transparency)->setCheckable(true);
    ScopeShortcuts();
}

void CInnerFrm::ScopeShortcuts() {
    // Only the outermost frame answers the keys: the frames nested in it have the same
    // shortcuts, and two of them in reach of the focus would cancel each other out.
    const Qt::ShortcutContext context =
        isWindow() ? Qt::WidgetWithChildrenShortcut : Qt::WidgetShortcut;
    for (QAction* act : actions_) act->setShortcutContext(context);
}

QAction* CInnerFrm::action(Command command) const {
    return actions_[static_cast<std::size_t>(command)];
}

FrameFacts CInnerFrm::facts() const {
    return {.leaf_panes = splitter().LeafCount(),
            .always_on_top = topmost_,
            .mode = mode,
            .can_find = CanFind(),
            .has_search_text = !search_text.isEmpty()};
}

void CInnerFrm::UpdateCommands() {
    const FrameFacts now = facts();
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        const FrameCommandState state = FrameCommandRule(static_cast<Command>(i), now);
        actions_[i]->setEnabled(state.enabled);
        if (actions_[i]->isCheckable()) actions_[i]->setChecked(state.checked);
    }
}

void CInnerFrm::EditTransparency() {
    CDlgTransparency dialog(*this, this);
    if (dialog.exec() == QDialog::Accepted) ApplyTransparency();
    UpdateCommands();
}

void CInnerFrm::Find() {
    UpdateCommands();
    if (!action(Command::Find)->isEnabled()) return;
    // FindInFocusPane searches whatever has the focus, so the pane is noted before the dialog
    // takes it and focused again before the search. The QPointer turns null if the pane is deleted
    // meanwhile.
    QPointer<QWidget> pane = QApplication::focusWidget();
    CDlgFind dialog(search_text, case_sensitive, this);
    if (dialog.exec() != QDialog::Accepted) return;
    search_text = dialog.text();
    case_sensitive = dialog.case_sensitive();
    if (pane) pane->setFocus();
    if (!FindInFocusPane(false)) NotFound();
}

void CInnerFrm::NotFound() {
    // With the text forgotten, a later FindNext returns at once instead of showing the box again.
    search_text.clear();
    (void)QtShared::ShowBox("String not found.", MsgButtons::Ok, MsgIcon::Exclamation, "Search");
}

CInnerFrm::~CInnerFrm() {
    fade_timer_->stop();
    StopFlash();
}

void CInnerFrm::SetOpacity(int alpha) {
    // The cast makes this a floating-point division; with integers an alpha below kOpaque would
    // give 0.
    window()->setWindowOpacity(static_cast<double>(std::clamp(alpha, 0, kOpaque)) / kOpaque);
}

void CInnerFrm::ApplyTransparency() {
    fade_timer_->stop();
    switch (mode) {
        case TransparencyMode::Fixed:
            opacity_ = min_opacity;
            break;
        case TransparencyMode::Automatic:
            opacity_ = kOpaque;
            // The window first stays opaque for the hold time: 5 seconds put its end at now + 5000
            // ms. Widening before the multiplication avoids an int overflow.
            hold_until_ms_ = clock() + std::int64_t{hold_seconds} * 1000;
            fade_timer_->start(fade_period_ms());
            break;
        case TransparencyMode::Off:
        default:
            opacity_ = kOpaque;
            break;
    }
    SetOpacity(opacity_);
}

void CInnerFrm::FadeTick(bool pointer_inside, std::int64_t now_ms) {
    if (mode != TransparencyMode::Automatic) return;
    // Each tick with the pointer inside moves the end of the hold on, so the hold time counts from
    // the last tick before the pointer left.
    if (pointer_inside) hold_until_ms_ = now_ms + std::int64_t{hold_seconds} * 1000;
    const int next = FadeStep(opacity_, min_opacity, pointer_inside, now_ms > hold_until_ms_);
    if (next == opacity_) return;
    opacity_ = next;
    SetOpacity(opacity_);
}

bool CInnerFrm::fading() const {
    return fade_timer_->isActive();
}

int CInnerFrm::fade_period_ms() const {
    // A speed below 1 counts as 1; ReadLayout can leave a 0 here, since it limits the upper end
    // alone.
    return FadePeriodMs(static_cast<std::uint32_t>(std::max(speed, 1)));
}

void CInnerFrm::StartFlash() {
    // Starting a running timer again would push the next alert back.
    if (!flash_timer_->isActive()) flash_timer_->start();
}

void CInnerFrm::StopFlash() {
    if (!flash_timer_->isActive()) return;
    flash_timer_->stop();
    Flash(true);
}

bool CInnerFrm::flashing() const {
    return flash_timer_->isActive();
}

void CInnerFrm::Flash(bool stop) {
    // The alert lasts one timer interval, 500 ms, so successive ticks keep it going. Qt ignores
    // the request while the window is active.
    if (!stop) QApplication::alert(window(), flash_timer_->interval());
}

bool CInnerFrm::always_on_top() const {
    return topmost_;
}

void CInnerFrm::SetAlwaysOnTop(bool on) {
    topmost_ = on;
    QWidget* top = window();
    // Qt hides a window when its flags change, so a visible one has to be shown again; a hidden
    // one stays hidden.
    const bool visible = top->isVisible();
    top->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible) top->show();
}

bool CInnerFrm::WriteLayout(KT_Storage& storage) const {
    const FrameRecord record{.always_on_top = topmost_,
                             .mode = static_cast<std::uint32_t>(mode),
                             .min_opacity = static_cast<std::uint32_t>(min_opacity),
                             .speed = static_cast<std::uint32_t>(std::max(speed, 1)),
                             .hold_seconds = static_cast<std::uint32_t>(hold_seconds)};
    return WriteFrameRecord(storage, record);
}

bool CInnerFrm::ReadLayout(KT_Storage& storage) {
    FrameRecord record;
    if (!ReadFrameRecord(storage, record)) return false;
    if (!apply_stored_transparency) return true;
    // Stored values are brought into range: speed to at most 50, the hold time to at most 3600
    // seconds, the opacity to 0 up to kOpaque; a mode above 2 becomes Off.
    speed = static_cast<int>(std::min<std::uint32_t>(record.speed, 50));
    mode = record.mode <= 2 ? static_cast<TransparencyMode>(record.mode) : TransparencyMode::Off;
    min_opacity = static_cast<int>(std::clamp<std::uint32_t>(record.min_opacity, 0, kOpaque));
    hold_seconds = static_cast<int>(std::min<std::uint32_t>(record.hold_seconds, 3600));
    if (record.always_on_top) SetAlwaysOnTop(!topmost_);
    UpdateCommands();
    if (mode != TransparencyMode::Off) ApplyTransparency();
    return true;
}

bool CInnerFrm::FindInFocusPane(bool continue_search) {
    // An empty text is contained in every string and would match the first item.
    if (search_text.isEmpty()) return false;
    QWidget* focus = QApplication::focusWidget();
    const Qt::CaseSensitivity cs = case_sensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (auto* tree = qobject_cast<QTreeWidget*>(focus))
        return inner_frm::FindInTree(tree, search_text, cs, continue_search);
    if (auto* list = qobject_cast<QListWidget*>(focus))
        return inner_frm::FindInList(list, search_text, cs, continue_search);
    return false;
}

// Has to accept the same widget kinds as FindInFocusPane, or Find would be offered where it cannot
// search.
bool CInnerFrm::CanFind() const {
    QWidget* focus = QApplication::focusWidget();
    if (auto* tree = qobject_cast<QTreeWidget*>(focus)) return tree->topLevelItemCount() > 0;
    if (auto* list = qobject_cast<QListWidget*>(focus)) return list->count() > 0;
    return false;
}

void CInnerFrm::FindNext() {
    if (search_text.isEmpty() || FindInFocusPane(true)) return;
    NotFound();
}

void CInnerFrm::MovePaneFocus(int step) {
    const int leaves = splitter().LeafCount();
    if (leaves < 2) return;
    int index = 0;
    const bool has_focus = splitter().GetFocusPane(&index) != nullptr;
    int next = has_focus ? index + step : (step > 0 ? 0 : leaves - 1);
    // Wraps at both ends. Adding leaves corrects the negative remainder: with 3 panes, -1 gives
    // (-1 + 3) % 3 = 2, and 3 gives 0.
    next = (next % leaves + leaves) % leaves;
    if (QWidget* pane = splitter().GetPaneAt(next)) pane->setFocus(Qt::TabFocusReason);
}

void CInnerFrm::NextPane() {
    MovePaneFocus(1);
}

void CInnerFrm::PrevPane() {
    MovePaneFocus(-1);
}

bool CInnerFrm::CanRemovePane(QWidget*) {
    // Without a setting name, panes may be removed. Otherwise the named registry value has to be a
    // number other than 0; a missing value or one of another type refuses.
    if (pane_removal_setting_.isEmpty()) return true;
    const QByteArray name = pane_removal_setting_.toUtf8();
    const auto value = platform::Registry::read(
        platform::Hive::CurrentUser, CDlgAppInfo::kUiKey,
        std::string_view(name.constData(), static_cast<std::size_t>(name.size())));
    const auto number = value ? value->as_dword() : std::nullopt;
    return number && *number != 0;
}

void CInnerFrm::changeEvent(QEvent* event) {
    PaneFrame::changeEvent(event);
    // A new parent can turn a window into a nested frame or back, which changes the shortcut
    // context.
    if (event->type() == QEvent::ParentChange) ScopeShortcuts();
    if (event->type() != QEvent::ActivationChange || !isActiveWindow()) return;
    // The focus on the frame itself goes down through splitters of a single pane.
    const QWidget* focus = QApplication::focusWidget();
    if (!focus || focus == this) {
        // Descends through nested single-pane frames and stops at a widget that is no frame or at
        // a frame with another number of panes; the innermost one reached gets the focus last.
        for (const PaneFrame* frame = this; frame && frame->splitter().count() == 1;) {
            QWidget* only = frame->splitter().widget(0);
            only->setFocus(Qt::ActiveWindowFocusReason);
            frame = qobject_cast<const PaneFrame*>(only);
        }
    }
    // The focus is asked for again, since the loop above may have moved it into the frame; the
    // remembered widget is then left alone.
    if (remembered_focus_ && !inner_frm::Within(QApplication::focusWidget(), this))
        remembered_focus_->setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace tarvex

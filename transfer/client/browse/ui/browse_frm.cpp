/*
 * Puts together a browse window of one or two file sides with its menu, tool bar and status bar,
 * and manages it until it is deleted. OpenBrowseWindow brings back the window that already serves
 * a manager or constructs a new one, which is usable only after CreateFrame has succeeded. Closing
 * hides the window; CloseIfUnused schedules the deletion once the sides' managers are released,
 * and CloseIfIdle also waits for requests and busy connections. The windows share a list, a
 * cascade for their places and a locked map of visible sides. A stored layout is read during
 * creation, but its panes are placed at the first show.
 */
#include "transfer/client/browse/ui/browse_frm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QResizeEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <mutex>

#include "core/kt_informer.h"
#include "core/kt_msg.h"
#include "core/kt_speed.h"
#include "core/kt_storage.h"
#include "facade/kt_tvx.h"
#include "facade/kt_tvx_events.h"
#include "facade/kt_view_ds.h"
#include "facade/kt_view_options.h"
#include "model/kt_file_req_info_man.h"
#include "model/kt_msg_ext.h"
#include "model/kt_req_types.h"
#include "platform/registry.h"
#include "transfer/client/browse/sync_browse.h"
#include "transfer/client/browse/ui/browse_cmds.h"
#include "transfer/client/browse/ui/browse_proto.h"
#include "transfer/client/browse/ui/browse_side.h"
#include "transfer/client/browse/ui/file_man_data.h"
#include "transfer/client/browse/ui/file_view.h"
#include "transfer/client/browse/ui/status_message_pane.h"
#include "transfer/client/panes/layout_blob.h"
#include "transfer/client/panes/ui/file_splitter.h"
#include "transfer/client/shell/ui/dlg_app_info.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/lib_hooks.h"
#include "transfer/client/shell/ui/window_placement.h"

namespace tarvex {

namespace browse_frm {

// A function-local static, so the list exists from its first use. The constructor adds a window
// and the destructor removes it; there is no lock, unlike for Visibility(), so it belongs to the
// thread that runs the windows.
std::vector<CBrowseSplt*>& Registry() {
    static std::vector<CBrowseSplt*> windows;
    return windows;
}

// Whether each side's window is shown, by the side's address as its manager's informer knows
// it. The library asks from its own threads (before it ends the connections of a manager nobody
// uses, before a keep-alive), so the answer is kept here under a lock and no window is touched.
struct SideVisibility {
    std::mutex lock;
    std::map<const void*, bool> shown;
};
SideVisibility& Visibility() {
    static SideVisibility visibility;
    return visibility;
}

// Targets that are not browse sides (the main window) count as shown, as without the hook.
bool TargetVisible(void* target) {
    SideVisibility& v = Visibility();
    // Held until the return value is computed: found points into the map, and ForgetSide may erase
    // that entry from another thread.
    const std::lock_guard guard(v.lock);
    const auto found = v.shown.find(target);
    return found == v.shown.end() || found->second;
}

// Takes the screen of the given widget, then the primary screen, then a fixed 1024 by 768, so the
// size calculations have a rectangle even without a screen. With available set, the parts reserved
// by the desktop, such as a task bar, are left out.
QRect ScreenRect(const QWidget* near, bool available) {
    const QScreen* screen = near ? near->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return {0, 0, 1024, 768};
    return available ? screen->availableGeometry() : screen->geometry();
}

// Runs while the base class is being constructed, before this window's own members exist, and so
// gets everything as parameters. A side whose id has no browse protocol gets no entry.
std::vector<PaneInfo> Catalogue(const KT_FileManId& left, const KT_FileManId& right,
                                std::uint16_t layout, const QWidget* owner) {
    const QRect screen = ScreenRect(owner, false);
    const BrowseSize size =
        BrowseWindowSize(screen.width(), screen.height(), layout, left.valid(), right.valid());
    // Bit 0x01 adds the tree's width and bit 0x02 the list's. With a tree of 200 and a list of
    // 400, mask 3 gives 600, mask 2 gives 400 and mask 0 gives 200, the last because
    // CreateSidePanes gives a side without panes its tree.
    const auto width = [&size](std::uint8_t mask) {
        const int w = ((mask & 0x01) ? size.tree : 0) + ((mask & 0x02) ? size.list : 0);
        return std::max(w, size.tree);
    };
    std::vector<PaneInfo> catalogue;
    if (const BrowseProtocol* protocol = BrowseProtocolOf(left)) {
        catalogue.push_back({.class_name = QString::fromLatin1(protocol->side_class),
                             .side = 1,
                             .size = width(SideByte(layout, 1))});
    }
    if (const BrowseProtocol* protocol = BrowseProtocolOf(right)) {
        catalogue.push_back({.class_name = QString::fromLatin1(protocol->side_class),
                             .side = 2,
                             .size = width(SideByte(layout, 2))});
    }
    return catalogue;
}

int CaptionHeight() {
    return QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
}

}  // namespace browse_frm

// The fallback covers both a missing value and one that is not stored as a number, so callers need
// no check of their own.
std::uint32_t BrowseUiValue(std::string_view name, std::uint32_t fallback) {
    const auto value =
        platform::Registry::read(platform::Hive::CurrentUser, CDlgAppInfo::kUiKey, name);
    const auto number = value ? value->as_dword() : std::nullopt;
    return number ? *number : fallback;
}

// Only records the ids, the layout and the start paths and prepares the window; the sides, the
// commands and the bars come from CreateFrame.
CBrowseSplt::CBrowseSplt(KT_Tvx& tvx, const KT_FileManId& left, std::uint16_t layout,
                         const KT_String& left_path, const KT_String& right_path,
                         const KT_FileManId& right, QWidget* owner)
    : CInnerFrm(true, browse_frm::Catalogue(left, right, layout, owner),
                QStringLiteral("PaneRmBrowse"), owner),
      tvx_(tvx),
      left_(left),
      right_(right),
      layout_(layout),
      left_path_(left_path),
      right_path_(right_path) {
    CBrowseFrm::RegisterPanes();
    // The hook is one for the whole process. Each window sets the same function, which looks up
    // the side in the shared map, so the number of windows does not matter.
    KT_Informer::set_impl_visible(&browse_frm::TargetVisible);
    setWindowFlag(Qt::Window);
    // The close must not delete the window, because closeEvent may have to keep it hidden for work
    // that still runs; Destroy does the deleting.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The file panes' info tips show also while the window is not the active one.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setProperty("helpTopic", QStringLiteral("html/browsewnd.htm"));
    browse_frm::Registry().push_back(this);
}

CBrowseSplt::~CBrowseSplt() {
    // Makes CloseIfUnused and CloseIfIdle return at once if taking the window apart leads back to
    // them.
    destroying_ = true;
    // The commands go first: the focus leaves the window while it is taken apart.
    delete commands_;
    commands_ = nullptr;
    // The sides go first, while they still belong to a browse window.
    for (int side = 2; side >= 1; --side) delete Side(side);
    // The window leaves the list before the cascade is told, so the count passed on is that of the
    // remaining windows: 0 when the last one goes.
    auto& windows = browse_frm::Registry();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
    Cascade().WindowDestroyed(static_cast<int>(windows.size()));
}

// Returns a copy, so a loop over it stays valid when a window is added to the list or leaves it
// meanwhile.
std::vector<CBrowseSplt*> CBrowseSplt::Windows() {
    return browse_frm::Registry();
}

int CBrowseSplt::Count() {
    return static_cast<int>(browse_frm::Registry().size());
}

BrowseCascade& CBrowseSplt::Cascade() {
    static BrowseCascade cascade;
    return cascade;
}

// The search starts at the widget itself, so a browse window passed in is its own answer. A null
// widget, or one outside the browse windows, gives null.
CBrowseSplt* CBrowseSplt::FromChildWnd(const QWidget* widget) {
    for (auto* w = const_cast<QWidget*>(widget); w; w = w->parentWidget()) {
        if (auto* window = qobject_cast<CBrowseSplt*>(w)) return window;
    }
    return nullptr;
}

// Finds the window through the manager's informer, whose target is the side that listens to it. A
// manager without an informer or a target has no window here.
CBrowseSplt* CBrowseSplt::OfManager(KT_Tvx& tvx, const KT_FileManId& id) {
    const KT_Informer* informer = tvx.man_informer(id);
    void* target = informer ? informer->target() : nullptr;
    if (!target) return nullptr;
    // Only a side of a window of ours is taken; the target is never cast blindly.
    for (CBrowseSplt* window : browse_frm::Registry()) {
        for (int side = 1; side <= 2; ++side) {
            CBrowseFrm* frame = window->Side(side);
            // The comparison is by address only. Both sides are brought to QObject pointers first,
            // since another base of the same object could have a different address; SetSideShown
            // uses the same form for its keys.
            if (frame && static_cast<QObject*>(frame) == static_cast<QObject*>(target))
                return window;
        }
    }
    return nullptr;
}

// Hands the start paths out once: they are cleared here, so a second call gets empty strings.
void CBrowseSplt::TakeStartPaths(KT_String& left, KT_String& right) {
    left = left_path_;
    right = right_path_;
    left_path_ = KT_String();
    right_path_ = KT_String();
}

// ---- creation

bool CBrowseSplt::CreateFrame(bool show) {
    if (created_) return false;
    // The first side is required. A right id without a protocol is no failure and leads to a
    // window with one side.
    if (BrowseProtocolOf(left_) == nullptr) return false;
    const QRect screen = browse_frm::ScreenRect(parentWidget(), false);
    // The wished size comes from the whole screen, while the limits below come from its available
    // area.
    BrowseSize size =
        BrowseWindowSize(screen.width(), screen.height(), layout_, left_.valid(), right_.valid());
    const QRect area = browse_frm::ScreenRect(parentWidget(), true);
    // Two sides with their trees ask for more than a small screen has (1160 pixels on a 1024
    // one): the first size stays inside the free area, the trees giving way to the lists.
    const int room = area.width() - kFrameAllowance;
    if (size.width > room) {
        // The transfer bar between two sides takes its part of the room too.
        const int bar =
            right_.valid() ? CFileTreeFrm::kBarWidth + CFileTreeFrm::kSeparatorWidth : 0;
        size = NarrowBrowseSize(size, room - bar, layout_, left_.valid(), right_.valid(),
                                kLeastTreeWidth);
        // The bar's part was taken off the room for the call above, so the window's width is set
        // to the full room again.
        size.width = room;
    }
    size.height = std::min(size.height, area.height());
    // QRect::right() and bottom() name the last pixel inside the rectangle, so one is added to get
    // the edge: an area starting at 0 and 1920 wide has right() 1919 and is passed on as 1920.
    const BrowseCascade::Point at = Cascade().Place({.left = area.left(),
                                                     .top = area.top(),
                                                     .right = area.right() + 1,
                                                     .bottom = area.bottom() + 1},
                                                    size.width, size.height);
    resize(size.width, size.height);
    move(at.x, at.y);
    setMinimumSize(static_cast<int>(BrowseUiValue("WndMinWidthBrowse", kDefaultMinWidth)),
                   static_cast<int>(BrowseUiValue("WndMinHeightBrowse", kDefaultMinHeight)));

    // Side 1 first, with the first pane its byte asks for; then side 2's panes and side 1's.
    CFileTreeFrm::SetNewPaneSizes(size.tree, size.list);
    // Kept for showEvent, which shares these widths among the panes when there is no stored
    // arrangement.
    first_size_ = size;
    const std::uint8_t left_mask = SideByte(layout_, 1);
    (void)splitter().AddPane(
        {.class_name = browse_panes::ClassOf(FirstPaneOfMask(left_mask)), .side = 1});
    CBrowseFrm* first = Side(1);
    // A side that got no data ends the creation. created_ stays false, and OpenBrowseWindow then
    // drops the unfinished window.
    if (!first || !first->data()) return false;
    // Creates the bars that FitToolBarAtFirstSize measures and LoadLayout shows or hides, so it
    // has to come before both.
    CreateCommands();
    if (BrowseProtocolOf(right_) != nullptr) CreateSidePanes(2, SideByte(layout_, 2));
    // Side 1 already has its first pane; CreateSidePanes passes over panes that exist and adds
    // just the others.
    CreateSidePanes(1, left_mask);
    if (layout_ & kLayoutSwapSides) splitter().SwapFirstPanes();
    // Comes after the swap, because the bar's edge depends on which side stands on the left.
    UpdateTransferBar();
    FitToolBarAtFirstSize(area);
    // From here changeEvent answers to activation, and a second CreateFrame call is refused.
    created_ = true;

    // closeEvent reads the same setting, so loading here and saving there follow one switch. A
    // missing setting counts as 1.
    const BrowseSaveMode save = BrowseSaveModeOf(BrowseUiValue("BrowseSave", 1));
    if (save.load_save) {
        apply_stored_transparency = save.apply_frame;
        (void)LoadLayout();
    }
    UpdateTitle();
    Cascade().WindowCreated(browse_frm::CaptionHeight());
    if (show) {
        this->show();
        raise();
        activateWindow();
    }
    // The keyboard focus goes to the first side's tree, else to its list, else to the side itself.
    QWidget* focus = first->splitter().FindPane({.class_name = browse_panes::kTree, .side = 1});
    if (!focus) focus = first->splitter().FindPane({.class_name = browse_panes::kList, .side = 1});
    (focus ? focus : first)->setFocus();
    return true;
}

// The first size is wide enough for the tool bar's buttons side by side, so none is folded
// behind the bar's extension button, as far as the screen's available area reaches right of the
// window's cascaded place (the cascade keeps its places).
void CBrowseSplt::FitToolBarAtFirstSize(const QRect& area) {
    if (!tool_bar_) return;
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    // The window's frame is not known before it is shown: room is kept for a usual border.
    const int frame = std::max(kFrameAllowance, frameGeometry().width() - width());
    // The row's need is capped by what is left to the screen's edge. With the area ending at 1920,
    // the window at x 300 and a frame of 20, at most 1600 is taken, even for a row that needs
    // 1700.
    const int need = std::min(area.right() + 1 - x() - frame,
                              one_row_need_ + margins.left() + margins.right());
    // The window is only ever widened here; a size that already holds the row stays.
    if (need > width()) resize(need, height());
}

// Moves the actions between the two tool bar rows according to the window's width. An empty second
// row means that the bar is not wrapped, so the rows themselves hold the state and no flag has to
// be kept in step.
void CBrowseSplt::ArrangeToolBar() {
    if (!tool_bar_ || !tool_row2_) return;
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    // Compared with the width measured once when all actions were in one row. The bar's present
    // size hint would not do: it shrinks as soon as the bar is wrapped, and the next resize would
    // unwrap it again.
    const bool wrap = width() - margins.left() - margins.right() < one_row_need_;
    const bool wrapped = !tool_row2_->actions().isEmpty();
    // Resizes come in quick succession, and actions are moved only when the answer changes.
    if (wrap != wrapped) {
        QToolBar* from = wrap ? tool_bar_ : tool_row2_;
        QToolBar* to = wrap ? tool_row2_ : tool_bar_;
        QList<QAction*> moved = from->actions();
        if (wrap) {
            // The second part starts at the separator nearest the middle of the row.
            int before = 0;
            // Without a separator past the middle, split stays at the end, the moved part is empty
            // and the row remains whole.
            qsizetype split = moved.size();
            for (qsizetype i = 0; i < moved.size(); ++i) {
                // Takes the first separator at which the widths before it reach half of the need.
                // With a need of 800, one met after 380 is passed over and one met after 420 is
                // taken. The separator itself stays in the first row, hence i + 1.
                if (moved[i]->isSeparator() && before >= one_row_need_ / 2) {
                    split = i + 1;
                    break;
                }
                if (const QWidget* button = from->widgetForAction(moved[i]))
                    before += button->sizeHint().width();
            }
            moved = moved.mid(split);
        }
        // On unwrapping, the second row's actions are appended in their order behind those that
        // stayed, which restores the original sequence.
        for (QAction* action : moved) {
            from->removeAction(action);
            to->addAction(action);
            // A QToolBar makes a new button for an action added to it, so the drop-down set up on
            // the old button has to be set up again on the new one.
            commands_->menus().SetUpDropDown(to, action);
        }
    }
    // isHidden() tells whether the bar itself was switched off. isVisible() would also be false
    // while the window is not yet shown and would keep the second row hidden.
    tool_row2_->setVisible(!tool_row2_->actions().isEmpty() && !tool_bar_->isHidden());
}

void CBrowseSplt::resizeEvent(QResizeEvent* event) {
    CInnerFrm::resizeEvent(event);
    ArrangeToolBar();
}

// ShowToParent and HideToParent report the bar's own switch, even while the window is hidden. The
// event is passed on to the base class and not swallowed here.
bool CBrowseSplt::eventFilter(QObject* watched, QEvent* event) {
    // The second row follows the tool bar's View command.
    if (watched == tool_bar_ && (event->type() == QEvent::ShowToParent ||
                                 event->type() == QEvent::HideToParent))
        ArrangeToolBar();
    return CInnerFrm::eventFilter(watched, event);
}

// Adds the panes that the side's mask asks for and that are not there yet, so it can be called for
// a side that is partly built.
void CBrowseSplt::CreateSidePanes(int side, std::uint8_t mask) {
    std::vector<PaneId> ids = CBrowseFrm::PaneIdsOfMask(side, mask);
    // A side always shows something: without panes it gets its tree.
    if (ids.empty()) ids.push_back({.class_name = browse_panes::kTree, .side = side});
    for (const PaneId& id : ids) {
        if (!splitter().FindPane(id)) (void)splitter().AddPane(id);
    }
}

void CBrowseSplt::OnPaneCreated(QWidget* pane) {
    // Only a side needs this window and the library; other kinds of pane pass through untouched.
    if (auto* side = qobject_cast<CBrowseFrm*>(pane)) (void)side->Init(this, tvx_);
}

// Refreshes the states first, so the caller gets the action as it stands at this moment. Null
// before CreateCommands and once the destructor has removed the commands.
QAction* CBrowseSplt::command(int id) const {
    if (!commands_) return nullptr;
    commands_->UpdateStates();
    return commands_->menus().action(id);
}

bool CBrowseSplt::RunCommand(int id) {
    return commands_ && commands_->Run(id);
}

void CBrowseSplt::CreateCommands() {
    commands_ = new CBrowseCmds(*this);
    const bool two = BrowseProtocolOf(right_) != nullptr;
    QMenuBar* bar = commands_->BuildMenuBar(two);
    auto* box = qobject_cast<QVBoxLayout*>(layout());
    if (box) box->setMenuBar(bar);
    tool_bar_ = commands_->menus().BuildToolBar(BrowseUiValue("BrowseSmallTB", 0) != 0 ? 16 : 24);
    if (two) {
        // The transfer between the sides until the side's own transfer bar offers it.
        tool_bar_->addSeparator();
        for (int id : {kBcTransferToRight, kBcTransferToLeft, kBcSyncBrowsing})
            tool_bar_->addAction(commands_->menus().action(id));
    }
    // Measured now, with the transfer commands already added and nothing moved to the second row;
    // ArrangeToolBar and FitToolBarAtFirstSize rely on this as the full width.
    one_row_need_ = tool_bar_->sizeHint().width();
    tool_row2_ = new QToolBar(this);
    tool_row2_->setObjectName(QStringLiteral("toolBarRow2"));
    tool_row2_->setIconSize(tool_bar_->iconSize());
    tool_row2_->setToolButtonStyle(tool_bar_->toolButtonStyle());
    tool_row2_->hide();
    // Lets eventFilter see when the bar is switched on or off.
    tool_bar_->installEventFilter(this);
    status_bar_ = new QStatusBar(this);
    status_bar_->setObjectName(QStringLiteral("statusBar"));
    message_pane_ = new StatusMessagePane(status_bar_);
    items_pane_ = new QLabel(status_bar_);
    size_pane_ = new QLabel(status_bar_);
    // Minimum widths of 22 and 23 blanks in the window's font keep a place for both panes while
    // SetStatusItems has them empty.
    items_pane_->setMinimumWidth(fontMetrics().horizontalAdvance(QString(22, QLatin1Char(' '))));
    size_pane_->setMinimumWidth(fontMetrics().horizontalAdvance(QString(23, QLatin1Char(' '))));
    status_bar_->addWidget(message_pane_, 1);
    status_bar_->addPermanentWidget(items_pane_);
    status_bar_->addPermanentWidget(size_pane_);
    if (box) {
        // The two rows go in above the splitter, in this order, and the status bar below it. The
        // stretch factor gives the spare height to the splitter.
        box->insertWidget(0, tool_bar_);
        box->insertWidget(1, tool_row2_);
        box->addWidget(status_bar_);
        box->setStretchFactor(&splitter(), 1);
    }
    SetStatusReady();
}

// ---- sides

CBrowseFrm* CBrowseSplt::Side(int side) const {
    // The number names the side, not its place: after a swap side 1 stands on the right. The pane
    // is looked up at each call, so the answer follows panes that come and go, and callers must
    // expect null.
    if (side != 1 && side != 2) return nullptr;
    return qobject_cast<CBrowseFrm*>(
        splitter().FindPane({.class_name = browse_panes::kSide, .side = side}));
}

// Left means side 1 here, wherever it is shown. The out pointer is written also when there is no
// side or no data, and then gets null, so callers need not set it first.
KT_FileManId CBrowseSplt::GetLeftManId(CFileManData** data) const {
    CBrowseFrm* side = Side(1);
    CFileManData* found = side ? side->data() : nullptr;
    if (data) *data = found;
    return found ? found->GetId() : KT_FileManId();
}

KT_FileManId CBrowseSplt::GetRightManId(CFileManData** data) const {
    CBrowseFrm* side = Side(2);
    CFileManData* found = side ? side->data() : nullptr;
    if (data) *data = found;
    return found ? found->GetId() : KT_FileManId();
}

// Decided by the ids given to the constructor, not by the panes, so the answer is the same before
// side 2 has been built.
bool CBrowseSplt::HasTwoSides() const {
    return BrowseProtocolOf(left_) != nullptr && BrowseProtocolOf(right_) != nullptr;
}

bool CBrowseSplt::IsListHidden(int side) const {
    return tarvex::IsListHidden(layout_, side);
}

// When the focus is in another window, or nowhere, the first side stands in, so commands still
// have a side to work on.
CFileManData* CBrowseSplt::FocusData() const {
    CBrowseFrm* side = CBrowseFrm::FromChildWnd(QApplication::focusWidget());
    if (!side || CBrowseSplt::FromChildWnd(side) != this) side = Side(1);
    return side ? side->data() : nullptr;
}

void CBrowseSplt::TogglePane(int side, BrowsePane pane) {
    // A side without a protocol does not exist in this window, and no pane may be created for it.
    const KT_DsId& id = side == 1 ? left_ : right_;
    if (BrowseProtocolOf(id) == nullptr) return;
    (void)splitter().TogglePane({.class_name = browse_panes::ClassOf(pane), .side = side});
}

// ---- transfer between the sides, the current path, the data-source tree

int CBrowseSplt::LeftShownSide() const {
    // Tells the side by the position of side 1's frame in the outer splitter: index 0 means 1,
    // anything else, a missing side 1 included, means 2.
    const CBrowseFrm* first = Side(1);
    return first && splitter().indexOf(const_cast<CBrowseFrm*>(first)) == 0 ? 1 : 2;
}

namespace browse_frm {

// The pane of a side that a transfer takes: the focused file pane, else the tree, else the list.
CFileView* TransferView(const CBrowseFrm* side) {
    if (!side) return nullptr;
    // The focused pane counts only if it belongs to the asked side. In a transfer from a focused
    // list, the source therefore uses that list, while the destination falls through to its tree
    // or list.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto* view = dynamic_cast<CFileView*>(w); view && view->side() == side) return view;
    }
    for (const QString& name : {browse_panes::kTree, browse_panes::kList}) {
        if (auto* view = dynamic_cast<CFileView*>(side->splitter().FindPane({.class_name = name})))
            return view;
    }
    return nullptr;
}

// The file pane holding the focus, when it is one.
CFileView* FocusView(const CBrowseSplt* window) {
    // The nearest file pane above the focus decides. If it belongs to another window the answer is
    // null, and unlike TransferView there is no substitute, since the caller asks about what the
    // user is really in.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto* view = dynamic_cast<CFileView*>(w))
            return CBrowseSplt::FromChildWnd(w) == window ? view : nullptr;
    }
    return nullptr;
}

}  // namespace browse_frm

bool CBrowseSplt::CanTransfer(const CBrowseFrm* src, const CBrowseFrm* dst) const {
    CFileView* from = browse_frm::TransferView(src);
    CFileView* to = browse_frm::TransferView(dst);
    // A null side yields a null view, so testing the views first keeps src and dst from being used
    // while null.
    if (!from || !to || !src->data() || !dst->data()) return false;
    KT_PathDef dir;
    KTTL::KT_ListVal<KT_String> names;
    bool has_dir = false;
    // An empty selection gives nothing to transfer, and so does a selection that cannot be read.
    if (!from->GetSelNames(dir, names, has_dir) || names.entries() == 0) return false;
    const KT_PathDef target = dst->data()->GetPathCurr();
    if (target.empty() || !to->HasPath(false)) return false;
    return tvx_.can_copy(src->data()->GetId(), dst->data()->GetId(), dir, target, names, has_dir) &&
           from->GetSelection(0x82, nullptr);
}

// Reads the selection again and repeats the checks it needs, since the selection may have changed
// since CanTransfer answered. The files go to the destination's current path, whichever pane of it
// has the focus.
void CBrowseSplt::Transfer(const CBrowseFrm* src, const CBrowseFrm* dst) {
    CFileView* from = browse_frm::TransferView(src);
    if (!from || !src->data() || !dst || !dst->data()) return;
    KT_PathDef dir;
    KTTL::KT_ListVal<KT_String> names;
    bool has_dir = false;
    if (!from->GetSelNames(dir, names, has_dir) || names.entries() == 0) return;
    dst->data()->Transfer(names, src->data()->GetId(), dir, dst->data()->GetPathCurr(), false,
                          has_dir ? 1 : 0, extended_transfer ? this : nullptr);
}

// Without selected names this is the folder's own completed path, otherwise one line for each
// name. With folder /a and the names x and y selected, the text is /a/x and /a/y separated by CR
// LF.
QString CBrowseSplt::CurrentPathText() const {
    CFileView* view = browse_frm::FocusView(this);
    CFileManData* data = view ? view->GetFileManData() : nullptr;
    if (!data) return {};
    KT_PathDef dir;
    KTTL::KT_ListVal<KT_String> names;
    bool has_dir = false;
    if (!view->GetSelNames(dir, names, has_dir) || !dir.valid()) return {};
    if (names.entries() == 0) return ToQString(data->CompleteDir(data->PathText(dir)));
    QStringList lines;
    for (unsigned i = 0; i < names.entries(); ++i) {
        // append changes the path, so each name starts from a fresh copy of the folder. A name
        // that cannot be appended, or whose path has no text, is left out and the others still
        // appear.
        KT_PathDef path = dir;
        if (!path.append(names.at(i))) continue;
        if (const KT_String text = data->PathText(path); !text.empty()) lines << ToQString(text);
    }
    return lines.join(QStringLiteral("\r\n"));
}

void CBrowseSplt::CopyCurrentPath() {
    const QString text = CurrentPathText();
    // With no path to copy, the clipboard keeps what it had.
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

// With activate false the selection merely follows the browse window and depends on the DsAutosel
// setting, which is off by default. With activate true the user has asked for it: the setting is
// ignored and the owner's window comes to the front.
void CBrowseSplt::SelectDsInControlWindow(bool activate) {
    if (!activate && BrowseUiValue("DsAutosel", 0) == 0) return;
    const CFileManData* data = FocusData();
    KT_DsTreeNode* node = data ? tvx_.tree().find(data->GetId()) : nullptr;
    if (!node) return;
    if (activate && parentWidget()) parentWidget()->window()->activateWindow();
    (void)tvx_.set_ds_status(node, 2);
}

// ---- closing

bool CBrowseSplt::CloseIfUnused() {
    // True means that the window is going, also when that was decided earlier. A visible window is
    // refused, whatever its managers do.
    if (destroying_) return true;
    if (isVisible()) return false;
    for (int side = 1; side <= 2; ++side) {
        const CBrowseFrm* frame = Side(side);
        if (!frame) continue;
        // One lock is accepted as the side's own: a count of 1 lets the window go, 2 means that
        // somebody else still uses the manager. A side without data also keeps the window.
        if (!frame->data() || frame->data()->GetLockCount() > 1) return false;
    }
    Destroy();
    return true;
}

namespace {

// Whether a transfer request that has not ended involves the data source (the request list as
// the library last reported it).
bool RequestRunsOn(KT_Tvx& tvx, const KT_DsId& ds) {
    for (const auto& [request, info] : tvx.man_info().map()) {
        if (!info) continue;
        const KT_REQ_STAT status = info->status();
        // Relies on the ended states forming one unbroken range of the enum; a state inserted
        // between these two would count as ended.
        if (status >= KT_REQ_STAT_READY && status <= KT_REQ_STAT_CANCELLED) continue;
        // The data source may be either end of the transfer: as source or as destination it still
        // needs its connections.
        if (static_cast<const KT_DsId&>(info->id_src()) == ds ||
            static_cast<const KT_DsId&>(info->id_dst()) == ds)
            return true;
    }
    return false;
}

}  // namespace

// Stricter than CloseIfUnused: no side may have a busy connection or take part in a running
// request. Sides without data are passed over here, but CloseIfUnused at the end refuses to close
// for them.
bool CBrowseSplt::CloseIfIdle() {
    if (destroying_) return true;
    if (isVisible()) return false;
    for (int side = 1; side <= 2; ++side) {
        const CBrowseFrm* frame = Side(side);
        const CFileManData* data = frame ? frame->data() : nullptr;
        if (!data) continue;
        const KT_FileManId id = data->GetId();
        if (tvx_.busy_conns(id) > 0 || RequestRunsOn(tvx_, static_cast<const KT_DsId&>(id)))
            return false;
    }
    return CloseIfUnused();
}

bool CBrowseSplt::HeldByRequests() const {
    for (int side = 1; side <= 2; ++side) {
        const CBrowseFrm* frame = Side(side);
        if (frame && frame->data() && frame->data()->GetRequestCount() > 0) return true;
    }
    return false;
}

void CBrowseSplt::Destroy() {
    // Set before hiding, so events caused by the hiding find the window already going. deleteLater
    // leaves the object alive until the event loop runs again, which lets callers such as
    // closeEvent and the loop in RefreshAfterRequest finish with it.
    destroying_ = true;
    hide();
    deleteLater();
}

void CBrowseSplt::closeEvent(QCloseEvent* event) {
    // The window never goes by itself: it hides, and goes once nothing else uses its managers.
    event->ignore();
    if (destroying_) return;
    // Saved at each close, even when the window merely gets parked, so the stored layout does not
    // depend on when it is finally deleted.
    if (BrowseSaveModeOf(BrowseUiValue("BrowseSave", 1)).load_save) (void)SaveLayout();
    // Has to come before the next check, because CloseIfUnused refuses a visible window.
    hide();
    // Requests that hold a side's manager keep the window hidden until they have let go of it and
    // its connections work for nobody any more (the manager's idle note, CloseIfIdle).
    if (!HeldByRequests() && CloseIfUnused()) return;
    // The window stays, hidden. By now hideEvent has marked the sides as not shown, so whoever
    // reacts to the check or the note reads the new state.
    for (int side = 1; side <= 2; ++side) {
        const CBrowseFrm* frame = Side(side);
        const CFileManData* data = frame ? frame->data() : nullptr;
        if (!data) continue;
        (void)tvx_.check_man_usage(data->GetId());
        tvx_.informer().send(new KT_MsgManNtf(data->GetId(), kt_man_ntf(KT_ManNote::kVisible), KT_String()));
    }
}

void CBrowseSplt::changeEvent(QEvent* event) {
    CInnerFrm::changeEvent(event);
    // ActivationChange comes for both gaining and losing the activation. Events during creation
    // are ignored, while the sides may still be incomplete.
    if (event->type() != QEvent::ActivationChange || !created_) return;
    for (int side = 1; side <= 2; ++side) {
        const CBrowseFrm* frame = Side(side);
        const CFileManData* data = frame ? frame->data() : nullptr;
        if (data)
            tvx_.informer().send(
                new KT_MsgManNtf(data->GetId(), kt_man_ntf(KT_ManNote::kVisible), KT_String()));
    }
    SelectDsInControlWindow(false);
}

// ---- title and status bar

void CBrowseSplt::UpdateTitle() {
    QString title;
    for (int side = 1; side <= 2; ++side) {
        const CBrowseFrm* frame = Side(side);
        if (!frame) continue;
        if (!title.isEmpty()) title += QStringLiteral(", ");
        title += frame->caption();
        if (QMenu* menu = findChild<QMenu*>(side == 1 ? QStringLiteral("leftPane")
                                                      : QStringLiteral("rightPane"))) {
            // A side without a caption leaves its menu's present title alone, so the menu does not
            // become nameless.
            if (!frame->caption().isEmpty() && menu->title() != frame->caption())
                menu->setTitle(frame->caption());
        }
    }
    setWindowTitle(title);
}

void CBrowseSplt::SetStatusItems(std::uint64_t size, int count) {
    if (!items_pane_ || !size_pane_) return;
    // A negative count means that there is nothing to describe and empties both panes; 0 is a real
    // count and is shown.
    if (count < 0) {
        items_pane_->clear();
        size_pane_->clear();
        return;
    }
    items_pane_->setText(QStringLiteral("%1 %2").arg(count).arg(tr("item(s)")));
    size_pane_->setText(
        ToQString(KT_TransSpeedMan::conv_b(static_cast<double>(size), false, false)));
}

void CBrowseSplt::SetStatusText(unsigned n, const QString& text) {
    if (!message_pane_) return;
    message_pane_->SetKeptText(StatusPaneText(n, ToKtString(text)));
}

void CBrowseSplt::SetStatusReady() {
    SetStatusText(0, tr("Ready"));
}

QString CBrowseSplt::StatusText() const {
    return message_pane_ ? message_pane_->ShownText() : QString();
}

bool CBrowseSplt::StatusIsError() const {
    return message_pane_ && message_pane_->ShowsError();
}

void CBrowseSplt::OnSideFolderChanged(const CFileManData* side, const KT_FileTreeItem* folder) {
    // The panes describe the focused side only, so a folder change in the other one is ignored.
    // This also makes sure that the folder belongs to the tree that OnNodeActivated updates.
    if (side && side == FocusData()) OnNodeActivated(folder);
}

// The node must come from the focused side's tree, since it is handed to that tree without a
// check.
void CBrowseSplt::OnNodeActivated(const KT_FileTreeItem* node) {
    CFileManData* data = FocusData();
    KT_FileTree* tree = data ? data->GetTree() : nullptr;
    if (!tree) {
        SetStatusItems(0, -1);
        return;
    }
    // Null is passed on too, so the tree does not keep an earlier node while the panes are
    // emptied.
    tree->set_act_inf(node);
    if (!node) {
        SetStatusItems(0, -1);
        return;
    }
    SetStatusItems(static_cast<std::uint64_t>(node->sum_size()),
                   static_cast<int>(node->valid_items()));
}

// ---- the transfer bar

CFileTreeFrm* CBrowseSplt::TransferBarFrame() const {
    // The bar belongs to the tree frame of side 1, never to side 2. Null while side 1 has no such
    // frame.
    const CBrowseFrm* first = Side(1);
    return first ? qobject_cast<CFileTreeFrm*>(first->splitter().FindPaneOfClass(
                       browse_panes::kTreeFrame, nullptr, true))
                 : nullptr;
}

void CBrowseSplt::UpdateTransferBar() {
    CFileTreeFrm* frame = TransferBarFrame();
    if (!frame || !HasTwoSides()) return;
    // The bar faces the other side: the right edge while the first side is the window's left one.
    const QWidget* left_leaf = splitter().GetPaneAt(0);
    const CBrowseFrm* first = Side(1);
    // The leaf at position 0 lies inside side 1 unless the sides are swapped, so after a swap the
    // result is false and the bar goes to the other edge.
    const bool first_on_left = left_leaf && first && first->isAncestorOf(left_leaf);
    frame->CreateTransferBar(*this, first_on_left);
}

// ---- synchronised browsing

bool CBrowseSplt::sync_browsing() const {
    const CBrowseFrm* first = Side(1);
    const auto* frame = first ? qobject_cast<CFileTreeFrm*>(first->splitter().FindPaneOfClass(
                                    browse_panes::kTreeFrame, nullptr, true))
                              : nullptr;
    // The switch is kept in side 1's tree frame; without that frame synchronised browsing is off.
    return frame && frame->sync_browsing;
}

void CBrowseSplt::SetSyncBrowsing(bool on) {
    const CBrowseFrm* first = Side(1);
    auto* frame = first ? qobject_cast<CFileTreeFrm*>(first->splitter().FindPaneOfClass(
                              browse_panes::kTreeFrame, nullptr, true))
                        : nullptr;
    if (frame) frame->sync_browsing = on;
    // The check mark shows what was really stored: a request to switch on without a frame leaves
    // the command unchecked.
    if (QAction* action = command(kCmdSyncBrowsing)) action->setChecked(frame && on);
}

// Called with the side that moved and its old and new path; takes the other side along by the same
// step.
void CBrowseSplt::SyncBrowse(CFileManData* data, const KT_PathDef& old_path,
                             const KT_PathDef& new_path) {
    if (!sync_browsing() || !data) return;
    CFileManData* left = nullptr;
    CFileManData* right = nullptr;
    (void)GetLeftManId(&left);
    (void)GetRightManId(&right);
    // Data that belongs to neither side finds no partner, and so does a window with one side; both
    // end here.
    CFileManData* other = data == left ? right : data == right ? left : nullptr;
    if (!other) return;
    const auto moved =
        SyncBrowsePath(old_path, new_path, other->GetPathScan(), data->path_syntax().case_sens());
    // No matching step for the other side's path: it stays where it is.
    if (!moved) return;
    // The other side makes the text from the path itself, so it gets the form that its own
    // SetPathText reads.
    const KT_String text = other->PathText(*moved);
    if (!text.empty()) (void)other->SetPathText(text, true, false);
}

// ---- layout

KT_String CBrowseSplt::GetLayoutKey() const {
    // Built from the ids given to the constructor, so loading and saving use the same key however
    // the sides have changed since.
    return BrowseLayoutKey(left_, right_);
}

bool CBrowseSplt::LoadLayout() {
    const std::string key = BrowseLayoutRegKey(GetLayoutKey());
    if (key.empty()) return false;
    // The window's place applies whatever becomes of the blob.
    (void)RestoreWindowPlacement(this, key);
    const auto value = platform::Registry::read(platform::Hive::CurrentUser, key, "");
    // Only a binary value can be a layout; any other type is treated like a missing one.
    if (!value || value->type != platform::RegType::Binary) return false;
    const auto blob = ReadLayoutBlob(value->data);
    if (!blob) return false;
    if (tool_bar_) tool_bar_->setVisible(blob->toolbar_visible);
    if (status_bar_) status_bar_->setVisible(blob->status_bar_visible);
    // The blob's frame part is written back into a stream, because ReadLayout takes its input in
    // that form.
    KT_Stream frame;
    if (!WriteFrameRecord(frame, blob->frame) || !ReadLayout(frame)) return false;
    // The panes are held back until the first show, when showEvent places them. If the window has
    // been shown already, they are applied at once.
    pending_panes_ = blob->panes;
    if (panes_placed_) splitter().LoadLayout(pending_panes_);
    return true;
}

// Records the side under its QObject address, the form in which TargetVisible is asked about it.
void SetSideShown(const CBrowseFrm* side, bool shown) {
    browse_frm::SideVisibility& v = browse_frm::Visibility();
    const std::lock_guard guard(v.lock);
    v.shown[static_cast<const QObject*>(side)] = shown;
}

// The entry must go with the side: a later object at the same address would otherwise inherit the
// old answer and could count as hidden.
void ForgetSide(const CBrowseFrm* side) {
    browse_frm::SideVisibility& v = browse_frm::Visibility();
    const std::lock_guard guard(v.lock);
    v.shown.erase(static_cast<const QObject*>(side));
}

void CBrowseSplt::hideEvent(QHideEvent* event) {
    CInnerFrm::hideEvent(event);
    for (int side = 1; side <= 2; ++side)
        if (const CBrowseFrm* frame = Side(side)) SetSideShown(frame, false);
}

// Marks the sides as shown every time, but arranges the panes only the first time; later shows
// keep what the user has set.
void CBrowseSplt::showEvent(QShowEvent* event) {
    CInnerFrm::showEvent(event);
    for (int side = 1; side <= 2; ++side)
        if (const CBrowseFrm* frame = Side(side)) SetSideShown(frame, true);
    if (panes_placed_) return;
    panes_placed_ = true;
    // Nothing stored: the tree and the list share the width worked out in CreateFrame.
    if (pending_panes_.empty()) {
        for (CFileTreeFrm* frame : findChildren<CFileTreeFrm*>())
            frame->ShareWidth(first_size_.tree, first_size_.list, kLeastTreeWidth);
    }
    splitter().LoadLayout(pending_panes_);
    // The live panes hold the arrangement from now on, and SaveLayout reads them because
    // panes_placed_ is set.
    pending_panes_.clear();
}

bool CBrowseSplt::SaveLayout() {
    const std::string key = BrowseLayoutRegKey(GetLayoutKey());
    if (key.empty()) return false;
    // Never shown (restored hidden): the stored panes stay as they were.
    const auto bytes =
        FrameLayoutBytes(*this, tool_bar_, status_bar_, panes_placed_ ? nullptr : &pending_panes_);
    // Without a layout to store, neither the window's place nor the old value in the registry is
    // touched.
    if (!bytes) return false;
    (void)SaveWindowPlacement(this, key);
    (void)platform::Registry::write(platform::Hive::CurrentUser, key, "",
                                    platform::RegValue::binary(*bytes));
    return true;
}

// ---- the application's browse action

CBrowseSplt* OpenBrowseWindow(KT_Tvx& tvx, KT_DsTreeNode* node, const KT_String& left_path,
                              const KT_String& right_path, QWidget* owner) {
    if (!node) return nullptr;
    const KT_DS_NODE_TYPE type = node->type();
    // Groups are only folders of the tree and have nothing to browse.
    if (type == KT_DS_NODE_GRP || type == KT_DS_NODE_GRP_DS) return nullptr;
    KT_DsTree& tree = tvx.tree();
    // Works on a copy of the node, which is freed on every return. The layout reference below
    // points into it, so the copy must live as long as that is used.
    const std::unique_ptr<KT_DsTreeNode> clone = tree.clone(node, true);
    if (!clone || !clone->opts()) return nullptr;
    const KT_FileManId id = clone->id();
    if (!id.valid()) return nullptr;
    const KT_LayoutInfo& layout = clone->opts()->layout();
    // The id names a manager that exists already: its window is brought back, or a new one with
    // one side is put over it. The check for a complete definition further down is not needed on
    // this path.
    if (id.valid_man()) {
        // A window found here keeps its folders; the start paths passed in serve new windows only.
        if (CBrowseSplt* window = CBrowseSplt::OfManager(tvx, id)) {
            if (window->isHidden()) {
                // A parked window asks both sides for their folders again.
                const KT_FileManId left = window->GetLeftManId();
                const KT_FileManId right = window->GetRightManId();
                if (left.valid()) (void)tvx.pwd(left, KT_FileManId());
                if (right.valid()) (void)tvx.pwd(right, left);
            }
            window->showNormal();
            window->raise();
            window->activateWindow();
            for (const KT_FileManId& side : {window->GetLeftManId(), window->GetRightManId()})
                if (side.valid()) (void)tvx.restore(side);
            return window;
        }
        auto window = std::make_unique<CBrowseSplt>(tvx, id, layout.disp_info(), left_path,
                                                    right_path, KT_FileManId(), owner);
        // On failure the pointer deletes the half-built window, and its destructor takes it out of
        // the window list again.
        if (!window->CreateFrame(true)) return nullptr;
        (void)tvx.restore(id);
        return window.release();  // owned by the window list; it deletes itself
    }
    if (!clone->can_open()) {
        ReportError(QStringLiteral("Incomplete data source definition. Please open the data source "
                                   "properties dialog and fill in the missing parameter(s)."),
                    owner);
        return nullptr;
    }
    KT_FileManId right;
    // The stored partner is taken only if the tree still has it. Otherwise right stays invalid and
    // the window opens with one side.
    if (layout.open_with().valid() && tree.find(KT_FileManId(layout.open_with(), 0)))
        right = KT_FileManId(layout.open_with(), 0);
    auto window = std::make_unique<CBrowseSplt>(tvx, id, layout.disp_info(), left_path, right_path,
                                                right, owner);
    if (!window->CreateFrame(true)) return nullptr;
    return window.release();  // owned by the window list; it deletes itself
}

void RefreshAfterRequest(KT_Tvx& tvx, std::uint32_t request) {
    const KT_FileReqInfo* info = tvx.man_info().at(request);
    // A copy, synchronisation or mirror: its destination got new files.
    if (!info || info->type() != KT_REQ_TYPE_TRANS_CP || info->fileop() != KT_FILEOP_NONE) return;
    const KT_DsId& dst = info->id_dst();
    if (!dst.valid()) return;
    for (CBrowseSplt* window : CBrowseSplt::Windows()) {
        for (const KT_FileManId& side : {window->GetLeftManId(), window->GetRightManId()}) {
            // Compares the data source alone, not the manager, so each open manager of the
            // destination is refreshed, on both sides of a window if both show it. A side without
            // a manager has nothing to refresh.
            if (!side.valid_man() || !(static_cast<const KT_DsId&>(side) == dst)) continue;
            bool known = false;
            (void)tvx.refresh(side, known);
        }
    }
    // A hidden window that waited for the request may go now.
    for (CBrowseSplt* window : CBrowseSplt::Windows())
        if (window->isHidden()) (void)window->CloseIfIdle();
}

void OnBrowseManagerIdle(KT_Tvx& tvx, const KT_FileManId& id) {
    // The note is just a prompt to look: CloseIfIdle checks everything again, so one that comes
    // early or twice closes nothing that is still in use.
    if (CBrowseSplt* window = CBrowseSplt::OfManager(tvx, id)) (void)window->CloseIfIdle();
}

}  // namespace tarvex

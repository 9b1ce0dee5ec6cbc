/*
 * Runs the program's main window: menus, toolbar, tray icon, console and status bar around a
 * splitter with the data-source tree and the request list. Create builds the parts, commands
 * first; AddTrayIcon later sets ready_, and several message handlers stay idle until then. The
 * informer posts an event, event() passes it to OnInformer, and the drain there calls the on_
 * handlers, which update panes or call a hook. Menus, keys and toolbar share one action per
 * command id, whose state UpdateCommandStates works out. The layout is loaded from the registry in
 * Create and saved in the destructor.
 */
#include "transfer/client/main/ui/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "core/kt_informer.h"
#include "core/kt_log.h"
#include "core/kt_speed.h"
#include "core/kt_uri.h"
#include "core/kt_utf8.h"
#include "facade/kt_tvx.h"
#include "facade/kt_view_ds.h"
#include "model/kt_file_req_info_man.h"
#include "model/kt_layout.h"
#include "model/kt_msg_ext.h"
#include "model/kt_req_types.h"
#include "platform/registry.h"
#include "transfer/client/dstree/ui/ds_tree_view.h"
#include "transfer/client/main/ui/cmd_view.h"
#include "transfer/client/main/ui/speed_pane.h"
#include "transfer/client/panes/layout_blob.h"
#include "transfer/client/panes/ui/file_splitter.h"
#include "transfer/client/requests/req_rows.h"
#include "transfer/client/requests/ui/trans_list_frm.h"
#include "transfer/client/requests/ui/trans_list_view.h"
#include "transfer/client/shell/ui/app_dialogs.h"
#include "transfer/client/shell/ui/app_sound.h"
#include "transfer/client/shell/ui/client_proto.h"
#include "transfer/client/shell/ui/dlg_app_info.h"
#include "transfer/client/shell/ui/dlg_shutdown.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/lib_hooks.h"
#include "transfer/client/shell/ui/tarvex_app.h"
#include "transfer/client/shell/ui/window_placement.h"

namespace tarvex {
namespace main_frame {

const QString kDsClass = QStringLiteral("tarvex::CDsFrm");
const QString kTransClass = QStringLiteral("tarvex::CTransListFrm");
constexpr std::string_view kLayoutKey = "Software\\Kestrum\\Tarvex\\LayoutWnd-Main";
constexpr std::string_view kFavoritesKey = "Software\\Kestrum\\Tarvex\\Favorites";
constexpr int kDsExtent = -190;
// Extents are negative in the pane table. PlacePanes flips the sign of this one to get the
// transfer pane's starting height: -(-120) = 120 pixels.
constexpr int kTransExtent = -120;
constexpr int kDefaultMinWidth = 251;
constexpr int kDefaultMinHeight = 370;

constexpr const char* kInfoReqEd =
    "The file(s) you want to edit were downloaded and can be changed now. Please resume the "
    "request processing as soon as you'll wish to upload the changes back to the server.";
constexpr const char* kInfoSkipped =
    "Errors occurred during the request processing and some of the selected files/directories "
    "were skipped. Please open the request info dialog for details ( use the context menu or "
    "double-click on the request ).";
constexpr const char* kConfirmQuit =
    "There are some requests running.\nAre you sure you want to quit the application ?";

// Reads a number from the user's UI settings key. A missing value and one that is not a DWORD both
// give the fallback, so callers name their default at the call and need no error path. Nothing is
// kept between calls, so a changed setting counts from the next use.
std::uint32_t UiValue(std::string_view name, std::uint32_t fallback) {
    const auto value =
        platform::Registry::read(platform::Hive::CurrentUser, CDlgAppInfo::kUiKey, name);
    const auto number = value ? value->as_dword() : std::nullopt;
    return number ? *number : fallback;
}

// The tray's icons: a small globe in the normal state, with a tick when requests completed and
// with a cross when they failed.
QIcon MakeIcon(TrayIconKind kind) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0, 60, 140));
    p.setBrush(QColor(60, 140, 230));
    p.drawEllipse(1, 1, 14, 14);
    if (kind == TrayIconKind::Done) {
        p.setPen(QPen(Qt::white, 2));
        p.drawPolyline(QPolygon({{4, 8}, {7, 11}, {12, 4}}));
    } else if (kind == TrayIconKind::Error) {
        p.setBrush(QColor(220, 0, 0));
        p.setPen(Qt::NoPen);
        p.drawEllipse(1, 1, 14, 14);
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(5, 5, 11, 11);
        p.drawLine(11, 5, 5, 11);
    }
    p.end();
    return QIcon(pixmap);
}

}  // namespace main_frame

// Only prepares members; the window's parts come with Create. The pane classes are registered here
// because Create asks the splitter for them by class name. WithDefaults stores this in lambdas
// without calling them, so it can run before the body.
CMainFrame::CMainFrame(CTarvexApp& app, KT_Tvx& facade, MainFrameHooks hooks, QWidget* parent)
    : CInnerFrm(
          false,
          {{.class_name = main_frame::kDsClass, .side = 0, .size = main_frame::kDsExtent},
           {.class_name = main_frame::kTransClass, .side = 0, .size = main_frame::kTransExtent}},
          {}, parent),
      app_(app),
      facade_(facade),
      hooks_(WithDefaults(std::move(hooks))),
      tray_tip_timer_(new QTimer(this)) {
    CDsFrm::RegisterPane();
    CTransListFrm::RegisterPanes();
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose, false);
    for (const TrayIconKind kind : {TrayIconKind::Normal, TrayIconKind::Done, TrayIconKind::Error})
        icons_[kind] = main_frame::MakeIcon(kind);
    tray_tip_timer_->setSingleShot(true);
    tray_tip_timer_->setInterval(kTrayTipMs);
    connect(tray_tip_timer_, &QTimer::timeout, this, &CMainFrame::UpdateTrayTip);
}

// Cuts the ties in order: the timer and the informer stop reaching the frame first, then the
// layout is saved while the panes still exist, then the signals and the app's callback that use
// this are removed. Saving is skipped when Create never ran and when CtrlSave is 0.
CMainFrame::~CMainFrame() {
    tray_tip_timer_->stop();
    if (created_) {
        KT_TvxEvents::unlisten(facade_.informer(), static_cast<QObject*>(this));
        if (main_frame::UiValue("CtrlSave", 1) != 0) (void)SaveLayout();
    }
    if (tray_) tray_->hide();
    // The panes go with the window's children, after this frame is gone: their selections must
    // not reach it then.
    if (auto* ds = qobject_cast<CDsFrm*>(DataSourcePane()))
        disconnect(ds->View(), nullptr, this, nullptr);
    if (CTransListFrm* transfer = TransferWnd(); transfer && transfer->List())
        disconnect(transfer->List(), nullptr, this, nullptr);
    app_.restore_main_frame = nullptr;
    StopFlash();
    // RunAutoAction only sets the flag; the switch-off waits for this point, after the layout is
    // saved.
    if (power_off_at_exit_ && hooks_.power_off) hooks_.power_off();
}

// Builds the window in an order its parts rely on: commands and menus before the toolbar and tray
// that reuse them, the console before the status bar so that it sits above it, and the panes after
// the menus because OnPaneCreated hands request_menu_ to the list. The stored layout comes after
// all of these, since it changes them. A second call returns false and changes nothing.
bool CMainFrame::Create() {
    if (created_) return false;
    setProperty("helpTopic", QStringLiteral("html/ctrlwnd.htm"));
    QString title = QStringLiteral("Tarvex");
    if (const QString version = app_.GetVersionText(); !version.isEmpty())
        title += QLatin1Char(' ') + version;
    setWindowTitle(title);
    setWindowIcon(icons_[TrayIconKind::Normal]);

    // Without a stored layout: 270 x 450 at the top right corner of the screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desk = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The position is the frame's (its title bar included), the size the window's own.
    resize(kDefaultWidth, kDefaultHeight);
    // QRect::right() is left + width - 1, hence the + 1. On a desktop 1024 wide starting at 0,
    // right() is 1023 and a window 270 wide goes to x = 1024 - 270 = 754.
    move(desk.right() + 1 - kDefaultWidth, desk.top());
    // Marks the corner position as provisional. LoadLayout clears the mark when a stored placement
    // was restored; otherwise the first showEvent widens and shifts the window.
    corner_pending_ = true;
    setMinimumSize(
        static_cast<int>(main_frame::UiValue("WndMinWidthMain", main_frame::kDefaultMinWidth)),
        static_cast<int>(main_frame::UiValue("WndMinHeightMain", main_frame::kDefaultMinHeight)));

    CreateMenus();
    FitMenusAtFirstSize(desk);
    CreateToolBar();
    console_ = new CCmdView(
        [this](const QString& line) {
            if (hooks_.run_command) hooks_.run_command(ToKtString(line), KT_CMD_LOCAL);
        },
        this);
    layout()->addWidget(console_);
    console_->setVisible(main_frame::UiValue("CmdView", 0) != 0);
    // The frame is not shown yet, so isVisible() would be false for the console whatever its own
    // setting; isVisibleTo(this) gives that setting.
    command(kCmdConsole)->setChecked(console_->isVisibleTo(this));
    CreateStatusBar();
    CreateTray();

    // The informer announces its messages with an event to the frame, from any thread.
    KT_Informer& informer = facade_.informer();
    ListenToInformer(informer, this);
    app_.restore_main_frame = [this](bool forward) {
        if (forward) {
            Restore();
        } else {
            Uncover();
        }
    };

    // The panes: data sources above, the transfer window below it at a fixed height (given
    // when the window is shown and its size is known).
    (void)splitter().EnsurePane({.class_name = main_frame::kDsClass, .side = 0});
    (void)splitter().EnsurePane({.class_name = main_frame::kTransClass, .side = 0});
    created_ = true;

    // CtrlSave selects what is restored: 0 loads nothing, 1 loads the layout with its
    // transparency, another number loads it with apply_stored_transparency off. The flag is set
    // before LoadLayout so that it is in force during the load.
    if (const std::uint32_t save = main_frame::UiValue("CtrlSave", 1); save != 0) {
        apply_stored_transparency = save == 1;
        LoadLayout();
    }
    ApplyPaneLayouts();
    UpdateCommandStates(true);
    informer.inform();
    return true;
}

// Fills the hooks the caller left empty and keeps the ones given. Hooks without a default here,
// such as run_command, show_request or open_ds, may stay empty, so they are tested before use.
// on_error calls report_error untested and relies on the default set here.
MainFrameHooks CMainFrame::WithDefaults(MainFrameHooks hooks) {
    if (!hooks.report_error)
        hooks.report_error = [this](const QString& text) { tarvex::ReportError(text, this); };
    if (!hooks.count_down)
        hooks.count_down = [this](AutoMode mode) {
            CDlgShutdown dialog(static_cast<int>(mode), this);
            return dialog.exec() == QDialog::Accepted;
        };
    if (!hooks.begin_exit) hooks.begin_exit = [this](int code) { BeginExit(app_, code); };
    if (!hooks.power_off)
        hooks.power_off = [] { (void)SwitchOffSystem(CDlgShutdown::kKindPowerOff); };
    if (!hooks.suspend) hooks.suspend = [] { (void)SwitchOffSystem(CDlgShutdown::kKindSuspend); };
    if (!hooks.about)
        hooks.about = [this] {
            CDlgAbout about(app_.GetVersionText(), this);
            (void)about.exec();
        };
    WithDsViewDefaults(hooks.ds_view);
    if (!hooks.play_sound)
        hooks.play_sound = [](const QString& file) {
            const QByteArray name = file.toLatin1();
            PlayAppSound(std::string_view(name.constData(), static_cast<std::size_t>(name.size())));
        };
    return hooks;
}

bool CMainFrame::event(QEvent* event) {
    if (event->type() != InformerEventType()) return CInnerFrm::event(event);
    OnInformer();
    return true;
}

// ---- panes ----

CTransferWnd* CMainFrame::TransferWnd() const {
    // Looks the pane up afresh at each call, so no stale pointer is kept when a pane is replaced.
    // The result is null while the pane does not exist or is of another type; callers must test
    // it.
    return qobject_cast<CTransListFrm*>(
        splitter().FindPaneOfClass(main_frame::kTransClass, nullptr, true));
}

QWidget* CMainFrame::DataSourcePane() const {
    return splitter().FindPaneOfClass(main_frame::kDsClass, nullptr, true);
}

bool CMainFrame::CanRemovePane(QWidget*) {
    // Only the console may go; the data-source and transfer panes stay.
    return false;
}

// Wires a new pane to the frame. The data-source tree gets hooks that route its keys and menu to
// the frame's commands, and is attached to the facade once they are set; the transfer pane gets
// the request manager, the flash phase and the request menu. A pane of another class is left
// alone. The lambdas capture this, and the destructor cuts the selection signals.
void CMainFrame::OnPaneCreated(QWidget* pane) {
    if (auto* ds = qobject_cast<CDsFrm*>(pane)) {
        // The view's keys and menu are the main frame's commands.
        DsViewHooks& view = ds->View()->hooks;
        view.send_command = [this](int id) {
            // The states may date from an earlier message or menu, so they are refreshed first; a
            // command that turns out disabled is not run.
            RefreshCommandStates();
            if (QAction* a = command(id); a && a->isEnabled()) a->trigger();
        };
        view.context_menu = [this](bool) {
            RefreshCommandStates();
            return ds_menu_;
        };
        view.open_browse = [this](KT_DsTreeNode* node, bool reuse) {
            return hooks_.open_ds && hooks_.open_ds(node, reuse);
        };
        // The toolbar's Browse and Properties follow the selected data source at once, not at
        // the next message or menu.
        connect(ds->View(), &QTreeWidget::itemSelectionChanged, this,
                [this] { UpdateCommandStates(false); });
        ds->Attach(facade_);
        return;
    }
    auto* transfer = qobject_cast<CTransListFrm*>(pane);
    if (!transfer) return;
    transfer->Attach(&facade_.man_info());
    CTransListView* list = transfer->List();
    if (!list) return;
    list->blink_phase = [this] { return flash_phase_; };
    list->send_command = [this](int id) {
        UpdateCommandStates(true);
        if (QAction* action = command(id); action && action->isEnabled()) action->trigger();
    };
    list->command_enabled = [this](int id) {
        UpdateCommandStates(true);
        const QAction* action = command(id);
        return action && action->isEnabled();
    };
    // The pointer is copied now, not looked up later like ds_menu_ above, so CreateRequestMenu
    // must have run before the pane is made.
    list->request_menu = request_menu_;
    list->info_box_parent = this;
    // A selection change does not alter what depends on all rows, so the cheap update without the
    // row scan is enough.
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateCommandStates(false); });
}

// Applies the configured colours to the list, the tree and the speed panes, which take the list's
// background. Runs at the end of Create and again on each kPaneInfo notice; a part that does not
// exist is passed over.
void CMainFrame::ApplyPaneLayouts() {
    const KT_PaneInfo panes = facade_.pane_info();
    const KT_PaneLayout list_layout = panes.layout(KT_String(u"LIST_"));
    if (CTransListFrm* transfer = TransferWnd()) transfer->ApplyLayout(list_layout);
    if (auto* ds = qobject_cast<CDsFrm*>(DataSourcePane()))
        ds->ApplyLayout(panes.layout(KT_String(u"TREE_")));
    const QColor ground = CTransListFrm::LayoutColour(list_layout.clr_bckg());
    if (down_pane_) down_pane_->SetColour(ground);
    if (up_pane_) up_pane_->SetColour(ground);
    update();
}

// Leaves the history view. With a transfer pane the switch goes through its view command; without
// one, the request manager's history mode is turned off directly.
void CMainFrame::ShowActiveList() {
    if (CTransListFrm* transfer = TransferWnd())
        transfer->RunViewCommand(CTransListFrm::kCmdActive);
    else
        (void)facade_.man_info().set_hist(false, false);
}

// Rebuilds the favourites in the registry from the tree: first the stored string values go, then a
// value per favourite is written, with the favourite's name as value name and its TARVEX address
// as text. Values of other types are not deleted. The first failed delete, tree query or write
// ends the work, and what was done before stays.
void CMainFrame::SyncFavoritesKey() {
    using platform::Registry;
    const auto user = platform::Hive::CurrentUser;
    for (const std::string& name : Registry::value_names(user, main_frame::kFavoritesKey)) {
        const auto value = Registry::read(user, main_frame::kFavoritesKey, name);
        if (value && value->type == platform::RegType::String &&
            !Registry::delete_value(user, main_frame::kFavoritesKey, name))
            return;
    }
    KT_DsTreeInfo favourites;
    if (!facade_.tree().get_info(favourites, KT_DS_NODE_FVRT, KT_String(), nullptr, KT_DS_INFO_COPY,
                                 KT_String()))
        return;
    for (const auto& entry : favourites.list()) {
        const KT_DsTreeNode* copy = entry->clone();
        if (!copy) continue;
        const KT_String uri =
            KT_UriMan::build_uri(KT_String(u"TARVEX"), copy->crlocation(), KT_String());
        const std::string name = kt_utf8_from_utf16(copy->name().data(), copy->name().length());
        const std::string text = kt_utf8_from_utf16(uri.data(), uri.length());
        if (!Registry::write(user, main_frame::kFavoritesKey, name,
                             platform::RegValue::string(text)))
            return;
    }
}

// ---- layout ----

void CMainFrame::LoadLayout() {
    // A restored placement wins over the corner logic of the first show. It stands on its own:
    // when the record below is missing, of another type or unreadable, the window keeps the
    // restored position while the bars and panes keep their defaults.
    if (RestoreWindowPlacement(this, main_frame::kLayoutKey)) corner_pending_ = false;
    const auto value =
        platform::Registry::read(platform::Hive::CurrentUser, main_frame::kLayoutKey, "");
    if (!value || value->type != platform::RegType::Binary) return;
    const auto blob = ReadLayoutBlob(value->data);
    if (!blob) return;
    if (tool_bar_) tool_bar_->setVisible(blob->toolbar_visible);
    if (status_bar_) status_bar_->setVisible(blob->status_bar_visible);
    KT_Stream frame;
    if (!WriteFrameRecord(frame, blob->frame) || !ReadLayout(frame)) return;
    // The splitter has no final height before the first show, so the pane record is kept for
    // PlacePanes. When the panes are already placed it is applied at once.
    pending_panes_ = blob->panes;
    if (panes_placed_) splitter().LoadLayout(pending_panes_);
}

// Acts once, at a show with exactly two panes, when the splitter's height is known. With a height
// of 400 and a 4 pixel handle the transfer pane gets 120 and the upper one 400 - 4 - 120 = 276;
// max keeps the upper pane at 1 or more in a very small window. The stored record is loaded after
// these defaults, so it has the last word.
void CMainFrame::PlacePanes() {
    if (panes_placed_ || splitter().count() != 2) return;
    panes_placed_ = true;
    const int fixed = -main_frame::kTransExtent;
    const int extent = splitter().height();
    splitter().setSizes({std::max(1, extent - splitter().handleWidth() - fixed), fixed});
    splitter().LoadLayout(pending_panes_);
    pending_panes_.clear();
}

// The first size is wide enough for the menu bar's titles side by side (the desktop's font may
// need more than the usual width); none is folded behind the bar's extension button.
void CMainFrame::FitMenusAtFirstSize(const QRect& desk) {
    // Two rounds, because the Help title depends on the width: after a widening the title may
    // change, and with it the width the bar needs. The title is set by hand each time, since a
    // hidden window gets its resize event only when shown. The width is capped at the desktop's,
    // and the right edge stays at the desktop's.
    for (int round = 0; round < 2; ++round) {
        UpdateHelpTitle();
        const int need = std::min(desk.width(), menu_bar_->sizeHint().width());
        if (need <= width()) return;
        resize(need, height());
        move(desk.right() + 1 - need, desk.top());
    }
    UpdateHelpTitle();
}

// The first size is also wide enough for the request list's columns side by side (the list has
// no horizontal scroll bar, so a column past its right edge would never be seen); its Request
// column then has the width it is made with.
void CMainFrame::FitColumnsAtFirstSize() {
    // Widens the window by what the columns lack. Columns of 300 in a viewport of 250 lack 50, so
    // a window 270 wide grows to 320 and moves left to keep its right edge at the desktop's. The
    // panes must be laid out for this, so showEvent calls it after PlacePanes.
    const CTransListView* list = nullptr;
    for (int i = 0; i < splitter().count() && !list; ++i)
        if (const auto* transfer = qobject_cast<CTransListFrm*>(splitter().widget(i)))
            list = transfer->List();
    if (!list || !list->isVisible()) return;
    const QScreen* screen = this->screen();
    if (!screen) return;
    const QRect desk = screen->availableGeometry();
    const int missing = list->ColumnsWidth() - list->header()->viewport()->width();
    if (missing <= 0) return;
    const int need = std::min(desk.width(), width() + missing);
    if (need <= width()) return;
    resize(need, height());
    move(desk.right() + 1 - need, desk.top());
}

// The panes are placed first, since the column check measures the list's real width.
// corner_pending_ is cleared before the rest, so the size and position are corrected at the first
// show only, not when the window comes back after being hidden.
void CMainFrame::showEvent(QShowEvent* event) {
    CInnerFrm::showEvent(event);
    PlacePanes();
    if (!corner_pending_) return;
    corner_pending_ = false;
    FitColumnsAtFirstSize();
    // The window manager adds its frame once the window is mapped; then the frame's right edge
    // is known and the window goes left by what sticks out of the screen.
    QTimer::singleShot(200, this, [this] {
        const QScreen* screen = this->screen();
        if (!screen) return;
        const QRect desk = screen->availableGeometry();
        const QRect outer = frameGeometry();
        // An outer right edge of 1029 on a desktop ending at 1023 gives dx = 6, a move to the
        // left. A window that already fits gives 0 and stays. y changes only when the title bar
        // lies above the desktop's top.
        const int dx = std::max(0, outer.right() - desk.right());
        const int dy = std::max(0, desk.top() - outer.top());
        if (dx || dy) move(pos().x() - dx, pos().y() + dy);
    });
}

// Writes the placement and then the frame record under the same key. The record is built first, so
// when that fails nothing is written. Until PlacePanes has run, the splitter's sizes mean nothing,
// and the pane record kept by LoadLayout is passed on instead.
bool CMainFrame::SaveLayout() const {
    // Never shown (a service instance): the stored panes stay as they were.
    const auto bytes =
        FrameLayoutBytes(*this, tool_bar_, status_bar_, panes_placed_ ? nullptr : &pending_panes_);
    if (!bytes) return false;
    if (!SaveWindowPlacement(this, main_frame::kLayoutKey)) return false;
    return platform::Registry::write(platform::Hive::CurrentUser, main_frame::kLayoutKey, "",
                                     platform::RegValue::binary(*bytes));
}

// ---- commands ----

void CMainFrame::AddCommand(int id, const QString& text, std::function<void()> run,
                            const QKeySequence& keys) {
    // A key named after the tab in the caption is only displayed; the shortcut itself comes from
    // keys. Del, Enter and F2 appear in captions of the request table without keys, so the frame
    // claims no shortcut for them.
    auto* action = new QAction(text, this);
    action->setData(id);
    if (!keys.isEmpty()) {
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    if (run) connect(action, &QAction::triggered, this, std::move(run));
    commands_[id] = action;
    // Adding the action to the frame itself lets its shortcut work while no menu is open.
    addAction(action);
}

QAction* CMainFrame::command(int id) const {
    const auto found = commands_.find(id);
    return found == commands_.end() ? nullptr : found->second;
}

// What the request commands' states depend on: the selected request and, brought up to date
// when a menu opens, every listed request.
struct CMainFrame::ReqFacts {
    // Null when no request is selected or the manager does not know it. status then holds a mere
    // placeholder, so conditions on it must test info too; final_status is false in that case.
    const KT_FileReqInfo* info = nullptr;
    KT_REQ_STAT status = KT_REQ_STAT_QUEUED;
    bool final_status = false;
    bool hist = false;
    // The flags from here to some_to_history are filled only by an update over the whole list;
    // otherwise they stay false and must not be read.
    bool some_final = false;
    bool some_open = false;
    bool some_running = false;
    bool some_paused = false;
    bool some_to_history = false;
    bool some_hist = false;
};

// 0 stands for no selection, whether the pane, its list or a selected row is absent; the request
// commands then do nothing.
std::uint32_t CMainFrame::SelectedRequestId() const {
    const CTransListFrm* transfer = TransferWnd();
    const CTransListView* list = transfer ? transfer->List() : nullptr;
    return list ? list->SelectedRequest() : 0;
}

// Picks the group number for the commands on all requests: -1, as unsigned 4294967295, addresses
// the history, and -2, or 4294967294, the active list. Such a command thus works on the view in
// force. Clear History passes -1 and Move to History -2 directly, as each concerns one group.
std::uint32_t CMainFrame::AllListedTarget() const {
    return facade_.man_info().hist() ? static_cast<std::uint32_t>(-1)
                                     : static_cast<std::uint32_t>(-2);
}

// Each queues a task for the selected request, or for all listed ones.
const CMainFrame::ReqCommandRow CMainFrame::kReqCommands[] = {
    {kCmdReqCancel, "&Cancel\tAlt+C", "Alt+C", false,
     [](const ReqFacts& f) { return f.info && !f.final_status; },
     [](CMainFrame& m) {
         // PromptCancelReq set to 0 skips the question. Otherwise only Yes goes on; another answer
         // leaves the request alone.
         if (main_frame::UiValue("PromptCancelReq", 1) != 0 &&
             m.facade_.informer().prompt(
                 KT_String(u"Are you sure you want to cancel the selected request ?"), KT_ANS_NO,
                 static_cast<KT_ASK>(0), nullptr) != KT_ANS_YES)
             return;
         // Read after the question, so the selection at the time of the answer counts.
         if (const std::uint32_t id = m.SelectedRequestId())
             (void)m.facade_.cancel_req(id, false, false);
     }},
    {kCmdReqDelete, "&Delete\tDel", "", false, [](const ReqFacts& f) { return f.final_status; },
     [](CMainFrame& m) {
         if (const std::uint32_t id = m.SelectedRequestId()) (void)m.facade_.delete_req(id);
     }},
    {kCmdReqRestart, "&Restart\tAlt+T", "Alt+T", false,
     [](const ReqFacts& f) { return f.final_status; },
     [](CMainFrame& m) {
         if (const std::uint32_t id = m.SelectedRequestId()) (void)m.facade_.restart_req(id);
         // Restarting from the history view also switches to the active list; kCmdAllRestart does
         // the same.
         if (m.facade_.man_info().hist()) m.ShowActiveList();
     }},
    {kCmdReqPause, "&Pause\tAlt+P", "Alt+P", false,
     [](const ReqFacts& f) { return f.info && f.status == KT_REQ_STAT_RUNNING; },
     [](CMainFrame& m) {
         if (const std::uint32_t id = m.SelectedRequestId()) (void)m.facade_.pause_req(id, true);
     }},
    // A request that waits for its start time continues too: it starts now.
    {kCmdReqContinue, "C&ontinue\tAlt+O", "Alt+O", false,
     [](const ReqFacts& f) {
         return f.info && (f.status == KT_REQ_STAT_PAUSED || f.status == KT_REQ_STAT_SUSPENDED);
     },
     [](CMainFrame& m) {
         if (const std::uint32_t id = m.SelectedRequestId()) (void)m.facade_.pause_req(id, false);
     }},
    {kCmdReqToHistory, "&Move to History\tAlt+M", "Alt+M", false,
     [](const ReqFacts& f) { return !f.hist && f.final_status; },
     [](CMainFrame& m) {
         if (const std::uint32_t id = m.SelectedRequestId()) (void)m.facade_.hist_req(id);
     }},
    {kCmdReqInfo, "View &Info\tEnter", "", false,
     [](const ReqFacts& f) { return f.info != nullptr; },
     [](CMainFrame& m) {
         const std::uint32_t id = m.SelectedRequestId();
         if (id == 0) return;
         m.facade_.man_info().add_stop(id);
         if (m.hooks_.show_request) m.hooks_.show_request(id, false);
     }},
    {kCmdReqBrowse, "&Browse\tAlt+B", "Alt+B", false,
     [](const ReqFacts& f) { return f.info != nullptr; },
     [](CMainFrame& m) {
         if (const std::uint32_t id = m.SelectedRequestId()) (void)m.facade_.browse_req(id);
     }},
    {kCmdReqParams, "Param&eters\tF2", "", false,
     [](const ReqFacts& f) { return f.info != nullptr; },
     [](CMainFrame& m) {
         if (const std::uint32_t id = m.SelectedRequestId()) (void)m.facade_.req_props(id, 0);
     }},
    {kCmdReqSkipErrors, "&Skip Erroneous\tAlt+S", "Alt+S", false,
     [](const ReqFacts& f) { return f.info && !f.final_status && f.info->err_cnt() != 0; },
     [](CMainFrame& m) {
         if (const std::uint32_t id = m.SelectedRequestId()) (void)m.facade_.skip_err_req(id);
     }},
    {kCmdAllCancel, "&Cancel", "", true, [](const ReqFacts& f) { return f.some_open; },
     [](CMainFrame& m) { (void)m.facade_.cancel_req(m.AllListedTarget(), false, false); }},
    {kCmdAllDelete, "&Delete", "", true, [](const ReqFacts& f) { return f.some_final; },
     [](CMainFrame& m) { (void)m.facade_.delete_req(m.AllListedTarget()); }},
    {kCmdAllRestart, "&Restart", "", true, [](const ReqFacts& f) { return f.some_final; },
     [](CMainFrame& m) {
         (void)m.facade_.restart_req(m.AllListedTarget());
         if (m.facade_.man_info().hist()) m.ShowActiveList();
     }},
    {kCmdAllPause, "&Pause", "", true, [](const ReqFacts& f) { return f.some_running; },
     [](CMainFrame& m) { (void)m.facade_.pause_req(m.AllListedTarget(), true); }},
    {kCmdAllResume, "R&esume", "", true, [](const ReqFacts& f) { return f.some_paused; },
     [](CMainFrame& m) { (void)m.facade_.pause_req(m.AllListedTarget(), false); }},
    {kCmdAllToHistory, "&Move to History", "", true,
     [](const ReqFacts& f) { return !f.hist && f.some_to_history; },
     [](CMainFrame& m) { (void)m.facade_.hist_req(static_cast<std::uint32_t>(-2)); }},
    {kCmdClearHistory, "C&lear History", "", true, [](const ReqFacts& f) { return f.some_hist; },
     [](CMainFrame& m) { (void)m.facade_.delete_req(static_cast<std::uint32_t>(-1)); }},
};

void CMainFrame::CreateRequestCommands() {
    // The command copies the row's run function and calls it with this frame, which is why the
    // static table's functions take the frame as a parameter.
    for (const ReqCommandRow& row : kReqCommands)
        AddCommand(
            row.id, QString::fromLatin1(row.text), [this, run = row.run] { run(*this); },
            QKeySequence(QString::fromLatin1(row.keys)));
}

// The view commands, the traffic-light lamps, the automatic mode and the program's commands.
const CMainFrame::CommandRow<CMainFrame::ReqFacts> CMainFrame::kViewCommands[] = {
    {CTransListFrm::kCmdActive, "&Active", "", true,
     [](const CMainFrame& m, const ReqFacts&) {
         return m.ViewState(CTransListFrm::kCmdActive, true);
     },
     [](const CMainFrame& m, const ReqFacts&) {
         return m.ViewState(CTransListFrm::kCmdActive, false);
     },
     [](CMainFrame& m) { m.RunView(CTransListFrm::kCmdActive); }},
    {CTransListFrm::kCmdHistory, "&History", "", true,
     [](const CMainFrame& m, const ReqFacts&) {
         return m.ViewState(CTransListFrm::kCmdHistory, true);
     },
     [](const CMainFrame& m, const ReqFacts&) {
         return m.ViewState(CTransListFrm::kCmdHistory, false);
     },
     [](CMainFrame& m) { m.RunView(CTransListFrm::kCmdHistory); }},
    {CTransListFrm::kCmdTraffic, "&Traffic", "", true,
     [](const CMainFrame& m, const ReqFacts&) {
         return m.ViewState(CTransListFrm::kCmdTraffic, true);
     },
     [](const CMainFrame& m, const ReqFacts&) {
         return m.ViewState(CTransListFrm::kCmdTraffic, false);
     },
     [](CMainFrame& m) { m.RunView(CTransListFrm::kCmdTraffic); }},
    // The traffic-light lamps: red cancels, yellow pauses, green continues or restarts.
    {kCmdTlRed, "Stop the request processing", "", false,
     [](const CMainFrame&, const ReqFacts& f) { return f.info && !f.final_status; }, nullptr,
     [](CMainFrame& m) { m.command(kCmdReqCancel)->trigger(); }},
    {kCmdTlYellow, "Pause the request", "", false,
     [](const CMainFrame&, const ReqFacts& f) { return f.info && f.status == KT_REQ_STAT_RUNNING; },
     nullptr, [](CMainFrame& m) { m.command(kCmdReqPause)->trigger(); }},
    {kCmdTlGreen, "Continue/restart the request processing", "", false,
     [](const CMainFrame&, const ReqFacts& f) {
         // Unlike the Continue command, the lamp leaves out KT_REQ_STAT_SUSPENDED, so a request
         // still waiting for its start time does not enable it.
         return f.info && (f.status == KT_REQ_STAT_PAUSED || f.final_status);
     },
     nullptr,
     [](CMainFrame& m) {
         const CTransListFrm* transfer = m.TransferWnd();
         const std::uint32_t id =
             transfer && transfer->List() ? transfer->List()->SelectedRequest() : 0;
         // A paused request continues; the lamp's other enabled case, a finished one, restarts.
         // The lamps trigger the request commands instead of calling the facade, so red asks the
         // same question as Cancel.
         m.command(m.facade_.man_info().status(id) == KT_REQ_STAT_PAUSED ? kCmdReqContinue
                                                                         : kCmdReqRestart)
             ->trigger();
     }},
    // The automatic mode; SetAutoMode checks the mode in force.
    {kCmdAutoExit, "E&xit", "", true,
     [](const CMainFrame& m, const ReqFacts&) { return !m.facade_.all_proc(); }, nullptr,
     [](CMainFrame& m) { m.SetAutoMode(ToggledAutoMode(m.auto_mode_, AutoMode::Exit)); }},
    {kCmdAutoShutdown, "&Shutdown", "", true,
     [](const CMainFrame& m, const ReqFacts&) { return !m.facade_.all_proc(); }, nullptr,
     [](CMainFrame& m) { m.SetAutoMode(ToggledAutoMode(m.auto_mode_, AutoMode::Shutdown)); }},
    {kCmdAutoSuspend, "S&uspend", "", true,
     [](const CMainFrame& m, const ReqFacts&) { return !m.facade_.all_proc(); }, nullptr,
     [](CMainFrame& m) { m.SetAutoMode(ToggledAutoMode(m.auto_mode_, AutoMode::Suspend)); }},
    {kCmdRestore, "&Restore", "", false,
     [](const CMainFrame& m, const ReqFacts&) {
         // Enabled when there is something to bring back: the window is hidden or minimised and no
         // exit has begun.
         return m.app_.exit_code == 0 && !Exiting() && (!m.isVisible() || m.isMinimized());
     },
     nullptr, [](CMainFrame& m) { m.Restore(); }},
    // The bars show and hide; the stored layout keeps what was chosen.
    {kCmdViewToolBar, "T&oolbar", "", true, nullptr,
     [](const CMainFrame& m, const ReqFacts&) { return m.tool_bar_ && !m.tool_bar_->isHidden(); },
     [](CMainFrame& m) {
         // isHidden tells the bar's own setting even while the whole window is hidden; isVisible
         // would then be false for a bar that is switched on.
         if (m.tool_bar_) m.tool_bar_->setHidden(!m.tool_bar_->isHidden());
     }},
    {kCmdViewStatusBar, "&Status Bar", "", true, nullptr,
     [](const CMainFrame& m, const ReqFacts&) {
         return m.status_bar_ && !m.status_bar_->isHidden();
     },
     [](CMainFrame& m) {
         if (m.status_bar_) m.status_bar_->setHidden(!m.status_bar_->isHidden());
     }},
    {kCmdExit, "E&xit\tAlt+F4", "", false, nullptr, nullptr, [](CMainFrame& m) { m.OnExit(); }},
    // F1 is the help's (Contents); About takes Ctrl+F1, as in the browse windows.
    {kCmdAbout, "&About Tarvex ...\tCtrl+F1", "Ctrl+F1", false,
     [](const CMainFrame& m, const ReqFacts&) { return static_cast<bool>(m.hooks_.about); },
     nullptr,
     [](CMainFrame& m) {
         if (m.hooks_.about) m.hooks_.about();
     }},
    // With the data-source pane focused, its Browse's state (UpdateAppCommandStates).
    {kCmdToolBrowse, "Browse", "", false,
     [](const CMainFrame&, const ReqFacts& f) { return f.info != nullptr; }, nullptr,
     [](CMainFrame& m) {
         m.command(m.DsFocus() ? static_cast<int>(kCmdDsBrowse) : kCmdReqBrowse)->trigger();
     }},
};

// Answers both questions of the view table, enabled and checked, with one comparison. For the view
// on show, the enabled question gives true != true = false and the checked one true != false =
// true. For another view both turn round, so the current view is checked and cannot be chosen
// again. Without a transfer pane both are false.
bool CMainFrame::ViewState(int view, bool enabled) const {
    const CTransListFrm* transfer = TransferWnd();
    if (!transfer) return false;
    return transfer->ViewShown(view) != enabled;
}

// Takes the full update, since the list may hold quite different rows after the switch.
void CMainFrame::RunView(int view) {
    if (CTransListFrm* transfer = TransferWnd()) transfer->RunViewCommand(view);
    UpdateCommandStates(true);
}

void CMainFrame::SetCheckable(int id) {
    if (QAction* a = command(id)) a->setCheckable(true);
}

void CMainFrame::SetEnabled(int id, bool enabled) {
    if (QAction* a = command(id)) a->setEnabled(enabled);
}

void CMainFrame::SetChecked(int id, bool checked) {
    if (QAction* a = command(id)) a->setChecked(checked);
}

void CMainFrame::CreateCommands() {
    CreateRequestCommands();
    AddCommands(kViewCommands);
    CreateUiCommands();
}

// Looks the commands up by id, so CreateCommands must have run before a menu is filled.
void CMainFrame::AddItems(QMenu& menu, std::initializer_list<int> ids) const {
    for (const int id : ids) {
        if (id == kSeparator)
            menu.addSeparator();
        else
            menu.addAction(command(id));
    }
}

// "&Request": the list's context menu as well.
void CMainFrame::CreateRequestMenu() {
    // The same menu object hangs in the menu bar and serves as the list's context menu, so one
    // aboutToShow connection refreshes its states in both places.
    request_menu_ = menu_bar_->addMenu(QStringLiteral("&Request"));
    AddItems(*request_menu_,
             {kCmdReqCancel, kCmdReqDelete, kCmdReqRestart, kSeparator, kCmdReqPause,
              kCmdReqContinue, kSeparator, kCmdReqToHistory, kSeparator, kCmdReqInfo, kCmdReqBrowse,
              kCmdReqParams, kCmdReqSkipErrors});
    request_menu_->addSeparator();
    AddItems(*request_menu_->addMenu(QStringLiteral("&All available")),
             {kCmdAllCancel, kCmdAllDelete, kCmdAllRestart, kSeparator, kCmdAllPause, kCmdAllResume,
              kSeparator, kCmdAllToHistory});
    request_menu_->addSeparator();
    QMenu* show = request_menu_->addMenu(QStringLiteral("S&how"));
    for (const int id :
         {CTransListFrm::kCmdActive, CTransListFrm::kCmdHistory, CTransListFrm::kCmdTraffic})
        show->addAction(command(id));
    request_menu_->addSeparator();
    request_menu_->addAction(command(kCmdClearHistory));
    connect(request_menu_, &QMenu::aboutToShow, this, &CMainFrame::RefreshCommandStates);
}

// Creates the commands first, because the menus take their actions from command(). File, Edit,
// Data Source, Request and View refresh their states in aboutToShow. That lets message handlers
// use the cheaper partial update: the states that depend on all rows are brought up to date before
// the menu shows them.
void CMainFrame::CreateMenus() {
    CreateCommands();
    menu_bar_ = new QMenuBar(this);
    QMenu* file = menu_bar_->addMenu(QStringLiteral("&File"));
    file->addAction(command(kCmdQuickConnect));
    file->addAction(command(kCmdOptions));
    file->addSeparator();
    AddItems(*file->addMenu(QStringLiteral("&Export")), {kCmdExportDs, kCmdExportText});
    AddItems(*file->addMenu(QStringLiteral("&Import")),
             {kCmdImportDs, kCmdImportText, kSeparator, kCmdImportWsFtp, kCmdImportCuteFtp,
              kCmdImportVoyager});
    file->addSeparator();
    file->addAction(command(kCmdServiceMode));
    file->addSeparator();
    QMenu* automatic = file->addMenu(QStringLiteral("Automatic"));
    automatic->addAction(command(kCmdAutoExit));
    automatic->addAction(command(kCmdAutoShutdown));
    automatic->addAction(command(kCmdAutoSuspend));
    file->addSeparator();
    file->addAction(command(kCmdExit));
    QMenu* edit = menu_bar_->addMenu(QStringLiteral("&Edit"));
    AddItems(*edit,
             {kCmdUndo, kSeparator, kCmdCut, kCmdCopy, kCmdPaste, kSeparator, kCmdSelectAll});
    connect(edit, &QMenu::aboutToShow, this, &CMainFrame::RefreshCommandStates);
    QMenu* ds = menu_bar_->addMenu(QStringLiteral("&Data Source"));
    ds_menu_ = ds;
    AddItems(*ds, {kCmdDsBrowse, kSeparator});
    QMenu* new_ds = ds->addMenu(QStringLiteral("&New"));
    // A protocol with new_command 0 gets no item.
    for (const ClientProtocol& protocol : ClientProtocols())
        if (protocol.new_command != 0) new_ds->addAction(command(protocol.new_command));
    AddItems(*new_ds, {kSeparator, kCmdDsFolder});
    AddItems(*ds, {kCmdDsClose, kSeparator, kCmdDsRename, kCmdDsDelete, kSeparator, kCmdDsFavorite,
                   kCmdDsTemporary, kSeparator, kCmdDsWatch, kSeparator, kCmdDsProperties});
    AddItems(*ds->addMenu(QStringLiteral("S&how")), {kCmdDsAll, kCmdDsFavorites});
    AddItems(*ds, {kSeparator, kCmdCloseBrowse});
    connect(ds, &QMenu::aboutToShow, this, &CMainFrame::RefreshCommandStates);
    CreateRequestMenu();
    QMenu* view = menu_bar_->addMenu(QStringLiteral("&View"));
    AddItems(*view, {kCmdViewToolBar, kCmdViewStatusBar, kSeparator});
    using Frame = CInnerFrm::Command;
    // These actions belong to CInnerFrm, so they come from action() and not from the command
    // table; UpdateCommands below is connected for them.
    for (const Frame frame_command : {Frame::AlwaysOnTop, Frame::Transparency})
        view->addAction(action(frame_command));
    view->addSeparator();
    for (const Frame frame_command :
         {Frame::Find, Frame::FindNext, Frame::NextPane, Frame::PrevPane})
        view->addAction(action(frame_command));
    view->addSeparator();
    view->addAction(command(kCmdConsole));
    connect(view, &QMenu::aboutToShow, this, &CInnerFrm::UpdateCommands);
    connect(view, &QMenu::aboutToShow, this, &CMainFrame::RefreshCommandStates);
    menu_bar_->addMenu(QStringLiteral("&Window"))->addAction(command(kCmdRestore));
    help_menu_ = menu_bar_->addMenu(QStringLiteral("&Help"));
    help_menu_->addAction(command(kCmdAbout));
    connect(file, &QMenu::aboutToShow, this, &CMainFrame::RefreshCommandStates);
    layout()->setMenuBar(menu_bar_);
    // The Automatic submenu hangs in both menus as one object, so its check marks agree.
    CreateTrayMenu(*automatic);
}

// The tray icon's menu: the commands of the program as a whole.
void CMainFrame::CreateTrayMenu(QMenu& automatic) {
    tray_menu_ = new QMenu(QStringLiteral("File"), this);
    tray_menu_->addAction(command(kCmdQuickConnect));
    tray_menu_->addAction(command(kCmdOptions));
    tray_menu_->addAction(command(kCmdRestore));
    tray_menu_->addAction(command(kCmdAbout));
    tray_menu_->addMenu(&automatic);
    tray_menu_->addAction(command(kCmdExit));
    connect(tray_menu_, &QMenu::aboutToShow, this, &CMainFrame::RefreshCommandStates);
}

// Collects the facts once and feeds them to the command tables. With whole_list false, the cheap
// form for messages and selection changes, the row scan is skipped and the commands over all
// requests keep their last state, because their facts were not gathered. With true, for menus and
// for commands about to run, each listed request is looked at.
void CMainFrame::UpdateCommandStates(bool whole_list) {
    const CTransListFrm* transfer = TransferWnd();
    const CTransListView* list = transfer ? transfer->List() : nullptr;
    const KT_FileReqInfoMan& infos = facade_.man_info();
    const std::uint32_t id = list ? list->SelectedRequest() : 0;
    ReqFacts f;
    f.info = id ? infos.at(id) : nullptr;
    f.status = f.info ? f.info->status() : KT_REQ_STAT_QUEUED;
    // Statuses from KT_REQ_STAT_READY upwards count as finished; the test relies on the enum's
    // order.
    f.final_status = f.info && f.status >= KT_REQ_STAT_READY;
    if (list && whole_list) {
        for (const std::uint32_t row : list->RowIds()) {
            const KT_FileReqInfo* r = infos.at(row);
            if (!r) continue;
            const bool fin = r->status() >= KT_REQ_STAT_READY;
            f.some_final = f.some_final || fin;
            // The flags add up over the rows: one running and one finished request set some_open,
            // some_running and some_final together, so both Cancel and Delete for all are enabled.
            f.some_open = f.some_open || !fin;
            f.some_running = f.some_running || r->status() == KT_REQ_STAT_RUNNING;
            f.some_paused = f.some_paused || r->status() == KT_REQ_STAT_PAUSED;
            f.some_to_history = f.some_to_history || (fin && !(r->flags() & KT_REQ_INFO_HIST));
        }
    }
    f.hist = infos.hist();
    f.some_hist = infos.some_hist();
    for (const ReqCommandRow& row : kReqCommands) {
        // Without the scan the flags over all rows are false, and applying them would wrongly grey
        // these commands.
        if (!whole_list && row.whole_list) continue;
        if (QAction* a = command(row.id)) a->setEnabled(row.enabled(f));
    }
    ApplyStates(kViewCommands, f);
    UpdateAppCommandStates();
}

void CMainFrame::RefreshCommandStates() {
    UpdateCommandStates(true);
}

void CMainFrame::CreateToolBar() {
    tool_bar_ = new QToolBar(this);
    tool_bar_->setIconSize(QSize(16, 16));
    tool_bar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction* connect_action = command(kCmdQuickConnect);
    tool_bar_->addAction(connect_action);
    connect_action->setIconText(QStringLiteral("Connect"));
    tool_bar_->addAction(command(kCmdToolBrowse));
    tool_bar_->addSeparator();
    for (const int id : {kCmdTlGreen, kCmdTlYellow, kCmdTlRed}) {
        QAction* lamp = command(id);
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(id == kCmdTlRed      ? QColor(255, 0, 0)
                         : id == kCmdTlYellow ? QColor(255, 255, 0)
                                              : QColor(0, 255, 0));
        painter.setPen(Qt::black);
        painter.drawEllipse(3, 3, 10, 10);
        painter.end();
        lamp->setIcon(QIcon(pixmap));
        tool_bar_->addAction(lamp);
    }
    // Only "Connect" and "Browse" show their text.
    for (QAction* a : tool_bar_->actions())
        if (a != connect_action && a != command(kCmdToolBrowse))
            if (auto* button = qobject_cast<QToolButton*>(tool_bar_->widgetForAction(a)))
                button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The cast is unchecked and needs the frame's layout to be a QVBoxLayout. Index 0 puts the bar
    // above the splitter.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, tool_bar_);
}

void CMainFrame::CreateStatusBar() {
    status_bar_ = new QStatusBar(this);
    status_bar_->setSizeGripEnabled(false);
    down_pane_ = new SpeedPane(true, status_bar_);
    up_pane_ = new SpeedPane(false, status_bar_);
    status_bar_->addPermanentWidget(down_pane_);
    status_bar_->addPermanentWidget(up_pane_);
    layout()->addWidget(status_bar_);
    // The stretch gives the splitter the spare height when the window grows.
    static_cast<QVBoxLayout*>(layout())->setStretchFactor(&splitter(), 1);
}

void CMainFrame::CreateTray() {
    // Without a system tray tray_ stays null and the window runs on without an icon, so uses of
    // tray_ must test it.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    tray_ = new QSystemTrayIcon(icons_[TrayIconKind::Normal], this);
    tray_->setContextMenu(tray_menu_);
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // A double click restores the window; while the frame is disabled, another kind of
                // activation does so too.
                if (reason == QSystemTrayIcon::DoubleClick || !isEnabled()) Restore();
            });
}

// ---- tray, flashing and the automatic mode ----

void CMainFrame::AddTrayIcon() {
    // Ends the start-up and takes effect once. The messages that piled up are drained while ready_
    // is still false, so on_request takes them in without sounds, boxes or flashing and on_std
    // ignores them. Setting ready_ before the drain would let all that happen at the start. The
    // tip comes after it, since UpdateTrayTip does nothing until ready_ is set.
    if (ready_) return;
    if (tray_) tray_->show();
    OnInformer();
    ready_ = true;
    facade_.flash(true);
    UpdateTrayTip();
}

void CMainFrame::UpdateTrayTip() {
    tray_tip_timer_->stop();
    if (!ready_) return;
    const KT_FileReqInfoMan& infos = facade_.man_info();
    const std::string tip =
        ReqTrayTip(static_cast<unsigned>(infos.map().size()), infos.cnt(KT_REQ_STAT_SUSPENDED),
                   infos.cnt(KT_REQ_STAT_RUNNING), infos.cnt(KT_REQ_STAT_ERROR));
    const QString text = QString::fromLatin1(tip.data(), static_cast<qsizetype>(tip.size()));
    if (text == tray_tip_) return;
    // A tip of 64 characters or more is not given to the tray; the old one stays.
    if (tip.size() < kTrayTipLimit && tray_) tray_->setToolTip(text);
    // Remembered even when the tray did not get it, so tray_tip_ is the last tip built and may
    // differ from the one on show.
    tray_tip_ = text;
}

void CMainFrame::SetTrayIcon(TrayIconKind kind) {
    tray_icon_kind_ = kind;
    if (tray_) tray_->setIcon(icons_[kind]);
}

// Makes one beat of the flashing, or ends it when stop is true. The counter is raised first, so
// after a reset to 0 the beats 1, 3 and 5 have the phase on and 2, 4 and 6 have it off; stopping
// turns it off. When the manager reports KT_REQ_ADD_NONE the state falls back to 0. With the phase
// on, an unknown state ends the flashing instead of choosing an icon.
void CMainFrame::Flash(bool stop) {
    if (!ready_) return;
    if (!stop) {
        ++flash_counter_;
        flash_phase_ = (flash_counter_ % 2) == 1;
    } else {
        flash_phase_ = false;
    }
    facade_.flash(stop);
    if (facade_.man_info().add() == KT_REQ_ADD_NONE) flash_state_ = 0;
    if (flash_phase_ && !FlashStateKnown(flash_state_)) {
        StopFlash();
        return;
    }
    SetTrayIcon(FlashIcon(flash_state_, flash_phase_));
}

// Keeps auto_mode_, the check marks and the facade's flag in step. At most one mark is set, and
// ExitAfterCountDown shows as Exit. The marks are set here because the command table gives these
// commands no checked condition. The commands are used untested, so CreateMenus must have run.
void CMainFrame::SetAutoMode(AutoMode mode) {
    auto_mode_ = mode;
    command(kCmdAutoExit)
        ->setChecked(mode == AutoMode::Exit || mode == AutoMode::ExitAfterCountDown);
    command(kCmdAutoShutdown)->setChecked(mode == AutoMode::Shutdown);
    command(kCmdAutoSuspend)->setChecked(mode == AutoMode::Suspend);
    facade_.set_inf_all_proc(mode != AutoMode::Off);
}

// Carries out the automatic mode when on_std reports the queue done. The mode is copied first and
// switched off whether the countdown was accepted or refused, so one choice leads to one action at
// most. Power-off is an exit with a mark: the case sets power_off_at_exit_ and falls through to
// Exit with code 2, and the destructor calls the power-off hook.
void CMainFrame::RunAutoAction() {
    const AutoMode mode = auto_mode_;
    if (mode == AutoMode::Off) return;
    const AutoPlan plan = PlanAutoAction(mode);
    const bool go = !plan.count_down || (hooks_.count_down && hooks_.count_down(mode));
    SetAutoMode(AutoMode::Off);
    if (!go) return;
    switch (plan.action) {
        case AutoAction::PowerOff:
            power_off_at_exit_ = true;
            [[fallthrough]];
        case AutoAction::Exit:
            app_.exit_code = 2;
            if (hooks_.begin_exit) hooks_.begin_exit(2);
            break;
        case AutoAction::Suspend:
            if (hooks_.suspend) hooks_.suspend();
            break;
        case AutoAction::None:
            break;
    }
}

// Asks only when requests are unprocessed and force_quit is off; a refusal changes nothing. Code 1
// sets this way out apart from the automatic one with 2, and a non-zero code makes Restore and
// Uncover do nothing from here on. The automatic mode is dropped so that a queue finishing during
// the exit starts no second action.
void CMainFrame::OnExit() {
    if (!force_quit && facade_.man_info().some_unproc() &&
        !CDlgAppInfo::Confirm("QuitApp", main_frame::kConfirmQuit, this, false, true))
        return;
    auto_mode_ = AutoMode::Off;
    app_.exit_code = 1;
    if (hooks_.begin_exit) hooks_.begin_exit(1);
}

// Brings the window to the front, unless it is not ready or an exit has begun; showing it then
// would undo the hiding done by the exit sequence. showNormal is kept for the minimised case, so a
// maximised window is not shrunk.
void CMainFrame::Restore() {
    if (!ready_ || app_.exit_code != 0 || Exiting()) return;
    show();
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

// Tests the same conditions as Restore but leaves out raise and activateWindow, so the window is
// made visible without being asked to the front.
void CMainFrame::Uncover() {
    if (!ready_ || app_.exit_code != 0 || Exiting()) return;
    if (isHidden()) show();
    if (isMinimized()) showNormal();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // The window stays: the exit sequence hides it and destroys it once the library stopped.
    event->ignore();
    OnExit();
}

// Both settings count as on when absent. BrowseMin takes the browse windows along; CtrlHide hides
// the frame, and Restore shows it again.
void CMainFrame::HideOnMinimize() {
    if (main_frame::UiValue("BrowseMin", 1) != 0 && hooks_.minimize_browse_windows)
        hooks_.minimize_browse_windows();
    if (main_frame::UiValue("CtrlHide", 1) != 0) hide();
}

void CMainFrame::changeEvent(QEvent* event) {
    CInnerFrm::changeEvent(event);
    // Hiding waits for the next turn of the event loop, so the state change is finished first. By
    // then the window may have been restored, hence the second test.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        QTimer::singleShot(0, this, [this] {
            if (isMinimized()) HideOnMinimize();
        });
}

// The title depends on the current width, so it is worked out again at each resize. A resize event
// that comes before CreateMenus finds no Help menu and changes nothing.
void CMainFrame::UpdateHelpTitle() {
    if (!help_menu_) return;
    const std::string_view title = HelpMenuTitle(width());
    help_menu_->setTitle(QString::fromLatin1(title.data(), static_cast<qsizetype>(title.size())));
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    CInnerFrm::resizeEvent(event);
    UpdateHelpTitle();
}

// ---- dispatch ----

void CMainFrame::OnInformer() {
    // The drain hands the queued messages to the on_ handlers below. One update then serves the
    // whole batch and leaves out the commands over all requests, which are refreshed when their
    // menu opens. Until created_ is set no states are touched.
    const bool changed = drain(facade_.informer()) > 0;
    if (changed && created_) UpdateCommandStates(false);
}

// Drops notices until AddTrayIcon has set ready_, so a queue notice from the start-up cannot start
// an automatic exit. The three auto notices set their mode outright, unlike the menu commands,
// which toggle it.
void CMainFrame::on_std(KT_MsgStdNtf& msg) {
    if (!ready_) return;
    switch (msg.ntf()) {
        case KT_STD_NTF_QUEUE_DONE:
            RunAutoAction();
            break;
        case KT_STD_NTF_DS_CHANGED:
            SyncFavoritesKey();
            break;
        case KT_STD_NTF_AUTO_EXIT:
            SetAutoMode(AutoMode::Exit);
            break;
        case KT_STD_NTF_AUTO_PWROFF:
            SetAutoMode(AutoMode::Shutdown);
            break;
        case KT_STD_NTF_AUTO_SUSPEND:
            SetAutoMode(AutoMode::Suspend);
            break;
        default:
            break;
    }
}

// Does not wait for ready_, so errors from the start-up are reported too.
void CMainFrame::on_error(KT_MsgErrNtf& msg) {
    hooks_.report_error(ToQString(msg.msg()));
}

void CMainFrame::on_email(KT_MsgEmail& msg) {
    if (hooks_.send_mail) hooks_.send_mail(msg);
}

void CMainFrame::on_request(KT_MsgReqNtf& ntf) {
    (void)ntf.process();
    // A request counts as ended on the ended notice or on a change to a finished status, so the
    // hook can be called more than once for one request.
    const bool final_status =
        ntf.ntf() == KT_REQ_NTF_ENDED ||
        (ntf.ntf() == KT_REQ_NTF_CHANGED && ntf.info().status() >= KT_REQ_STAT_READY);
    // Comes before the ready_ test, so the hook also hears of requests that ended during the
    // start-up.
    if (final_status && hooks_.request_ended) hooks_.request_ended(ntf.id());
    if (!ready_) return;
    switch (ntf.ntf()) {
        // The upload wait, find and compare notices lead to a box or the request's window and
        // return, without flashing or a tip update.
        case KT_REQ_NTF_UPLOAD_WAIT:
            (void)CDlgAppInfo::ShowInfo("InfoReqEd", main_frame::kInfoReqEd, this, true);
            return;
        case KT_REQ_NTF_FIND_DONE:
        case KT_REQ_NTF_COMPARE_DONE:
            if (hooks_.show_request)
                hooks_.show_request(ntf.id(), ntf.ntf() == KT_REQ_NTF_FIND_DONE);
            return;
        default:
            break;
    }
    const std::uint32_t add = facade_.man_info().add();
    // FlashRestarts decides whether this news replaces the flashing in progress. If so, the
    // counter goes back to 0 and the next beat has the phase on. A quiet request still flashes,
    // but without a sound or a box.
    if (FlashRestarts(add, flashing(), flash_state_)) {
        flash_state_ = add;
        flash_counter_ = 0;
        if (!(ntf.info().flags() & kReqFlagQuiet)) {
            if (!FlashStateKnown(add)) StopFlash();
            const std::string_view sound = FlashSound(add);
            if (!sound.empty() && hooks_.play_sound)
                hooks_.play_sound(
                    QString::fromLatin1(sound.data(), static_cast<qsizetype>(sound.size())));
            if (add == KT_REQ_ADD_COMPLETED && (ntf.info().flags() & kReqFlagSkipped))
                (void)CDlgAppInfo::ShowInfo({}, main_frame::kInfoSkipped, this, false);
        }
        StartFlash();
    }
    // A running timer is not restarted, so under a steady stream of messages the tip is still
    // renewed at intervals and not put off until the stream ends.
    if (!tray_tip_timer_->isActive()) tray_tip_timer_->start();
    // A new request belongs to the active list, so the history view gives way to it.
    if (ntf.ntf() == KT_REQ_NTF_ADDED && facade_.man_info().hist()) ShowActiveList();
}

void CMainFrame::on_request_log(KT_MsgReqLog& msg) {
    if (hooks_.request_log) (void)hooks_.request_log(msg);
}

void CMainFrame::on_request_params(KT_MsgReqParams& params) {
    if (!ready_ || !params.params()) return;
    if (hooks_.edit_params) hooks_.edit_params(params);
}

void CMainFrame::on_file_op(KT_MsgFileOp& msg) {
    if (hooks_.file_op) hooks_.file_op(msg);
}

// Shows the speeds of session id 0 and leaves notices of other ids alone. A speed that SpeedShown
// turns down becomes 0 in the transfer pane and an empty text in the status bar, so no old figure
// stays on show.
void CMainFrame::on_session(KT_MsgSessNtf& sess) {
    if (sess.id() != 0) return;
    const KT_SessInfo& info = sess.info();
    const double in = SpeedShown(info.speed_in()) ? info.speed_in() : 0;
    const double out = SpeedShown(info.speed_out()) ? info.speed_out() : 0;
    down_speed_ = in > 0 ? ToQString(KT_TransSpeedMan::conv_b(in, true, true)) : QString();
    up_speed_ = out > 0 ? ToQString(KT_TransSpeedMan::conv_b(out, true, true)) : QString();
    if (CTransListFrm* transfer = TransferWnd()) transfer->SetTraffic(in, info.sess_cnt(), out);
    if (down_pane_) down_pane_->SetText(down_speed_);
    if (up_pane_) up_pane_->SetText(up_speed_);
}

// Sorts the notice by kt_man_note. New pane settings and a data source to open are served at once.
// For kUnused the manager is disconnected unless its informer is still visible; kIdentity
// disconnects it in either case, and an id without an informer is ignored. The remaining kinds are
// processed first, and the idle hook is called afterwards.
void CMainFrame::on_manager(KT_MsgManNtf& man) {
    const KT_ManNote what = kt_man_note(man);
    if (what == KT_ManNote::kPaneInfo) {
        ApplyPaneLayouts();
        return;
    }
    if (what == KT_ManNote::kOpenDs) {
        if (hooks_.open_browse) hooks_.open_browse(man.id());
        return;
    }
    if (what == KT_ManNote::kUnused || what == KT_ManNote::kIdentity) {
        const KT_Informer* informer = facade_.man_informer(man.id());
        if (!informer) return;
        if (what == KT_ManNote::kUnused && informer->visible()) return;
        (void)facade_.grell_man_all(man.id(), KT_MANAGE_DISCONNECT, KT_String());
        return;
    }
    (void)man.process();
    if (what == KT_ManNote::kIdle && hooks_.manager_idle) hooks_.manager_idle(man.id());
}

void CMainFrame::on_command(KT_MsgCmd& cmd) {
    // A start of the program without a line (the user's, who wants to see it) sends an empty
    // one: the window comes forward. A command line comes from a program of the user (the
    // analyser's download, say) whose window the user keeps looking at: the window stays where
    // it is, and the boxes the command shows come up over that program's window.
    if (cmd.cmd().trim().empty()) {
        if (cmd.origin() == KT_CMD_LOCAL && KT_Informer::interactive()) Restore();
        return;
    }
    // A line of blanks counts as empty above; a real one is passed on untrimmed with its origin,
    // so the hook can tell a local line from others.
    if (hooks_.run_command) hooks_.run_command(cmd.cmd(), cmd.origin());
}

void CMainFrame::on_log(KT_MsgLog& msg) {
    if (hooks_.app_log) (void)hooks_.app_log(msg);
}

}  // namespace tarvex

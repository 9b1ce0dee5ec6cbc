// The main window of the client (the control window): the data-source pane above the transfer
// window, a toolbar, a status bar whose two right panes show the download and upload speed, and
// an icon in the notification area. It is the target of the library's main informer: every
// library message for the user interface passes its dispatch (OnInformer), which reports
// errors, runs command lines, follows the requests (flashing the tray icon and playing sounds when
// they end), shows transfer speeds, reacts to file-manager events and carries out the automatic
// exit, shutdown and suspend; messages it has no use for go back to the library object that sent
// them. What belongs to other windows (the count-down dialog, the exit sequence, the command
// processor, the parameter sheets) it reaches through MainFrameHooks.
#pragma once

#include <QIcon>
#include <QKeySequence>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <vector>

#include "core/kt_msg.h"
#include "core/kt_string.h"
#include "facade/kt_tvx_events.h"
#include "transfer/client/main/main_frame_rules.h"
#include "transfer/client/panes/pane_record.h"
#include "transfer/client/shell/command_ids.h"
#include "transfer/client/shell/ui/inner_frm.h"

class KT_DsTreeNode;
class KT_FileReqTransParamsWatch;
class KT_FileTreeNode;
class KT_MsgReqLog;
class KT_MsgReqParams;
class KT_Tvx;
class QAction;
class QMenu;
class QMenuBar;
class QStatusBar;
class QSystemTrayIcon;
class QTimer;
class QToolBar;

namespace tarvex {

class CCmdView;
class CDsView;
class CTarvexApp;
class CTransListFrm;
class SpeedPane;
using CTransferWnd = CTransListFrm;

// What the main window hands on to the rest of the client. A hook left empty takes the client's
// own: errors through ReportError (a box only while interactive), the count-down dialog, the exit
// sequence, power-off and suspend through logind, the program's event sounds, the About box; the
// others do nothing until their windows exist.
struct MainFrameHooks {
    std::function<void(const QString& text)> report_error;
    // Runs a command line on the client's command processor.
    std::function<void(const KT_String& line, KT_CMD_ORIGIN origin)> run_command;
    // The count-down dialog before an automatic exit (mode 2), shutdown (3) or suspend (4);
    // true when it ended with OK.
    std::function<bool(AutoMode mode)> count_down;
    // Starts the exit sequence with exit code 1 (asked by the user) or 2 (automatic).
    std::function<void(int exit_code)> begin_exit;
    // Switches the computer off, or suspends it (the program keeps running).
    std::function<void()> power_off;
    std::function<void()> suspend;
    // Plays a sound file of the installation (the sound routine honours the user's switch).
    std::function<void(const QString& file)> play_sound;
    // The watch requests' notification mail; the downloaded files of file operations.
    std::function<void(const KT_MsgEmail& mail)> send_mail;
    std::function<void(const KT_MsgFileOp& file_op)> file_op;
    // A request reached a final status (its edited files are no longer watched).
    std::function<void(std::uint32_t request)> request_ended;
    // The application-log window: whether it exists, and a line for it.
    std::function<bool(const KT_MsgLog& line)> app_log;
    // The Request Info window: shows a request (find or compare results with true), takes the
    // answer of its log query (false: not for the window shown, dropped).
    std::function<void(std::uint32_t request, bool results)> show_request;
    std::function<bool(const KT_MsgReqLog& log)> request_log;
    // The parameter sheet a request asks for; the sheet queues the edited parameters itself.
    std::function<void(KT_MsgReqParams& params)> edit_params;
    // "&About ...": the program's About box.
    std::function<void()> about;
    // Opens a data source of the tree in a browse window (a file-manager event asks for it).
    std::function<void(const KT_FileManId& manager)> open_browse;
    // Opens a node of the data-source tree in a browse window; `reuse` lets a hidden window of
    // it be shown again. False when none was opened.
    std::function<bool(KT_DsTreeNode* node, bool reuse)> open_ds;

    // The data-source pane: its selected node (the item at the caret), whether it has the focus,
    // whether a label is being edited, and its operations. Empty ones take the data-source
    // window's (CDsView in the pane).
    struct DsView {
        std::function<KT_DsTreeNode*()> selected;
        std::function<bool()> has_focus;
        std::function<bool()> editing_label;
        // Opens the node (a browse window, reusing one when allowed).
        std::function<void(KT_DsTreeNode* node, bool reuse)> open_item;
        // Inserts a copy of the template below the selection and lets the user name it.
        std::function<void(const KT_DsTreeNode& node)> create_node;
        // Whether the selection lies in a group of this kind (2 FTP, 3 SFTP, 4 HTTP).
        std::function<bool(int kind)> sel_in_group;
        std::function<void()> rename;
        std::function<void(const KT_DsTreeNode* node)> select_node;
        // Keeps the tree state, switches between all data sources and favourites, restores it.
        std::function<void(bool favourites)> show_favorites;
    } ds_view;
    // The data-source property sheet of a node (the options sheet for the root group); true on
    // OK. Whether a property sheet is open now.
    std::function<bool(KT_DsTreeNode* node)> edit_ds;
    std::function<bool()> ds_sheet_open;
    // Quick connect; the import dialog for a file of the given import type.
    std::function<void()> quick_connect;
    std::function<void(const QString& path, int type)> import_file;
    // Browse windows: whether one is visible; closes them all; closes the one that holds the
    // file manager.
    std::function<bool()> browse_window_visible;
    std::function<void()> close_browse_windows;
    std::function<void(const KT_FileManId& manager)> close_browse;
    // Minimises every visible browse window (the main window was minimised).
    std::function<void()> minimize_browse_windows;
    // The watch request's parameter sheet over a data source; true on OK (the parameters then
    // hold the user's choice).
    std::function<bool(const KT_FileManId& ds, KT_FileReqTransParamsWatch& params)> edit_watch;
    // A file dialog's choice (tests answer it; empty: the user cancelled). Empty hook: the
    // client's own dialog.
    std::function<QString(const QString& filter, bool save, const QString& initial,
                          const QString& extension)>
        choose_file;
    // The last connection of a manager ended: its hidden browse window may go.
    std::function<void(const KT_FileManId& manager)> manager_idle;
};

class CMainFrame : public CInnerFrm, private KT_TvxEvents {
    Q_OBJECT

public:
    // Command ids of the main window's own commands (shell/command_ids.h).
    using MainCommand = main_window::Command;
    using enum main_window::Command;
    // The window's size and place without a stored layout: 270 x 450 at the top right corner.
    static constexpr int kDefaultWidth = 270;
    static constexpr int kDefaultHeight = 450;
    // Request changes reach the tray tip at most this often.
    static constexpr int kTrayTipMs = 250;

    CMainFrame(CTarvexApp& app, KT_Tvx& facade, MainFrameHooks hooks = {},
               QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Builds the window: menus, toolbar, status bar, the panes (data sources above the transfer
    // window), the stored layout; makes the frame listen to the main informer (ListenToInformer).
    // False when a part could not be made.
    bool Create();

    // Empties the facade's main informer, oldest message first, handling each by its kind, and
    // acknowledges the notification. Run on the informer's wake-up event and once by
    // AddTrayIcon.
    void OnInformer();

    [[nodiscard]] CTransferWnd* TransferWnd() const;
    [[nodiscard]] QWidget* DataSourcePane() const;

    // The end of start-up: the tray icon appears and the messages that waited are handled;
    // from now on the frame is ready (sounds, boxes, flashing, automatic actions).
    void AddTrayIcon();
    [[nodiscard]] bool ready() const { return ready_; }

    [[nodiscard]] AutoMode auto_mode() const { return auto_mode_; }
    void SetAutoMode(AutoMode mode);
    [[nodiscard]] bool power_off_at_exit() const { return power_off_at_exit_; }
    // Set by the command processor's "quit" with FORCE: the Exit command asks nothing.
    bool force_quit = false;

    // Exit command: unless forced or every request is processed, confirms; then the exit sequence
    // with exit code 1. The window stays until the exit sequence destroys it.
    void OnExit();
    // Shows the window again (tray double click, Restore command); nothing before the frame is
    // ready or while the program exits.
    void Restore();
    // Shows the window when it is hidden (in the tray) or minimised, without raising or
    // activating it: the questions of the library come up over it themselves.
    void Uncover();

    // Flash hook of the frame: flashes the tray icon with the attention state's icon.
    void Flash(bool stop) override;
    [[nodiscard]] std::uint32_t flash_state() const { return flash_state_; }
    [[nodiscard]] bool flash_phase() const { return flash_phase_; }
    [[nodiscard]] TrayIconKind tray_icon_kind() const { return tray_icon_kind_; }

    // "Total: ...\r\nSuspended: ...\r\nRunning: ...\r\nErroneous: ..." as last given to the tray.
    [[nodiscard]] const QString& tray_tip() const { return tray_tip_; }
    void UpdateTrayTip();

    // The speed texts of the status bar's panes (empty without traffic).
    [[nodiscard]] const QString& down_speed() const { return down_speed_; }
    [[nodiscard]] const QString& up_speed() const { return up_speed_; }

    // The colours of the "LIST_" layout for the transfer window and the status bar.
    void ApplyPaneLayouts();
    // The request list shows the active requests.
    void ShowActiveList();
    // Rewrites the registry key "Favorites": one text value per favourite data source, named by
    // it, holding its "tarvex://" address; values of other types stay.
    void SyncFavoritesKey();

    // The console below the panes (hidden unless UI\CmdView is on); "Conso&le" toggles it and
    // stores the choice.
    [[nodiscard]] CCmdView* console() const { return console_; }
    void ToggleConsole();
    // Export of the data sources: the data-source file's form, or the text export. False (and
    // "Unable to save data sources." reported) on failure.
    bool ExportDataSources(const QString& path, bool text);
    // The open dialog for an import file; the chosen path (trimmed) goes to the import dialog.
    void ImportFromFile(const QString& filter, int type, const QString& initial = {});
    // The properties of the selected data source (the referred node for a favourite).
    void EditSelectedDs();
    // Brings every command's enabled and checked state up to date.
    void RefreshCommandStates();

    // Only the console may be removed from the main window's splitter.
    [[nodiscard]] bool CanRemovePane(QWidget* pane) override;
    void OnPaneCreated(QWidget* pane) override;

    // The window's layout in the registry store: position, frame record, panes.
    void LoadLayout();
    bool SaveLayout() const;

    // The action of a command id (menus, toolbar, tray menu), or null.
    [[nodiscard]] QAction* command(int id) const;
    [[nodiscard]] QMenu* request_menu() const { return request_menu_; }
    [[nodiscard]] QMenu* tray_menu() const { return tray_menu_; }
    [[nodiscard]] QMenuBar* menu_bar() const { return menu_bar_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The main informer's messages by kind (the other kinds process themselves).
    void on_std(KT_MsgStdNtf& msg) override;
    void on_error(KT_MsgErrNtf& msg) override;
    void on_email(KT_MsgEmail& msg) override;
    void on_request(KT_MsgReqNtf& msg) override;
    void on_request_log(KT_MsgReqLog& msg) override;
    void on_request_params(KT_MsgReqParams& msg) override;
    void on_file_op(KT_MsgFileOp& msg) override;
    void on_session(KT_MsgSessNtf& msg) override;
    void on_manager(KT_MsgManNtf& msg) override;
    void on_command(KT_MsgCmd& msg) override;
    void on_log(KT_MsgLog& msg) override;

    MainFrameHooks WithDefaults(MainFrameHooks hooks);
    void RunAutoAction();
    // The request commands, one row each: id, menu text, shortcut (Qt's portable text), whether
    // the state looks at every listed request, when the command is enabled and what it does.
    struct ReqFacts;
    struct ReqCommandRow {
        int id;
        const char* text;
        const char* keys;
        bool whole_list;
        bool (*enabled)(const ReqFacts& facts);
        void (*run)(CMainFrame& frame);
    };
    static const ReqCommandRow kReqCommands[];
    // The window's other commands in the same shape: id, menu text, shortcut (Qt's portable
    // text), whether the action is checkable, when it is enabled and when checked (null: the
    // action keeps its state) by the facts its table's states read, and what it does. The view,
    // traffic-light, automatic-mode and program commands read the request facts; the
    // application's, the data-source pane's and the edit commands the window's (UiFacts).
    template <class Facts>
    struct CommandRow {
        int id;
        const char* text;
        const char* keys;
        bool checkable;
        bool (*enabled)(const CMainFrame& frame, const Facts& facts);
        bool (*checked)(const CMainFrame& frame, const Facts& facts);
        void (*run)(CMainFrame& frame);
    };
    struct UiFacts;
    static const CommandRow<ReqFacts> kViewCommands[];
    static const CommandRow<UiFacts> kAppCommands[];
    static const CommandRow<UiFacts> kDsCommands[];
    static const CommandRow<UiFacts> kEditCommands[];
    // Adds the rows' actions.
    template <class Facts, std::size_t N>
    void AddCommands(const CommandRow<Facts> (&rows)[N]) {
        for (const CommandRow<Facts>& row : rows) {
            AddCommand(
                row.id, QString::fromLatin1(row.text), [this, run = row.run] { run(*this); },
                QKeySequence(QString::fromLatin1(row.keys)));
            if (row.checkable) SetCheckable(row.id);
        }
    }
    // Brings the rows' actions' states up to date from the facts.
    template <class Facts, std::size_t N>
    void ApplyStates(const CommandRow<Facts> (&rows)[N], const Facts& facts) {
        for (const CommandRow<Facts>& row : rows) {
            if (row.enabled) SetEnabled(row.id, row.enabled(*this, facts));
            if (row.checked) SetChecked(row.id, row.checked(*this, facts));
        }
    }
    // A view of the transfer window (Active, History, Traffic): enabled while another is shown
    // (`enabled`), else whether it is shown; false without the window. RunView shows it.
    [[nodiscard]] bool ViewState(int view, bool enabled) const;
    void RunView(int view);
    void SetCheckable(int id);
    void SetEnabled(int id, bool enabled);
    void SetChecked(int id, bool checked);
    // The request selected in the list (0: none); the target of a task on every listed request.
    [[nodiscard]] std::uint32_t SelectedRequestId() const;
    [[nodiscard]] std::uint32_t AllListedTarget() const;
    void CreateRequestCommands();
    void CreateCommands();
    void CreateMenus();
    void CreateRequestMenu();
    // Appends the commands' actions; kSeparator stands for a separator.
    static constexpr int kSeparator = -1;
    void AddItems(QMenu& menu, std::initializer_list<int> ids) const;
    void CreateTrayMenu(QMenu& automatic);
    void CreateToolBar();
    void CreateStatusBar();
    void CreateTray();
    void AddCommand(int id, const QString& text, std::function<void()> run,
                    const QKeySequence& keys = {});
    // Enables the commands by the selected request; with whole_list also those that look at
    // every listed request.
    void UpdateCommandStates(bool whole_list);
    // The application's, the data-source pane's and the edit commands (main_frame_cmds.cpp).
    void CreateUiCommands();
    void UpdateAppCommandStates();
    [[nodiscard]] bool DsFocus() const;
    [[nodiscard]] bool LabelEditing() const;
    [[nodiscard]] KT_DsTreeNode* SelectedDs() const;
    // A new data source of the kind (FTP, HTTP, SFTP) in the data-source pane.
    void CreateDs(int kind);
    // The data-source pane shows the favourites or all data sources.
    void ShowFavourites(bool favourites);
    // The data-source window in the pane, or null.
    [[nodiscard]] CDsView* DsView() const;
    void WithDsViewDefaults(MainFrameHooks::DsView& view);
    [[nodiscard]] QWidget* FocusEdit() const;
    QString ChooseFile(const QString& filter, bool save, const QString& initial,
                       const QString& extension);
    void SetTrayIcon(TrayIconKind kind);
    void HideOnMinimize();
    // Gives the panes their sizes once the window has its own: the transfer window's fixed
    // height, then the stored records.
    void PlacePanes();
    void FitMenusAtFirstSize(const QRect& desk);
    void FitColumnsAtFirstSize();
    void UpdateHelpTitle();

    CTarvexApp& app_;
    KT_Tvx& facade_;
    MainFrameHooks hooks_;
    QMenuBar* menu_bar_ = nullptr;
    QMenu* request_menu_ = nullptr;
    QMenu* help_menu_ = nullptr;
    QMenu* ds_menu_ = nullptr;
    CCmdView* console_ = nullptr;
    QMenu* tray_menu_ = nullptr;
    QToolBar* tool_bar_ = nullptr;
    QStatusBar* status_bar_ = nullptr;
    SpeedPane* down_pane_ = nullptr;
    SpeedPane* up_pane_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    QTimer* tray_tip_timer_;
    std::map<int, QAction*> commands_;
    std::map<TrayIconKind, QIcon> icons_;
    // Pane records read with the layout, applied when the window is first shown.
    std::vector<PaneRecord> pending_panes_;
    bool panes_placed_ = false;
    // Placed by default (no stored placement): once shown, the frame with its border and title is
    // moved wholly into the corner.
    bool corner_pending_ = false;
    QString tray_tip_;
    QString down_speed_;
    QString up_speed_;
    AutoMode auto_mode_ = AutoMode::Off;
    TrayIconKind tray_icon_kind_ = TrayIconKind::Normal;
    std::uint32_t flash_counter_ = 0;
    std::uint32_t flash_state_ = 0;
    bool flash_phase_ = false;
    bool ready_ = false;
    bool created_ = false;
    bool power_off_at_exit_ = false;
};

}  // namespace tarvex

// The client's pieces as start-up uses them.
#include "transfer/client/program/client_parts.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <optional>

#include <cstdio>
#include <vector>

#include "core/kt_informer.h"
#include "core/kt_msg.h"
#include "facade/kt_auto_updt.h"
#include "facade/kt_cmd_line.h"
#include "facade/kt_tvx.h"
#include "facade/kt_view_ds.h"
#include "facade/kt_view_requests.h"
#include "transfer/client/browse/ui/browse_clip.h"
#include "transfer/client/browse/ui/browse_cmds.h"
#include "transfer/client/browse/ui/browse_frm.h"
#include "transfer/client/browse/ui/browse_pick.h"
#include "transfer/client/browse/ui/saved_browse_windows.h"
#include "transfer/client/cmd/cmd_host_gui.h"
#include "transfer/client/cmd/ui/cmd_ui_dialogs.h"
#include "transfer/client/dsprop/ui/ds_ops.h"
#include "transfer/client/dsprop/ui/ds_prop.h"
#include "transfer/client/dsprop/ui/ds_prop_http.h"
#include "transfer/client/dsprop/ui/ds_prop_layout.h"
#include "transfer/client/dsprop/ui/ds_proto_sheet.h"
#include "transfer/client/dstree/ui/dlg_import.h"
#include "transfer/client/dstree/ui/ds_actions.h"
#include "transfer/client/dstree/ui/ds_tree_view.h"
#include "transfer/client/dstree/ui/wizards.h"
#include "transfer/client/fileops/file_op_rules.h"
#include "transfer/client/fileops/ui/file_ops.h"
#include "transfer/client/main/ui/dlg_export_sm.h"
#include "transfer/client/main/ui/dlg_layout_pane.h"
#include "transfer/client/main/ui/dlg_pass_set.h"
#include "transfer/client/main/ui/main_frame.h"
#include "transfer/client/options/ui/ds_prop_grp_ds.h"
#include "transfer/client/options/ui/options_hooks.h"
#include "transfer/client/reqinfo/ui/dlg_req_info_log.h"
#include "transfer/client/reqparams/ui/request_sheets.h"
#include "transfer/client/requests/ui/trans_list_frm.h"
#include "transfer/client/requests/ui/trans_list_view.h"
#include "transfer/client/shell/ui/app_commands.h"
#include "transfer/client/shell/ui/app_dialogs.h"
#include "transfer/client/shell/ui/client_services.h"
#include "transfer/client/shell/ui/dlg_startup.h"
#include "transfer/client/shell/ui/help_window.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/lib_hooks.h"
#include "transfer/client/shell/ui/tarvex_app.h"

namespace tarvex {
namespace client_parts {

// The application's list of the browse windows saved at exit.
BrWndMan& BrowseWindowList() {
    static BrWndMan list;
    return list;
}

// The main frame with the client's command processor behind it.
class Window : public ClientWindow {
public:
    Window(CTarvexApp& app, KT_Tvx& tvx) : app_(app), tvx_(tvx) {
        MainFrameHooks hooks;
        hooks.run_command = [this](const KT_String& line, KT_CMD_ORIGIN origin) {
            if (proc_) (void)proc_->Run(line, origin);
        };
        // The library asks for a request's parameters: its sheet, then a task with the new ones.
        // The sheet opens over the window the user asked from (Request Info, a browse window),
        // over the main window when none of the program's windows is in front.
        hooks.edit_params = [this, &tvx](KT_MsgReqParams& params) {
            QWidget* front = QApplication::activeWindow();
            (void)EditRequestParams(front != nullptr ? front : frame_.get(), tvx, params);
        };
        // Watch Server Status: the watch request's sheet over the data source's own settings.
        hooks.edit_watch = [this, &tvx](const KT_FileManId& ds,
                                        KT_FileReqTransParamsWatch& params) {
            params = tvx.req_params_watch(ds);
            RequestSheetInput input;
            input.id_src = ds;
            const auto edited = RunRequestSheet(frame_.get(), &tvx.tree(), params, input);
            const auto* watch = dynamic_cast<const KT_FileReqTransParamsWatch*>(edited.get());
            if (!watch) return false;
            params = *watch;
            return true;
        };
        file_ops_ = std::make_unique<CFileOps>(tvx);
        ConnectFileOps(hooks, *file_ops_);
        hooks.request_ended = [&tvx, ended = std::move(hooks.request_ended)](std::uint32_t id) {
            if (ended) ended(id);
            RefreshAfterRequest(tvx, id);
        };
        ConnectWindows(hooks);
        hooks.manager_idle = [&tvx](const KT_FileManId& manager) {
            OnBrowseManagerIdle(tvx, manager);
        };
        hooks.show_request = [&tvx](std::uint32_t request, bool results) {
            CDlgReqInfoLog::ShowRequest(tvx, request, results);
        };
        hooks.request_log = [](const KT_MsgReqLog& log) {
            return CDlgReqInfoLog::FillFromRequestLog(log);
        };
        frame_ = std::make_unique<CMainFrame>(app, tvx, std::move(hooks));
        ui_ = std::make_unique<CCmdUiDialogs>(frame_.get(), &tvx.eh());
        ui_->tree = &tvx.tree();
        // "Properties" of the command dialogs and the DSEDIT verb: the data source's sheet.
        ui_->edit_properties = [&tvx](KT_DsTreeNode* ds, KT_DsTreeNode* edit, QWidget* parent) {
            (void)EditDsProperties(ds, edit, parent, false, &tvx);
        };
        ui_->show_help = [](const char* topic) {
            return HelpWindow::ShowHelpTopic(QString::fromUtf8(topic));
        };
        ui_->open_browse = [&tvx, frame = frame_.get()](KT_DsTreeNode* ds, const KT_String& path,
                                                        const KT_String& path2) {
            return OpenBrowseWindow(tvx, ds, path, path2, frame) != nullptr;
        };
        // "__WEXPL_DROP__": the client's record on the clipboard into a local folder.
        ui_->drop_clipboard = [&tvx](const KT_String& folder, bool dd, bool move) {
            return BrowseClip::DropClipboard(tvx, folder, dd, move);
        };
        ui_->open_pick = [&tvx, frame = frame_.get()](KT_DsTreeNode* ds, const KT_String& path,
                                                      PickDone done) {
            return PickWindowEnd(OpenPickWindow(tvx, ds, path, std::move(done), frame));
        };
        ui_->close_main = [frame = frame_.get()](bool force) {
            frame->force_quit = force;
            frame->OnExit();
        };
        proc_ = std::make_unique<CCmdProc>(tvx, *ui_);
        // Lines from the network may write result files only there (none when it cannot be made).
        (void)proc_->SetNetResultFolder(CCmdProc::NetResultFolder());
    }
    bool Create(CTarvexApp& app) {
        if (!frame_->Create()) return false;
        // The request list closes the Request Info window when another request is chosen or
        // the one shown is deleted.
        if (CTransListView* list =
                frame_->TransferWnd() ? frame_->TransferWnd()->List() : nullptr) {
            list->info_window_request = [] { return CDlgReqInfoLog::ShownRequest(); };
            list->close_info_window = [] { CDlgReqInfoLog::CloseWindow(); };
        }
        InstallAppDialogCommands(commands_, app);
        InstallDsWizardCommands(commands_, tvx_, frame_.get(),
                                [this](KT_DsTreeNode* node) { return OpenDs(node); });
        AddHelpCommands();
        // The browse windows' Help menu and application log run the same commands.
        app.app_commands = &commands_;
        return true;
    }
    ~Window() override {
        if (app_.app_commands == &commands_) app_.app_commands = nullptr;
    }
    QWidget* widget() override { return frame_.get(); }
    void SetAutoUpdate(KT_AutoUpdtMan* update) override {
        update_ = update;
        file_ops_->update_step = [this](const KT_MsgFileOp& msg) { OnUpdateStep(msg); };
    }
    void Show(bool in_front) override {
        frame_->AddTrayIcon();
        if (!KT_Informer::interactive()) return;
        frame_->setAttribute(Qt::WA_ShowWithoutActivating, !in_front);
        frame_->show();
        frame_->setAttribute(Qt::WA_ShowWithoutActivating, false);
        // A window manager stacks a new window next to the program's start-up dialog, which
        // had the focus a moment: it goes behind the other program's window explicitly.
        if (!in_front) frame_->lower();
    }
    void RestoreTreeState() override {
        if (auto* ds = qobject_cast<CDsFrm*>(frame_->DataSourcePane())) ds->RestoreTreeState();
    }
    QWidget* OfferNetworkSetup() override {
        return OpenNetworkWizard(tvx_, frame_.get(),
                                 [this](KT_DsTreeNode* node) { return OpenDs(node); });
    }

private:
    // The application's own commands join the main frame's Help menu (its last menu).
    void AddHelpCommands() {
        QMenuBar* bar = frame_->menu_bar();
        QMenu* help = bar && !bar->actions().isEmpty() ? bar->actions().last()->menu() : nullptr;
        if (!help) return;
        QAction* about = help->actions().isEmpty() ? nullptr : help->actions().first();
        for (const AppCommandRow& row : AppCommandTable()) {
            if (row.id == kCmdAbout) continue;
            auto* action = new QAction(QString::fromUtf8(row.text), help);
            action->setData(static_cast<int>(row.id));
            action->setCheckable(row.id == kCmdAppLog);
            QObject::connect(action, &QAction::triggered, frame_.get(), [this, id = row.id] {
                (void)commands_.Run(id, QApplication::focusWidget());
            });
            help->insertAction(about, action);
            actions_.push_back(action);
        }
        if (about) help->insertSeparator(about);
        // Enabled and checked as the commands say each time the menu opens.
        QObject::connect(help, &QMenu::aboutToShow, help, [this] {
            for (QAction* action : actions_) {
                const int id = action->data().toInt();
                action->setEnabled(commands_.Enabled(id));
                if (action->isCheckable()) action->setChecked(commands_.Checked(id));
            }
        });
    }

    // The browse window of a node of the tree; false when none opened.
    bool OpenDs(KT_DsTreeNode* node) {
        return node && OpenBrowseWindow(tvx_, node, KT_String(), KT_String(), frame_.get());
    }
    // The windows of the data-source user interface and the browse windows behind the main
    // frame's commands.
    void ConnectWindows(MainFrameHooks& hooks) {
        hooks.edit_ds = [this](KT_DsTreeNode* node) {
            return EditDsProperties(node, nullptr, frame_.get());
        };
        hooks.ds_sheet_open = [] { return CTarvexApp::Get().open_ds_sheet != nullptr; };
        hooks.quick_connect = [this] {
            (void)RunQuickConnect(tvx_, frame_.get(),
                                  [this](KT_DsTreeNode* node) { return OpenDs(node); });
        };
        hooks.import_file = [this](const QString& path, int type) {
            // Modeless; it deletes itself when closed.
            auto* dialog = new CDlgImport(tvx_.tree(), ToKtString(path),
                                          static_cast<KT_IMPORT_TYPE>(type), frame_.get());
            dialog->show();
        };
        hooks.open_ds = [this](KT_DsTreeNode* node, bool) { return OpenDs(node); };
        hooks.open_browse = [this](const KT_FileManId& manager) {
            if (KT_DsTreeNode* node = tvx_.tree().find(manager)) (void)OpenDs(node);
        };
        hooks.browse_window_visible = [] {
            const auto windows = CBrowseSplt::Windows();
            return std::any_of(windows.begin(), windows.end(),
                               [](const CBrowseSplt* w) { return w->isVisible(); });
        };
        hooks.close_browse_windows = [] {
            for (CBrowseSplt* window : CBrowseSplt::Windows()) window->close();
        };
        hooks.minimize_browse_windows = [] {
            for (CBrowseSplt* window : CBrowseSplt::Windows())
                if (window->isVisible()) window->showMinimized();
        };
        hooks.close_browse = [this](const KT_FileManId& manager) {
            if (CBrowseSplt* window = CBrowseSplt::OfManager(tvx_, manager)) window->close();
        };
    }

    // The update definition: a newer version not declined before is offered; "&Download" fetches
    // the setup file, "&Ignore" keeps the version from being offered again. The setup file: where
    // it lies.
    void OnUpdateStep(const KT_MsgFileOp& msg) {
        if (msg.fop() == KT_FILEOP_UPDATE_FILE) {
            CDlgAppUpdate notice(
                QStringLiteral("The latest Tarvex version has been successfully downloaded and is "
                               "ready to install. Please exit and uninstall the current version "
                               "and run the setup file located at:\r\n\r\n%1.")
                    .arg(ToQString(msg.fname())),
                1, frame_.get());
            (void)notice.exec();
            return;
        }
        if (!update_) return;
        KT_String uri;
        KT_String text;
        std::uint64_t offered = 0;
        (void)update_->process_check(msg.fname(), CTarvexApp::Get().product_version.value_or(0),
                                     uri, text, offered);
        if (!OfferUpdate(offered)) return;
        CDlgAppUpdate offer(ToQString(text), 0, frame_.get());
        if (offer.exec() == QDialog::Accepted) {
            KT_CmdWords switches;
            (void)proc_->cmd_cp(switches, uri, KT_String(), KT_FILEOP_UPDATE_FILE, 0);
        } else {
            (void)IgnoreUpdateVersion(offered);
        }
    }

    CTarvexApp& app_;
    KT_Tvx& tvx_;
    KT_AutoUpdtMan* update_ = nullptr;
    AppCommands commands_;
    std::vector<QAction*> actions_;  // owned by the Help menu
    std::unique_ptr<CFileOps> file_ops_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<CCmdUiDialogs> ui_;
    std::unique_ptr<CCmdProc> proc_;
};

// The services record of the program: what the windows of one folder reach in another (the help,
// the main window's dialogs) and the program's hooks of the options pages.
ClientServices AssembleServices() {
    ClientServices services;
    services.context_help = [](QWidget* focus) { return HelpWindow::ShowContextHelp(focus); };
    // The main window's pane-layout dialog, for the data sources' layout page and the options'
    // user-interface page.
    services.edit_pane_layouts = [](KT_PaneInfo& panes, QWidget* owner) {
        CDlgLayoutPane dialog(panes, owner);
        return dialog.exec() == QDialog::Accepted;
    };
    // The HTTP site map's "Export": the site-map export over the documents the sheet holds.
    services.site_map_export = [](const KT_String& server, const KT_String& docs, QWidget* parent) {
        KT_FileManParamsHttp params;
        if (!params.set_docs(docs)) return;
        std::vector<KT_String> paths = params.list_docs();
        std::sort(paths.begin(), paths.end(),
                  [](const KT_String& a, const KT_String& b) { return a.view() < b.view(); });
        CDlgExportSM dialog(server, paths, parent);
        (void)dialog.exec();
    };
    // Copy and drags of the Request Info window's files: the browse windows' clipboard.
    services.request_info_clip = [](const KT_FileManId& man, const KT_PathDef& dir,
                                    const KT_String& name, bool is_dir, bool drag) {
        if (KT_Tvx* tvx = CTarvexApp::Get().facade)
            BrowseClip::OfferFile(*tvx, man, dir, name, is_dir, drag, CDlgReqInfoLog::Instance());
    };
    // The options pages' hooks, with the main window's dialog for a new master password.
    OptionsHooks options = DefaultOptionsHooks();
    options.ask_new_password = [](QWidget* owner) -> std::optional<KT_String> {
        CDlgPassSet dialog(owner);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return ToKtString(dialog.password());
    };
    services.options = std::make_shared<const OptionsHooks>(std::move(options));
    return services;
}

}  // namespace client_parts

void InstallClientHooks(CTarvexApp& app) {
    InstallLibHooks(app);
    ClientServices::Install(client_parts::AssembleServices());
    // The root group's properties are the application options.
    RegisterOptionsSheet();
    // The FTP, HTTP and SFTP data sources' sheets and their groups' protocol pages.
    RegisterDsProtoSheets();
}

void InstallFacadeHooks(KT_Tvx& tvx) {
    InstallErrorHook(tvx.informer());
}

void ReportStartError(const char* text) {
    if (QCoreApplication::instance()) ReportError(QString::fromUtf8(text));
    // Without a user (or before the program log has its folder) the standard error is where
    // the reason can still be read, such as the service manager's journal.
    if (!QCoreApplication::instance() || !KT_Informer::interactive())
        std::fprintf(stderr, "tarvex: %s\n", text);
}

std::unique_ptr<ClientWindow> CreateClientWindow(CTarvexApp& app, KT_Tvx& tvx) {
    auto window = std::make_unique<client_parts::Window>(app, tvx);
    if (!window->Create(app)) return nullptr;
    return window;
}

void RestoreBrowseWindows(KT_Tvx& tvx, QWidget* owner) {
    (void)client_parts::BrowseWindowList().Restore(tvx, owner);
    OnExit([] { (void)client_parts::BrowseWindowList().SaveOpenWindows(); });
}

bool LoadAtStart(KT_Tvx& tvx, QWidget* owner, bool restore, bool in_front) {
    CDlgStartup dialog(tvx, restore, owner);
    dialog.setAttribute(Qt::WA_ShowWithoutActivating, !in_front);
    const bool ok = dialog.exec() == 1;
    if (dialog.cancelled()) (void)tvx.load_req_stopped();
    return ok;
}

void OnExit(std::function<void()> step) {
    AddExitStep(std::move(step));
}

void FinishExit(CTarvexApp& app) {
    ExitInstance(app);
    RemoveLibHooks();
}

}  // namespace tarvex

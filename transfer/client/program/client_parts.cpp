// The client's pieces as start-up uses them.
#include "transfer/client/program/client_parts.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <cstdio>
#include <system_error>
#include <thread>
#include <vector>

#include "core/kt_informer.h"
#include "core/kt_msg.h"
#include "datasources/kt_ds_tree.h"
#include "facade/kt_tvx.h"
#include "transfer/client/browse/ui/browse_frm.h"
#include "transfer/client/browse/ui/saved_browse_windows.h"
#include "transfer/client/requests/cmd_host_gui.h"
#include "transfer/client/requests/ui/cmd_ui_dialogs.h"
#include "transfer/client/shell/ui/app_commands.h"
#include "transfer/client/shell/ui/app_dialogs.h"
#include "transfer/client/shell/ui/dlg_startup.h"
#include "transfer/client/shell/ui/help_window.h"
#include "transfer/client/shell/ui/lib_hooks.h"
#include "transfer/client/shell/ui/main_frame.h"
#include "transfer/client/shell/ui/tarvex_app.h"

namespace tarvex {
namespace client_parts {

// The application's list of the browse windows saved at exit.
BrWndMan& BrowseWindowList() {
    static BrWndMan list;
    return list;
}

bool StartThread(unsigned (*proc)(void*), void* arg) {
    try {
        std::thread([proc, arg] { proc(arg); }).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

// The main frame with the client's command processor behind it.
class Window : public ClientWindow {
public:
    Window(CTarvexApp& app, KT_Tvx& tvx) {
        MainFrameHooks hooks;
        hooks.run_command = [this](const KT_String& line, KT_CMD_ORIGIN origin) {
            if (proc_) (void)proc_->Run(line, origin);
        };
        hooks.open_browse = [this, &tvx](const KT_FileManId& manager) {
            if (KT_DsTreeNode* node = tvx.tree().find(manager))
                (void)OpenBrowseWindow(tvx, node, KT_String(), KT_String(), frame_.get());
        };
        hooks.manager_idle = [&tvx](const KT_FileManId& manager) {
            OnBrowseManagerIdle(tvx, manager);
        };
        frame_ = std::make_unique<CMainFrame>(app, tvx, std::move(hooks));
        ui_ = std::make_unique<CCmdUiDialogs>(frame_.get(), &tvx.eh());
        ui_->show_help = [](const char* topic) {
            return HelpWindow::ShowHelpTopic(QString::fromUtf8(topic));
        };
        ui_->open_browse = [&tvx, frame = frame_.get()](KT_DsTreeNode* ds, const KT_String& path,
                                                        const KT_String& path2) {
            return OpenBrowseWindow(tvx, ds, path, path2, frame) != nullptr;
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
        InstallAppDialogCommands(commands_, app);
        AddHelpCommands();
        return true;
    }
    QWidget* widget() override { return frame_.get(); }
    void Show() override {
        frame_->AddTrayIcon();
        if (KT_Informer::interactive()) frame_->show();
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

    AppCommands commands_;
    std::vector<QAction*> actions_;  // owned by the Help menu
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<CCmdUiDialogs> ui_;
    std::unique_ptr<CCmdProc> proc_;
};

}  // namespace client_parts

void InstallEarlyHooks() {
    KT_Tvx::set_impl(&client_parts::StartThread);
}

void InstallClientHooks(CTarvexApp& app) {
    InstallLibHooks(app);
    SetContextHelp([](QWidget* focus) { return HelpWindow::ShowContextHelp(focus); });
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

bool LoadAtStart(KT_Tvx& tvx, QWidget* owner, bool restore) {
    CDlgStartup dialog(tvx, restore, owner);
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

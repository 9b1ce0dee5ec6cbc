// The client's pieces as start-up uses them. The main window is a plain frame that runs the
// command lines it receives until the main frame with its panes takes its place.
#include "transfer/client/program/client_parts.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <system_error>
#include <thread>

#include "core/kt_informer.h"
#include "core/kt_msg.h"
#include "facade/kt_tvx.h"
#include "transfer/client/requests/cmd_host_gui.h"
#include "transfer/client/requests/ui/cmd_ui_dialogs.h"
#include "transfer/client/shell/ui/dlg_startup.h"
#include "transfer/client/shell/ui/help_window.h"
#include "transfer/client/shell/ui/lib_hooks.h"
#include "transfer/client/shell/ui/tarvex_app.h"

namespace tarvex {
namespace client_parts {

bool StartThread(unsigned (*proc)(void*), void* arg) {
    try {
        std::thread([proc, arg] { proc(arg); }).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

class MainWindow : public QMainWindow {
public:
    explicit MainWindow(CTarvexApp& app) : app_(app) {}

protected:
    // Closing the window ends the program in order.
    void closeEvent(QCloseEvent* event) override {
        if (Exiting()) return QMainWindow::closeEvent(event);
        event->ignore();
        BeginExit(app_, 1);
    }

private:
    CTarvexApp& app_;
};

class Window : public ClientWindow {
public:
    Window(CTarvexApp& app, KT_Tvx& tvx)
        : tvx_(tvx), window_(app), ui_(&window_, &tvx.eh()), proc_(tvx, ui_) {
        window_.setWindowTitle(QStringLiteral("Tarvex %1").arg(app.GetVersionText()).trimmed());
        window_.resize(800, 560);
        ui_.show_help = [](const char* topic) {
            return HelpWindow::ShowHelpTopic(QString::fromUtf8(topic));
        };
        tvx_.informer().set_target(&window_);
        QObject::connect(&timer_, &QTimer::timeout, &window_, [this] { Drain(); });
        timer_.start(100);
    }
    ~Window() override { tvx_.informer().set_target(nullptr); }
    QWidget* widget() override { return &window_; }
    void Show() override {
        if (KT_Informer::interactive()) window_.show();
    }

private:
    void Drain() {
        while (KT_Msg* msg = tvx_.informer().pop()) {
            if (const auto* cmd = dynamic_cast<const KT_MsgCmd*>(msg)) {
                (void)proc_.RunMsg(*cmd);
            } else {
                (void)msg->process();
            }
            KT_Informer::destroy(msg);
        }
        tvx_.informer().inform();
    }

    KT_Tvx& tvx_;
    MainWindow window_;
    CCmdUiDialogs ui_;
    CCmdProc proc_;
    QTimer timer_;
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
    if (QCoreApplication::instance()) {
        ReportError(QString::fromUtf8(text));
    } else {
        std::fprintf(stderr, "tarvex: %s\n", text);
    }
}

std::unique_ptr<ClientWindow> CreateClientWindow(CTarvexApp& app, KT_Tvx& tvx) {
    return std::make_unique<client_parts::Window>(app, tvx);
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

// The first forms of the client's pieces: a plain main window that runs the command lines it
// receives, loading on the user-interface thread, and the exit in order.
#include "transfer/client/program/client_parts.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

#include "core/kt_file.h"
#include "core/kt_informer.h"
#include "core/kt_init.h"
#include "core/kt_log.h"
#include "core/kt_msg.h"
#include "core/kt_string.h"
#include "facade/kt_cmd_proc.h"
#include "facade/kt_tvx.h"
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

// The command processor: QUIT ends the program's event loop, the rest runs as the library has it.
class CmdProc : public KT_CmdProc {
public:
    explicit CmdProc(KT_Tvx& tvx) : KT_CmdProc(tvx) {}
    bool quit(bool /*force*/) override {
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
        return true;
    }
};

class Window : public ClientWindow {
public:
    explicit Window(KT_Tvx& tvx) : tvx_(tvx), proc_(tvx) {
        window_.setWindowTitle(QStringLiteral("Tarvex"));
        window_.resize(800, 560);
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
                (void)proc_.run(cmd->cmd(), cmd->origin());
            } else {
                (void)msg->process();
            }
            KT_Informer::destroy(msg);
        }
        tvx_.informer().inform();
    }

    KT_Tvx& tvx_;
    CmdProc proc_;
    QMainWindow window_;
    QTimer timer_;
};

}  // namespace client_parts

void InstallClientHooks(CTarvexApp& /*app*/) {
    KT_Tvx::set_impl(&client_parts::StartThread);
}

void InstallFacadeHooks(CTarvexApp& /*app*/, KT_Tvx& /*tvx*/) {}

void ReportStartError(const char* text) {
    KT_LogMan::singleton().log(KT_LOG_ERROR, KT_File::from_native(text).data());
    if (!KT_Informer::interactive() || !QCoreApplication::instance()) {
        std::fprintf(stderr, "tarvex: %s\n", text);
        return;
    }
    QMessageBox::critical(nullptr, QStringLiteral("Tarvex error"), QString::fromUtf8(text));
}

std::unique_ptr<ClientWindow> CreateClientWindow(CTarvexApp& /*app*/, KT_Tvx& tvx) {
    return std::make_unique<client_parts::Window>(tvx);
}

bool LoadAtStart(CTarvexApp& /*app*/, KT_Tvx& tvx, QWidget* /*owner*/, bool restore) {
    std::atomic<bool> cancel{false};
    if (!tvx.load_ds(&tvx.informer())) return false;
    if (restore && !tvx.load_req(cancel, &tvx.informer())) return false;
    return tvx.init_req(cancel, &tvx.informer());
}

void RunExit(CTarvexApp& app, std::unique_ptr<KT_Tvx>& tvx, const std::function<void()>& closing) {
    if (closing) closing();
    app.exit_code = app.exit_code == 0 ? 1 : app.exit_code;
    if (!tvx) return;
    (void)tvx->stop_rctrl_usr();
    (void)tvx->stop_rctrl_sys();
    (void)tvx->save();
    // A library that does not stop within 30 s is cleaned up anyway.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!tvx->stop() && std::chrono::steady_clock::now() < deadline) {
        while (KT_Msg* msg = tvx->informer().pop()) {
            (void)msg->process();
            KT_Informer::destroy(msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    tvx.reset();
    app.facade = nullptr;
    (void)kt_cleanup();
}

}  // namespace tarvex

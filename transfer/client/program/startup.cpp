#include "transfer/client/program/startup.h"

#include <QApplication>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "core/kt_file.h"
#include "core/kt_informer.h"
#include "core/kt_log.h"
#include "facade/kt_auto_updt.h"
#include "facade/kt_tvx.h"
#include "facade/kt_tvx_host.h"
#include "facade/kt_view_trust.h"
#include "transfer/client/program/client_parts.h"
#include "transfer/client/program/folder_hold.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/lib_hooks.h"
#include "transfer/client/shell/ui/start_tips.h"
#include "transfer/client/shell/ui/tarvex_app.h"
#include "transfer/client/start/app_settings.h"
#include "transfer/client/start/instance_control.h"
#include "transfer/client/start/program_folders.h"
#include "transfer/client/start/service_mode.h"
#include "transfer/client/start/start_args.h"

namespace tarvex {
namespace startup {

KT_String Text(const std::string& text) {
    return KT_File::from_native(text);
}

void LogInfo(const char16_t* text) {
    KT_LogMan::singleton().log(KT_LOG_INFO, text);
}

// A second process: it hands its line to the running instance, a dispatch process just ends.
int RunSecond(const StartArgs& args, const InstanceControl& instance) {
    if (args.dispatch) return 0;
    if (!instance.other().ready) {
        ReportStartError("Previous application instance not found.");
        return 1;
    }
    // Also without a line: the running instance brings its window forward.
    (void)ForwardCommandLine(args.line, true);
    return 0;
}

void LogArguments(int argc, char** argv) {
    KT_LogMan& log = KT_LogMan::singleton();
    log.log(KT_LOG_DEBUG, u"Command line arguments:");
    for (int i = 0; i < argc; ++i)
        log.log_format(KT_LOG_DEBUG, u"ARGV[%u]:%s", static_cast<unsigned>(i), Text(argv[i]));
    log.log_format(KT_LOG_INFO, u"Running in %sinteractive mode",
                   KT_String(KT_Informer::interactive() ? u"" : u"non-"));
}

// Everything the running instance sets up before its event loop; false when start-up failed
// (the reason is reported).
class Startup {
public:
    Startup(CTarvexApp& app, const StartArgs& args, InstanceControl& instance)
        : app_(app), args_(args), instance_(instance) {}

    bool Run(int argc, char** argv);
    // Ends the program in order after a start-up that got as far as the library's object.
    void Exit();

private:
    bool Fail(const char* message) {
        if (message) ReportStartError(message);
        return false;
    }
    bool PrepareLibrary(int argc, char** argv);
    bool CreateWindows();
    void AfterLoading();
    void OfferToUser();

    CTarvexApp& app_;
    const StartArgs& args_;
    InstanceControl& instance_;
    // Owned by the application object (the exit deletes it).
    KT_Tvx* tvx_ = nullptr;
    std::unique_ptr<ClientWindow> window_;
    KT_AutoUpdtMan auto_update_;
    std::uint32_t launches_ = 0;
    // The data folder and the journal folder, this process's alone while it runs (a tvx-run takes
    // the same locks).
    KT_FolderLocks folder_locks_;
};

bool Startup::PrepareLibrary(int argc, char** argv) {
    launches_ = CountLaunch();
    // The version text goes to the library; the images and fonts come with it.
    app_.Init();
    ProgramFolders folders;
    bool ok = folders.InitFolders();
    // Before the library restores the journals and clears its temporary files: no other program
    // may be using them.
    std::string held_why;
    if (ok &&
        !HoldClientFolders(folder_locks_,
                           {KT_File::native(KT_File::path(KT_PATH_USER_DATA, false)),
                            KT_File::native(KT_File::path(KT_PATH_REQUESTS, false))},
                           KT_Informer::interactive(), FolderHoldPolicy{}, held_why)) {
        ok = false;
        if (!held_why.empty()) folders.messages.push_back(held_why);
    }
    if (ok) {
        ok = KT_Tvx::init(u"", KT_File::from_native(app_.GetVersionText().toStdString()),
                          KT_String(KT_Tvx::kFtpSystDef), KT_String(KT_Tvx::kWattOkDef),
                          KT_String(KT_Tvx::kWattErrDef), KT_String(KT_Tvx::kCrawlExtsDef));
    }
    ApplyLogDelDays();
    ApplyLogLevel();
    LogArguments(argc, argv);
    for (const std::string& message : folders.messages) ReportStartError(message.c_str());
    if (!ok) return false;
    app_.service_mode = ServiceMode::Load();
    LogInfo(u"Initializing certificate store.");
    if (!folders.ExportSystemCAs()) {
        const std::string bundle = ProgramFolders::SystemCaBundle().string();
        return Fail(
            ("The system's root certificates could not be copied (" + bundle + ").").c_str());
    }
    if (!KT_TvxHost::init_tmp_files()) return false;
    return ApplyBrowserIntegration(UiNumber("BrowserInt", 1) != 0);
}

bool Startup::CreateWindows() {
    app_.facade = tvx_ = std::make_unique<KT_Tvx>().release();
    InstallFacadeHooks(*tvx_);
    window_ = CreateClientWindow(app_, *tvx_);
    if (!window_) return Fail("Couldn't create main window.");
    window_->SetAutoUpdate(&auto_update_);
    LogInfo(u"Loading certificates and keys.");
    KT_TvxHost::load_trust_stores();
    return true;
}

// The first start sets the network up instead of showing tips. Neither window is modal: a
// start's own line (another program's command) runs beside it, and nothing waits for the user.
void Startup::OfferToUser() {
    switch (ChooseStartOffer(KT_Informer::interactive(), launches_, UiNumber("StartTips", 1))) {
        case StartOffer::kNetworkSetup:
            LogInfo(u"First start: showing the network setup.");
            (void)window_->OfferNetworkSetup();
            break;
        case StartOffer::kStartTips:
            (void)CStartTipsFrm::ShowStartTips(window_->widget(), args_.line.empty());
            break;
        case StartOffer::kNothing:
            break;
    }
}

void Startup::AfterLoading() {
    if (KT_Informer::interactive() && AutoUpdateDue(app_.user_name, std::time(nullptr)))
        (void)auto_update_.init(*tvx_);
    window_->RestoreTreeState();
    (void)tvx_->set_req_hist(false, true);
    window_->Show(args_.line.empty());
}

bool Startup::Run(int argc, char** argv) {
    app_.user_name = UserName();
    if (!PrepareLibrary(argc, argv)) return false;
    if (!CreateWindows()) return false;
    LogInfo(u"Initializing command line processor.");
    if (!LoadAtStart(*tvx_, window_->widget(), args_.restore, args_.line.empty())) {
        // A damaged data-source file stops the start: say which file and line, so that the
        // user can mend it or move it away.
        const KT_String why = tvx_->load_ds_error();
        const std::string text =
            why.empty() ? std::string("Tarvex initialization failed.")
                        : "Tarvex initialization failed.\n\n" + ToQString(why).toStdString();
        return Fail(text.c_str());
    }
    RestoreBrowseWindows(*tvx_, window_->widget());
    AfterLoading();
    if (!tvx_->start()) return false;
    OfferToUser();
    const bool rctrl = tvx_->start_rctrl_sys();
    (void)instance_.SetReady(rctrl);
    ApplyRemoteCtrl(*tvx_);
    // This process's own line takes the road of every other line: through the socket.
    (void)ForwardCommandLine(args_.line);
    RunAutorunCommands([](const std::string& line) { return ForwardCommandLine(line); });
    return true;
}

void Startup::Exit() {
    if (tvx_ && !ExitFinished() && RunExitSequence(app_)) (void)QApplication::exec();
    window_.reset();
    FinishExit(app_);
    tvx_ = nullptr;
    // Let go before the instance's state goes: the next start finds the folders free.
    folder_locks_.release();
}

}  // namespace startup

int RunTarvex(int argc, char** argv) {
    const StartArgs args = ParseStartArgs(std::vector<std::string>(argv + 1, argv + argc));
    // Before anything that looks for a running client: the usage is this process's alone.
    if (args.help) return std::fputs(UsageText(), stdout) < 0 ? 1 : 0;
    CTarvexApp& app = CTarvexApp::Get();
    InstanceControl instance;
    // Only a start without a line of its own takes the place of a dispatch instance; a line
    // goes to the instance that runs, whichever kind it is.
    InstanceControl::Policy policy;
    policy.replace_dispatch = args.line.empty();
    const InstanceControl::Outcome role = instance.Decide(
        args.dispatch, [] { (void)ForwardCommandLine("QUIT"); }, policy);
    if (role == InstanceControl::Outcome::Failed) {
        ReportStartError("The private runtime folder of the program cannot be used.");
        return 1;
    }
    if (role == InstanceControl::Outcome::Second) return startup::RunSecond(args, instance);
    if (args.quit || args.running_only) {
        instance.Remove();
        return 0;
    }
    if (args.dispatch) {
        KT_Informer::set_interactive(false);
        // A dispatch instance shows no window: it also runs where there is no display (the
        // user's service manager).
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") &&
            !qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication qt_app(argc, argv);
    InstallClientHooks(app);
    OnExit([&instance] { (void)instance.SetClosing(); });
    startup::Startup start(app, args, instance);
    if (!start.Run(argc, argv)) {
        KT_LogMan::singleton().log(KT_LOG_ERROR, u"Initialization failed.");
        start.Exit();
        instance.Remove();
        return 1;
    }
    instance.Release();
    const int status = QApplication::exec();
    start.Exit();
    instance.Remove();
    return status;
}

}  // namespace tarvex

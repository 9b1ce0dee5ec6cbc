#include "transfer/client/shell/ui/lib_hooks.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "core/kt_init.h"
#include "core/kt_log.h"
#include "facade/kt_tvx.h"
#include "facade/kt_tvx_events.h"
#include "facade/kt_tvx_host.h"
#include "facade/kt_view_ds.h"
#include "facade/kt_view_trust.h"
#include "qtshared/window_fit.h"
#include "transfer/client/shell/ui/app_sound.h"
#include "transfer/client/shell/ui/client_services.h"
#include "transfer/client/shell/ui/dlg_ask.h"
#include "transfer/client/shell/ui/kt_dialog.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/tarvex_app.h"

namespace tarvex {
namespace lib_hooks {

// Set and cleared on the user-interface thread; the library's threads read it in the blocking
// test, while the exit sequence may set it again.
std::atomic<CTarvexApp*> g_app{nullptr};

// The error box, centred over the window it concerns once it has sized itself (as it is shown);
// not parented, so that it stays usable while the library's question freezes the windows.
class OwnedMessageBox : public QMessageBox {
public:
    OwnedMessageBox(const QString& text, QWidget* owner)
        : QMessageBox(QMessageBox::Critical, QStringLiteral("Tarvex error"), text, QMessageBox::Ok),
          owner_(owner) {}

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (owner_ && owner_->window()->isVisible()) QtShared::CentreFormOver(owner_, this);
    }

private:
    QPointer<QWidget> owner_;
};

bool OnGuiThread() {
    return qApp != nullptr && QThread::currentThread() == qApp->thread();
}

KT_Tvx* Facade() {
    CTarvexApp* app = g_app.load();
    return app ? app->facade : nullptr;
}

// The widget an informer's target stands for (targets are QObjects).
QWidget* OwnerOf(KT_Informer& informer) {
    return qobject_cast<QWidget*>(static_cast<QObject*>(informer.target()));
}

// Serves a question at once: here on the user-interface thread, or there while this thread
// waits.
void ServeNow(KT_Informer* informer) {
    if (!qApp) {
        informer->set_ans(KT_ANS_NONE);
        return;
    }
    if (OnGuiThread()) {
        InformerBridge::Get().Serve(informer);
        return;
    }
    QMetaObject::invokeMethod(
        qApp, [informer] { InformerBridge::Get().Serve(informer); }, Qt::BlockingQueuedConnection);
}

// Every thread but the user-interface thread waits its turn: an informer holds one question at a
// time, and two threads asking through one informer (the transfer manager's is shared) would
// otherwise overwrite each other's question and take each other's answer, whether or not
// request processing runs.
bool BlockingHook() {
    return qApp != nullptr && !OnGuiThread();
}

bool LibraryRunning() {
    KT_Tvx* facade = Facade();
    return facade != nullptr && facade->running();
}

// A worker's question waits on the stack while request processing runs; otherwise, and on the
// user-interface thread, it is served at once.
void AskHook(KT_Informer* informer, bool waited) {
    if (waited && LibraryRunning()) {
        InformerBridge::Get().Post(informer);
    } else {
        ServeNow(informer);
    }
}

void Notify(void* target, unsigned /*ntf_msg*/) {
    if (target == nullptr || qApp == nullptr) return;
    QCoreApplication::postEvent(static_cast<QObject*>(target), new QEvent(InformerEventType()));
}

// The context help of the installed services record (F1); false without one.
bool ContextHelp(QWidget* focus) {
    const auto help = ClientServices::Current().context_help;
    return help && help(focus);
}

// Keys of the whole program: the Escape flag of in-place editors, and Enter in a combo box's edit
// field acting as its dialog's OK.
class KeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1 &&
            (key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) ==
                Qt::NoModifier &&
            ContextHelp(qobject_cast<QWidget*>(watched)))
            return true;
        if (CTarvexApp* app = g_app.load()) app->last_key_escape = key->key() == Qt::Key_Escape;
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* combo = widget ? qobject_cast<QComboBox*>(widget->parentWidget()) : nullptr;
        if (!combo || !combo->isEditable()) return false;
        auto* dialog = qobject_cast<CKTDialog*>(combo->window());
        if (!dialog) return false;
        dialog->PostAccept();
        return true;
    }
};

KeyFilter* g_key_filter = nullptr;
std::vector<std::function<void()>> g_exit_steps;

// ---- exit ----

struct ExitState {
    bool running = false;
    bool finished = false;
    bool in_order = false;
    std::chrono::steady_clock::time_point deadline{};
    QPointer<QTimer> timer;
    void* last_target = nullptr;
};

ExitState& Exit() {
    static ExitState state;
    return state;
}

void FinishExit(bool in_order) {
    ExitState& exit = Exit();
    // Workers still waiting for an answer get none, so they can end with the library.
    while (KT_Informer* waiting = InformerBridge::Get().Pop()) waiting->set_ans(KT_ANS_NONE);
    if (exit.timer) exit.timer->deleteLater();
    exit.running = false;
    exit.finished = true;
    exit.in_order = in_order;
    if (const auto finished = ClientServices::Current().exit_finished) {
        finished();
    } else {
        QCoreApplication::exit(0);
    }
}

// One pass of the tear-down: a waiting question first, then the browse frames, then the stop.
void ExitTick() {
    ExitState& exit = Exit();
    if (!exit.running) return;
    if (InformerBridge::Get().ServeOne()) return;
    if (InformerBridge::Get().Serving()) return;
    KT_Tvx* facade = Facade();
    if (!facade) {
        FinishExit(true);
        return;
    }
    if (std::chrono::steady_clock::now() >= exit.deadline) {
        KT_LogMan::singleton().log(
            KT_LOG_WARN, u"The transfer library did not stop in time; it is cleaned up anyway.");
        FinishExit(false);
        return;
    }
    if (void* target = facade->pop_target()) {
        // A browse frame still shows a file manager: close the window that holds it. The same
        // target twice means its frame did not let go; the stop below then waits for it.
        if (target != exit.last_target) {
            exit.last_target = target;
            if (QWidget* widget = qobject_cast<QWidget*>(static_cast<QObject*>(target)))
                widget->window()->deleteLater();
            return;
        }
    }
    if (facade->stop()) FinishExit(true);
}

}  // namespace lib_hooks

QEvent::Type InformerEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void ListenToInformer(KT_Informer& informer, QObject* window) {
    if (KT_Informer::notifier() == nullptr) {
        KT_Informer::set_ntf_msg(static_cast<unsigned>(InformerEventType()));
        KT_Informer::set_notifier(&lib_hooks::Notify);
    }
    KT_TvxEvents::listen(informer, static_cast<void*>(window));
}

void InstallLibHooks(CTarvexApp& app) {
    lib_hooks::g_app.store(&app);
    KT_Informer::set_ntf_msg(static_cast<unsigned>(InformerEventType()));
    KT_Informer::set_notifier(&lib_hooks::Notify);
    KT_Informer::set_impl_block(&lib_hooks::BlockingHook);
    KT_Informer::set_impl_ask(&lib_hooks::AskHook);
    KT_TvxHost::use_own_defaults();
    if (qApp && !lib_hooks::g_key_filter) {
        lib_hooks::g_key_filter = new lib_hooks::KeyFilter(qApp);
        qApp->installEventFilter(lib_hooks::g_key_filter);
    }
}

void InstallErrorHook(KT_Informer& informer) {
    informer.set_impl_err(&lib_hooks::AskHook);
}

void RemoveLibHooks() {
    KT_Informer::set_impl_block(nullptr);
    KT_Informer::set_impl_ask(nullptr);
    KT_Informer::set_notifier(nullptr);
    if (lib_hooks::g_key_filter) {
        delete lib_hooks::g_key_filter;
        lib_hooks::g_key_filter = nullptr;
    }
    lib_hooks::g_app.store(nullptr);
}

void ReportError(const QString& text, QWidget* owner) {
    const KT_String line = ToKtString(text);
    KT_LogMan::singleton().log(KT_LOG_ERROR, line.data());
    if (!KT_Informer::interactive() || !qApp) return;
    const auto show = [text, owner = QPointer<QWidget>(owner)] {
        lib_hooks::OwnedMessageBox box(text, owner);
        box.activateWindow();
        (void)box.exec();
    };
    if (lib_hooks::OnGuiThread()) {
        show();
    } else {
        QMetaObject::invokeMethod(qApp, show, Qt::BlockingQueuedConnection);
    }
}

KT_ANS AskQuestion(QWidget* owner, const QString& text, KT_ANS default_answer, KT_ASK kind,
                   void* params) {
    RestoreMainFrame(false);
    PlayAppSound(kSoundAttention);
    KT_Tvx* facade = lib_hooks::Facade();
    const bool login_kind = kind == KT_ASK_LOGIN || kind == KT_ASK_DS_PASSWORD;
    auto* pass = login_kind ? static_cast<KT_PassAsk*>(params) : nullptr;
    AskLogin login;
    if (pass) {
        login.user = ToQString(pass->user);
        login.password = ToQString(pass->pass);
        login.user_editable = !(facade && facade->ds_in_use(pass->id));
    }
    // Not parented: the owner is disabled while the question is on screen.
    CDlgAsk dialog(text, static_cast<AskAnswer>(default_answer), static_cast<int>(kind),
                   pass ? &login : nullptr, nullptr);
    dialog.setWindowModality(Qt::ApplicationModal);
    // The question holds up the work that asked it, and it may come while the user looks at
    // another program's window (a copy that program asked for logs in) or just before a box of
    // this program opens (the one that says the copy was registered): it stays on top of every
    // window until it is answered, so that nothing opened after it hides it.
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (owner) dialog.move(owner->window()->geometry().center() - dialog.rect().center());
    dialog.login_entered = [pass, facade](const AskLogin& entered) {
        pass->user = ToKtString(entered.user);
        pass->pass = ToKtString(entered.password);
        if (facade)
            (void)facade->set_ds_ldata(pass->id, KT_LoginData(pass->user, pass->pass),
                                       entered.store_password);
    };
    if (kind >= KT_ASK_TRANSFER_PROPS_1 && kind <= KT_ASK_TRANSFER_PROPS_3 && params && facade) {
        dialog.help_requested = [facade, id = KT_Tvx::asked_req_id(params)] {
            (void)facade->req_props(id, 0);
        };
    }
    (void)dialog.exec();
    return static_cast<KT_ANS>(dialog.answer());
}

// ---- the question bridge ----

struct InformerBridge::State {
    mutable std::mutex lock;
    std::vector<KT_Informer*> stack;
    // One list per freeze: the windows that were disabled already (user-interface thread only).
    std::vector<std::vector<QPointer<QWidget>>> frozen;
};

InformerBridge::State& InformerBridge::state() const {
    static State state;
    return state;
}

InformerBridge& InformerBridge::Get() {
    static InformerBridge bridge;
    return bridge;
}

void InformerBridge::Post(KT_Informer* informer) {
    {
        std::lock_guard guard(state().lock);
        state().stack.push_back(informer);
    }
    if (qApp)
        QMetaObject::invokeMethod(
            qApp, [] { (void)InformerBridge::Get().ServeOne(); }, Qt::QueuedConnection);
}

KT_Informer* InformerBridge::Pop() {
    std::lock_guard guard(state().lock);
    if (state().stack.empty()) return nullptr;
    KT_Informer* newest = state().stack.back();
    state().stack.pop_back();
    return newest;
}

std::size_t InformerBridge::Pending() const {
    std::lock_guard guard(state().lock);
    return state().stack.size();
}

bool InformerBridge::ServeOne() {
    if (serving_) return false;
    KT_Informer* informer = Pop();
    if (!informer) return false;
    Serve(informer);
    return true;
}

void InformerBridge::Freeze() {
    std::vector<QPointer<QWidget>> disabled;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows)
        if (window->testAttribute(Qt::WA_ForceDisabled)) disabled.emplace_back(window);
    for (QWidget* window : windows) window->setEnabled(false);
    state().frozen.push_back(std::move(disabled));
}

void InformerBridge::Thaw() {
    if (state().frozen.empty()) return;
    const std::vector<QPointer<QWidget>> disabled = std::move(state().frozen.back());
    state().frozen.pop_back();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const bool was_disabled =
            std::any_of(disabled.begin(), disabled.end(),
                        [window](const QPointer<QWidget>& w) { return w == window; });
        if (!was_disabled) window->setEnabled(true);
    }
}

KT_ANS InformerBridge::Answer(KT_Informer& informer) {
    QWidget* owner = lib_hooks::OwnerOf(informer);
    switch (informer.dlg()) {
        case KT_DLG_ASK:
            if (asker_) return asker_(informer);
            return AskQuestion(owner, ToQString(informer.msg()), informer.def_ans(),
                               informer.dlg_ask(), informer.params());
        case KT_DLG_ERR:
            ReportError(ToQString(informer.msg()), owner);
            return KT_ANS_NONE;
        default:
            return KT_ANS_NONE;
    }
}

void InformerBridge::Serve(KT_Informer* informer) {
    const bool was_serving = serving_;
    serving_ = true;
    Freeze();
    const KT_ANS answer = Answer(*informer);
    informer->set_ans(answer);
    Thaw();
    serving_ = was_serving;
    // The wake-up of a question stacked meanwhile found this one on screen and was spent, whether
    // this one came from the stack or was served at once.
    if (!serving_ && Pending() > 0 && qApp)
        QMetaObject::invokeMethod(
            qApp, [] { (void)InformerBridge::Get().ServeOne(); }, Qt::QueuedConnection);
}

// ---- exit ----

void RestoreMainFrame(bool forward) {
    CTarvexApp* app = lib_hooks::g_app.load();
    if (!app) app = &CTarvexApp::Get();
    if (app->restore_main_frame && !Exiting()) app->restore_main_frame(forward);
}

void AddExitStep(std::function<void()> step) {
    lib_hooks::g_exit_steps.push_back(std::move(step));
}

bool Exiting() {
    const CTarvexApp* app = lib_hooks::g_app.load();
    return lib_hooks::Exit().running || (app && app->exit_code != 0);
}

void BeginExit(CTarvexApp& app, int code) {
    if (code == 0) return;
    app.exit_code = code;
    (void)RunExitSequence(app);
}

bool RunExitSequence(CTarvexApp& app) {
    lib_hooks::ExitState& exit = lib_hooks::Exit();
    if (exit.running) return false;
    lib_hooks::g_app.store(&app);
    if (app.exit_code == 0) app.exit_code = 1;
    exit.running = true;
    exit.finished = false;
    exit.in_order = false;
    exit.last_target = nullptr;
    // The windows stay frozen until the program ends.
    InformerBridge::Get().Freeze();
    // Dialogs end as cancelled, frames are hidden at once.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(window)) {
            if (dialog->isVisible()) dialog->reject();
        } else if (window->parentWidget() == nullptr && window->isVisible()) {
            window->hide();
        }
    }
    for (const auto& step : lib_hooks::g_exit_steps) step();
    if (KT_Tvx* facade = app.facade) {
        (void)facade->stop_rctrl_usr();
        (void)facade->stop_rctrl_sys();
        (void)facade->save();
        (void)facade->tree().set_autosave(false);
    }
    exit.deadline = std::chrono::steady_clock::now() + ClientServices::Current().exit_stop_limit;
    auto* timer = new QTimer(qApp);
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, timer, &lib_hooks::ExitTick);
    exit.timer = timer;
    timer->start();
    return true;
}

bool ExitFinished() {
    return lib_hooks::Exit().finished;
}

bool ExitStoppedInOrder() {
    return lib_hooks::Exit().in_order;
}

void ExitInstance(CTarvexApp& app) {
    delete app.facade;
    app.facade = nullptr;
    (void)kt_cleanup();
}

}  // namespace tarvex

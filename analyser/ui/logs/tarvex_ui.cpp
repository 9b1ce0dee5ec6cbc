/*
 * Connects the Tarvex client code with the Qt windows: waiting, refusals, registration, folder
 * picking and the offer to install. The wait hooks share one static state, which holds the owner
 * window and the dialog on show, so every hooks object made here acts on the same wait. Commands
 * started by the user pass through RefuseCommand before they run, so an unfit text leads to a
 * message and not to a client call. Registration makes the same test silently and skips the set.
 */
#include "analyser/ui/logs/tarvex_ui.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/logs/cls_log_sets.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "analyser/widgets/form_parts.h"
#include "analyser/widgets/uc_remote_log_fields.h"

namespace TarvexUi {
namespace {

// Both are guarded pointers that turn null when Qt destroys the object, so a closed owner that
// takes its child dialog with it leaves no dangling pointer.
struct WaitState {
    QPointer<QWidget> owner;
    QPointer<QProgressDialog> dialog;
};

WaitState& State() {
    static WaitState state;
    return state;
}

// A caption opens the dialog, an empty one removes it. The state tracks a single dialog, so one
// wait has to be ended before the next begins.
void ShowWaiting(std::string_view caption) {
    WaitState& state = State();
    if (caption.empty()) {
        if (state.dialog) state.dialog->deleteLater();
        state.dialog = nullptr;
        return;
    }
    QWidget* owner = state.owner ? state.owner.data() : QApplication::activeWindow();
    // The range 0 to 0 makes a busy indicator without a percentage. The minimum duration of 0
    // below turns off Qt's usual delay before showing.
    auto* dialog =
        new QProgressDialog(FormParts::Q(caption), QStringLiteral("Cancel"), 0, 0, owner);
    dialog->setObjectName(QStringLiteral("TarvexWaiting"));
    dialog->setWindowTitle(FormParts::Q(WinApi::kDefaultTitle));
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setMinimumDuration(0);
    dialog->show();
    state.dialog = dialog;
}

}  // namespace

// With a null or since destroyed owner, the wait dialog falls back to the active window.
void SetWaitOwner(QWidget* owner) {
    State().owner = owner;
}

std::shared_ptr<const Tarvex::WaitHooks> QtWaitHooks() {
    return std::make_shared<const Tarvex::WaitHooks>(Tarvex::WaitHooks{
        .pump =
            [](std::chrono::milliseconds interval) {
                // A local event loop runs for one interval, so the windows repaint and a click on
                // Cancel is handled while the caller waits.
                QEventLoop loop;
                QTimer::singleShot(interval, &loop, &QEventLoop::quit);
                loop.exec();
            },
        .show_waiting = ShowWaiting,
        .cancelled = [] { return State().dialog && State().dialog->wasCanceled(); },
    });
}

std::string CurrentSiteId() {
    const ClsWebsite* site = Globals::CurrentWebsite();
    return site != nullptr ? site->Id() : std::string();
}

bool UseTarvex() {
    const ClsSettings* settings = Globals::Settings();
    return settings != nullptr && settings->UseTarvex();
}

// True means refused, with the user already told, so callers must stop without running the
// command.
bool RefuseCommand(const Tarvex::Command& command) {
    const auto refused = Tarvex::RefusedArgument(command);
    if (!refused) return false;
    (void)UiHooks::MessageBox(
        "The following text cannot be passed to Tarvex because it holds a double quote or a "
        "control character:\n\n" +
            *refused + "\n\nPlease correct the server, user name or folder and try again.",
        MsgButtons::Ok, MsgIcon::Exclamation);
    return true;
}

// False covers both a refused command and one that failed; RunWithReason tells the two apart by
// its text.
bool Run(const Tarvex::Command& command) {
    if (RefuseCommand(command)) return false;
    return Tarvex::RunClientCommand(command);
}

Tarvex::Outcome RunWithReason(const Tarvex::Command& command) {
    if (RefuseCommand(command)) return {.ok = false, .why = "A text cannot be passed to Tarvex."};
    return Tarvex::RunClientCommandWithReason(command);
}

Tarvex::RemoteFields FieldsOf(const ClsLogSet& log_set) {
    const ClsRemoteLogSetInfo& remote = log_set.RemoteLogSetInfo;
    return {.LogSetId = log_set.Id,
            .Server = remote.Server,
            .Anonymous = remote.Anonymous,
            .UserName = remote.UserName,
            .LogsDir = remote.LogsDir};
}

// Goes through all remote sets of the site and returns how many were newly registered. asked_for
// overrides the user's setting, but not a missing client or an empty site id. Of three remote
// sets, one known and one with a refused text, at most 1 is counted.
int RegisterMissingSources(ClsWebsite& site, bool asked_for) {
    if (!(asked_for || UseTarvex()) || !Tarvex::IsClientInstalled() || site.Id().empty()) return 0;
    int registered = 0;
    for (const auto& set : site.LogSets()) {
        if (set->RemoteLogSetInfo.Where != ClsRemoteLogSetInfo::kWhereRemote) continue;
        Tarvex::RemoteFields stored;
        stored.LogSetId = set->Id;
        // A source that is found ends the matter: the values read are not compared with those of
        // the log set.
        if (Tarvex::ReadDataSourceNode(stored, site.Id(), true)) continue;
        const Tarvex::Command command = Tarvex::RegisterCommand(site.Id(), FieldsOf(*set));
        if (Tarvex::RefusedArgument(command)) continue;
        if (Tarvex::RunClientCommand(command)) ++registered;
    }
    return registered;
}

// server and logs_dir are input and output, and they change on a successful pick alone. Cancelling
// returns false without a message; a failure returns false after one.
bool PickRemoteFolder(std::string& server, bool anonymous, std::string_view user_name,
                      std::string& logs_dir) {
    std::string why;
    const auto address = Tarvex::PickAddress(server, anonymous, user_name, logs_dir, why);
    if (!address) {
        (void)UiHooks::MessageBox(why, MsgButtons::Ok, MsgIcon::Exclamation);
        return false;
    }
    const Tarvex::Command command = Tarvex::PickCommand(*address, user_name, logs_dir);
    if (RefuseCommand(command)) return false;
    const Tarvex::PickResult picked = Tarvex::RunPickCommand(command);
    switch (picked.kind) {
        case Tarvex::PickResult::Kind::Picked:
            server = picked.server;
            // A folder is written with its closing "/", as both wizards take a logs directory.
            logs_dir = picked.folder;
            // "/logs" becomes "/logs/", while "/logs/" stays as it is.
            if (!logs_dir.ends_with('/')) logs_dir += '/';
            return true;
        case Tarvex::PickResult::Kind::Cancelled:
            return false;
        case Tarvex::PickResult::Kind::Failed:
            break;
    }
    (void)UiHooks::MessageBox(picked.message, MsgButtons::Ok, MsgIcon::Exclamation);
    return false;
}

// The values come by reference, so a picked server and folder are written straight into them.
void ConnectPicker(UcRemoteLogFields& fields) {
    fields.SetPicker([](UcRemoteLogFields::Values& values) {
        return PickRemoteFolder(values.Server, values.Anonymous, values.UserName, values.LogsDir);
    });
}

// first_words has to be the start of a sentence without a full stop, as the text goes on with "
// since". The second button, No, is the default, so a hasty Enter installs nothing.
void OfferInstall(const std::string& first_words) {
    const MsgAnswer answer = UiHooks::MessageBox(
        first_words +
            " since it appears that Tarvex is not installed on your computer.\n\nPlease "
            "install Tarvex and then try the operation again.\n\nWould you like to install "
            "Tarvex now?",
        {MsgButtons::YesNo, MsgDefault::Second}, MsgIcon::Question);
    if (answer == MsgAnswer::Yes) (void)Tarvex::InstallClient();
}

}  // namespace TarvexUi

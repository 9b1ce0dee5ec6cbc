/*
 * Connects the options pages to the running application and its dialogs through a set of
 * replaceable functions. GetOptionsHooks prefers the set in the services record and otherwise uses
 * one default set built on first use. The default functions look up the application's facade when
 * they are called, so the set may be created before the facade exists.
 */
#include "transfer/client/options/ui/options_hooks.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "facade/kt_tvx.h"
#include "qtshared/desktop_open.h"
#include "qtshared/message_boxes.h"
#include "transfer/client/options/ui/cert_add.h"
#include "transfer/client/shell/ui/client_services.h"
#include "transfer/client/shell/ui/kt_dialog.h"
#include "transfer/client/shell/ui/kt_file_dlg.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/lib_hooks.h"
#include "transfer/client/shell/ui/tarvex_app.h"
#include "transfer/client/start/app_settings.h"

namespace tarvex {
namespace {

// Asks for the password in force.
std::optional<KT_String> AskCurrentPassword(QWidget* owner) {
    // The dialog lives on the stack and owns its child widgets, so they are destroyed on either
    // return path.
    CKTDialog dialog(owner, CKTDialog::Default::kReject);
    dialog.setWindowTitle(QObject::tr("Current Password"));
    auto* edit = new QLineEdit(&dialog);
    edit->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    form->addRow(new QLabel(QObject::tr("Please enter the password now in force."), &dialog));
    form->addRow(QObject::tr("Password:"), edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Cancelling gives nullopt, while accepting an empty field gives an empty string; callers must
    // keep the two apart.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return ToKtString(edit->text());
}

}  // namespace

// ask_new_password is not assigned here and stays empty. Test it before use, since calling an
// empty std::function throws.
OptionsHooks DefaultOptionsHooks() {
    OptionsHooks hooks;
    hooks.tree = []() -> KT_DsTree* {
        KT_Tvx* facade = CTarvexApp::Get().facade;
        return facade ? &facade->tree() : nullptr;
    };
    hooks.apply_remote_ctrl = [] {
        if (KT_Tvx* facade = CTarvexApp::Get().facade) ApplyRemoteCtrl(*facade);
    };
    hooks.ask_current_password = AskCurrentPassword;
    hooks.pick_file = [](QWidget* owner, std::string_view filter, const QString& start) {
        CKTFileDlg dialog(filter, start.toStdString(), owner);
        // An accepted dialog may still hold no file, and first() must not be called on an empty
        // list, so both cases return an empty string.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
    hooks.pick_folder = [](QWidget* owner, const QString& title, const QString& start) {
        return QString::fromStdString(
            QtShared::BrowseForFolder(start.toStdString(), owner, title.toStdString()));
    };
    hooks.cert_wizard = [](KT_CertInfo& info, bool& use_as_default, QWidget* owner) {
        CCertAdd wizard(owner, info);
        const bool finished = wizard.exec() == QDialog::Accepted;
        // Written even when the wizard was cancelled, so the caller should look at the return
        // value before using it.
        use_as_default = wizard.use_as_default();
        return finished;
    };
    hooks.inform = [](const QString& text, QWidget* owner) {
        // Without an interactive session the message is dropped, so that no box waits for an
        // answer.
        if (!KT_Informer::interactive()) return;
        (void)QtShared::ShowBox(text.toStdString(), MsgButtons::Ok, MsgIcon::Information, "Tarvex",
                                nullptr, owner);
    };
    return hooks;
}

// The record is consulted on each call, so hooks installed later take effect. Fetch the reference
// anew when needed, as it may point into the current services record.
const OptionsHooks& GetOptionsHooks() {
    if (const auto& hooks = ClientServices::Current().options) return *hooks;
    static const OptionsHooks defaults = DefaultOptionsHooks();
    return defaults;
}

}  // namespace tarvex

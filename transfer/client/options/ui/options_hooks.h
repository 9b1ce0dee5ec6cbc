// What the options pages reach outside the sheet: the running data-source tree (its master
// password), the remote-control server, the password prompts, the file and folder pickers, the
// own-certificate wizard and information boxes. DefaultOptionsHooks fills all but the new
// password of the main window's library, which the program adds to the services record it
// assembles at start-up (ClientServices::options, shell/ui/client_services.h); tests install
// hooks of their own there. The pane-layout dialog is the record's edit_pane_layouts.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string_view>

#include "core/kt_string.h"

class KT_CertInfo;
class KT_DsTree;
class QWidget;

namespace tarvex {

struct OptionsHooks {
    // The tree whose master password the main page edits; null: the box stays disabled.
    std::function<KT_DsTree*()> tree;
    // Starts or stops the user remote-control server after its settings were written.
    std::function<void()> apply_remote_ctrl;
    // The password in force, before it is changed or removed; nullopt when cancelled.
    std::function<std::optional<KT_String>(QWidget* owner)> ask_current_password;
    // A new password (entered twice); nullopt when cancelled. Null: the box stays unchecked.
    std::function<std::optional<KT_String>(QWidget* owner)> ask_new_password;
    // A file to open ("Description|pattern|...||" filter) or a folder; "" when cancelled.
    std::function<QString(QWidget* owner, std::string_view filter, const QString& start)> pick_file;
    std::function<QString(QWidget* owner, const QString& title, const QString& start)> pick_folder;
    // Runs the own-certificate wizard over the record; true on Finish.
    std::function<bool(KT_CertInfo& info, bool& use_as_default, QWidget* owner)> cert_wizard;
    // An information box (a warning or a notice the user only acknowledges).
    std::function<void(const QString& text, QWidget* owner)> inform;
};

// The hooks in force: those of the services record, DefaultOptionsHooks() while it has none.
[[nodiscard]] const OptionsHooks& GetOptionsHooks();
// The program's defaults: the application's facade, the client's dialogs.
[[nodiscard]] OptionsHooks DefaultOptionsHooks();

}  // namespace tarvex

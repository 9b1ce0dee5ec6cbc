// ClientServices: what the client's windows reach of the program around them, in one record: the
// help, the dialogs another folder owns (the pane layouts, the site-map export), the hooks of the
// options pages and of the browse windows' commands, and the forms tests put in place of modal
// sheets and boxes. The program assembles the record once at start-up (InstallClientHooks in
// program/client_parts.cpp) and installs it; tests install a record of their own
// (tests/transfer/client/test_client_services.h). A member left empty gives that service's
// default, which the header of its user describes (a sheet runs modally, an error goes to
// ReportError, a button whose dialog is missing stays disabled, ...); the timings hold the
// program's values until a test shortens them.
//
// The record lives at the bottom of the windows (`shell/ui/`) so that every folder reads it; it
// names the types of the higher folders by declaration only, and each folder reads its own
// member. Live state of the windows (the open main frame, its application commands) is not here
// but on the application object (tarvex_app.h). User-interface thread only.
#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class KT_FileManId;
class KT_PaneInfo;
class KT_PathDef;
class KT_String;
class QWidget;

namespace tarvex {

class CDsProp;
class CTransPar;
struct BrowseCmdHooks;
struct OptionsHooks;

struct ClientServices {
    // ---- shell/ui (lib_hooks.h)
    // F1 without Ctrl, Shift or Alt: the context help of the window that got the key; the key is
    // consumed when it answers true. Empty: F1 goes to the window.
    std::function<bool(QWidget* focus)> context_help;
    // Called when the exit's tear-down has finished, in place of leaving the event loop (tests).
    std::function<void()> exit_finished;
    // How long the exit's tear-down waits for the library to stop before it cleans it up anyway.
    std::chrono::milliseconds exit_stop_limit{30000};
    // How long the start-up dialog's last picture stays before it closes (dlg_startup.h).
    std::chrono::milliseconds startup_final_pause{1500};
    // The shutdown countdown's step (dlg_shutdown.h).
    std::chrono::milliseconds shutdown_tick{1000};

    // ---- dsprop/ui and options/ui
    // The pane-layout dialog over the layouts (true when they changed), for the layout page of the
    // data-source sheets and the user-interface page of the options. Empty: the buttons that open
    // it stay disabled.
    std::function<bool(KT_PaneInfo& panes, QWidget* owner)> edit_pane_layouts;
    // The HTTP site map's "E&xport" (server, documents as stored); empty: disabled.
    std::function<void(const KT_String& server, const KT_String& docs, QWidget* parent)>
        site_map_export;
    // How a data-source sheet is run (ds_ops.h): modally when empty; tests answer the sheet.
    std::function<int(CDsProp& sheet)> ds_sheet_runner;
    // Where a data-source page's field errors go (ds_prop.h): ReportError when empty.
    std::function<void(const QString& message, QWidget* owner)> ds_field_errors;

    // ---- reqparams/ui (request_sheets.h)
    // How a request parameter sheet is run: modally when empty; tests answer the sheet.
    std::function<bool(CTransPar& sheet)> request_sheet_runner;

    // ---- reqinfo/ui (dlg_req_info_log.h)
    // Copy and drags of a file the Request Info window shows (the browse windows' clipboard);
    // empty: nothing is offered.
    std::function<void(const KT_FileManId& man, const KT_PathDef& dir, const KT_String& name,
                       bool is_dir, bool drag)>
        request_info_clip;

    // ---- options/ui (options_hooks.h): null gives DefaultOptionsHooks().
    std::shared_ptr<const OptionsHooks> options;
    // ---- browse/ui (browse_cmds.h): null gives the defaults of BrowseCmdHooks.
    std::shared_ptr<const BrowseCmdHooks> browse_commands;

    // Installs the record (replacing the one before).
    static void Install(ClientServices services);
    // The installed record (empty until the first Install).
    [[nodiscard]] static const ClientServices& Current();
    // Installs a copy of the installed record with one member replaced (tests that change one
    // service).
    template <class T>
    static void Replace(T ClientServices::*member, std::type_identity_t<T> value) {
        ClientServices services = Current();
        services.*member = std::move(value);
        Install(std::move(services));
    }
};

}  // namespace tarvex

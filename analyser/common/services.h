// Services: everything the analyser's parts reach of the program around them, in one record: the
// engine, the questions put to the user, the hosts of the feature models and windows. The program
// assembles the record at start-up (ProgramStart::Main) and installs it once; tests and tools
// install a record of their own (tests/analyser/common/test_services.h). A member left empty
// gives that service's default, which the header of its user describes (Engine::Current answers
// from an engine that calls nothing, UiHooks::MessageBox answers without showing anything, ...).
//
// The record names the interfaces of the higher folders by declaration only; each folder reads
// its own member through its accessor (FilterHost::Current, ReportHost::Current, ...).
// Everything here runs on the user-interface thread; a run's worker threads only read.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "analyser/common/shell_api.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/xml_persist.h"

class ChartModel;
class IEngine;
class IFilterHost;
class IFilterViewsHost;
class IMainWindowDialogs;
class IReportHost;
class QMimeData;
namespace Tarvex {
struct WaitHooks;
}

struct Services {
    // The engine the analyser calls (Engine::Current; i_engine.h).
    std::shared_ptr<IEngine> engine;

    // Questions and the desktop (UiHooks, ui_hooks.h): the message box, opening an address in
    // the browser, the active window.
    UiHooks::MessageBoxFn message_box;
    UiHooks::OpenUrlFn open_url;
    UiHooks::ActiveWindowFn active_window;
    // Asked before a confirmed move to the trash (ShellApi::DeleteToRecycleBin; shell_api.h).
    ShellApi::ConfirmDeleteHook confirm_delete;
    // Asked about a file that cannot be parsed (XmlFileStore::Load; xml_persist.h).
    XmlPersist::UnreadableHandler unreadable_file;

    // What the filter model needs of the program (FilterHost::Current; filters/filter_host.h).
    std::shared_ptr<IFilterHost> filter_host;
    // What the report classes need of the program (ReportHost::Current; reports/report_host.h).
    std::shared_ptr<IReportHost> report_host;
    // Draws a chart into a PNG file (ChartExport; reports/chart_model.h).
    std::function<bool(const ChartModel& chart, const std::string& path)> chart_renderer;
    // The transfer client's waits (Tarvex; logs/tarvex.h).
    std::shared_ptr<const Tarvex::WaitHooks> waits;

    // Drags over windows that take no drops themselves (DropHook::Offer; widgets/drop_hook.h).
    std::function<bool(const QMimeData* data, bool drop)> drop;
    // What the filter windows need of the main window (FilterViewsHost::Current;
    // ui/filters/filter_views_host.h).
    std::shared_ptr<IFilterViewsHost> filter_views;
    // The windows of other features that the main window opens (MainWindowDialogs::Current;
    // ui/app/main_window_dialogs.h).
    std::shared_ptr<IMainWindowDialogs> main_window_dialogs;
    // Opens a help topic for the menus (AppMenus; ui/app/app_menus.h).
    std::function<void(std::string_view topic)> help_opener;

    // Installs the record (replacing the one before).
    static void Install(Services services);
    // The installed record (empty until the first Install).
    [[nodiscard]] static const Services& Current();
    // Installs a copy of the installed record with one member replaced (tests and tools that
    // change one service).
    template <class T>
    static void Replace(T Services::*member, std::type_identity_t<T> value) {
        Services services = Current();
        services.*member = std::move(value);
        Install(std::move(services));
    }
};

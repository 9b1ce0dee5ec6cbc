#include "transfer/client/shell/ui/app_commands.h"

#include <QByteArray>
#include <QMimeData>

#include <array>

#include "transfer/client/shell/ui/help_window.h"
#include "transfer/client/shell/ui/start_tips.h"
#include "transfer/client/shell/ui/tarvex_app.h"

namespace tarvex {

std::span<const AppCommandRow> AppCommandTable() {
    static constexpr std::array<AppCommandRow, 11> kRows{{
        {.id = kCmdHelpContents, .text = "&Contents\tF1"},
        {.id = kCmdHelpIndex, .text = "&Index"},
        {.id = kCmdHelpSearch, .text = "&Search"},
        {.id = kCmdStartTips, .text = "Startup &tips"},
        {.id = kCmdConnectWizard, .text = "&Connect to Server"},
        {.id = kCmdNetworkWizard, .text = "&Network Setup"},
        {.id = kCmdWebsite, .text = "Tarvex &Website"},
        {.id = kCmdSubmitBug, .text = "Submit a &Bug"},
        {.id = kCmdOnlineSupport, .text = "&Online Support"},
        {.id = kCmdAppLog, .text = "Application Lo&g"},
        {.id = kCmdAbout, .text = "&About Tarvex ..."},
    }};
    return kRows;
}

bool AppCommands::Enabled(int id) const {
    switch (id) {
        case kCmdAbout:
            return static_cast<bool>(about);
        case kCmdConnectWizard:
            return static_cast<bool>(connect_wizard);
        case kCmdNetworkWizard:
            return static_cast<bool>(network_wizard);
        case kCmdAppLog:
            return static_cast<bool>(toggle_app_log);
        case kCmdHelpContents:
        case kCmdHelpIndex:
        case kCmdHelpSearch:
        case kCmdStartTips:
            return true;
        // A packager installs the shortcuts; without one the command has nowhere to go.
        case kCmdWebsite:
            return !HelpWindow::WebShortcutUrl(QStringLiteral("tarvexweb.url")).empty();
        case kCmdSubmitBug:
            return !HelpWindow::WebShortcutUrl(QStringLiteral("tarvexbug.url")).empty();
        case kCmdOnlineSupport:
            return !HelpWindow::WebShortcutUrl(QStringLiteral("tarvexsupport.url")).empty();
        default:
            return false;
    }
}

bool AppCommands::Checked(int id) const {
    return id == kCmdAppLog && app_log_open && app_log_open();
}

bool AppCommands::Run(int id, QWidget* focus) {
    if (!Enabled(id)) return false;
    switch (id) {
        case kCmdAbout:
            about();
            return true;
        case kCmdConnectWizard:
            connect_wizard();
            return true;
        case kCmdNetworkWizard:
            network_wizard(false);
            return true;
        case kCmdAppLog:
            toggle_app_log();
            return true;
        case kCmdHelpContents:
            return HelpWindow::ShowContextHelp(focus);
        case kCmdHelpIndex:
            return HelpWindow::ShowIndex(focus);
        case kCmdHelpSearch:
            return HelpWindow::ShowSearch();
        case kCmdStartTips:
            return CStartTipsFrm::ShowStartTips(nullptr) != nullptr;
        case kCmdWebsite:
            return HelpWindow::OpenWebShortcut(QStringLiteral("tarvexweb.url"));
        case kCmdSubmitBug:
            return HelpWindow::OpenWebShortcut(QStringLiteral("tarvexbug.url"));
        case kCmdOnlineSupport:
            return HelpWindow::OpenWebShortcut(QStringLiteral("tarvexsupport.url"));
        default:
            return false;
    }
}

void SetPreferredDropEffect(QMimeData& data, std::uint32_t effect) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((effect >> (8 * i)) & 0xff);
    data.setData(CTarvexApp::ClipboardFormats()[3], bytes);
}

}  // namespace tarvex

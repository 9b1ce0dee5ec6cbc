/*
 * Describes the application's commands as a table whose rows pair an id and a text with a test and
 * an action. AppCommands finds a row by id and runs its action only after the test passes, so the
 * actions can call the owner's callbacks without checking them. The web commands share two
 * templates that differ only in the file name. A separate helper packs a drop effect into
 * clipboard data.
 */
#include "transfer/client/shell/ui/app_commands.h"

#include <QByteArray>
#include <QMimeData>

#include <array>

#include "transfer/client/shell/ui/help_window.h"
#include "transfer/client/shell/ui/start_tips.h"
#include "transfer/client/shell/ui/tarvex_app.h"

namespace tarvex {

namespace app_commands {

// Has the signature of the other tests, so Enabled can call a row's test without a special case
// for commands that need nothing.
bool Always(const AppCommands&) {
    return true;
}

// A packager installs the shortcuts; without one the command has nowhere to go.
template <const char16_t* kFile>
bool HasWebShortcut(const AppCommands&) {
    return !HelpWindow::WebShortcutUrl(QString::fromUtf16(kFile)).empty();
}

// The file name is a template argument, so each instantiation is a function of its own and a row
// needs no captured data.
template <const char16_t* kFile>
bool OpenWebShortcut(AppCommands&, QWidget*) {
    return HelpWindow::OpenWebShortcut(QString::fromUtf16(kFile));
}

// Named arrays, because a string literal cannot be a template argument itself.
constexpr char16_t kWebsite[] = u"tarvexweb.url";
constexpr char16_t kSubmitBug[] = u"tarvexbug.url";
constexpr char16_t kOnlineSupport[] = u"tarvexsupport.url";

}  // namespace app_commands

std::span<const AppCommandRow> AppCommandTable() {
    using namespace app_commands;
    // Static, so the returned span and the row pointers of FindAppCommand stay valid after the
    // call. The size must match the rows: a larger number would leave empty rows at the end, with
    // no test to call.
    static constexpr std::array<AppCommandRow, 11> kRows{{
        {.id = kCmdHelpContents,
         .text = "&Contents\tF1",
         .enabled = Always,
         .run = [](AppCommands&, QWidget* focus) { return HelpWindow::ShowContextHelp(focus); }},
        {.id = kCmdHelpIndex,
         .text = "&Index",
         .enabled = Always,
         .run = [](AppCommands&, QWidget* focus) { return HelpWindow::ShowIndex(focus); }},
        {.id = kCmdHelpSearch,
         .text = "&Search",
         .enabled = Always,
         .run = [](AppCommands&, QWidget*) { return HelpWindow::ShowSearch(); }},
        {.id = kCmdStartTips,
         .text = "Startup &tips",
         .enabled = Always,
         .run =
             [](AppCommands&, QWidget* focus) {
                 // The tips get the top-level window of the focused widget, or null when nothing
                 // has the focus; a null result is reported as not run.
                 return CStartTipsFrm::ShowStartTips(focus != nullptr ? focus->window()
                                                                      : nullptr) != nullptr;
             }},
        {.id = kCmdConnectWizard,
         .text = "&Connect to Server",
         .enabled = [](const AppCommands& c) { return static_cast<bool>(c.connect_wizard); },
         .run =
             [](AppCommands& c, QWidget*) {
                 // Called without a check, since this row's test requires the callback to be set.
                 // Calling the action without going through Run would lose that guarantee.
                 c.connect_wizard();
                 return true;
             }},
        {.id = kCmdNetworkWizard,
         .text = "&Network Setup",
         .enabled = [](const AppCommands& c) { return static_cast<bool>(c.network_wizard); },
         .run =
             [](AppCommands& c, QWidget*) {
                 c.network_wizard(false);
                 return true;
             }},
        {.id = kCmdWebsite,
         .text = "Tarvex &Website",
         .enabled = HasWebShortcut<kWebsite>,
         .run = OpenWebShortcut<kWebsite>},
        {.id = kCmdSubmitBug,
         .text = "Submit a &Bug",
         .enabled = HasWebShortcut<kSubmitBug>,
         .run = OpenWebShortcut<kSubmitBug>},
        {.id = kCmdOnlineSupport,
         .text = "&Online Support",
         .enabled = HasWebShortcut<kOnlineSupport>,
         .run = OpenWebShortcut<kOnlineSupport>},
        {.id = kCmdAppLog,
         .text = "Application Lo&g",
         .enabled = [](const AppCommands& c) { return static_cast<bool>(c.toggle_app_log); },
         .run =
             [](AppCommands& c, QWidget*) {
                 c.toggle_app_log();
                 return true;
             }},
        {.id = kCmdAbout,
         .text = "&About Tarvex ...",
         .enabled = [](const AppCommands& c) { return static_cast<bool>(c.about); },
         .run =
             [](AppCommands& c, QWidget*) {
                 c.about();
                 return true;
             }},
    }};
    return kRows;
}

const AppCommandRow* FindAppCommand(int id) {
    // Null for an id outside the table, which callers must handle before using the row.
    for (const AppCommandRow& row : AppCommandTable())
        if (row.id == id) return &row;
    return nullptr;
}

bool AppCommands::Enabled(int id) const {
    const AppCommandRow* row = FindAppCommand(id);
    // An unknown id counts as disabled, so its missing row is not dereferenced.
    return row && row->enabled(*this);
}

bool AppCommands::Checked(int id) const {
    // The application log is the only command with a check mark. The callback is tested before it
    // is called, so an owner that sets none gets an unchecked item.
    return id == kCmdAppLog && app_log_open && app_log_open();
}

bool AppCommands::Run(int id, QWidget* focus) {
    // Besides refusing disabled commands, this proves that the lookup below finds a row: Enabled
    // is false for an unknown id.
    if (!Enabled(id)) return false;
    return FindAppCommand(id)->run(*this, focus);
}

void SetPreferredDropEffect(QMimeData& data, std::uint32_t effect) {
    QByteArray bytes(4, '\0');
    // Lowest byte first whatever the host's byte order: 0x0102 is stored as 02 01 00 00.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((effect >> (8 * i)) & 0xff);
    // The format is picked by position, so reordering the list in CTarvexApp would file these
    // bytes under another format.
    data.setData(CTarvexApp::ClipboardFormats()[3], bytes);
}

}  // namespace tarvex

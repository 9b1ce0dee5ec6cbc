// The commands of the application itself (the Help menu and the application log), for the main
// frame's menus: one table row per command, and the object that runs them. What belongs to other
// windows (About, the wizards, the application log) is reached through hooks that stay empty
// until their owners fill them; an empty hook leaves its command disabled.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <span>

#include "transfer/client/shell/command_ids.h"

class QMimeData;
class QWidget;

namespace tarvex {

class AppCommands;

struct AppCommandRow {
    AppCommandId id;
    const char* text;  // menu text, "&" before the access key, "\t" before the shortcut
    // When the command is enabled, and what it does (false: nothing was shown or opened).
    bool (*enabled)(const AppCommands& commands) = nullptr;
    bool (*run)(AppCommands& commands, QWidget* focus) = nullptr;
};

// Every command of the application, in menu order.
[[nodiscard]] std::span<const AppCommandRow> AppCommandTable();
// The row of a command id; null when the table has none.
[[nodiscard]] const AppCommandRow* FindAppCommand(int id);

class AppCommands {
public:
    std::function<void()> about;
    std::function<void()> connect_wizard;
    // The network setup wizard; `then_connect`: offer the connection wizard at its end.
    std::function<void(bool then_connect)> network_wizard;
    std::function<void()> toggle_app_log;
    std::function<bool()> app_log_open;

    // Runs the command; `focus` is the window whose help topic the help commands show. False for
    // an unknown or disabled command.
    bool Run(int id, QWidget* focus = nullptr);
    [[nodiscard]] bool Enabled(int id) const;
    // The application log's entry is checked while the log window is open.
    [[nodiscard]] bool Checked(int id) const;
};

// Puts the drop effect (a 4-byte little-endian number) on the clipboard data under the shell's
// "Preferred DropEffect" format, for the file panes' cut and copy.
void SetPreferredDropEffect(QMimeData& data, std::uint32_t effect);

}  // namespace tarvex

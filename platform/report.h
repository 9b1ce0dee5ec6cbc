// Where a library without windows sends what a desktop program would show in a message box
// (internal failures) or write to the debugger channel (debug texts).
//
// The program installs a hook, which then receives everything; until it does, failures go to
// standard error and debug texts are dropped unless enabled (or LV_DEBUG is set). Each shared library links its own
// copy of this state, so each one exports its own way to install the hook.
#pragma once

#include <string_view>

namespace platform {

enum class ReportKind { Failure, Debug };

// caption: for failures, the name of the function that failed; empty for debug texts.
using ReportHook = void (*)(ReportKind kind, std::string_view caption, std::string_view text,
                            void* context);

// Installs the hook (nullptr restores the default). Not thread-safe against concurrent reports.
void set_report_hook(ReportHook hook, void* context);

// Enables or disables debug texts for the default hook and for report_debug's fast check.
void set_debug_enabled(bool enabled);
[[nodiscard]] bool debug_enabled();

void report_failure(std::string_view caption, std::string_view text);
void report_debug(std::string_view text);

}  // namespace platform

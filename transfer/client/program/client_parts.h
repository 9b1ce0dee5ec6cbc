// The pieces of the client that start-up puts together, behind one small interface each: the
// library hooks, the main window with the dispatch of the library's messages, the command
// processor, the start-up loading and the exit sequence.
#pragma once

#include <functional>
#include <memory>

class KT_Tvx;
class QWidget;

namespace tarvex {

class CTarvexApp;

// Hooks the library calls from its threads (thread creation, questions, blocking). Installed
// before anything else, also in a process that only forwards its command line.
void InstallClientHooks(CTarvexApp& app);
// The error hook on the facade's own informer.
void InstallFacadeHooks(CTarvexApp& app, KT_Tvx& tvx);

// Error-level log line and, when the library is interactive, a message box.
void ReportStartError(const char* text);

// The main window: the target of the facade's main informer, which it drains and dispatches on
// the user-interface thread; it runs command lines (KT_MsgCmd) through the command processor.
class ClientWindow {
public:
    virtual ~ClientWindow() = default;
    virtual QWidget* widget() = 0;
    // Shows the window (not in a dispatch instance, which has no windows).
    virtual void Show() = 0;
};
// Null when the window could not be made.
std::unique_ptr<ClientWindow> CreateClientWindow(CTarvexApp& app, KT_Tvx& tvx);

// Loads data sources and, with `restore`, the interrupted requests; false on failure.
bool LoadAtStart(CTarvexApp& app, KT_Tvx& tvx, QWidget* owner, bool restore);

// Closes the program in order: state saved, remote control stopped, data sources saved, the
// library stopped (given up after 30 s) and cleaned up. `closing` is called first.
void RunExit(CTarvexApp& app, std::unique_ptr<KT_Tvx>& tvx, const std::function<void()>& closing);

}  // namespace tarvex

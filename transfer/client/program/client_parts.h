// The pieces of the client that start-up puts together, behind one small interface each: the
// library hooks and the services record, the main window with the dispatch of the library's
// messages and the command processor, the start-up loading and the exit sequence.
#pragma once

#include <functional>
#include <memory>

class KT_AutoUpdtMan;
class KT_Tvx;
class QWidget;

namespace tarvex {

class CTarvexApp;

// Every hook through which the library reaches the user-interface thread (the application object
// must exist), the services record of the client's windows (ClientServices, assembled once and
// installed here) and the registered sheets; and the error hook of the facade's own informer.
void InstallClientHooks(CTarvexApp& app);
void InstallFacadeHooks(KT_Tvx& tvx);

// Error-level log line and, when the library is interactive, a message box; otherwise also a
// line on the standard error.
void ReportStartError(const char* text);

// The main window: the target of the facade's main informer, which it drains and dispatches on
// the user-interface thread; it runs command lines (KT_MsgCmd) through the command processor.
// Closing it starts the exit sequence.
class ClientWindow {
public:
    virtual ~ClientWindow() = default;
    virtual QWidget* widget() = 0;
    // Shows the window (not in a dispatch instance, which has no windows). Not `in_front`: a
    // start that runs another program's command line shows it without taking the focus, so that
    // a window manager keeps it behind that program's window, which the user looks at.
    virtual void Show(bool in_front) = 0;
    // Once the data sources are loaded: the data-source window's saved state (or, without one,
    // its top level opened).
    virtual void RestoreTreeState() = 0;
    // The first start's network setup wizard (the connection wizard offered at its end), opened
    // beside the window: start-up goes on without waiting for it. Null when none opened.
    virtual QWidget* OfferNetworkSetup() = 0;
    // The update check whose downloaded definition and setup file the window takes (the object
    // outlives the window).
    virtual void SetAutoUpdate(KT_AutoUpdtMan* update) = 0;
};
// Null when the window could not be made.
std::unique_ptr<ClientWindow> CreateClientWindow(CTarvexApp& app, KT_Tvx& tvx);

// The start-up dialog: loads data sources and, with `restore`, the interrupted requests; false
// on failure. Not `in_front`: shown without taking the focus (a start that runs another
// program's command line, whose window keeps it).
bool LoadAtStart(KT_Tvx& tvx, QWidget* owner, bool restore, bool in_front = true);
// The browse windows saved at the last exit whose managers the loaded requests use come back
// hidden (after loading, before the requests run); the exit saves the open ones again.
void RestoreBrowseWindows(KT_Tvx& tvx, QWidget* owner);

// Steps run when the exit sequence begins (before the library's state is saved).
void OnExit(std::function<void()> step);
// After the event loop: deletes the facade and cleans the library up.
void FinishExit(CTarvexApp& app);

}  // namespace tarvex

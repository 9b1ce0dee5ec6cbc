// The hooks through which the transfer library reaches the client, the bridge that answers the
// library's questions and errors on the user-interface thread, and the program's exit sequence.
//
// Library threads never touch a window. A question or error raised on a library thread while
// request processing runs is pushed on a stack and the user-interface thread is woken with a
// queued call; it serves the newest one first, with every window of the program disabled while
// the question is on screen, and the asking thread waits until the answer is set. A question
// raised while the library does not run (start-up, loading) is served at once; when it comes from
// another thread, the user-interface thread serves it while the asking thread waits. Threads other
// than the user-interface thread that ask through one informer take turns either way.
//
// A window that empties an informer listens to it (ListenToInformer): the informer then announces
// its messages by posting a QEvent of InformerEventType() to the window, from whichever thread
// sends them, and the window drains it on the user-interface thread when the event arrives (the
// typed events of the facade, KT_TvxEvents, whose header says why nothing is lost). Nothing
// polls. The main window listens to the main informer, a browse side to its manager's, the
// start-up dialog to its own. The window clears itself from the informer (KT_TvxEvents::unlisten,
// or the facade's unreg_man) before it is destroyed; the informer does not post to it once that
// returned.
//
// F1 without Ctrl, Shift or Alt asks the context help of the services record
// (ClientServices::context_help, client_services.h) for the window that got the key.
//
// Exit: RunExitSequence freezes the windows, cancels open dialogs, hides the frames, saves the
// open browse windows and the library's state and stops the remote-control servers; then, on a
// 100 ms timer, questions still asked are served, the remaining browse frames are closed and the
// library is stopped. A library that has not stopped after 30 seconds (the services record's
// exit_stop_limit, which tests shorten) is cleaned up anyway (with
// a warning in the program log). The event loop is then left (or, when the services record has
// one, its exit_finished is called); ExitInstance deletes the facade and
// cleans the library up.
#pragma once

#include <QEvent>
#include <QString>

#include <chrono>
#include <cstddef>
#include <functional>

#include "core/kt_informer.h"

class QObject;

class QWidget;
class KT_Tvx;

namespace tarvex {

class CTarvexApp;

// The event type of the informers' notification (registered once).
[[nodiscard]] QEvent::Type InformerEventType();

// Makes `window` the informer's target with announcements on (KT_TvxEvents::listen); messages
// already waiting are announced at once. The client's notifier is installed when no notifier is,
// so that a window wakes whether or not InstallLibHooks ran (tests of single windows).
void ListenToInformer(KT_Informer& informer, QObject* window);

// Installs the notifier, the blocking test and the question hook, and puts the library's own
// test for folders with sub-folders and thread creation in force. Call once on the
// user-interface thread, after the QApplication exists and before the library starts.
void InstallLibHooks(CTarvexApp& app);
// The error hook on an informer (the facade's, right after it was made): its errors become error
// boxes served like questions.
void InstallErrorHook(KT_Informer& informer);
// Removes the library hooks again (tests, and the end of the program).
void RemoveLibHooks();

// Logs the text at error level and, only while the library is interactive, shows it in a box
// captioned "Tarvex error" over the owner (may be null). Any thread: another thread waits while
// the user-interface thread shows the box.
void ReportError(const QString& text, QWidget* owner = nullptr);

// Plays the attention sound and asks the question modally over the owner (may be null); the
// answer, 0 when the dialog was closed without one.
KT_ANS AskQuestion(QWidget* owner, const QString& text, KT_ANS default_answer, KT_ASK kind,
                   void* params);

// The question bridge of the user-interface thread.
class InformerBridge {
public:
    static InformerBridge& Get();

    // Library thread: pushes the informer whose question waits and wakes the user-interface
    // thread.
    void Post(KT_Informer* informer);
    // The informer pushed last, or null.
    KT_Informer* Pop();
    [[nodiscard]] std::size_t Pending() const;
    // User-interface thread: freezes the windows, answers the informer's question or error and
    // thaws them; windows that were disabled before stay disabled. A question stacked meanwhile
    // is served next.
    void Serve(KT_Informer* informer);
    // Serves the newest waiting question, unless one is on screen already; true when one was
    // served.
    bool ServeOne();
    // Whether a question is on screen.
    [[nodiscard]] bool Serving() const { return serving_; }

    // Disables every window of the program, remembering those that were disabled already.
    void Freeze();
    void Thaw();

    // Replaces the question dialog (tests): called with the informer's question, returns the
    // answer. Null restores the question dialog.
    using Asker = std::function<KT_ANS(KT_Informer& informer)>;
    void SetAsker(Asker asker) { asker_ = std::move(asker); }

private:
    InformerBridge() = default;
    KT_ANS Answer(KT_Informer& informer);

    struct State;
    State& state() const;
    bool serving_ = false;
    Asker asker_;
};

// Brings the main frame to the foreground (shown, restored when minimised, activated) unless the
// program is exiting: the main frame puts what does it on the application object (the one of
// InstallLibHooks, else CTarvexApp::Get()); without one nothing happens. Used before the
// countdown dialog, so it is seen. Without `forward` a hidden or minimised main frame is only
// shown, where it is in the stacking order: used before a question, which stays on top itself
// and must not bring the main frame over the window of another program the user looks at.
void RestoreMainFrame(bool forward = true);
// A step of the exit sequence run after the windows were hidden and before the library's state
// is saved (the open browse windows, the instance record's closing mark).
void AddExitStep(std::function<void()> step);
// Whether the exit sequence has started.
[[nodiscard]] bool Exiting();

// Starts the exit with the code (1 asked by the user, 2 automatic); 0 does nothing.
void BeginExit(CTarvexApp& app, int code);
// The exit sequence for the application's exit code (1 when none is set yet); false when an exit
// already runs. The tear-down continues on a timer.
bool RunExitSequence(CTarvexApp& app);
// Whether the tear-down has finished, and whether the library stopped in order then.
[[nodiscard]] bool ExitFinished();
[[nodiscard]] bool ExitStoppedInOrder();
// Deletes the facade and cleans the library up.
void ExitInstance(CTarvexApp& app);

}  // namespace tarvex

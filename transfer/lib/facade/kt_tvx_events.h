// KT_TvxEvents: the library's messages to a host as typed events. A host's window implements the
// handlers of the kinds it acts on; `drain` empties an informer on the user-interface thread and
// hands each message to the handler of its kind, so that no window reads a message's type tag or
// casts it. A kind without its own handler goes to `on_other`, which by default lets the message
// process itself (KT_Msg::process), as the library's own informers do.
//
// The wake-up is the one path from a library thread to the window: a window `listen`s to the
// informer it empties, which then announces its messages through the notifier the host installs
// (KT_Informer::set_notifier: on a windowing system, an event posted to the window, on whose
// thread it runs `drain`). Nothing polls. Nothing is lost: the messages sent before the window
// listened are announced when it does; a message sent from any thread while the window drains
// announces itself again (also inside a handler's own event loop, a dialog's); once `unlisten`
// returns no announcement reaches the window any more, and what was still queued waits for the
// informer's next window or goes with the informer.
//
// The message records the handlers take are part of the facade's surface: the notes of core
// (`core/kt_msg.h`) come with this header; the session statistics and the request messages are
// declared here and come whole with `facade/kt_view_msgs.h` and `facade/kt_view_requests.h`,
// which a window that reads them includes.
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_informer.h"
#include "core/kt_msg.h"

class KT_MsgReqLog;
class KT_MsgReqNtf;
class KT_MsgReqParams;
class KT_MsgSessNtf;

// The notes of a file manager (KT_MsgManNtf::ntf) that a host's windows act on.
enum class KT_ManNote : std::uint32_t {
    kHandedOut = 2,  // the manager went to a browse side (text: the side's caption)
    kPaneInfo = 3,   // the pane layouts of the new settings differ from the old ones
    kVisible = 4,    // a host asks the pool whether the manager is still shown
    kIdle = 8,       // the last open network operation ended
    kOpenDs = 12,    // open the manager's data source
    kUnused = 13,    // the manager is no longer used
    kIdentity = 14,  // the manager was registered again under its identity
    kRefused = 15,   // the user refused a server or a login
};

// The value a manager's message carries for a note, for a host that posts one.
inline KT_MAN_NTF kt_man_ntf(KT_ManNote note) {
    return static_cast<KT_MAN_NTF>(note);
}

// The note a manager's message carries.
inline KT_ManNote kt_man_note(const KT_MsgManNtf& msg) {
    return static_cast<KT_ManNote>(msg.ntf());
}

class KT_API KT_TvxEvents {
public:
    KT_TvxEvents() = default;
    KT_TvxEvents(const KT_TvxEvents&) = delete;
    KT_TvxEvents& operator=(const KT_TvxEvents&) = delete;
    virtual ~KT_TvxEvents();

    // Empties the informer, oldest message first: each is delivered, then destroyed. Stops after
    // a message when `keep_draining` answers false (the rest stay queued); otherwise acknowledges
    // the notification at the end (KT_Informer::inform). The announcement is acknowledged once
    // before the first message is delivered too, so that messages still waiting, or sent
    // meanwhile, wake the window inside a handler's own event loop. Answers how many messages
    // were delivered.
    unsigned drain(KT_Informer& informer);
    // Hands one message to the handler of its kind; the caller keeps it.
    void deliver(KT_Msg& msg);

    // Makes `target` (a host's window) the informer's and switches its announcements on (see
    // above); the messages already waiting are announced at once.
    static void listen(KT_Informer& informer, void* target);
    // Clears `target` from the informer when it is still the informer's; once this returns the
    // notifier is not called for it any more. Call before the target is destroyed.
    static void unlisten(KT_Informer& informer, void* target);

protected:
    virtual void on_std(KT_MsgStdNtf& msg) { on_other(msg); }
    virtual void on_error(KT_MsgErrNtf& msg) { on_other(msg); }
    virtual void on_email(KT_MsgEmail& msg) { on_other(msg); }
    virtual void on_request(KT_MsgReqNtf& msg);
    virtual void on_request_log(KT_MsgReqLog& msg);
    virtual void on_request_params(KT_MsgReqParams& msg);
    virtual void on_file_op(KT_MsgFileOp& msg) { on_other(msg); }
    virtual void on_session(KT_MsgSessNtf& msg);
    virtual void on_manager(KT_MsgManNtf& msg) { on_other(msg); }
    virtual void on_login_status(KT_MsgLoginStatNtf& msg) { on_other(msg); }
    virtual void on_progress(KT_MsgProgNtf& msg) { on_other(msg); }
    virtual void on_command(KT_MsgCmd& msg) { on_other(msg); }
    virtual void on_log(KT_MsgLog& msg) { on_other(msg); }
    // Every other kind, and the kinds above without their own handler.
    virtual void on_other(KT_Msg& msg);
    // Asked after each message `drain` delivered: false stops the draining there.
    virtual bool keep_draining() const { return true; }
};

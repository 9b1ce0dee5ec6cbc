// KT_Informer: the one door between the library's worker threads and the user interface. Workers
// hand it messages (kt_msg.h), kept in a locked first-in first-out queue that the user interface
// empties on its own thread; a worker that needs a decision asks with `prompt` and is blocked,
// without a time limit, until the user interface calls `set_ans`. Errors reported through the
// error handler become a blocking error dialog, or an error message in the queue.
//
// Notification: an informer built with automatic notification, or switched to it
// (`set_autontf`), calls the process-wide notifier with its target and the notification number
// when the first message arrives after the last `inform`, on the thread that sent it; the
// library's informers are built without it, and a host's window switches on those it empties
// (KT_TvxEvents::listen). The notifier runs under a lock that `set_target` takes too: once
// `set_target` returns, the old target is not notified any more, so a window may clear itself and
// go while other threads send. A host without a message loop waits for the next message with
// `wait_msg` instead.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>

#include "core/kt_err_handler.h"
#include "core/kt_event.h"
#include "core/kt_export.h"
#include "core/kt_file_data.h"
#include "core/kt_msg.h"
#include "core/kt_string.h"

// Kind of the pending dialog.
enum KT_DLG : std::uint32_t {
    KT_DLG_NONE = 0,
    KT_DLG_ASK = 1,
    KT_DLG_ERR = 2,
};

// Answers.
enum KT_ANS : std::uint32_t {
    KT_ANS_NONE = 0,  // closed without a choice; also the answer when the hooks are missing
    KT_ANS_YES = 1,
    KT_ANS_YES_ALL = 2,  // trust questions: always trust this server
    KT_ANS_NO = 3,
    KT_ANS_NO_ALL = 4,
};

// Kinds of questions.
enum KT_ASK : std::uint32_t {
    KT_ASK_PLAIN = 0,  // a yes/no question that its text says all of (skip an entry in error)
    KT_ASK_TRANSFER = 1,
    KT_ASK_TLS_CERT = 2,
    KT_ASK_SSH_HOST_KEY = 3,
    KT_ASK_TRANSFER_PROPS_1 = 4,
    KT_ASK_TRANSFER_PROPS_2 = 5,
    KT_ASK_TRANSFER_PROPS_3 = 6,
    KT_ASK_LOGIN = 7,        // params: a KT_PassAsk
    KT_ASK_DS_PASSWORD = 8,  // params: a KT_PassAsk
};

// Login data or a password travelling with questions 7 and 8; the user interface writes the
// user's entries into it before it answers 1.
struct KT_API KT_PassAsk {
    KT_FileManId id;
    KT_String user;
    KT_String pass;
};

class KT_API KT_Informer : public KT_ErrHandler {
public:
    // True when the caller is a worker thread that must wait its turn for a dialog.
    using BlockHook = bool (*)();
    // Shows the pending question or error of the informer and eventually calls set_ans; `waited`
    // is the block hook's answer (true: it runs on a worker thread and must hand over).
    using AskHook = void (*)(KT_Informer* informer, bool waited);
    // Delivers a notification to a target (the window-message post of the platform).
    using Notifier = void (*)(void* target, unsigned ntf_msg);
    // Whether a target (a window) is shown.
    using VisibleHook = bool (*)(void* target);

    explicit KT_Informer(bool autontf);
    KT_Informer(const KT_Informer&) = delete;
    KT_Informer& operator=(const KT_Informer&) = delete;
    // Deletes every queued message; messages sent from now on are deleted at once.
    ~KT_Informer() override;

    static void set_ntf_msg(unsigned msg) { _ntf_msg.store(msg); }
    static unsigned ntf_msg() { return _ntf_msg.load(); }
    static void set_notifier(Notifier notifier) { _notifier.store(notifier); }
    static Notifier notifier() { return _notifier.load(); }
    static void set_impl_block(BlockHook hook) { _ptr_impl_block.store(hook); }
    static void set_impl_ask(AskHook hook) { _ptr_impl_ask.store(hook); }
    static void set_impl_visible(VisibleHook hook) { _ptr_impl_visible.store(hook); }
    static void set_interactive(bool on) { _interactive.store(on); }
    static bool interactive() { return _interactive.load(); }

    void set_impl_err(AskHook hook) { impl_err_.store(hook); }
    // Waits while the notifier runs for the old target (see above).
    void set_target(void* target);
    void* target() const { return target_.load(); }
    // The target is set and, when a visibility hook is installed, the hook says it is shown.
    bool visible() const {
        void* t = target();
        const VisibleHook hook = _ptr_impl_visible.load();
        return t != nullptr && (!hook || hook(t));
    }
    void set_processor(KT_MsgProcessor* processor) { processor_.store(processor); }
    bool autontf() const { return autontf_.load(); }
    // Switches automatic notification on or off; on: the messages waiting now count as new.
    void set_autontf(bool on);

    // Takes the message over: queues it (stamped with this informer's processor when it has no
    // sender yet), or deletes it while the informer is closing or when the queue cannot grow.
    virtual void send(KT_Msg* msg);
    // The oldest queued message, or null.
    KT_Msg* pop();
    static void destroy(const KT_Msg* msg) { delete msg; }
    // Acknowledges the notification after the queue was emptied; notifies again when messages
    // arrived meanwhile.
    void inform();
    unsigned queued();
    // Waits at most `milliseconds` until a message is queued; true when one is.
    bool wait_msg(unsigned milliseconds) { return !queued_ev_.wait(milliseconds); }

    // Asks and blocks until answered. Not interactive: the default answer at once, except the
    // trust questions (kinds 2 and 3) and the login question (kind 7), which answer 3 (no): nothing
    // is trusted unseen, and no other login data can be typed. Without
    // the block or question hook: 0.
    virtual KT_ANS prompt(const KT_String& text, KT_ANS def_ans, KT_ASK kind, void* params);
    // Whether `prompt` reaches a user: the program is interactive and both hooks are set.
    virtual bool can_ask() const {
        return _interactive.load() && _ptr_impl_block.load() && _ptr_impl_ask.load();
    }
    // Stores the answer of the pending question or error and releases the asking thread.
    void set_ans(KT_ANS ans);

    KT_String msg();
    KT_DLG dlg();
    KT_ASK dlg_ask();
    KT_ANS def_ans();
    std::uint8_t err_prio();
    void* params();

protected:
    void process_err(unsigned char code, const KT_String& text) override;
    // Under the queue lock: whether a notification is due now.
    bool check_inform();
    void send_ntf();

private:
    // A copy of a field of the pending dialog, read under the dialog lock.
    template <class T>
    T dialog_field(const T& field);
    KT_ANS ask(KT_DLG dlg, const KT_String& text, KT_ANS def_ans, KT_ASK kind, void* params,
               std::uint8_t prio, AskHook hook);

    static std::atomic<unsigned> _ntf_msg;
    static std::atomic<Notifier> _notifier;
    static std::atomic<BlockHook> _ptr_impl_block;
    static std::atomic<AskHook> _ptr_impl_ask;
    static std::atomic<VisibleHook> _ptr_impl_visible;
    static std::atomic<bool> _interactive;

    std::atomic<AskHook> impl_err_{nullptr};
    KT_Lock l_ask_;    // one question or error dialog at a time among worker threads
    KT_Lock l_queue_;  // the queue and the two flags
    KT_Event ans_event_{false, true};
    KT_Event queued_ev_{false, true};  // signalled exactly while the queue holds messages
    std::deque<KT_Msg*> queue_;
    std::atomic<void*> target_{nullptr};
    std::atomic<KT_MsgProcessor*> processor_{nullptr};
    bool informed_ = false;
    bool closing_ = false;
    std::atomic<bool> autontf_;
    KT_Lock l_notify_;  // the notifier's call and a change of target
    // The pending dialog, written by the asking thread before the hook runs and read by the user
    // interface; guarded by the dialog lock below.
    KT_Lock l_dialog_;
    KT_String msg_;
    KT_DLG dlg_ = KT_DLG_NONE;
    KT_ASK dlg_ask_ = static_cast<KT_ASK>(0);
    KT_ANS ans_ = KT_ANS_NONE;
    KT_ANS def_ans_ = KT_ANS_NONE;
    std::uint8_t err_prio_ = 2;
    void* params_ = nullptr;
};

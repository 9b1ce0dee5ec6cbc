/*
 * Two hand-overs run side by side here. Messages go from send through the queue to pop, while
 * questions and errors go through ask, which fills one set of dialog fields, calls a hook and
 * sleeps until set_ans wakes it. The queue, the notifier call and the dialog fields have a lock
 * each, and this code never takes one of these three while holding another. The block, question
 * and visibility hooks, the notifier and the interactive flag are shared by the whole process; the
 * error hook belongs to one informer.
 */
#include "core/kt_informer.h"

#include <memory>
#include <new>

#include "core/kt_stat.h"

std::atomic<unsigned> KT_Informer::_ntf_msg{0};
std::atomic<KT_Informer::Notifier> KT_Informer::_notifier{nullptr};
std::atomic<KT_Informer::BlockHook> KT_Informer::_ptr_impl_block{nullptr};
std::atomic<KT_Informer::AskHook> KT_Informer::_ptr_impl_ask{nullptr};
std::atomic<bool> KT_Informer::_interactive{true};
std::atomic<KT_Informer::VisibleHook> KT_Informer::_ptr_impl_visible{nullptr};

KT_Informer::KT_Informer(bool autontf) : autontf_(autontf) {}

KT_Informer::~KT_Informer() {
    KT_LockGuard guard(l_queue_);
    closing_ = true;
    for (KT_Msg* m : queue_) delete m;
    queue_.clear();
    queued_ev_.reset();
}

void KT_Informer::send(KT_Msg* msg) {
    KT_Stat st(msg != nullptr, KT_STAT_AT);
    if (!st) return;
    msg->set_processor(processor_.load());
    bool notify = false;
    {
        KT_LockGuard guard(l_queue_);
        if (closing_) {
            delete msg;
            return;
        }
        try {
            // The event is set only after the push succeeded and under the queue lock, so a waiter
            // is not woken for a message that was lost.
            queue_.push_back(msg);
            queued_ev_.set();
        } catch (const std::bad_alloc&) {
            // Lost; not logged, since the program log's informer target sends from inside it.
            delete msg;
            return;
        }
        // The decision needs the queue lock, but the call waits until it is released, so a
        // notifier may itself call pop or queued.
        notify = check_inform();
    }
    if (notify) send_ntf();
}

// Merges a burst into one notification: of three sends in a row, the first sets informed_ and
// returns true, the other two find it set and return false.
bool KT_Informer::check_inform() {
    if (!autontf_.load() || informed_ || queue_.empty()) return false;
    informed_ = true;
    return true;
}

void KT_Informer::send_ntf() {
    KT_LockGuard guard(l_notify_);
    void* const target = target_.load();
    const unsigned msg = _ntf_msg.load();
    const Notifier notify = _notifier.load();
    if (target && msg != 0 && notify) notify(target, msg);
}

void KT_Informer::set_target(void* target) {
    KT_LockGuard guard(l_notify_);
    target_.store(target);
}

void KT_Informer::set_autontf(bool on) {
    {
        KT_LockGuard guard(l_queue_);
        autontf_.store(on);
        informed_ = false;
    }
    if (on) inform();
}

KT_Msg* KT_Informer::pop() {
    KT_LockGuard guard(l_queue_);
    if (queue_.empty()) return nullptr;
    KT_Msg* first = queue_.front();
    queue_.pop_front();
    if (queue_.empty()) queued_ev_.reset();
    return first;
}

// If a fourth message arrives while three are being emptied, its send stays silent because
// informed_ is still set; clearing the flag here and checking the queue again makes up for it.
// Called before the queue is empty, this notifies once more.
void KT_Informer::inform() {
    if (!autontf_) return;
    bool notify = false;
    {
        KT_LockGuard guard(l_queue_);
        informed_ = false;
        notify = check_inform();
    }
    if (notify) send_ntf();
}

unsigned KT_Informer::queued() {
    KT_LockGuard guard(l_queue_);
    return static_cast<unsigned>(queue_.size());
}

KT_ANS KT_Informer::prompt(const KT_String& text, KT_ANS def_ans, KT_ASK kind, void* params) {
    if (!_interactive.load()) {
        // Nothing is trusted unseen: a trust question without a user is a refusal. So is a login
        // question: nobody can type other login data, and the rejected ones would only be
        // rejected again.
        return kind == KT_ASK_TLS_CERT || kind == KT_ASK_SSH_HOST_KEY || kind == KT_ASK_LOGIN
                   ? KT_ANS_NO
                   : def_ans;
    }
    // Loaded once, so the pointer tested is the one called even if another thread replaces the
    // hook.
    const AskHook hook = _ptr_impl_ask.load();
    if (!_ptr_impl_block.load() || !hook) return KT_ANS_NONE;
    return ask(KT_DLG_ASK, text, def_ans, kind, params, 2, hook);
}

void KT_Informer::process_err(unsigned char code, const KT_String& text) {
    const AskHook hook = impl_err_.load();
    if (_ptr_impl_block.load() && hook) {
        (void)ask(KT_DLG_ERR, text, KT_ANS_NONE, static_cast<KT_ASK>(0), nullptr, code, hook);
        return;
    }
    try {
        // Ownership passes to send, which also deletes the message when queueing fails; the catch
        // below covers building the message.
        send(std::make_unique<KT_MsgErrNtf>(code, text).release());
    } catch (const std::bad_alloc&) {
        KT_Stat st(false, KT_STAT_AT);
    }
}

KT_ANS KT_Informer::ask(KT_DLG dlg, const KT_String& text, KT_ANS def_ans, KT_ASK kind,
                        void* params, std::uint8_t prio, AskHook hook) {
    const BlockHook block = _ptr_impl_block.load();
    const bool waited = block && block();
    if (waited) l_ask_.lock();
    // Must come before the hook: an answer given inside the hook call would otherwise be wiped out
    // and the wait would never end.
    ans_event_.reset();
    {
        KT_LockGuard guard(l_dialog_);
        dlg_ = dlg;
        ans_ = KT_ANS_NONE;
        msg_ = text;
        if (dlg == KT_DLG_ASK) {
            def_ans_ = def_ans;
            dlg_ask_ = kind;
            params_ = params;
        } else {
            err_prio_ = prio;
        }
    }
    // Called without the dialog lock, because the hook's side reads the fields and calls set_ans,
    // which both take it.
    hook(this, waited);
    ans_event_.wait(KT_INFINITE);
    KT_ANS answer = KT_ANS_NONE;
    {
        KT_LockGuard guard(l_dialog_);
        answer = ans_;
    }
    // Released only after the answer was copied, since the next waiting worker overwrites ans_.
    if (waited) l_ask_.unlock();
    return answer;
}

void KT_Informer::set_ans(KT_ANS ans) {
    {
        KT_LockGuard guard(l_dialog_);
        // Stored before the event is set, so the woken thread finds this answer and not
        // KT_ANS_NONE.
        ans_ = ans;
    }
    ans_event_.set();
}

template <class T>
T KT_Informer::dialog_field(const T& field) {
    KT_LockGuard guard(l_dialog_);
    // The returned copy is made before the guard unlocks, so a text cannot change halfway through
    // copying.
    return field;
}

KT_String KT_Informer::msg() {
    return dialog_field(msg_);
}

KT_DLG KT_Informer::dlg() {
    return dialog_field(dlg_);
}

KT_ASK KT_Informer::dlg_ask() {
    return dialog_field(dlg_ask_);
}

KT_ANS KT_Informer::def_ans() {
    return dialog_field(def_ans_);
}

std::uint8_t KT_Informer::err_prio() {
    return dialog_field(err_prio_);
}

void* KT_Informer::params() {
    return dialog_field(params_);
}

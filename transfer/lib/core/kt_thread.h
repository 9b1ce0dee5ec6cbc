// KT_Thread: an object whose body (`run`) runs on a thread of the process-wide pool
// KT_ThreadMan. The pool creates operating-system threads through a creation function, the
// library's own (core/kt_host_defaults.h) unless the host installs one with `set_impl`; it keeps
// finished threads parked for reuse (last parked, first reused) until idle for 15000 ms.
//
// Lock order: a thread object's lock before the pool lock.
#pragma once

#include <atomic>

#include "core/kt_event.h"
#include "core/kt_export.h"
#include "core/kt_stoppable.h"
#include "core/kttl_list.h"

class KT_ThreadMan;
class KT_ThreadElem;

class KT_API KT_Thread : public KT_Stoppable {
public:
    // self_delete: the object deletes itself after its body has ended; it must then not be touched
    // after `start` returned true, except by its own body.
    explicit KT_Thread(bool self_delete = false);
    KT_Thread(const KT_Thread&) = delete;
    KT_Thread& operator=(const KT_Thread&) = delete;
    ~KT_Thread() override;

    // Runs the body on a pooled thread unless it is running already (then true, nothing started).
    // False when the pool could not take it (no creation function, or the host failed).
    bool start();
    // Runs the body on the calling thread instead (an object that does not delete itself, and
    // is not running): meanwhile it counts as running, and wait_term on another thread waits for
    // it. False when it was not run or its body failed.
    bool run_here();
    bool running();
    // Waits without limit until the body is not running.
    virtual void wait_term();
    // Waits at most `milliseconds` until the body is not running; true when it is not.
    bool wait_term_for(unsigned milliseconds) { return !term_.wait(milliseconds); }

    static KT_ThreadMan& man();
    // Set whenever a thread object that does not delete itself is started or ends: a hint to owners
    // that some of their thread objects may have ended and can be deleted.
    static bool zombies();

protected:
    // The body; true on success (a false result is only logged).
    virtual bool run() = 0;

private:
    friend class KT_ThreadMan;
    void process();

    KT_Lock lock_;
    KT_Event term_{true, true};  // signalled exactly while the body is not running
    std::atomic<bool> running_{false};
    const bool self_delete_;
};

class KT_API KT_ThreadMan {
public:
    // The host's thread creation: starts a thread that calls proc(arg) once; true when it did.
    using StartFn = bool (*)(unsigned (*proc)(void*), void* arg);

    static constexpr unsigned kIdleTimeoutMs = 15000;

    KT_ThreadMan();
    KT_ThreadMan(const KT_ThreadMan&) = delete;
    KT_ThreadMan& operator=(const KT_ThreadMan&) = delete;
    // Empties the lists; it neither stops nor deletes pooled threads, so `term` comes first.
    virtual ~KT_ThreadMan();

    static void set_impl(StartFn start);
    static StartFn impl();

    // Hands the thread to the most recently parked pooled thread, or creates a new one.
    bool start(KT_Thread* thread);
    // Wakes every pooled thread and returns when all have ended (a busy one finishes its body
    // first, so owners stop their thread objects before they call this).
    void term();

    // How long a parked thread waits for work before it ends (tests shorten it).
    void set_idle_timeout(unsigned milliseconds) { idle_timeout_ms_.store(milliseconds); }
    unsigned idle_timeout() const { return idle_timeout_ms_.load(); }
    // Pooled threads that exist, and those parked now.
    unsigned threads();
    unsigned parked();

private:
    friend class KT_ThreadElem;
    static unsigned thread_proc(void* element);
    void element_ended(KT_ThreadElem* element);

    KT_Lock lock_;
    KT_Event ended_{false, false};
    KTTL::KT_ListPtr<KT_ThreadElem> idle_;
    KTTL::KT_ListPtr<KT_ThreadElem> all_;
    std::atomic<unsigned> idle_timeout_ms_{kIdleTimeoutMs};
    static std::atomic<StartFn> _ptr_start;
};

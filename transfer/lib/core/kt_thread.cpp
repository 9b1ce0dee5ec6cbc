/*
 * Runs the bodies of thread objects on pooled threads that can outlast a single body.
 * KT_Thread::start marks the object as running and passes it to KT_ThreadMan::start, which gives
 * it to a parked element or creates a thread for a new one. That thread loops in thread_proc:
 * process runs the body and signals its end, then the element parks in idle_ until work or a
 * time-out comes. An element is in all_ from before its thread is created until its destructor
 * runs, and term waits for that list to empty.
 */
#include "core/kt_thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include <openssl/err.h>

#include "core/kt_host_defaults.h"
#include "core/kt_ssl_thread.h"
#include "core/kt_stat.h"

// One pooled operating-system thread: its wake-up event, its pool and its current work.
class KT_ThreadElem {
public:
    KT_ThreadElem(KT_ThreadMan* pool, KT_Thread* first) : man(pool), current(first) {}
    KT_ThreadElem(const KT_ThreadElem&) = delete;
    KT_ThreadElem& operator=(const KT_ThreadElem&) = delete;
    virtual ~KT_ThreadElem() { man->element_ended(this); }

    KT_Event wake{false, false};
    KT_ThreadMan* const man;
    KT_Thread* current;  // guarded by the pool lock
};

namespace {

std::atomic<bool> g_zombies{false};

// The pool outlives every pooled thread: threads that are still parked when the process exits
// must find it, so it is built once in static storage and never destroyed.
KT_ThreadMan& pool() {
    alignas(KT_ThreadMan) static unsigned char storage[sizeof(KT_ThreadMan)];
    static KT_ThreadMan* const instance = ::new (storage) KT_ThreadMan();
    return *instance;
}

}  // namespace

std::atomic<KT_ThreadMan::StartFn> KT_ThreadMan::_ptr_start{&kt_start_below_normal};

// ---- KT_Thread -------------------------------------------------------------------------------

KT_Thread::KT_Thread(bool self_delete) : self_delete_(self_delete) {}

KT_Thread::~KT_Thread() = default;

KT_ThreadMan& KT_Thread::man() {
    return pool();
}

bool KT_Thread::zombies() {
    return g_zombies.load();
}

bool KT_Thread::start() {
    const bool self_delete = self_delete_;
    KT_LockGuard guard(lock_);
    if (running_.load()) return true;
    // Both are set before the hand-over because the body may end before man().start returns; set
    // afterwards, they would overwrite that end and leave wait_term waiting.
    running_.store(true);
    term_.reset();
    KT_Stat st(man().start(this), KT_STAT_AT);
    if (!st) {
        running_.store(false);
        term_.set();
    } else if (!self_delete) {
        g_zombies.store(true);
    }
    return st;
}

bool KT_Thread::run_here() {
    {
        KT_LockGuard guard(lock_);
        if (self_delete_ || running_.load()) return false;
        running_.store(true);
        term_.reset();
    }
    // The body runs without the lock, so a start called meanwhile finds running_ set and returns
    // true at once.
    const bool ok = run();
    running_.store(false);
    term_.set();
    g_zombies.store(true);
    return ok;
}

bool KT_Thread::running() {
    // The lock makes a caller wait out a start in progress, so the true that a failing start sets
    // and takes back is not seen.
    KT_LockGuard guard(lock_);
    return running_.load();
}

void KT_Thread::wait_term() {
    term_.wait(KT_INFINITE);
}

void KT_Thread::process() {
    kt_ssl_thr_init();
    KT_Stat st(run(), KT_STAT_AT);
    // The next body on this pooled thread would otherwise find leftovers in OpenSSL's per-thread
    // error queue.
    ERR_clear_error();
    const bool self_delete = self_delete_;
    running_.store(false);
    if (self_delete) {
        // start() may still be releasing this object's lock on the thread that handed it over.
        lock_.lock();
        lock_.unlock();
        term_.set();
        std::unique_ptr<KT_Thread> self(this);
        return;
    }
    // An owner waiting in wait_term may delete the object from here on, so what follows touches
    // only the global flag.
    term_.set();
    g_zombies.store(true);
}

// ---- KT_ThreadMan ----------------------------------------------------------------------------

KT_ThreadMan::KT_ThreadMan() = default;

KT_ThreadMan::~KT_ThreadMan() {
    idle_.clear();
    all_.clear();
}

bool kt_start_below_normal(unsigned (*proc)(void*), void* arg) {
    try {
        std::thread([proc, arg] {
            const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
            // getpriority may validly return -1, so only errno, cleared first, tells a failure
            // from a nice value. Nice 0 becomes 1; 19, the weakest priority, stays 19.
            errno = 0;
            const int nice_now = ::getpriority(PRIO_PROCESS, tid);
            if (errno == 0) (void)::setpriority(PRIO_PROCESS, tid, std::min(19, nice_now + 1));
            proc(arg);
        }).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void KT_ThreadMan::set_impl(StartFn start) {
    _ptr_start.store(start);
}

KT_ThreadMan::StartFn KT_ThreadMan::impl() {
    return _ptr_start.load();
}

bool KT_ThreadMan::start(KT_Thread* thread) {
    const StartFn create = _ptr_start.load();
    KT_Stat st(create != nullptr && thread != nullptr, KT_STAT_AT);
    if (!st) return false;
    std::unique_ptr<KT_ThreadElem> fresh;
    {
        KT_LockGuard guard(lock_);
        const unsigned parked = idle_.entries();
        if (parked > 0) {
            KT_ThreadElem* elem = idle_.at(parked - 1);
            st = idle_.remove_at(parked - 1);
            if (st) {
                // Set under the pool lock: a thread whose wait has just timed out still finds the
                // work when it gets the lock, and runs it instead of ending.
                elem->current = thread;
                elem->wake.set();
                return true;
            }
        }
        try {
            fresh = std::make_unique<KT_ThreadElem>(this, thread);
        } catch (const std::bad_alloc&) {
            st = false;
            return false;
        }
        st = all_.append(fresh.get());
    }
    if (!st) {
        fresh->current = nullptr;
        fresh.reset();
        return false;
    }
    // Ownership passes to thread_proc, which may have deleted the element before create returns.
    // Only after a failure is it taken back, and its destructor then removes it from all_.
    KT_ThreadElem* elem = fresh.release();
    st = create(&KT_ThreadMan::thread_proc, elem);
    if (!st) {
        std::unique_ptr<KT_ThreadElem> failed(elem);
        return false;
    }
    return true;
}

unsigned KT_ThreadMan::thread_proc(void* element) {
    std::unique_ptr<KT_ThreadElem> elem(static_cast<KT_ThreadElem*>(element));
    KT_ThreadMan& man = *elem->man;
    KT_Thread* work = elem->current;  // set before this thread was created
    for (;;) {
        if (work) work->process();
        bool parked = false;
        {
            KT_LockGuard guard(man.lock_);
            // Cleared under the same lock as the parking, so null after the wait means that no
            // start took the element.
            elem->current = nullptr;
            parked = man.idle_.append(elem.get());
        }
        if (!parked) break;
        elem->wake.wait(man.idle_timeout());
        KT_LockGuard guard(man.lock_);
        work = elem->current;
        if (!work) {
            // Timed out or woken by term: leave the pool. (When start() took the element meanwhile,
            // `work` is set and the element is no longer in the idle list.)
            unsigned index = 0;
            if (man.idle_.find(elem.get(), nullptr, &index)) {
                KT_Stat st(man.idle_.remove_at(index), KT_STAT_AT);
            }
            break;
        }
        // Work was handed over: drop a wake-up that arrived after the wait had timed out.
        elem->wake.reset();
    }
    // Comes before elem's destructor reports the end, so term does not return while this cleanup
    // is still to be done.
    kt_ssl_thr_cleanup();
    return 0;
}

void KT_ThreadMan::element_ended(KT_ThreadElem* element) {
    KT_LockGuard guard(lock_);
    unsigned index = 0;
    if (all_.find(element, nullptr, &index)) {
        KT_Stat st(all_.remove_at(index), KT_STAT_AT);
    }
    ended_.set();
}

void KT_ThreadMan::term() {
    for (;;) {
        unsigned count = 0;
        {
            KT_LockGuard guard(lock_);
            count = all_.entries();
            for (unsigned i = 0; i < count; ++i) all_.at(i)->wake.set();
        }
        if (count == 0) return;
        // Waits without the pool lock, which element_ended needs. One signal may stand for several
        // ends, so each round counts all_ again.
        ended_.wait(KT_INFINITE);
    }
}

unsigned KT_ThreadMan::threads() {
    KT_LockGuard guard(lock_);
    return all_.entries();
}

unsigned KT_ThreadMan::parked() {
    KT_LockGuard guard(lock_);
    return idle_.entries();
}

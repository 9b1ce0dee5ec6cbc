// KT_ThreadNet: the common base of network threads (KT_CommBase) and sessions (KT_Session): an
// informer for the connection-log lines, the identifier stamped on them, the IPv6 preference and
// the count of open network operations at the owning file manager.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_log_level.h"
#include "core/kt_sess_records.h"
#include "core/kt_thread.h"

class KT_Informer;

class KT_API KT_ThreadNet : public KT_Thread {
public:
    KT_ThreadNet() : KT_Thread(false) {}

    // Counts an open network operation up or down at the file manager, when there is one.
    virtual void conn_count(bool up) = 0;
    virtual KT_Informer* informer() = 0;
    virtual std::uint32_t id() const = 0;
    virtual bool use_ipv6() = 0;

    // A connection-log line to the informer, when there is one and connection logs are kept.
    void post_log(KT_SESS_LOG kind, const KT_String& text, bool err = false);
    // Whether connection-log lines are kept for the process's windows (on unless a host that
    // never shows them switches it off). A "Keep alive" line is posted either way: it drives the
    // file manager's keep-alive.
    static void set_conn_log(bool on) { conn_log_.store(on, std::memory_order_relaxed); }
    static bool conn_log() { return conn_log_.load(std::memory_order_relaxed); }
    // Whether a protocol line at `level` goes anywhere: to the informer or to the program log.
    // Callers check it before formatting a line.
    bool line_wanted(KT_LOG_LEVEL level);
    // "[<id>] <text>" to the program log.
    void log_line(KT_LOG_LEVEL level, const KT_String& text) const;

private:
    static inline std::atomic<bool> conn_log_{true};
};

// Counts one network operation for the lifetime of the guard.
class KT_ConnCount {
public:
    explicit KT_ConnCount(KT_ThreadNet* thread) : thread_(thread) {
        if (thread_) thread_->conn_count(true);
    }
    ~KT_ConnCount() {
        if (thread_) thread_->conn_count(false);
    }
    KT_ConnCount(const KT_ConnCount&) = delete;
    KT_ConnCount& operator=(const KT_ConnCount&) = delete;

private:
    KT_ThreadNet* thread_;
};

// KT_GrellInfoMan: what the user interface shows of the workers of one pool, one KT_GrellInfo per
// worker (status and detail texts, the control and data sessions' statistics, the login state and
// a log of at most kMaxLog session lines). It is fed only by messages: the worker notifications of
// the workers and the pool, and the session notifications, session log lines and login-state
// messages of the protocol engines. Views register as receivers and are told which worker changed
// and how.
//
// Threads: the model has no lock. Messages reach it on the thread that takes them from the pool's
// informer (the user-interface thread), where the views read it too.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_msg.h"
#include "core/kt_sess_records.h"
#include "core/kt_string.h"

// The login state of a worker's connection.
enum KT_LOGIN_STATUS : std::uint32_t {
    KT_LOGIN_NONE = 0,  // not connected
    KT_LOGIN_CONNECTED = 1,
    KT_LOGIN_LOGGED_IN = 2,
};

// What receivers are told about a worker's record.
enum KT_GRELL_NTF_TYPE : std::uint32_t {
    KT_GRELL_NTF_REMOVED = 0,
    KT_GRELL_NTF_CHANGED = 1,  // texts, sessions or login state; also the replay to a new view
    KT_GRELL_NTF_LOG = 2,      // a log line was added
};

// The colour of the pool's one-line summary.
enum KT_CONN_CLR : std::uint32_t {
    KT_CONN_CLR_NONE = 0,
    KT_CONN_CLR_CONNECTED = 1,
    KT_CONN_CLR_LOGGED_IN = 2,
};

class KT_API KT_GrellInfo {
public:
    static constexpr std::size_t kMaxLog = 2000;

    KT_GrellInfo() = default;
    // A copy takes everything but the log: a new copy starts with an empty log, an assignment
    // keeps the target's.
    KT_GrellInfo(const KT_GrellInfo& other);
    KT_GrellInfo& operator=(const KT_GrellInfo& other);
    virtual ~KT_GrellInfo();

    // Appends the line; the oldest goes first when the log is full.
    bool add_log(const KT_SessLogInfo& line);
    void clear() { log_.clear(); }
    const std::deque<KT_SessLogInfo>& list_log() const { return log_; }

    const KT_SessInfo& ctrl() const { return ctrl_; }
    const KT_SessInfo& data() const { return data_; }
    const KT_String& status() const { return status_; }
    const KT_String& detail() const { return detail_; }
    KT_LOGIN_STATUS login() const { return login_; }

private:
    friend class KT_GrellInfoMan;

    std::deque<KT_SessLogInfo> log_;
    KT_SessInfo ctrl_;
    KT_SessInfo data_;
    KT_String status_{u"Ready"};
    KT_String detail_;
    KT_LOGIN_STATUS login_ = KT_LOGIN_NONE;
};

class KT_API KT_GrellInfoNtfRecv {
public:
    virtual ~KT_GrellInfoNtfRecv() = default;
    virtual void grell_ntf(std::uint32_t id, KT_GRELL_NTF_TYPE kind) = 0;
};

class KT_API KT_GrellInfoMan {
public:
    KT_GrellInfoMan() = default;
    // A copy owns copies of the records (with empty logs) and no receivers.
    KT_GrellInfoMan(const KT_GrellInfoMan& other);
    KT_GrellInfoMan& operator=(const KT_GrellInfoMan&) = delete;
    virtual ~KT_GrellInfoMan();

    // Applies one message. False when a record could not be made, or for the removal of a worker
    // without a record; the pool goes on with the message only when true.
    bool process_ntf(const KT_Msg* msg);

    // Appends the receiver and replays every record to it alone (kind 1, in id order).
    bool reg(KT_GrellInfoNtfRecv* recv);
    bool unreg(KT_GrellInfoNtfRecv* recv);

    KT_GrellInfo* at(std::uint32_t id);
    // Empties the worker's log; receivers are not told (the caller redraws).
    void clear(std::uint32_t id);
    std::size_t entries() const { return map_.size(); }
    const std::map<std::uint32_t, std::unique_ptr<KT_GrellInfo>>& map_info() const { return map_; }

    // Walks the records in id order until `n` were counted: a logged-in worker counts one, any
    // other is appended to `ids` and counts one. The ids are the workers to connect.
    bool min_conn(std::uint32_t n, std::vector<std::uint32_t>& ids) const;
    // The highest login state of all workers and how many are in it: "Logged in [2]".
    void status(KT_String& text, KT_CONN_CLR& colour) const;

protected:
    void inform(std::uint32_t id, KT_GRELL_NTF_TYPE kind, KT_GrellInfoNtfRecv* only = nullptr);
    // The record of the worker, made on first use; null when it could not be made.
    KT_GrellInfo* init(std::uint32_t id);

private:
    bool session(std::uint32_t id, const KT_SessInfo& info);

    std::vector<KT_GrellInfoNtfRecv*> recvs_;
    std::map<std::uint32_t, std::unique_ptr<KT_GrellInfo>> map_;
};

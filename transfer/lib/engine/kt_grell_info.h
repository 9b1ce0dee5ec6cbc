// KT_GrellInfoMan: what the user interface shows of the workers of one pool, one record per worker
// (status and detail text, the control and data sessions' statistics, the login state and the last
// 2000 lines of its connection log). It is fed only by the messages that the pool hands it (worker
// notifications, session notifications and log lines, login states) on the thread that takes the
// pool's messages, which is also the thread of the views that read it; it has no lock.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_msg.h"
#include "core/kt_string.h"
#include "net/kt_sess_records.h"

// Login states of a worker's record (the values of KT_LOGIN_STATUS).
inline constexpr std::uint32_t KT_GRELL_NOT_CONNECTED = 0;
inline constexpr std::uint32_t KT_GRELL_CONNECTED = 1;
inline constexpr std::uint32_t KT_GRELL_LOGGED_IN = 2;

// What receivers are told about a record.
enum KT_GRELL_NTF_TYPE : std::uint32_t {
    KT_GRELL_INFO_REMOVED = 0,
    KT_GRELL_INFO_CHANGED = 1,  // also a replay to a new receiver
    KT_GRELL_INFO_LOG = 2,      // a log line was added
};

// Colour of the connection summary.
enum KT_CONN_CLR : std::uint32_t {
    KT_CONN_CLR_NONE = 0,
    KT_CONN_CLR_CONNECTED = 1,
    KT_CONN_CLR_LOGGED_IN = 2,
};

class KT_API KT_GrellInfo {
public:
    static constexpr std::size_t kMaxLog = 2000;

    // Drops the oldest lines beyond the limit.
    [[nodiscard]] bool add_log(const KT_SessLogInfo& line);
    void clear() { log_.clear(); }
    const std::deque<KT_SessLogInfo>& list_log() const { return log_; }

    KT_SessInfo ctrl;
    KT_SessInfo data;
    KT_String status{u"Ready"};
    KT_String detail;
    std::uint32_t login = KT_GRELL_NOT_CONNECTED;

private:
    std::deque<KT_SessLogInfo> log_;
};

class KT_API KT_GrellInfoNtfRecv {
public:
    virtual ~KT_GrellInfoNtfRecv() = default;
    virtual void grell_ntf(std::uint32_t id, KT_GRELL_NTF_TYPE kind) = 0;
};

class KT_API KT_GrellInfoMan {
public:
    KT_GrellInfoMan() = default;
    KT_GrellInfoMan(const KT_GrellInfoMan&) = delete;
    KT_GrellInfoMan& operator=(const KT_GrellInfoMan&) = delete;
    virtual ~KT_GrellInfoMan();

    // Applies one message; false when a record could not be made or a removed worker had none.
    bool process_ntf(const KT_Msg* msg);
    // Registers a view and replays every record to it alone.
    bool reg(KT_GrellInfoNtfRecv* recv);
    bool unreg(KT_GrellInfoNtfRecv* recv);
    const KT_GrellInfo* at(std::uint32_t id) const;
    // Empties that worker's log without telling the views.
    void clear(std::uint32_t id);
    std::size_t entries() const { return records_.size(); }
    // The workers, among the first n records in id order, that are not logged in.
    bool min_conn(std::uint32_t n, std::vector<std::uint32_t>& ids) const;
    // "Logged in [2]": the highest login state and how many workers have it.
    void status(KT_String& text, KT_CONN_CLR& colour) const;

private:
    void inform(std::uint32_t id, KT_GRELL_NTF_TYPE kind, KT_GrellInfoNtfRecv* only = nullptr);
    KT_GrellInfo* init(std::uint32_t id);
    bool on_sess(const KT_SessInfo& info, KT_GrellInfo& rec);

    std::vector<KT_GrellInfoNtfRecv*> receivers_;
    std::map<std::uint32_t, std::unique_ptr<KT_GrellInfo>> records_;
};

// The two messages of the network sessions: KT_MsgSessNtf (statistics of a session, or with
// identifier 0 the totals of the process) and KT_MsgSessLog (one connection-log line). The
// identifier is that of the network thread the session belongs to.
#pragma once

#include <cstdint>

#include "core/kt_msg.h"
#include "core/kt_sess_records.h"

class KT_MsgSessNtf : public KT_MsgOf<KT_MSG_SESS_NTF> {
public:
    KT_MsgSessNtf(std::uint32_t id, const KT_SessInfo& info) : id_(id), info_(info) {}
    std::uint32_t id() const { return id_; }
    const KT_SessInfo& info() const { return info_; }

private:
    std::uint32_t id_;
    KT_SessInfo info_;
};

class KT_MsgSessLog : public KT_MsgOf<KT_MSG_SESS_LOG> {
public:
    KT_MsgSessLog(std::uint32_t id, const KT_SessLogInfo& log) : id_(id), log_(log) {}
    std::uint32_t id() const { return id_; }
    const KT_SessLogInfo& log() const { return log_; }

private:
    std::uint32_t id_;
    KT_SessLogInfo log_;
};

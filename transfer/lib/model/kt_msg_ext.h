// The messages that carry the records of the requests (request information, request log
// entries, transfer parameters and file sets), and through "core/kt_sess_msg.h" those of the
// network sessions. The request records and enumerations are defined in
// "model/kt_req_records.h"; every operation here is inline, so only the code that includes
// this header needs them.
#pragma once

#include <cstdint>
#include <memory>

#include "core/kt_msg.h"
#include "core/kt_sess_msg.h"
#include "model/kt_req_records.h"

class KT_MsgReqNtf : public KT_MsgOf<KT_MSG_REQ_NTF> {
public:
    // `info` starts empty; the sender fills it before sending.
    KT_MsgReqNtf(KT_REQ_NTF ntf, std::uint32_t id) : id_(id), ntf_(ntf) {}
    std::uint32_t id() const { return id_; }
    KT_REQ_NTF ntf() const { return ntf_; }
    const KT_FileReqInfo& info() const { return info_; }
    KT_FileReqInfo& info() { return info_; }

private:
    std::uint32_t id_;
    KT_REQ_NTF ntf_;
    KT_FileReqInfo info_;
};

class KT_MsgReqLog : public KT_MsgOf<KT_MSG_REQ_LOG> {
public:
    KT_MsgReqLog(const KT_String& log_this, const KT_String& log_parent, std::uint32_t srt_parent,
                 std::uint32_t id_log_query)
        : srt_parent_(srt_parent),
          id_log_query_(id_log_query),
          log_this_(log_this),
          log_parent_(log_parent) {}
    std::uint32_t srt_parent() const { return srt_parent_; }
    std::uint32_t id_log_query() const { return id_log_query_; }
    const KT_FileReqLog& log() const { return log_; }
    KT_FileReqLog& log() { return log_; }
    const KT_String& log_this() const { return log_this_; }
    const KT_String& log_parent() const { return log_parent_; }

private:
    std::uint32_t srt_parent_;
    std::uint32_t id_log_query_;
    KT_FileReqLog log_;
    KT_String log_this_;
    KT_String log_parent_;
};

// Owns `params` (deleted through its virtual destructor).
class KT_MsgReqParams : public KT_MsgOf<KT_MSG_REQ_PARAMS> {
public:
    KT_MsgReqParams(std::uint32_t id, KT_REQ_STAT status, KT_FileReqTransParams* params,
                    std::uint32_t usr_data, const KT_FileManId& id_src,
                    const KT_TransFileSet& set_src, const KT_FileManId& id_dst,
                    const KT_TransFileSet& set_dst, KT_FILEOP fileop)
        : id_(id),
          fileop_(fileop),
          status_(status),
          usr_data_(usr_data),
          id_src_(id_src),
          id_dst_(id_dst),
          set_src_(set_src),
          set_dst_(set_dst),
          params_(params) {}
    std::uint32_t id() const { return id_; }
    KT_FILEOP fileop() const { return fileop_; }
    KT_REQ_STAT status() const { return status_; }
    std::uint32_t usr_data() const { return usr_data_; }
    const KT_FileManId& id_src() const { return id_src_; }
    const KT_FileManId& id_dst() const { return id_dst_; }
    KT_TransFileSet& set_src() { return set_src_; }
    KT_TransFileSet& set_dst() { return set_dst_; }
    KT_FileReqTransParams* params() const { return params_.get(); }

private:
    std::uint32_t id_;
    KT_FILEOP fileop_;
    KT_REQ_STAT status_;
    std::uint32_t usr_data_;
    KT_FileManId id_src_;
    KT_FileManId id_dst_;
    KT_TransFileSet set_src_;
    KT_TransFileSet set_dst_;
    std::unique_ptr<KT_FileReqTransParams> params_;
};

// KT_FileReqTransOps: what the tasks and the copy steps ask of a journalled transfer request. A
// transfer request implements it and answers it from KT_FileReq::trans_ops; every other request
// answers null there, and the tasks that act on transfer requests only leave it alone.
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_file_data.h"
#include "core/kt_string.h"
#include "core/kttl_list.h"
#include "requests/kt_req_types.h"

class KT_FileReq;
class KT_FileReqInfo;
class KT_FileReqQueue;
class KT_FileReqTransParams;
class KT_TransFileSet;

class KT_API KT_FileReqTransOps {
public:
    virtual ~KT_FileReqTransOps() = default;

    // Family and history.
    virtual bool is_child() const = 0;
    virtual bool is_hist() const = 0;
    // Moves the request to the history when the history rules say so.
    virtual bool check_hist() = 0;
    virtual bool set_hist(bool on) = 0;

    // Journal.
    virtual void journal_msg(const KT_String& text) = 0;
    // Reports the request's log for a query (with its information record, or none).
    virtual bool get_log(KT_FileReq* req, std::uint32_t query, std::uint8_t flags,
                         KT_PROC_CHECK check, KT_FileReqInfo* info) = 0;
    virtual bool log_cmd(std::uint32_t id, KT_REQ_LOG_CTRL_CMD cmd) = 0;

    // User actions.
    virtual bool req_skip_err() = 0;
    virtual bool req_browse() = 0;
    // Takes the parameter record over.
    virtual bool set_params(KT_FileReqTransParams* params, const KT_TransFileSet& src,
                            const KT_TransFileSet& dst) = 0;
    // A copy of the parameter record (the caller owns it), null when there is none.
    virtual KT_FileReqTransParams* clone_params() const = 0;
    // A new request for the given paths, null when none is made; the caller owns it.
    virtual KT_FileReq* clone(const KTTL::KT_ListVal<KT_String>& paths) = 0;

    // Managers.
    virtual bool ds_involved(const KT_DsId& ds) const = 0;
    virtual bool man_involved(const KT_FileManId& man) const = 0;
    // The queues acting as source and destination in the current phase.
    virtual KT_FileReqQueue* man_src() const = 0;
    virtual KT_FileReqQueue* man_dst() const = 0;
};

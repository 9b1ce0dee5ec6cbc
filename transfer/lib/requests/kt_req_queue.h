// KT_FileReqQueue: what a request asks of the queue that holds it. The request queue
// (KT_FileReqMan) implements it; requests see their queue only through it, so the request base
// and the queue do not include each other.
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_path.h"
#include "core/kt_time.h"
#include "model/kt_fman_opts.h"
#include "model/kt_req_types.h"

class KT_FileReq;
class KT_FileReqObs;
class KT_Informer;
class KT_Stoppable;

class KT_API KT_FileReqQueue {
public:
    virtual ~KT_FileReqQueue() = default;

    // Takes the request over in every case (also when it answers false).
    virtual bool add(KT_FileReq* req, KT_Stoppable* parent, KT_FileReqObs* obs, KT_REQ_STAT status,
                     std::uint32_t* id_out) = 0;
    // Where the requests of this queue send their notifications.
    virtual KT_Informer& informer() = 0;
    // Whether anybody lists the requests of this queue: when not, they send no request
    // notifications (added, changed, ended). Asked once, when a request is bound to the queue.
    virtual bool lists_reqs() const { return true; }
    virtual KT_FileReqManOpts opts() const = 0;
    // How many times one entry of a transfer request in this queue is tried again after it
    // failed (KT_FileReq::entry_retries); 0: no count of its own.
    virtual std::uint32_t entry_retries() const { return 0; }
    // Whether a processed request may be removed automatically (`status`: the status to judge
    // by, null for the request's own).
    virtual bool auto_rm(KT_FileReq* req, KT_REQ_STAT* status, bool at_start) = 0;
    // Brings the registration of the request up to date after a status change and wakes the
    // queue thread. Called with the request's status lock held.
    virtual void update_reg(KT_FileReq* req) = 0;
    // Makes the queue thread look at its requests again.
    virtual void wake() = 0;
    // Names compare case-sensitively.
    virtual bool case_sens() const = 0;
    // The current time by the queue's clock.
    virtual KT_Time now() const = 0;
    // Set while a get-current-directory request runs; kept when it completes.
    virtual void set_cur_dir(bool known) = 0;
    // Workers the queue keeps reserved.
    virtual std::uint32_t ngrells_rsrv() = 0;
    // The kinds of transfer requests that resume by themselves at the next start (the transfer
    // manager's RESUME option); none for any other queue.
    virtual std::uint16_t resume_kinds() const { return 0; }
    // Whether a request that ended with its status goes to the history by itself (the transfer
    // manager's AUTO_HIST option); never in any other queue.
    virtual bool auto_hist(KT_FileReq* /*req*/) const { return false; }
    // Whether a request moved to the history lets its child requests go (the transfer manager's
    // HISTORY_TRUNC option); never in any other queue.
    virtual bool hist_trunc() const { return false; }
    // Whether the user refused the server of this queue's connections (its key, certificate or
    // login): every later connection would be refused too, so failed work is not tried again.
    virtual bool refused() { return false; }
    // Whether the server of this queue's connections could not be reached: a request of the
    // queue ended for want of a connection after its own retries, and no connection has been made
    // since. Work that failed meanwhile is not tried again by the requests waiting for it.
    virtual bool unreachable() const { return false; }
    virtual void set_unreachable(bool /*on*/) {}
};

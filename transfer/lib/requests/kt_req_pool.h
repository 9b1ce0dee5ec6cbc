// KT_FileReqPool: the workers that a request queue hands its requests to. A file manager's pool
// of connection workers and the transfer manager's pool of transfer workers implement it; the
// queue only asks it to take one request at a time.
#pragma once

#include "core/kt_export.h"

class KT_FileReq;

// The pool's answer to one request.
enum class KT_PoolAnswer {
    assigned,  // a worker took it and set it running (it may even have ended already)
    busy,      // every worker that could run it is busy now; the queue tries again later
    unserved,  // no worker of this pool can ever run it; the queue cancels it
    failed,    // the hand-over failed and the pool ended the request; the pass fails
};

class KT_API KT_FileReqPool {
public:
    virtual ~KT_FileReqPool() = default;
    // Called on the queue thread for a queued or due restarting request. Before a worker starts
    // it, the pool calls the request's req_prestart.
    virtual KT_PoolAnswer assign(KT_FileReq* req) = 0;
};

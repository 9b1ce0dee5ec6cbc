// KT_GrellTransOps: the operations of the transfer worker beyond the copy, by request type. The
// worker (KT_GrellTrans::exec_req) does what every transfer request needs (status in the journal,
// the start and end messages, the result file) and hands the work itself to the operation
// registered for the request's type; a request type without one ends with an error. A request
// kind registers its operation once:
//
//     KT_GrellTransOps::singleton().add(KT_REQ_TYPE_TRANS_RM, &proc_rm);
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>

#include "core/kt_export.h"
#include "model/kt_req_types.h"
#include "requests/kt_file_req.h"
#include "requests/kt_file_req_man.h"

// What the worker tells an operation about the run.
struct KT_TransOpRun {
    // The most child requests started at once (0: no limit).
    unsigned ntmpfiles = 0;
    // The request runs for the first time (its journal held no message before it started).
    bool first = false;
    // Pops the unprocessed children of a request from its queue and runs each on this worker,
    // one after the other; false when one failed.
    std::function<bool(KT_FileReq&)> run_children;
};

// Works the request off on the worker's thread; false for a failure of the operation itself
// (the request's executed flag tells whether the work succeeded).
using KT_TransOpFn = bool (*)(const KT_TransOpRun& run, KT_FileReq& req);

class KT_API KT_GrellTransOps {
public:
    static KT_GrellTransOps& singleton();

    // False for a type outside the transfer requests or when the type has one already.
    bool add(KT_REQ_TYPE type, KT_TransOpFn fn);
    // The operation of the type; null when none is registered.
    KT_TransOpFn find(KT_REQ_TYPE type) const;

private:
    static constexpr unsigned kFirst = KT_REQ_TYPE_TRANS_CP;
    static constexpr unsigned kLast = KT_REQ_TYPE_TRANS_WATCH;

    mutable std::mutex lock_;
    std::array<KT_TransOpFn, kLast - kFirst + 1> ops_{};
};

// The request of an operation's kind with its file manager, the manager's path rules written into
// its journal on its first run unless `Describe` is off; null when it is of another kind, has no
// file manager (its error says so) or the journal could not be written.
template <class Req, bool Describe = true>
Req* kt_trans_op_begin([[maybe_unused]] const KT_TransOpRun& run, KT_FileReq& base) {
    auto* req = dynamic_cast<Req*>(&base);
    if (!req) return nullptr;
    KT_FileReqMan* man = req->man();
    if (!man) {
        req->eh().set_err(2, u"The request has no file manager.");
        return nullptr;
    }
    if constexpr (Describe) {
        if (run.first && !req->log().add_info(man->man_path())) return nullptr;
    }
    return req;
}

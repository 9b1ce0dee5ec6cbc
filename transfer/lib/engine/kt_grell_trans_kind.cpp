/*
 * Small stateless checks that classify a copy request from its log, parameters and file managers,
 * plus a helper that puts one entry's skip question through a short-lived walk.
 */
#include "engine/kt_grell_trans_kind.h"

#include "engine/kt_file_man_of.h"
#include "engine/kt_grell_walk.h"
#include "model/kt_protocol.h"
#include "requests/kt_file_req_trans_cp.h"

namespace kt_trans_cp {

bool is_compare(KT_FileReqTransCp& req) {
    return req.log().fileop() == KT_FILEOP_COMPARE;
}

bool moves_data(KT_FileReqTransCp& req) {
    return req.log().copy(req.log().params().filter().ff_set_cont());
}

bool is_local(const KT_FileReqMan* man) {
    return man && man->can(KT_PROTO_CAP_LOCAL);
}

bool is_direct(KT_FileReqTransCp& req) {
    // A manager that is null or has no KT_FileManCaps casts to null, which makes the answer false
    // before either type is read.
    auto* src = dynamic_cast<KT_FileManCaps*>(req.man_src());
    auto* dst = dynamic_cast<KT_FileManCaps*>(req.man_dst());
    return src && dst && src->type() == dst->type() &&
           KT_Protocols::can_man(src->type(), KT_PROTO_CAP_SERVER_COPY) &&
           req.log().params().dtrans() && req.log().fileop() == KT_FILEOP_NONE;
}

bool user_skips(KT_FileReqTransCp& req, const KT_PathDef& path, const KT_FileData& entry,
                bool& yes) {
    // The walk lives for this call only and is bound to the source manager, with the request's own
    // log and filter.
    KT_TransWalk walk(req, *req.man_src(), req.log(), req.log().params().filter(), 0);
    return walk.user_skip(path, entry, yes);
}

}  // namespace kt_trans_cp

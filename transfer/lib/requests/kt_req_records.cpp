#include "requests/kt_req_records.h"

KT_FileReqTransParams::~KT_FileReqTransParams() = default;

std::unique_ptr<KT_FileReqTransParams> KT_FileReqTransParams::clone() const {
    return std::make_unique<KT_FileReqTransParams>(*this);
}

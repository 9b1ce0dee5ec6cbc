#include "requests/kt_req_records.h"

KT_FileReqTransParams::~KT_FileReqTransParams() = default;

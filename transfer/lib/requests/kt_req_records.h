// The records of the request layer that messages carry (KT_FileReqInfo in a file of its own, the
// enumerations in kt_req_types.h). KT_FileReqInfo, KT_FileReqLog and KT_TransFileSet
// (kt_trans_file_set.h) are snapshots: a message starts with an empty one that its sender fills
// before sending, and copies it by value. A transfer request's parameter record is owned through
// KT_FileReqTransParams (kt_trans_log_params.h) and deleted through its virtual destructor.
#pragma once

#include <cstdint>
#include <memory>

#include "core/kt_export.h"
#include "core/kt_string.h"
#include "requests/kt_file_req_info.h"
#include "requests/kt_req_types.h"
#include "requests/kt_trans_file_set.h"
#include "requests/kt_trans_log_params.h"

// A request's log entries.
struct KT_API KT_FileReqLog {
    KT_String text;
};

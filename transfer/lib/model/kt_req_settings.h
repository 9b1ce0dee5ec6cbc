// Process-wide settings of the requests that the transfer options save: the highlight count of
// changed requests (a request-information record sets its highlight counter to twice this count
// when it is added or gains errors; KT_FileReqInfo::add_init_cnt).
#pragma once

#include "core/kt_export.h"

KT_API unsigned kt_req_add_init_cnt();
KT_API void kt_req_set_add_init_cnt(unsigned count);

// Requests as a host's windows show and build them, all of them plain records of the core: the
// request enumerations (`core/kt_req_types.h`), the parameter records of each kind
// (`core/kt_req_params.h`), the file sets (`core/kt_trans_file_set.h`), the request information
// (`core/kt_file_req_info.h`) with the model a request list reads (`core/kt_file_req_info_man.h`),
// the request log and the messages that carry the records to the host (`core/kt_req_records.h`,
// `core/kt_msg_ext.h`) and the automation result file (`core/kt_result_file.h`); a host may
// include them directly. It reaches the requests themselves through the functions of `KT_Tvx`:
// the parameter records prefilled from the data sources, the requests, their tasks and the log a
// Request Info window follows. Part of the facade, the library's public surface: a host never
// includes `requests/`.
#pragma once

#include "core/kt_file_req_info.h"
#include "core/kt_file_req_info_man.h"
#include "core/kt_msg_ext.h"
#include "core/kt_req_params.h"
#include "core/kt_req_records.h"
#include "core/kt_req_types.h"
#include "core/kt_result_file.h"
#include "core/kt_trans_file_set.h"
#include "core/kt_trans_log_params.h"

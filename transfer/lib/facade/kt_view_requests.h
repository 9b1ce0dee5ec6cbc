// Requests as a host's windows build them: the data source's defaults for the parameter records
// (`KT_DsParams`); a host reaches the requests themselves, their tasks and the log a Request Info
// window follows through the functions of `KT_Tvx`. Part of the facade, the library's public
// surface: a host includes this header, never `requests/` itself. The plain records live in the
// core, which a host includes directly when it needs nothing more: the request enumerations
// (`core/kt_req_types.h`), the parameter records of each kind (`core/kt_req_params.h`), the file
// sets (`core/kt_trans_file_set.h`), the request information (`core/kt_file_req_info.h`) with the
// model a request list reads (`core/kt_file_req_info_man.h`), the request log and the messages
// that carry the records to the host (`core/kt_req_records.h`, `core/kt_msg_ext.h`) and the
// automation result file (`core/kt_result_file.h`).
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
#include "requests/kt_ds_params.h"

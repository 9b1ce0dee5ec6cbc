// Requests as a host's windows show and build them: the request types and their status
// (`KT_FileReq`), the parameter records of each kind with the data source's defaults
// (`KT_DsParams`), tasks and file sets, the request information and its model for a request
// list (`KT_FileReqInfoMan`), the request records and the messages that carry them to the host
// (`kt_msg_ext.h`), a request's journal parameters and the journal a Request Info window
// follows (`KT_TransLogTrans`), and the automation result file. Part of the facade, the
// library's public surface: a host includes this header, never `requests/` itself.
#pragma once

#include "requests/kt_ds_params.h"
#include "requests/kt_file_req.h"
#include "requests/kt_file_req_info.h"
#include "requests/kt_file_req_info_man.h"
#include "requests/kt_msg_ext.h"
#include "requests/kt_req_params.h"
#include "requests/kt_req_records.h"
#include "requests/kt_req_tasks.h"
#include "requests/kt_req_types.h"
#include "requests/kt_result_file.h"
#include "requests/kt_trans_file_set.h"
#include "requests/kt_trans_log_params.h"
#include "requests/kt_trans_log_trans.h"

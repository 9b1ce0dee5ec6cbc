// Requests as a host's windows show and build them, all of them plain records of model/: the
// request enumerations (`model/kt_req_types.h`), the parameter records of each kind
// (`model/kt_req_params.h`), the file sets (`model/kt_trans_file_set.h`), the request
// information (`model/kt_file_req_info.h`) with the model a request list reads
// (`model/kt_file_req_info_man.h`), the request log and the messages that carry the records to
// the host (`model/kt_req_records.h`, `model/kt_msg_ext.h`) and the automation result file
// (`model/kt_result_file.h`); a host may include them directly. It reaches the requests
// themselves through the functions of `KT_Tvx`: the parameter records prefilled from the data
// sources, the requests, their tasks and the log a Request Info window follows. Part of the
// facade, the library's public surface: a host never includes `requests/`.
#pragma once

#include "model/kt_file_req_info.h"
#include "model/kt_file_req_info_man.h"
#include "model/kt_msg_ext.h"
#include "model/kt_req_params.h"
#include "model/kt_req_records.h"
#include "model/kt_req_types.h"
#include "model/kt_result_file.h"
#include "model/kt_trans_file_set.h"
#include "model/kt_trans_log_params.h"

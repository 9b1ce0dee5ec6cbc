#include "requests/kt_req_records.h"

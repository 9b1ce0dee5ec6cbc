// The sessions' messages as a host's windows read them: the session statistics and
// connection-log lines (`KT_MsgSessNtf`, `KT_MsgSessLog`), records of core, which `KT_TvxEvents`
// hands to its handlers. The request messages with the records they carry (`KT_MsgReqNtf`,
// `KT_MsgReqLog`, `KT_MsgReqParams`) come with `facade/kt_view_requests.h`. Part of the facade,
// the library's public surface.
#pragma once

#include "core/kt_sess_msg.h"

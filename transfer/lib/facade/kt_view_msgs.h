// The library's messages beyond core's notes as a host's windows read them: the session
// statistics and connection-log lines (`KT_MsgSessNtf`, `KT_MsgSessLog`) and the request
// messages with the records they carry (`KT_MsgReqNtf`, `KT_MsgReqLog`, `KT_MsgReqParams`),
// which `KT_TvxEvents` hands to its handlers. Part of the facade, the library's public surface: a
// host includes this header, never `net/` or `requests/` itself.
#pragma once

#include "net/kt_sess_msg.h"
#include "requests/kt_msg_ext.h"

// KT_HttpManOpts: the options of the HTTP protocol on top of the session options.
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "http/kt_http_ver.h"
#include "net/kt_session.h"

class KT_API KT_HttpManOpts : public KT_SessOpts {
public:
    KT_HttpVer version{1, 1};
    // Seconds to wait for the response header once the request is sent.
    std::uint32_t tmout_header_resp = 120;
    bool auto_mkdir = true;
    bool persistent = true;
    // Content-Length is only an estimate (the size is not checked against it).
    bool sz_unreliable = false;
    bool cookies = true;
    std::uint32_t list_method = 1;
    // Basic credentials may go over plain HTTP (they are readable on the way).
    bool basic_plain = false;
    // NTLMv1 responses instead of NTLMv2, for servers that know nothing better.
    bool ntlm_v1 = false;
};

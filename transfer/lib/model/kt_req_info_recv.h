// KT_FileReqInfoNtfRecv: a view of the requests (a request list of the client), which the
// request list's model (`KT_FileReqInfoMan`) tells of each change once it is registered there.
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "model/kt_req_types.h"

class KT_API KT_FileReqInfoNtfRecv {
public:
    virtual ~KT_FileReqInfoNtfRecv() = default;
    // The whole list must be drawn again.
    virtual void refresh() = 0;
    // Request `id` was added (0), changed (1), left the view (2), had a highlight tick (4) or
    // its highlight ended (5).
    virtual void req_ntf(std::uint32_t id, KT_REQ_NTF ntf) = 0;
};

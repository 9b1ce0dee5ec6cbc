// The records of the request layer that messages carry (KT_FileReqInfo in a file of its own, the
// enumerations in kt_req_types.h). KT_FileReqInfo, KT_FileReqLog and KT_TransFileSet are snapshots:
// a message starts with an empty one that its sender fills before sending, and copies it by value.
// A transfer request's parameter record is owned through KT_FileReqTransParams and deleted through
// its virtual destructor.
#pragma once

#include <cstdint>
#include <memory>

#include "core/kt_export.h"
#include "core/kt_string.h"
#include "requests/kt_file_req_info.h"
#include "requests/kt_req_types.h"

// A request's log entries.
struct KT_API KT_FileReqLog {
    KT_String text;
};

// The source or destination file set of a transfer request.
struct KT_API KT_TransFileSet {
    KT_String folder;
};

// The parameter record of a transfer request; each kind of transfer request derives its own.
class KT_API KT_FileReqTransParams {
public:
    KT_FileReqTransParams() = default;
    KT_FileReqTransParams(const KT_FileReqTransParams&) = default;
    KT_FileReqTransParams& operator=(const KT_FileReqTransParams&) = default;
    virtual ~KT_FileReqTransParams();
    // A copy of the most derived kind.
    virtual std::unique_ptr<KT_FileReqTransParams> clone() const;
};

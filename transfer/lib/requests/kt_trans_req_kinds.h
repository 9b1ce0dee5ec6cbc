// KT_TransReqKinds: how the transfer manager rebuilds the transfer requests that an earlier run
// left behind as journal files. Each request kind registers one factory under its journal type
// byte (KT_LOG_TYPE 2 to 8); at start the manager reads a journal's header, looks its type up
// here and lets the factory build the request from the file name. A journal whose type has no
// factory rebuilds nothing. A new request kind is therefore one registration:
//
//     KT_TransReqKinds::singleton().add(KT_LOG_TRANS_CP, &make_copy_req);
//
// A rebuilt request answers KT_FileReq::trans_ops() with its journal, its family and the binding
// to its file managers (kt_req_trans_ops.h).
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "core/kt_export.h"
#include "core/kt_file_data.h"
#include "core/kt_string.h"

class KT_FileReq;
class KT_FileReqMan;

// The running file managers that restored transfer requests bind to (the library's top object
// answers it).
class KT_API KT_TransManLookup {
public:
    virtual ~KT_TransManLookup() = default;
    // The queue of the file manager with that identity; null when none runs.
    virtual KT_FileReqMan* get_man(const KT_FileManId& id) = 0;
};

// Builds the request of one journal type from its journal file (reading nothing of the journal's
// body yet); null when it cannot be made. The caller owns the request.
using KT_TransReqFactory = KT_FileReq* (*)(const KT_String& file_name);

class KT_API KT_TransReqKinds {
public:
    // The process-wide registry that the transfer manager uses unless it is given another.
    static KT_TransReqKinds& singleton();

    // Registers the factory of a request journal type (2 to 8); false for another type or when
    // the type has one already.
    bool add(std::uint8_t log_type, KT_TransReqFactory factory);
    bool remove(std::uint8_t log_type);
    // The factory of the type; null when none is registered.
    KT_TransReqFactory find(std::uint8_t log_type) const;
    // Whether the type byte names a request journal (2 to 8).
    static bool req_type(std::uint8_t log_type);

private:
    mutable std::mutex lock_;
    std::array<KT_TransReqFactory, 256> factories_{};
};

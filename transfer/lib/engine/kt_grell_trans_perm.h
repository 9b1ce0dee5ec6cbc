// The transfer worker's operation for set permissions, also WebDAV lock and unlock
// (KT_FileReqTransSetPerm).
//
// It walks its folders with KT_TransWalk (engine/kt_grell_walk.h): the chosen entries and
// everything below the chosen folders get their bits changed (a folder after its contents unless
// the parameters say otherwise; the contents of each folder are a child request's, as for a
// delete), a lock, or their locks released. A symbolic link is neither changed nor followed, since
// the change would reach what it points to. Every entry gets a file-operation record (operation
// 4) and every lock taken or released a lock record.
#pragma once

#include "core/kt_export.h"

class KT_API KT_GrellTransPerm {
public:
    // Registers the operation with the transfer worker (KT_GrellTransOps); once is enough.
    static void register_ops();
};

// The transfer worker's operation for a crawl of a web site (KT_FileReqTransCrawl).
//
// It visits the pages recorded as found (the start pages first), each through one page request
// on the HTTP workers, records the links to pages of the same server, and goes on while pages are
// pending and the filter is recursive. At most the journal's page cap of pages is recorded. At the
// end it can write the site map of the visited pages.
#pragma once

#include "core/kt_export.h"

class KT_API KT_GrellTransCrawl {
public:
    // Registers the operation with the transfer worker (KT_GrellTransOps); once is enough.
    static void register_ops();
};

// KT_DsManReqSettings: what a running file manager hands to the requests started on it (the
// filter of its directory tree, multi-part downloads, the transfer mode). The file-manager pool
// fills it (`KT_DsPool::man_req_settings`), the requests' parameter records take it (`inherit`).
#pragma once

#include <cstdint>

#include "core/kt_file_filter.h"

struct KT_DsManReqSettings {
    bool tree_filter_on = false;   // its directory tree filters the listings
    bool filter_for_reqs = false;  // and the user chose that filter for every request
    KT_FileFilter filter;          // the tree's filter
    bool mfrag = true;             // multi-part downloads
    std::uint8_t tmode = 0;        // transfer mode: 2 ASCII, 3 binary, other values automatic
};

// KT_LOCK_TYPE: the WebDAV lock kinds, shared by the HTTP options and the request records.
#pragma once

#include <cstdint>

enum KT_LOCK_TYPE : std::int32_t {
    KT_LOCK_EXCLUSIVE = 0,
    KT_LOCK_SHARED = 1,
};

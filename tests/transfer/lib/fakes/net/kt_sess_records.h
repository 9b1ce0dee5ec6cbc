// Test stand-ins for the session records the core's messages carry (session statistics and log
// lines), copied by value. The network layer's own header replaces this one.
#pragma once

#include <cstdint>

#include "core/kt_string.h"

struct KT_SessInfo {
    std::int64_t bytes_in = 0;
};

struct KT_SessLogInfo {
    std::uint32_t kind = 0;
    KT_String line;
};

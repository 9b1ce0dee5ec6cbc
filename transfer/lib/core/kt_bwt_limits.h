// The sessions' process-wide bandwidth limits and their daily windows as the transfer manager's
// options read and set them (KT_FileTransManOpts). They are the network layer's (KT_Session,
// net/kt_bandwidth.cpp), which installs its functions here as the library loads. Until then, and
// in a program without sessions, there are none: the speeds read 0, the windows read empty, and
// setting them changes nothing.
#pragma once

#include "core/kt_export.h"
#include "core/kt_string.h"

struct KT_BwtLimits {
    // Bytes per second; 0.0001 or less is no limit.
    double (*speed_in)();
    void (*set_speed_in)(double bytes_per_second);
    double (*speed_out)();
    void (*set_speed_out)(double bytes_per_second);
    // Comma-separated windows "h:m-h:m"; false at the first item that does not scan.
    KT_String (*tm)();
    bool (*set_tm)(const KT_String& text);
};

// Installs the limits (null: none again); `limits` outlives every later use.
KT_API void kt_set_bwt_limits(const KT_BwtLimits* limits);
// The installed limits, or the empty ones.
KT_API const KT_BwtLimits& kt_bwt_limits();

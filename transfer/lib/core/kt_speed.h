// KT_TransSpeedMan: the rate of one stream of bytes over a sliding window of about sixteen
// seconds (sixteen buckets of about one second), and how many bytes a rate limit allows now.
// No lock: a meter is used by one thread, or under its owner's lock.
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_string.h"
#include "core/kt_time.h"

class KT_API KT_TransSpeedMan {
public:
    static constexpr unsigned kBuckets = 16;

    KT_TransSpeedMan();
    void reset();
    // Counts transferred bytes.
    KT_TransSpeedMan& operator+=(std::int64_t bytes);
    // Bytes per second over the window; -1 when asked again within `min_interval_ms`.
    double speed(std::int64_t min_interval_ms);
    // Bytes that may be transferred now under `limit` bytes per second (0: wait and ask again).
    std::int64_t can_trans(double limit);

    // A byte count ("1024 byte(s)", "1.00 Kb") or, as_rate, a rate ("5.00 Mb/s") in binary units.
    static KT_String conv_b(double value, bool as_rate, bool compact);

private:
    struct Bucket {
        std::int64_t start = 0;  // ms since the origin
        std::int64_t bytes = 0;
    };
    std::int64_t elapsed_ms() const;

    KT_TimeInt origin_;
    std::int64_t sum_ = 0;
    unsigned count_ = 1;
    std::int64_t last_speed_ = 0;
    Bucket buckets_[kBuckets];
};

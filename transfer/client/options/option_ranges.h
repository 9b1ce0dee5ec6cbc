// The ranges of the options sheet's numeric fields, checked when a page is left and on OK (the
// bandwidth limits share the one range of every bandwidth field).
#pragma once

#include "transfer/client/dsprop/ds_prop_rules.h"

namespace tarvex::options {

inline constexpr DsFieldRange kLogDelDaysRange{.min = 0, .max = 999};
inline constexpr DsFieldRange kParallelRequestsRange{.min = 1, .max = 999};
inline constexpr DsFieldRange kRetriesRange{.min = 0, .max = 9999};
inline constexpr DsFieldRange kHistoryDaysRange{.min = 1, .max = 99};
inline constexpr DsFieldRange kHistoryMaxRange{.min = 1, .max = 999};
using tarvex::kBandwidthRange;

}  // namespace tarvex::options

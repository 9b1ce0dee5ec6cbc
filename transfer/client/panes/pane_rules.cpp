/*
 * Plain integer arithmetic that divides a splitter's extent between two panes.
 */
#include "transfer/client/panes/pane_rules.h"

#include <algorithm>
#include <cstdlib>

namespace tarvex {

int AddPaneKeptSize(int cur, int min, int entry_size) {
    int want = entry_size == 0 ? 0 : cur - std::abs(entry_size);
    // Cur 200, min 20 and entry 150 want 50, which is below 60, so 110 is kept. Entry 0 takes this
    // branch too.
    if (want < std::max(min, kMinKeptPane) || want > cur) want = (cur + min) / 2;
    return want;
}

int LoadedPaneSize(int stored, int extent) {
    if (stored > kLoadMargin && stored + kLoadMargin < extent) return stored;
    return extent / 2;
}

int FirstPaneSizeForFixed(int extent, int bars, int fixed_pane, int min) {
    return std::max(extent - bars - fixed_pane, min);
}

}  // namespace tarvex

// The browse windows saved at exit, read back from stored bytes: the records before the first
// damaged one, never more than the bytes can hold; a value read whole writes back to the same
// bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "transfer/client/browse/saved_windows.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    bool complete = false;
    const auto windows = tarvex::ReadSavedWindows(bytes, complete);
    // A record takes at least two empty ids and a layout word.
    if (windows.size() * 40 > bytes.size()) std::abort();
    if (!complete || bytes.size() > tarvex::kSavedWindowsCap) return 0;
    const auto written = tarvex::WriteSavedWindows(windows);
    if (!written) std::abort();
    bool again_complete = false;
    const auto again = tarvex::ReadSavedWindows(*written, again_complete);
    if (!again_complete || again.size() != windows.size()) std::abort();
    for (std::size_t i = 0; i < again.size(); ++i) {
        if (!(again[i].left == windows[i].left) || !(again[i].right == windows[i].right) ||
            again[i].layout != windows[i].layout)
            std::abort();
    }
    return 0;
}

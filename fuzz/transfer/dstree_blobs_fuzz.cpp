// The data-source window's stored values from damaged bytes: the saved tree state and the
// quick-connect history are read whole or refused, never past their caps, and what reads back
// writes again to the same value. The first byte picks the reader (even: tree state, odd: the
// history).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "transfer/client/dstree/quick_conn.h"
#include "transfer/client/dstree/tree_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 1) == 0) {
        const auto state = tarvex::DsTreeState::Decode(bytes);
        if (!state) return 0;
        if (bytes.size() > tarvex::DsTreeState::kMaxBytes) std::abort();
        const auto written = state->Encode();
        if (!written || *written != bytes) std::abort();
        return 0;
    }
    tarvex::QuickConnHistory history;
    if (!history.Load(bytes)) {
        if (!history.items().empty()) std::abort();
        return 0;
    }
    if (history.items().size() > tarvex::QuickConnHistory::kMaxEntries) std::abort();
    const auto written = history.Save();
    if (!written) std::abort();
    tarvex::QuickConnHistory again;
    if (!again.Load(*written) || again.items().size() != history.items().size()) std::abort();
    return 0;
}

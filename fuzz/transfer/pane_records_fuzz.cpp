// The client's pane records and window layout blobs from stored bytes: read whole or refused,
// never past their caps; what reads back writes again to the same records. The first byte picks
// the reader (even: pane records, odd: a layout blob).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "transfer/client/panes/layout_blob.h"
#include "transfer/client/panes/pane_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 1) == 0) {
        const auto records = tarvex::ReadPaneRecords(bytes);
        if (!records) return 0;
        if (bytes.size() > tarvex::kPaneRecordsCap) std::abort();
        std::size_t data_bytes = 0;
        for (const auto& record : *records) {
            if (record.class_name.empty() || record.class_name.size() > tarvex::kMaxPaneClassName)
                std::abort();
            data_bytes += record.data.size();
        }
        if (data_bytes > bytes.size()) std::abort();
        return 0;
    }
    const auto layout = tarvex::ReadLayoutBlob(bytes);
    if (!layout) return 0;
    if (bytes.size() > tarvex::kLayoutBlobCap || layout->frame.speed == 0) std::abort();
    const auto written = tarvex::WriteLayoutBlob(*layout);
    if (!written) std::abort();
    const auto again = tarvex::ReadLayoutBlob(*written);
    if (!again || !(*again == *layout)) std::abort();
    return 0;
}

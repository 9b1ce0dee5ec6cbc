// A window's layout blob: the tag "TVX:2.6" (library string form), the toolbar and status-bar
// bytes, the frame record, then the pane records to the end. Read whole or not at all.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/client/panes/pane_record.h"
#include "transfer/client/shell/frame_settings.h"

namespace tarvex {

// A stored layout longer than this is not read.
inline constexpr std::size_t kLayoutBlobCap = 32768;
inline constexpr std::u16string_view kLayoutTag = u"TVX:2.6";

struct LayoutBlob {
    bool toolbar_visible = true;
    bool status_bar_visible = true;
    FrameRecord frame;
    std::vector<PaneRecord> panes;
    friend bool operator==(const LayoutBlob&, const LayoutBlob&) = default;
};

// nullopt when a field could not be written or the blob would pass kLayoutBlobCap.
[[nodiscard]] std::optional<std::string> WriteLayoutBlob(const LayoutBlob& layout);
// nullopt for a blob over kLayoutBlobCap, another tag, a short field or damaged pane records.
[[nodiscard]] std::optional<LayoutBlob> ReadLayoutBlob(std::string_view bytes);

}  // namespace tarvex

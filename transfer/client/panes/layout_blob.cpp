/*
 * Packs a window layout into bytes and unpacks it again. Both functions go through a KT_Stream in
 * the same field order, so a change to one needs the same change in the other. Reading the fixed
 * fields consumes them, and what is then left in the stream goes to ReadPaneRecords.
 */
#include "transfer/client/panes/layout_blob.h"

#include "core/kt_storage.h"
#include "core/kt_string.h"

namespace tarvex {

std::optional<std::string> WriteLayoutBlob(const LayoutBlob& layout) {
    KT_Stream stream;
    if (!KT_String(kLayoutTag).write_bin(stream)) return std::nullopt;
    if (!stream.write_le(static_cast<std::uint8_t>(layout.toolbar_visible ? 1 : 0)) ||
        !stream.write_le(static_cast<std::uint8_t>(layout.status_bar_visible ? 1 : 0)))
        return std::nullopt;
    if (!WriteFrameRecord(stream, layout.frame)) return std::nullopt;
    for (const PaneRecord& pane : layout.panes)
        if (!WritePaneRecord(stream, pane)) return std::nullopt;
    // A blob of exactly 32768 bytes passes; the reader applies the same limit, so nothing returned
    // here is refused for its length.
    if (stream.length() > kLayoutBlobCap) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(stream.data()), stream.length());
}

std::optional<LayoutBlob> ReadLayoutBlob(std::string_view bytes) {
    if (bytes.size() > kLayoutBlobCap) return std::nullopt;
    KT_Stream stream;
    if (!bytes.empty() && !stream.append(bytes.data(), bytes.size())) return std::nullopt;
    KT_String tag;
    if (!tag.read_bin(stream) || tag.view() != kLayoutTag) return std::nullopt;
    LayoutBlob layout;
    std::uint8_t toolbar = 0;
    std::uint8_t status = 0;
    if (!stream.read_le(toolbar) || !stream.read_le(status)) return std::nullopt;
    layout.toolbar_visible = toolbar != 0;
    layout.status_bar_visible = status != 0;
    if (!ReadFrameRecord(stream, layout.frame)) return std::nullopt;
    // This view borrows the stream's bytes, so the stream must live until ReadPaneRecords has
    // copied them out.
    const std::string_view rest(reinterpret_cast<const char*>(stream.data()), stream.length());
    auto panes = ReadPaneRecords(stream.length() ? rest : std::string_view());
    if (!panes) return std::nullopt;
    layout.panes = std::move(*panes);
    return layout;
}

}  // namespace tarvex

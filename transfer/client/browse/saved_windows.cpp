/*
 * Turns a list of browse windows into a count-prefixed byte string and back; writer and reader
 * must keep the same field order, as the bytes carry no field marks.
 */
#include "transfer/client/browse/saved_windows.h"

#include "core/kt_storage.h"

namespace tarvex {

std::optional<std::string> WriteSavedWindows(const std::vector<SavedBrowseWindow>& windows) {
    KT_Stream stream;
    if (!stream.write_le(static_cast<std::uint32_t>(windows.size()))) return std::nullopt;
    for (const SavedBrowseWindow& window : windows) {
        if (!window.left.write_bin(stream) || !window.right.write_bin(stream) ||
            !stream.write_le(window.layout))
            return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(stream.data()), stream.length());
}

std::vector<SavedBrowseWindow> ReadSavedWindows(std::string_view bytes, bool& complete) {
    complete = true;
    std::vector<SavedBrowseWindow> windows;
    if (bytes.size() > kSavedWindowsCap) return windows;
    KT_Stream stream;
    // From here each early return reports an incomplete value; only a finished loop sets the flag
    // again.
    complete = false;
    if (!bytes.empty() && !stream.append(bytes.data(), bytes.size())) return windows;
    std::uint32_t count = 0;
    if (!stream.read_le(count)) return windows;
    // With a count of 3 but two whole records, those two are returned and `complete` stays false;
    // a half-read window is not pushed.
    for (std::uint32_t i = 0; i < count; ++i) {
        SavedBrowseWindow window;
        if (!window.left.read_bin(stream) || !window.right.read_bin(stream) ||
            !stream.read_le(window.layout))
            return windows;
        windows.push_back(window);
    }
    complete = true;
    return windows;
}

}  // namespace tarvex

/*
 * Converts pane records to and from a flat byte sequence. WritePaneRecord appends one record per
 * call, so the caller sets the order; ReadPaneRecords calls ReadOne until its view is used up.
 * Each stored length is checked against the bytes left before it is used.
 */
#include "transfer/client/panes/pane_record.h"

#include "core/kt_storage.h"
#include "core/kt_string.h"

namespace tarvex {
namespace {

// Reads one record from the front of `rest` and advances it; false when it is damaged.
bool ReadOne(std::string_view& rest, PaneRecord& record) {
    // Builds the value from the last byte down, as the lowest byte is stored first: 2C 01 00 00
    // gives 300.
    auto take_u32 = [&rest](std::uint32_t& value) {
        if (rest.size() < 4) return false;
        value = 0;
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(rest[static_cast<std::size_t>(i)]);
        rest.remove_prefix(4);
        return true;
    };
    std::uint32_t chars = 0;
    if (!take_u32(record.size) || !take_u32(chars)) return false;
    // The name length is bounded before the resize, so a damaged count cannot cause a huge
    // allocation.
    if (chars == 0 || chars > kMaxPaneClassName || rest.size() < std::size_t{chars} * 2)
        return false;
    record.class_name.resize(chars);
    for (std::uint32_t i = 0; i < chars; ++i) {
        const auto lo = static_cast<unsigned char>(rest[2 * i]);
        const auto hi = static_cast<unsigned char>(rest[2 * i + 1]);
        record.class_name[i] = static_cast<char16_t>(lo | (hi << 8));
    }
    rest.remove_prefix(std::size_t{chars} * 2);
    std::uint32_t length = 0;
    if (!take_u32(record.side) || !take_u32(length) || rest.size() < length) return false;
    record.data.assign(rest.substr(0, length));
    rest.remove_prefix(length);
    return true;
}

}  // namespace

bool WritePaneRecord(KT_Storage& storage, const PaneRecord& record) {
    // This limit also keeps the cast of the data length to 32 bits below exact.
    if (record.data.size() > kPaneRecordsCap) return false;
    if (!storage.write_le(record.size)) return false;
    if (!KT_String(std::u16string_view(record.class_name)).write_bin(storage)) return false;
    if (!storage.write_le(record.side)) return false;
    if (!storage.write_le(static_cast<std::uint32_t>(record.data.size()))) return false;
    return record.data.empty() ||
           storage.write(record.data.data(), record.data.size()) == record.data.size();
}

std::optional<std::vector<PaneRecord>> ReadPaneRecords(std::string_view bytes) {
    if (bytes.size() > kPaneRecordsCap) return std::nullopt;
    std::vector<PaneRecord> records;
    // A record takes at least 18 bytes (four 4-byte fields and one character), so each successful
    // pass shortens the view and the loop ends.
    while (!bytes.empty()) {
        PaneRecord record;
        if (!ReadOne(bytes, record)) return std::nullopt;
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace tarvex

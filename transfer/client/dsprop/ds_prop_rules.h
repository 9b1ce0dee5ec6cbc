// The rules shared by the data-source property sheets, without windows: which record a page
// shows, the default record of a node's kind, and the range check of numeric fields.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KT_DsTreeNode;
class KT_FileManOpts;

namespace tarvex {

// The record a page shows and saves into.
enum class DsRecordInView : std::uint8_t { Own, Parent, Default };

// While defaults are loaded, the default record; while the page inherits and the supplying
// group has the record, the group's; otherwise the node's own.
[[nodiscard]] DsRecordInView RecordInView(bool load_defaults, bool inheriting, bool has_parent);
// A page inherits when it has a supplying group and the node's inherit mask has the page's bit.
[[nodiscard]] bool IsInheriting(const KT_DsTreeNode* node, const KT_DsTreeNode* parent_grp,
                                std::uint16_t bit);

// A newly constructed option record of the node's kind (local, FTP, HTTP or SFTP; a group by its
// group kind): the values "Reset to Defaults" shows. Null for a node without options.
[[nodiscard]] std::unique_ptr<KT_FileManOpts> DefaultOptsOf(const KT_DsTreeNode* node);

// The allowed values of a numeric field (both ends included).
struct DsFieldRange {
    std::int64_t min = 0;
    std::int64_t max = 0;
};

// One range for every bandwidth field, in KB/s (0 = no limit).
inline constexpr DsFieldRange kBandwidthRange{.min = 0, .max = 32767};

// The value of a field's text: blanks around it are ignored; nullopt when it is no whole number
// (signs other than a leading "-", letters, an empty text, a value past 64 bits) or lies outside
// the range.
[[nodiscard]] std::optional<std::int64_t> ParseInRange(std::string_view text, DsFieldRange range);
// The message of a refused field, naming its range.
[[nodiscard]] std::string RangeMessage(DsFieldRange range);

}  // namespace tarvex

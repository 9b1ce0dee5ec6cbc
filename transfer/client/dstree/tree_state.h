// The state of the data-source window kept between runs, one record per mode ("DsTreeStateAll",
// "DsTreeStateFavorite" under the UI key): the selected node, the two scroll positions and the
// expanded nodes in depth-first pre-order. Binary form: the selected id (KT_FileManId, an empty
// id for no selection), two 4-byte little-endian signed positions, then one id per expanded node
// to the end of the value. A value that is too large, cut inside a field or not a whole number
// of ids is refused whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/kt_ds_id.h"

namespace tarvex {

struct DsTreeState {
    static constexpr std::size_t kMaxBytes = 32768;
    static constexpr const char* kValueAll = "DsTreeStateAll";
    static constexpr const char* kValueFavorite = "DsTreeStateFavorite";

    KT_FileManId selected;
    std::int32_t vscroll = 0;
    std::int32_t hscroll = 0;
    std::vector<KT_FileManId> expanded;

    // nullopt when a field could not be written or the record would exceed kMaxBytes (the
    // expanded ids that do not fit are left out instead, the record stays readable).
    [[nodiscard]] std::optional<std::string> Encode() const;
    // nullopt for a damaged or oversized value.
    [[nodiscard]] static std::optional<DsTreeState> Decode(std::string_view bytes);
};

}  // namespace tarvex

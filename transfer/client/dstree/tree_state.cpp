/*
 * Turns the window state into one bounded byte string and back. Encode writes the fixed head first
 * and then as many expanded ids as fit; Decode takes the fields in the same order and reads ids
 * until the stream is empty, since the list carries no count.
 */
#include "transfer/client/dstree/tree_state.h"

#include "core/kt_storage.h"

namespace tarvex {

std::optional<std::string> DsTreeState::Encode() const {
    KT_Stream stream;
    if (!selected.write_bin(stream) || !stream.write_le(vscroll) || !stream.write_le(hscroll))
        return std::nullopt;
    if (stream.length() > kMaxBytes) return std::nullopt;
    for (const KT_FileManId& id : expanded) {
        // Each id is written to a stream of its own, so its length is known before the record
        // grows.
        KT_Stream one;
        if (!id.write_bin(one)) return std::nullopt;
        // A record the reader would refuse is never written: ids past the cap are dropped.
        if (stream.length() + one.length() > kMaxBytes) break;
        if (!stream.append(one)) return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(stream.data()), stream.length());
}

std::optional<DsTreeState> DsTreeState::Decode(std::string_view bytes) {
    if (bytes.size() > kMaxBytes) return std::nullopt;
    KT_Stream stream;
    if (!bytes.empty() && !stream.append(bytes.data(), bytes.size())) return std::nullopt;
    DsTreeState state;
    if (!state.selected.read_bin(stream) || !stream.read_le(state.vscroll) ||
        !stream.read_le(state.hscroll))
        return std::nullopt;
    while (!stream.empty()) {
        KT_FileManId id;
        if (!id.read_bin(stream)) return std::nullopt;
        state.expanded.push_back(std::move(id));
    }
    return state;
}

}  // namespace tarvex

// The browse windows' row of each protocol, found by the kind of a side: the class a layout
// stores for the side's frame and the server a desktop file manager reaches its entries on. A
// protocol's side asks its row here instead of switching over the kinds or casting to the
// protocol's classes.
#pragma once

#include <optional>

#include "transfer/client/browse/browse_rules.h"
#include "transfer/client/browse/clip_rules.h"

class KT_FileManParams;

namespace tarvex {

struct BrowseProtocol {
    SideKind side = SideKind::kNone;
    // The side frame's class as layouts store it ("tarvex::CBrowseFtp").
    const char* side_class = nullptr;
    // The server of a side with these parameters as the desktop reaches it; null for a local
    // side, nullopt for parameters of another protocol.
    std::optional<ServerOrigin> (*origin)(const KT_FileManParams& params) = nullptr;
};

// The row of a kind of side; null for none.
[[nodiscard]] const BrowseProtocol* BrowseProtocolOf(SideKind side);

}  // namespace tarvex

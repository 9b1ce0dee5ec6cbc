// The browse windows' row of each protocol, beside the library's (KT_Protocols) and found by it or
// by the kind of a data source's id: the class a layout stores for the side's frame, the pop-up
// menus of its data source and of its connections, how a desktop file manager reaches its server
// (the server of a side's parameters and the desktop's schemes), and the file properties sheet of
// its entries with their permission boxes. A side asks its row here instead of switching over the
// kinds or casting to the protocol's classes.
#pragma once

#include <optional>
#include <span>

#include "core/kt_ds_id.h"
#include "model/kt_ds_node.h"
#include "transfer/client/browse/clip_rules.h"
#include "transfer/client/browse/file_prop_rules.h"

class KT_FileManParams;
struct KT_Protocol;

namespace tarvex {

// A pop-up of the browse window's context menus: its title (by which the side finds it), and the
// command it offers besides those of every protocol's (0: none).
struct BrowseMenu {
    const char* title = nullptr;
    int extra = 0;
};

struct BrowseProtocol {
    // The library's row (KT_Protocols::find).
    KT_DS_NODE_TYPE type = KT_DS_NODE_NONE;
    // The side frame's class as layouts store it ("tarvex::CBrowseFtp").
    const char* side_class = nullptr;
    // The side's data-source pop-up ("FTP", "STD") and its connections' pop-up (no title: none).
    BrowseMenu ds_menu{};
    BrowseMenu conn_menu{};
    // The server of a side with these parameters as the desktop reaches it, without its
    // schemes; null for a local side, nullopt for parameters of another protocol.
    std::optional<ServerOrigin> (*origin)(const KT_FileManParams& params) = nullptr;
    DesktopSchemes desktop{};
    FilePropForm file_prop{};
};

// Every row, in the library's order.
[[nodiscard]] std::span<const BrowseProtocol> BrowseProtocols();
// The row of a protocol; null for none.
[[nodiscard]] const BrowseProtocol* BrowseProtocolOf(const KT_Protocol* protocol);
// The row of a data source's protocol; null for an invalid id or a kind that is no protocol.
[[nodiscard]] const BrowseProtocol* BrowseProtocolOf(const KT_DsId& id);
// The server of a side with these parameters as the desktop reaches it, with its protocol's
// schemes; nullopt for a local side or parameters of no protocol.
[[nodiscard]] std::optional<ServerOrigin> DesktopOriginOf(const KT_FileManParams& params);

}  // namespace tarvex

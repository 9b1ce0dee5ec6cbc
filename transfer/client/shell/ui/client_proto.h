// The client's row of each protocol that the windows below the sheets and the browse windows
// read, beside the library's (KT_Protocols) and found by it: the picture of its data sources,
// groups and managers, and the main window's command that makes a new data source of it. The
// protocol's other rows are its sheets' (dsprop/ui/ds_proto_sheet.h) and its browse windows'
// (browse/ui/browse_proto.h).
#pragma once

#include <span>

#include "model/kt_ds_node.h"
#include "transfer/client/shell/ui/image_store.h"

struct KT_Protocol;

namespace tarvex {

struct ClientProtocol {
    // The library's row (KT_Protocols::find).
    KT_DS_NODE_TYPE type = KT_DS_NODE_NONE;
    // Its picture in the image store's data-source list.
    CImageStore::DsIcon icon = CImageStore::kFolder;
    // The main window's "Data Source > New" command of the protocol: its id (0: a user makes no
    // data source of it), menu text and shortcut (Qt's portable text).
    int new_command = 0;
    const char* new_text = nullptr;
    const char* new_keys = nullptr;
};

// Every row, in the library's order.
[[nodiscard]] std::span<const ClientProtocol> ClientProtocols();
// The row of a protocol; null for none.
[[nodiscard]] const ClientProtocol* ClientProtocolOf(const KT_Protocol* protocol);

// The picture of a file manager of that kind (KT_FILE_MAN_TYPE): its protocol's; -1 for none.
[[nodiscard]] int ManagerIcon(int file_manager_type);
// The pictures of a node of the data-source tree: a data source's protocol's (a favourite's of
// what it refers to, a running instance's own); a folder at the top of the tree its group kind's
// (a protocol's, the root's desktop, the favourites'), any other folder the folder and open
// folder; folder and open folder without a node.
[[nodiscard]] CImageStore::NodeImages NodeIcons(const CImageStore::Node* node);

}  // namespace tarvex

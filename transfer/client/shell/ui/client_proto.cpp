/*
 * Maps protocols, file managers and tree nodes to pictures through one constant table. Each lookup
 * first asks the library for its protocol row and then finds the client row of the same type, so a
 * type missing from either side gives -1. NodeIcons adds the cases that are no protocol:
 * instances, plain folders and the special top-level groups.
 */
#include "transfer/client/shell/ui/client_proto.h"

#include "model/kt_protocol.h"
#include "transfer/client/shell/command_ids.h"

namespace tarvex {

namespace {

// The first row names no command, so it keeps the default 0 and null texts; code that builds menus
// from the rows must allow for that.
constexpr ClientProtocol kRows[] = {
    {.type = KT_DS_NODE_STD, .icon = CImageStore::kComputer},
    {.type = KT_DS_NODE_FTP,
     .icon = CImageStore::kFtp,
     .new_command = main_window::kCmdDsFtp,
     .new_text = "F&tp\tCtrl+1",
     .new_keys = "Ctrl+1"},
    {.type = KT_DS_NODE_HTTP,
     .icon = CImageStore::kHttp,
     .new_command = main_window::kCmdDsHttp,
     .new_text = "&Http/WebDAV\tCtrl+2",
     .new_keys = "Ctrl+2"},
    {.type = KT_DS_NODE_SFTP,
     .icon = CImageStore::kSftp,
     .new_command = main_window::kCmdDsSftp,
     .new_text = "&SFtp\tCtrl+3",
     .new_keys = "Ctrl+3"},
};

// The picture of a data source's protocol, -1 for a kind that is no protocol.
int ProtocolIcon(const KT_Protocol* protocol) {
    const ClientProtocol* row = ClientProtocolOf(protocol);
    return row != nullptr ? row->icon : -1;
}

}  // namespace

std::span<const ClientProtocol> ClientProtocols() {
    return kRows;
}

// The pointer leads into the constant table, so it stays valid for the whole run.
const ClientProtocol* ClientProtocolOf(const KT_Protocol* protocol) {
    if (protocol == nullptr) return nullptr;
    for (const ClientProtocol& row : kRows) {
        if (row.type == protocol->type) return &row;
    }
    return nullptr;
}

int ManagerIcon(int file_manager_type) {
    return ProtocolIcon(KT_Protocols::find_man(static_cast<KT_FILE_MAN_TYPE>(file_manager_type)));
}

CImageStore::NodeImages NodeIcons(const CImageStore::Node* node) {
    const CImageStore::NodeImages folder{.image = CImageStore::kFolder,
                                         .selected = CImageStore::kOpenFolder};
    if (node == nullptr) return folder;
    // A favourite takes the type it refers to: one that refers to an FTP source gets the FTP
    // picture.
    const int type = node->type == KT_DS_NODE_FVRT ? node->referred_type : node->type;
    const auto same = [](int icon) {
        return CImageStore::NodeImages{.image = icon, .selected = icon};
    };
    if (type == KT_DS_NODE_MAN_INST) return same(CImageStore::kInstance);
    if (type != KT_DS_NODE_GRP)
        return same(ProtocolIcon(KT_Protocols::find(static_cast<KT_DS_NODE_TYPE>(type))));
    // Tested before the group kind, so a nested folder looks plain whatever its kind.
    if (node->inside_folder) return folder;
    if (node->group_kind == KT_DS_NODE_GRP_DS) return same(CImageStore::kDesktop);
    if (node->group_kind == KT_DS_NODE_FVRT) return same(CImageStore::kFavorites);
    // Only a protocol that has groups gives a top-level folder its picture.
    const KT_Protocol* protocol =
        KT_Protocols::find(static_cast<KT_DS_NODE_TYPE>(node->group_kind));
    return protocol != nullptr && protocol->new_group != nullptr ? same(ProtocolIcon(protocol))
                                                                 : folder;
}

}  // namespace tarvex

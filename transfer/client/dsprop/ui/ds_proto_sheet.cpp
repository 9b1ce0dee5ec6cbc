/*
 * Maps a protocol or a tree node to the sheet that edits it, through one constant table. A node is
 * first resolved to a library protocol by its type, or for a group by the type the group holds,
 * then put to that protocol's class test, and only then looked up in the table. DsSheetOf handles
 * the root group before that and picks between the group and the data-source form. The pointers
 * returned refer to static storage, so callers never own them.
 */
#include "transfer/client/dsprop/ui/ds_proto_sheet.h"

#include "facade/kt_view_ds.h"
#include "transfer/client/dsprop/ui/ds_prop_ftp.h"
#include "transfer/client/dsprop/ui/ds_prop_http.h"
#include "transfer/client/dsprop/ui/ds_prop_sftp.h"
#include "transfer/client/dsprop/ui/ds_prop_std.h"

namespace tarvex {

namespace {

// Gives every sheet class the same plain function signature, so that the table can hold it as a
// pointer.
template <class Sheet>
std::unique_ptr<CDsProp> MakeSheet(const DsSheetArgs& args) {
    return std::make_unique<Sheet>(args);
}

// Fields left out stay null. The local computer's row has no group sheet, so `group` and the
// functions after it must be tested before use.
constexpr DsProtoSheet kRows[] = {
    {.type = KT_DS_NODE_STD, .source = &kStdSheet, .make_source = MakeSheet<CDsPropStd>},
    {.type = KT_DS_NODE_FTP,
     .source = &kFtpSheet,
     .make_source = MakeSheet<CDsPropFtp>,
     .group = &kFtpGroupSheet,
     .add_protocol_pages = AddFtpGroupPages,
     .add_own_pages = AddFtpAnonymousPage,
     .proxy = FtpProxyAccess},
    {.type = KT_DS_NODE_HTTP,
     .source = &kHttpSheet,
     .make_source = MakeSheet<CDsPropHttp>,
     .group = &kHttpGroupSheet,
     .add_protocol_pages = AddHttpGroupPages,
     .proxy = HttpProxyAccess},
    {.type = KT_DS_NODE_SFTP,
     .source = &kSftpSheet,
     .make_source = MakeSheet<CDsPropSftp>,
     .group = &kSftpGroupSheet,
     .add_protocol_pages = AddSftpGroupPages,
     .proxy = SftpProxyAccess},
};

}  // namespace

std::span<const DsProtoSheet> DsProtoSheets() {
    return kRows;
}

const DsProtoSheet* DsProtoSheetOf(KT_DS_NODE_TYPE type) {
    for (const DsProtoSheet& row : kRows) {
        if (row.type == type) return &row;
    }
    return nullptr;
}

const DsProtoSheet* DsProtoSheetOf(const KT_Protocol* protocol) {
    return protocol != nullptr ? DsProtoSheetOf(protocol->type) : nullptr;
}

const DsProtoSheet* DsProtoSheetOfNode(const KT_DsTreeNode* node, bool* group) {
    if (node == nullptr) return nullptr;
    const KT_DsTreeNodeGrp* grp = KT_DsTreeNodeGrp::of(node);
    const KT_Protocol* protocol = KT_Protocols::find(grp ? grp->type_grp() : node->type());
    if (protocol == nullptr) return nullptr;
    // The descriptor tells whether the node is of the protocol's class.
    const auto fits = grp ? protocol->is_group : protocol->is_source;
    if (fits == nullptr || !fits(node)) return nullptr;
    // Written only once the node has passed the class test; on the earlier null returns the
    // caller's value stays as it was.
    if (group != nullptr) *group = grp != nullptr;
    return DsProtoSheetOf(protocol);
}

const DsSheetForm* DsSheetOf(const KT_DsTreeNode* node) {
    if (node == nullptr) return nullptr;
    const KT_DsTreeNodeGrp* grp = KT_DsTreeNodeGrp::of(node);
    if (grp != nullptr && grp->type_grp() == KT_DS_NODE_GRP_DS) {
        return dynamic_cast<const KT_DsTreeNodeGrpDs*>(node) != nullptr ? &kDsOptionsSheet
                                                                        : nullptr;
    }
    bool group = false;
    const DsProtoSheet* row = DsProtoSheetOfNode(node, &group);
    if (row == nullptr) return nullptr;
    // Null for a group whose protocol has no group sheet, even though its row was found.
    return group ? row->group : row->source;
}

}  // namespace tarvex

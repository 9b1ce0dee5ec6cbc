// The client's sheets of each protocol, one row a protocol beside the library's (KT_Protocols)
// and found by it: the sheet of its data sources and the sheet of its groups (their page keys and
// help topics are the protocol's own pages'), and what a group sheet holds of the protocol (its
// protocol pages over the group's record, its own pages, the proxy page over its proxy record).
// A node's sheet is its protocol's; the root group's is the application options'.
#pragma once

#include <memory>
#include <span>

#include "model/kt_ds_node.h"
#include "transfer/client/dsprop/ui/ds_prop.h"

struct KT_Protocol;

namespace tarvex {

struct DsProxyAccess;

struct DsProtoSheet {
    // The library's row (KT_Protocols::find).
    KT_DS_NODE_TYPE type = KT_DS_NODE_NONE;
    // The sheet of its data sources: built in for the local computer, registered at start-up
    // for the servers (RegisterDsProtoSheets, ds_ops.h).
    const DsSheetForm* source = nullptr;
    std::unique_ptr<CDsProp> (*make_source)(const DsSheetArgs& args) = nullptr;
    // The sheet of its groups (null: the protocol has none), built in: the shared pages, the
    // protocol pages over the group's record (registered at start-up), its own pages (null:
    // none), then the proxy page over `proxy`.
    const DsSheetForm* group = nullptr;
    void (*add_protocol_pages)(CDsProp& sheet, const DsSheetArgs& args) = nullptr;
    void (*add_own_pages)(CDsProp& sheet, const DsSheetArgs& args) = nullptr;
    const DsProxyAccess& (*proxy)() = nullptr;
};

// The root group's sheet: the application options, which their folder registers.
inline constexpr DsSheetForm kDsOptionsSheet{.page_key = "DsTreePg(GrpDs)",
                                             .help_topic = "html\\dspropmain.htm"};

// Every row, in the library's order.
[[nodiscard]] std::span<const DsProtoSheet> DsProtoSheets();
// The row of a protocol; null for none.
[[nodiscard]] const DsProtoSheet* DsProtoSheetOf(const KT_Protocol* protocol);
[[nodiscard]] const DsProtoSheet* DsProtoSheetOf(KT_DS_NODE_TYPE type);
// The row of the protocol whose data source (`group` set false) or group (true) the node is,
// when the node is of that protocol's class; null otherwise.
[[nodiscard]] const DsProtoSheet* DsProtoSheetOfNode(const KT_DsTreeNode* node, bool* group);
// The sheet of a node: its protocol's data-source or group sheet, or the options of the root
// group; null for a node without one (favourites, running instances, a node whose class does not
// fit its kind).
[[nodiscard]] const DsSheetForm* DsSheetOf(const KT_DsTreeNode* node);

}  // namespace tarvex

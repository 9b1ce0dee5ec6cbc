/*
 * Assembles the property sheet of a protocol's group: a fixed run of shared pages, then those that
 * the caller and the protocol's row supply.
 */
#include "transfer/client/dsprop/ui/ds_sheets.h"

#include "facade/kt_view_ds.h"
#include "transfer/client/dsprop/ui/ds_prop_layout.h"
#include "transfer/client/dsprop/ui/ds_prop_main.h"
#include "transfer/client/dsprop/ui/ds_prop_pages.h"
#include "transfer/client/dsprop/ui/ds_prop_proxy.h"
#include "transfer/client/dsprop/ui/ds_proto_sheet.h"

namespace tarvex {

// pages_ is a member of the derived class, so the pages are destroyed before the CDsProp base
// destructor runs.
CDsPropOwned::~CDsPropOwned() = default;

// The row must have a group sheet, because `group` is dereferenced for the base; the local
// computer's row has none.
CDsPropGrp::CDsPropGrp(const DsProtoSheet& protocol, const DsSheetArgs& args,
                       const std::function<void(CDsProp&, const DsSheetArgs&)>& protocol_pages)
    : CDsPropOwned(args.clone, *protocol.group, args.parent) {
    KT_DsTreeNode* node = args.clone;
    const KT_DsTreeNode* original = args.tree_node;
    Add<CDsPropMain>(CDsPropMain::Kind::Group, args.editable, node, original, args.tree);
    Add<CDsPropLayout>(node, original, args.tree);
    Add<CDsPropConn>(node, original, args.tree);
    Add<CDsPropTrans>(node, original, args.tree);
    Add<CDsPropTransRules>(node, original, args.tree);
    Add<CDsPropTransConvName>(node, original, args.tree);
    Add<CDsPropAMode>(false, node, original, args.tree);
    // Calling an empty std::function throws, so this test is what lets a caller pass none.
    if (protocol_pages) protocol_pages(*this, args);
    if (protocol.add_own_pages != nullptr) protocol.add_own_pages(*this, args);
    if (protocol.proxy != nullptr) Add<CDsPropProxy>(protocol.proxy(), node, original, args.tree);
}

}  // namespace tarvex

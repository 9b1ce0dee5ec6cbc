/*
 * Orders two sibling nodes by a chain of tests, where the first difference decides.
 */
#include "transfer/client/dstree/node_order.h"

#include "facade/kt_view_ds.h"

namespace tarvex {
namespace node_order {

bool NamesLocal(const KT_DsTreeNode& node) {
    // The type tested is that of the node the favourite refers to, not the favourite's own; a node
    // that is no favourite gives false.
    const auto* fvrt = dynamic_cast<const KT_DsTreeNodeFvrt*>(&node);
    return fvrt && KT_Protocols::can(static_cast<KT_DS_NODE_TYPE>(fvrt->id_ref().type()),
                                     KT_PROTO_CAP_LOCAL);
}

}  // namespace node_order

int CompareDsNodes(const KT_DsTreeNode& a, const KT_DsTreeNode& b) {
    if (a.fvrt() && b.fvrt()) {
        const bool la = node_order::NamesLocal(a);
        const bool lb = node_order::NamesLocal(b);
        if (la != lb) return la ? 1 : -1;
    }
    const bool fa = a.type() == KT_DS_NODE_GRP;
    const bool fb = b.type() == KT_DS_NODE_GRP;
    if (fa != fb) return fa ? -1 : 1;
    const int c = a.disp_name().compare(b.disp_name(), false);
    // Reduces the result to its sign: 5 becomes 1.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace tarvex

// KT_DsTreeNode::get_type: the node kind of a URI scheme word, read from the protocol table (a
// unit of its own, so that the node's unit does not depend on the table that makes nodes).
#include "core/kt_uri.h"
#include "model/kt_ds_node.h"
#include "model/kt_protocol.h"

void KT_DsTreeNode::get_type(const KT_String& word, KT_DS_NODE_TYPE& type, bool& secure,
                             KT_DS_NODE_TYPE def) {
    const KT_String w = word.trim().upper();
    if (w.empty()) {
        type = def;
        return;
    }
    if (w == KT_UriMan::kSchemeTarvex) {
        type = KT_DS_NODE_TVX;
        secure = false;
        return;
    }
    const KT_Protocol* p = KT_Protocols::find_scheme(w, &secure);
    type = p ? p->type : KT_DS_NODE_NONE;
}

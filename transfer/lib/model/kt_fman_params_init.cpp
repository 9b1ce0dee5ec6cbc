// Resolving a parameter record against the tree: the settings that come from the root group
// and the groups the data source inherits from.
#include "core/kt_stat.h"
#include "model/kt_ds_groups.h"
#include "model/kt_fman_params.h"

namespace {

// The proxy of a data source of kind `kind`: from the group it inherits the proxy from, or the
// root's general record. False when that source is not a group of the kind or the root.
template <class G, class P>
bool init_proxy(const KT_DsTreeView& tree, const KT_DsTreeNode* node, KT_DS_NODE_TYPE kind,
                P& proxy) {
    const KT_DsTreeNodeGrp* grp = KT_DsTreeNodeGrp::of(tree.parent_grp(KT_OPT_PROXY, node, true));
    KT_Stat st(grp != nullptr, KT_STAT_AT);
    if (!st) return false;
    if (grp->type_grp() == kind) {
        proxy = static_cast<const G*>(grp)->proxy();
    } else if (grp->type_grp() == KT_DS_NODE_GRP_DS) {
        proxy.set_params(static_cast<const KT_DsTreeNodeGrpDs*>(grp)->proxy(), KT_OPT_PROXY);
    } else {
        st = false;
    }
    return st;
}

}  // namespace

bool KT_FileManParams::init(const KT_DsTreeView& tree, const KT_DsTreeNode* node) {
    const KT_DsTreeNodeGrp* root = KT_DsTreeNodeGrp::of(tree.find(KT_DS_NODE_GRP_DS, true));
    KT_Stat st(root != nullptr && node != nullptr, KT_STAT_AT);
    if (!st) return false;
    opts().set_rdonly(node->rdonly() != KT_DS_RDONLY_NO);
    opts().set_nretries(static_cast<const KT_DsTreeNodeGrpDs*>(root)->opts_trans().nfretries());
    return true;
}

bool KT_FileManParamsFtp::init(const KT_DsTreeView& tree, const KT_DsTreeNode* node) {
    if (!KT_FileManParams::init(tree, node)) return false;
    if (!init_proxy<KT_DsTreeNodeGrpFtp>(tree, node, KT_DS_NODE_FTP, proxy_)) return false;
    if (!anonymous_) return true;
    const KT_DsTreeNodeGrp* grp =
        KT_DsTreeNodeGrp::of(tree.parent_grp(KT_OPT_ANON_PASS, node, true));
    KT_Stat st(grp != nullptr && grp->type_grp() == KT_DS_NODE_FTP, KT_STAT_AT);
    if (st) {
        ldata_ = KT_FtpLoginData(u"anonymous",
                                 static_cast<const KT_DsTreeNodeGrpFtp*>(grp)->anonymous_pass(),
                                 KT_String());
    }
    return st;
}

bool KT_FileManParamsSftp::init(const KT_DsTreeView& tree, const KT_DsTreeNode* node) {
    return KT_FileManParams::init(tree, node) &&
           init_proxy<KT_DsTreeNodeGrpSftp>(tree, node, KT_DS_NODE_SFTP, proxy_);
}

bool KT_FileManParamsHttp::init(const KT_DsTreeView& tree, const KT_DsTreeNode* node) {
    return KT_FileManParams::init(tree, node) &&
           init_proxy<KT_DsTreeNodeGrpHttp>(tree, node, KT_DS_NODE_HTTP, proxy_);
}

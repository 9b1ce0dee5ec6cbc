// KT_DsParams: the request-parameter records prefilled from the settings of data sources. The
// node-side factories (new_params_*) fill a record from one node as it stands, its inherited
// settings resolved only when it is a copy bound to the tree; the tree-side ones (params_*) find
// the data source of an identity in the tree (instance 0), make that bound copy, run the node's
// factory and add what the root group and the destination decide. A data source that is not
// found leaves the record's defaults. When the identity (the source, for a copy) names a running
// file manager of the pool, the record also takes that manager's request filter and, for copies,
// its multi-part and transfer-mode settings (not for crawl and watch). The records belong to the request layer, so the factories
// live here and take the tree and its nodes as arguments.
#pragma once

#include "core/kt_ds_id.h"
#include "core/kt_export.h"
#include "model/kt_ds_node.h"
#include "model/kt_ds_tree.h"
#include "model/kt_req_params.h"
#include "model/kt_req_types.h"

class KT_API KT_DsParams {
public:
    // ---- one node
    // A copy from `node` to `dst`: FTP to FTP goes server to server by the source's setting
    // (always, or only within one data source).
    static KT_FileReqTransParamsCp new_params_cp(const KT_DsTreeNode& node,
                                                 const KT_DsTreeNode* dst);
    static KT_FileReqTransParamsCp new_params_fileop(const KT_DsTreeNode& node);
    static KT_FileReqTransParamsRen new_params_ren(const KT_DsTreeNode& node);
    static KT_FileReqTransParamsRm new_params_rm(const KT_DsTreeNode& node);
    static KT_FileReqTransParamsMkdir new_params_mkdir(const KT_DsTreeNode& node);
    // Locking does not descend into directories; every other operation does.
    static KT_FileReqTransParamsSetPerm new_params_setperm(const KT_DsTreeNode& node,
                                                           KT_FILEOP fileop);
    static KT_FileReqTransParamsCrawl new_params_crawl(const KT_DsTreeNode& node);
    static KT_FileReqTransParamsWatch new_params_watch(const KT_DsTreeNode& node);
    // What the destination of a copy changes in its record (keeping update times).
    static void adj_params_cp(const KT_DsTreeNode& node, KT_FileReqTransParamsCp& params);

    // ---- by identity, from the tree
    static KT_FileReqTransParamsCp params_cp(const KT_DsTree& tree, const KT_FileManId& src,
                                             const KT_FileManId& dst);
    // The two line-end conversions run in binary mode.
    static KT_FileReqTransParamsCp params_fileop(const KT_DsTree& tree, const KT_FileManId& id,
                                                 KT_FILEOP fileop);
    static KT_FileReqTransParamsRen params_ren(const KT_DsTree& tree, const KT_FileManId& id);
    static KT_FileReqTransParamsRm params_rm(const KT_DsTree& tree, const KT_FileManId& id);
    static KT_FileReqTransParamsMkdir params_mkdir(const KT_DsTree& tree, const KT_FileManId& id);
    static KT_FileReqTransParamsSetPerm params_setperm(const KT_DsTree& tree,
                                                       const KT_FileManId& id, KT_FILEOP fileop);
    static KT_FileReqTransParamsCrawl params_crawl(const KT_DsTree& tree, const KT_FileManId& id);
    static KT_FileReqTransParamsWatch params_watch(const KT_DsTree& tree, const KT_FileManId& id);
};

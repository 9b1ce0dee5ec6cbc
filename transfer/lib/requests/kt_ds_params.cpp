/*
 * Builds the parameter record for each kind of file request from the settings of a data source.
 * The functions that take an identity clone the data source out of the tree, hand the clone to the
 * matching factory for one node, and then add the tree's forced execution. Except for crawl and
 * watch, they end by applying the settings of the running file manager the identity names. A copy
 * involves two data sources, so it does its own lookups instead of using params_from_tree.
 */
#include "requests/kt_ds_params.h"

#include <memory>
#include <optional>

#include "model/kt_ds_pool.h"
#include "model/kt_ds_sources.h"

namespace {

// The WebDAV lock settings of a data source that locks go into every record that changes files.
template <class R>
R with_dav_lock(const KT_DsTreeNode& node, R params) {
    const KT_DsReqDefaults d = node.req_defaults();
    // Without locks the record keeps its own default lock type and time-out.
    if (d.locks) {
        params.set_lock_type(d.lock_type);
        params.set_lock_tmout(d.lock_tmout);
    }
    return params;
}

// The data source of an identity as a copy bound to the tree, or null when it is not there.
std::unique_ptr<KT_DsTreeNode> bound_copy(const KT_DsTree& tree, const KT_FileManId& id) {
    // The cast reduces the identity to its data source part, so the lookup does not depend on
    // which running manager it names.
    return tree.clone(static_cast<const KT_DsId&>(id), true);
}

// Runs the node factory `make` on the bound copy of `id` and applies the root's forced
// execution; the record's defaults when the data source is not found.
template <class R, class F>
R params_from_tree(const KT_DsTree& tree, const KT_FileManId& id, F make) {
    const std::unique_ptr<KT_DsTreeNode> node = bound_copy(tree, id);
    // The tree's forced execution is skipped here too, but callers that use with_man still apply
    // the manager's settings to this default record.
    if (!node) return R();
    // The clone is destroyed on return, so the record must not keep references into the node.
    R params = make(*node);
    // Forced execution is only ever switched on here; when the root does not ask for it, the
    // record's default stays.
    if (tree.forced_exec()) params.set_forced_exec(KT_FEXEC_ON);
    return params;
}

// When `id` names a running file manager of the pool, the record takes that manager's request
// filter and, for a copy, its multi-part and transfer-mode settings.
template <class R>
R with_man(const KT_FileManId& id, R params) {
    const KT_DsPool* pool = KT_DsPool::get();
    KT_DsManReqSettings man;
    // The pool pointer is tested before it is used; if any test fails, the record passes through
    // unchanged.
    if (!id.valid_man() || !pool || !pool->man_req_settings(id, man)) return params;
    params.inherit(man);
    return params;
}

}  // namespace

// ---- one node

KT_FileReqTransParamsCp KT_DsParams::new_params_cp(const KT_DsTreeNode& node,
                                                   const KT_DsTreeNode* dst) {
    KT_FileReqTransParamsCp params = with_dav_lock(node, KT_FileReqTransParamsCp());
    // Without a destination, or with one of another type, the data source's server_copy setting is
    // not consulted and dtrans keeps its default.
    if (!dst || dst->type() != node.type()) return params;
    switch (node.req_defaults().server_copy) {
        case KT_DsServerCopy::always:
            params.set_dtrans(true);
            break;
        case KT_DsServerCopy::same_source:
            // Sets the flag either way: equal data source identities give true, different ones an
            // explicit false. The never case below leaves the default untouched instead.
            params.set_dtrans(static_cast<const KT_DsId&>(node.id()) ==
                              static_cast<const KT_DsId&>(dst->id()));
            break;
        case KT_DsServerCopy::never:
            break;
    }
    return params;
}

// There is no destination node here, so only the lock settings are filled in and dtrans is left
// alone.
KT_FileReqTransParamsCp KT_DsParams::new_params_fileop(const KT_DsTreeNode& node) {
    return with_dav_lock(node, KT_FileReqTransParamsCp());
}

KT_FileReqTransParamsRen KT_DsParams::new_params_ren(const KT_DsTreeNode& node) {
    KT_FileReqTransParamsRen params;
    params.set_filter(KT_FileFilter());
    return with_dav_lock(node, params);
}

KT_FileReqTransParamsRm KT_DsParams::new_params_rm(const KT_DsTreeNode& node) {
    KT_FileReqTransParamsRm params;
    params.set_filter(KT_FileFilter());
    // An empty optional means the data source states no preference, which differs from an explicit
    // false: only a stated value replaces the record's default.
    if (const std::optional<bool> at_once = node.req_defaults().del_at_once)
        params.set_del_at_once(*at_once);
    return with_dav_lock(node, params);
}

KT_FileReqTransParamsMkdir KT_DsParams::new_params_mkdir(const KT_DsTreeNode& node) {
    KT_FileReqTransParamsMkdir params;
    params.set_crparent(true);
    return with_dav_lock(node, params);
}

KT_FileReqTransParamsSetPerm KT_DsParams::new_params_setperm(const KT_DsTreeNode& node,
                                                             KT_FILEOP fileop) {
    KT_FileReqTransParamsSetPerm params;
    KT_FileFilter filter;
    // KT_FILEOP_LOCK is the one operation that gets a non-recursive filter; any other value of
    // fileop gets a recursive one.
    filter.set_recursive(fileop != KT_FILEOP_LOCK);
    params.set_filter(filter);
    return with_dav_lock(node, params);
}

// The node is not read: a crawl changes no files, so the record carries no lock settings.
KT_FileReqTransParamsCrawl KT_DsParams::new_params_crawl(const KT_DsTreeNode&) {
    return KT_FileReqTransParamsCrawl();
}

KT_FileReqTransParamsWatch KT_DsParams::new_params_watch(const KT_DsTreeNode&) {
    return KT_FileReqTransParamsWatch();
}

// params_cp passes the destination node here, so the destination's preference decides; an empty
// optional leaves the record as it was.
void KT_DsParams::adj_params_cp(const KT_DsTreeNode& node, KT_FileReqTransParamsCp& params) {
    if (const std::optional<bool> keep = node.req_defaults().preserve_tm)
        params.set_preserve_tm(*keep);
}

// ---- by identity

KT_FileReqTransParamsCp KT_DsParams::params_cp(const KT_DsTree& tree, const KT_FileManId& src,
                                               const KT_FileManId& dst) {
    const std::unique_ptr<KT_DsTreeNode> from = bound_copy(tree, src);
    const std::unique_ptr<KT_DsTreeNode> to = bound_copy(tree, dst);
    // Both ends must be found. If either is missing, the plain defaults go back at once, without
    // even the source manager's settings, unlike in the functions for one identity.
    if (!from || !to) return KT_FileReqTransParamsCp();
    KT_FileReqTransParamsCp params = new_params_cp(*from, to.get());
    if (tree.forced_exec()) params.set_forced_exec(KT_FEXEC_ON);
    // The lock settings came from the source node; from here on the destination supplies
    // preserve_tm and dfnm, and the tree supplies the values for skipping and comparing.
    adj_params_cp(*to, params);
    params.set_skip_tmsz(tree.skip_tmsz());
    params.set_cmp_method(tree.cmp_method());
    if (const KT_FileManOpts* opts = to->opts()) params.set_dfnm(opts->dfnm());
    // Only a manager named by the source identity is consulted; one named by dst has no effect.
    return with_man(src, params);
}

KT_FileReqTransParamsCp KT_DsParams::params_fileop(const KT_DsTree& tree, const KT_FileManId& id,
                                                   KT_FILEOP fileop) {
    KT_FileReqTransParamsCp params = params_from_tree<KT_FileReqTransParamsCp>(
        tree, id, [](const KT_DsTreeNode& n) { return new_params_fileop(n); });
    if (fileop == KT_FILEOP_NL_TO_WIN || fileop == KT_FILEOP_NL_TO_UNIX)
        params.set_tmode(KT_TRANS_BINARY);
    return with_man(id, params);
}

KT_FileReqTransParamsRen KT_DsParams::params_ren(const KT_DsTree& tree, const KT_FileManId& id) {
    return with_man(
        id, params_from_tree<KT_FileReqTransParamsRen>(tree, id, [](const KT_DsTreeNode& n) {
            KT_FileReqTransParamsRen params = new_params_ren(n);
            // Read inside the lambda because the clone that owns these options is gone once
            // params_from_tree returns. The options may be null, and then dfnm keeps its default.
            if (const KT_FileManOpts* opts = n.opts()) params.set_dfnm(opts->dfnm());
            return params;
        }));
}

KT_FileReqTransParamsRm KT_DsParams::params_rm(const KT_DsTree& tree, const KT_FileManId& id) {
    return with_man(id, params_from_tree<KT_FileReqTransParamsRm>(
                            tree, id, [](const KT_DsTreeNode& n) { return new_params_rm(n); }));
}

KT_FileReqTransParamsMkdir KT_DsParams::params_mkdir(const KT_DsTree& tree,
                                                     const KT_FileManId& id) {
    return with_man(id, params_from_tree<KT_FileReqTransParamsMkdir>(
                            tree, id, [](const KT_DsTreeNode& n) { return new_params_mkdir(n); }));
}

KT_FileReqTransParamsSetPerm KT_DsParams::params_setperm(const KT_DsTree& tree,
                                                         const KT_FileManId& id, KT_FILEOP fileop) {
    return with_man(id, params_from_tree<KT_FileReqTransParamsSetPerm>(
                            tree, id, [fileop](const KT_DsTreeNode& n) {
                                // The factory is called with the node alone, so the lambda has to
                                // capture fileop to choose the filter's recursion.
                                return new_params_setperm(n, fileop);
                            }));
}

KT_FileReqTransParamsCrawl KT_DsParams::params_crawl(const KT_DsTree& tree,
                                                     const KT_FileManId& id) {
    // The lookup still matters although the node's settings go unused: forced execution is applied
    // only when the data source is found. The running manager's filter is not taken over.
    return params_from_tree<KT_FileReqTransParamsCrawl>(
        tree, id, [](const KT_DsTreeNode& n) { return new_params_crawl(n); });
}

KT_FileReqTransParamsWatch KT_DsParams::params_watch(const KT_DsTree& tree,
                                                     const KT_FileManId& id) {
    // Handled like a crawl: defaults plus the tree's forced execution, with no settings from a
    // running manager.
    return params_from_tree<KT_FileReqTransParamsWatch>(
        tree, id, [](const KT_DsTreeNode& n) { return new_params_watch(n); });
}

#include "model/kt_ds_sources.h"

#include "core/kt_stat.h"
#include "core/kt_uri.h"
#include "model/kt_ds_groups.h"

namespace {

const char16_t kAnonymous[] = u"anonymous";

// The group of the node's own kind, or null.
template <class G>
const G* own_group(const KT_DsTreeNode* source, KT_DS_NODE_TYPE kind) {
    if (!source || source->type() != KT_DS_NODE_GRP) return nullptr;
    const auto* grp = static_cast<const KT_DsTreeNodeGrp*>(source);
    return grp->type_grp() == kind ? static_cast<const G*>(grp) : nullptr;
}

const KT_DsTreeNodeGrpDs* root_group(const KT_DsTreeNode* source) {
    return own_group<KT_DsTreeNodeGrpDs>(source, KT_DS_NODE_GRP_DS);
}

// What a data source takes from a group of its kind (options, proxy, the parent default path)
// or from the root group (the proxy alone).
template <class G, class O, class P>
void inherit(const KT_DsTreeNode* source, KT_DS_NODE_TYPE kind, std::uint16_t mask, O& opts,
             P& params) {
    if (const G* grp = own_group<G>(source, kind)) {
        opts.set_params(grp->opts_rec(), mask);
        params.proxy().set_params(grp->proxy(), mask);
        const KT_String& path = grp->opts_rec().layout().path_def();
        if ((mask & KT_OPT_LAYOUT) && !path.empty())
            params.opts().layout().set_path_def_parent(path);
    } else if (const KT_DsTreeNodeGrpDs* root = root_group(source)) {
        params.proxy().set_params(root->proxy(), mask);
    }
}

bool named_with_server(const KT_FileManParams& p) {
    return !p.name().empty() && !p.addr().empty();
}

// A found path becomes the default path of a source that has none.
void take_first_path(KT_FileManParams& p, const KT_String& path, bool& changed) {
    changed = p.path_def().empty();
    if (changed) p.set_path_def(path, true);
}

// The address texts every network kind writes first.
template <class P>
bool save_addrs(KT_Storage& s, const P& p, const P& ref) {
    KT_Stat st(KT_STAT_INIT);
    if (!(p.addr_src() == ref.addr_src())) st = KT_DsVal::save_var(s, u"SRC_ADDR", p.addr_src());
    if (st && !(p.addr_dst() == ref.addr_dst()))
        st = KT_DsVal::save_var(s, u"DST_ADDR", p.addr_dst());
    return st;
}

bool save_pass(KT_Storage& s, const char16_t* key, const KT_String& pass, const KT_String& ref) {
    const KT_String value = KT_DsTreeNode::encipher(pass);
    if (value == KT_DsTreeNode::encipher(ref)) return true;
    return KT_DsVal::save_var(s, key, value);
}

KT_String info_uri(const char16_t* scheme, const KT_String& server, const KT_String& path) {
    return KT_UriMan::build_uri(KT_String(scheme), server, path);
}

}  // namespace

// ---- the local computer ------------------------------------------------------------------------

KT_DsReqDefaults KT_DsTreeNodeStd::req_defaults() const {
    const KT_FileManStdOpts& o = params_std().opts_std();
    KT_DsReqDefaults d;
    d.del_at_once = o.recycle();
    d.preserve_tm = o.preserve_tm();
    return d;
}

KT_FileManId KT_DsTreeNodeStd::id() const {
    return {KT_DsId(KT_DS_NODE_STD, params_.name().upper(), KT_String(), KT_String()), 0};
}

std::unique_ptr<KT_DsTreeNode> KT_DsTreeNodeStd::clone(const KT_DsTreeView* tree) const {
    return clone_as(*this, tree);
}

void KT_DsTreeNodeStd::set_params(const KT_DsTreeNode* source, std::uint16_t mask) {
    if (!source || source->type() != KT_DS_NODE_STD) return;
    params_.opts().set_params(*source->opts(), mask);
}

bool KT_DsTreeNodeStd::save(const KT_DsTreeView*, KT_Storage& storage) const {
    const KT_DsTreeNodeStd ref;
    KT_Stat st(KT_DsTreeNode::save(storage, ref), KT_STAT_AT);
    if (st) st = params_std().opts_std().save(storage, ref.params_.opts_std());
    return st;
}

bool KT_DsTreeNodeStd::load(const KT_String& key, const KT_String& value) {
    bool known = false;
    if (!params_std().opts_std().load(key, value, known)) return false;
    return known || KT_DsTreeNode::load(key, value);
}

// ---- FTP ----------------------------------------------------------------------------------------

KT_DsReqDefaults KT_DsTreeNodeFtp::req_defaults() const {
    KT_DsReqDefaults d;
    switch (params_ftp().opts_ftp().ftp().dtrans()) {
        case KT_FTP_DTRANS_YES:
            d.server_copy = KT_DsServerCopy::always;
            break;
        case KT_FTP_DTRANS_LOCAL:
            d.server_copy = KT_DsServerCopy::same_source;
            break;
        default:
            break;
    }
    return d;
}

// Without a login, or with the anonymous one, the data source logs in anonymously.
void KT_DsTreeNodeFtp::describe(const KT_String& server, const KT_LoginData* ldata, bool secure) {
    KT_FileManParamsFtp& p = params_ftp();
    p.set_addr_dst(server);
    p.set_anonymous(true);
    p.set_security(secure ? 1 : 0);
    if (!ldata || ldata->empty()) return;
    const bool anon = ldata->pass().empty() && ldata->user().compare(u"anonymous", false) == 0;
    p.set_anonymous(anon);
    if (!anon) p.set_ldata(*ldata, true);
}

KT_FileManId KT_DsTreeNodeFtp::id() const {
    return {KT_DsId(KT_DS_NODE_FTP, params_.name().upper(), params_.addr_dst().upper(), usr(),
                    static_cast<std::uint8_t>(params_.security())),
            0};
}

std::unique_ptr<KT_DsTreeNode> KT_DsTreeNodeFtp::clone(const KT_DsTreeView* tree) const {
    return clone_as(*this, tree);
}

bool KT_DsTreeNodeFtp::can_open() const {
    return named_with_server(params_);
}

bool KT_DsTreeNodeFtp::node_doc_add(const KT_String& path, bool& changed, bool) {
    take_first_path(params_, path, changed);
    return true;
}

void KT_DsTreeNodeFtp::set_params(const KT_DsTreeNode* source, std::uint16_t mask) {
    inherit<KT_DsTreeNodeGrpFtp>(source, KT_DS_NODE_FTP, mask, params_ftp().opts_ftp(), params_);
}

bool KT_DsTreeNodeFtp::save(const KT_DsTreeView*, KT_Storage& storage) const {
    const KT_DsTreeNodeFtp ref;
    const KT_FileManParamsFtp& r = ref.params_;
    KT_Stat st(KT_DsTreeNode::save(storage, ref), KT_STAT_AT);
    if (st) st = save_addrs(storage, params_, r);
    if (st && params_.security() != r.security())
        st = save_var(storage, u"SECURITY", std::int64_t{params_.security()});
    if (st && params_.srv_type() != r.srv_type())
        st = save_var(storage, u"SERVER_TYPE", std::int64_t{params_.srv_type()});
    if (st && params_.anonymous() != r.anonymous())
        st = save_bool(storage, u"ANONYMOUS", params_.anonymous());
    const KT_FtpLoginData& l = params_.ldata_ftp();
    if (st && !(l.user() == r.ldata_ftp().user())) st = save_var(storage, u"USER", l.user());
    if (st && !(l.acct() == r.ldata_ftp().acct())) st = save_var(storage, u"ACCT", l.acct());
    if (st) st = save_pass(storage, u"PASS", l.pass(), r.ldata_ftp().pass());
    if (st) st = params_ftp().opts_ftp().save(storage, r.opts_ftp());
    return st;
}

bool KT_DsTreeNodeFtp::load(const KT_String& key, const KT_String& value) {
    KT_FtpLoginData& l = params_.ldata_ftp();
    if (key == u"SRC_ADDR") {
        params_.set_addr_src(value);
    } else if (key == u"DST_ADDR") {
        params_.set_addr_dst(value);
    } else if (key == u"SECURITY") {
        params_.set_security(static_cast<std::uint32_t>(value.as_signed()));
    } else if (key == u"SERVER_TYPE") {
        params_.set_srv_type(static_cast<std::uint32_t>(value.as_signed()));
    } else if (key == u"ANONYMOUS") {
        bool on = params_.anonymous();
        KT_Stat st(set_bool(value, on), KT_STAT_AT);
        if (st) params_.set_anonymous(on);
        return st;
    } else if (key == u"USER") {
        l.set_user(value);
    } else if (key == u"ACCT") {
        l.set_acct(value);
    } else if (key == u"PASS") {
        l.set_pass(decipher(value));
    } else {
        bool known = false;
        if (!params_ftp().opts_ftp().load(key, value, known)) return false;
        return known || KT_DsTreeNode::load(key, value);
    }
    return true;
}

KT_String KT_DsTreeNodeFtp::usr() const {
    return params_.anonymous() ? KT_String(kAnonymous) : params_.ldata_ftp().user();
}

KT_String KT_DsTreeNodeFtp::info() const {
    return info_with(
        info_uri(params_.security() ? u"FTPS" : u"FTP", params_.addr_dst(), params_.path_def()));
}

// ---- SFTP ---------------------------------------------------------------------------------------

KT_DsReqDefaults KT_DsTreeNodeSftp::req_defaults() const {
    KT_DsReqDefaults d;
    d.preserve_tm = params_sftp().opts_sftp().sftp().preserve_tm();
    return d;
}

void KT_DsTreeNodeSftp::describe(const KT_String& server, const KT_LoginData* ldata, bool) {
    KT_FileManParamsSftp& p = params_sftp();
    p.set_addr_dst(server);
    if (ldata && !ldata->empty()) p.set_ldata(*ldata, true);
}

KT_FileManId KT_DsTreeNodeSftp::id() const {
    return {KT_DsId(KT_DS_NODE_SFTP, params_.name().upper(), params_.addr_dst().upper(),
                    params_.ldata_sftp().user()),
            0};
}

std::unique_ptr<KT_DsTreeNode> KT_DsTreeNodeSftp::clone(const KT_DsTreeView* tree) const {
    return clone_as(*this, tree);
}

bool KT_DsTreeNodeSftp::can_open() const {
    return named_with_server(params_);
}

bool KT_DsTreeNodeSftp::node_doc_add(const KT_String& path, bool& changed, bool) {
    take_first_path(params_, path, changed);
    return true;
}

void KT_DsTreeNodeSftp::set_params(const KT_DsTreeNode* source, std::uint16_t mask) {
    inherit<KT_DsTreeNodeGrpSftp>(source, KT_DS_NODE_SFTP, mask, params_sftp().opts_sftp(), params_);
}

bool KT_DsTreeNodeSftp::save(const KT_DsTreeView*, KT_Storage& storage) const {
    const KT_DsTreeNodeSftp ref;
    const KT_FileManParamsSftp& r = ref.params_;
    const KT_SshLoginData& l = params_.ldata_sftp();
    const KT_SshLoginData& rl = r.ldata_sftp();
    KT_Stat st(KT_DsTreeNode::save(storage, ref), KT_STAT_AT);
    if (st) st = save_addrs(storage, params_, r);
    if (st && !(l.user() == rl.user())) st = save_var(storage, u"USER", l.user());
    if (st) st = save_pass(storage, u"PASS", l.pass(), rl.pass());
    if (st && !(l.pk_fname() == rl.pk_fname())) st = save_var(storage, u"PK_FILE", l.pk_fname());
    if (st) st = save_pass(storage, u"PK_PASS", l.pk_pass(), rl.pk_pass());
    if (st && l.auth() != rl.auth()) st = save_var(storage, u"AUTH", std::int64_t{l.auth()});
    if (st) st = params_sftp().opts_sftp().save(storage, r.opts_sftp());
    return st;
}

bool KT_DsTreeNodeSftp::load(const KT_String& key, const KT_String& value) {
    KT_SshLoginData& l = params_.ldata_sftp();
    if (key == u"SRC_ADDR") {
        params_.set_addr_src(value);
    } else if (key == u"DST_ADDR") {
        params_.set_addr_dst(value);
    } else if (key == u"USER") {
        l.set_user(value);
    } else if (key == u"PASS") {
        l.set_pass(decipher(value));
    } else if (key == u"PK_FILE") {
        l.set_pk_fname(value);
    } else if (key == u"PK_PASS") {
        l.set_pk_pass(decipher(value));
    } else if (key == u"AUTH") {
        l.set_auth(static_cast<KT_SSH_AUTH>(value.as_signed()));
    } else {
        bool known = false;
        if (!params_sftp().opts_sftp().load(key, value, known)) return false;
        return known || KT_DsTreeNode::load(key, value);
    }
    return true;
}

KT_String KT_DsTreeNodeSftp::info() const {
    return info_with(info_uri(u"SFTP", params_.addr_dst(), params_.path_def()));
}

// ---- HTTP ---------------------------------------------------------------------------------------

KT_DsReqDefaults KT_DsTreeNodeHttp::req_defaults() const {
    const KT_FileManHttpOpts& o = params_http().opts_http();
    KT_DsReqDefaults d;
    d.locks = true;
    d.lock_type = o.lock_type();
    d.lock_tmout = o.lock_tmout();
    d.del_at_once = o.del_at_once();
    return d;
}

void KT_DsTreeNodeHttp::describe(const KT_String& server, const KT_LoginData* ldata, bool secure) {
    KT_FileManParamsHttp& p = params_http();
    p.set_addr_dst(server);
    p.set_security(secure ? 1 : 0);
    if (ldata && !ldata->empty()) p.set_ldata(*ldata, true);
}

KT_FileManId KT_DsTreeNodeHttp::id() const {
    return {
        KT_DsId(KT_DS_NODE_HTTP, params_.name().upper(), params_.addr_dst().upper(), KT_String()),
        0};
}

std::unique_ptr<KT_DsTreeNode> KT_DsTreeNodeHttp::clone(const KT_DsTreeView* tree) const {
    return clone_as(*this, tree);
}

bool KT_DsTreeNodeHttp::can_open() const {
    return named_with_server(params_);
}

bool KT_DsTreeNodeHttp::node_doc_add(const KT_String& path, bool& changed, bool found) {
    if (!found && !params_.update_docs()) return true;
    return params_.add_doc(path, changed);
}

bool KT_DsTreeNodeHttp::node_doc_del(const KT_String& path, bool& changed) {
    if (!params_.update_docs()) return true;
    return params_.del_doc(path, changed);
}

void KT_DsTreeNodeHttp::set_params(const KT_DsTreeNode* source, std::uint16_t mask) {
    inherit<KT_DsTreeNodeGrpHttp>(source, KT_DS_NODE_HTTP, mask, params_http().opts_http(), params_);
}

bool KT_DsTreeNodeHttp::save(const KT_DsTreeView*, KT_Storage& storage) const {
    const KT_DsTreeNodeHttp ref;
    const KT_FileManParamsHttp& r = ref.params_;
    const KT_HttpLoginData& l = params_.ldata_http();
    KT_Stat st(KT_DsTreeNode::save(storage, ref), KT_STAT_AT);
    if (st) st = save_addrs(storage, params_, r);
    if (st && params_.security() != r.security())
        st = save_var(storage, u"SECURITY", std::int64_t{params_.security()});
    if (st && !(l.user() == r.ldata_http().user())) st = save_var(storage, u"USER", l.user());
    if (st) st = save_pass(storage, u"PASS", l.pass(), r.ldata_http().pass());
    if (st && !params_.list_docs().empty()) st = save_var(storage, u"DOCS", params_.docs());
    if (st && params_.update_docs() != r.update_docs())
        st = save_bool(storage, u"UPDATE_DOCS", params_.update_docs());
    if (st) st = params_http().opts_http().save(storage, r.opts_http());
    return st;
}

bool KT_DsTreeNodeHttp::load(const KT_String& key, const KT_String& value) {
    KT_HttpLoginData& l = params_.ldata_http();
    if (key == u"SRC_ADDR") {
        params_.set_addr_src(value);
    } else if (key == u"DST_ADDR") {
        params_.set_addr_dst(value);
    } else if (key == u"SECURITY") {
        params_.set_security(static_cast<std::uint32_t>(value.as_signed()));
    } else if (key == u"USER") {
        l.set_user(value);
    } else if (key == u"PASS") {
        l.set_pass(decipher(value));
    } else if (key == u"AUTH") {
        // Written by earlier versions; HTTP authentication is negotiated per server.
    } else if (key == u"DOCS") {
        KT_Stat st(params_.set_docs(value), KT_STAT_AT);
        return st;
    } else if (key == u"UPDATE_DOCS") {
        bool on = params_.update_docs();
        KT_Stat st(set_bool(value, on), KT_STAT_AT);
        if (st) params_.set_update_docs(on);
        return st;
    } else {
        bool known = false;
        if (!params_http().opts_http().load(key, value, known)) return false;
        return known || KT_DsTreeNode::load(key, value);
    }
    return true;
}

KT_String KT_DsTreeNodeHttp::info() const {
    return info_with(
        info_uri(params_.security() ? u"HTTPS" : u"HTTP", params_.addr_dst(), params_.path_def()));
}

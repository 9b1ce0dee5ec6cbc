/*
 * Stores, loads, describes and identifies the data sources of the local computer and of FTP, SFTP
 * and HTTP servers. Each server kind has a constant table of fields, in which a key is paired with
 * a save and a load function, mostly built from an accessor pair and a codec. The shared save and
 * load choose the table by the type of the parameters record. Saving compares with a freshly made
 * node, so the defaults of a kind decide what is written. Settings of groups come in through
 * inherit(), filtered by a bit mask.
 */
#include "model/kt_ds_sources.h"

#include <span>

#include "core/kt_stat.h"
#include "core/kt_uri.h"

namespace {

const char16_t kAnonymous[] = u"anonymous";

// The group of the node's own kind, or null.
template <class G>
const G* own_group(const KT_DsTreeNode* source, KT_DS_NODE_TYPE kind) {
    // The node type is tested before the cast to a group, and the group's kind before the cast to
    // G, because static_cast checks neither. A null source or another kind gives null.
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
    // A group of the same kind hands over options and proxy. Only a source that is no such group
    // is tried as the root, which gives just the proxy; a null or foreign source changes nothing.
    if (const G* grp = own_group<G>(source, kind)) {
        opts.set_params(grp->opts_rec(), mask);
        params.proxy().set_params(grp->proxy(), mask);
        const KT_String& path = grp->opts_rec().layout().path_def();
        // An empty group path is skipped, so a parent path set earlier stays in place.
        if ((mask & KT_OPT_LAYOUT) && !path.empty())
            params.opts().layout().set_path_def_parent(path);
    } else if (const KT_DsTreeNodeGrpDs* root = root_group(source)) {
        params.proxy().set_params(root->proxy(), mask);
    }
}

// ---- the stored fields --------------------------------------------------------------------------

// One field of a kind's parameters in tarvex.ds: written when it differs from a new data
// source's, read back from its value (false: the value does not parse, the field is kept).
template <class P>
struct DsSourceField {
    const char16_t* key;
    bool (*save)(KT_Storage& storage, const char16_t* key, const P& params, const P& ref);
    bool (*load)(P& params, const KT_String& value);
};

// Where a field lives: in the parameters record itself, or in its login record.
struct InParams {
    // Returning auto& keeps the constness of the argument, so one accessor serves save, which has
    // a const record, and load, which changes it.
    template <class P>
    static auto& of(P& params) {
        return params;
    }
};
struct InLogin {
    template <class P>
    static auto& of(P& params) {
        return params.login();
    }
};

// How a kind of value is compared, written and read back: a text as it is; a number in decimal,
// read as a signed one cut to the field's type; a switch as "YES" or "NO" (anything else does not
// parse); a password enciphered, and compared enciphered, so that a password the cipher does not
// tell apart is not written.
struct AsText {
    static bool same(const KT_String& a, const KT_String& b) { return a == b; }
    static bool write(KT_Storage& s, const char16_t* key, const KT_String& value) {
        return KT_DsVal::save_var(s, key, value);
    }
    static bool read(const KT_String& text, KT_String& value) {
        value = text;
        return true;
    }
};
struct AsNumber {
    template <class T>
    static bool same(T a, T b) {
        return a == b;
    }
    template <class T>
    static bool write(KT_Storage& s, const char16_t* key, T value) {
        return KT_DsVal::save_var(s, key, static_cast<std::int64_t>(value));
    }
    template <class T>
    static bool read(const KT_String& text, T& value) {
        // T is the type the getter returns. With an 8-bit field, a text of 300 is stored as 300 -
        // 256 = 44.
        value = static_cast<T>(text.as_signed());
        return true;
    }
};
struct AsSwitch {
    static bool same(bool a, bool b) { return a == b; }
    static bool write(KT_Storage& s, const char16_t* key, bool on) {
        return KT_DsVal::save_bool(s, key, on);
    }
    static bool read(const KT_String& text, bool& on) {
        KT_Stat st(KT_DsVal::set_bool(text, on), KT_STAT_AT);
        return st;
    }
};
struct AsPassword {
    static bool same(const KT_String& a, const KT_String& b) {
        // Comparing the enciphered forms keeps this test in step with what write() would store.
        return KT_DsTreeNode::encipher(a) == KT_DsTreeNode::encipher(b);
    }
    static bool write(KT_Storage& s, const char16_t* key, const KT_String& pass) {
        return KT_DsVal::save_var(s, key, KT_DsTreeNode::encipher(pass));
    }
    static bool read(const KT_String& text, KT_String& pass) {
        pass = KT_DsTreeNode::decipher(text);
        return true;
    }
};

// A field read and set through the accessors Get and Set of the record that holds it, its value
// written and read as the codec C says.
template <class P, class In, auto Get, auto Set, class C>
constexpr DsSourceField<P> field(const char16_t* key) {
    // Get, Set and C are template arguments, so the lambdas capture nothing and convert to plain
    // function pointers, which lets the tables be constexpr.
    return {key,
            [](KT_Storage& s, const char16_t* k, const P& p, const P& ref) {
                const auto value = (In::of(p).*Get)();
                // An unchanged field counts as saved without touching the storage. A security of 1
                // against a reference of 0 is written.
                return C::same(value, (In::of(ref).*Get)()) || C::write(s, k, value);
            },
            [](P& p, const KT_String& text) {
                // The copy supplies the type for the codec, and the setter runs only after the
                // text was accepted, so a bad value leaves the field as it was.
                auto value = (In::of(p).*Get)();
                if (!C::read(text, value)) return false;
                (In::of(p).*Set)(value);
                return true;
            }};
}

// The fields every server's data source has.
template <class P>
constexpr DsSourceField<P> kSrcAddr =
    field<P, InParams, &P::addr_src, &P::set_addr_src, AsText>(u"SRC_ADDR");
template <class P>
constexpr DsSourceField<P> kDstAddr =
    field<P, InParams, &P::addr_dst, &P::set_addr_dst, AsText>(u"DST_ADDR");
template <class P>
constexpr DsSourceField<P> kSecurity =
    field<P, InParams, &P::security, &P::set_security, AsNumber>(u"SECURITY");
template <class P>
constexpr DsSourceField<P> kUser =
    field<P, InLogin, &KT_LoginData::user, &KT_LoginData::set_user, AsText>(u"USER");
template <class P>
constexpr DsSourceField<P> kPass =
    field<P, InLogin, &KT_LoginData::pass, &KT_LoginData::set_pass, AsPassword>(u"PASS");

using FtpParams = KT_FileManParamsFtp;
using SftpParams = KT_FileManParamsSftp;
using HttpParams = KT_FileManParamsHttp;

// Each kind's fields, in the order tarvex.ds holds them (after the node's common settings, before
// the option record's).
constexpr DsSourceField<FtpParams> kFtpFields[] = {
    kSrcAddr<FtpParams>,
    kDstAddr<FtpParams>,
    kSecurity<FtpParams>,
    field<FtpParams, InParams, &FtpParams::srv_type, &FtpParams::set_srv_type, AsNumber>(
        u"SERVER_TYPE"),
    field<FtpParams, InParams, &FtpParams::anonymous, &FtpParams::set_anonymous, AsSwitch>(
        u"ANONYMOUS"),
    kUser<FtpParams>,
    field<FtpParams, InLogin, &KT_FtpLoginData::acct, &KT_FtpLoginData::set_acct, AsText>(u"ACCT"),
    kPass<FtpParams>,
};

// There is no SECURITY entry, since an SFTP node reports itself as secured whatever its parameters
// hold.
constexpr DsSourceField<SftpParams> kSftpFields[] = {
    kSrcAddr<SftpParams>,
    kDstAddr<SftpParams>,
    kUser<SftpParams>,
    kPass<SftpParams>,
    field<SftpParams, InLogin, &KT_SshLoginData::pk_fname, &KT_SshLoginData::set_pk_fname, AsText>(
        u"PK_FILE"),
    field<SftpParams, InLogin, &KT_SshLoginData::pk_pass, &KT_SshLoginData::set_pk_pass,
          AsPassword>(u"PK_PASS"),
    field<SftpParams, InLogin, &KT_SshLoginData::auth, &KT_SshLoginData::set_auth, AsNumber>(
        u"AUTH"),
};

// Loading matches by key, so the order counts only for writing. The AUTH entry takes its key
// before the option record and the common settings are asked.
constexpr DsSourceField<HttpParams> kHttpFields[] = {
    kSrcAddr<HttpParams>,
    kDstAddr<HttpParams>,
    kSecurity<HttpParams>,
    kUser<HttpParams>,
    kPass<HttpParams>,
    // Written by earlier versions and dropped: HTTP authentication is negotiated per server.
    {u"AUTH",
     [](KT_Storage&, const char16_t*, const HttpParams&, const HttpParams&) { return true; },
     [](HttpParams&, const KT_String&) { return true; }},
    // The documents are written whenever there are any.
    {u"DOCS",
     [](KT_Storage& s, const char16_t* k, const HttpParams& p, const HttpParams&) {
         return p.list_docs().empty() || KT_DsVal::save_var(s, k, p.docs());
     },
     [](HttpParams& p, const KT_String& value) {
         KT_Stat st(p.set_docs(value), KT_STAT_AT);
         return static_cast<bool>(st);
     }},
    field<HttpParams, InParams, &HttpParams::update_docs, &HttpParams::set_update_docs, AsSwitch>(
        u"UPDATE_DOCS"),
};

// The overloads give the shared save and load their table. The local computer has no fields of its
// own, so both loops run zero times for it.
std::span<const DsSourceField<KT_FileManParamsStd>> fields_of(const KT_FileManParamsStd&) {
    return {};
}
std::span<const DsSourceField<FtpParams>> fields_of(const FtpParams&) {
    return kFtpFields;
}
std::span<const DsSourceField<SftpParams>> fields_of(const SftpParams&) {
    return kSftpFields;
}
std::span<const DsSourceField<HttpParams>> fields_of(const HttpParams&) {
    return kHttpFields;
}

}  // namespace

// ---- every kind ---------------------------------------------------------------------------------

template <class N, class P>
bool KT_DsTreeNodeDs<N, P>::save(const KT_DsTreeView*, KT_Storage& storage) const {
    // A default-made node supplies the reference values. Changing a default therefore also changes
    // what a file without that key stands for.
    const N ref;
    const P& r = static_cast<const KT_DsTreeNodeDs&>(ref).params_;
    // After the first failure the remaining steps are skipped and that status is returned.
    KT_Stat st(KT_DsTreeNode::save(storage, ref), KT_STAT_AT);
    for (const auto& field : fields_of(params_))
        if (st) st = field.save(storage, field.key, params_, r);
    if (st) st = params_.own_opts().save(storage, r.own_opts());
    return st;
}

template <class N, class P>
bool KT_DsTreeNodeDs<N, P>::load(const KT_String& key, const KT_String& value) {
    // The kind's own table is asked first and its verdict is final, even if the value does not
    // parse. Other keys go to the option record, and to the common settings only if that record
    // does not know them.
    for (const auto& field : fields_of(params_))
        if (key == field.key) return field.load(params_, value);
    bool known = false;
    if (!params_.own_opts().load(key, value, known)) return false;
    return known || KT_DsTreeNode::load(key, value);
}

// ---- every server -------------------------------------------------------------------------------

template <class N, class P, class G>
void KT_DsTreeNodeNet<N, P, G>::describe(const KT_String& server, const KT_LoginData* ldata, bool) {
    // The secure flag is unused at this level; FTP and HTTP set their security themselves. A null
    // or empty login leaves the present one in place.
    this->params_.set_addr_dst(server);
    if (ldata && !ldata->empty()) this->params_.set_ldata(*ldata, true);
}

template <class N, class P, class G>
bool KT_DsTreeNodeNet<N, P, G>::can_open() const {
    return !this->params_.name().empty() && !this->params_.addr().empty();
}

template <class N, class P, class G>
bool KT_DsTreeNodeNet<N, P, G>::node_doc_add(const KT_String& path, bool& changed, bool) {
    // With no default path, /pub is taken and reported as a change. A following /home finds the
    // default set, changes nothing and still returns true, because passing over a path is no
    // failure.
    changed = this->params_.path_def().empty();
    if (changed) this->params_.set_path_def(path, true);
    return true;
}

template <class N, class P, class G>
void KT_DsTreeNodeNet<N, P, G>::set_params(const KT_DsTreeNode* source, std::uint16_t mask) {
    // The node's type() is the group kind looked for, so an FTP node takes options only from a
    // group whose type_grp() is KT_DS_NODE_FTP.
    inherit<G>(source, this->type(), mask, this->params_.own_opts(), this->params_);
}

template <class N, class P, class G>
KT_String KT_DsTreeNodeNet<N, P, G>::info() const {
    const P& p = this->params_;
    return this->info_with(KT_UriMan::build_uri(KT_String(scheme()), p.addr_dst(), p.path_def()));
}

// The header declares these instantiations extern and the bodies are in this unit, so a new kind
// needs its lines in both places to link.
template class KT_DsTreeNodeDs<KT_DsTreeNodeStd, KT_FileManParamsStd>;
template class KT_DsTreeNodeDs<KT_DsTreeNodeFtp, KT_FileManParamsFtp>;
template class KT_DsTreeNodeDs<KT_DsTreeNodeSftp, KT_FileManParamsSftp>;
template class KT_DsTreeNodeDs<KT_DsTreeNodeHttp, KT_FileManParamsHttp>;
template class KT_DsTreeNodeNet<KT_DsTreeNodeFtp, KT_FileManParamsFtp, KT_DsTreeNodeGrpFtp>;
template class KT_DsTreeNodeNet<KT_DsTreeNodeSftp, KT_FileManParamsSftp, KT_DsTreeNodeGrpSftp>;
template class KT_DsTreeNodeNet<KT_DsTreeNodeHttp, KT_FileManParamsHttp, KT_DsTreeNodeGrpHttp>;

// ---- the local computer ------------------------------------------------------------------------

KT_DsReqDefaults KT_DsTreeNodeStd::req_defaults() const {
    const KT_FileManStdOpts& o = params_std().opts_std();
    KT_DsReqDefaults d;
    d.del_at_once = o.recycle();
    d.preserve_tm = o.preserve_tm();
    return d;
}

KT_FileManId KT_DsTreeNodeStd::id() const {
    // Upper-casing makes names that differ only in case one identity: the tree refuses MY COMPUTER
    // next to My Computer. Instance 0 stands for the stored node.
    return {KT_DsId(KT_DS_NODE_STD, params_.name().upper(), KT_String(), KT_String()), 0};
}

void KT_DsTreeNodeStd::set_params(const KT_DsTreeNode* source, std::uint16_t mask) {
    if (!source || source->type() != KT_DS_NODE_STD) return;
    params_.opts().set_params(*source->opts(), mask);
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

void KT_DsTreeNodeFtp::describe(const KT_String& server, const KT_LoginData* ldata, bool secure) {
    KT_FileManParamsFtp& p = params_ftp();
    p.set_addr_dst(server);
    // Anonymous is the starting state, so the early return for a missing or empty login leaves an
    // anonymous source.
    p.set_anonymous(true);
    p.set_security(secure ? 1 : 0);
    if (!ldata || ldata->empty()) return;
    // Both conditions count: the user anonymous with a password is handled as a named login. An
    // anonymous login is not copied, since usr() then answers with the constant.
    const bool anon = ldata->pass().empty() && ldata->user().compare(kAnonymous, false) == 0;
    p.set_anonymous(anon);
    if (!anon) p.set_ldata(*ldata, true);
}

KT_FileManId KT_DsTreeNodeFtp::id() const {
    // Security is part of the identity, so FTP and FTPS access to one server under the same name
    // and user are two data sources. The user is not upper-cased, unlike name and server.
    return {KT_DsId(KT_DS_NODE_FTP, params_.name().upper(), params_.addr_dst().upper(), usr(),
                    static_cast<std::uint8_t>(params_.security())),
            0};
}

KT_String KT_DsTreeNodeFtp::usr() const {
    return params_.anonymous() ? KT_String(kAnonymous) : params_.ldata_ftp().user();
}

// ---- SFTP ---------------------------------------------------------------------------------------

KT_DsReqDefaults KT_DsTreeNodeSftp::req_defaults() const {
    KT_DsReqDefaults d;
    d.preserve_tm = params_sftp().opts_sftp().sftp().preserve_tm();
    return d;
}

KT_FileManId KT_DsTreeNodeSftp::id() const {
    return {KT_DsId(KT_DS_NODE_SFTP, params_.name().upper(), params_.addr_dst().upper(), usr()), 0};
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
    // The shared part ignores secure, so it is applied here. It is written both ways, which clears
    // an earlier value.
    KT_DsTreeNodeNet::describe(server, ldata, secure);
    params_.set_security(secure ? 1 : 0);
}

KT_FileManId KT_DsTreeNodeHttp::id() const {
    return {
        KT_DsId(KT_DS_NODE_HTTP, params_.name().upper(), params_.addr_dst().upper(), KT_String()),
        0};
}

bool KT_DsTreeNodeHttp::node_doc_add(const KT_String& path, bool& changed, bool found) {
    // A path reported as found goes in even with document updates off, while others are then
    // ignored. The early return leaves changed untouched, so the caller must set it to false
    // beforehand.
    if (!found && !params_.update_docs()) return true;
    return params_.add_doc(path, changed);
}

bool KT_DsTreeNodeHttp::node_doc_del(const KT_String& path, bool& changed) {
    // Here the switch alone decides, and an ignored deletion counts as success. Again changed must
    // come in as false.
    if (!params_.update_docs()) return true;
    return params_.del_doc(path, changed);
}

/*
 * Writes, reads and copies the group nodes of the data-source tree. Saving compares a group with a
 * reference group and leaves out the proxy and password keys that equal it, so a reader has to
 * start from a group with the same defaults. In the groups that have options, loading passes a key
 * along a chain: the FTP group's own keys, the option record, the proxy keys, then the base class.
 * Passwords are compared and stored in enciphered form. Copying takes options and proxy from a
 * source of the same kind.
 */
#include "model/kt_ds_groups.h"

#include "core/kt_stat.h"
#include "model/kt_ds_pool.h"

// An FTP group built from a tree starts with this value, and save leaves ANONYMOUS_PASS out while
// it is unchanged. Changing the text therefore changes the password that files without the key
// stand for.
const char16_t KT_DsTreeNodeGrpFtp::kAnonPass[] = u"guest@example.invalid";

namespace {

// The proxy keys shared by every group; `ref` gives the defaults.
template <class P>
bool save_proxy_keys(KT_Storage& s, const P& proxy, const P& ref) {
    // Carries the first failure: once a write fails, the tests on st skip the later keys and the
    // failure is returned.
    KT_Stat st(KT_STAT_INIT);
    if (proxy.type() != ref.type())
        st = KT_DsVal::save_var(s, u"PROXY", static_cast<std::int64_t>(proxy.type()));
    if (st && !(proxy.addr() == ref.addr()))
        st = KT_DsVal::save_var(s, u"PROXY_ADDR", proxy.addr());
    if (st && proxy.port() != ref.port())
        st = KT_DsVal::save_var(s, u"PROXY_PORT", std::int64_t{proxy.port()});
    if (st && !(proxy.ldata().user() == ref.ldata().user()))
        st = KT_DsVal::save_var(s, u"PROXY_USER", proxy.ldata().user());
    // Both sides are enciphered before the comparison, so an unchanged password is left out as
    // long as encipher gives equal output for equal input.
    const KT_String pass = KT_DsTreeNode::encipher(proxy.ldata().pass());
    if (st && !(pass == KT_DsTreeNode::encipher(ref.ldata().pass())))
        st = KT_DsVal::save_var(s, u"PROXY_PASS", pass);
    return st;
}

// `known` tells whether the key was a proxy key.
template <class P>
void load_proxy_key(P& proxy, const KT_String& key, const KT_String& value, bool& known) {
    // Set up front and withdrawn in the last branch, so a new key needs just a branch of its own.
    known = true;
    if (key == u"PROXY") {
        proxy.set_type(static_cast<decltype(proxy.type())>(value.as_signed()));
    } else if (key == u"PROXY_ADDR") {
        proxy.set_addr(value);
    } else if (key == u"PROXY_PORT") {
        proxy.set_port(static_cast<std::uint16_t>(value.as_unsigned()));
    } else if (key == u"PROXY_USER") {
        proxy.ldata().set_user(value);
    } else if (key == u"PROXY_PASS") {
        proxy.ldata().set_pass(KT_DsTreeNode::decipher(value));
    } else {
        known = false;
    }
}

// The reference a protocol group is saved against: the public form made with the tree.
template <class G>
std::unique_ptr<G> reference(const KT_DsTreeView* tree) {
    // Without a tree the group is default-constructed: no layout for the local computer and, for
    // FTP, an empty anonymous password. The placeholder password then counts as a difference and
    // is written.
    return tree ? std::make_unique<G>(*tree) : std::make_unique<G>();
}

template <class G>
const G* same_kind(const KT_DsTreeNode* source, const KT_DsTreeNodeGrp& self) {
    if (!source || source->type() != KT_DS_NODE_GRP) return nullptr;
    const auto* grp = static_cast<const KT_DsTreeNodeGrp*>(source);
    // Equal kinds justify the downcast, so G has to be the class that reports self's kind. A null
    // source, a node that is no group and a group of another kind all give null.
    return grp->type_grp() == self.type_grp() ? static_cast<const G*>(grp) : nullptr;
}

}  // namespace

KT_FileManId KT_DsTreeNodeGrp::id() const {
    // The kind is shifted above the node type: an FTP group (kind 2) gets 512 + KT_DS_NODE_GRP,
    // the root (kind 6) 1536 + KT_DS_NODE_GRP. Groups of different kinds thus differ in their id
    // even with the same name and path.
    const auto type = static_cast<std::uint16_t>(type_grp() * 256 + KT_DS_NODE_GRP);
    return {KT_DsId(type, name(), path(), KT_String()), 0};
}

// ---- the root group ----------------------------------------------------------------------------

bool KT_DsTreeNodeGrpDs::save(const KT_DsTreeView*, KT_Storage& storage) const {
    // The root group has no default layout taken from the tree, so a plain new group serves as the
    // reference.
    const KT_DsTreeNodeGrpDs ref;
    KT_Stat st(KT_DsTreeNode::save(storage, ref), KT_STAT_AT);
    if (st) st = save_proxy_keys(storage, proxy_, ref.proxy_);
    if (st) st = opts_trans_.save(storage);
    return st;
}

bool KT_DsTreeNodeGrpDs::load(const KT_String& key, const KT_String& value) {
    bool known = false;
    // Two results come back: false is a failure and ends the load, while `known` tells whether the
    // key belonged to the options. A key claimed here does not reach the proxy or the base class.
    if (!opts_trans_.load(key, value, known)) return false;
    if (known) return true;
    load_proxy_key(proxy_, key, value, known);
    return known || KT_DsTreeNodeGrp::load(key, value);
}

bool KT_DsTreeNodeGrpDs::assign(const KT_DsTreeNode* source) {
    KT_DsTreeNode::assign(source);
    // The common fields were handed to the base class before this test. A source of another kind
    // leaves options and proxy as they are, and the result is still true.
    if (const auto* g = same_kind<KT_DsTreeNodeGrpDs>(source, *this)) {
        opts_trans_ = g->opts_trans_;
        proxy_ = g->proxy_;
    }
    return true;
}

std::unique_ptr<KT_DsTreeNode> KT_DsTreeNodeGrpDs::clone(const KT_DsTreeView*) const {
    auto copy = std::make_unique<KT_DsTreeNodeGrpDs>();
    copy->assign(this);
    return copy;
}

void KT_DsTreeNodeGrpDs::postupdt() {
    if (KT_DsPool* pool = KT_DsPool::get()) pool->set_trans_opts(opts_trans_);
}

// ---- the protocol groups ----------------------------------------------------------------------

template <class O, class P>
bool KT_DsTreeNodeGrpProt<O, P>::load_proxy(const KT_String& key, const KT_String& value) {
    bool known = false;
    // Same order as in the root group: options, proxy, common keys. The FTP group has to test its
    // own keys before it calls this.
    if (!opts_.load(key, value, known)) return false;
    if (known) return true;
    load_proxy_key(proxy_, key, value, known);
    return known || KT_DsTreeNodeGrp::load(key, value);
}

template <class O, class P>
bool KT_DsTreeNodeGrpProt<O, P>::save_proxy(KT_Storage& storage, const P& ref) const {
    return save_proxy_keys(storage, proxy_, ref);
}

// The two members above are defined in this source file, so other translation units can link to
// them just for the pairs instantiated here. A new protocol group needs its own line.
template class KT_DsTreeNodeGrpProt<KT_FileManFtpOpts, KT_ProxyOptsFtp>;
template class KT_DsTreeNodeGrpProt<KT_FileManHttpOpts, KT_ProxyOptsHttp>;
template class KT_DsTreeNodeGrpProt<KT_FileManSftpOpts, KT_ProxyOptsSsh>;

KT_DsTreeNodeGrpFtp::KT_DsTreeNodeGrpFtp(const KT_DsTreeView& tree) : anon_pass_(kAnonPass) {
    use_default_layout(tree);
}

bool KT_DsTreeNodeGrpFtp::save(const KT_DsTreeView* tree, KT_Storage& storage) const {
    const auto ref = reference<KT_DsTreeNodeGrpFtp>(tree);
    KT_Stat st(KT_DsTreeNode::save(storage, *ref), KT_STAT_AT);
    const KT_String pass = encipher(anon_pass_);
    // With a tree, the reference holds kAnonPass, so a group that still has the placeholder writes
    // no ANONYMOUS_PASS key.
    if (st && !(pass == encipher(ref->anon_pass_))) st = save_var(storage, u"ANONYMOUS_PASS", pass);
    if (st) st = save_proxy(storage, ref->proxy_);
    if (st && proxy_.pasv() != ref->proxy_.pasv())
        st = save_bool(storage, u"PROXY_PASV", proxy_.pasv());
    if (st) st = opts_.save(storage, ref->opts_);
    return st;
}

bool KT_DsTreeNodeGrpFtp::load(const KT_String& key, const KT_String& value) {
    if (key == u"ANONYMOUS_PASS") {
        set_anonymous_pass(decipher(value));
        return true;
    }
    if (key == u"PROXY_PASV") {
        // Starts from the current setting, and the proxy is changed after set_bool has succeeded,
        // so a bad value leaves it untouched.
        bool on = proxy_.pasv();
        KT_Stat st(set_bool(value, on), KT_STAT_AT);
        if (st) proxy_.set_pasv(on);
        return st;
    }
    return load_proxy(key, value);
}

bool KT_DsTreeNodeGrpFtp::assign(const KT_DsTreeNode* source) {
    KT_DsTreeNode::assign(source);
    if (const auto* g = same_kind<KT_DsTreeNodeGrpFtp>(source, *this)) {
        opts_ = g->opts_;
        anon_pass_ = g->anon_pass_;
        proxy_ = g->proxy_;
    }
    return true;
}

std::unique_ptr<KT_DsTreeNode> KT_DsTreeNodeGrpFtp::clone(const KT_DsTreeView* tree) const {
    return clone_as(*this, tree);
}

KT_DsTreeNodeGrpHttp::KT_DsTreeNodeGrpHttp(const KT_DsTreeView& tree) {
    use_default_layout(tree);
}

bool KT_DsTreeNodeGrpHttp::save(const KT_DsTreeView* tree, KT_Storage& storage) const {
    // Built from the same tree, the reference has the layout that opens the local computer, so
    // that layout counts as the default.
    const auto ref = reference<KT_DsTreeNodeGrpHttp>(tree);
    KT_Stat st(KT_DsTreeNode::save(storage, *ref), KT_STAT_AT);
    if (st) st = save_proxy(storage, ref->proxy_);
    if (st) st = opts_.save(storage, ref->opts_);
    return st;
}

bool KT_DsTreeNodeGrpHttp::load(const KT_String& key, const KT_String& value) {
    return load_proxy(key, value);
}

bool KT_DsTreeNodeGrpHttp::assign(const KT_DsTreeNode* source) {
    KT_DsTreeNode::assign(source);
    if (const auto* g = same_kind<KT_DsTreeNodeGrpHttp>(source, *this)) {
        opts_ = g->opts_;
        proxy_ = g->proxy_;
    }
    return true;
}

std::unique_ptr<KT_DsTreeNode> KT_DsTreeNodeGrpHttp::clone(const KT_DsTreeView* tree) const {
    return clone_as(*this, tree);
}

KT_DsTreeNodeGrpSftp::KT_DsTreeNodeGrpSftp(const KT_DsTreeView& tree) {
    use_default_layout(tree);
}

bool KT_DsTreeNodeGrpSftp::save(const KT_DsTreeView* tree, KT_Storage& storage) const {
    const auto ref = reference<KT_DsTreeNodeGrpSftp>(tree);
    KT_Stat st(KT_DsTreeNode::save(storage, *ref), KT_STAT_AT);
    if (st) st = save_proxy(storage, ref->proxy_);
    if (st) st = opts_.save(storage, ref->opts_);
    return st;
}

bool KT_DsTreeNodeGrpSftp::load(const KT_String& key, const KT_String& value) {
    return load_proxy(key, value);
}

bool KT_DsTreeNodeGrpSftp::assign(const KT_DsTreeNode* source) {
    KT_DsTreeNode::assign(source);
    if (const auto* g = same_kind<KT_DsTreeNodeGrpSftp>(source, *this)) {
        opts_ = g->opts_;
        proxy_ = g->proxy_;
    }
    return true;
}

std::unique_ptr<KT_DsTreeNode> KT_DsTreeNodeGrpSftp::clone(const KT_DsTreeView* tree) const {
    return clone_as(*this, tree);
}

// ---- the favourites group ---------------------------------------------------------------------

bool KT_DsTreeNodeGrpFvrt::save(const KT_DsTreeView*, KT_Storage& storage) const {
    // This group adds no keys of its own; the common ones are compared with a new, empty group.
    return KT_DsTreeNode::save(storage, KT_DsTreeNodeGrpFvrt());
}

std::unique_ptr<KT_DsTreeNode> KT_DsTreeNodeGrpFvrt::clone(const KT_DsTreeView*) const {
    auto copy = std::make_unique<KT_DsTreeNodeGrpFvrt>();
    copy->assign(this);
    return copy;
}

/*
 * Implements what the tree's node kinds share: loading and saving the common settings, ownership
 * of children, applying inherited option groups and building the description text. Saving writes
 * only what differs from a reference node, and loading takes the same keys back one at a time.
 * Inheritance is resolved through the tree view, which finds the group that supplies an option; a
 * node's stored settings are not touched by it, only a copy's. Kinds without parameters fall
 * through with null options, which the methods here check before use.
 */
#include "model/kt_ds_node.h"

#include <cwchar>

#include "core/kt_login.h"
#include "core/kt_stat.h"
#include "model/kt_ds_pool.h"
#include "model/kt_fman_params.h"

namespace {

// The data source of the automatic update.
const char16_t kInternalName[] = u"Tarvex - Automatic Update";

// The option groups whose source the description names: all but proxy, WebDAV, FTP data
// ports, transfer rules and name conversion.
constexpr std::uint16_t kInfoMask = 0x06BE;

}  // namespace

KT_DsTreeView::~KT_DsTreeView() = default;

KT_DsTreeNode::KT_DsTreeNode() = default;

KT_DsTreeNode::~KT_DsTreeNode() = default;

void KT_DsTreeNode::set_params(const KT_DsTreeNode*, std::uint16_t) {}

// The first failed write stops the export, since each later line is tried only while the status is
// good.
bool KT_DsTreeNode::save_txt(const KT_DsTreeView*, KT_Storage& storage) const {
    KT_Stat st(save_txt(storage, u"NAME", name_) && save_txt(storage, u"TYPE", save_type()),
               KT_STAT_AT);
    const KT_String server = srv();
    if (st && !server.empty()) st = save_txt(storage, u"SERVER", server);
    const KT_String user = usr();
    if (st && !user.empty()) st = save_txt(storage, u"USER", user);
    return st;
}

bool KT_DsTreeNode::save(const KT_DsTreeView*, KT_Storage&) const {
    return false;
}

// Children, parent link, creation location and visibility are not copied, so the target keeps its
// own position in a tree. The name goes through the virtual `set_name`, which lets a kind pass it
// on to its parameters.
bool KT_DsTreeNode::assign(const KT_DsTreeNode* source) {
    if (!source || source == this) return true;
    set_name(source->name_);
    path_ = source->path_;
    comment_ = source->comment_;
    inh_params_ = source->inh_params_;
    return true;
}

bool KT_DsTreeNode::node_doc_add(const KT_String&, bool&, bool) {
    return true;
}

bool KT_DsTreeNode::node_doc_del(const KT_String&, bool&) {
    return true;
}

bool KT_DsTreeNode::load(const KT_String& key, const KT_String& value) {
    if (key == u"COMMENT") {
        set_comment(value);
        return true;
    }
    if (key == u"INH_PARAMS") {
        bool all = false;
        // Accepts a word or a bit mask: "YES" sets all 16 bits, "NO" clears them, and "6" makes
        // the node inherit the bits 0x2 and 0x4 only.
        const KT_String word = value.trim().upper();
        if (word == u"YES" || word == u"NO") {
            (void)set_bool(value, all);
            inh_params_ = all ? KT_INH_ALL : 0;
        } else {
            inh_params_ = static_cast<std::uint16_t>(value.as_unsigned());
        }
        return true;
    }
    if (key == u"DEFAULT_PATH") {
        // A node without parameters has nowhere to keep the path, so the key fails there.
        KT_Stat st(params() != nullptr, KT_STAT_AT);
        if (st) params()->set_path_def(value, false);
        return st;
    }
    KT_Stat st(false, KT_STAT_AT);
    return st;
}

KT_DS_NODE_RDONLY KT_DsTreeNode::rdonly() const {
    const KT_FileManOpts* o = opts();
    return o && o->rdonly() ? KT_DS_RDONLY_DS : KT_DS_RDONLY_NO;
}

bool KT_DsTreeNode::internal() const {
    return name_ == kInternalName;
}

const KT_FileManOpts* KT_DsTreeNode::opts() const {
    const KT_FileManParams* p = params();
    return p ? &p->opts() : nullptr;
}

KT_FileManOpts* KT_DsTreeNode::opts() {
    KT_FileManParams* p = params();
    return p ? &p->opts() : nullptr;
}

// "|" separates the names in a place, so a name must not contain it: "a|b" becomes "ab".
void KT_DsTreeNode::set_name(const KT_String& name) {
    name_ = name.replace(KT_String(u"|"), KT_String(), true).trim();
}

void KT_DsTreeNode::set_rdonly(bool on, bool recursive) {
    if (KT_FileManOpts* o = opts()) o->set_rdonly(on);
    if (!recursive) return;
    // Goes on below nodes that have no options themselves, so data sources inside groups are
    // reached.
    for (const auto& child : children_) child->set_rdonly(on, true);
}

// True needs both an inherit bit from the mask and a group that supplies it. `grp` is left
// untouched when the node does not inherit, and is set to null when no group is found.
bool KT_DsTreeNode::iparams(const KT_DsTreeView& tree, std::uint16_t mask,
                            KT_DsTreeNode** grp) const {
    if (!iparams(mask)) return false;
    KT_DsTreeNode* found = tree.parent_grp(mask, this, true);
    if (grp) *grp = found;
    return found != nullptr;
}

// The node must not be null. The parent link is set here and cleared in `remove`, which keeps it
// in step with the child list.
void KT_DsTreeNode::insert(std::unique_ptr<KT_DsTreeNode> node) {
    node->up_ = this;
    children_.push_back(std::move(node));
}

// Searches direct children only, by address; the caller owns the result.
std::unique_ptr<KT_DsTreeNode> KT_DsTreeNode::remove(const KT_DsTreeNode* node) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->get() != node) continue;
        std::unique_ptr<KT_DsTreeNode> out = std::move(*it);
        children_.erase(it);
        out->up_ = nullptr;
        return out;
    }
    return nullptr;
}

bool KT_DsTreeNode::save_txt(KT_Storage& storage, const KT_String& key, const KT_String& value) {
    KT_Stat st((key + u":" + value + u"\r\n").write_utf8(storage), KT_STAT_AT);
    return st;
}

KT_String KT_DsTreeNode::encipher(const KT_String& pass) {
    return pass.encrypt_bf(KT_LoginData::bf_key());
}

KT_String KT_DsTreeNode::decipher(const KT_String& value) {
    return value.decrypt_bf(KT_LoginData::bf_key());
}

void KT_DsTreeNode::init_inh_params(KT_DsTreeNode& copy, const KT_DsTreeView* tree,
                                    std::uint16_t mask) const {
    if (!tree) return;
    // Goes bit by bit because different option groups may come from different groups above. The
    // lookup uses this node, as the copy is not in the tree; the copy's own flags decide whether a
    // bit is inherited.
    for (unsigned bit = 0; bit < 16; ++bit) {
        const auto b = static_cast<std::uint16_t>(1u << bit);
        if (!(mask & b) || !copy.iparams(b)) continue;
        if (const KT_DsTreeNode* grp = tree->parent_grp(b, this, true)) copy.set_params(grp, b);
    }
}

KT_String KT_DsTreeNode::info_add(const KT_DsTreeView* tree) const {
    KT_String out;
    if (!tree) return out;
    if (inh_params_ != 0) {
        const KT_DsTreeNode* grp = tree->parent_grp(kInfoMask, this, true);
        if (grp && !grp->name().empty())
            out = KT_String::format_impl(u"Inherits properties from: %s.", grp->name());
    }
    const char16_t* state = nullptr;
    if (rdonly() == KT_DS_RDONLY_DS) {
        // The node's own state wins; the search below it runs only when the node itself is not
        // read-only.
        state = u"Read-only data source.";
    } else if (tree->find_rdonly(this, KT_DS_RDONLY_NO) == KT_DS_RDONLY_DS) {
        state = u"Contains read-only data source(s).";
    }
    if (state) {
        if (!out.empty()) out += u"\r\n";
        out += state;
    }
    if (!comment_.empty()) {
        if (!out.empty()) out += u"\r\n";
        // This extra break leaves a blank line above the comment. With no other lines the text
        // starts with a break, and the one `info_with` adds completes the blank line.
        out += u"\r\n";
        out += comment_;
    }
    return out;
}

KT_String KT_DsTreeNode::info_with(const KT_String& first) const {
    KT_String out = first;
    const KT_DsPool* pool = KT_DsPool::get();
    if (!pool) return out;
    const KT_String more = info_add(pool->tree());
    if (!more.empty()) out += KT_String(u"\r\n") + more;
    return out;
}

// A setting equal to the reference's is left out, so the reader must start from the same values to
// get it back. Without reference parameters the default path is always written.
bool KT_DsTreeNode::save(KT_Storage& storage, const KT_DsTreeNode& ref) const {
    KT_Stat st(KT_STAT_INIT);
    if (!(comment_ == ref.comment_)) st = save_var(storage, u"COMMENT", comment_);
    if (st && inh_params_ != ref.inh_params_)
        st = save_var(storage, u"INH_PARAMS", std::int64_t{inh_params_});
    const KT_FileManParams* p = params();
    const KT_FileManParams* rp = ref.params();
    if (st && p && (!rp || !(p->path_def() == rp->path_def())))
        st = save_var(storage, u"DEFAULT_PATH", p->path_def());
    return st;
}

/*
 * Gives favourite and instance nodes their visibility, copying and, for favourites, storage.
 * Visibility of running managers is asked from the shared pool each time, so without a pool they
 * count as hidden. Cloning builds a new node and leaves the copying to assign, which runs the base
 * class part first.
 */
#include "model/kt_ds_fvrt.h"

#include "core/kt_stat.h"
#include "model/kt_ds_pool.h"

namespace {

// A running manager of that identity is registered and shown.
bool man_shown(const KT_FileManId& id) {
    const KT_DsPool* pool = KT_DsPool::get();
    return pool && pool->has_man(id) && pool->man_visible(id);
}

}  // namespace

bool KT_DsTreeNodeFvrt::visible() const {
    return !is_inst() || man_shown(target_);
}

KT_FileManId KT_DsTreeNodeFvrt::id() const {
    // Only the low byte of the target's type survives the shift: a target type of 0x0003 gives
    // 0x0308.
    const auto type = static_cast<std::uint16_t>(((target_.type() & 0xFF) << 8) | KT_DS_NODE_FVRT);
    return {KT_DsId(type, target_.name1(), target_.name2(), target_.name3()), target_.impl()};
}

std::unique_ptr<KT_DsTreeNode> KT_DsTreeNodeFvrt::clone(const KT_DsTreeView*) const {
    auto copy = std::make_unique<KT_DsTreeNodeFvrt>();
    copy->assign(this);
    return copy;
}

bool KT_DsTreeNodeFvrt::assign(const KT_DsTreeNode* source) {
    KT_DsTreeNode::assign(source);
    // The type check must precede the cast; a node of another type passes on only what the base
    // class copies.
    if (source && source != this && source->type() == KT_DS_NODE_FVRT)
        target_ = static_cast<const KT_DsTreeNodeFvrt*>(source)->target_;
    return true;
}

bool KT_DsTreeNodeFvrt::save(const KT_DsTreeView*, KT_Storage& storage) const {
    KT_Stat st(KT_DsTreeNode::save(storage, KT_DsTreeNodeFvrt()), KT_STAT_AT);
    KT_Stream ref(64);
    if (st) st = target_.write_bin(ref);
    if (st) st = save_strm(storage, u"FAVORITE_REF", ref);
    return st;
}

bool KT_DsTreeNodeFvrt::load(const KT_String& key, const KT_String& value) {
    if (!(key == u"FAVORITE_REF")) return KT_DsTreeNode::load(key, value);
    KT_Stream bytes(64);
    KT_FileManId target;
    // Bytes after the instance number are ignored.
    KT_Stat st(set_strm(value, bytes) && target.read_bin(bytes), KT_STAT_AT);
    // The target is replaced only after both decoding and reading succeed, so a failed load keeps
    // the old one.
    if (st) target_ = target;
    return st;
}

bool KT_DsTreeNodeManInst::visible() const {
    return man_shown(id_);
}

KT_String KT_DsTreeNodeManInst::info() const {
    KT_DsPool* pool = KT_DsPool::get();
    const KT_DsTreeView* tree = pool ? pool->tree() : nullptr;
    const KT_DsTreeNode* parent = tree ? tree->parent(this) : nullptr;
    // A parent is found only through the pool's tree, so past this check the pool is not null.
    if (!parent) return {};
    KT_String out = parent->info();
    std::uint32_t n = 0;
    if (pool->man_nreqs(id_, n)) {
        // The line break separates the count from the parent's text and is left out when that text
        // is empty.
        if (!out.empty()) out += u"\r\n";
        out += KT_String::format_impl(u"Used by %u request(s).", static_cast<unsigned>(n));
    }
    return out;
}

std::unique_ptr<KT_DsTreeNode> KT_DsTreeNodeManInst::clone(const KT_DsTreeView*) const {
    auto copy = std::make_unique<KT_DsTreeNodeManInst>(id_, opts_);
    copy->assign(this);
    return copy;
}

bool KT_DsTreeNodeManInst::assign(const KT_DsTreeNode* source) {
    KT_DsTreeNode::assign(source);
    if (source && source != this && source->type() == KT_DS_NODE_MAN_INST) {
        const auto* inst = static_cast<const KT_DsTreeNodeManInst*>(source);
        id_ = inst->id_;
        opts_ = inst->opts_;
    }
    return true;
}

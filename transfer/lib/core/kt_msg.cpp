#include "core/kt_msg.h"

#include <functional>

KT_Msg::~KT_Msg() = default;

bool KT_Msg::operator<(const KT_Msg* other) const {
    return std::less<const KT_Msg*>()(this, other);
}

KT_MsgTreeScan::KT_MsgTreeScan(const KT_PathDef& path) : KT_MsgTreeOf(path) {
    list_.set_grow_step(128);
}

KT_MsgTreeScan::~KT_MsgTreeScan() {
    list_.clear_destroy();
}

bool KT_MsgTreeScan::insert(KT_FileTreeNode* node) {
    KT_Stat st(node != nullptr && list_.append(node), KT_STAT_AT);
    return st;
}

void KT_MsgTreeScan::clear() {
    list_.clear();
}

KT_MsgTreeExp::KT_MsgTreeExp(const KT_PathDef& path, KT_FD_EXP ntf, const KT_FileData& fd)
    : KT_MsgTreeOf(path), ntf_(ntf), fd_(fd.clone()) {}

KT_MsgTreeExp::KT_MsgTreeExp(const KT_PathDef& path, KT_FD_EXP ntf, const KT_FileData* fd)
    : KT_MsgTreeOf(path), ntf_(ntf), fd_(fd ? fd->clone() : nullptr) {}

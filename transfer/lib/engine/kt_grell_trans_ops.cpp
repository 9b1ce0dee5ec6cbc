/*
 * Keeps one function per transfer request type, indexed by the type's distance from kFirst; add()
 * and find() share one lock, and the first registration of a type wins.
 */
#include "engine/kt_grell_trans_ops.h"

KT_GrellTransOps& KT_GrellTransOps::singleton() {
    static KT_GrellTransOps ops;
    return ops;
}

bool KT_GrellTransOps::add(KT_REQ_TYPE type, KT_TransOpFn fn) {
    if (type < kFirst || type > kLast || !fn) return false;
    std::lock_guard guard(lock_);
    KT_TransOpFn& slot = ops_[type - kFirst];
    if (slot) return false;
    slot = fn;
    return true;
}

KT_TransOpFn KT_GrellTransOps::find(KT_REQ_TYPE type) const {
    if (type < kFirst || type > kLast) return nullptr;
    std::lock_guard guard(lock_);
    return ops_[type - kFirst];
}

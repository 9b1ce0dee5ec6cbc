/*
 * Holds the registered pool in one atomic pointer and neither owns nor deletes it.
 */
#include "model/kt_ds_pool.h"

#include <atomic>

namespace {

std::atomic<KT_DsPool*> g_pool{nullptr};

}  // namespace

KT_DsPool* KT_DsPool::get() {
    return g_pool.load();
}

void KT_DsPool::set(KT_DsPool* pool) {
    g_pool.store(pool);
}

KT_DsPool::~KT_DsPool() = default;

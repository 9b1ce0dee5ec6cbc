/*
 * Keeps the count in an atomic, initially 5, so threads can share it.
 */
#include "model/kt_req_settings.h"

#include <atomic>

namespace {
std::atomic<unsigned> g_add_init_cnt{5};
}

unsigned kt_req_add_init_cnt() {
    return g_add_init_cnt.load();
}

void kt_req_set_add_init_cnt(unsigned count) {
    g_add_init_cnt.store(count);
}

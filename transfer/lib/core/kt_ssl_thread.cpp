#include "core/kt_ssl_thread.h"

#include <cstdint>
#include <ctime>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/rand.h>

namespace {

// Whether this thread's generator was stirred since the thread started or its state was freed.
thread_local bool t_stirred = false;

}  // namespace

void kt_ssl_thr_init() {
    // A pooled thread runs many bodies (every data connection of a folder's files is one): the
    // stir, a reseed that reads the system's generator, is needed once per thread, not per body.
    if (t_stirred) return;
    t_stirred = true;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned char buf[8];
    const std::uint64_t counter = static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
                                  static_cast<std::uint64_t>(now.tv_nsec);
    for (int i = 0; i < 8; ++i) buf[i] = static_cast<unsigned char>(counter >> (8 * i));
    RAND_seed(buf, sizeof buf);
    if (RAND_bytes(buf, sizeof buf) != 1) ERR_clear_error();
}

void kt_ssl_thr_cleanup() {
    OPENSSL_thread_stop();
    t_stirred = false;
}

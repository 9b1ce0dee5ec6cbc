// OpenSSL's per-thread state: stirred when a thread starts its work, freed when it ends. The pooled
// threads (kt_thread.h) call the first before every body (it stirs once per thread) and the second
// when the thread leaves the pool; kt_init and kt_cleanup for the host's thread.
#pragma once

#include "core/kt_export.h"

// Stirs OpenSSL's random generator on the calling thread, the first time it is called there since
// the thread started or since kt_ssl_thr_cleanup (for threads a host creates itself; the library's
// pooled threads call it before every body).
KT_API void kt_ssl_thr_init();
// Frees the calling thread's OpenSSL state.
KT_API void kt_ssl_thr_cleanup();

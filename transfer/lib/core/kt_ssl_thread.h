// OpenSSL's per-thread state: stirred when a thread starts its work, freed when it ends. The pooled
// threads (kt_thread.h) call these around every body; kt_init and kt_cleanup for the host's thread.
#pragma once

#include "core/kt_export.h"

// Stirs OpenSSL's random generator on the calling thread (for threads a host creates itself; the
// library's pooled threads do this before every body).
KT_API void kt_ssl_thr_init();
// Frees the calling thread's OpenSSL state.
KT_API void kt_ssl_thr_cleanup();

// Start and stop of the library's run time (first form: locale, program log lines, random seeds,
// OpenSSL; the XML library starts on its first use). `kt_init` is the first step of the library's start; `kt_cleanup`
// runs once when the host exits, after the library's objects are gone.
#pragma once

#include "core/kt_export.h"
#include "core/kt_ssl_thread.h"

// Sets the C locale (all categories) to `locale` (null or empty: the environment's), logs
// "Program started.", seeds the random generators, initialises OpenSSL. Xerces-C is loaded and
// initialised on the first use of XML (core/kt_xml.h), not here. Always true.
KT_API bool kt_init(const char16_t* locale);
// Ends the pooled threads, terminates the XML library if it was started, frees the calling thread's OpenSSL state
// and logs "Program terminated.". Always true.
KT_API bool kt_cleanup();

// For programs, once at start-up before any thread runs: ignores SIGPIPE for the whole process,
// so that writing to a pipe or socket whose reader has gone answers EPIPE instead of ending the
// program. The library itself never changes signal dispositions (kt_init included, since hosts
// such as the analyser start the library late and keep their own signal policy); its sockets send
// with MSG_NOSIGNAL. False when the disposition could not be set.
KT_API bool kt_ignore_sigpipe();

typedef struct ossl_lib_ctx_st OSSL_LIB_CTX;
// The OpenSSL library context of the SSH transport's symmetric algorithms: the default and the
// legacy provider (Blowfish, CAST5, RC4, single DES; MD4 for NTLM), loaded by kt_init into a
// context of its own so that TLS keeps the default context untouched (made on first use when
// kt_init has not run). Without the legacy provider the context serves the default algorithms
// and the legacy ones are simply not offered; null only when no context could be made.
KT_API OSSL_LIB_CTX* kt_ssl_legacy_ctx();

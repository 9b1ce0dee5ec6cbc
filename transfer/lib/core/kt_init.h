// Start and stop of the library's run time (first form: locale, program log lines, random seeds,
// the XML library, OpenSSL). `kt_init` is the first step of the library's start; `kt_cleanup`
// runs once when the host exits, after the library's objects are gone.
#pragma once

#include "core/kt_export.h"

// Sets the C locale (all categories) to `locale` (null or empty: the environment's), logs
// "Program started.", seeds the random generators, initialises Xerces-C and OpenSSL. False when
// the XML library could not be initialised.
KT_API bool kt_init(const char16_t* locale);
// Ends the pooled threads, terminates the XML library, frees the calling thread's OpenSSL state
// and logs "Program terminated.". Always true.
KT_API bool kt_cleanup();

// For programs, once at start-up before any thread runs: ignores SIGPIPE for the whole process,
// so that writing to a pipe or socket whose reader has gone answers EPIPE instead of ending the
// program. The library itself never changes signal dispositions (kt_init included, since hosts
// such as the analyser start the library late and keep their own signal policy); its sockets send
// with MSG_NOSIGNAL. False when the disposition could not be set.
KT_API bool kt_ignore_sigpipe();

// Stirs OpenSSL's random generator on the calling thread (for threads a host creates itself; the
// library's pooled threads do this before every body).
KT_API void kt_ssl_thr_init();
// Frees the calling thread's OpenSSL state.
KT_API void kt_ssl_thr_cleanup();

#include "core/kt_init.h"

#include <sys/resource.h>

#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

#include <openssl/err.h>
#include <openssl/provider.h>
#include <openssl/ssl.h>

#include "core/kt_log.h"
#include "core/kt_thread.h"
#include "core/kt_utf8.h"
#include "core/kt_xml.h"

namespace {

// Up to 2,048 open files, as far as the hard limit allows.
void raise_open_file_limit() {
    rlimit lim{};
    if (getrlimit(RLIMIT_NOFILE, &lim) != 0) return;
    const rlim_t want = 2048;
    if (lim.rlim_cur >= want) return;
    lim.rlim_cur = lim.rlim_max == RLIM_INFINITY || lim.rlim_max >= want ? want : lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
}

// The legacy context and its two providers; made by kt_init, freed by kt_cleanup, read by the
// sessions in between.
struct LegacyCtx {
    OSSL_LIB_CTX* ctx = nullptr;
    OSSL_PROVIDER* def = nullptr;
    OSSL_PROVIDER* legacy = nullptr;
};
LegacyCtx g_legacy;
std::atomic<OSSL_LIB_CTX*> g_legacy_ctx{nullptr};
std::mutex g_legacy_lock;

void load_legacy() {
    std::lock_guard guard(g_legacy_lock);
    if (g_legacy.ctx) return;
    g_legacy.ctx = OSSL_LIB_CTX_new();
    if (!g_legacy.ctx) return;
    g_legacy.def = OSSL_PROVIDER_load(g_legacy.ctx, "default");
    g_legacy.legacy = OSSL_PROVIDER_load(g_legacy.ctx, "legacy");
    if (!g_legacy.def) {
        OSSL_LIB_CTX_free(g_legacy.ctx);
        g_legacy = LegacyCtx{};
        ERR_clear_error();
        return;
    }
    // Without the legacy provider the context still serves the default algorithms.
    ERR_clear_error();
    g_legacy_ctx.store(g_legacy.ctx);
}

void free_legacy() {
    std::lock_guard guard(g_legacy_lock);
    g_legacy_ctx.store(nullptr);
    if (g_legacy.legacy) OSSL_PROVIDER_unload(g_legacy.legacy);
    if (g_legacy.def) OSSL_PROVIDER_unload(g_legacy.def);
    if (g_legacy.ctx) OSSL_LIB_CTX_free(g_legacy.ctx);
    g_legacy = LegacyCtx{};
}

}  // namespace

OSSL_LIB_CTX* kt_ssl_legacy_ctx() {
    OSSL_LIB_CTX* ctx = g_legacy_ctx.load();
    if (ctx) return ctx;
    load_legacy();
    return g_legacy_ctx.load();
}

bool kt_ignore_sigpipe() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGPIPE, &action, nullptr) == 0;
}

bool kt_init(const char16_t* locale) {
    const std::string name =
        locale ? kt_utf8_from_utf16(locale, std::char_traits<char16_t>::length(locale)) : "";
    std::setlocale(LC_ALL, name.c_str());
    KT_LogMan::singleton().log_format(KT_LOG_INFO, u"%s", u"Program started.");
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // Xerces-C starts with the XML module, on the first use of XML (core/kt_xml.h).
    raise_open_file_limit();
    // OpenSSL 1.1 and later lock for themselves; no locking callback is needed.
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    load_legacy();
    kt_ssl_thr_init();
    return true;
}

bool kt_cleanup() {
    KT_Thread::man().term();
    kt_xml_module_term();
    kt_ssl_thr_cleanup();
    free_legacy();
    KT_LogMan::singleton().log_format(KT_LOG_INFO, u"%s", u"Program terminated.");
    return true;
}

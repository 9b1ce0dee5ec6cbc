#include "core/kt_init.h"

#include <sys/resource.h>

#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>

#include "core/kt_log.h"
#include "core/kt_thread.h"
#include "core/kt_utf8.h"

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

}  // namespace

bool kt_ignore_sigpipe() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGPIPE, &action, nullptr) == 0;
}

void kt_ssl_thr_init() {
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
}

bool kt_init(const char16_t* locale) {
    const std::string name =
        locale ? kt_utf8_from_utf16(locale, std::char_traits<char16_t>::length(locale)) : "";
    std::setlocale(LC_ALL, name.c_str());
    KT_LogMan::singleton().log_format(KT_LOG_INFO, u"%s", u"Program started.");
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    try {
        xercesc::XMLPlatformUtils::Initialize();
    } catch (const xercesc::XMLException&) {
        return false;
    }
    raise_open_file_limit();
    // OpenSSL 1.1 and later lock for themselves; no locking callback is needed.
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    kt_ssl_thr_init();
    return true;
}

bool kt_cleanup() {
    KT_Thread::man().term();
    xercesc::XMLPlatformUtils::Terminate();
    kt_ssl_thr_cleanup();
    KT_LogMan::singleton().log_format(KT_LOG_INFO, u"%s", u"Program terminated.");
    return true;
}

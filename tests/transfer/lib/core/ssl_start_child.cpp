// A process that starts the library and then either stops it with kt_cleanup and prints
// OpenSSL's text of one of its TLS errors ("cleanup"), or leaves main at once without kt_cleanup,
// OpenSSL's start perhaps still under way ("exit"). Exits 0 when it got that far.
//
//   rktstd_ssl_start_child cleanup|exit
#include <cstdio>
#include <string>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "core/kt_init.h"

int main(int argc, char** argv) {
    if (argc != 2 || !kt_init(u"C.UTF-8")) return 2;
    if (std::string(argv[1]) == "exit") return 0;
    kt_cleanup();
    const char* text =
        ERR_reason_error_string(ERR_PACK(ERR_LIB_SSL, 0, SSL_R_WRONG_VERSION_NUMBER));
    std::printf("%s\n", text ? text : "(none)");
    return 0;
}

// SSH-2 message numbers (RFC 4250, section 4.1) and the algorithm offer (SSH_MSG_KEXINIT,
// RFC 4253, section 7.1), the one message the client both writes and reads as a whole record.
// The other messages are built with KT_SshWriter and parsed with KT_SshReader where the session
// sends and handles them (kt_ssh_sess.cpp), each field bounds-checked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/kt_export.h"
#include "core/kt_storage.h"

enum KT_SSH_MSG : std::uint8_t {
    KT_SSH_MSG_DISCONNECT = 1,
    KT_SSH_MSG_IGNORE = 2,
    KT_SSH_MSG_UNIMPLEMENTED = 3,
    KT_SSH_MSG_DEBUG = 4,
    KT_SSH_MSG_SERVICE_REQUEST = 5,
    KT_SSH_MSG_SERVICE_ACCEPT = 6,
    KT_SSH_MSG_EXT_INFO = 7,  // RFC 8308
    KT_SSH_MSG_KEXINIT = 20,
    KT_SSH_MSG_NEWKEYS = 21,
    KT_SSH_MSG_KEX_ECDH_INIT = 30,  // also KEXDH_INIT of RFC 4253
    KT_SSH_MSG_KEX_ECDH_REPLY = 31,
    KT_SSH_MSG_USERAUTH_REQUEST = 50,
    KT_SSH_MSG_USERAUTH_FAILURE = 51,
    KT_SSH_MSG_USERAUTH_SUCCESS = 52,
    KT_SSH_MSG_USERAUTH_BANNER = 53,
    KT_SSH_MSG_USERAUTH_60 = 60,  // PK_OK or PASSWD_CHANGEREQ: neither is asked for
    KT_SSH_MSG_GLOBAL_REQUEST = 80,
    KT_SSH_MSG_REQUEST_SUCCESS = 81,
    KT_SSH_MSG_REQUEST_FAILURE = 82,
    KT_SSH_MSG_CHANNEL_OPEN = 90,
    KT_SSH_MSG_CHANNEL_OPEN_CONFIRMATION = 91,
    KT_SSH_MSG_CHANNEL_OPEN_FAILURE = 92,
    KT_SSH_MSG_CHANNEL_WINDOW_ADJUST = 93,
    KT_SSH_MSG_CHANNEL_DATA = 94,
    KT_SSH_MSG_CHANNEL_EXTENDED_DATA = 95,
    KT_SSH_MSG_CHANNEL_EOF = 96,
    KT_SSH_MSG_CHANNEL_CLOSE = 97,
    KT_SSH_MSG_CHANNEL_REQUEST = 98,
    KT_SSH_MSG_CHANNEL_SUCCESS = 99,
    KT_SSH_MSG_CHANNEL_FAILURE = 100,
};

// Whether a message belongs to the transport's key exchange (RFC 4253, section 7.1: between the
// client's KEXINIT and its NEWKEYS nothing else may be sent).
inline bool kt_ssh_kex_msg(std::uint8_t n) {
    return (n >= 1 && n <= 4) || (n >= 20 && n <= 49);
}

class KT_API KT_SshKeyEx {
public:
    enum List : unsigned {
        kKex,
        kHostKey,
        kEncCtoS,
        kEncStoC,
        kMacCtoS,
        kMacStoC,
        kCompCtoS,
        kCompStoC,
        kLangCtoS,
        kLangStoC,
        kLists
    };

    // A fresh cookie of 16 random bytes (OpenSSL's generator).
    KT_SshKeyEx();

    std::string cookie;
    std::string lists[kLists];
    bool first_kex_follows = false;
    std::uint32_t reserved = 0;

    // The whole payload, message number included.
    [[nodiscard]] bool write(KT_Stream& out) const;
    // From a payload after its message number; false at the first field that does not read.
    [[nodiscard]] bool read(std::string_view body);
};

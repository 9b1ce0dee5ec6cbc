// NTLM messages of the HTTP client (the NTLM over HTTP handshake): the NEGOTIATE message (type 1),
// the reader of the server's CHALLENGE (type 2), and the AUTHENTICATE message (type 3) with the
// NTLMv2 responses (LMv2 and NTv2). The old NTLMv1 response is built only when the caller asks
// for it (a data source's switch, off by default): it is weak and servers should refuse it.
//
// MD4 and DES come from the library context of kt_ssl_legacy_ctx.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/kt_export.h"
#include "core/kt_string.h"

enum : std::uint32_t {
    KT_NTLM_UNICODE = 0x00000001,
    KT_NTLM_OEM = 0x00000002,
    KT_NTLM_REQUEST_TARGET = 0x00000004,
    KT_NTLM_NTLM = 0x00000200,
    KT_NTLM_ALWAYS_SIGN = 0x00008000,
    KT_NTLM_EXTENDED_SECURITY = 0x00080000,
    KT_NTLM_TARGET_INFO = 0x00800000,
    KT_NTLM_128 = 0x20000000,
    KT_NTLM_56 = 0x80000000,
};

// What a CHALLENGE message carries.
struct KT_API KT_NtlmMsg2 {
    std::uint32_t flags = 0;
    unsigned char challenge[8] = {};
    std::string target_name;
    std::string target_info;

    // Reads a message; false (unchanged meaning) when it is too short, not a type-2 message, or
    // a buffer reaches outside it.
    [[nodiscard]] bool read(const unsigned char* bytes, std::size_t count);
};

// The NEGOTIATE message.
KT_API std::string kt_ntlm_msg1();

struct KT_API KT_NtlmCreds {
    KT_String user;  // "DOMAIN\user" or "user"
    KT_String pass;
    KT_String workstation;
    bool v1 = false;  // the NTLMv1 response instead of NTLMv2
};

// The AUTHENTICATE message for a challenge. `client_challenge` (8 bytes) and `timestamp`
// (Windows file time) are normally random and now; the tests fix them. Empty on failure
// (MD4 unavailable).
KT_API std::string kt_ntlm_msg3(const KT_NtlmMsg2& msg2, const KT_NtlmCreds& creds,
                                const unsigned char client_challenge[8], std::uint64_t timestamp);
// The same with a random client challenge and the current time.
KT_API std::string kt_ntlm_msg3(const KT_NtlmMsg2& msg2, const KT_NtlmCreds& creds);

// The NTOWFv2 key (RFC-less: MS-NLMP section 3.3.2), exposed for the tests' known answers.
KT_API std::string kt_ntlm_ntowf_v2(const KT_String& user, const KT_String& domain,
                                    const KT_String& pass);

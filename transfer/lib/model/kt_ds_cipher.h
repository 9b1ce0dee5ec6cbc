// The enciphered forms of the data-source file.
//
// "ENC-BF": the six bytes, then the plain file behind a 32-bit little-endian count, zero-padded
// and enciphered with Blowfish-ECB under the master password (KT_Stream::encrypt_bf). Only read:
// it has no salt and no integrity check, so a file read in it is written in the form below at
// its next save.
//
// "ENC-V2" (written): the six bytes, a header and AES-256-GCM ciphertext with its tag:
//   version (1), key derivation (1: scrypt), log2 N, r, p (1 byte each), salt (16),
//   nonce (12), ciphertext, tag (16)
// The key is scrypt of the UTF-8 password with the salt; the header is the additional
// authenticated data, so a changed byte anywhere fails the check.
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"

enum KT_DS_FORM : std::uint8_t {
    KT_DS_FORM_PLAIN = 0,
    KT_DS_FORM_BF = 1,
    KT_DS_FORM_V2 = 2,
};

class KT_API KT_DsCipher {
public:
    static constexpr char kPrefixBf[] = "ENC-BF";
    static constexpr char kPrefixV2[] = "ENC-V2";
    static constexpr std::size_t kPrefix = 6;

    // The form of a file's bytes (plain unless longer than the prefix and starting with it).
    static KT_DS_FORM form(const KT_Stream& content);
    // The ENC-V2 form of the plain bytes under the password (fresh salt and nonce); false when
    // the password is empty or the cipher failed.
    [[nodiscard]] static bool encipher(const KT_Stream& plain, const KT_String& pass,
                                       KT_Stream& out);
    // Replaces an enciphered content (either form) with its plain bytes; false, with `error`
    // set and the content unchanged, for a wrong password or a damaged file.
    [[nodiscard]] static bool decipher(KT_Stream& content, const KT_String& pass, KT_String& error);
    // The highest scrypt cost (log2 N) a file may ask for; the default takes what this program
    // writes with room to spare. Fuzz targets set it low.
    static void set_max_log2n(unsigned log2n);
};

// Blowfish (Schneier, 1993): 64-bit blocks, 16 rounds, sub-keys initialised from the digits of
// pi. The two 32-bit halves of a block are big-endian. Used by the library for values it must be
// able to read back (passwords, the TLS key pass phrase, an encrypted data-source file); every use
// is ECB with a zero initialisation vector.
//
// A key schedule is built per call (521 block encryptions); nothing is cached, so the routines
// may run on any number of threads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kt_export.h"

enum KT_BF_MODE { KT_BF_ECB = 0, KT_BF_CBC = 1, KT_BF_CFB = 2 };

struct KT_BfKey {
    unsigned char iv[8];
    unsigned char chain[8];
    std::uint32_t p[18];
    std::uint32_t s[4][256];
};

// Throws std::invalid_argument("Incorrect key length") for an empty key; a key longer than 56
// bytes is cut to its first 56.
KT_API void kt_bf_set_key(KT_BfKey& key, const unsigned char iv[8], const unsigned char* key_bytes,
                          std::size_t key_length);
// In place over the whole buffer; throw std::invalid_argument("Incorrect buffer length") for a
// length of 0 or one that is not a multiple of 8. CBC and CFB (64-bit feedback) start from the
// key's initialisation vector on every call.
KT_API void kt_bf_encrypt(KT_BF_MODE mode, std::size_t length, unsigned char* buffer,
                          KT_BfKey& key);
KT_API void kt_bf_decrypt(std::size_t length, KT_BF_MODE mode, unsigned char* buffer,
                          KT_BfKey& key);

// ECB with a zero initialisation vector: the form every library caller uses. The caller passes a
// key that is not empty and a buffer whose length is a multiple of 8.
KT_API void kt_bf_ecb_encrypt(unsigned char* buffer, std::size_t length, const unsigned char* key,
                              std::size_t key_length);
KT_API void kt_bf_ecb_decrypt(unsigned char* buffer, std::size_t length, const unsigned char* key,
                              std::size_t key_length);

// bcrypt_pbkdf: the key-derivation function of OpenSSH's private key files (PROTOCOL.key), a
// PBKDF2-like construction over the "eksblowfish" key schedule of bcrypt with SHA-512.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kt_export.h"

// Fills key[0..key_len) from the pass phrase and salt; false for an empty pass phrase, salt or
// key, zero rounds, or a key longer than 1024 bytes.
[[nodiscard]] KT_API bool kt_bcrypt_pbkdf(const unsigned char* pass, std::size_t pass_len,
                                          const unsigned char* salt, std::size_t salt_len,
                                          unsigned char* key, std::size_t key_len, unsigned rounds);

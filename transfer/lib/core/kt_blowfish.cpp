/*
 * Encrypts and decrypts buffers in place with Blowfish, in ECB, CBC or CFB mode. kt_bf_set_key
 * must fill a KT_BfKey before kt_bf_encrypt or kt_bf_decrypt uses it; the two ECB functions at the
 * end do both steps in one call. Encryption and decryption write the chain field of the key, so
 * one key object must not be used by two threads at once.
 */
#include "core/kt_blowfish.h"

#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

#include "core/kt_blowfish_tables.inc"

// The four bytes of x, highest first, each index one box: 0x01020304 reads entries 1, 2, 3 and 4.
// The additions wrap at 32 bits, as the cipher requires.
std::uint32_t feistel(const KT_BfKey& k, std::uint32_t x) {
    const std::uint32_t a = k.s[0][x >> 24];
    const std::uint32_t b = k.s[1][(x >> 16) & 0xFF];
    const std::uint32_t c = k.s[2][(x >> 8) & 0xFF];
    const std::uint32_t d = k.s[3][x & 0xFF];
    return ((a + b) ^ c) + d;
}

void encrypt_halves(const KT_BfKey& k, std::uint32_t& l, std::uint32_t& r) {
    for (int i = 0; i < 16; ++i) {
        l ^= k.p[i];
        r ^= feistel(k, l);
        std::swap(l, r);
    }
    // Undoes the swap of the last round before the two remaining subkeys are mixed in.
    std::swap(l, r);
    r ^= k.p[16];
    l ^= k.p[17];
}

// The same rounds with the subkeys in reverse order, 17 down to 2 and then 1 and 0, which undoes
// encrypt_halves.
void decrypt_halves(const KT_BfKey& k, std::uint32_t& l, std::uint32_t& r) {
    for (int i = 17; i > 1; --i) {
        l ^= k.p[i];
        r ^= feistel(k, l);
        std::swap(l, r);
    }
    std::swap(l, r);
    r ^= k.p[1];
    l ^= k.p[0];
}

std::uint32_t load_be(const unsigned char* b) {
    // Each byte is widened before the shift; as a plain int, a byte of 0x80 or more shifted by 24
    // would reach the sign bit.
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           b[3];
}

void store_be(unsigned char* b, std::uint32_t v) {
    b[0] = static_cast<unsigned char>(v >> 24);
    b[1] = static_cast<unsigned char>(v >> 16);
    b[2] = static_cast<unsigned char>(v >> 8);
    b[3] = static_cast<unsigned char>(v);
}

// Reads all of in before it writes out, so both may be the same array, as the callers here rely
// on.
void encrypt_block(const KT_BfKey& k, const unsigned char in[8], unsigned char out[8]) {
    std::uint32_t l = load_be(in);
    std::uint32_t r = load_be(in + 4);
    encrypt_halves(k, l, r);
    store_be(out, l);
    store_be(out + 4, r);
}

void decrypt_block(const KT_BfKey& k, const unsigned char in[8], unsigned char out[8]) {
    std::uint32_t l = load_be(in);
    std::uint32_t r = load_be(in + 4);
    decrypt_halves(k, l, r);
    store_be(out, l);
    store_be(out + 4, r);
}

// No padding is added here, so callers must supply whole blocks; the check runs before any byte of
// the buffer changes.
void check_length(std::size_t length) {
    if (length == 0 || length % 8 != 0) throw std::invalid_argument("Incorrect buffer length");
}

}  // namespace

void kt_bf_set_key(KT_BfKey& key, const unsigned char iv[8], const unsigned char* key_bytes,
                   std::size_t key_length) {
    if (key_length == 0 || !key_bytes) throw std::invalid_argument("Incorrect key length");
    // Bytes after the 56th have no effect on the schedule.
    if (key_length > 56) key_length = 56;
    std::memcpy(key.iv, iv, 8);
    std::memcpy(key.chain, iv, 8);
    std::memcpy(key.p, kBfInitP, sizeof key.p);
    std::memcpy(key.s, kBfInitS, sizeof key.s);
    std::size_t j = 0;
    for (auto& word : key.p) {
        std::uint32_t data = 0;
        for (int k = 0; k < 4; ++k) {
            data = (data << 8) | key_bytes[j];
            // The key repeats across word borders: for the key bytes 1, 2, 3 the first word is
            // 01020301 and the second 02030102.
            j = (j + 1) % key_length;
        }
        word ^= data;
    }
    std::uint32_t l = 0;
    std::uint32_t r = 0;
    for (int i = 0; i < 18; i += 2) {
        // l and r carry over from one step to the next, and each step already uses the entries
        // replaced before it. The order, subkeys first and then the boxes, is therefore part of
        // the result.
        encrypt_halves(key, l, r);
        key.p[i] = l;
        key.p[i + 1] = r;
    }
    for (auto& box : key.s) {
        for (int i = 0; i < 256; i += 2) {
            encrypt_halves(key, l, r);
            box[i] = l;
            box[i + 1] = r;
        }
    }
}

void kt_bf_encrypt(KT_BF_MODE mode, std::size_t length, unsigned char* buffer, KT_BfKey& key) {
    check_length(length);
    // Each call starts again from the IV. In CBC or CFB, two calls of 8 bytes therefore differ
    // from one call of 16, where the second block depends on the first.
    std::memcpy(key.chain, key.iv, 8);
    for (std::size_t off = 0; off < length; off += 8) {
        unsigned char* block = buffer + off;
        switch (mode) {
            case KT_BF_ECB:
                encrypt_block(key, block, block);
                break;
            case KT_BF_CBC:
                for (int i = 0; i < 8; ++i) block[i] ^= key.chain[i];
                encrypt_block(key, block, block);
                std::memcpy(key.chain, block, 8);
                break;
            case KT_BF_CFB: {
                unsigned char stream[8];
                encrypt_block(key, key.chain, stream);
                for (int i = 0; i < 8; ++i) block[i] ^= stream[i];
                std::memcpy(key.chain, block, 8);
                break;
            }
        }
    }
}

// Takes length before mode, the other way round from kt_bf_encrypt.
void kt_bf_decrypt(std::size_t length, KT_BF_MODE mode, unsigned char* buffer, KT_BfKey& key) {
    check_length(length);
    std::memcpy(key.chain, key.iv, 8);
    for (std::size_t off = 0; off < length; off += 8) {
        unsigned char* block = buffer + off;
        unsigned char cipher[8];
        // The block is overwritten in place, but the next one needs its ciphertext for the chain.
        std::memcpy(cipher, block, 8);
        switch (mode) {
            case KT_BF_ECB:
                decrypt_block(key, block, block);
                break;
            case KT_BF_CBC:
                decrypt_block(key, block, block);
                for (int i = 0; i < 8; ++i) block[i] ^= key.chain[i];
                std::memcpy(key.chain, cipher, 8);
                break;
            case KT_BF_CFB: {
                unsigned char stream[8];
                // CFB also encrypts the chain when decrypting: both directions XOR the data with
                // the same stream.
                encrypt_block(key, key.chain, stream);
                for (int i = 0; i < 8; ++i) block[i] ^= stream[i];
                std::memcpy(key.chain, cipher, 8);
                break;
            }
        }
    }
}

void kt_bf_ecb_encrypt(unsigned char* buffer, std::size_t length, const unsigned char* key,
                       std::size_t key_length) {
    // kt_bf_set_key copies eight bytes from here, but ECB does not use the chain, so they do not
    // affect the output.
    static const unsigned char zero_iv[8] = {};
    KT_BfKey schedule;
    kt_bf_set_key(schedule, zero_iv, key, key_length);
    kt_bf_encrypt(KT_BF_ECB, length, buffer, schedule);
}

void kt_bf_ecb_decrypt(unsigned char* buffer, std::size_t length, const unsigned char* key,
                       std::size_t key_length) {
    static const unsigned char zero_iv[8] = {};
    // Built anew for each call; for many buffers under one key, a KT_BfKey kept by the caller
    // saves repeating the key setup.
    KT_BfKey schedule;
    kt_bf_set_key(schedule, zero_iv, key, key_length);
    kt_bf_decrypt(length, KT_BF_ECB, buffer, schedule);
}

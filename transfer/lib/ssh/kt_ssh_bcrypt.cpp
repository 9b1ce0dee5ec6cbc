/*
 * Derives key bytes from a pass phrase and a salt. Both are reduced to SHA-512 digests, which
 * drive a deliberately slow Blowfish key schedule; the resulting cipher encrypts a fixed text to
 * give 32 bytes. kt_bcrypt_pbkdf repeats this per round, XORs the results into one block, and
 * scatters the blocks over the key. Every hash starts from a fresh copy of the initial tables, so
 * rounds are linked by the digests alone.
 */
#include "ssh/kt_ssh_bcrypt.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>

namespace {

#include "core/kt_blowfish_tables.inc"

// The array sizes must match the initial tables, because bcrypt_hash copies by the size of these
// members.
struct BfState {
    std::uint32_t p[18];
    std::uint32_t s[4][256];
};

std::uint32_t f(const BfState& c, std::uint32_t x) {
    return ((c.s[0][x >> 24] + c.s[1][(x >> 16) & 0xFF]) ^ c.s[2][(x >> 8) & 0xFF]) +
           c.s[3][x & 0xFF];
}

// Each pass does two of the 16 rounds with the halves in alternate roles, which saves a swap per
// round. The halves are crossed once, on the way out.
void encipher(const BfState& c, std::uint32_t& xl, std::uint32_t& xr) {
    std::uint32_t l = xl ^ c.p[0];
    std::uint32_t r = xr;
    for (int i = 1; i <= 16; i += 2) {
        r ^= f(c, l) ^ c.p[i];
        l ^= f(c, r) ^ c.p[i + 1];
    }
    xl = r ^ c.p[17];
    xr = l;
}

// Four bytes of the data as one big-endian word, running round the data.
std::uint32_t stream2word(const unsigned char* data, std::size_t n, std::size_t& pos) {
    // The wrap is tested per byte, so a word can begin at the end of the data and finish at its
    // start. n must be at least 1.
    std::uint32_t w = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos >= n) pos = 0;
        w = (w << 8) | data[pos++];
    }
    return w;
}

// The key schedule with a salt (data may be null for the salt-less form, expand0state).
void expand(BfState& c, const unsigned char* data, std::size_t data_len, const unsigned char* key,
            std::size_t key_len) {
    std::size_t j = 0;
    // 18 words take 72 bytes, so with a 64-byte key the last two words reuse its first 8 bytes.
    for (std::uint32_t& p : c.p) p ^= stream2word(key, key_len, j);
    j = 0;
    std::uint32_t l = 0;
    std::uint32_t r = 0;
    // The pair l, r carries over from call to call, and each result is stored before the next
    // encryption uses the state. The subkeys must therefore be replaced before the boxes, and in
    // ascending order.
    const auto next = [&](std::uint32_t& a, std::uint32_t& b) {
        if (data) {
            l ^= stream2word(data, data_len, j);
            r ^= stream2word(data, data_len, j);
        }
        encipher(c, l, r);
        a = l;
        b = r;
    };
    for (int i = 0; i < 18; i += 2) next(c.p[i], c.p[i + 1]);
    for (auto& box : c.s) {
        for (int k = 0; k < 256; k += 2) next(box[k], box[k + 1]);
    }
}

constexpr std::size_t kHash = 32;

void bcrypt_hash(const unsigned char* sha_pass, const unsigned char* sha_salt, unsigned char* out) {
    static const char kText[] = "OxychromaticBlowfishSwatDynamite";
    BfState c;
    std::memcpy(c.p, kBfInitP, sizeof c.p);
    std::memcpy(c.s, kBfInitS, sizeof c.s);
    expand(c, sha_salt, 64, sha_pass, 64);
    // Each expand call continues from the state the previous one left, so swapping the salt and
    // pass steps would change the result.
    for (int i = 0; i < 64; ++i) {
        expand(c, nullptr, 0, sha_salt, 64);
        expand(c, nullptr, 0, sha_pass, 64);
    }
    std::uint32_t cdata[8];
    std::size_t j = 0;
    for (std::uint32_t& w : cdata) {
        w = stream2word(reinterpret_cast<const unsigned char*>(kText), kHash, j);
    }
    for (int i = 0; i < 64; ++i) {
        for (int b = 0; b < 8; b += 2) encipher(c, cdata[b], cdata[b + 1]);
    }
    // The words were read big-endian but leave low byte first: 0x01020304 is written as 04 03 02
    // 01.
    for (int i = 0; i < 8; ++i) {
        out[4 * i + 3] = static_cast<unsigned char>(cdata[i] >> 24);
        out[4 * i + 2] = static_cast<unsigned char>(cdata[i] >> 16);
        out[4 * i + 1] = static_cast<unsigned char>(cdata[i] >> 8);
        out[4 * i + 0] = static_cast<unsigned char>(cdata[i]);
    }
    OPENSSL_cleanse(&c, sizeof c);
}

bool sha512(const unsigned char* a, std::size_t na, const unsigned char* b, std::size_t nb,
            unsigned char* out) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha512(), nullptr) == 1 &&
                    EVP_DigestUpdate(ctx, a, na) == 1 &&
                    (nb == 0 || EVP_DigestUpdate(ctx, b, nb) == 1) &&
                    EVP_DigestFinal_ex(ctx, out, nullptr) == 1;
    EVP_MD_CTX_free(ctx);
    return ok;
}

}  // namespace

bool kt_bcrypt_pbkdf(const unsigned char* pass, std::size_t pass_len, const unsigned char* salt,
                     std::size_t salt_len, unsigned char* key, std::size_t key_len,
                     unsigned rounds) {
    if (rounds < 1 || pass_len == 0 || salt_len == 0 || key_len == 0 || key_len > kHash * kHash)
        return false;
    // The stride is also the number of blocks needed. For a 48-byte key it is 2 and amt is 24:
    // block 1 fills bytes 0, 2 to 46 and block 2 fills bytes 1, 3 to 47.
    const std::size_t stride = (key_len + kHash - 1) / kHash;
    std::size_t amt = (key_len + stride - 1) / stride;
    unsigned char sha_pass[64];
    unsigned char sha_salt[64];
    unsigned char out[kHash];
    unsigned char tmp[kHash];
    if (!sha512(pass, pass_len, nullptr, 0, sha_pass)) return false;
    std::size_t left = key_len;
    for (std::uint32_t count = 1; left > 0; ++count) {
        const unsigned char count_salt[4] = {
            static_cast<unsigned char>(count >> 24), static_cast<unsigned char>(count >> 16),
            static_cast<unsigned char>(count >> 8), static_cast<unsigned char>(count)};
        if (!sha512(salt, salt_len, count_salt, 4, sha_salt)) return false;
        bcrypt_hash(sha_pass, sha_salt, tmp);
        std::memcpy(out, tmp, sizeof out);
        // Later rounds use the digest of the previous result in place of the salt's; with rounds
        // equal to 1 the first result stands alone.
        for (unsigned i = 1; i < rounds; ++i) {
            if (!sha512(tmp, sizeof tmp, nullptr, 0, sha_salt)) return false;
            bcrypt_hash(sha_pass, sha_salt, tmp);
            for (std::size_t k = 0; k < sizeof out; ++k) out[k] ^= tmp[k];
        }
        // Unlike PBKDF2 the output is spread over the key (every stride-th byte).
        amt = amt < left ? amt : left;
        std::size_t i = 0;
        for (; i < amt; ++i) {
            const std::size_t dest = i * stride + (count - 1);
            // Rounding amt up can overshoot. A 97-byte key has stride 4 and amt 25; block 2 would
            // put its 25th byte at 97, so it stops after 24.
            if (dest >= key_len) break;
            key[dest] = out[i];
        }
        // Subtracting the bytes really written, not amt, keeps the loop running until the key is
        // full.
        left -= i;
    }
    OPENSSL_cleanse(sha_pass, sizeof sha_pass);
    OPENSSL_cleanse(out, sizeof out);
    OPENSSL_cleanse(tmp, sizeof tmp);
    return true;
}

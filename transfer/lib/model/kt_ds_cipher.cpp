/*
 * Recognises, writes and reads the password-protected forms of a file held in memory. Enciphering
 * fills a header with the cost parameters and a random salt and nonce, derives the key from
 * password and salt, and runs AES-GCM over the body with the header authenticated. Deciphering
 * picks the path by prefix and, for the newer form, takes the parameters back from the header.
 * Both directions share derive and gcm, and replace the target stream only once the cryptographic
 * work has succeeded.
 */
#include "model/kt_ds_cipher.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "core/kt_utf8.h"

namespace {

constexpr std::uint8_t kVersion = 1;
constexpr std::uint8_t kKdfScrypt = 1;
// Written: N = 2^15, r = 8, p = 1 (32 MiB, a fraction of a second).
constexpr std::uint8_t kLog2N = 15;
constexpr std::uint8_t kR = 8;
constexpr std::uint8_t kP = 1;
constexpr std::size_t kSalt = 16;
constexpr std::size_t kNonce = 12;
constexpr std::size_t kTag = 16;
// 6 + 5 + 16 + 12 = 39 bytes, all of them authenticated along with the body.
constexpr std::size_t kHeader = KT_DsCipher::kPrefix + 5 + kSalt + kNonce;
constexpr std::size_t kKey = 32;

std::atomic<unsigned> g_max_log2n{17};

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

bool derive(const KT_String& pass, const unsigned char* salt, std::uint8_t log2n, std::uint8_t r,
            std::uint8_t p, unsigned char* key) {
    std::string utf8;
    if (!kt_utf8_encode(pass.view(), utf8)) return false;
    const std::uint64_t n = std::uint64_t{1} << log2n;
    // scrypt needs 128 * r * N bytes, and more for p; allow that and a little.
    const std::uint64_t maxmem = 128 * std::uint64_t{r} * (n + std::uint64_t{p}) + (1u << 20);
    // OpenSSL refuses to exceed maxmem, and its default of 32 MiB is just too little for the
    // written cost; at N = 2^15, r = 8, p = 1 the allowance is 34604032 bytes.
    return EVP_PBE_scrypt(utf8.data(), utf8.size(), salt, kSalt, n, r, p, maxmem, key, kKey) == 1;
}

bool gcm(bool encrypt, const unsigned char* key, const unsigned char* nonce,
         const unsigned char* aad, std::size_t aad_len, const unsigned char* in, std::size_t len,
         unsigned char* out, unsigned char* tag) {
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int n = 0;
    if (!ctx || len > 0x7FFFFFFF) return false;
    // The order matters: the cipher is chosen first, then the nonce length, and only then are key
    // and nonce loaded (-1 keeps the direction). The update with a null output feeds the
    // authenticated header and must precede the body.
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr,
                          encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) != 1 ||
        EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, key, nonce, -1) != 1 ||
        EVP_CipherUpdate(ctx.get(), nullptr, &n, aad, static_cast<int>(aad_len)) != 1)
        return false;
    if (len && EVP_CipherUpdate(ctx.get(), out, &n, in, static_cast<int>(len)) != 1) return false;
    // When deciphering, the expected tag must be set before the final call, which compares it;
    // when enciphering, the tag exists only after that call.
    if (!encrypt && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag, tag) != 1)
        return false;
    if (EVP_CipherFinal_ex(ctx.get(), out + len, &n) != 1) return false;
    return !encrypt || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTag, tag) == 1;
}

bool decipher_v2(KT_Stream& content, const KT_String& pass, KT_String& error) {
    const unsigned char* d = content.data();
    const std::size_t len = content.length();
    // The shortest valid file is 39 + 16 = 55 bytes with an empty body; this also keeps the body
    // length below from wrapping.
    if (len < kHeader + kTag) {
        error = u"the enciphered file is too short";
        return false;
    }
    const unsigned char* h = d + KT_DsCipher::kPrefix;
    const std::uint8_t version = h[0], kdf = h[1], log2n = h[2], r = h[3], p = h[4];
    if (version != kVersion || kdf != kKdfScrypt) {
        error = u"the enciphered file has a form this version does not know";
        return false;
    }
    // The costs come from the file and are not yet authenticated, so they are bounded before any
    // memory is spent. At the default limit, log2 N = 17 with r = 16 takes about 256 MiB.
    if (log2n < 1 || log2n > g_max_log2n.load() || r < 1 || r > 16 || p < 1 || p > 4) {
        error = u"the enciphered file asks for a key derivation beyond the allowed cost";
        return false;
    }
    std::array<unsigned char, kKey> key{};
    if (!derive(pass, h + 5, log2n, r, p, key.data())) {
        error = u"the key could not be derived from the password";
        return false;
    }
    const std::size_t body = len - kHeader - kTag;
    std::array<unsigned char, kTag> tag{};
    std::memcpy(tag.data(), d + len - kTag, kTag);
    std::string plain(body + 16, '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    // GCM yields plain bytes before the tag is checked, so they go to a separate buffer, and
    // `content`, which `d` points into, stays intact until the check passes.
    if (!gcm(false, key.data(), h + 5 + kSalt, d, kHeader, d + kHeader, body, out, tag.data())) {
        error = u"wrong password, or the enciphered file is damaged";
        return false;
    }
    content.clear();
    return content.append(plain.data(), body);
}

}  // namespace

KT_DS_FORM KT_DsCipher::form(const KT_Stream& content) {
    if (content.length() <= kPrefix) return KT_DS_FORM_PLAIN;
    if (std::memcmp(content.data(), kPrefixBf, kPrefix) == 0) return KT_DS_FORM_BF;
    if (std::memcmp(content.data(), kPrefixV2, kPrefix) == 0) return KT_DS_FORM_V2;
    return KT_DS_FORM_PLAIN;
}

bool KT_DsCipher::encipher(const KT_Stream& plain, const KT_String& pass, KT_Stream& out) {
    if (pass.empty()) return false;
    std::array<unsigned char, kHeader> header{};
    std::memcpy(header.data(), kPrefixV2, kPrefix);
    unsigned char* h = header.data() + kPrefix;
    h[0] = kVersion;
    h[1] = kKdfScrypt;
    h[2] = kLog2N;
    h[3] = kR;
    h[4] = kP;
    // One draw fills the salt and the nonce, which lie side by side. It must come before the key
    // derivation and before the header is authenticated.
    if (RAND_bytes(h + 5, kSalt + kNonce) != 1) return false;
    std::array<unsigned char, kKey> key{};
    if (!derive(pass, h + 5, kLog2N, kR, kP, key.data())) return false;
    std::string body(plain.length() + 16, '\0');
    std::array<unsigned char, kTag> tag{};
    auto* cipher = reinterpret_cast<unsigned char*>(body.data());
    if (!gcm(true, key.data(), h + 5 + kSalt, header.data(), kHeader, plain.data(), plain.length(),
             cipher, tag.data()))
        return false;
    // `plain` must be a different stream from `out`, as its length is still read after this clear.
    out.clear();
    return out.append(header.data(), kHeader) && out.append(body.data(), plain.length()) &&
           out.append(tag.data(), kTag);
}

bool KT_DsCipher::decipher(KT_Stream& content, const KT_String& pass, KT_String& error) {
    const KT_DS_FORM f = form(content);
    if (f == KT_DS_FORM_PLAIN) return true;
    if (pass.empty()) {
        error = u"no password was given";
        return false;
    }
    if (f == KT_DS_FORM_V2) return decipher_v2(content, pass, error);
    // Works on a copy without the prefix, so a failed decryption leaves the content as it was.
    KT_Stream work(content.length());
    if (!work.append(content.data() + kPrefix, content.length() - kPrefix) ||
        !work.decrypt_bf(pass)) {
        error = u"wrong password, or the enciphered file is damaged";
        return false;
    }
    content.clear();
    return content.append(work);
}

void KT_DsCipher::set_max_log2n(unsigned log2n) {
    // Limits reading only; a value below 15 makes decipher refuse files that encipher writes.
    g_max_log2n.store(log2n);
}

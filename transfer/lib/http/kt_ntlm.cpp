/*
 * Builds and reads the NTLM handshake messages as raw byte strings. A caller sends the first
 * message, gives the server's reply to KT_NtlmMsg2::read, then passes the filled struct with the
 * credentials to kt_ntlm_msg3; its short overload draws a random challenge and the current time
 * and calls the full one. Each built message starts as a zero-filled fixed part that the
 * little-endian helpers patch at byte offsets, and payloads are appended behind it. When MD4 or
 * DES fails, the message comes back empty, so callers must test for that.
 */
#include "http/kt_ntlm.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <chrono>
#include <cstring>

#include "core/kt_init.h"

namespace {

constexpr char kSignature[8] = {'N', 'T', 'L', 'M', 'S', 'S', 'P', '\0'};

// Writes in place and does not grow the string, so it must already hold at + 2 bytes; 0x1234 is
// stored as 34 12.
void put16(std::string& s, std::size_t at, std::uint16_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}

void put32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint16_t get16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t get32(const unsigned char* p) {
    // Each byte is widened before the shift: as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::string utf16le(const KT_String& text) {
    std::string out;
    // Goes by code units, so a surrogate pair passes through as its two halves; "A" becomes 41 00
    // on any host.
    for (std::uint32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.data(i);
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

std::string oem(const KT_String& text) {
    std::string out;
    for (std::uint32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.data(i);
        out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
    }
    return out;
}

std::string md4(const std::string& data) {
    // MD4 is fetched from the legacy context because OpenSSL 3 keeps it out of the default
    // provider. The fetched object is owned here and freed whether or not the digest worked.
    EVP_MD* md = EVP_MD_fetch(kt_ssl_legacy_ctx(), "MD4", nullptr);
    if (!md) return {};
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    const bool ok = EVP_Digest(data.data(), data.size(), out, &n, md, nullptr) == 1;
    EVP_MD_free(md);
    return ok ? std::string(reinterpret_cast<char*>(out), n) : std::string();
}

std::string hmac_md5(const std::string& key, const std::string& data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    if (!HMAC(EVP_md5(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, &n))
        return {};
    return std::string(reinterpret_cast<char*>(out), n);
}

// DES with a 7-byte key spread over 8 bytes (parity bits left 0), one block.
bool des_block(const unsigned char key7[7], const unsigned char in[8], unsigned char out[8]) {
    // Spreads 56 bits over the upper seven bits of eight bytes. For key7 starting 01 80, key[1] is
    // 0x80 | 0x40 = 0xC0. The lowest bit of each byte is the parity position, which DES ignores.
    unsigned char key[8];
    key[0] = key7[0];
    key[1] = static_cast<unsigned char>((key7[0] << 7) | (key7[1] >> 1));
    key[2] = static_cast<unsigned char>((key7[1] << 6) | (key7[2] >> 2));
    key[3] = static_cast<unsigned char>((key7[2] << 5) | (key7[3] >> 3));
    key[4] = static_cast<unsigned char>((key7[3] << 4) | (key7[4] >> 4));
    key[5] = static_cast<unsigned char>((key7[4] << 3) | (key7[5] >> 5));
    key[6] = static_cast<unsigned char>((key7[5] << 2) | (key7[6] >> 6));
    key[7] = static_cast<unsigned char>(key7[6] << 1);
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(kt_ssl_legacy_ctx(), "DES-ECB", nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    int m = 0;
    // Padding must be off: with it, the final call would write a second block past the 8 bytes of
    // `out`.
    const bool ok = cipher && ctx && EVP_EncryptInit_ex2(ctx, cipher, key, nullptr, nullptr) == 1 &&
                    EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
                    EVP_EncryptUpdate(ctx, out, &n, in, 8) == 1 &&
                    EVP_EncryptFinal_ex(ctx, out + n, &m) == 1 && n + m == 8;
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    return ok;
}

void split_user(const KT_String& full, KT_String& user, KT_String& domain) {
    std::uint32_t at = 0;
    if (full.contains(u'\\', 0, &at)) {
        domain = full.part(0, at);
        user = full.part(at + 1, full.length());
    } else {
        domain = KT_String();
        user = full;
    }
}

// Appends a payload buffer and fills its security-buffer record at `rec`.
void add_buffer(std::string& msg, std::size_t rec, const std::string& data) {
    // The record is length, allocated length, offset. The offset is the message size before the
    // append, so the payload must be added last; the first one behind a 64-byte fixed part gets
    // offset 64.
    put16(msg, rec, static_cast<std::uint16_t>(data.size()));
    put16(msg, rec + 2, static_cast<std::uint16_t>(data.size()));
    put32(msg, rec + 4, static_cast<std::uint32_t>(msg.size()));
    msg += data;
}

}  // namespace

bool KT_NtlmMsg2::read(const unsigned char* bytes, std::size_t count) {
    // The fixed fields read below end at byte 32 (the challenge is bytes 24 to 31), so a shorter
    // message cannot be parsed.
    if (!bytes || count < 32 || std::memcmp(bytes, kSignature, 8) != 0 || get32(bytes + 8) != 2)
        return false;
    auto buffer = [&](std::size_t rec, std::string& out) {
        const std::size_t len = get16(bytes + rec);
        const std::size_t off = get32(bytes + rec + 4);
        if (len == 0) return true;
        // Testing the offset first keeps count - off from wrapping: with 100 bytes, offset 90 and
        // length 20, 20 > 10 is refused.
        if (off > count || len > count - off) return false;
        out.assign(reinterpret_cast<const char*>(bytes + off), len);
        return true;
    };
    std::string name;
    std::string info;
    if (!buffer(12, name)) return false;
    const std::uint32_t f = get32(bytes + 20);
    // The target info record takes bytes 40 to 47. A message without room for it, or without the
    // flag, is still accepted with empty target info.
    if (count >= 48 && (f & KT_NTLM_TARGET_INFO) && !buffer(40, info)) return false;
    // Members are set only after both buffers passed, so a refused message leaves the struct as it
    // was.
    flags = f;
    std::memcpy(challenge, bytes + 24, 8);
    target_name = std::move(name);
    target_info = std::move(info);
    return true;
}

std::string kt_ntlm_msg1() {
    std::string msg(32, '\0');
    std::memcpy(msg.data(), kSignature, 8);
    put32(msg, 8, 1);
    put32(msg, 12,
          KT_NTLM_UNICODE | KT_NTLM_OEM | KT_NTLM_REQUEST_TARGET | KT_NTLM_NTLM |
              KT_NTLM_ALWAYS_SIGN | KT_NTLM_EXTENDED_SECURITY | KT_NTLM_128 | KT_NTLM_56);
    return msg;
}

std::string kt_ntlm_ntowf_v2(const KT_String& user, const KT_String& domain,
                             const KT_String& pass) {
    const std::string nt_hash = md4(utf16le(pass));
    if (nt_hash.empty()) return {};
    // Only the user name is upper-cased; the domain enters as given, so its case changes the key.
    return hmac_md5(nt_hash, utf16le(user.upper()) + utf16le(domain));
}

std::string kt_ntlm_msg3(const KT_NtlmMsg2& msg2, const KT_NtlmCreds& creds,
                         const unsigned char client_challenge[8], std::uint64_t timestamp) {
    KT_String user;
    KT_String domain;
    split_user(creds.user, user, domain);
    const std::string server(reinterpret_cast<const char*>(msg2.challenge), 8);
    const std::string client(reinterpret_cast<const char*>(client_challenge), 8);
    std::string lm;
    std::string nt;
    if (creds.v1) {
        std::string key = md4(utf16le(creds.pass));
        if (key.empty()) return {};
        // The 16-byte hash is padded to 21 bytes to give three 7-byte DES keys, the last being two
        // hash bytes and five zeros. Each enciphers the same challenge, making 24 bytes.
        key.resize(21, '\0');
        unsigned char resp[24];
        for (int i = 0; i < 3; ++i) {
            if (!des_block(reinterpret_cast<const unsigned char*>(key.data()) + 7 * i,
                           msg2.challenge, resp + 8 * i))
                return {};
        }
        nt.assign(reinterpret_cast<char*>(resp), 24);
        lm = nt;
    } else {
        const std::string key = kt_ntlm_ntowf_v2(user, domain, creds.pass);
        if (key.empty()) return {};
        // The explicit length is needed because the literal holds zero bytes; without it the
        // string would end after the first two.
        std::string blob("\x01\x01\0\0\0\0\0\0", 8);
        std::string ts(8, '\0');
        for (int i = 0; i < 8; ++i)
            ts[static_cast<std::size_t>(i)] = static_cast<char>((timestamp >> (8 * i)) & 0xFF);
        blob += ts + client + std::string(4, '\0') + msg2.target_info + std::string(4, '\0');
        // The blob follows its HMAC in clear so the server can recompute it. With empty target
        // info the blob is 32 bytes and this response 48.
        nt = hmac_md5(key, server + blob) + blob;
        lm = hmac_md5(key, server + client) + client;
    }
    const bool unicode = msg2.flags & KT_NTLM_UNICODE;
    auto name = [&](const KT_String& s) { return unicode ? utf16le(s) : oem(s); };
    std::string msg(64, '\0');
    std::memcpy(msg.data(), kSignature, 8);
    put32(msg, 8, 3);
    add_buffer(msg, 12, lm);
    add_buffer(msg, 20, nt);
    add_buffer(msg, 28, name(domain));
    add_buffer(msg, 36, name(user));
    add_buffer(msg, 44, name(creds.workstation));
    add_buffer(msg, 52, std::string());
    // Echoes only those of the four listed capabilities that the server offered, and sets exactly
    // one of the Unicode and OEM flags, matching how the names were encoded above.
    put32(msg, 60,
          (msg2.flags & (KT_NTLM_UNICODE | KT_NTLM_EXTENDED_SECURITY | KT_NTLM_128 | KT_NTLM_56)) |
              (unicode ? 0u : static_cast<std::uint32_t>(KT_NTLM_OEM)) | KT_NTLM_NTLM |
              KT_NTLM_ALWAYS_SIGN);
    return msg;
}

std::string kt_ntlm_msg3(const KT_NtlmMsg2& msg2, const KT_NtlmCreds& creds) {
    unsigned char client[8];
    if (RAND_bytes(client, sizeof client) != 1) return {};
    // Windows file time: 100 ns ticks since 1601.
    const auto since_1970 = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
    // Microseconds times 10 are 100 ns ticks, and the constant is the span from 1601 to 1970; one
    // second after 1970 gives 116444736010000000.
    const std::uint64_t ft = static_cast<std::uint64_t>(since_1970) * 10u + 116444736000000000ull;
    return kt_ntlm_msg3(msg2, creds, client, ft);
}

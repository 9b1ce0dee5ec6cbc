/*
 * Turns negotiated algorithm names into working ciphers, MACs and compressors. Static tables
 * supply both the name lists to offer and the row that an instance refers to for its whole life.
 * For a cipher the caller fills the key and IV buffers, calls init, then passes packets through in
 * order, since the OpenSSL context carries the chaining state or counter onward. A MAC needs its
 * key filled before the first compute and sets itself up there. The zlib compressor needs init
 * first and keeps one stream across packets.
 */
#include "ssh/kt_ssh_crypto.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <zlib.h>

#include <array>
#include <cstring>

#include "core/kt_init.h"
#include "ssh/kt_ssh_wire.h"

namespace {

using M = KT_SshCipherMode;

// The array size must equal the number of rows, because a spare zeroed row would hand find a null
// name. For "none" the mode, not the null evp, is what makes available and init return before any
// fetch.
constexpr std::array<KT_SshCipherDef, 13> kCiphers{{
    {.name = "aes128-ctr",
     .evp = "AES-128-CTR",
     .block_size = 16,
     .key_len = 16,
     .iv_len = 16,
     .mode = M::kStream},
    {.name = "aes256-ctr",
     .evp = "AES-256-CTR",
     .block_size = 16,
     .key_len = 32,
     .iv_len = 16,
     .mode = M::kStream},
    {.name = "aes128-gcm@openssh.com",
     .evp = "AES-128-GCM",
     .block_size = 16,
     .key_len = 16,
     .iv_len = 12,
     .mode = M::kGcm},
    {.name = "aes256-gcm@openssh.com",
     .evp = "AES-256-GCM",
     .block_size = 16,
     .key_len = 32,
     .iv_len = 12,
     .mode = M::kGcm},
    {.name = "3des-cbc",
     .evp = "DES-EDE3-CBC",
     .block_size = 8,
     .key_len = 24,
     .iv_len = 8,
     .mode = M::kBlock},
    {.name = "blowfish-cbc",
     .evp = "BF-CBC",
     .block_size = 8,
     .key_len = 16,
     .iv_len = 8,
     .mode = M::kBlock},
    {.name = "cast128-cbc",
     .evp = "CAST5-CBC",
     .block_size = 8,
     .key_len = 16,
     .iv_len = 8,
     .mode = M::kBlock},
    // RC4 is a stream cipher; the packet layer still pads to 8 bytes.
    {.name = "arcfour",
     .evp = "RC4",
     .block_size = 8,
     .key_len = 16,
     .iv_len = 0,
     .mode = M::kStream},
    {.name = "aes128-cbc",
     .evp = "AES-128-CBC",
     .block_size = 16,
     .key_len = 16,
     .iv_len = 16,
     .mode = M::kBlock},
    {.name = "aes192-cbc",
     .evp = "AES-192-CBC",
     .block_size = 16,
     .key_len = 24,
     .iv_len = 16,
     .mode = M::kBlock},
    {.name = "aes256-cbc",
     .evp = "AES-256-CBC",
     .block_size = 16,
     .key_len = 32,
     .iv_len = 16,
     .mode = M::kBlock},
    {.name = "des",
     .evp = "DES-CBC",
     .block_size = 8,
     .key_len = 8,
     .iv_len = 8,
     .mode = M::kBlock},
    {.name = "none", .evp = nullptr, .block_size = 8, .key_len = 0, .iv_len = 0, .mode = M::kNull},
}};

// out_bits shortens the output but not the key: hmac-sha1-96 sends 96 / 8 = 12 bytes yet takes a
// 20-byte key.
constexpr std::array<KT_SshMacDef, 10> kMacs{{
    {.name = "hmac-sha2-256-etm@openssh.com", .digest = "SHA256", .out_bits = 0, .etm = true},
    {.name = "hmac-sha2-512-etm@openssh.com", .digest = "SHA512", .out_bits = 0, .etm = true},
    {.name = "hmac-sha2-256", .digest = "SHA256", .out_bits = 0, .etm = false},
    {.name = "hmac-sha2-512", .digest = "SHA512", .out_bits = 0, .etm = false},
    {.name = "hmac-md5", .digest = "MD5", .out_bits = 0, .etm = false},
    {.name = "hmac-sha1", .digest = "SHA1", .out_bits = 0, .etm = false},
    {.name = "hmac-ripemd160", .digest = "RIPEMD160", .out_bits = 0, .etm = false},
    {.name = "hmac-sha1-96", .digest = "SHA1", .out_bits = 96, .etm = false},
    {.name = "hmac-md5-96", .digest = "MD5", .out_bits = 96, .etm = false},
    {.name = "none", .digest = nullptr, .out_bits = 0, .etm = false},
}};

// The comma is added before a kept row once something is in the list, so skipped rows leave no
// empty items. If no row is kept the result is empty.
std::string join_if(auto&& rows, auto&& keep) {
    std::string out;
    for (const auto& row : rows) {
        if (!keep(row)) continue;
        if (!out.empty()) out += ',';
        out += row.name;
    }
    return out;
}

}  // namespace

// ---- ciphers -----------------------------------------------------------------------------------

std::span<const KT_SshCipherDef> KT_SshCipherDef::table() {
    return kCiphers;
}

// The pointer refers to the static table, so the caller must not free it and it stays valid.
const KT_SshCipherDef* KT_SshCipherDef::find(std::string_view name) {
    for (const KT_SshCipherDef& row : kCiphers) {
        if (name == row.name) return &row;
    }
    return nullptr;
}

bool KT_SshCipherDef::available() const {
    if (null()) return true;
    EVP_CIPHER* c = EVP_CIPHER_fetch(kt_ssl_legacy_ctx(), evp, nullptr);
    if (!c) {
        // A failed fetch is an expected answer here; its entry must not stay in the error queue to
        // be mistaken for a later failure.
        ERR_clear_error();
        return false;
    }
    EVP_CIPHER_free(c);
    return true;
}

// The null row counts as available, so "none" is listed too unless the disabled list names it.
std::string KT_SshCipherDef::ciphers(std::string_view disabled) {
    return join_if(kCiphers, [&](const KT_SshCipherDef& row) {
        return !ssh_list_has(disabled, row.name) && row.available();
    });
}

std::string KT_SshCipherDef::null_names() {
    return join_if(kCiphers, [](const KT_SshCipherDef& row) { return row.null(); });
}

KT_SshCipherImpl::KT_SshCipherImpl(const KT_SshCipherDef& def) : def_(def) {}

KT_SshCipherImpl::~KT_SshCipherImpl() {
    EVP_CIPHER_CTX_free(ctx_);
    EVP_CIPHER_free(fetched_);
    // The key material is cleared before the buffers go.
    if (key_.data()) OPENSSL_cleanse(key_.data(), key_.length());
    if (iv_.data()) OPENSSL_cleanse(iv_.data(), iv_.length());
}

// May be called again for new keys: the fetched algorithm is kept, while the context is replaced
// so that no old chaining state survives. The key and IV buffers must be filled beforehand; longer
// ones are accepted and the excess is not used.
bool KT_SshCipherImpl::init(bool encrypt) {
    encrypt_ = encrypt;
    if (def_.null()) return true;
    if (key_.length() < def_.key_len || iv_.length() < def_.iv_len) return false;
    if (!fetched_) fetched_ = EVP_CIPHER_fetch(kt_ssl_legacy_ctx(), def_.evp, nullptr);
    if (!fetched_) return false;
    EVP_CIPHER_CTX_free(ctx_);
    ctx_ = EVP_CIPHER_CTX_new();
    if (!ctx_) return false;
    const int enc = encrypt ? 1 : 0;
    // This first step sets just the algorithm and direction. The key has to wait until its length
    // has been settled below.
    if (EVP_CipherInit_ex(ctx_, fetched_, nullptr, nullptr, nullptr, enc) != 1) return false;
    if (static_cast<std::uint32_t>(EVP_CIPHER_CTX_get_key_length(ctx_)) != def_.key_len &&
        EVP_CIPHER_CTX_set_key_length(ctx_, static_cast<int>(def_.key_len)) != 1) {
        return false;
    }
    if (def_.aead()) {
        // The 12-byte IV is a fixed field of 4 bytes and an invocation counter of 8 that
        // OpenSSL moves on at every IV_GEN (RFC 5647, section 7.1).
        if (EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_GCM_SET_IV_FIXED, -1, iv_.data()) != 1) return false;
        // The IV is null because the control call above has already set it whole (length -1), and
        // the direction -1 keeps the one chosen earlier. IV_GEN in seal_begin and open depends on
        // both steps.
        if (EVP_CipherInit_ex(ctx_, nullptr, nullptr, key_.data(), nullptr, -1) != 1) return false;
    } else if (EVP_CipherInit_ex(ctx_, nullptr, nullptr, key_.data(),
                                 def_.iv_len ? iv_.data() : nullptr, -1) != 1) {
        return false;
    }
    // Callers pass data that is already padded, and CBC input must be whole blocks, so OpenSSL
    // must not add or strip padding itself.
    EVP_CIPHER_CTX_set_padding(ctx_, 0);
    return true;
}

// With the null cipher this is a plain copy, and memmove allows the two buffers to overlap. GCM is
// refused because it also needs a new IV and a tag per packet.
bool KT_SshCipherImpl::update(std::size_t n, const unsigned char* in, unsigned char* out) {
    if (def_.null()) {
        if (n > 0 && in != out) std::memmove(out, in, n);
        return true;
    }
    if (!ctx_ || def_.aead()) return false;
    // 20 bytes are refused for aes128-cbc, whose blocks are 16 bytes, but accepted for aes128-ctr.
    if (def_.mode == KT_SshCipherMode::kBlock && n % def_.block_size != 0) return false;
    // The call below must report more than zero bytes to count as success, so empty input is
    // answered here.
    if (n == 0) return true;
    return EVP_Cipher(ctx_, out, in, static_cast<unsigned>(n)) > 0;
}

// Stops at the first part that fails, in which case out may already hold ciphertext without a
// valid tag.
bool KT_SshCipherImpl::seal(const unsigned char* aad, const unsigned char* in, std::size_t n,
                            unsigned char* out, unsigned char* tag) {
    return seal_begin(aad) && seal_part(in, n, out) && seal_end(tag);
}

bool KT_SshCipherImpl::seal_begin(const unsigned char* aad) {
    unsigned char last[8];
    if (!ctx_ || !def_.aead() || !encrypt_) return false;
    // Loads the current IV and then advances the counter, so each successful call uses up one
    // value even if the packet is not finished. Both ends must take the same number of steps or
    // later tags will not match. The byte returned in last is not needed.
    if (EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_GCM_IV_GEN, 1, last) != 1) return false;
    // A null output marks the 4 bytes as additional data: authenticated but not encrypted. Here
    // zero is a valid result, hence the test against negative values.
    return EVP_Cipher(ctx_, nullptr, aad, 4) >= 0;
}

bool KT_SshCipherImpl::seal_part(const unsigned char* in, std::size_t n, unsigned char* out) {
    if (!ctx_ || !def_.aead() || !encrypt_) return false;
    // Empty parts are skipped, because a null input pointer would tell OpenSSL to finish the
    // message.
    return n == 0 || EVP_Cipher(ctx_, out, in, static_cast<unsigned>(n)) >= 0;
}

bool KT_SshCipherImpl::seal_end(unsigned char* tag) {
    if (!ctx_ || !def_.aead() || !encrypt_) return false;
    // Null input and output finish the message; the tag can be read only after that.
    if (EVP_Cipher(ctx_, nullptr, nullptr, 0) < 0) return false;
    return EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_GCM_GET_TAG, 16, tag) == 1;
}

// Takes one counter value per packet, like seal_begin on the sending side. The plaintext reaches
// out before the tag is checked, so the caller must not use it unless this returns true.
bool KT_SshCipherImpl::open(const unsigned char* aad, const unsigned char* in, std::size_t n,
                            unsigned char* out, const unsigned char* tag) {
    unsigned char last[8];
    if (!ctx_ || !def_.aead() || encrypt_) return false;
    if (EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_GCM_IV_GEN, 1, last) != 1) return false;
    // The expected tag is handed over before the final call, which compares it. The cast is there
    // because the control call takes a non-const pointer for reading and writing alike.
    if (EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_GCM_SET_TAG, 16, const_cast<unsigned char*>(tag)) != 1) {
        return false;
    }
    if (EVP_Cipher(ctx_, nullptr, aad, 4) < 0) return false;
    if (n > 0 && EVP_Cipher(ctx_, out, in, static_cast<unsigned>(n)) < 0) return false;
    // The final call checks the tag.
    return EVP_Cipher(ctx_, nullptr, nullptr, 0) >= 0;
}

// ---- MACs --------------------------------------------------------------------------------------

std::span<const KT_SshMacDef> KT_SshMacDef::table() {
    return kMacs;
}

const KT_SshMacDef* KT_SshMacDef::find(std::string_view name) {
    for (const KT_SshMacDef& row : kMacs) {
        if (name == row.name) return &row;
    }
    return nullptr;
}

bool KT_SshMacDef::available() const {
    if (null()) return true;
    EVP_MD* md = EVP_MD_fetch(kt_ssl_legacy_ctx(), digest, nullptr);
    if (!md) {
        ERR_clear_error();
        return false;
    }
    EVP_MD_free(md);
    return true;
}

std::string KT_SshMacDef::macs(bool with_none) {
    return join_if(kMacs, [&](const KT_SshMacDef& row) {
        return (with_none || !row.null()) && row.available();
    });
}

// A known name whose digest OpenSSL lacks still yields an object, with both lengths zero; compute
// then fails on it.
std::unique_ptr<KT_SshMac> KT_SshMac::create(std::string_view name) {
    const KT_SshMacDef* def = KT_SshMacDef::find(name);
    if (!def) return nullptr;
    return std::make_unique<KT_SshMac>(*def);
}

KT_SshMac::KT_SshMac(const KT_SshMacDef& def) : def_(def) {
    if (def.null()) return;
    EVP_MD* md = EVP_MD_fetch(kt_ssl_legacy_ctx(), def.digest, nullptr);
    if (!md) {
        ERR_clear_error();
        return;
    }
    // HMAC is keyed here with as many bytes as the digest is long, and mac_len_ follows from it
    // unless the row truncates. If the fetch failed, both stay 0.
    key_len_ = static_cast<std::uint32_t>(EVP_MD_get_size(md));
    mac_len_ = def.out_bits ? def.out_bits / 8 : key_len_;
    EVP_MD_free(md);
}

KT_SshMac::~KT_SshMac() {
    EVP_MAC_CTX_free(ctx_);
    if (key_.data()) OPENSSL_cleanse(key_.data(), key_.length());
}

bool KT_SshMac::compute(std::uint32_t seq, const unsigned char* data, std::size_t n,
                        unsigned char* out) {
    if (def_.null()) return true;
    // The limit of 64 matches the local buffer of the stream overload, which receives mac_len_
    // bytes.
    if (key_len_ == 0 || key_.length() < key_len_ || mac_len_ > 64) return false;
    if (!ctx_) {
        EVP_MAC* mac = EVP_MAC_fetch(kt_ssl_legacy_ctx(), "HMAC", nullptr);
        if (!mac) return false;
        ctx_ = EVP_MAC_CTX_new(mac);
        // The context holds its own reference to the algorithm, so this one can be dropped at
        // once.
        EVP_MAC_free(mac);
        if (!ctx_) return false;
    }
    // The key is set once; HMAC keeps it for every later init with a null key.
    if (!keyed_) {
        // This branch succeeds once per object, so later changes to the key buffer have no effect;
        // a new key needs a new KT_SshMac.
        OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST,
                                                                const_cast<char*>(def_.digest), 0),
                               OSSL_PARAM_construct_end()};
        if (EVP_MAC_init(ctx_, key_.data(), key_len_, params) != 1) return false;
        keyed_ = true;
    } else if (EVP_MAC_init(ctx_, nullptr, 0, nullptr) != 1) {
        return false;
    }
    const unsigned char seq_bytes[4] = {
        static_cast<unsigned char>(seq >> 24), static_cast<unsigned char>(seq >> 16),
        static_cast<unsigned char>(seq >> 8), static_cast<unsigned char>(seq)};
    // The whole digest lands here first, because out need only have room for the mac_len_ bytes
    // that are kept.
    unsigned char full[EVP_MAX_MD_SIZE];
    std::size_t len = 0;
    if (EVP_MAC_update(ctx_, seq_bytes, 4) != 1) return false;
    if (n > 0 && EVP_MAC_update(ctx_, data, n) != 1) return false;
    if (EVP_MAC_final(ctx_, full, &len, sizeof full) != 1 || len < mac_len_) return false;
    std::memcpy(out, full, mac_len_);
    return true;
}

bool KT_SshMac::compute(KT_Stream& out, std::uint32_t seq, const KT_Stream& data) {
    unsigned char mac[64];
    if (!compute(seq, data.data(), data.length(), mac)) return false;
    return mac_len_ == 0 || out.append(mac, mac_len_);
}

// ---- compression -------------------------------------------------------------------------------

std::unique_ptr<KT_SshComp> KT_SshComp::create(std::string_view name) {
    if (name == "none") return std::make_unique<KT_SshComp>();
    if (name == "zlib") return std::make_unique<KT_SshCompZlib>();
    return nullptr;
}

std::string KT_SshComp::names(bool prefer_zlib) {
    return prefer_zlib ? "zlib,none" : "none,zlib";
}

KT_SshCompZlib::KT_SshCompZlib() : z_(std::make_unique<z_stream>()) {}

KT_SshCompZlib::~KT_SshCompZlib() {
    end();
}

// The stream must be closed by the function that matches how it was opened. init therefore calls
// this before it overwrites compress_.
void KT_SshCompZlib::end() {
    if (!in_use_) return;
    if (compress_) {
        deflateEnd(z_.get());
    } else {
        inflateEnd(z_.get());
    }
    in_use_ = false;
}

bool KT_SshCompZlib::init(bool compress) {
    end();
    compress_ = compress;
    *z_ = z_stream{};
    const int rc = compress ? deflateInit(z_.get(), level_) : inflateInit(z_.get());
    // After a failed start the flag stays false, so process refuses to run and end has nothing to
    // release.
    in_use_ = rc == Z_OK;
    return in_use_;
}

// One continuous stream per direction, flushed at every packet (Z_PARTIAL_FLUSH) so that each
// packet decompresses on its own arrival.
bool KT_SshCompZlib::process(const unsigned char* in, std::size_t n, KT_Stream& out) {
    if (!in_use_) return false;
    if (n == 0) return true;
    z_->next_in = const_cast<unsigned char*>(in);
    z_->avail_in = static_cast<uInt>(n);
    unsigned char chunk[4096];
    std::size_t produced = 0;
    // Output is drained in pieces: 5000 bytes come as one full chunk of 4096, which forces another
    // turn, and then 904, which leaves room and ends the loop.
    for (;;) {
        z_->next_out = chunk;
        z_->avail_out = sizeof chunk;
        const int rc =
            compress_ ? deflate(z_.get(), Z_PARTIAL_FLUSH) : inflate(z_.get(), Z_PARTIAL_FLUSH);
        const std::size_t got = sizeof chunk - z_->avail_out;
        if (rc == Z_OK) {
            produced += got;
            // The total is checked before the chunk is appended, so output beyond the limit is not
            // stored. The count restarts with every call and so applies per packet, not to the
            // whole stream.
            if (!compress_ && produced > kMaxInflated) return false;
            if (got > 0 && !out.append(chunk, got)) return false;
            // Room left in the chunk means zlib had nothing more to give. When inflating, the
            // input must be used up as well.
            if (z_->avail_out != 0 && (compress_ || z_->avail_in == 0)) return true;
            continue;
        }
        // Inflating: no more progress possible, everything there was has been given out.
        return !compress_ && rc == Z_BUF_ERROR;
    }
}

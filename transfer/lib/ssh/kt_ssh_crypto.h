// The symmetric algorithms of the SSH transport: the cipher table, the MAC table and the two
// compression methods, with one instance class each. Every primitive is OpenSSL's (EVP ciphers
// and EVP_MAC HMAC, fetched from the library context of kt_ssl_legacy_ctx so that the old
// ciphers of the legacy provider are at hand), compression is zlib's.
//
// Table order is the client's order of preference (RFC 4253, section 7.1 picks the first name of
// the client's list that the server also lists): the modern algorithms first (AES in counter mode
// and AES-GCM of RFC 5647 as OpenSSH names it; HMAC-SHA-2 of RFC 6668, encrypt-then-MAC forms
// first), then the classic set. A row whose algorithm OpenSSL cannot provide here is never
// offered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/kt_export.h"
#include "core/kt_storage.h"

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;
typedef struct evp_cipher_st EVP_CIPHER;
typedef struct evp_mac_ctx_st EVP_MAC_CTX;
typedef struct z_stream_s z_stream;

enum class KT_SshCipherMode : std::uint8_t {
    kNull,    // "none"
    kBlock,   // CBC: whole blocks, chaining across packets
    kStream,  // CTR and RC4: any length, the key stream runs across packets
    kGcm,     // AES-GCM: the length in clear as additional data, a 16-byte tag
};

struct KT_API KT_SshCipherDef {
    const char* name;          // the SSH name
    const char* evp;           // the OpenSSL algorithm name (null for "none")
    std::uint32_t block_size;  // the packet layer pads to this (at least 8)
    std::uint32_t key_len;
    std::uint32_t iv_len;
    KT_SshCipherMode mode;

    bool null() const { return mode == KT_SshCipherMode::kNull; }
    bool aead() const { return mode == KT_SshCipherMode::kGcm; }
    std::uint32_t tag_len() const { return aead() ? 16 : 0; }
    // Whether OpenSSL provides the algorithm here.
    bool available() const;

    static std::span<const KT_SshCipherDef> table();
    static const KT_SshCipherDef* find(std::string_view name);
    // The names of the table in order without the disabled ones (a comma-separated list, items
    // trimmed and compared exactly) and without the ones OpenSSL does not provide.
    static std::string ciphers(std::string_view disabled);
    // The names of the null ciphers, comma-separated.
    static std::string null_names();
};

class KT_API KT_SshCipherImpl {
public:
    explicit KT_SshCipherImpl(const KT_SshCipherDef& def);
    ~KT_SshCipherImpl();
    KT_SshCipherImpl(const KT_SshCipherImpl&) = delete;
    KT_SshCipherImpl& operator=(const KT_SshCipherImpl&) = delete;

    const KT_SshCipherDef& def() const { return def_; }
    KT_Stream& iv() { return iv_; }
    KT_Stream& key() { return key_; }

    // (Re)initialises the context from the IV and key buffers; false when OpenSSL refuses.
    [[nodiscard]] bool init(bool encrypt);
    // Block and stream modes: transforms n bytes (a multiple of the block size for CBC); the
    // chaining state runs on from call to call. False before init.
    [[nodiscard]] bool update(std::size_t n, const unsigned char* in, unsigned char* out);
    // GCM (RFC 5647 as OpenSSH uses it): the 4 length bytes as additional data, n bytes
    // transformed, the 16-byte tag written (seal) or checked (open); the invocation counter of
    // the IV moves on by one per packet. open fails on a wrong tag.
    [[nodiscard]] bool seal(const unsigned char* aad, const unsigned char* in, std::size_t n,
                            unsigned char* out, unsigned char* tag);
    // The same in parts, so that a packet's header, data and padding are encrypted from where
    // they lie: seal_begin (the next IV, the additional data), seal_part over consecutive parts
    // of any length, seal_end (the tag).
    [[nodiscard]] bool seal_begin(const unsigned char* aad);
    [[nodiscard]] bool seal_part(const unsigned char* in, std::size_t n, unsigned char* out);
    [[nodiscard]] bool seal_end(unsigned char* tag);
    [[nodiscard]] bool open(const unsigned char* aad, const unsigned char* in, std::size_t n,
                            unsigned char* out, const unsigned char* tag);

private:
    const KT_SshCipherDef& def_;
    EVP_CIPHER_CTX* ctx_ = nullptr;
    EVP_CIPHER* fetched_ = nullptr;
    bool encrypt_ = false;
    KT_Stream iv_{64};
    KT_Stream key_{64};
};

struct KT_API KT_SshMacDef {
    const char* name;
    const char* digest;      // null for "none"
    std::uint32_t out_bits;  // 0: the digest's full length
    bool etm;  // encrypt-then-MAC: the MAC covers the encrypted packet, its length in clear

    bool null() const { return digest == nullptr; }
    bool available() const;
    static std::span<const KT_SshMacDef> table();
    static const KT_SshMacDef* find(std::string_view name);
    // The names in table order, without "none" unless asked, without unavailable rows.
    static std::string macs(bool with_none);
};

class KT_API KT_SshMac {
public:
    // Null for an unknown name.
    static std::unique_ptr<KT_SshMac> create(std::string_view name);
    explicit KT_SshMac(const KT_SshMacDef& def);
    ~KT_SshMac();
    KT_SshMac(const KT_SshMac&) = delete;
    KT_SshMac& operator=(const KT_SshMac&) = delete;

    const KT_SshMacDef& def() const { return def_; }
    std::uint32_t mac_len() const { return mac_len_; }
    std::uint32_t key_len() const { return key_len_; }
    KT_Stream& key() { return key_; }
    bool etm() const { return def_.etm; }

    // HMAC over the sequence number (u32 big-endian) and the data; the first mac_len bytes go to
    // `out`. False without a key of key_len bytes or when OpenSSL fails.
    [[nodiscard]] bool compute(std::uint32_t seq, const unsigned char* data, std::size_t n,
                               unsigned char* out);
    // The same into a stream (appended).
    [[nodiscard]] bool compute(KT_Stream& out, std::uint32_t seq, const KT_Stream& data);

private:
    const KT_SshMacDef& def_;
    std::uint32_t mac_len_ = 0;
    std::uint32_t key_len_ = 0;
    KT_Stream key_{64};
    EVP_MAC_CTX* ctx_ = nullptr;
    bool keyed_ = false;
};

// The "none" method; the base of the others.
class KT_API KT_SshComp {
public:
    // Decompressed payloads larger than this fail: a packet is at most 256 KiB before it was
    // compressed, so anything larger is a compression bomb.
    static constexpr std::size_t kMaxInflated = 256 * 1024 + 1024;

    virtual ~KT_SshComp() = default;
    virtual bool active() const { return false; }
    [[nodiscard]] virtual bool init(bool /*compress*/) { return true; }
    // The input transformed into the output (appended).
    [[nodiscard]] virtual bool process(const unsigned char* /*in*/, std::size_t /*n*/,
                                       KT_Stream& /*out*/) {
        return true;
    }

    // "none" and "zlib" (exact names); null for any other.
    static std::unique_ptr<KT_SshComp> create(std::string_view name);
    // "zlib,none" when zlib is preferred, else "none,zlib".
    static std::string names(bool prefer_zlib);
};

class KT_API KT_SshCompZlib : public KT_SshComp {
public:
    KT_SshCompZlib();
    ~KT_SshCompZlib() override;
    bool active() const override { return true; }
    [[nodiscard]] bool init(bool compress) override;
    [[nodiscard]] bool process(const unsigned char* in, std::size_t n, KT_Stream& out) override;

private:
    void end();

    std::unique_ptr<z_stream> z_;
    bool in_use_ = false;
    bool compress_ = true;
    int level_ = 9;
};

// Key-exchange methods: Curve25519 (RFC 8731), ECDH over NIST P-256 (RFC 5656) and finite-field
// Diffie-Hellman over the 2048-bit group 14 with SHA-256 (RFC 8268) beside the classic
// 1024-bit group 1 with SHA-1 (RFC 4253, section 8.1), and the exchange hash and key derivation
// they share (RFC 4253, sections 7.2 and 8). Each exchange makes a fresh ephemeral key.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/kt_export.h"
#include "core/kt_storage.h"

typedef struct evp_pkey_st EVP_PKEY;
typedef struct bignum_st BIGNUM;

enum class KT_SshKexKind : std::uint8_t { kX25519, kEcdhP256, kDh };

struct KT_API KT_SshKexDef {
    const char* name;
    KT_SshKexKind kind;
    const char* hash;       // the digest of the exchange hash and the key derivation
    const char* prime_hex;  // finite-field groups: the prime (generator 2)

    static std::span<const KT_SshKexDef> table();
    static const KT_SshKexDef* find(std::string_view name);
    // The client's list: the methods in table order, then the pseudo-methods "ext-info-c"
    // (RFC 8308) and OpenSSH's strict key exchange marker.
    static std::string offer();
};

class KT_API KT_SshKex {
public:
    explicit KT_SshKex(const KT_SshKexDef& def);
    ~KT_SshKex();
    KT_SshKex(const KT_SshKex&) = delete;
    KT_SshKex& operator=(const KT_SshKex&) = delete;

    const KT_SshKexDef& def() const { return def_; }
    // Makes the client's ephemeral key; `need` is the key material the exchange must protect
    // (bytes), which sizes the finite-field exponent.
    [[nodiscard]] bool start(std::size_t need);
    // The client's value as it travels in KEX_ECDH_INIT / KEXDH_INIT (string Q_C or mpint e).
    [[nodiscard]] bool write_client(KT_Stream& out) const;
    // Takes the server's value (the raw field of the reply, string or mpint body) and computes
    // the shared secret; false for a value outside the group or an all-zero secret.
    [[nodiscard]] bool finish(std::string_view server_value);
    // The exchange hash over the transcript (the key blob, both values, the secret).
    [[nodiscard]] bool exchange_hash(std::string_view v_c, std::string_view v_s,
                                     std::string_view i_c, std::string_view i_s,
                                     std::string_view k_s, std::string& h) const;
    // One derived key (RFC 4253, section 7.2): HASH(K || H || letter || session_id), extended by
    // HASH(K || H || key so far) until `need` bytes.
    [[nodiscard]] bool derive(char letter, std::string_view h, std::string_view session_id,
                              std::size_t need, KT_Stream& out) const;
    // K as an mpint body (the encoded secret).
    const std::string& secret() const { return k_mpint_; }

private:
    bool hash(std::initializer_list<std::string_view> parts, std::string& out) const;

    const KT_SshKexDef& def_;
    EVP_PKEY* ephemeral_ = nullptr;
    std::string client_value_;  // Q_C (raw point or key) or e (mpint body)
    std::string server_value_;
    std::string k_mpint_;  // u32 length + mpint bytes of K
    BIGNUM* p_ = nullptr;
    BIGNUM* x_ = nullptr;
};

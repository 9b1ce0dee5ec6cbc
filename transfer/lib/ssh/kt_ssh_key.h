// SSH keys: `KT_SshKeyImpl` is a public key read from its wire blob (RFC 4253, section 6.6;
// RFC 5656 for ECDSA, RFC 8709 for Ed25519) or the user's private key loaded from a file, held as
// an OpenSSL EVP_PKEY; it verifies host-key signatures (RFC 8332 rsa-sha2-256/512 beside ssh-rsa)
// and signs user-authentication requests. `KT_SshKeyMan` is the store of host keys the user chose
// to trust always (the trust-store file of program-folder entry 10).
//
// Private key files: PEM (PKCS#1 RSA, DSA and EC, PKCS#8, with or without pass phrase) and
// OpenSSH's own format ("-----BEGIN OPENSSH PRIVATE KEY-----", ssh-keygen's default and the only
// form of Ed25519 keys), unencrypted or encrypted with bcrypt-pbkdf and AES-CTR.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "core/kt_trust.h"

typedef struct evp_pkey_st EVP_PKEY;

enum KT_SSH_KEY_TYPE : std::uint32_t {
    KT_SSH_KEY_UNKNOWN = 0,
    KT_SSH_KEY_DSA = 1,
    KT_SSH_KEY_RSA = 2,
    KT_SSH_KEY_RSA1 = 3,  // SSH-1 RSA: no SSH-2 blob
    KT_SSH_KEY_ECDSA_P256 = 4,
    KT_SSH_KEY_ECDSA_P384 = 5,
    KT_SSH_KEY_ECDSA_P521 = 6,
    KT_SSH_KEY_ED25519 = 7,
};

// A signature algorithm (the names of host-key algorithms and of public-key logins).
struct KT_API KT_SshSigAlg {
    const char* name;
    KT_SSH_KEY_TYPE key_type;
    const char* digest;  // null: the key's own (Ed25519)

    static const KT_SshSigAlg* find(std::string_view name);
};

class KT_API KT_SshKeyImpl {
public:
    KT_SshKeyImpl() = default;
    KT_SshKeyImpl(const KT_SshKeyImpl& other);
    KT_SshKeyImpl& operator=(const KT_SshKeyImpl& other);
    ~KT_SshKeyImpl();

    KT_SSH_KEY_TYPE type() const { return type_; }
    // The blob's type name ("ssh-rsa", "ssh-dss", "ecdsa-sha2-nistp256", "ssh-ed25519"...),
    // "rsa1" for RSA1 and "ssh-unknown" for none.
    const char* str_type() const { return type_name(type_); }
    static const char* type_name(KT_SSH_KEY_TYPE type);
    static KT_SSH_KEY_TYPE type_of(std::string_view name);
    bool empty() const { return type_ == KT_SSH_KEY_UNKNOWN; }
    bool has_private() const { return private_; }
    // The canonical public blob (empty for none).
    const std::string& blob() const { return blob_; }

    // Same type and same public key.
    bool operator==(const KT_SshKeyImpl& other) const;

    // A public key from its blob; the whole input must be the blob. False (key empty) for a
    // type outside the table, RSA1, a malformed blob or a key OpenSSL refuses (RSA below 1024
    // bits, a point not on the curve).
    [[nodiscard]] bool from_blob(std::string_view blob);
    // The same from a storage (the blob's fields one after the other, self-delimiting).
    [[nodiscard]] bool read(KT_Storage& storage);
    [[nodiscard]] bool write(KT_Storage& storage) const;

    // MD5 of the blob as 16 lowercase hex pairs joined by ':', appended to `out`.
    bool fingerprint(KT_String& out) const;
    // "SHA256:" and the unpadded Base64 of the blob's SHA-256 (what ssh-keygen -l shows).
    bool fingerprint_sha256(KT_String& out) const;

    // Checks an SSH signature blob (string algorithm, string signature) over `data`: the
    // algorithm must be `alg` and belong to this key's type.
    [[nodiscard]] bool verify(std::string_view alg, std::string_view data,
                              std::string_view sig_blob) const;
    // Appends the signature blob (string algorithm, string signature) of `data` to `out`.
    [[nodiscard]] bool sign(std::string_view alg, std::string_view data, KT_Stream& out) const;
    // The signature algorithm for a user key: Ed25519 and ECDSA their own; RSA rsa-sha2-512 or
    // rsa-sha2-256 when the server lists it (`server_algs` empty: the server named none, so the
    // classic ssh-rsa); DSA ssh-dss.
    std::string user_sig_alg(std::string_view server_algs) const;

    // Loads the user's private key. On failure the error text says why: "Unable to open the
    // private key file for reading.", "Unable to read the private key: <reason>." or "Unknown
    // private key type.".
    [[nodiscard]] bool load_priv(const KT_String& file, const KT_String& pass, KT_String& error);

    void clear();

private:
    bool set_public(EVP_PKEY* pkey, KT_SSH_KEY_TYPE type);
    bool make_blob();
    bool load_openssh(std::string_view text, const KT_String& pass, KT_String& error);

    KT_SSH_KEY_TYPE type_ = KT_SSH_KEY_UNKNOWN;
    EVP_PKEY* pkey_ = nullptr;
    std::string blob_;
    bool private_ = false;
};

class KT_API KT_SshKeyEntry : public KT_CKEntry {
public:
    KT_SshKeyEntry() = default;
    KT_SshKeyEntry(std::uint32_t id, const KT_String& name, const KT_String& descr1,
                   const KT_String& descr2, const KT_SshKeyImpl& key)
        : KT_CKEntry(id, name, descr1, descr2), key_(key) {}

    [[nodiscard]] bool write(KT_Storage& storage) const override;
    [[nodiscard]] bool read(KT_Storage& storage) override;
    const KT_SshKeyImpl& key() const { return key_; }

private:
    KT_SshKeyImpl key_;
};

// What the store knows of a server's key.
enum class KT_SshKeyCheck {
    kTrusted,  // an entry of that name holds this key
    kUnknown,  // no entry of that name holds a key of this type
    kChanged,  // an entry of that name holds another key of the same type
};

class KT_API KT_SshKeyMan : public KT_CKMan {
public:
    unsigned entries() const override { return static_cast<unsigned>(list_.size()); }
    const KT_CKEntry& at(unsigned index) const override { return list_.at(index); }
    const KT_SshKeyEntry& entry(unsigned index) const { return list_.at(index); }
    bool del(unsigned index) override;
    bool add(KT_Storage& storage) override;
    bool load() override;
    bool save() override;

    // Names compared ignoring case.
    bool valid(const KT_SshKeyImpl& key, const KT_String& name);
    KT_SshKeyCheck check(const KT_SshKeyImpl& key, const KT_String& name);
    // The types of the keys stored under the name, in store order.
    std::vector<KT_SSH_KEY_TYPE> types(const KT_String& name);
    // Stores a new entry and saves the store (file 0600); false when an equal entry exists.
    bool add(const KT_SshKeyImpl& key, const KT_String& name, const KT_String& descr);
    // The explicit replacement of a changed key: removes every entry of that name holding a key
    // of the same type, stores the new one and saves.
    bool replace(const KT_SshKeyImpl& key, const KT_String& name, const KT_String& descr);
    void clear();

private:
    std::vector<KT_SshKeyEntry> list_;
};

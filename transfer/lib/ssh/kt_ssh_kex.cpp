/*
 * Performs the client's half of an SSH key exchange and derives session keys from it. The calls go
 * in the order start, write_client, finish, exchange_hash, derive: start leaves the private value
 * that finish combines with the server's, and finish leaves the shared secret that the last two
 * hash. For the elliptic-curve kinds the public values are stored as raw bytes, for Diffie-Hellman
 * as complete mpint fields, which is why the code that sends or hashes them treats the two apart.
 */
#include "ssh/kt_ssh_kex.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <array>
#include <cstring>
#include <vector>

#include "ssh/kt_ssh_wire.h"

namespace {

// RFC 2409, section 6.2 (the second Oakley group) and RFC 3526, section 3 (group 14).
const char kGroup1[] =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404"
    "DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406"
    "B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF";
const char kGroup14[] =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404"
    "DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406"
    "B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF0598DA48361C55D39A69163FA8FD"
    "24CF5F83655D23DCA3AD961C62F356208552BB9ED529077096966D670C354E4ABC9804F1746C08CA18217C32905E46"
    "2E36CE3BE39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2BCBF6955817183995497CEA956AE515D226"
    "1898FA051015728E5A8AACAA68FFFFFFFFFFFFFFFF";

// A kDh row must have a prime, which start parses; the other kinds do not read it. The two
// curve25519 names select the same method.
constexpr std::array<KT_SshKexDef, 5> kKexDefs{{
    {.name = "curve25519-sha256",
     .kind = KT_SshKexKind::kX25519,
     .hash = "SHA256",
     .prime_hex = nullptr},
    {.name = "curve25519-sha256@libssh.org",
     .kind = KT_SshKexKind::kX25519,
     .hash = "SHA256",
     .prime_hex = nullptr},
    {.name = "ecdh-sha2-nistp256",
     .kind = KT_SshKexKind::kEcdhP256,
     .hash = "SHA256",
     .prime_hex = nullptr},
    {.name = "diffie-hellman-group14-sha256",
     .kind = KT_SshKexKind::kDh,
     .hash = "SHA256",
     .prime_hex = kGroup14},
    {.name = "diffie-hellman-group1-sha1",
     .kind = KT_SshKexKind::kDh,
     .hash = "SHA1",
     .prime_hex = kGroup1},
}};

// An SSH mpint is signed, so a magnitude with its top bit set gains a zero byte: 80 is encoded as
// 00 00 00 02 00 80.
std::string mpint_body(const unsigned char* magnitude, std::size_t n) {
    KT_Stream s(64);
    KT_SshWriter w(s);
    w.mpint_bytes(magnitude, n);
    return std::string(reinterpret_cast<const char*>(s.data()), s.length());
}

// Zero has no bytes in this form, so the conversion is skipped for it.
std::string bn_mpint(const BIGNUM* b) {
    std::vector<unsigned char> bytes(static_cast<std::size_t>(BN_num_bytes(b)));
    if (!bytes.empty()) BN_bn2bin(b, bytes.data());
    return mpint_body(bytes.data(), bytes.size());
}

// Gives the SSH string form, with a 4-byte length in front: "ab" becomes 00 00 00 02 61 62.
std::string string_field(std::string_view v) {
    KT_Stream s(64);
    KT_SshWriter w(s);
    w.str(v);
    return std::string(reinterpret_cast<const char*>(s.data()), s.length());
}

// The caller owns the returned key; null means failure. The group is null for X25519, where the
// algorithm name already fixes the curve.
EVP_PKEY* keygen(const char* alg, const char* group) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, alg, nullptr);
    EVP_PKEY* key = nullptr;
    bool ok = ctx && EVP_PKEY_keygen_init(ctx) == 1;
    if (ok && group) {
        OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME,
                                                                const_cast<char*>(group), 0),
                               OSSL_PARAM_construct_end()};
        ok = EVP_PKEY_CTX_set_params(ctx, params) == 1;
    }
    if (ok) ok = EVP_PKEY_keygen(ctx, &key) == 1;
    EVP_PKEY_CTX_free(ctx);
    return ok ? key : nullptr;
}

// The first derive call asks for the size and the second fills the buffer. The result is then cut
// to the length actually written.
bool derive_secret(EVP_PKEY* own, EVP_PKEY* peer, std::string& secret) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, own, nullptr);
    std::size_t n = 0;
    bool ok = ctx && EVP_PKEY_derive_init(ctx) == 1 && EVP_PKEY_derive_set_peer(ctx, peer) == 1 &&
              EVP_PKEY_derive(ctx, nullptr, &n) == 1;
    if (ok) {
        secret.assign(n, '\0');
        ok = EVP_PKEY_derive(ctx, reinterpret_cast<unsigned char*>(secret.data()), &n) == 1;
        secret.resize(n);
    }
    EVP_PKEY_CTX_free(ctx);
    return ok;
}

}  // namespace

std::span<const KT_SshKexDef> KT_SshKexDef::table() {
    return kKexDefs;
}

const KT_SshKexDef* KT_SshKexDef::find(std::string_view name) {
    for (const KT_SshKexDef& row : kKexDefs) {
        if (name == row.name) return &row;
    }
    return nullptr;
}

std::string KT_SshKexDef::offer() {
    std::string out;
    for (const KT_SshKexDef& row : kKexDefs) {
        out += row.name;
        out += ',';
    }
    // Each row leaves a comma behind it, which joins on the two closing markers. They are signals
    // to the server rather than methods, and find returns null for them.
    return out + "ext-info-c,kex-strict-c-v00@openssh.com";
}

KT_SshKex::KT_SshKex(const KT_SshKexDef& def) : def_(def) {}

KT_SshKex::~KT_SshKex() {
    EVP_PKEY_free(ephemeral_);
    BN_free(p_);
    BN_clear_free(x_);
    OPENSSL_cleanse(k_mpint_.data(), k_mpint_.size());
}

// need is the amount of key material in bytes and affects only the Diffie-Hellman branch.
bool KT_SshKex::start(std::size_t need) {
    switch (def_.kind) {
        case KT_SshKexKind::kX25519:
        case KT_SshKexKind::kEcdhP256: {
            const bool x25519 = def_.kind == KT_SshKexKind::kX25519;
            ephemeral_ = x25519 ? keygen("X25519", nullptr) : keygen("EC", "prime256v1");
            if (!ephemeral_) return false;
            // Large enough for either form: 32 bytes for X25519, 65 for an uncompressed P-256
            // point.
            unsigned char buf[80];
            std::size_t n = 0;
            // The raw-key call reads n as the buffer size and overwrites it with the length, so n
            // is set just before it. The other call takes the size as a separate argument.
            const bool got =
                x25519
                    ? (n = sizeof buf, EVP_PKEY_get_raw_public_key(ephemeral_, buf, &n) == 1)
                    : EVP_PKEY_get_octet_string_param(
                          ephemeral_, OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, buf, sizeof buf, &n) == 1;
            if (!got) return false;
            client_value_.assign(reinterpret_cast<char*>(buf), n);
            return true;
        }
        case KT_SshKexKind::kDh: {
            if (BN_hex2bn(&p_, def_.prime_hex) == 0) return false;
            // Twice the key material in bits, at least 256 bits, below the group's size
            // (RFC 4419, section 6.2).
            const int p_bits = BN_num_bits(p_);
            // need counts bytes, so doubling it in bits is need * 16: 32 bytes give 512 bits. For
            // 64 bytes the result is 1024, which a 1024-bit prime cuts to 1023.
            int bits = static_cast<int>(need * 16);
            if (bits < 256) bits = 256;
            if (bits > p_bits - 1) bits = p_bits - 1;
            BIGNUM* g = BN_new();
            BIGNUM* e = BN_new();
            BN_CTX* ctx = BN_CTX_new();
            x_ = BN_secure_new();
            bool ok = g && e && ctx && x_ && BN_set_word(g, 2) == 1;
            // e must lie strictly between 1 and p - 1; a few tries at most.
            for (int tries = 0; ok && tries < 10; ++tries) {
                // The exponent is secret, so the constant-time exponentiation is used to keep its
                // bits from showing in the timing.
                ok = BN_priv_rand(x_, bits, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
                     BN_mod_exp_mont_consttime(e, g, x_, p_, ctx, nullptr) == 1;
                // More than one bit means e is at least 2, which rules out 0 and 1.
                if (ok && BN_num_bits(e) > 1 && BN_cmp(e, p_) < 0) {
                    client_value_ = bn_mpint(e);
                    break;
                }
                // Reached only when e was rejected or a call failed, since a good value has left
                // the loop. The tenth rejection becomes a failure.
                if (tries == 9) ok = false;
            }
            BN_free(g);
            BN_free(e);
            BN_CTX_free(ctx);
            return ok && !client_value_.empty();
        }
    }
    return false;
}

// The Diffie-Hellman value already carries its length as an mpint, so it goes out unchanged; a
// curve value gets its string length here.
bool KT_SshKex::write_client(KT_Stream& out) const {
    if (def_.kind == KT_SshKexKind::kDh)
        return out.append(client_value_.data(), client_value_.size());
    KT_SshWriter w(out);
    w.str(client_value_);
    return w.ok();
}

bool KT_SshKex::finish(std::string_view server_value) {
    std::string secret;
    if (def_.kind == KT_SshKexKind::kDh) {
        // f arrives as an mpint: 1 < f < p - 1 (RFC 4253, section 8).
        BIGNUM* f = BN_new();
        BIGNUM* k = BN_secure_new();
        BIGNUM* pm1 = BN_new();
        BN_CTX* ctx = BN_CTX_new();
        KT_SshReader r(server_value);
        // The chain stops at the first failure, so the secret is computed only for an f within
        // range. The ends are excluded because 1 and p - 1 would confine the secret to 1 or p - 1,
        // whatever x_ is. Trailing bytes after the mpint are refused too.
        bool ok = f && k && pm1 && ctx && r.mpint(f) && r.at_end() && BN_copy(pm1, p_) &&
                  BN_sub_word(pm1, 1) == 1 && BN_cmp(f, BN_value_one()) > 0 && BN_cmp(f, pm1) < 0 &&
                  BN_mod_exp_mont_consttime(k, f, x_, p_, ctx, nullptr) == 1;
        if (ok) {
            server_value_ = bn_mpint(f);
            k_mpint_ = bn_mpint(k);
        }
        BN_free(f);
        BN_clear_free(k);
        BN_free(pm1);
        BN_CTX_free(ctx);
        return ok;
    }
    KT_SshReader r(server_value);
    std::string_view q;
    if (!r.str(q) || !r.at_end()) return false;
    EVP_PKEY* peer = nullptr;
    if (def_.kind == KT_SshKexKind::kX25519) {
        if (q.size() != 32) return false;
        peer = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr,
                                           reinterpret_cast<const unsigned char*>(q.data()), 32);
    } else {
        // An uncompressed point is the byte 04 followed by two 32-byte coordinates, 65 bytes in
        // all. Compressed points are not accepted.
        if (q.size() != 65 || q[0] != '\x04') return false;
        OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
        OSSL_PARAM* params = nullptr;
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
        if (bld && ctx &&
            OSSL_PARAM_BLD_push_utf8_string(bld, OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0) &&
            OSSL_PARAM_BLD_push_octet_string(bld, OSSL_PKEY_PARAM_PUB_KEY, q.data(), q.size()) &&
            (params = OSSL_PARAM_BLD_to_param(bld)) && EVP_PKEY_fromdata_init(ctx) == 1) {
            if (EVP_PKEY_fromdata(ctx, &peer, EVP_PKEY_PUBLIC_KEY, params) != 1) peer = nullptr;
        }
        // The parameters must last until the key has been built from them. These calls accept
        // null, so every path through the branch can share them.
        OSSL_PARAM_free(params);
        OSSL_PARAM_BLD_free(bld);
        EVP_PKEY_CTX_free(ctx);
    }
    const bool ok = peer && derive_secret(ephemeral_, peer, secret);
    EVP_PKEY_free(peer);
    // Errors caused by a bad server value are dropped whatever the outcome, so that they do not
    // surface in some later OpenSSL call.
    ERR_clear_error();
    if (!ok || secret.empty()) return false;
    // An all-zero secret means a point of small order (RFC 8731, section 3).
    unsigned char any = 0;
    // ORs every byte together without leaving early, so the time taken does not depend on where a
    // non-zero byte lies.
    for (char c : secret) any |= static_cast<unsigned char>(c);
    if (!any) return false;
    server_value_.assign(q);
    // The shared secret is read as an unsigned big-endian number, and its mpint form is what both
    // the exchange hash and the key derivation take in.
    k_mpint_ = mpint_body(reinterpret_cast<const unsigned char*>(secret.data()), secret.size());
    OPENSSL_cleanse(secret.data(), secret.size());
    return true;
}

// The parts are hashed back to back with nothing between them, so callers must add length fields
// where boundaries matter. On failure out is left as it was.
bool KT_SshKex::hash(std::initializer_list<std::string_view> parts, std::string& out) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_MD* md = EVP_MD_fetch(nullptr, def_.hash, nullptr);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    bool ok = ctx && md && EVP_DigestInit_ex(ctx, md, nullptr) == 1;
    for (std::string_view part : parts) {
        if (ok && !part.empty()) ok = EVP_DigestUpdate(ctx, part.data(), part.size()) == 1;
    }
    if (ok) ok = EVP_DigestFinal_ex(ctx, digest, &n) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);
    if (ok) out.assign(reinterpret_cast<char*>(digest), n);
    return ok;
}

bool KT_SshKex::exchange_hash(std::string_view v_c, std::string_view v_s, std::string_view i_c,
                              std::string_view i_s, std::string_view k_s, std::string& h) const {
    // Mpint values already include their length, so wrapping them again would give a hash the
    // server does not share. The order of the parts below is equally fixed by the protocol.
    const bool dh = def_.kind == KT_SshKexKind::kDh;
    const std::string client = dh ? client_value_ : string_field(client_value_);
    const std::string server = dh ? server_value_ : string_field(server_value_);
    return hash({string_field(v_c), string_field(v_s), string_field(i_c), string_field(i_s),
                 string_field(k_s), client, server, k_mpint_},
                h);
}

// Keys are made in whole digest blocks, so out can hold more than was asked for: 24 bytes from
// SHA-1 take two blocks and give 40. The caller uses the leading need bytes.
bool KT_SshKex::derive(char letter, std::string_view h, std::string_view session_id,
                       std::size_t need, KT_Stream& out) const {
    out.clear();
    std::string block;
    if (!hash({k_mpint_, h, std::string_view(&letter, 1), session_id}, block)) return false;
    std::string key = block;
    // Each further block hashes all the key bytes so far in place of the letter and session id, so
    // the blocks must be made in order.
    while (key.size() < need) {
        if (!hash({k_mpint_, h, key}, block)) return false;
        key += block;
    }
    const bool ok = out.append(key.data(), key.size());
    OPENSSL_cleanse(key.data(), key.size());
    OPENSSL_cleanse(block.data(), block.size());
    return ok;
}

#include "ssh/kt_ssh_key.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "core/kt_file.h"
#include "core/kt_utf8.h"
#include "ssh/kt_ssh_bcrypt.h"
#include "ssh/kt_ssh_crypto.h"
#include "ssh/kt_ssh_wire.h"

namespace {

struct TypeRow {
    const char* name;
    KT_SSH_KEY_TYPE type;
};

// Searched in order; the name of a type is its first row.
constexpr std::array<TypeRow, 9> kTypes{{
    {"ssh-rsa", KT_SSH_KEY_RSA},
    {"ssh-dss", KT_SSH_KEY_DSA},
    {"ecdsa-sha2-nistp256", KT_SSH_KEY_ECDSA_P256},
    {"ecdsa-sha2-nistp384", KT_SSH_KEY_ECDSA_P384},
    {"ecdsa-sha2-nistp521", KT_SSH_KEY_ECDSA_P521},
    {"ssh-ed25519", KT_SSH_KEY_ED25519},
    {"rsa", KT_SSH_KEY_RSA},
    {"dsa", KT_SSH_KEY_DSA},
    {"rsa1", KT_SSH_KEY_RSA1},
}};

constexpr std::array<KT_SshSigAlg, 8> kSigAlgs{{
    {"ssh-ed25519", KT_SSH_KEY_ED25519, nullptr},
    {"ecdsa-sha2-nistp256", KT_SSH_KEY_ECDSA_P256, "SHA256"},
    {"ecdsa-sha2-nistp384", KT_SSH_KEY_ECDSA_P384, "SHA384"},
    {"ecdsa-sha2-nistp521", KT_SSH_KEY_ECDSA_P521, "SHA512"},
    {"rsa-sha2-512", KT_SSH_KEY_RSA, "SHA512"},
    {"rsa-sha2-256", KT_SSH_KEY_RSA, "SHA256"},
    {"ssh-rsa", KT_SSH_KEY_RSA, "SHA1"},
    {"ssh-dss", KT_SSH_KEY_DSA, "SHA1"},
}};

struct CurveRow {
    KT_SSH_KEY_TYPE type;
    const char* ssh;    // the curve's name in the blob
    const char* group;  // OpenSSL's
    std::size_t field;  // bytes of a coordinate
};

constexpr std::array<CurveRow, 3> kCurves{{
    {KT_SSH_KEY_ECDSA_P256, "nistp256", "prime256v1", 32},
    {KT_SSH_KEY_ECDSA_P384, "nistp384", "secp384r1", 48},
    {KT_SSH_KEY_ECDSA_P521, "nistp521", "secp521r1", 66},
}};

const CurveRow* curve_of(KT_SSH_KEY_TYPE type) {
    for (const CurveRow& c : kCurves) {
        if (c.type == type) return &c;
    }
    return nullptr;
}

const CurveRow* curve_by_group(std::string_view group) {
    for (const CurveRow& c : kCurves) {
        if (group == c.group) return &c;
    }
    return nullptr;
}

struct BnFree {
    void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
struct BldFree {
    void operator()(OSSL_PARAM_BLD* b) const { OSSL_PARAM_BLD_free(b); }
};
struct ParamFree {
    void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};
struct CtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

Bn bn_new() {
    return Bn(BN_new());
}

// An EVP_PKEY of `alg` from the parameters the builder holds.
EVP_PKEY* from_params(const char* alg, OSSL_PARAM_BLD* bld, bool with_private) {
    std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(bld));
    std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(EVP_PKEY_CTX_new_from_name(nullptr, alg, nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1) return nullptr;
    const int selection = with_private ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY;
    if (EVP_PKEY_fromdata(ctx.get(), &key, selection, params.get()) != 1) return nullptr;
    return key;
}

Bn get_bn(const EVP_PKEY* key, const char* name) {
    BIGNUM* b = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &b) != 1) return nullptr;
    return Bn(b);
}

// DER SEQUENCE { INTEGER r, INTEGER s }, the form OpenSSL's DSA and ECDSA signatures take.
std::string der_integer(std::string_view magnitude) {
    while (!magnitude.empty() && magnitude.front() == '\0') magnitude.remove_prefix(1);
    std::string v;
    if (magnitude.empty() || (static_cast<unsigned char>(magnitude.front()) & 0x80)) v += '\0';
    v.append(magnitude);
    std::string out(1, '\x02');
    if (v.size() < 128) {
        out += static_cast<char>(v.size());
    } else {
        out += '\x81';
        out += static_cast<char>(v.size());
    }
    return out + v;
}

std::string der_sig(std::string_view r, std::string_view s) {
    const std::string body = der_integer(r) + der_integer(s);
    std::string out(1, '\x30');
    if (body.size() < 128) {
        out += static_cast<char>(body.size());
    } else {
        out += '\x81';
        out += static_cast<char>(body.size());
    }
    return out + body;
}

// The two integers of a DER signature, as magnitudes without leading zeros.
bool der_parse(std::string_view der, std::string& r, std::string& s) {
    const auto len = [&](std::size_t& pos, std::size_t& n) {
        if (pos >= der.size()) return false;
        n = static_cast<unsigned char>(der[pos++]);
        if (n == 0x81) {
            if (pos >= der.size()) return false;
            n = static_cast<unsigned char>(der[pos++]);
        } else if (n > 0x80) {
            return false;
        }
        return pos + n <= der.size();
    };
    std::size_t pos = 0;
    std::size_t n = 0;
    if (der.empty() || der[pos++] != '\x30' || !len(pos, n)) return false;
    for (std::string* out : {&r, &s}) {
        if (pos >= der.size() || der[pos++] != '\x02' || !len(pos, n)) return false;
        std::string_view v = der.substr(pos, n);
        while (!v.empty() && v.front() == '\0') v.remove_prefix(1);
        out->assign(v);
        pos += n;
    }
    return true;
}

bool digest_sign(EVP_PKEY* key, const char* md, std::string_view data, std::string& sig) {
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    std::size_t n = 0;
    if (!ctx || EVP_DigestSignInit_ex(ctx.get(), nullptr, md, nullptr, nullptr, key, nullptr) != 1)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    if (EVP_DigestSign(ctx.get(), nullptr, &n, p, data.size()) != 1) return false;
    sig.assign(n, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &n, p,
                       data.size()) != 1)
        return false;
    sig.resize(n);
    return true;
}

bool digest_verify(EVP_PKEY* key, const char* md, std::string_view data, std::string_view sig) {
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx ||
        EVP_DigestVerifyInit_ex(ctx.get(), nullptr, md, nullptr, nullptr, key, nullptr) != 1)
        return false;
    const int rc =
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                         reinterpret_cast<const unsigned char*>(data.data()), data.size());
    ERR_clear_error();
    return rc == 1;
}

std::string openssl_reason() {
    const unsigned long code = ERR_peek_last_error();
    ERR_clear_error();
    if (!code) return {};
    const char* reason = ERR_reason_error_string(code);
    return reason ? reason : "";
}

}  // namespace

const KT_SshSigAlg* KT_SshSigAlg::find(std::string_view name) {
    for (const KT_SshSigAlg& a : kSigAlgs) {
        if (name == a.name) return &a;
    }
    return nullptr;
}

// ---- KT_SshKeyImpl -----------------------------------------------------------------------------

KT_SshKeyImpl::KT_SshKeyImpl(const KT_SshKeyImpl& other) {
    *this = other;
}

KT_SshKeyImpl& KT_SshKeyImpl::operator=(const KT_SshKeyImpl& other) {
    if (this == &other) return *this;
    clear();
    if (other.pkey_ && EVP_PKEY_up_ref(other.pkey_) == 1) pkey_ = other.pkey_;
    type_ = pkey_ ? other.type_ : KT_SSH_KEY_UNKNOWN;
    blob_ = pkey_ ? other.blob_ : std::string();
    private_ = pkey_ && other.private_;
    return *this;
}

KT_SshKeyImpl::~KT_SshKeyImpl() {
    clear();
}

void KT_SshKeyImpl::clear() {
    EVP_PKEY_free(pkey_);
    pkey_ = nullptr;
    type_ = KT_SSH_KEY_UNKNOWN;
    blob_.clear();
    private_ = false;
}

const char* KT_SshKeyImpl::type_name(KT_SSH_KEY_TYPE type) {
    for (const TypeRow& row : kTypes) {
        if (row.type == type) return row.name;
    }
    return "ssh-unknown";
}

KT_SSH_KEY_TYPE KT_SshKeyImpl::type_of(std::string_view name) {
    for (const TypeRow& row : kTypes) {
        if (name == row.name) return row.type;
    }
    return KT_SSH_KEY_UNKNOWN;
}

bool KT_SshKeyImpl::operator==(const KT_SshKeyImpl& other) const {
    return type_ == other.type_ && type_ != KT_SSH_KEY_UNKNOWN && blob_ == other.blob_;
}

// The canonical blob from the key's public parts.
bool KT_SshKeyImpl::make_blob() {
    KT_Stream out(256);
    KT_SshWriter w(out);
    w.str(std::string_view(str_type()));
    switch (type_) {
        case KT_SSH_KEY_RSA: {
            Bn e = get_bn(pkey_, OSSL_PKEY_PARAM_RSA_E);
            Bn n = get_bn(pkey_, OSSL_PKEY_PARAM_RSA_N);
            if (!e || !n) return false;
            w.mpint(e.get()).mpint(n.get());
            break;
        }
        case KT_SSH_KEY_DSA: {
            for (const char* name : {OSSL_PKEY_PARAM_FFC_P, OSSL_PKEY_PARAM_FFC_Q,
                                     OSSL_PKEY_PARAM_FFC_G, OSSL_PKEY_PARAM_PUB_KEY}) {
                Bn v = get_bn(pkey_, name);
                if (!v) return false;
                w.mpint(v.get());
            }
            break;
        }
        case KT_SSH_KEY_ECDSA_P256:
        case KT_SSH_KEY_ECDSA_P384:
        case KT_SSH_KEY_ECDSA_P521: {
            unsigned char point[160];
            std::size_t n = 0;
            if (EVP_PKEY_get_octet_string_param(pkey_, OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, point,
                                                sizeof point, &n) != 1)
                return false;
            w.str(std::string_view(curve_of(type_)->ssh))
                .str(std::string_view(reinterpret_cast<char*>(point), n));
            break;
        }
        case KT_SSH_KEY_ED25519: {
            unsigned char pub[32];
            std::size_t n = sizeof pub;
            if (EVP_PKEY_get_raw_public_key(pkey_, pub, &n) != 1 || n != 32) return false;
            w.str(std::string_view(reinterpret_cast<char*>(pub), n));
            break;
        }
        default:
            return false;
    }
    if (!w.ok()) return false;
    blob_.assign(reinterpret_cast<const char*>(out.data()), out.length());
    return true;
}

bool KT_SshKeyImpl::set_public(EVP_PKEY* pkey, KT_SSH_KEY_TYPE type) {
    clear();
    if (!pkey) {
        ERR_clear_error();
        return false;
    }
    pkey_ = pkey;
    type_ = type;
    if (type == KT_SSH_KEY_RSA && EVP_PKEY_get_bits(pkey) < 1024) {
        clear();
        return false;
    }
    if (!make_blob()) {
        clear();
        return false;
    }
    return true;
}

bool KT_SshKeyImpl::from_blob(std::string_view blob) {
    clear();
    KT_SshReader r(blob);
    std::string_view name;
    if (!r.str(name)) return false;
    const KT_SSH_KEY_TYPE type = type_of(name);
    std::unique_ptr<OSSL_PARAM_BLD, BldFree> bld(OSSL_PARAM_BLD_new());
    if (!bld) return false;
    EVP_PKEY* key = nullptr;
    if (type == KT_SSH_KEY_RSA) {
        Bn e = bn_new();
        Bn n = bn_new();
        if (!e || !n || !r.mpint(e.get()) || !r.mpint(n.get()) || !r.at_end()) return false;
        if (BN_num_bits(n.get()) > 16384 || BN_is_zero(e.get())) return false;
        OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get());
        OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get());
        key = from_params("RSA", bld.get(), false);
    } else if (type == KT_SSH_KEY_DSA) {
        const char* names[] = {OSSL_PKEY_PARAM_FFC_P, OSSL_PKEY_PARAM_FFC_Q, OSSL_PKEY_PARAM_FFC_G,
                               OSSL_PKEY_PARAM_PUB_KEY};
        Bn v[4];
        for (int i = 0; i < 4; ++i) {
            v[i] = bn_new();
            if (!v[i] || !r.mpint(v[i].get())) return false;
            OSSL_PARAM_BLD_push_BN(bld.get(), names[i], v[i].get());
        }
        if (!r.at_end() || BN_num_bits(v[0].get()) > 8192) return false;
        key = from_params("DSA", bld.get(), false);
    } else if (const CurveRow* curve = curve_of(type)) {
        std::string_view ssh_curve;
        std::string_view point;
        if (!r.str(ssh_curve) || !r.str(point) || !r.at_end() || ssh_curve != curve->ssh)
            return false;
        if (point.size() != 1 + 2 * curve->field || point[0] != '\x04') return false;
        OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, curve->group, 0);
        OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(),
                                         point.size());
        key = from_params("EC", bld.get(), false);
    } else if (type == KT_SSH_KEY_ED25519) {
        std::string_view pub;
        if (!r.str(pub) || !r.at_end() || pub.size() != 32) return false;
        key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                          reinterpret_cast<const unsigned char*>(pub.data()), 32);
    } else {
        return false;
    }
    return set_public(key, type);
}

bool KT_SshKeyImpl::read(KT_Storage& storage) {
    // The blob's strings one by one, as many as its type has.
    KT_SshString name;
    if (!name.read_str(storage)) return false;
    unsigned fields = 0;
    switch (type_of(name.view())) {
        case KT_SSH_KEY_RSA:
            fields = 2;
            break;
        case KT_SSH_KEY_DSA:
            fields = 4;
            break;
        case KT_SSH_KEY_ECDSA_P256:
        case KT_SSH_KEY_ECDSA_P384:
        case KT_SSH_KEY_ECDSA_P521:
            fields = 2;
            break;
        case KT_SSH_KEY_ED25519:
            fields = 1;
            break;
        default:
            clear();
            return false;
    }
    KT_Stream blob(256);
    if (!name.write_str(blob)) return false;
    for (unsigned i = 0; i < fields; ++i) {
        KT_SshString field;
        if (!field.read_str(storage) || !field.write_str(blob)) return false;
    }
    return from_blob(std::string_view(reinterpret_cast<const char*>(blob.data()), blob.length()));
}

bool KT_SshKeyImpl::write(KT_Storage& storage) const {
    if (blob_.empty()) return false;
    return storage.write(blob_.data(), blob_.size()) == blob_.size();
}

bool KT_SshKeyImpl::fingerprint(KT_String& out) const {
    if (blob_.empty()) return false;
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    if (EVP_Digest(blob_.data(), blob_.size(), md, &n, EVP_md5(), nullptr) != 1) return false;
    for (unsigned i = 0; i < n; ++i) {
        KT_String pair;
        pair.format(i ? u":%02x" : u"%02x", md[i]);
        out += pair;
    }
    return true;
}

bool KT_SshKeyImpl::fingerprint_sha256(KT_String& out) const {
    if (blob_.empty()) return false;
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    if (EVP_Digest(blob_.data(), blob_.size(), md, &n, EVP_sha256(), nullptr) != 1) return false;
    unsigned char b64[64];
    int len = EVP_EncodeBlock(b64, md, static_cast<int>(n));
    while (len > 0 && b64[len - 1] == '=') --len;
    out += u"SHA256:";
    return out.append(reinterpret_cast<const char*>(b64), static_cast<std::uint32_t>(len), false);
}

bool KT_SshKeyImpl::verify(std::string_view alg, std::string_view data,
                           std::string_view sig_blob) const {
    const KT_SshSigAlg* a = KT_SshSigAlg::find(alg);
    if (!pkey_ || !a || a->key_type != type_) return false;
    KT_SshReader r(sig_blob);
    std::string_view name;
    std::string_view sig;
    if (!r.str(name) || !r.str(sig) || !r.at_end() || name != alg) return false;
    std::string der;
    switch (type_) {
        case KT_SSH_KEY_RSA: {
            // A signature shorter than the modulus is padded on the left (RFC 8332, section 3).
            const auto width = static_cast<std::size_t>(EVP_PKEY_get_size(pkey_));
            if (sig.size() > width) return false;
            der.assign(width - sig.size(), '\0');
            der.append(sig);
            return digest_verify(pkey_, a->digest, data, der);
        }
        case KT_SSH_KEY_DSA:
            if (sig.size() != 40) return false;
            return digest_verify(pkey_, a->digest, data,
                                 der_sig(sig.substr(0, 20), sig.substr(20)));
        case KT_SSH_KEY_ECDSA_P256:
        case KT_SSH_KEY_ECDSA_P384:
        case KT_SSH_KEY_ECDSA_P521: {
            KT_SshReader rs(sig);
            std::string_view rv;
            std::string_view sv;
            if (!rs.str(rv) || !rs.str(sv) || !rs.at_end()) return false;
            if (rv.size() > 67 || sv.size() > 67) return false;
            return digest_verify(pkey_, a->digest, data, der_sig(rv, sv));
        }
        case KT_SSH_KEY_ED25519:
            return sig.size() == 64 && digest_verify(pkey_, nullptr, data, sig);
        default:
            return false;
    }
}

bool KT_SshKeyImpl::sign(std::string_view alg, std::string_view data, KT_Stream& out) const {
    const KT_SshSigAlg* a = KT_SshSigAlg::find(alg);
    if (!pkey_ || !private_ || !a || a->key_type != type_) return false;
    std::string sig;
    if (!digest_sign(pkey_, a->digest, data, sig)) return false;
    std::string body;
    std::string r;
    std::string s;
    switch (type_) {
        case KT_SSH_KEY_RSA: {
            const auto width = static_cast<std::size_t>(EVP_PKEY_get_size(pkey_));
            body.assign(width > sig.size() ? width - sig.size() : 0, '\0');
            body += sig;
            break;
        }
        case KT_SSH_KEY_DSA:
            // r and s, 20 bytes each, right-aligned (RFC 4253, section 6.6).
            if (!der_parse(sig, r, s) || r.size() > 20 || s.size() > 20) return false;
            body = std::string(20 - r.size(), '\0') + r + std::string(20 - s.size(), '\0') + s;
            break;
        case KT_SSH_KEY_ECDSA_P256:
        case KT_SSH_KEY_ECDSA_P384:
        case KT_SSH_KEY_ECDSA_P521: {
            if (!der_parse(sig, r, s)) return false;
            KT_Stream rs(160);
            KT_SshWriter w(rs);
            w.mpint_bytes(reinterpret_cast<const unsigned char*>(r.data()), r.size())
                .mpint_bytes(reinterpret_cast<const unsigned char*>(s.data()), s.size());
            if (!w.ok()) return false;
            body.assign(reinterpret_cast<const char*>(rs.data()), rs.length());
            break;
        }
        case KT_SSH_KEY_ED25519:
            body = sig;
            break;
        default:
            return false;
    }
    KT_SshWriter w(out);
    w.str(alg).str(body);
    return w.ok();
}

std::string KT_SshKeyImpl::user_sig_alg(std::string_view server_algs) const {
    if (type_ == KT_SSH_KEY_RSA) {
        for (const char* name : {"rsa-sha2-512", "rsa-sha2-256"}) {
            if (ssh_list_has(server_algs, name)) return name;
        }
        return "ssh-rsa";
    }
    for (const KT_SshSigAlg& a : kSigAlgs) {
        if (a.key_type == type_) return a.name;
    }
    return {};
}

// ---- private keys ------------------------------------------------------------------------------

namespace {

int pass_cb(char* buf, int size, int /*rwflag*/, void* u) {
    const auto* pass = static_cast<const std::string*>(u);
    const int n = static_cast<int>(pass->size()) < size ? static_cast<int>(pass->size()) : size;
    std::memcpy(buf, pass->data(), static_cast<std::size_t>(n));
    return n;
}

KT_SSH_KEY_TYPE type_of_pkey(EVP_PKEY* key) {
    if (EVP_PKEY_is_a(key, "RSA")) return KT_SSH_KEY_RSA;
    if (EVP_PKEY_is_a(key, "DSA")) return KT_SSH_KEY_DSA;
    if (EVP_PKEY_is_a(key, "ED25519")) return KT_SSH_KEY_ED25519;
    if (EVP_PKEY_is_a(key, "EC")) {
        char group[64];
        std::size_t n = 0;
        if (EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group,
                                           &n) != 1)
            return KT_SSH_KEY_UNKNOWN;
        const CurveRow* c = curve_by_group(std::string_view(group, n));
        return c ? c->type : KT_SSH_KEY_UNKNOWN;
    }
    return KT_SSH_KEY_UNKNOWN;
}

// The private section of an encrypted OpenSSH key: bcrypt-pbkdf (salt and rounds in the KDF
// options) gives key and IV of an AES cipher in CTR or CBC mode.
bool openssh_decrypt(std::string_view cipher, std::string_view kdf, std::string_view kdf_opts,
                     std::string_view priv, const KT_String& pass, std::string& out) {
    const KT_SshCipherDef* def = KT_SshCipherDef::find(cipher);
    if (kdf != "bcrypt" || !def || def->aead() || def->null() || pass.empty()) return false;
    KT_SshReader o(kdf_opts);
    std::string_view salt;
    std::uint32_t rounds = 0;
    if (!o.str(salt) || !o.u32(rounds) || rounds > 100000) return false;
    if (priv.size() % def->block_size != 0) return false;
    std::string pass8 = kt_utf8_from_utf16(pass.data(), pass.length());
    unsigned char km[64];
    const std::size_t need = def->key_len + def->iv_len;
    const bool derived =
        need <= sizeof km &&
        kt_bcrypt_pbkdf(reinterpret_cast<const unsigned char*>(pass8.data()), pass8.size(),
                        reinterpret_cast<const unsigned char*>(salt.data()), salt.size(), km, need,
                        rounds);
    OPENSSL_cleanse(pass8.data(), pass8.size());
    if (!derived) return false;
    KT_SshCipherImpl c(*def);
    const bool ok = c.key().append(km, def->key_len) &&
                    c.iv().append(km + def->key_len, def->iv_len) && c.init(false);
    OPENSSL_cleanse(km, sizeof km);
    out.assign(priv);
    return ok && c.update(out.size(), reinterpret_cast<const unsigned char*>(out.data()),
                          reinterpret_cast<unsigned char*>(out.data()));
}

const char kOpensshBegin[] = "-----BEGIN OPENSSH PRIVATE KEY-----";
const char kOpensshEnd[] = "-----END OPENSSH PRIVATE KEY-----";

}  // namespace

bool KT_SshKeyImpl::load_priv(const KT_String& file, const KT_String& pass, KT_String& error) {
    clear();
    std::ifstream in(KT_File::native(file), std::ios::binary);
    if (!in) {
        error = u"Unable to open the private key file for reading.";
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.size() > 1024 * 1024) {
        error = u"Unable to read the private key: the file is too large.";
        return false;
    }
    if (text.find(kOpensshBegin) != std::string::npos) return load_openssh(text, pass, error);
    std::string pass8 = kt_utf8_from_utf16(pass.data(), pass.length());
    BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
    EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, pass_cb, &pass8) : nullptr;
    BIO_free(bio);
    OPENSSL_cleanse(pass8.data(), pass8.size());
    if (!key) {
        const std::string reason = openssl_reason();
        if (reason.empty()) {
            error = u"Unable to read the private key.";
        } else {
            error = KT_String::format_impl(
                u"%s: %s.", u"Unable to read the private key",
                KT_String(std::u16string_view(
                    utf8_to_str(reason.data(), static_cast<std::uint32_t>(reason.size())).view())));
        }
        return false;
    }
    const KT_SSH_KEY_TYPE type = type_of_pkey(key);
    if (type == KT_SSH_KEY_UNKNOWN) {
        EVP_PKEY_free(key);
        error = u"Unknown private key type.";
        return false;
    }
    if (!set_public(key, type)) {
        error = u"Unknown private key type.";
        return false;
    }
    private_ = true;
    return true;
}

// OpenSSH's format (PROTOCOL.key): "openssh-key-v1\0", cipher, KDF, KDF options, the number of
// keys (1), the public blob, then the private section (two equal check words, the key, a
// comment, padding 1, 2, 3...).
bool KT_SshKeyImpl::load_openssh(std::string_view text, const KT_String& pass, KT_String& error) {
    const auto bad = [&](const char16_t* why) {
        error = KT_String::format_impl(u"%s: %s.", u"Unable to read the private key", why);
        clear();
        return false;
    };
    const std::size_t b = text.find(kOpensshBegin) + sizeof kOpensshBegin - 1;
    const std::size_t e = text.find(kOpensshEnd, b);
    if (e == std::string_view::npos) return bad(u"the key has no end line");
    std::string b64;
    for (char c : text.substr(b, e - b)) {
        if (c != '\n' && c != '\r' && c != ' ' && c != '\t') b64 += c;
    }
    std::string raw(b64.size() / 4 * 3 + 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(raw.data()),
                                  reinterpret_cast<const unsigned char*>(b64.data()),
                                  static_cast<int>(b64.size()));
    if (n < 0) return bad(u"the key is not valid Base64");
    std::size_t len = static_cast<std::size_t>(n);
    // EVP_DecodeBlock counts the padding characters as zero bytes.
    for (std::size_t i = b64.size(); i > 0 && b64[i - 1] == '='; --i) --len;
    raw.resize(len);
    static const char kMagic[] = "openssh-key-v1";
    if (raw.size() < sizeof kMagic || raw.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0)
        return bad(u"not an OpenSSH key");
    KT_SshReader r(std::string_view(raw).substr(sizeof kMagic));
    std::string_view cipher;
    std::string_view kdf;
    std::string_view kdf_opts;
    std::string_view pub;
    std::string_view priv;
    std::uint32_t nkeys = 0;
    if (!r.str(cipher) || !r.str(kdf) || !r.str(kdf_opts) || !r.u32(nkeys) || nkeys != 1 ||
        !r.str(pub) || !r.str(priv))
        return bad(u"the key file is damaged");
    std::string clear_priv;
    if (cipher != "none") {
        if (!openssh_decrypt(cipher, kdf, kdf_opts, priv, pass, clear_priv))
            return bad(u"wrong pass phrase or unsupported encryption");
        priv = clear_priv;
    }
    KT_SshReader p(priv);
    std::uint32_t check1 = 0;
    std::uint32_t check2 = 0;
    std::string_view name;
    if (!p.u32(check1) || !p.u32(check2) || check1 != check2 || !p.str(name))
        return bad(u"wrong pass phrase or damaged key");
    const KT_SSH_KEY_TYPE type = type_of(name);
    std::unique_ptr<OSSL_PARAM_BLD, BldFree> bld(OSSL_PARAM_BLD_new());
    EVP_PKEY* key = nullptr;
    if (type == KT_SSH_KEY_ED25519) {
        std::string_view pk;
        std::string_view sk;
        if (!p.str(pk) || !p.str(sk) || pk.size() != 32 || sk.size() != 64)
            return bad(u"the key file is damaged");
        key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                           reinterpret_cast<const unsigned char*>(sk.data()), 32);
    } else if (const CurveRow* curve = curve_of(type)) {
        std::string_view ssh_curve;
        std::string_view point;
        Bn d = bn_new();
        if (!p.str(ssh_curve) || !p.str(point) || !d || !p.mpint(d.get()) ||
            ssh_curve != curve->ssh)
            return bad(u"the key file is damaged");
        OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, curve->group, 0);
        OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(),
                                         point.size());
        OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_PRIV_KEY, d.get());
        key = from_params("EC", bld.get(), true);
    } else if (type == KT_SSH_KEY_RSA) {
        Bn v[6];  // n, e, d, iqmp, p, q
        for (Bn& x : v) {
            x = bn_new();
            if (!x || !p.mpint(x.get())) return bad(u"the key file is damaged");
        }
        Bn dp = bn_new();
        Bn dq = bn_new();
        Bn p1 = bn_new();
        Bn q1 = bn_new();
        BN_CTX* ctx = BN_CTX_new();
        const bool crt = ctx && dp && dq && p1 && q1 &&
                         BN_sub(p1.get(), v[4].get(), BN_value_one()) &&
                         BN_sub(q1.get(), v[5].get(), BN_value_one()) &&
                         BN_mod(dp.get(), v[2].get(), p1.get(), ctx) &&
                         BN_mod(dq.get(), v[2].get(), q1.get(), ctx);
        BN_CTX_free(ctx);
        if (!crt) return bad(u"the key file is damaged");
        OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, v[0].get());
        OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, v[1].get());
        OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_D, v[2].get());
        OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_FACTOR1, v[4].get());
        OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_FACTOR2, v[5].get());
        OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_EXPONENT1, dp.get());
        OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_EXPONENT2, dq.get());
        OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1, v[3].get());
        key = from_params("RSA", bld.get(), true);
    } else if (type == KT_SSH_KEY_DSA) {
        const char* names[] = {OSSL_PKEY_PARAM_FFC_P, OSSL_PKEY_PARAM_FFC_Q, OSSL_PKEY_PARAM_FFC_G,
                               OSSL_PKEY_PARAM_PUB_KEY, OSSL_PKEY_PARAM_PRIV_KEY};
        Bn v[5];
        for (int i = 0; i < 5; ++i) {
            v[i] = bn_new();
            if (!v[i] || !p.mpint(v[i].get())) return bad(u"the key file is damaged");
            OSSL_PARAM_BLD_push_BN(bld.get(), names[i], v[i].get());
        }
        key = from_params("DSA", bld.get(), true);
    } else {
        error = u"Unknown private key type.";
        return false;
    }
    if (!set_public(key, type)) return bad(u"OpenSSL refused the key");
    // The public blob of the file must be the key's own.
    KT_SshKeyImpl check;
    if (!check.from_blob(pub) || !(check == *this)) return bad(u"the key file is damaged");
    private_ = true;
    return true;
}

// ---- the store ---------------------------------------------------------------------------------

bool KT_SshKeyEntry::write(KT_Storage& storage) const {
    return KT_CKEntry::write(storage) && key_.write(storage);
}

bool KT_SshKeyEntry::read(KT_Storage& storage) {
    return KT_CKEntry::read(storage) && key_.read(storage);
}

bool KT_SshKeyMan::del(unsigned index) {
    if (index >= list_.size()) return false;
    list_.erase(list_.begin() + index);
    return true;
}

bool KT_SshKeyMan::add(KT_Storage& storage) {
    KT_SshKeyEntry e;
    if (!e.read(storage)) return false;
    list_.push_back(e);
    return true;
}

bool KT_SshKeyMan::load() {
    lock();
    list_.clear();
    const bool ok = load_impl(KT_PATH_TRUST_KEYS);
    unlock();
    return ok;
}

bool KT_SshKeyMan::save() {
    lock();
    const bool ok = save_impl(KT_PATH_TRUST_KEYS);
    unlock();
    return ok;
}

void KT_SshKeyMan::clear() {
    lock();
    list_.clear();
    unlock();
}

bool KT_SshKeyMan::valid(const KT_SshKeyImpl& key, const KT_String& name) {
    return check(key, name) == KT_SshKeyCheck::kTrusted;
}

KT_SshKeyCheck KT_SshKeyMan::check(const KT_SshKeyImpl& key, const KT_String& name) {
    lock();
    KT_SshKeyCheck result = KT_SshKeyCheck::kUnknown;
    for (const KT_SshKeyEntry& e : list_) {
        if (e.name().compare(name, false) != 0 || e.key().type() != key.type()) continue;
        if (e.key() == key) {
            result = KT_SshKeyCheck::kTrusted;
            break;
        }
        result = KT_SshKeyCheck::kChanged;
    }
    unlock();
    return result;
}

std::vector<KT_SSH_KEY_TYPE> KT_SshKeyMan::types(const KT_String& name) {
    std::vector<KT_SSH_KEY_TYPE> out;
    lock();
    for (const KT_SshKeyEntry& e : list_) {
        if (e.name().compare(name, false) == 0) out.push_back(e.key().type());
    }
    unlock();
    return out;
}

bool KT_SshKeyMan::add(const KT_SshKeyImpl& key, const KT_String& name, const KT_String& descr) {
    if (key.empty()) return false;
    lock();
    bool added = true;
    for (const KT_SshKeyEntry& e : list_) {
        added = added && !(e.name().compare(name, false) == 0 && e.key() == key);
    }
    const std::uint32_t id = added ? next_id() : 0;
    if (id) list_.emplace_back(id, name, descr, KT_String(), key);
    unlock();
    return id != 0 && save();
}

bool KT_SshKeyMan::replace(const KT_SshKeyImpl& key, const KT_String& name,
                           const KT_String& descr) {
    if (key.empty()) return false;
    lock();
    std::erase_if(list_, [&](const KT_SshKeyEntry& e) {
        return e.name().compare(name, false) == 0 && e.key().type() == key.type();
    });
    const std::uint32_t id = next_id();
    if (id) list_.emplace_back(id, name, descr, KT_String(), key);
    unlock();
    return id != 0 && save();
}

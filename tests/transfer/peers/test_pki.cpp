/*
 * Builds a small set of X.509 certificates with OpenSSL and writes them as PEM files.
 * TestPki::make fills in the paths inside a fresh temporary folder, creates the CA, then the
 * certificates it signs and a self-signed one, and writes them out last. The OpenSSL objects live
 * just for that call; callers work with the paths, whose files last until the TestPki is
 * destroyed.
 */
#include "test_pki.h"

#include <cstdio>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "peer_rig.h"

namespace peers {

namespace {

// Owns both objects; the free functions accept null, so a half-filled Made is released too.
// Copying one would free them twice.
struct Made {
    X509* cert = nullptr;
    EVP_PKEY* key = nullptr;
    ~Made() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

bool add_ext(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) return false;
    // X509_add_ext stores a copy (-1 appends it), so the extension is still ours to free.
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// A certificate for `cn` with `san` (may be empty), signed by `issuer` (itself when null), valid
// from `from_days` to `to_days` relative to now.
bool make_cert(Made& out, const char* cn, const char* san, const Made* issuer, bool ca,
               long from_days, long to_days, long serial) {
    out.key = EVP_EC_gen("P-256");
    out.cert = X509_new();
    if (!out.key || !out.cert) return false;
    // The field counts from zero: 2 is X.509 v3, which extensions need.
    X509_set_version(out.cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(out.cert), serial);
    // Offsets are seconds from now: -30 and -1 days give -2592000 and -86400, a certificate that
    // ended a day ago.
    X509_gmtime_adj(X509_getm_notBefore(out.cert), from_days * 86400);
    X509_gmtime_adj(X509_getm_notAfter(out.cert), to_days * 86400);
    X509_set_pubkey(out.cert, out.key);
    X509_NAME* name = X509_get_subject_name(out.cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn),
                               -1, -1, 0);
    X509* signer_cert = issuer ? issuer->cert : out.cert;
    EVP_PKEY* signer_key = issuer ? issuer->key : out.key;
    // The subject must be filled in by now, as a self-signed certificate copies its own as issuer.
    X509_set_issuer_name(out.cert, X509_get_subject_name(signer_cert));
    bool ok =
        add_ext(out.cert, signer_cert, NID_basic_constraints, ca ? "critical,CA:TRUE" : "CA:FALSE");
    if (ok && *san) ok = add_ext(out.cert, signer_cert, NID_subject_alt_name, san);
    // Signing comes last because the signature covers everything set above; X509_sign returns the
    // signature's length, 0 on failure.
    return ok && X509_sign(out.cert, signer_key, EVP_sha256()) > 0;
}

bool write_pem(const Made& m, const std::string& cert_path, const std::string& key_path) {
    std::FILE* c = std::fopen(cert_path.c_str(), "wb");
    if (!c) return false;
    bool ok = PEM_write_X509(c, m.cert) == 1;
    std::fclose(c);
    // An empty key path writes the certificate alone, as for the CA, whose private key stays in
    // memory.
    if (key_path.empty()) return ok;
    std::FILE* k = std::fopen(key_path.c_str(), "wb");
    if (!k) return false;
    ok = ok && PEM_write_PrivateKey(k, m.key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(k);
    return ok;
}

}  // namespace

std::unique_ptr<TestPki> TestPki::make(std::string& why) {
    auto pki = std::make_unique<TestPki>();
    pki->dir = temp_dir("pki");
    const std::string& d = pki->dir;
    pki->ca_cert = d + "/ca.pem";
    pki->leaf_cert = d + "/leaf.pem";
    pki->leaf_key = d + "/leaf.key";
    pki->other_cert = d + "/other.pem";
    pki->other_key = d + "/other.key";
    pki->expired_cert = d + "/expired.pem";
    pki->expired_key = d + "/expired.key";
    pki->self_cert = d + "/self.pem";
    pki->self_key = d + "/self.key";
    Made ca, leaf, other, expired, self;
    // An empty folder name stops the chain before anything is written, as the paths would then lie
    // in the root ("/ca.pem"). The CA comes before the leaves, which read its subject and key.
    const bool ok =
        !d.empty() && make_cert(ca, "Tarvex Test CA", "", nullptr, true, -1, 30, 1) &&
        make_cert(leaf, "localhost", "DNS:localhost,IP:127.0.0.1", &ca, false, -1, 30, 2) &&
        make_cert(other, "other.example", "DNS:other.example", &ca, false, -1, 30, 3) &&
        make_cert(expired, "localhost", "DNS:localhost,IP:127.0.0.1", &ca, false, -30, -1, 4) &&
        make_cert(self, "localhost", "DNS:localhost,IP:127.0.0.1", nullptr, false, -1, 30, 5) &&
        write_pem(ca, pki->ca_cert, "") && write_pem(leaf, pki->leaf_cert, pki->leaf_key) &&
        write_pem(other, pki->other_cert, pki->other_key) &&
        write_pem(expired, pki->expired_cert, pki->expired_key) &&
        write_pem(self, pki->self_cert, pki->self_key);
    if (!ok) {
        why = "the test certificates could not be made";
        // Returning null destroys pki, whose destructor removes the files already written.
        return nullptr;
    }
    return pki;
}

TestPki::~TestPki() {
    remove_tree(dir);
}

}  // namespace peers

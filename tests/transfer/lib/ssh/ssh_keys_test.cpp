// SSH keys: blobs, fingerprints, signatures with every algorithm, private key files in PEM and
// OpenSSH's own form, and the store of trusted host keys.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "core/kt_file.h"
#include "core/kt_utf8.h"
#include "peer_rig.h"
#include "ssh/kt_ssh_key.h"
#include "ssh/kt_ssh_wire.h"
#include "tests/support/machine_needs.h"

namespace ssh_keys_test {

// The length is passed explicitly, so the conversion does not depend on a terminating zero; it is
// narrowed to 32 bits, which suits the short paths used here.
KT_String kt_text(const std::string& s) {
    return utf8_to_str(s.data(), static_cast<std::uint32_t>(s.size()));
}
std::string utf8_text(const KT_String& s) {
    return kt_utf8_from_utf16(s.data(), s.length());
}

// gtest builds a fresh fixture for each test, so no test sees another's key files. TearDown also
// runs when an ASSERT leaves the test body early.
class SshKeysTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = peers::temp_dir("sshkeys"); }
    void TearDown() override { peers::remove_tree(dir_); }

    // A PEM private key file (PKCS#8, or PKCS#8 encrypted with a pass phrase).
    std::string pem(EVP_PKEY* key, const std::string& name, const std::string& pass = "") {
        // The same name gives the same path, and mode "w" truncates, so a second call replaces the
        // earlier file. Callers must have loaded the first key by then.
        const std::string path = dir_ + "/" + name;
        FILE* f = std::fopen(path.c_str(), "w");
        // With no pass phrase the cipher is null, and OpenSSL then writes plain PKCS#8. Otherwise
        // the phrase goes in directly with its length, so no callback or prompt is involved.
        const EVP_CIPHER* enc = pass.empty() ? nullptr : EVP_aes_256_cbc();
        PEM_write_PKCS8PrivateKey(f, key, enc, pass.empty() ? nullptr : pass.data(),
                                  static_cast<int>(pass.size()), nullptr, nullptr);
        // Closing flushes the buffered text, which has to happen before load_priv opens the path.
        std::fclose(f);
        return path;
    }
    std::string dir_;
};

// One key type with the signature names to try on it. RSA lists three, because one RSA key signs
// with SHA-512, SHA-256 or SHA-1 depending on the name.
struct KeyCase {
    const char* alg;  // OpenSSL's
    // The curve name, read by make() for "EC" and null for the other types.
    const char* param;
    KT_SSH_KEY_TYPE type;
    std::vector<const char*> sigs;
};

// The caller owns the returned key and releases it with EVP_PKEY_free.
EVP_PKEY* make(const KeyCase& c) {
    // EVP_PKEY_Q_keygen takes its last arguments as varargs, so the RSA size must be a size_t; a
    // plain int could be read with the wrong width.
    if (std::string(c.alg) == "RSA")
        return EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t{2048});
    if (std::string(c.alg) == "EC") return EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", c.param);
    // DSA takes two steps: domain parameters are generated first, then a key pair from them, each
    // with its own context.
    if (std::string(c.alg) == "DSA") {
        EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new_from_name(nullptr, "DSA", nullptr);
        EVP_PKEY* params = nullptr;
        EVP_PKEY_paramgen_init(pctx);
        // The ssh-dss signature holds two 160-bit integers, so q must have 160 bits, which goes
        // with a 1024-bit p.
        EVP_PKEY_CTX_set_dsa_paramgen_bits(pctx, 1024);
        EVP_PKEY_CTX_set_dsa_paramgen_q_bits(pctx, 160);
        EVP_PKEY_paramgen(pctx, &params);
        EVP_PKEY_CTX_free(pctx);
        EVP_PKEY_CTX* kctx = EVP_PKEY_CTX_new(params, nullptr);
        EVP_PKEY* key = nullptr;
        EVP_PKEY_keygen_init(kctx);
        EVP_PKEY_keygen(kctx, &key);
        EVP_PKEY_CTX_free(kctx);
        EVP_PKEY_free(params);
        return key;
    }
    return EVP_PKEY_Q_keygen(nullptr, nullptr, c.alg);
}

// Works from the key file on: the private key is loaded, its public half is rebuilt from the blob,
// and each signature made by the first is checked by the second.
TEST_F(SshKeysTest, EveryTypeSignsVerifiesAndRoundTripsItsBlob) {
    const KeyCase cases[] = {
        {"RSA", nullptr, KT_SSH_KEY_RSA, {"rsa-sha2-512", "rsa-sha2-256", "ssh-rsa"}},
        {"DSA", nullptr, KT_SSH_KEY_DSA, {"ssh-dss"}},
        {"EC", "P-256", KT_SSH_KEY_ECDSA_P256, {"ecdsa-sha2-nistp256"}},
        {"EC", "P-384", KT_SSH_KEY_ECDSA_P384, {"ecdsa-sha2-nistp384"}},
        {"EC", "P-521", KT_SSH_KEY_ECDSA_P521, {"ecdsa-sha2-nistp521"}},
        {"ED25519", nullptr, KT_SSH_KEY_ED25519, {"ssh-ed25519"}},
    };
    for (const KeyCase& c : cases) {
        // param is null for types without a curve, and adding a null pointer to a std::string is
        // undefined, hence the fallback to "".
        SCOPED_TRACE(std::string(c.alg) + (c.param ? c.param : ""));
        EVP_PKEY* raw = make(c);
        ASSERT_NE(raw, nullptr);
        const std::string file = pem(raw, "key", "pass");
        EVP_PKEY_free(raw);
        KT_SshKeyImpl key;
        KT_String err;
        ASSERT_TRUE(key.load_priv(kt_text(file), KT_String(u"pass"), err)) << utf8_text(err);
        EXPECT_EQ(key.type(), c.type);
        KT_SshKeyImpl pub;
        ASSERT_TRUE(pub.from_blob(key.blob()));
        // The two compare equal although one lacks the private half, so equality must not take
        // private material into account.
        EXPECT_TRUE(pub == key);
        EXPECT_FALSE(pub.has_private());
        for (const char* alg : c.sigs) {
            KT_Stream sig(512);
            ASSERT_TRUE(key.sign(alg, "exchange hash", sig)) << alg;
            const std::string blob(reinterpret_cast<const char*>(sig.data()), sig.length());
            EXPECT_TRUE(pub.verify(alg, "exchange hash", blob)) << alg;
            // One letter differs in case, which is enough to change the digest and make the
            // signature fail.
            EXPECT_FALSE(pub.verify(alg, "exchange hasH", blob)) << alg;
            EXPECT_FALSE(pub.sign(alg, "x", sig)) << "a public key does not sign";
        }
        KT_String md5;
        ASSERT_TRUE(pub.fingerprint(md5));
        // An MD5 digest has 16 bytes: 32 hex digits and 15 separators make 47 characters.
        EXPECT_EQ(md5.length(), 47u);
        EXPECT_EQ(utf8_text(md5), utf8_text(md5.lower()));
    }
}

TEST_F(SshKeysTest, TypeNames) {
    EXPECT_STREQ(KT_SshKeyImpl::type_name(KT_SSH_KEY_RSA1), "rsa1");
    EXPECT_STREQ(KT_SshKeyImpl().str_type(), "ssh-unknown");
    // The short alias "rsa" is accepted, but matching respects case, so "SSH-RSA" is unknown.
    EXPECT_EQ(KT_SshKeyImpl::type_of("rsa"), KT_SSH_KEY_RSA);
    EXPECT_EQ(KT_SshKeyImpl::type_of("SSH-RSA"), KT_SSH_KEY_UNKNOWN);
    // A blob named "rsa" reads as RSA and is written back as "ssh-rsa"; "rsa1" is refused.
    EVP_PKEY* raw = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t{1024});
    const std::string file = pem(raw, "rsa");
    EVP_PKEY_free(raw);
    KT_SshKeyImpl key;
    KT_String err;
    ASSERT_TRUE(key.load_priv(kt_text(file), KT_String(), err));
    KT_SshReader r(key.blob());
    std::string_view name;
    // Reading the name moves the reader past it, so rest() is the key's numbers alone, ready to be
    // put behind another name.
    ASSERT_TRUE(r.str(name));
    KT_Stream renamed(512);
    KT_SshWriter(renamed).str(std::string_view("rsa")).raw(r.rest().data(), r.rest().size());
    KT_SshKeyImpl back;
    ASSERT_TRUE(back.from_blob(
        std::string_view(reinterpret_cast<const char*>(renamed.data()), renamed.length())));
    EXPECT_EQ(back.blob(), key.blob());
    KT_Stream rsa1(512);
    KT_SshWriter(rsa1).str(std::string_view("rsa1")).raw(r.rest().data(), r.rest().size());
    EXPECT_FALSE(back.from_blob(
        std::string_view(reinterpret_cast<const char*>(rsa1.data()), rsa1.length())));
    // back held a good key before this call, so a refused blob must clear it and not leave the old
    // key in place.
    EXPECT_TRUE(back.empty());
}

TEST_F(SshKeysTest, PrivateKeyErrors) {
    KT_SshKeyImpl key;
    KT_String err;
    EXPECT_FALSE(key.load_priv(kt_text(dir_ + "/missing"), KT_String(), err));
    EXPECT_EQ(utf8_text(err), "Unable to open the private key file for reading.");
    // OpenSSL reads and writes this curve, but it is none of the three curves used for SSH keys
    // above, so loading gets past the file and fails on the type.
    EVP_PKEY* raw = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "secp256k1");
    const std::string k1 = pem(raw, "k1");
    // Encrypting the same key makes the wrong pass phrase fail at decryption, before its type can
    // matter.
    const std::string locked = pem(raw, "locked", "right");
    EVP_PKEY_free(raw);
    EXPECT_FALSE(key.load_priv(kt_text(k1), KT_String(), err));
    EXPECT_EQ(utf8_text(err), "Unknown private key type.");
    EXPECT_FALSE(key.load_priv(kt_text(locked), KT_String(u"wrong"), err));
    // rfind with position 0 is a prefix test; the text after the prefix is left open and shown on
    // failure.
    EXPECT_EQ(utf8_text(err).rfind("Unable to read the private key", 0), 0u) << utf8_text(err);
}

// ssh-keygen's own fingerprint of its own key, and its OpenSSH-format private key.
TEST_F(SshKeysTest, MatchesSshKeygen) {
    LV_NEEDS(peers::have_program("/usr/bin/ssh-keygen"), "ssh-keygen is missing (scripts/packages/)");
    for (const std::string type : {"ed25519", "ecdsa", "rsa"}) {
        SCOPED_TRACE(type);
        const std::string file = dir_ + "/id_" + type;
        // -N supplies the pass phrase, so ssh-keygen does not prompt. Each element is a separate
        // argument, so the space in "pw w" needs no quoting.
        std::vector<std::string> argv = {
            "/usr/bin/ssh-keygen", "-q", "-t", type, "-N", "pw w", "-f", file};
        if (type == "rsa") argv.insert(argv.end(), {"-b", "2048"});
        ASSERT_EQ(peers::run_program(argv), 0);
        std::string listed;
        ASSERT_EQ(peers::run_program({"/usr/bin/ssh-keygen", "-l", "-f", file + ".pub"}, &listed),
                  0);
        KT_SshKeyImpl key;
        KT_String err;
        ASSERT_TRUE(key.load_priv(kt_text(file), KT_String(u"pw w"), err)) << utf8_text(err);
        KT_String sha;
        ASSERT_TRUE(key.fingerprint_sha256(sha));
        // The listing also holds the key size, comment and type, so the fingerprint is searched
        // for inside it.
        EXPECT_NE(listed.find(utf8_text(sha)), std::string::npos) << listed << " / " << utf8_text(sha);
        EXPECT_FALSE(key.load_priv(kt_text(file), KT_String(u"other"), err));
    }
}

TEST_F(SshKeysTest, TrustStore) {
    // The path is static state shared by all stores, so it is pointed into the test's directory
    // before the first store is made.
    ASSERT_TRUE(KT_File::set_path(KT_PATH_TRUST_KEYS, kt_text(dir_ + "/trusted-pks.bin")));
    KT_SshKeyMan store;
    // Returns a key without its private half, as a host key received over the wire would be. It
    // uses EXPECT because ASSERT cannot be used in a function that returns a value.
    auto load = [&](const char* alg) {
        EVP_PKEY* raw = EVP_PKEY_Q_keygen(nullptr, nullptr, alg);
        const std::string file = pem(raw, alg);
        EVP_PKEY_free(raw);
        KT_SshKeyImpl key;
        KT_String err;
        EXPECT_TRUE(key.load_priv(kt_text(file), KT_String(), err));
        KT_SshKeyImpl pub;
        EXPECT_TRUE(pub.from_blob(key.blob()));
        return pub;
    };
    // Two different keys of one type are needed to tell "changed" from "unknown": second is
    // changed for host:22, where first is stored, but unknown for other:22.
    const KT_SshKeyImpl first = load("ED25519");
    const KT_SshKeyImpl second = load("ED25519");
    EXPECT_EQ(store.check(first, KT_String(u"host:22")), KT_SshKeyCheck::kUnknown);
    ASSERT_TRUE(store.add(first, KT_String(u"host:22"), KT_String(u"fp")));
    EXPECT_FALSE(store.add(first, KT_String(u"HOST:22"), KT_String(u"fp"))) << "names ignore case";
    EXPECT_EQ(store.check(first, KT_String(u"Host:22")), KT_SshKeyCheck::kTrusted);
    EXPECT_EQ(store.check(second, KT_String(u"host:22")), KT_SshKeyCheck::kChanged);
    EXPECT_EQ(store.check(second, KT_String(u"other:22")), KT_SshKeyCheck::kUnknown);
    struct stat st {};
    ASSERT_EQ(::stat((dir_ + "/trusted-pks.bin").c_str(), &st), 0);
    // The file already exists after add(), with no separate save call, and is readable and
    // writable by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Replacing is explicit and leaves one entry of the type.
    ASSERT_TRUE(store.replace(second, KT_String(u"host:22"), KT_String(u"fp2")));
    EXPECT_EQ(store.entries(), 1u);
    EXPECT_EQ(store.check(second, KT_String(u"host:22")), KT_SshKeyCheck::kTrusted);
    // A second store starts without the first one's memory, so what it holds after load() came
    // from the file.
    KT_SshKeyMan reloaded;
    ASSERT_TRUE(reloaded.load());
    ASSERT_EQ(reloaded.entries(), 1u);
    EXPECT_TRUE(reloaded.entry(0).key() == second);
    EXPECT_EQ(utf8_text(reloaded.entry(0).descr1()), "fp2");
    // The path outlives this test, so it is set back to empty before the directory goes.
    ASSERT_TRUE(KT_File::set_path(KT_PATH_TRUST_KEYS, KT_String()));
}

}  // namespace ssh_keys_test

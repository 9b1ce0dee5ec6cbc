/*
 * Exercises the trust store without a connection: adding, looking up and deleting certificates,
 * the bytes written to disk, and the creation of a client certificate. The fixture points the
 * store's path at a file in a temporary directory, so a second store object can load what the
 * first one saved. It also reads two certificates that serve as entries. The created certificate
 * is judged by the openssl program, not by the code that made it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <openssl/pem.h>

#include "core/kt_file.h"
#include "core/kt_time.h"
#include "core/kt_trust.h"
#include "net_test_util.h"
#include "peer_rig.h"
#include "test_pki.h"

namespace trust_test {

// A file that cannot be opened gives an empty string, so the comparisons fail instead of crashing.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The caller owns the result and must free it; null means that the file could not be opened or
// parsed.
X509* load_cert(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    X509* x = PEM_read_X509(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    return x;
}

class TrustTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = peers::temp_dir("trust");
        file_ = dir_ + "/trusted-certs.bin";
        ASSERT_TRUE(KT_File::set_path(KT_PATH_TRUST_CERTS, KT_File::from_native(file_)));
        std::string why;
        pki_ = peers::TestPki::make(why);
        ASSERT_TRUE(pki_) << why;
        a_ = load_cert(pki_->leaf_cert);
        b_ = load_cert(pki_->other_cert);
        ASSERT_TRUE(a_ && b_);
    }
    void TearDown() override {
        // X509_free accepts null, so this also works when SetUp stopped before loading the
        // certificates.
        X509_free(a_);
        X509_free(b_);
        ASSERT_TRUE(KT_File::set_path(KT_PATH_TRUST_CERTS, KT_String()));
        peers::remove_tree(dir_);
    }
    std::string dir_;
    std::string file_;
    std::unique_ptr<peers::TestPki> pki_;
    X509* a_ = nullptr;
    X509* b_ = nullptr;
};

TEST_F(TrustTest, EmptyStoreIsFourZeroBytesAndPrivate) {
    KT_SSLCertManImpl store;
    ASSERT_TRUE(store.load()) << "a missing file is an empty store";
    ASSERT_TRUE(store.save());
    // With no entries the file holds just the 4-byte count, which is zero.
    EXPECT_EQ(read_file(file_), std::string(4, '\0'));
    struct stat info {};
    ASSERT_EQ(::stat(file_.c_str(), &info), 0);
    // The mask drops the file type bits; 0600 leaves access to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(TrustTest, AddValidIdsAndDeletion) {
    KT_SSLCertManImpl store;
    ASSERT_TRUE(
        store.add(a_, KT_String(u"ftp.example.com"), KT_String(u"cn"), KT_String(u"issuer")));
    EXPECT_FALSE(store.add(a_, KT_String(u"FTP.example.com"), KT_String(), KT_String()))
        << "already stored";
    // Entries are pairs of certificate and host: one host may have several certificates and one
    // certificate several hosts. The three additions get the ids 1, 2 and 3.
    ASSERT_TRUE(store.add(b_, KT_String(u"ftp.example.com"), KT_String(), KT_String()));
    ASSERT_TRUE(store.add(a_, KT_String(u"other"), KT_String(), KT_String()));
    EXPECT_TRUE(store.valid(a_, KT_String(u"FTP.EXAMPLE.COM")));
    EXPECT_TRUE(store.valid(b_, KT_String(u"ftp.example.com")));
    EXPECT_FALSE(store.valid(b_, KT_String(u"other")));

    KTTL::KT_ListVal<unsigned> ids;
    ASSERT_TRUE(ids.append(1));
    ASSERT_TRUE(store.del_ids(ids));
    // Ids 2 and 3 remain after the deletion. The new entry takes the free id 1 but goes to the end
    // of the list, at index 2.
    ASSERT_TRUE(store.add(b_, KT_String(u"third"), KT_String(), KT_String()));
    KTTL::KT_ListVal<KT_CKEntry> list;
    ASSERT_TRUE(store.get(list));
    ASSERT_EQ(list.list_count(), 3u);
    EXPECT_EQ(list.at(2).id(), 1u) << "a deleted id is used again";

    // Deletes what it finds, saves, and reports the missing id.
    KTTL::KT_ListVal<unsigned> some;
    ASSERT_TRUE(some.append(2));
    ASSERT_TRUE(some.append(9));
    KTTL::KT_ListVal<unsigned> missing;
    // False reports that id 9 was not found; id 2 is deleted all the same, leaving 3 - 1 = 2
    // entries.
    EXPECT_FALSE(store.del_ids(some, &missing));
    ASSERT_EQ(missing.list_count(), 1u);
    EXPECT_EQ(missing.at(0), 9u);
    KT_SSLCertManImpl reloaded;
    ASSERT_TRUE(reloaded.load());
    EXPECT_EQ(reloaded.entries(), 2u) << "the deletion of id 2 was saved";
}

TEST_F(TrustTest, FileLayoutAndDamagedTail) {
    KT_SSLCertManImpl store;
    ASSERT_TRUE(store.add(a_, KT_String(u"h"), KT_String(u"c"), KT_String(u"i")));
    const std::string bytes = read_file(file_);
    // count 1, id 1, "h", "c", "i", then the DER length big-endian.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x01\x00\x00\x00\x01\x00\x00\x00", 8));
    // Two 4-byte numbers come first, then three one-letter texts of 6 bytes each, so the length is
    // at 8 + 18 = 26 and the DER data starts at 30.
    const std::size_t len_at = 8 + 3 * 6;
    // The casts keep bytes of 0x80 and above from being extended as negative numbers. Unlike the
    // count and id, this number has its highest byte first.
    const unsigned der = (static_cast<unsigned char>(bytes[len_at]) << 24) |
                         (static_cast<unsigned char>(bytes[len_at + 1]) << 16) |
                         (static_cast<unsigned char>(bytes[len_at + 2]) << 8) |
                         static_cast<unsigned char>(bytes[len_at + 3]);
    EXPECT_EQ(der, bytes.size() - len_at - 4);
    // A second entry cut short: the first stays, the load succeeds.
    std::ofstream(file_, std::ios::binary)
        << std::string("\x02\x00\x00\x00", 4) << bytes.substr(4) << "\x07";
    // The count claims two entries, but a single byte follows the first. The temporary stream was
    // closed at the end of its statement, so the whole file is on disk before loading.
    KT_SSLCertManImpl reloaded;
    EXPECT_TRUE(reloaded.load());
    EXPECT_EQ(reloaded.entries(), 1u);
}

TEST_F(TrustTest, CreatedCertificatePassesOpenssl) {
    KT_CertInfo info;
    info.fname = KT_String(u"own");
    info.pass = KT_String(u"pass phrase");
    info.c = KT_String(u"DE");
    info.l = KT_String(u"Berlin");
    info.cn = KT_String(u"Tarvex client");
    // The expiry is in seconds: the current time plus 30 * 86400 = 2,592,000.
    info.expiry = KT_Time::clock_ms() / 1000 + 30 * 86400;
    ASSERT_TRUE(KT_SSLCertManImpl::create(info, KT_File::from_native(dir_ + "/")));
    std::string text;
    ASSERT_EQ(peers::run_program({"/usr/bin/openssl", "x509", "-in", dir_ + "/own.crt", "-noout",
                                  "-subject", "-text"},
                                 &text),
              0)
        << text;
    // Fields left unset, such as those between L and CN, must not appear in the subject.
    EXPECT_NE(text.find("C = DE, L = Berlin, CN = Tarvex client"), std::string::npos) << text;
    EXPECT_NE(text.find("Version: 3"), std::string::npos);
    EXPECT_NE(text.find("ecdsa-with-SHA256"), std::string::npos);
    std::string key;
    EXPECT_EQ(peers::run_program({"/usr/bin/openssl", "pkey", "-in", dir_ + "/own.privkey",
                                  "-passin", "pass:pass phrase", "-noout"},
                                 &key),
              0)
        << key;
    // The wrong phrase must fail, otherwise the success above would not show that the phrase
    // protects the key.
    EXPECT_NE(peers::run_program({"/usr/bin/openssl", "pkey", "-in", dir_ + "/own.privkey",
                                  "-passin", "pass:wrong", "-noout"},
                                 &key),
              0);
    EXPECT_NE(read_file(dir_ + "/own.privkey").find("ENCRYPTED PRIVATE KEY"), std::string::npos);
    struct stat info_key {};
    ASSERT_EQ(::stat((dir_ + "/own.privkey").c_str(), &info_key), 0);
    EXPECT_EQ(info_key.st_mode & 0777, 0600u);
}

}  // namespace trust_test

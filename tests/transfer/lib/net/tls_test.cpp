// TLS against openssl s_server (started by the peers rig with certificates made for this run):
// the chain and name checks, the trust question and the trust store, SNI and resumption.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/kt_file.h"
#include "core/kt_trust.h"
#include "net/kt_file_man.h"
#include "net/kt_tls.h"
#include "net_test_util.h"
#include "peer_rig.h"
#include "test_pki.h"

namespace tls_test {

// A connector whose TLS host name is chosen by the test, independently of the address it connects
// to. This lets one local server be checked under different names, and the mode decides whether a
// good chain is enough.
class TlsClient : public nettest::TestConnector {
public:
    explicit TlsClient(const char16_t* host, std::uint8_t mode = 0) : host_(host), mode_(mode) {}
    // Closing here, while host_ and the overrides of this class still exist, keeps the sessions
    // from calling back into a connector that is already reduced to its base.
    ~TlsClient() override { close_all(); }
    KT_String tls_host() override { return host_; }
    std::uint8_t tls_params(KT_String& host, KT_String& protocol) override {
        host = host_;
        protocol = KT_String(u"FTPS");
        return mode_;
    }
    // The informer of the connection's log lines, the file manager that asks, the context.
    void wire(KT_Informer* informer, KT_FileMan* man, KT_SSLCtxImpl* ctx) {
        set_informer(informer);
        set_file_man(man);
        set_tls_ctx(ctx);
    }
    // Connects, starts TLS and exchanges one reversed line with s_server -rev.
    bool handshake(std::uint16_t port) {
        // Each step ends the handshake with false on failure, and the tests then read the reason
        // from last_err().
        if (!open(port)) return false;
        conn_begin();
        if (!connected(true)) return false;
        // Six bytes go out and six come back, since s_server reverses the text but keeps the
        // newline at the end. The exchange shows that data flows in both directions, not just that
        // the negotiation ended.
        const std::string line = "hello\n";
        return send_raw_all(line.data(), line.size()) && inbox.wait_size(6) &&
               inbox.data() == "olleh\n";
    }

private:
    KT_String host_;
    std::uint8_t mode_;
};

// A certificate refused for want of trust: OpenSSL's reason first, then its SHA-256 fingerprint
// and how to trust it.
void ExpectRefusedWithTrustHint(const std::string& error, const std::string& reason) {
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // a prefix. The reason must therefore come first, with nothing before it.
    EXPECT_EQ(error.rfind(reason + ". The certificate of localhost is not among the trusted "
                                   "servers (SHA-256 fingerprint ",
                          0),
              0u)
        << error;
    EXPECT_NE(error.find("answer \"Always trust this server\""), std::string::npos) << error;
}

// Gives each test fresh certificates and its own trust store directory. The certificate store and
// the interactive flag are static and shared by the whole process, so they are reset both before
// and after each test.
class TlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        pki_ = peers::TestPki::make(why);
        ASSERT_TRUE(pki_) << why;
        store_dir_ = peers::temp_dir("store");
        ASSERT_TRUE(KT_File::set_path(KT_PATH_TRUST_CERTS,
                                      KT_File::from_native(store_dir_ + "/trusted-certs.bin")));
        // A certificate accepted by an earlier test would otherwise still answer here and suppress
        // the question that a test counts.
        KT_SSLSessImpl::man_cert().clear();
        KT_Informer::set_interactive(true);
    }
    void TearDown() override {
        KT_SSLSessImpl::man_cert().clear();
        ASSERT_TRUE(KT_File::set_path(KT_PATH_TRUST_CERTS, KT_String()));
        // Some tests switch this off and do not switch it back; restoring it here also covers a
        // test that stopped early at a failed assertion.
        KT_Informer::set_interactive(true);
        peers::remove_tree(store_dir_);
    }
    peers::PeerSpec server(const std::string& cert, const std::string& key) const {
        // The -rev option supplies the reversed line that handshake() waits for, and -tlsextdebug
        // prints the extensions received, which is where the SNI test finds "server name" in the
        // log.
        return {.name = "s_server",
                .argv = {"/usr/bin/openssl", "s_server", "-accept", "127.0.0.1:{port}", "-cert",
                         cert, "-key", key, "-rev", "-tlsextdebug"}};
    }
    // A context that trusts the test CA.
    void init_ctx(KT_SSLCtxImpl& ctx) {
        KT_String error;
        // Only the trusted root file is given; the client certificate, key and pass phrase stay
        // empty, so the client does not identify itself.
        ASSERT_TRUE(ctx.init(KT_String(), KT_String(), KT_String(),
                             KT_File::from_native(pki_->ca_cert), KT_String(), &error))
            << u8(error);
    }

    std::unique_ptr<peers::TestPki> pki_;
    std::string store_dir_;
};

TEST_F(TlsTest, GoodChainAndNamePassWithSni) {
    PEER_START(peer, server(pki_->leaf_cert, pki_->leaf_key));
    nettest::RecordingInformer informer;
    KT_FileMan man(&informer, KT_FileManId{});
    KT_SSLCtxImpl ctx;
    init_ctx(ctx);
    TlsClient client(u"localhost");
    client.wire(&informer, &man, &ctx);
    ASSERT_TRUE(client.handshake(peer->port())) << client.last_err();
    EXPECT_TRUE(informer.has_line("SSL negotiation"));
    EXPECT_TRUE(informer.has_line("Certificate check"));
    EXPECT_TRUE(informer.has_line("Common name: localhost"));
    EXPECT_TRUE(informer.has_line("Done"));
    // With mode 0, a chain and a name that both pass must not lead to a question.
    EXPECT_EQ(informer.questions(), 0);
    client.close_all();
    EXPECT_NE(peer->log().find("server name"), std::string::npos) << "SNI reaches the server";
}

TEST_F(TlsTest, IpAddressMatchesItsSan) {
    PEER_START(peer, server(pki_->leaf_cert, pki_->leaf_key));
    KT_SSLCtxImpl ctx;
    init_ctx(ctx);
    // The host text carries a port that is not the one connected to. It has to be dropped before
    // the address is compared with the certificate, and as no file manager is wired in, a failed
    // match could not be accepted by an answer.
    TlsClient client(u"127.0.0.1:990");
    client.set_tls_ctx(&ctx);
    EXPECT_TRUE(client.handshake(peer->port())) << client.last_err();
}

TEST_F(TlsTest, WrongNameFailsWhenNotInteractive) {
    PEER_START(peer, server(pki_->other_cert, pki_->other_key));
    nettest::RecordingInformer informer;
    KT_FileMan man(&informer, KT_FileManId{});
    KT_SSLCtxImpl ctx;
    init_ctx(ctx);
    KT_Informer::set_interactive(false);
    TlsClient client(u"localhost", 0);
    client.wire(&informer, &man, &ctx);
    EXPECT_FALSE(client.handshake(peer->port()));
    // The reason is the name check and not the chain, so the certificate itself passed under the
    // test CA.
    ExpectRefusedWithTrustHint(client.last_err(),
                               "host name check failed; expected host name: localhost");
}

TEST_F(TlsTest, SelfSignedAskedOncePerManagerAndStoredOnAnswerTwo) {
    PEER_START(peer, server(pki_->self_cert, pki_->self_key));
    nettest::RecordingInformer informer;
    // This is the answer that also stores the certificate, as the entry count of 1 further down
    // confirms.
    informer.answer = KT_ANS_YES_ALL;
    KT_SSLCtxImpl ctx;
    init_ctx(ctx);
    {
        KT_FileMan man(&informer, KT_FileManId{});
        // The second connection has the same manager, so the answer given to the first still holds
        // and the count of questions stays at 1.
        for (int i = 0; i < 2; ++i) {
            TlsClient client(u"localhost");
            client.wire(&informer, &man, &ctx);
            ASSERT_TRUE(client.handshake(peer->port())) << client.last_err();
        }
        EXPECT_EQ(informer.questions(), 1) << "once per file manager";
        EXPECT_NE(informer.last_question().find("The SSL verification failed ("),
                  std::string::npos);
        EXPECT_NE(informer.last_question().find("Name: localhost"), std::string::npos);
    }
    EXPECT_EQ(KT_SSLSessImpl::man_cert().entries(), 1u);
    // A new manager has no answer of its own to fall back on, so it depends on the store. The
    // upper-case host in the next line shows that the lookup ignores case.
    KT_FileMan next(&informer, KT_FileManId{});
    TlsClient client(u"LOCALHOST");
    client.wire(&informer, &next, &ctx);
    ASSERT_TRUE(client.handshake(peer->port())) << client.last_err();
    EXPECT_EQ(informer.questions(), 1) << "the store answers for the next manager";
    EXPECT_TRUE(informer.has_line("Server certificate found in the local database."));
}

TEST_F(TlsTest, SelfSignedRefusedWhenNotInteractive) {
    PEER_START(peer, server(pki_->self_cert, pki_->self_key));
    nettest::RecordingInformer informer;
    KT_FileMan man(&informer, KT_FileManId{});
    KT_SSLCtxImpl ctx;
    init_ctx(ctx);
    KT_Informer::set_interactive(false);
    TlsClient client(u"localhost");
    client.wire(&informer, &man, &ctx);
    EXPECT_FALSE(client.handshake(peer->port()));
    ExpectRefusedWithTrustHint(client.last_err(), "self-signed certificate");
    EXPECT_TRUE(informer.has_line("Failed ( self-signed certificate )"));
    // A refusal must leave no entry behind, or the next connection would be accepted.
    EXPECT_EQ(KT_SSLSessImpl::man_cert().entries(), 0u);
}

TEST_F(TlsTest, AStoredCertificateIsTrustedWhenNotInteractive) {
    PEER_START(peer, server(pki_->self_cert, pki_->self_key));
    nettest::RecordingInformer informer;
    informer.answer = KT_ANS_YES_ALL;
    KT_SSLCtxImpl ctx;
    init_ctx(ctx);
    {
        KT_FileMan man(&informer, KT_FileManId{});
        TlsClient client(u"localhost");
        client.wire(&informer, &man, &ctx);
        ASSERT_TRUE(client.handshake(peer->port())) << client.last_err();
    }
    // The rest of the test means nothing unless the first connection really stored the
    // certificate.
    ASSERT_EQ(KT_SSLSessImpl::man_cert().entries(), 1u);
    // Nobody can be asked now: the stored certificate still answers, nothing else would.
    KT_Informer::set_interactive(false);
    KT_FileMan next(&informer, KT_FileManId{});
    TlsClient client(u"localhost");
    client.wire(&informer, &next, &ctx);
    ASSERT_TRUE(client.handshake(peer->port())) << client.last_err();
    // The one question is from the first connection; the second added none.
    EXPECT_EQ(informer.questions(), 1);
    EXPECT_FALSE(next.refused());
}

TEST_F(TlsTest, ExplicitTrustAsksEvenForAGoodChain) {
    PEER_START(peer, server(pki_->leaf_cert, pki_->leaf_key));
    nettest::RecordingInformer informer;
    informer.answer = KT_ANS_NO;
    KT_FileMan man(&informer, KT_FileManId{});
    KT_SSLCtxImpl ctx;
    init_ctx(ctx);
    // The same certificate and name pass without a question in mode 0, so this mode alone causes
    // the refusal. OpenSSL has no error to report here, hence the separate reason text.
    TlsClient client(u"localhost", KT_TLS_CHECK_EXPLICIT);
    client.wire(&informer, &man, &ctx);
    EXPECT_FALSE(client.handshake(peer->port()));
    ExpectRefusedWithTrustHint(client.last_err(), "Unregistered server certificate");
    EXPECT_TRUE(man.refused());
}

TEST_F(TlsTest, ExpiredCertificateFailsNamingTheReason) {
    PEER_START(peer, server(pki_->expired_cert, pki_->expired_key));
    KT_SSLCtxImpl ctx;
    init_ctx(ctx);
    TlsClient client(u"localhost");
    client.set_tls_ctx(&ctx);
    EXPECT_FALSE(client.handshake(peer->port()));
    // Compared as a whole, so the reason must stand alone, without the trust hint that the other
    // refusals carry.
    EXPECT_EQ(client.last_err(), "certificate has expired");
}

TEST_F(TlsTest, SecondConnectionResumesTheFirst) {
    PEER_START(peer, server(pki_->leaf_cert, pki_->leaf_key));
    KT_SSLCtxImpl ctx;
    init_ctx(ctx);
    // Declared outside the block so that the session data outlives the first client and its
    // connection.
    std::shared_ptr<void> saved;
    {
        TlsClient first(u"localhost");
        first.set_tls_ctx(&ctx);
        ASSERT_TRUE(first.handshake(peer->port())) << first.last_err();
        KT_Session* s = first.first_session();
        ASSERT_NE(s, nullptr);
        // Taken only after the line exchange: in TLS 1.3 the server sends its tickets after the
        // handshake, and the client processes them while reading.
        saved = s->tls()->session();
        EXPECT_FALSE(s->tls()->reused());
    }
    ASSERT_TRUE(saved);
    TlsClient second(u"localhost");
    second.set_tls_ctx(&ctx);
    // The saved session has to be offered before the handshake starts, and with the same context
    // that produced it.
    second.set_tls_resume(saved);
    ASSERT_TRUE(second.handshake(peer->port())) << second.last_err();
    EXPECT_TRUE(second.first_session()->tls()->reused());
}

TEST_F(TlsTest, ContextStepsNameTheirFailure) {
    KT_SSLCtxImpl ctx;
    KT_String error;
    EXPECT_TRUE(ctx.init(KT_String(), KT_String(), KT_String(), KT_String(), KT_String(), &error));
    EXPECT_FALSE(ctx.init(KT_String(), KT_String(), KT_String(), KT_String(u"/nonexistent/ca.pem"),
                          KT_String(), &error));
    // The error begins with the name of the step that failed, so the text tells a bad root file
    // from a bad key.
    EXPECT_EQ(u8(error).rfind("Loading trusted root certificates", 0), 0u) << u8(error);
    KT_CertInfo info;
    info.fname = KT_String(u"client");
    info.pass = KT_String(u"right");
    info.cn = KT_String(u"me");
    // The trailing slash is needed because the file names are appended directly, giving client.crt
    // and client.privkey.
    const KT_String folder = KT_File::from_native(store_dir_ + "/");
    ASSERT_TRUE(KT_SSLCertManImpl::create(info, folder));
    EXPECT_FALSE(ctx.init(folder + u"client.crt", folder + u"client.privkey", KT_String(u"wrong"),
                          KT_String(), KT_String(), &error));
    // The certificate loads and only the key fails, since the pass phrase protects the key alone.
    EXPECT_EQ(u8(error).rfind("Reading private key: ", 0), 0u) << u8(error);
    // The same context can be initialised again after a failed attempt.
    EXPECT_TRUE(ctx.init(folder + u"client.crt", folder + u"client.privkey", KT_String(u"right"),
                         KT_String(), KT_String(), &error))
        << u8(error);
}

}  // namespace tls_test

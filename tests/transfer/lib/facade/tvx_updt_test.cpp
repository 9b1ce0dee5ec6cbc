// The automatic update check: the version line, the definition file as the client reads it after
// the download, and the download itself from nginx over HTTPS.
#include <filesystem>
#include <fstream>
#include <string>

#include "core/kt_informer.h"
#include "core/kt_trust.h"
#include "facade/kt_auto_updt.h"
#include "http_peers.h"
#include "model/kt_ds_sources.h"
#include "model/kt_file_req_info_man.h"
#include "net/kt_tls.h"
#include "peer_rig.h"
#include "test_pki.h"
#include "tvx_fixture.h"

namespace tvx_updt_test {

using namespace tvx_test;
namespace fs = std::filesystem;

constexpr std::uint64_t ver(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) {
    return (a << 48) | (b << 32) | (c << 16) | d;
}

// Update downloads listed in the request information.
int listed_checks(KT_Tvx& tvx) {
    int n = 0;
    // Entries without an info object are passed over, and matching on the operation keeps ordinary
    // transfers out of the count.
    for (const auto& [id, info] : tvx.man_info().map())
        if (info && info->fileop() == KT_FILEOP_UPDATE_DEF) ++n;
    return n;
}

TEST(AutoUpdtVersion, FourPartsOfSixteenBitsEach) {
    struct Case {
        const char* line;
        bool ok;
        std::uint64_t value;
    };
    // Blanks around a part are ignored. "2..7.1.0" splits into five pieces, one of them empty, so
    // four remain and it parses as 2.7.1.0. The 65535 line fills the top and the bottom 16 bits,
    // the largest value a part may have.
    const Case cases[] = {
        {"2.7.0.3", true, ver(2, 7, 0, 3)},
        {" 2 . 7 . 0 . 3 ", true, ver(2, 7, 0, 3)},
        {"2..7.1.0", true, ver(2, 7, 1, 0)},  // empty parts are dropped before counting
        {"65535.0.0.65535", true, ver(65535, 0, 0, 65535)},
        {"2.7.1", false, 0},
        {"2.7.0.3.1", false, 0},
        {"2.7.70000.1", false, 0},  // a part beyond 16 bits
        {"2.7.0.65536", false, 0},
        {"2.7.0.x", false, 0},
        {"2.-7.0.3", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // No case expects 4711, so a parser that reports success without storing a value is
        // caught. For refused lines the content of v is left open.
        std::uint64_t v = 4711;
        EXPECT_EQ(KT_AutoUpdtMan::parse_version(ku(c.line), v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
}

class AutoUpdt : public TvxTest {
protected:
    // The counter gives each definition its own path, so several can be written in one test.
    // Binary mode keeps CR LF as given, and the temporary stream is closed at the end of the
    // statement, so the file is complete before its path is returned.
    std::string def(const std::string& bytes) {
        const std::string path = root_ + "/autoupdate-" + std::to_string(++n_) + ".def";
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    struct Result {
        bool ok = false;
        std::uint64_t version = 0;
        std::string uri;
        std::string text;
    };
    // Needs queue() first. The returned flag says only that the definition was consumed; whether
    // there is something to announce shows in the version, where 0 means nothing. The deletion is
    // expected for refused definitions too.
    Result check(const std::string& bytes, std::uint64_t current) {
        Result r;
        KT_String uri;
        KT_String text;
        const std::string path = def(bytes);
        r.ok = man_.process_check(ku(path), current, uri, text, r.version);
        r.uri = u8(uri);
        r.text = u8(text);
        EXPECT_FALSE(fs::exists(path)) << "the definition is deleted once read";
        return r;
    }
    // A download queued on a host that never answers: the object may read definitions now.
    void queue() {
        man_.set_host(ku("localhost:1"));
        ASSERT_TRUE(man_.init(*tvx_));
        ASSERT_TRUE(man_.man().valid_man());
    }

    // GoogleTest builds a new fixture object for each test, so every test starts with a manager
    // that has queued nothing. The test without a queued download depends on this.
    KT_AutoUpdtMan man_;
    int n_ = 0;
};

TEST_F(AutoUpdt, ANewerVersionComesWithItsPageAndNotes) {
    queue();
    // First line the version, second the page address, then the notes. The blank line before the
    // notes is not part of them, while their own CR LF line ends are kept.
    const std::string file =
        "2.7.0.3\r\nhttps://localhost:1/tarvex/news.html\r\n\r\nBetter transfers.\r\nFixes.\r\n";
    Result r = check(file, ver(2, 7, 0, 2));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.version, ver(2, 7, 0, 3));
    EXPECT_EQ(r.uri, "https://localhost:1/tarvex/news.html");
    EXPECT_EQ(r.text, "Better transfers.\r\nFixes.\r\n");
    // The same bytes are written to a new file, since the first one is gone. An equal version is
    // not newer, so the result is 0 although the read succeeds.
    r = check(file, ver(2, 7, 0, 3));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.version, 0u) << "not newer";
}

TEST_F(AutoUpdt, AnIncompleteOrForeignDefinitionAnnouncesNothing) {
    queue();
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"three parts", "2.7.1\nhttps://localhost:1/p\nnotes\n"},
        {"a part beyond 16 bits", "2.7.70000.1\nhttps://localhost:1/p\nnotes\n"},
        {"ends after the version", "9.0.0.0\n"},
        {"no notes", "9.0.0.0\nhttps://localhost:1/p\n\n  \n"},
        {"a page over plain HTTP", "9.0.0.0\nhttp://localhost:1/p\nnotes\n"},
        {"a page on another host", "9.0.0.0\nhttps://elsewhere.example/p\nnotes\n"},
        {"a page with a login", "9.0.0.0\nhttps://u:p@localhost:1/p\nnotes\n"},
        {"a page with blanks", "9.0.0.0\nhttps://  localhost:1/p\nnotes\n"},
        {"a page with a control character", "9.0.0.0\nhttps://localhost:1/p\x01q\nnotes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = check(c.bytes, ver(2, 7, 0, 2));
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.version, 0u);
    }
}

TEST_F(AutoUpdt, NotesArePlainText) {
    queue();
    // ESC and BEL are dropped, while the tab and the line feed stay. "[31m" is left standing
    // because its characters are printable; only the control character before it goes.
    const Result r =
        check(std::string("3.0.0.0\nhttps://localhost:1/p\nA\x1b[31m red\x07 line\tok\n"),
              ver(2, 7, 0, 2));
    EXPECT_EQ(r.version, ver(3, 0, 0, 0));
    EXPECT_EQ(r.text, "A[31m red line\tok\n");
}

TEST_F(AutoUpdt, WithoutAQueuedDownloadTheFileIsLeftAlone) {
    const std::string path = def("2.7.0.3\nhttps://localhost:1/p\nnotes\n");
    KT_String uri;
    KT_String text;
    std::uint64_t v = 0;
    // False here differs from the refused definitions above, which return true with version 0: the
    // manager has not been through init(), so it neither reads nor deletes the file.
    EXPECT_FALSE(man_.process_check(ku(path), 0, uri, text, v));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(v, 0u);
}

TEST_F(AutoUpdt, TheDataSourceKeepsTheConfiguredHostOverHttps) {
    man_.set_host(ku("updates.example:8443"));
    ASSERT_TRUE(man_.init(*tvx_));
    KT_DsTreeNode* node = tvx_->tree().find(ku("Tarvex - Automatic Update"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(u8(node->srv()), "updates.example:8443");
    // A user's change of the address is undone at the next check.
    std::unique_ptr<KT_DsTreeNode> copy = tvx_->tree().clone(node, false);
    auto* http = dynamic_cast<KT_DsTreeNodeHttp*>(copy.get());
    ASSERT_NE(http, nullptr);
    http->params_http().set_addr_dst(ku("evil.example"));
    http->params_http().set_security(0);
    // The edit is made on a clone and then applied to the tree's node. The next expectation makes
    // sure the changed address really arrived, otherwise the restoring below would prove nothing.
    ASSERT_TRUE(tvx_->update_ds(node, copy.get(), 0, nullptr));
    EXPECT_EQ(u8(node->srv()), "evil.example");
    KT_AutoUpdtMan again;
    again.set_host(ku("updates.example:8443"));
    ASSERT_TRUE(again.init(*tvx_));
    node = tvx_->tree().find(ku("Tarvex - Automatic Update"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(u8(node->srv()), "updates.example:8443");
    // Both edits are undone, the address and the security setting that was put to 0.
    EXPECT_EQ(static_cast<KT_DsTreeNodeHttp*>(node)->params_http().security(), 1u);
}

// nginx serving the definition over TLS with the test PKI's certificate for "localhost".
class AutoUpdtNginx : public AutoUpdt {
protected:
    // One PKI and one server are shared by the suite. A failure here is only recorded in why_ or
    // as a null peer_; SetUp() turns it into a skip or a failure for each test. The raw pointers
    // own their objects until TearDownTestSuite().
    static void SetUpTestSuite() {
        pki_ = peers::TestPki::make(why_).release();
        if (!pki_) return;
        tls_port_ = peers::free_port();
        peer_ = peers::Peer::start(peers::nginx_spec(*pki_, tls_port_), why_).release();
        if (peer_ && !peers::wait_port(tls_port_, 10000, peer_->pid()))
            why_ = "the TLS port never opened";
    }
    static void TearDownTestSuite() {
        delete peer_;
        peer_ = nullptr;
        delete pki_;
        pki_ = nullptr;
    }
    // The base class goes first because root_ is used below. A missing nginx fails the test in CI
    // but only skips it elsewhere. GoogleTest calls TearDown() after a skip as well, so the resets
    // there must work without the settings made here.
    void SetUp() override {
        AutoUpdt::SetUp();
        if (!peer_ || !why_.empty()) {
            if (peers::in_ci()) FAIL() << "nginx did not start: " << why_;
            GTEST_SKIP() << "nginx did not start: " << why_;
        }
        ASSERT_TRUE(KT_File::set_path(KT_PATH_CA_FILE, ku(pki_->ca_cert)));
        ASSERT_TRUE(KT_File::set_path(KT_PATH_TRUST_CERTS, ku(root_ + "/trusted-certs.bin")));
        KT_SSLSessImpl::man_cert().clear();
        KT_Informer::set_interactive(false);
        const std::string dir = peer_->dir() + "/www/tarvex/download";
        fs::create_directories(dir);
        std::ofstream(dir + "/autoupdate.def", std::ios::binary)
            << "2.7.0.3\nhttps://localhost:" << tls_port_ << "/tarvex/news.html\nRelease notes.\n";
        // Comes last, once the directory and the definition exist.
        peers::open_for_web_user(*peer_);
    }
    void TearDown() override {
        KT_Informer::set_interactive(true);
        (void)KT_File::set_path(KT_PATH_CA_FILE, KT_String());
        (void)KT_File::set_path(KT_PATH_TRUST_CERTS, KT_String());
        KT_SSLSessImpl::man_cert().clear();
        AutoUpdt::TearDown();
    }

    static peers::TestPki* pki_;
    static peers::Peer* peer_;
    static std::uint16_t tls_port_;
    static std::string why_;
};

peers::TestPki* AutoUpdtNginx::pki_ = nullptr;
peers::Peer* AutoUpdtNginx::peer_ = nullptr;
std::uint16_t AutoUpdtNginx::tls_port_ = 0;
std::string AutoUpdtNginx::why_;

TEST_F(AutoUpdtNginx, OneCheckQueuesOneDownloadOverHttps) {
    // The download is only queued until start() is called, so it is still pending when the second
    // check is made.
    man_.set_host(ku("localhost:" + std::to_string(tls_port_)));
    ASSERT_TRUE(man_.init(*tvx_));
    // The host hands the library's messages back; the request list shows the download.
    ASSERT_TRUE(eventually([&] {
        pump();
        return listed_checks(*tvx_) == 1;
    }));
    KT_AutoUpdtMan second;
    second.set_host(ku("localhost:" + std::to_string(tls_port_)));
    // init() succeeds for the second manager too; that it queued nothing shows only in its invalid
    // man().
    ASSERT_TRUE(second.init(*tvx_));
    pump();
    EXPECT_EQ(listed_checks(*tvx_), 1) << "a download under way is not queued again";
    EXPECT_FALSE(second.man().valid()) << "the second check queued nothing";

    ASSERT_TRUE(tvx_->start());
    // The host learns of the downloaded definition from a file-operation message.
    ASSERT_TRUE(eventually([&] {
        pump();
        return !file_ops.empty();
    }));
    ASSERT_EQ(file_ops.size(), 1u);
    EXPECT_EQ(file_ops[0].op, KT_FILEOP_UPDATE_DEF);
    EXPECT_EQ(file_ops[0].origin, "autoupdate.def");
    EXPECT_TRUE(file_ops[0].can_del) << "a temporary copy";
    const std::string fetched = file_ops[0].file;
    KT_String uri;
    KT_String text;
    std::uint64_t v = 0;
    // The manager that queued the download reads the file; the second one has nothing queued and
    // would not accept it.
    EXPECT_TRUE(man_.process_check(ku(fetched), ver(2, 7, 0, 2), uri, text, v));
    EXPECT_EQ(v, ver(2, 7, 0, 3));
    EXPECT_EQ(u8(text), "Release notes.\n");
    // stop() is polled until it reports true, for at most 200 rounds of 20 ms, about 4 seconds;
    // what is left is then drained.
    for (int i = 0; i < 200 && !tvx_->stop(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    drain();
}

}  // namespace tvx_updt_test

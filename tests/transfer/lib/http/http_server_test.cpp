// The HTTP manager against real servers started once per suite: nginx (GET, HEAD, PUT, ranges,
// Basic, TLS), Apache (Digest with qop auth, PUT, TLS) and tinyproxy in front of nginx.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/kt_file.h"
#include "core/kt_trust.h"
#include "http/kt_html.h"
#include "http/kt_http_dav.h"
#include "http_peer_util.h"
#include "http_peers.h"
#include "model/kt_trans_opts.h"
#include "net/kt_file_man_base.h"
#include "net/kt_tls.h"
#include "net_test_util.h"
#include "test_pki.h"

namespace http_server_test {

using httptest::Errors;

// Base for the server fixtures: a derived class keeps one Shared in a static and fills it through
// start() in SetUpTestSuite, so one server serves the whole suite, while dir_ is made anew for
// each test. Local file names may therefore repeat between tests, but names under the server's www
// folder are seen by the tests that follow.
class PeerSuite : public ::testing::Test {
protected:
    // What start() managed to build. A null peer or ctx, or a non-empty why, marks the suite as
    // not ready; start() stops early without a PKI or peer, so later members may still be null.
    struct Shared {
        std::unique_ptr<peers::TestPki> pki;
        std::unique_ptr<peers::Peer> peer;
        std::unique_ptr<KT_SSLCtxImpl> ctx;
        std::uint16_t tls_port = 0;
        std::string why;
    };

    // Brings the peer up in order of need: certificates, TLS port, server, client context. It
    // asserts nothing; a failure is left in s.why for each test to report through SUITE_READY.
    static void start(Shared& s, peers::PeerSpec (*spec)(const peers::TestPki&, std::uint16_t)) {
        s.pki = peers::TestPki::make(s.why);
        if (!s.pki) return;
        // The port is picked before the spec is built because the spec function takes it as an
        // argument, along with the certificates.
        s.tls_port = peers::free_port();
        s.peer = peers::Peer::start(spec(*s.pki, s.tls_port), s.why);
        if (!s.peer) return;
        peers::open_for_web_user(*s.peer);
        // A timeout does not return: the context is still built, and the text in why is enough to
        // make ready() false.
        if (!peers::wait_port(s.tls_port, 10000, s.peer->pid()))
            s.why = "the TLS port never opened";
        s.ctx = std::make_unique<KT_SSLCtxImpl>();
        KT_String err;
        // Only the test CA's certificate is given here, so HTTPS requests made with this context
        // can accept the peer's certificate without touching the system's own store.
        if (!s.ctx->init(KT_String(), KT_String(), KT_String(), kt_http_text(s.pki->ca_cert),
                         KT_String(), &err))
            s.why = "TLS context: " + kt_http_utf8(err);
    }

    // Skips (or fails under CI) when the suite's peer did not start.
    static bool ready(const Shared& s) { return s.peer && s.ctx && s.why.empty(); }

    // A new folder per test means that a download missing its target cannot be hidden by a file of
    // the same name from an earlier test.
    void SetUp() override { dir_ = peers::temp_dir("http-test"); }
    void TearDown() override { peers::remove_tree(dir_); }
    std::string file(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
};

// This has to be a macro: FAIL and GTEST_SKIP return from the function they stand in, which must
// be the test body itself. Under CI the FAIL returns first, so a missing server shows as a failure
// and not as a skip. Tests call it before they use the peer, which may be null.
#define SUITE_READY(shared)                                                   \
    if (!ready(shared)) {                                                     \
        if (::peers::in_ci()) FAIL() << "peer did not start: " << shared.why; \
        GTEST_SKIP() << "peer did not start: " << shared.why;                 \
    }

// The WebDAV round of a server: make a collection, upload, list, copy, move, lock (an upload
// without the token is refused, with it accepted), unlock, delete.
void dav_round(KT_HttpMan& man, const std::string& www, const std::string& local) {
    // One Errors object serves the whole round, and its texts are not checked here: the upload
    // refused by the lock may add to them.
    Errors err;
    // The space in the folder's name is deliberate: it has to be escaped in the request paths, and
    // in the destinations of the copy and the move, yet show up as a plain space on disk and in
    // the listing.
    KT_HttpActMkcol mkcol(KT_String(u"/dav dir/"));
    // Two results are checked for a request: exec() says that the exchange ran, success() that the
    // server accepted it. A refused upload can give true for the first and false for the second,
    // as the 413 case in the chained PUT test shows.
    ASSERT_TRUE(man.exec(&err, mkcol, nullptr, true));
    ASSERT_TRUE(mkcol.success()) << kt_http_utf8(man.last_err());
    KT_HttpActMkcol sub(KT_String(u"/dav dir/sub/"));
    ASSERT_TRUE(man.exec(&err, sub, nullptr, true) && sub.success());
    httptest::write_file(local, "dav content");
    ASSERT_TRUE(httptest::put_from(man, err, u"/dav dir/a.txt", local));

    KT_FileListStore store;
    // The listing is collected twice. items() includes the listed folder itself, marked self,
    // while the store takes just its children, so the same answer gives three items but two nodes.
    KT_HttpActPropfind list(KT_String(u"/dav dir/"), true, &store);
    ASSERT_TRUE(man.exec(&err, list, nullptr, true));
    ASSERT_TRUE(list.success()) << kt_http_utf8(man.last_err());
    std::vector<std::string> names;
    for (const KT_HttpDavItem& item : list.items()) {
        names.push_back((item.self ? "self:" : "") + kt_http_utf8(item.entry.name()) +
                        (item.entry.is_dir() ? "/" : ""));
        // "dav content" is 11 bytes long, so this checks that the size was read from the server's
        // answer and not left at a default.
        if (item.entry.name() == u"a.txt") {
            EXPECT_EQ(item.entry.size(), 11);
        }
    }
    // Servers may list in any order. Sorted as text, "a.txt" comes first, then "self:dav dir/"
    // before "sub/", since 'e' sorts before 'u'.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "self:dav dir/", "sub/"}));
    EXPECT_EQ(store.nodes().size(), 2u);

    // The first argument selects the method: false copies, and true, in the next request, moves.
    KT_HttpActCopy copy(false, KT_String(u"/dav dir/a.txt"), KT_String(u"/dav dir/sub/c.txt"),
                        KT_String());
    ASSERT_TRUE(man.exec(&err, copy, nullptr, true) && copy.success())
        << kt_http_utf8(man.last_err());
    // The result is read from the server's folder on disk, so a wrong answer from the client's own
    // download code cannot hide a failed copy.
    EXPECT_EQ(httptest::read_file(www + "/dav dir/sub/c.txt"), "dav content");
    KT_HttpActCopy move(true, KT_String(u"/dav dir/sub/c.txt"), KT_String(u"/dav dir/m.txt"),
                        KT_String());
    ASSERT_TRUE(man.exec(&err, move, nullptr, true) && move.success())
        << kt_http_utf8(man.last_err());
    EXPECT_EQ(httptest::read_file(www + "/dav dir/m.txt"), "dav content");

    KT_HttpActLock lock(0, 600, KT_String(u"/dav dir/m.txt"), man.owner_href());
    ASSERT_TRUE(man.exec(&err, lock, nullptr, true));
    ASSERT_TRUE(lock.success()) << kt_http_utf8(man.last_err());
    // The token is available from the manager and from the first parsed lock entry. Both must
    // agree, as the upload and the unlock below send the manager's one.
    const KT_String token = man.lock_token();
    ASSERT_FALSE(token.empty());
    ASSERT_FALSE(lock.locks().empty());
    EXPECT_EQ(kt_http_text(lock.locks()[0].token), token);
    httptest::write_file(local, "changed");
    // put_from() is given no token, so the server must refuse this upload with 423, the WebDAV
    // status for a locked resource.
    EXPECT_FALSE(httptest::put_from(man, err, u"/dav dir/m.txt", local));
    EXPECT_EQ(man.status(), 423u);
    // The action is built by hand here to pass the token as its last argument; the path and the
    // local file are those that were just refused.
    KT_HttpActPut locked_put(nullptr, KT_TRANS_BINARY, kt_http_text(local),
                             KT_String(u"/dav dir/m.txt"), token);
    ASSERT_TRUE(man.exec(&err, locked_put, nullptr, true));
    EXPECT_TRUE(locked_put.success()) << kt_http_utf8(man.last_err());
    // The unlock has to come before the delete: a lock still held on m.txt would stop the server
    // from removing the folder that contains it.
    KT_HttpActUnlock unlock(KT_String(u"/dav dir/m.txt"), token);
    ASSERT_TRUE(man.exec(&err, unlock, nullptr, true));
    EXPECT_TRUE(unlock.success()) << kt_http_utf8(man.last_err());

    // Deleting the collection takes its remaining members with it, a.txt, m.txt and sub included,
    // so one request cleans up the whole round.
    KT_HttpActDel del(KT_String(u"/dav dir/"), KT_String());
    ASSERT_TRUE(man.exec(&err, del, nullptr, true));
    EXPECT_TRUE(del.success()) << kt_http_utf8(man.last_err());
    // The HEAD proves that the delete reached the members. Its 404 is a completed exchange, so
    // exec() is still true and the result is read from outcome().
    KT_HttpActHead gone(KT_String(u"/dav dir/a.txt"));
    ASSERT_TRUE(man.exec(&err, gone, nullptr, false));
    EXPECT_EQ(man.outcome(), KT_HTTP_OUT_NOT_FOUND);
}

// The directory index page of a server read into entries.
std::vector<std::string> index_entries(KT_HttpMan& man, const std::u16string& dir) {
    Errors err;
    KT_HttpActCrawl page{KT_String(std::u16string_view(dir))};
    // EXPECT is used because the ASSERT macros need a function returning void. After a failure the
    // function goes on, and the caller's comparison then fails as well.
    EXPECT_TRUE(man.exec(&err, page, nullptr, true));
    EXPECT_TRUE(page.success()) << kt_http_utf8(man.last_err());
    std::vector<KT_HttpIndexEntry> entries;
    EXPECT_TRUE(
        kt_html_index(page.page(), kt_http_utf8(KT_String(std::u16string_view(dir))), entries));
    std::vector<std::string> out;
    // Folders get a trailing slash, so a folder wrongly read as a file shows up as a difference in
    // the compared names.
    for (const auto& e : entries) out.push_back(kt_http_utf8(e.name) + (e.dir ? "/" : ""));
    // Sorting lets the nginx and Apache tests expect the same list although the two servers may
    // order their pages differently.
    std::sort(out.begin(), out.end());
    return out;
}

class NginxTest : public PeerSuite {
protected:
    static void SetUpTestSuite() { start(nginx(), &peers::nginx_spec); }
    // Assigning an empty Shared releases the peer, certificates and context when the suite ends
    // instead of at program exit.
    static void TearDownTestSuite() { nginx() = Shared(); }
    // The function-local static is created on first use and belongs to this fixture alone, so it
    // shares no state with the Apache suite.
    static Shared& nginx() {
        static Shared s;
        return s;
    }
    // Takes a path without a leading slash and dereferences the peer, so it may be called only
    // after SUITE_READY.
    std::string www(const std::string& rel) const { return nginx().peer->dir() + "/www/" + rel; }
};

TEST_F(NginxTest, PutHeadGetOnOneConnection) {
    SUITE_READY(nginx());
    const std::string data = httptest::random_bytes(700000, 1);
    httptest::write_file(file("up.bin"), data);
    auto man = httptest::make_man(nginx().peer->port());
    Errors err;
    ASSERT_TRUE(httptest::put_from(*man, err, u"/dir one/up.bin", file("up.bin")))
        << kt_http_utf8(man->last_err());
    // 201 means that the server created the file; replacing an existing one would be answered with
    // 204, so the path must not have been used before in this suite.
    EXPECT_EQ(man->status(), 201u);
    EXPECT_EQ(httptest::read_file(www("dir one/up.bin")), data);

    KT_HttpActHead head(KT_String(u"/dir one/up.bin"));
    ASSERT_TRUE(man->exec(&err, head, nullptr, true));
    ASSERT_TRUE(head.success());
    EXPECT_EQ(head.entry().size(), 700000);
    EXPECT_TRUE(head.entry().valid_time());
    EXPECT_TRUE(head.entry().valid_tag());
    EXPECT_EQ(head.entry().name(), u"up.bin");

    ASSERT_TRUE(httptest::get_to(*man, err, u"/dir one/up.bin", file("down.bin")));
    EXPECT_EQ(httptest::read_file(file("down.bin")), data);
    // PUT, HEAD and GET must share one connection. A body or an answer not read to its exact end
    // would spoil the next request or force a second connection.
    EXPECT_EQ(man->connects(), 1u);
    EXPECT_TRUE(err.texts.empty());
}

// An ASCII upload goes chunked (its converted length is not known ahead).
TEST_F(NginxTest, AsciiPutIsChunked) {
    SUITE_READY(nginx());
    // Two short lines are followed by 300000 characters with no line end, so the conversion has to
    // cope with a line that is far longer than the ones before it.
    const std::string text = "line one\nline two\n" + std::string(300000, 'z');
    httptest::write_file(file("t.txt"), text);
    auto man = httptest::make_man(nginx().peer->port());
    Errors err;
    ASSERT_TRUE(httptest::put_from(*man, err, u"/t.txt", file("t.txt"), KT_TRANS_ASCII));
    // The stored file must equal the text exactly: chunk sizes left in the body, or an extra
    // carriage return, would show up here.
    EXPECT_EQ(httptest::read_file(www("t.txt")), text);
}

// A body of many blocks (its last one short) goes out byte for byte; one the server refuses while
// it is sent (nginx answers 413 and closes) fails with the server's text and stores nothing.
TEST_F(NginxTest, LargeBodyIsSentWholeOrFailsWithTheServersText) {
    SUITE_READY(nginx());
    // The size is 3149825 bytes, an odd number, so it is not a multiple of any even block size and
    // the last block is short.
    const std::string data = httptest::random_bytes(3 * 1024 * 1024 + 4097, 11);
    httptest::write_file(file("big.bin"), data);
    nettest::RecordingInformer informer;  // outlives the manager, whose sessions post to it
    auto man = httptest::make_man(nginx().peer->port());
    man->set_informer(&informer);
    Errors err;
    ASSERT_TRUE(httptest::put_from(*man, err, u"/whole/big.bin", file("big.bin")))
        << kt_http_utf8(man->last_err());
    EXPECT_EQ(httptest::read_file(www("whole/big.bin")), data);
    // The body waited for the server's go-ahead.
    const std::vector<std::string> lines = informer.lines();
    // Lines marked "<<<" were sent and ">>>" were received. The second search starts at the Expect
    // line, so it proves the order as well: a 100 Continue logged earlier would not count.
    const auto asked = std::find(lines.begin(), lines.end(), "<<< Expect: 100-continue");
    EXPECT_NE(asked, lines.end());
    EXPECT_NE(std::find(asked, lines.end(), ">>> HTTP/1.1 100 Continue"), lines.end());

    // A separate Errors object keeps the refusal's text apart from the upload that succeeded, so
    // texts[0] can only come from this request.
    Errors refused;
    EXPECT_FALSE(httptest::put_from(*man, refused, u"/small/big.bin", file("big.bin")));
    EXPECT_EQ(man->status(), 413u);
    ASSERT_FALSE(refused.texts.empty());
    EXPECT_EQ(refused.texts[0], "HTTP: 413 Request Entity Too Large");
    EXPECT_FALSE(std::filesystem::exists(www("small/big.bin")));
}

// PUTs chained on one kept connection arrive byte for byte, over HTTP and HTTPS, each sent by the
// session as the answer before it ends; a body the server refuses while it is sent (413, and nginx
// closes) ends the chain there with nothing stored of it, and what follows goes on a new
// connection.
TEST_F(NginxTest, ChainedPutsArriveWholeAndARefusalEndsTheChain) {
    SUITE_READY(nginx());
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "HTTPS" : "HTTP");
        // Each pass has its own folder; otherwise files stored by the HTTP pass could satisfy the
        // checks of the HTTPS pass.
        const std::u16string dir = tls ? u"/chaintls/" : u"/chainput/";
        ::mkdir(www(kt_http_utf8(KT_String(std::u16string_view(dir))).substr(1)).c_str(), 0777);
        // Run after the mkdir, whose mode is cut by the umask: the server may work under another
        // user and must be able to write into the new folder.
        peers::open_for_web_user(*nginx().peer);
        struct File {
            std::u16string path;
            std::size_t size;
        };
        // Sizes 0 and 1 test the smallest bodies. c.bin and d.bin are both 70000 bytes, so the
        // refusal of d.bin comes from its /small/ path and not from its size alone. It sits at
        // index 3, with two files behind it to show where the chain stops.
        const std::vector<File> files = {{dir + u"a.bin", 0},      {dir + u"b.bin", 1},
                                         {dir + u"c.bin", 70000},  {u"/small/d.bin", 70000},
                                         {dir + u"e.bin", 300000}, {dir + u"f.bin", 9}};
        std::vector<std::string> data;
        // puts owns the actions and acts holds plain pointers to them. The objects stay in place
        // when the vector grows, and puts must outlive the exec_chain calls.
        std::vector<std::unique_ptr<KT_HttpActPut>> puts;
        std::vector<KT_HttpAct*> acts;
        for (std::size_t i = 0; i < files.size(); ++i) {
            // The seed changes with the index, so c.bin and d.bin differ in content despite their
            // equal length, and bodies swapped within the chain would be noticed.
            data.push_back(httptest::random_bytes(files[i].size, 40 + static_cast<unsigned>(i)));
            const std::string local = file("p" + std::to_string(i));
            httptest::write_file(local, data.back());
            puts.push_back(
                std::make_unique<KT_HttpActPut>(nullptr, KT_TRANS_BINARY, kt_http_text(local),
                                                KT_String(std::u16string_view(files[i].path))));
            acts.push_back(puts.back().get());
        }
        // Drops the leading slash of the URL path, because www() adds its own separator.
        const auto www_of = [&](std::size_t i) {
            return www(kt_http_utf8(KT_String(std::u16string_view(files[i].path))).substr(1));
        };
        auto man = tls ? httptest::make_man(nginx().tls_port, nginx().ctx.get())
                       : httptest::make_man(nginx().peer->port());
        Errors err;
        ASSERT_TRUE(man->can_chain());
        // The return value counts the actions finished from the front: a, b and c give 3, and the
        // refused d.bin is not counted. The chain adds no error text for it, which leaves the
        // report to the single request below.
        EXPECT_EQ(man->exec_chain(&err, acts, nullptr), 3u);
        EXPECT_TRUE(err.texts.empty());
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_TRUE(puts[i]->success()) << i;
            EXPECT_EQ(httptest::read_file(www_of(i)), data[i]) << i;
        }
        EXPECT_FALSE(puts[3]->success());
        EXPECT_FALSE(std::filesystem::exists(www_of(3)));
        // The three stored files and the refused one used a single connection; had each PUT opened
        // its own, this would be 4.
        EXPECT_EQ(man->connects(), 1u);
        // The caller sends the rest again one at a time: the refusal is reported with its status.
        KT_HttpActPut again(nullptr, KT_TRANS_BINARY, kt_http_text(file("p3")),
                            KT_String(std::u16string_view(files[3].path)));
        // exec() is true because an answer arrived, while success() is false because that answer
        // was 413. As the chain left err empty, exactly one text is expected.
        EXPECT_TRUE(man->exec(&err, again, nullptr, true));
        EXPECT_FALSE(again.success());
        ASSERT_EQ(err.texts.size(), 1u);
        EXPECT_EQ(err.texts[0], "HTTP: 413 Request Entity Too Large");
        // The actions behind the refused one were not completed by the first chain, so the same
        // objects can be run again. Both succeed, hence 2.
        const std::vector<KT_HttpAct*> rest{puts[4].get(), puts[5].get()};
        EXPECT_EQ(man->exec_chain(&err, rest, nullptr), 2u);
        for (std::size_t i = 4; i < files.size(); ++i)
            EXPECT_EQ(httptest::read_file(www_of(i)), data[i]) << i;
        // Checked again at the end, since the single retry of d.bin must store nothing either.
        EXPECT_FALSE(std::filesystem::exists(www_of(3)));
    }
}

TEST_F(NginxTest, NotFoundIsReported) {
    SUITE_READY(nginx());
    auto man = httptest::make_man(nginx().peer->port());
    Errors err;
    // A 404 is visible in three places: the false result, the outcome that callers can branch on,
    // and one error text with the server's status line.
    EXPECT_FALSE(httptest::get_to(*man, err, u"/no/such/file", file("x")));
    EXPECT_EQ(man->outcome(), KT_HTTP_OUT_NOT_FOUND);
    ASSERT_EQ(err.texts.size(), 1u);
    EXPECT_EQ(err.texts[0], "HTTP: 404 Not Found");
}

// A resumed download asks for the rest and stores the 206 where it belongs.
TEST_F(NginxTest, RangedGetStoresTheRest) {
    SUITE_READY(nginx());
    const std::string data = httptest::random_bytes(5000, 2);
    httptest::write_file(www("ranged.bin"), data);
    httptest::write_file(file("part.bin"), data.substr(0, 1000));
    auto man = httptest::make_man(nginx().peer->port());
    Errors err;
    // With 1000 bytes present and a known size of 5000, the server sends the last 4000. The file
    // matches only if they are written at offset 1000.
    ASSERT_TRUE(httptest::get_to(*man, err, u"/ranged.bin", file("part.bin"), 1000, 5000));
    EXPECT_EQ(man->status(), 206u);
    EXPECT_EQ(httptest::read_file(file("part.bin")), data);
}

// A server that ignores the Range sends the whole file with 200: it is stored from the start.
TEST_F(NginxTest, WholeFileInsteadOfRangeRestartsFromZero) {
    SUITE_READY(nginx());
    const std::string data = httptest::random_bytes(5000, 3);
    httptest::write_file(www("norange/f.bin"), data);
    // The filler differs from the server's data. If the 200 body were written at offset 1000, the
    // file would be 6000 bytes long and begin with 'x'.
    httptest::write_file(file("part.bin"), std::string(1000, 'x'));
    auto man = httptest::make_man(nginx().peer->port());
    Errors err;
    ASSERT_TRUE(httptest::get_to(*man, err, u"/norange/f.bin", file("part.bin"), 1000, 5000));
    EXPECT_EQ(man->status(), 200u);
    EXPECT_EQ(httptest::read_file(file("part.bin")), data);
}

// Without a known size a resumed download starts over: what is stored may not be the file's.
TEST_F(NginxTest, ResumeOfUnknownSizeRestarts) {
    SUITE_READY(nginx());
    const std::string data = httptest::random_bytes(3000, 4);
    httptest::write_file(www("unknown.bin"), data);
    httptest::write_file(file("part.bin"), std::string(1000, 'x'));
    auto man = httptest::make_man(nginx().peer->port());
    Errors err;
    // The -1 stands for the unknown size. The status 200, where the known size above gave 206 from
    // the same server, shows that no range was asked for.
    ASSERT_TRUE(httptest::get_to(*man, err, u"/unknown.bin", file("part.bin"), 1000, -1));
    EXPECT_EQ(man->status(), 200u);
    EXPECT_EQ(httptest::read_file(file("part.bin")), data);
}

TEST_F(NginxTest, BasicNotSentOverPlainHttpUnlessAllowed) {
    SUITE_READY(nginx());
    httptest::write_file(www("private/p.txt"), "private data");
    auto man = httptest::make_man(nginx().peer->port());
    man->set_login_data(
        KT_HttpLoginData(kt_http_text(peers::kHttpUser), kt_http_text(peers::kHttpPassword)));
    Errors err;
    EXPECT_FALSE(httptest::get_to(*man, err, u"/private/p.txt", file("p.txt")));
    EXPECT_EQ(man->outcome(), KT_HTTP_OUT_UNAUTHORIZED);
    // The message has to name the reason, so that this refusal can be told from a wrong password,
    // which gives the same outcome.
    EXPECT_NE(kt_http_utf8(man->last_err()).find("plain HTTP"), std::string::npos);

    // The option is changed on the same manager, so the login given earlier must still be there
    // for the next request.
    man->opts().set_basic_plain(true);
    ASSERT_TRUE(httptest::get_to(*man, err, u"/private/p.txt", file("p.txt")));
    EXPECT_EQ(httptest::read_file(file("p.txt")), "private data");
}

TEST_F(NginxTest, BasicOverTlsAndWrongPassword) {
    SUITE_READY(nginx());
    httptest::write_file(www("private/q.txt"), "tls private");
    nettest::RecordingInformer informer;  // outlives the manager, whose sessions post to it
    auto man = httptest::make_man(nginx().tls_port, nginx().ctx.get());
    man->set_informer(&informer);
    man->set_login_data(
        KT_HttpLoginData(kt_http_text(peers::kHttpUser), kt_http_text(peers::kHttpPassword)));
    Errors err;
    ASSERT_TRUE(httptest::get_to(*man, err, u"/private/q.txt", file("q.txt")))
        << kt_http_utf8(man->last_err());
    EXPECT_EQ(httptest::read_file(file("q.txt")), "tls private");
    // The session log shows the request lines, the credentials masked.
    const std::string secret = kt_http_basic_credentials(
        KT_LoginData(kt_http_text(peers::kHttpUser), kt_http_text(peers::kHttpPassword)));
    bool masked = false;
    for (const std::string& line : informer.lines()) {
        // substr(6) cuts off "Basic " and leaves the encoded login, so a leak is found in whatever
        // line it appears.
        EXPECT_EQ(line.find(secret.substr(6)), std::string::npos) << line;
        // At least one masked line must be present; without this check an empty log would pass the
        // loop above.
        masked = masked || line == "<<< Authorization: Basic ******";
    }
    EXPECT_TRUE(masked);

    // A second manager starts with no login or connection from the first, so the 401 comes from
    // the wrong password alone.
    auto bad = httptest::make_man(nginx().tls_port, nginx().ctx.get());
    bad->set_login_data(KT_HttpLoginData(u"user", u"wrong"));
    EXPECT_FALSE(httptest::get_to(*bad, err, u"/private/q.txt", file("q2.txt")));
    EXPECT_EQ(bad->outcome(), KT_HTTP_OUT_UNAUTHORIZED);
    EXPECT_EQ(bad->status(), 401u);
}

// "Trust only if listed in the database" for HTTPS: a certificate the CA vouches for is still put
// to the user, whose no ends the request before anything is sent; with the option off the chain
// is enough.
TEST_F(NginxTest, HttpsTrustOnlyIfListed) {
    SUITE_READY(nginx());
    httptest::write_file(www("listed.txt"), "listed");
    const std::string store = peers::temp_dir("http-trust");
    ASSERT_TRUE(
        KT_File::set_path(KT_PATH_TRUST_CERTS, KT_File::from_native(store + "/trusted-certs.bin")));
    // The certificate list is shared by the whole process. It is emptied after the path is set, so
    // an entry from elsewhere cannot answer in place of the user.
    KT_SSLSessImpl::man_cert().clear();
    const bool was = KT_FileTransManOpts::trexpl_https();
    // The option, the list and the path are process-wide, so a destructor puts them back, even
    // when the test returns early after this point.
    struct Restore {
        bool was;
        std::string store;
        ~Restore() {
            KT_FileTransManOpts::set_trexpl_https(was);
            KT_SSLSessImpl::man_cert().clear();
            (void)KT_File::set_path(KT_PATH_TRUST_CERTS, KT_String());
            peers::remove_tree(store);
        }
    } restore{was, store};

    struct Row {
        bool explicit_trust;
        KT_ANS answer;
        bool ok;
        int questions;
    };
    // With the option on, the answer decides, after one question. In the last row the option is
    // off and the prepared answer is no: the download can succeed only because nobody asks.
    for (const Row& r : {Row{true, KT_ANS_NO, false, 1}, Row{true, KT_ANS_YES, true, 1},
                         Row{false, KT_ANS_NO, true, 0}}) {
        SCOPED_TRACE(std::to_string(r.explicit_trust) + " answer " + std::to_string(r.answer));
        KT_FileTransManOpts::set_trexpl_https(r.explicit_trust);
        nettest::RecordingInformer informer;
        informer.answer = r.answer;
        // Made anew for each row, as it remembers a refusal: the no of the first row must not
        // carry over to the next one.
        KT_FileManBase fman{&informer, KT_FileManId{}};
        auto man = httptest::make_man(nginx().tls_port, nginx().ctx.get());
        man->set_informer(&informer);
        man->set_file_man(&fman);
        Errors err;
        // Named by the answer, so the first and last rows share a file. The first must leave it
        // without content, so what the last row reads is its own download.
        const std::string got = file("listed-" + std::to_string(r.answer));
        EXPECT_EQ(httptest::get_to(*man, err, u"/listed.txt", got), r.ok)
            << kt_http_utf8(man->last_err());
        EXPECT_EQ(informer.questions(), r.questions);
        EXPECT_EQ(httptest::read_file(got), r.ok ? "listed" : "");
        EXPECT_EQ(fman.refused(), !r.ok);
        if (!r.ok) {
            EXPECT_NE(kt_http_utf8(man->last_err()).find("Unregistered"), std::string::npos)
                << kt_http_utf8(man->last_err());
        }
        // The manager is ended while the informer, the file manager and err still exist; err is
        // declared after it and would otherwise be destroyed first.
        man.reset();
    }
    EXPECT_EQ(KT_SSLSessImpl::man_cert().entries(), 0u) << "only \"yes to all\" stores it";
}

TEST_F(NginxTest, ThroughTinyproxy) {
    SUITE_READY(nginx());
    httptest::write_file(www("via.txt"), "through the proxy");
    // {dir} and {port} are filled in when the peer starts. The User and Group lines are added only
    // for root, as an ordinary user cannot switch to another account.
    peers::PeerSpec spec{
        .name = "tinyproxy",
        .argv = {"/usr/bin/tinyproxy", "-d", "-c", "{dir}/t.conf"},
        .files = {{"t.conf",
                   "Port {port}\nListen 127.0.0.1\nTimeout 30\n"
                   "MaxClients 20\nAllow 127.0.0.1\n" +
                       std::string(::geteuid() == 0 ? "User nobody\nGroup nogroup\n" : "") +
                       "BasicAuth puser ppass\n"}}};
    PEER_START(proxy, spec);
    KT_ProxyOptsHttp popts;
    popts.set_addr(u"127.0.0.1");
    popts.set_port(proxy->port());
    popts.set_type(KT_PROXY_HTTP_HTTP);
    popts.set_ldata(KT_LoginData(u"puser", u"ppass"));
    auto man = httptest::make_man(nginx().peer->port(), nullptr, popts);
    Errors err;
    ASSERT_TRUE(httptest::get_to(*man, err, u"/via.txt", file("via.txt")))
        << kt_http_utf8(man->last_err());
    EXPECT_EQ(httptest::read_file(file("via.txt")), "through the proxy");

    // A wrong proxy login is answered once, then reported.
    popts.set_ldata(KT_LoginData(u"puser", u"wrong"));
    auto bad = httptest::make_man(nginx().peer->port(), nullptr, popts);
    EXPECT_FALSE(httptest::get_to(*bad, err, u"/via.txt", file("via2.txt")));
    // Only an error status is required, so the test does not depend on the exact code that the
    // proxy picks for a bad login.
    EXPECT_GE(bad->status(), 400u);

    // HTTPS goes through a CONNECT tunnel.
    popts.set_ldata(KT_LoginData(u"puser", u"ppass"));
    // In this mode the proxy just passes bytes on: the target is nginx's TLS port, and the TLS
    // session, checked with the suite's context, runs between the client and nginx.
    popts.set_type(KT_PROXY_HTTP_CONNECT);
    auto tls = httptest::make_man(nginx().tls_port, nginx().ctx.get(), popts);
    ASSERT_TRUE(httptest::get_to(*tls, err, u"/via.txt", file("via3.txt")))
        << kt_http_utf8(tls->last_err());
    EXPECT_EQ(httptest::read_file(file("via3.txt")), "through the proxy");
}

TEST_F(NginxTest, WebDavRound) {
    SUITE_READY(nginx());
    auto man = httptest::make_man(nginx().peer->port());
    // The www path is passed without a trailing slash because dav_round() appends paths that begin
    // with one.
    dav_round(*man, nginx().peer->dir() + "/www", file("dav.txt"));
}

TEST_F(NginxTest, IndexPage) {
    SUITE_READY(nginx());
    ::mkdir((nginx().peer->dir() + "/www/idx").c_str(), 0755);
    ::mkdir((nginx().peer->dir() + "/www/idx/sub dir").c_str(), 0755);
    httptest::write_file(www("idx/a b.txt"), "a");
    httptest::write_file(www("idx/c.html"), "c");
    auto man = httptest::make_man(nginx().peer->port());
    // The link to the parent folder, which nginx puts at the top of its index, must not appear,
    // and the escaped spaces in the links must come back as plain ones.
    EXPECT_EQ(index_entries(*man, u"/idx/"),
              (std::vector<std::string>{"a b.txt", "c.html", "sub dir/"}));
}

// The request line carries HTTP/1.0 only when the options ask for it; any other version in the
// options (a malformed "VERSION" loads as 0.0) goes out as HTTP/1.1, never as a bare request line.
TEST_F(NginxTest, RequestLineVersionFromTheOptions) {
    SUITE_READY(nginx());
    struct Row {
        std::uint32_t major, minor;
        const char* line;
    };
    // Each row has its own file name, because three rows expect HTTP/1.1 and would otherwise match
    // each other's log lines. The closing quote in the pattern ensures that nothing follows the
    // version.
    const Row rows[] = {{1, 0, "\"GET /ver0.txt HTTP/1.0\""},
                        {1, 1, "\"GET /ver1.txt HTTP/1.1\""},
                        {0, 0, "\"GET /ver2.txt HTTP/1.1\""},
                        {2, 0, "\"GET /ver3.txt HTTP/1.1\""}};
    unsigned n = 0;
    for (const Row& r : rows) {
        // The counter must follow the order of the rows: the third row expects "ver2.txt" in its
        // line, and n is 2 at that point.
        const std::string name = "ver" + std::to_string(n++) + ".txt";
        httptest::write_file(www(name), "v");
        auto man = httptest::make_man(nginx().peer->port());
        man->opts().set_version(r.major, r.minor);
        Errors err;
        // Widening character by character is enough here because the generated names are plain
        // ASCII.
        const std::u16string path(u"/" + std::u16string(name.begin(), name.end()));
        EXPECT_TRUE(httptest::get_to(*man, err, path, file("ver.out"))) << r.line;
        // nginx writes its log line after the answer has gone out.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool logged = false;
        // Reads the whole log again every 20 ms until the line is there or 10 seconds have passed,
        // so a slow write does not fail the test and a missing line does not hang it.
        while (!(logged = httptest::read_file(nginx().peer->dir() + "/access.log").find(r.line) !=
                          std::string::npos) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(logged) << r.line;
    }
}

// Has its own static Shared, so when Apache cannot start these tests alone are skipped or failed,
// and the nginx suite is unaffected.
class ApacheTest : public PeerSuite {
protected:
    static void SetUpTestSuite() { start(apache(), &peers::apache_spec); }
    static void TearDownTestSuite() { apache() = Shared(); }
    static Shared& apache() {
        static Shared s;
        return s;
    }
    std::string www(const std::string& rel) const { return apache().peer->dir() + "/www/" + rel; }
};

TEST_F(ApacheTest, DigestGetAndPut) {
    SUITE_READY(apache());
    httptest::write_file(www("digest/d.txt"), "digest protected");
    // The file was just created by the test process; the call lets the server's user read it, and
    // write to the folder for the upload further down.
    peers::open_for_web_user(*apache().peer);
    auto man = httptest::make_man(apache().peer->port());
    man->set_login_data(
        KT_HttpLoginData(kt_http_text(peers::kHttpUser), kt_http_text(peers::kHttpPassword)));
    Errors err;
    ASSERT_TRUE(httptest::get_to(*man, err, u"/digest/d.txt", file("d.txt")))
        << kt_http_utf8(man->last_err());
    EXPECT_EQ(httptest::read_file(file("d.txt")), "digest protected");
    // The login was given without a scheme, so Digest here was taken from the server's challenge.
    EXPECT_EQ(man->login_data().auth_type(), KT_HTTP_AUTH_DIGEST);
    // The next request answers the same nonce with the next count, without a new 401.
    ASSERT_TRUE(httptest::get_to(*man, err, u"/digest/d.txt", file("d2.txt")));
    // The first download used count 1 after its 401. A second challenge with a new nonce would
    // have started again at 1, so 2 proves that the nonce was reused.
    EXPECT_EQ(man->login_data().auth_nonce_cnt(), u"00000002");
    httptest::write_file(file("up.txt"), "uploaded with digest");
    ASSERT_TRUE(httptest::put_from(*man, err, u"/digest/up.txt", file("up.txt")))
        << kt_http_utf8(man->last_err());
    EXPECT_EQ(httptest::read_file(www("digest/up.txt")), "uploaded with digest");

    // A large body waits for the go-ahead: the login is asked for before it crosses, on a
    // connection that ends there, and the body goes once, with the credentials.
    const std::string big = httptest::random_bytes(KT_HttpMan::kExpectFrom + 4096, 3);
    httptest::write_file(file("big.bin"), big);
    // A new manager has no nonce yet, so its first attempt must be challenged; the earlier one
    // could have sent its credentials at once.
    auto fresh = httptest::make_man(apache().peer->port());
    fresh->set_login_data(
        KT_HttpLoginData(kt_http_text(peers::kHttpUser), kt_http_text(peers::kHttpPassword)));
    ASSERT_TRUE(httptest::put_from(*fresh, err, u"/digest/big.bin", file("big.bin")))
        << kt_http_utf8(fresh->last_err());
    EXPECT_EQ(httptest::read_file(www("digest/big.bin")), big);
    // One connection for the challenged attempt and one for the upload that carries the body.
    EXPECT_EQ(fresh->connects(), 2u);
    // err has collected from every request of this test, so the 401 answers that were resolved by
    // logging in must not have been reported as errors.
    EXPECT_TRUE(err.texts.empty());
}

TEST_F(ApacheTest, PutHeadGetOverTls) {
    SUITE_READY(apache());
    const std::string data = httptest::random_bytes(200000, 5);
    httptest::write_file(file("a.bin"), data);
    auto man = httptest::make_man(apache().tls_port, apache().ctx.get());
    Errors err;
    ASSERT_TRUE(httptest::put_from(*man, err, u"/a b.bin", file("a.bin")))
        << kt_http_utf8(man->last_err());
    // The name reaches the disk with a plain space, so it was escaped once in the request and not
    // twice.
    EXPECT_EQ(httptest::read_file(www("a b.bin")), data);
    KT_HttpActHead head(KT_String(u"/a b.bin"));
    ASSERT_TRUE(man->exec(&err, head, nullptr, true));
    EXPECT_EQ(head.entry().size(), 200000);
    ASSERT_TRUE(httptest::get_to(*man, err, u"/a b.bin", file("b.bin")));
    EXPECT_EQ(httptest::read_file(file("b.bin")), data);
}

TEST_F(ApacheTest, IndexPage) {
    SUITE_READY(apache());
    ::mkdir((apache().peer->dir() + "/www/idx").c_str(), 0755);
    ::mkdir((apache().peer->dir() + "/www/idx/sub dir").c_str(), 0755);
    httptest::write_file(www("idx/a b.txt"), "a");
    httptest::write_file(www("idx/c.html"), "c");
    // Called after the folders and files are made, since the server's user has to read the new
    // folder to build its index.
    peers::open_for_web_user(*apache().peer);
    auto man = httptest::make_man(apache().peer->port());
    // Expects the same list as from nginx, although Apache's page has its own markup and extra
    // links; the parser must leave out what is not an entry.
    EXPECT_EQ(index_entries(*man, u"/idx/"),
              (std::vector<std::string>{"a b.txt", "c.html", "sub dir/"}));
}

TEST_F(ApacheTest, WebDavRound) {
    SUITE_READY(apache());
    auto man = httptest::make_man(apache().peer->port());
    // The same round as for nginx, so both servers have to agree even on the 423 for the locked
    // file.
    dav_round(*man, apache().peer->dir() + "/www", file("dav.txt"));
}

#undef SUITE_READY

}  // namespace http_server_test

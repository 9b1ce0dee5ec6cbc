// The HTTP manager against the scripted peer (peers/http/http_peer.py), started once for the
// suite: NTLM on one connection, Digest with MD5-sess and auth-int, replies without reason
// phrase, interim replies, cookies, redirections, and hostile replies, which end in an error,
// a closed connection and nothing stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "http_peer_util.h"
#include "http_peers.h"
#include "net/kt_session.h"
#include "net_test_util.h"

namespace http_script_test {

using httptest::Errors;

class ScriptTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { peer() = peers::Peer::start(peers::http_script_spec(), why()); }
    static void TearDownTestSuite() { peer().reset(); }
    static std::unique_ptr<peers::Peer>& peer() {
        static std::unique_ptr<peers::Peer> p;
        return p;
    }
    static std::string& why() {
        static std::string w;
        return w;
    }

    void SetUp() override {
        if (!peer()) {
            if (peers::in_ci()) FAIL() << "peer did not start: " << why();
            GTEST_SKIP() << "peer did not start: " << why();
        }
        dir_ = peers::temp_dir("http-script");
        man_ = httptest::make_man(peer()->port());
        man_->set_informer(&informer_);
        man_->set_login_data(
            KT_HttpLoginData(kt_http_text(peers::kHttpUser), kt_http_text(peers::kHttpPassword)));
    }
    void TearDown() override {
        man_.reset();
        if (!dir_.empty()) peers::remove_tree(dir_);
    }
    std::string file(const std::string& name) const { return dir_ + "/" + name; }
    // GET of the path into a file; the body, or "<failed>".
    std::string get(const std::u16string& path) {
        const std::string f = file("body");
        std::remove(f.c_str());
        const bool ok = httptest::get_to(*man_, err_, path, f);
        return ok ? httptest::read_file(f) : "<failed>";
    }

    std::string dir_;
    nettest::RecordingInformer informer_;
    std::unique_ptr<KT_HttpMan> man_;
    Errors err_;
};

TEST_F(ScriptTest, StatusLineWithoutReason) {
    EXPECT_EQ(get(u"/noreason"), "ok");
}

TEST_F(ScriptTest, InterimRepliesSkipped) {
    EXPECT_EQ(get(u"/interim"), "final");
    EXPECT_EQ(man_->status(), 200u);
}

TEST_F(ScriptTest, NtlmHandshakeOnOneConnection) {
    EXPECT_EQ(get(u"/ntlm"), "ntlm ok");
    EXPECT_EQ(man_->connects(), 1u);
    EXPECT_EQ(man_->login_data().auth_type(), KT_HTTP_AUTH_NTLM);
    // NTLM messages never reach the log.
    for (const std::string& line : informer_.lines()) {
        if (line.find("NTLM ") != std::string::npos) {
            EXPECT_NE(line.find("NTLM ******"), std::string::npos) << line;
        }
    }
}

TEST_F(ScriptTest, DigestMd5SessCountsUp) {
    EXPECT_EQ(get(u"/digest-sess-a"), "digest ok qop=auth nc=1 body=0");
    EXPECT_EQ(get(u"/digest-sess-a"), "digest ok qop=auth nc=2 body=0");
    EXPECT_EQ(man_->connects(), 1u);
}

TEST_F(ScriptTest, DigestAuthIntHashesTheUploadedBody) {
    httptest::write_file(file("int.txt"), "body that auth-int covers");
    ASSERT_TRUE(httptest::put_from(*man_, err_, u"/digest-int-put", file("int.txt")))
        << kt_http_utf8(man_->last_err());
    EXPECT_EQ(get(u"/digest-int-get"), "digest ok qop=auth-int nc=1 body=0");
}

TEST_F(ScriptTest, BasicRefusedOverPlainHttp) {
    EXPECT_EQ(get(u"/basic"), "<failed>");
    EXPECT_EQ(man_->outcome(), KT_HTTP_OUT_UNAUTHORIZED);
    ASSERT_FALSE(err_.texts.empty());
    EXPECT_NE(err_.texts.back().find("plain HTTP"), std::string::npos);
}

TEST_F(ScriptTest, CookiesKeptByDomainRules) {
    EXPECT_EQ(get(u"/set-cookie"), "");
    EXPECT_EQ(get(u"/echo-cookie"), "cookie=sid=abc123");
    for (const std::string& line : informer_.lines())
        EXPECT_EQ(line.find("abc123"), std::string::npos) << line;
}

TEST_F(ScriptTest, CookiesOffAreNeitherKeptNorSent) {
    man_->opts().set_cookies(false);
    EXPECT_EQ(get(u"/set-cookie"), "");
    man_->opts().set_cookies(true);
    EXPECT_EQ(get(u"/echo-cookie"), "cookie=none");
    // Switched on again, the answer's cookies are taken for this host once more; switched off,
    // the kept one is not sent.
    EXPECT_EQ(get(u"/set-cookie"), "");
    man_->opts().set_cookies(false);
    EXPECT_EQ(get(u"/echo-cookie"), "cookie=none");
    man_->opts().set_cookies(true);
    EXPECT_EQ(get(u"/echo-cookie"), "cookie=sid=abc123");
}

TEST_F(ScriptTest, NoCredentialsToAnotherHost) {
    // Digest credentials exist for 127.0.0.1; the redirection leads to "localhost".
    EXPECT_EQ(get(u"/digest-sess-b"), "digest ok qop=auth nc=1 body=0");
    EXPECT_EQ(get(u"/redirect-other"), "auth=none");
    EXPECT_EQ(man_->connects(), 2u);
}

TEST_F(ScriptTest, RedirectionLoopFails) {
    EXPECT_EQ(get(u"/redirect-a"), "<failed>");
    EXPECT_NE(kt_http_utf8(man_->last_err()).find("loop"), std::string::npos)
        << kt_http_utf8(man_->last_err());
}

TEST_F(ScriptTest, HostileRepliesStoreNothing) {
    for (const char16_t* path :
         {u"/endless-header", u"/chunk-overflow", u"/negative-length", u"/range-wrong"}) {
        const std::string f = file("hostile");
        httptest::write_file(f, "");
        const bool ok = path == std::u16string(u"/range-wrong")
                            ? httptest::get_to(*man_, err_, path, f, 50, 100)
                            : httptest::get_to(*man_, err_, path, f);
        EXPECT_FALSE(ok) << kt_http_utf8(KT_String(path));
        EXPECT_EQ(httptest::read_file(f), "") << kt_http_utf8(KT_String(path));
        EXPECT_FALSE(man_->last_err().empty());
        // The connection was dropped: the next request connects anew and works.
        const unsigned before = man_->connects();
        EXPECT_EQ(get(u"/noreason"), "ok");
        EXPECT_EQ(man_->connects(), before + 1);
    }
}

// A server that says it sends ranges but answers a ranged GET with the whole body, and a GET that
// was redirected: the action tells, so that the copy fetches the file in one piece next time.
TEST_F(ScriptTest, IgnoredRangesAndRedirectionsAreTold) {
    KT_FileDataExt src(KT_String(u"f.bin"), KT_String(), 100, KT_String(), KT_String(), KT_String(),
                       KT_Time(), KT_String(), KT_String());
    src.add_flags(KT_FD_SZ_EXACT | KT_FD_MULTI_FRAG);
    auto log = KT_TransLogCp::kept(kt_http_text(file("frag.tvx")), src, true);
    ASSERT_TRUE(log && log->valid());
    log->set_part_size(50);
    ASSERT_TRUE(log->init_frags(false));
    KT_FileFrag* frag = nullptr;
    ASSERT_TRUE(log->frags().next(frag, 50));
    ASSERT_NE(frag, nullptr);
    frag->state = KT_FRAG_TRANS;
    ASSERT_TRUE(log->frags().next(frag, 50));  // the second half: Range 50-99
    ASSERT_NE(frag, nullptr);
    ASSERT_EQ(frag->start, 50);
    KT_HttpActGet part(frag, KT_TRANS_BINARY, KT_String(u"/whole-only"), log.get());
    EXPECT_TRUE(man_->exec(&err_, part, nullptr, false));
    EXPECT_FALSE(part.success());
    EXPECT_TRUE(part.range_ignored());
    EXPECT_TRUE(part.sends_ranges());
    EXPECT_EQ(part.redirects(), 0u);
    EXPECT_EQ(frag->pos, frag->start);  // nothing stored at the fragment's place

    const std::string f = file("whole");
    auto whole_log = KT_TransLogCp::local(kt_http_text(f), KT_FileData());
    KT_HttpActGet moved(KT_TRANS_BINARY, KT_String(u"/moved-whole"), 0, whole_log.get());
    EXPECT_TRUE(man_->exec(&err_, moved, nullptr, false));
    EXPECT_TRUE(moved.success());
    EXPECT_EQ(moved.redirects(), 1u);
    EXPECT_FALSE(moved.range_ignored());
    std::string body;
    for (int i = 0; i < 10; ++i) body += "0123456789";
    EXPECT_EQ(httptest::read_file(f), body);
}

TEST_F(ScriptTest, UnreliableSizesReadTheBodyToTheClose) {
    EXPECT_EQ(get(u"/short-length"), "01234") << "the length ends the body";
    EXPECT_EQ(man_->connects(), 1u);
    man_->opts().set_sz_unrel(true);
    EXPECT_EQ(get(u"/short-length"), "0123456789AB") << "the body runs to the close";
    EXPECT_EQ(get(u"/short-length"), "0123456789AB") << "on a new connection";
    KT_HttpActHead head(KT_String(u"/short-length"));
    ASSERT_TRUE(man_->exec(&err_, head, nullptr, true) && head.success());
    EXPECT_EQ(head.entry().size(), 5);
    EXPECT_EQ(head.entry().flags() & (KT_FD_SZ_EXACT | KT_FD_SZ_ESTIMATED), KT_FD_SZ_ESTIMATED);
    EXPECT_TRUE(err_.texts.empty());
}

TEST_F(ScriptTest, HeadFoundMeansItExists) {
    KT_HttpActHead found(KT_String(u"/head-found"));
    ASSERT_TRUE(man_->exec(&err_, found, nullptr, false));
    EXPECT_TRUE(found.success());
    EXPECT_EQ(found.entry().name(), u"head-found");
    KT_HttpActHead denied(KT_String(u"/head-denied"));
    ASSERT_TRUE(man_->exec(&err_, denied, nullptr, false));
    EXPECT_FALSE(denied.success());
    EXPECT_EQ(man_->outcome(), KT_HTTP_OUT_UNAUTHORIZED);
}

TEST_F(ScriptTest, HeaderTimeOut) {
    man_->opts().set_tmout_hdr_resp(1);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(get(u"/hang"), "<failed>");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(8));
    EXPECT_EQ(kt_http_utf8(man_->last_err()), "The server did not answer in time.");
    EXPECT_EQ(get(u"/noreason"), "ok");
}

// A PUT's answer is waited for in one wait; the header's time limit counts from the body's end.
TEST_F(ScriptTest, PutWithoutAnswerTimesOut) {
    man_->opts().set_tmout_hdr_resp(1);
    httptest::write_file(file("up.bin"), std::string(40000, 'u'));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(httptest::put_from(*man_, err_, u"/hang", file("up.bin")));
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_LT(took, std::chrono::seconds(8));
    EXPECT_EQ(kt_http_utf8(man_->last_err()), "The server did not answer in time.");
    // The connection that timed out is not used again.
    EXPECT_EQ(get(u"/noreason"), "ok");
}

// A refused upload fails with the server's status, whatever its body says, and the connection
// carries the next request.
TEST_F(ScriptTest, RefusedPutFailsWithTheStatus) {
    httptest::write_file(file("up.bin"), std::string(20000, 'r'));
    for (const auto& [path, status] :
         {std::pair{u"/refuse-403", 403u}, std::pair{u"/refuse-409", 409u},
          std::pair{u"/refuse-507", 507u}}) {
        SCOPED_TRACE(status);
        EXPECT_FALSE(httptest::put_from(*man_, err_, path, file("up.bin")));
        EXPECT_EQ(man_->status(), status);
        EXPECT_EQ(man_->result(), KT_HTTP_RES_REJECTED);
        EXPECT_EQ(get(u"/noreason"), "ok");
    }
    EXPECT_EQ(man_->connects(), 1u);
}

// A header time limit of 3 s and a body "slow.bin" that takes about six seconds to send at the
// bandwidth limit this sets for its life. The limit counts from the body's last byte written
// into the socket; what the script has not read of the body by then (the loopback's buffers
// hold megabytes) still has to reach it before it answers. So the body goes slowly enough for a
// script on a loaded machine to keep up (256 KiB/s), and the limit leaves it time to answer.
// (With a 1 s limit, and with a 2 s limit and a body sent at 1 MiB/s, a loaded two-core machine
// sometimes took longer than that between the body's end and the script's answer.)
struct SlowBody {
    SlowBody(KT_HttpMan& man, const std::string& path) {
        man.opts().set_tmout_hdr_resp(3);
        httptest::write_file(path, std::string(3u << 19, 's'));
        KT_Session::set_bwt_speed_out(1u << 18);
    }
    ~SlowBody() { KT_Session::set_bwt_speed_out(0); }
};

TEST_F(ScriptTest, PutBodyLongerThanTheHeaderTimeLimitIsAnswered) {
    const SlowBody slow(*man_, file("slow.bin"));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(httptest::put_from(*man_, err_, u"/noreason", file("slow.bin")))
        << kt_http_utf8(man_->last_err());
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(4500));
    EXPECT_EQ(man_->status(), 200u);
}

// A stop of the caller ends the wait at once; nothing is reported.
TEST_F(ScriptTest, StopEndsTheRequest) {
    KT_Stoppable caller;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        caller.stop(KT_STOP_2);
    });
    auto log = KT_TransLogCp::local(kt_http_text(file("hang")), KT_FileData());
    KT_HttpActGet act(KT_TRANS_BINARY, KT_String(u"/hang"), 0, log.get());
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(man_->exec(&err_, act, &caller, true));
    stopper.join();
    EXPECT_FALSE(act.success());
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    EXPECT_TRUE(err_.texts.empty());
    // A stopped caller runs nothing.
    KT_HttpActGet again(KT_TRANS_BINARY, KT_String(u"/noreason"), 0, log.get());
    EXPECT_TRUE(man_->exec(&err_, again, &caller, true));
    EXPECT_FALSE(again.success());
}

// GETs chained on one connection: the session sends each next request when the response before
// it ended complete and accepted. The chain ends at anything else, and what it did not end is
// told by the count (the caller fetches it again one at a time); nothing is reported. A refusal
// for good is handed back, and ends its file as exec would have ended it, without asking again.
TEST_F(ScriptTest, AChainStopsWhereAResponseIsNotAPlainSuccess) {
    struct Row {
        const char* name;
        std::vector<std::u16string> paths;
        std::size_t ended;
        bool reconnects;        // the connection was dropped: the next request connects anew
        std::uint32_t refused;  // the status of a refusal for good, or 0
    };
    const Row rows[] = {
        {"plain successes", {u"/noreason", u"/noreason", u"/noreason"}, 3, false, 0},
        {"a refusal", {u"/noreason", u"/none", u"/noreason"}, 1, false, 404},
        {"a refusal first", {u"/none", u"/noreason"}, 0, false, 404},
        {"a redirection", {u"/noreason", u"/redirect-a", u"/noreason"}, 1, false, 0},
        // The requests built ahead would go without the cookie: it ends the chain after it.
        {"a cookie", {u"/noreason", u"/set-cookie", u"/echo-cookie"}, 2, false, 0},
        {"a body cut by a bad chunk", {u"/noreason", u"/chunk-overflow", u"/noreason"}, 1, true,
         0},
        // More bytes than the length: complete, but the connection cannot be kept.
        {"a surplus", {u"/short-length", u"/noreason"}, 1, true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        man_ = httptest::make_man(peer()->port());
        std::vector<std::unique_ptr<KT_TransLogCp>> logs;
        std::vector<std::unique_ptr<KT_HttpActGet>> gets;
        std::vector<KT_HttpAct*> acts;
        for (std::size_t i = 0; i < r.paths.size(); ++i) {
            logs.push_back(
                KT_TransLogCp::local(kt_http_text(file("c" + std::to_string(i))), KT_FileData()));
            gets.push_back(std::make_unique<KT_HttpActGet>(
                KT_TRANS_BINARY, KT_String(std::u16string_view(r.paths[i])), 0, logs.back().get()));
            acts.push_back(gets.back().get());
        }
        ASSERT_TRUE(man_->can_chain());
        KT_HttpMan::Refusal refused;
        EXPECT_EQ(man_->exec_chain(&err_, acts, nullptr, &refused), r.ended);
        for (std::size_t i = 0; i < r.paths.size(); ++i) {
            logs[i]->close_data();
            EXPECT_EQ(gets[i]->success(), i < r.ended) << i;
        }
        EXPECT_EQ(refused.final, r.refused != 0);
        EXPECT_TRUE(err_.texts.empty());
        if (refused.final) {
            EXPECT_EQ(refused.status, r.refused);
            man_->clear_status();
            man_->refusal(&err_, refused, nullptr, true);
            EXPECT_EQ(man_->status(), r.refused);
            EXPECT_EQ(kt_http_utf8(man_->last_err()), "404 Not Found");
            ASSERT_EQ(err_.texts.size(), 1u);
            EXPECT_EQ(err_.texts[0], "HTTP: 404 Not Found");
            err_.texts.clear();
        }
        if (r.paths[0] != u"/none") {
            EXPECT_EQ(httptest::read_file(file("c0")),
                      r.paths[0] == u"/noreason" ? "ok" : "01234");
        }
        EXPECT_EQ(man_->connects(), 1u);
        EXPECT_EQ(get(u"/noreason"), "ok");
        EXPECT_EQ(man_->connects(), r.reconnects ? 2u : 1u);
        EXPECT_TRUE(err_.texts.empty());
    }
    // The cookie the chain ended at goes with the next request.
    EXPECT_EQ(get(u"/echo-cookie"), "cookie=none");
    man_ = httptest::make_man(peer()->port());
    auto log = KT_TransLogCp::local(kt_http_text(file("cookie")), KT_FileData());
    KT_HttpActGet set(KT_TRANS_BINARY, KT_String(u"/set-cookie"), 0, log.get());
    std::vector<KT_HttpAct*> one{&set};
    EXPECT_EQ(man_->exec_chain(&err_, one, nullptr), 1u);
    EXPECT_EQ(get(u"/echo-cookie"), "cookie=sid=abc123");
    // A header that does not come in time ends the chain, as it ends a single request.
    man_->opts().set_tmout_hdr_resp(1);
    KT_HttpActGet hang(KT_TRANS_BINARY, KT_String(u"/hang"), 0, log.get());
    std::vector<KT_HttpAct*> hung{&hang};
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(man_->exec_chain(&err_, hung, nullptr), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(8));
    EXPECT_FALSE(hang.success());
    EXPECT_EQ(get(u"/noreason"), "ok");
    // A stop of the caller ends the chain at once; nothing is reported.
    man_->opts().set_tmout_hdr_resp(10);
    KT_Stoppable caller;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        caller.stop(KT_STOP_2);
    });
    KT_HttpActGet stopped(KT_TRANS_BINARY, KT_String(u"/hang"), 0, log.get());
    std::vector<KT_HttpAct*> held{&stopped};
    const auto t1 = std::chrono::steady_clock::now();
    EXPECT_EQ(man_->exec_chain(&err_, held, &caller), 0u);
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - t1, std::chrono::seconds(5));
    EXPECT_TRUE(err_.texts.empty());
    EXPECT_EQ(get(u"/noreason"), "ok");
    // Credentials that change from one request to the next are not built ahead.
    man_->set_login_data(KT_HttpLoginData(KT_String(u"u"), KT_String(u"p")));
    KT_HttpLoginData digest = man_->login_data();
    digest.set_auth_type(KT_HTTP_AUTH_DIGEST);
    man_->set_login_data(digest);
    EXPECT_FALSE(man_->can_chain());
    EXPECT_EQ(man_->exec_chain(&err_, one, nullptr), 0u);
}

// HEADs of a listing pipelined on one connection (RFC 9112 section 9.3.2): once an answer has
// shown that the connection stays, the requests go out ahead of the answers, and each answer
// ends its own HEAD, in order; a refusal, a "not found" and a redirection end theirs and the chain
// goes on. Nothing goes ahead as the first request of a connection, nor in a chain that is not
// pipelined. A server that ends the connection with answers owed, or answers out of shape, ends
// the chain there: the HEADs answered before are ended, the count tells the rest, which the next
// chain asks for on a new connection; nothing is reported.
TEST_F(ScriptTest, PipelinedHeadsEachEndWithTheirOwnAnswerInOrder) {
    const auto pipe_stats = [this] { return get(u"/pipe-stats"); };
    (void)pipe_stats();
    std::vector<std::u16string> kinds;
    for (int i = 0; i < 80; ++i) {
        const std::string n = i == 10 ? "denied" : i == 20 ? "gone" : i == 30 ? "moved"
                                                                              : std::to_string(i);
        kinds.push_back(u"/pipe/" + std::u16string(n.begin(), n.end()));
    }
    struct Row {
        const char* name;
        std::vector<std::u16string> paths;
        bool pipelined;
        std::size_t ended;
        bool reconnects;  // the connection was dropped: the next request connects anew
    };
    const Row rows[] = {
        {"answers of every kind", kinds, true, 80, false},
        {"not pipelined", kinds, false, 80, false},
        {"a connection ended with answers owed",
         {u"/pipe/1", u"/pipe/2", u"/pipe/drop", u"/pipe/3", u"/pipe/4", u"/pipe/5"},
         true,
         3,
         true},
        {"an answer out of shape",
         {u"/pipe/1", u"/pipe/2", u"/negative-length", u"/pipe/3", u"/pipe/4"},
         true,
         2,
         true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        man_ = httptest::make_man(peer()->port());
        std::vector<std::unique_ptr<KT_HttpActHeadEntry>> heads;
        std::vector<KT_HttpAct*> acts;
        for (const std::u16string& path : r.paths) {
            heads.push_back(std::make_unique<KT_HttpActHeadEntry>(KT_String(path)));
            acts.push_back(heads.back().get());
        }
        EXPECT_EQ(man_->exec_chain(&err_, acts, nullptr, nullptr, r.pipelined), r.ended);
        for (std::size_t i = 0; i < r.paths.size(); ++i) {
            SCOPED_TRACE(kt_http_utf8(KT_String(r.paths[i])));
            const KT_HttpActHeadEntry& h = *heads[i];
            EXPECT_EQ(h.success(), i < r.ended);
            if (i >= r.ended) continue;
            const std::u16string name = r.paths[i].substr(6);
            const std::uint32_t want = name == u"denied" ? 403
                                       : name == u"gone" ? 404
                                       : name == u"moved" ? 302
                                                          : 200;
            EXPECT_EQ(h.status(), want);
            EXPECT_EQ(h.found(), want == 200);
            if (want == 200 && name != u"drop") {
                EXPECT_EQ(h.entry().size(), std::stoll(kt_http_utf8(KT_String(name))));
            }
            EXPECT_EQ(kt_http_utf8(h.location()), want == 302 ? "/pipe/1" : "");
        }
        EXPECT_TRUE(err_.texts.empty());
        EXPECT_EQ(man_->connects(), 1u);
        // "ahead=N first=F": requests that found another behind them, F of them first ones.
        const std::string stats = pipe_stats();
        EXPECT_EQ(stats.rfind("ahead=0 ", 0) == 0, !r.pipelined) << stats;
        EXPECT_NE(stats.find(" first=0"), std::string::npos) << stats;
        EXPECT_EQ(man_->connects(), r.reconnects ? 2u : 1u);
    }
    // What a dropped connection left is asked for on the next.
    std::vector<std::unique_ptr<KT_HttpActHeadEntry>> rest;
    std::vector<KT_HttpAct*> acts;
    for (const char16_t* path : {u"/pipe/3", u"/pipe/4", u"/pipe/5"}) {
        rest.push_back(std::make_unique<KT_HttpActHeadEntry>(KT_String(path)));
        acts.push_back(rest.back().get());
    }
    EXPECT_EQ(man_->exec_chain(&err_, acts, nullptr, nullptr, true), 3u);
    EXPECT_EQ(rest.back()->entry().size(), 5);
}

// PUTs chained the same way: the session sends each next request and its body when the answer
// before it ended a plain success. A refusal after the body, or a source that cannot be opened
// (the chain is built up to it), ends the chain; the header's time limit counts from the end of
// each body, so a body held back by the bandwidth limit longer than that is still answered, and an
// answer that never comes ends the chain.
TEST_F(ScriptTest, ChainedPutsStopWhereAnAnswerIsNotAPlainSuccess) {
    httptest::write_file(file("small.bin"), "small body");
    struct Row {
        const char* name;
        std::vector<std::u16string> paths;
        std::vector<std::string> files;
        std::size_t ended;
    };
    const Row rows[] = {
        {"plain successes",
         {u"/noreason", u"/noreason", u"/noreason"},
         {"small.bin", "small.bin", "small.bin"},
         3},
        {"a refusal",
         {u"/noreason", u"/refuse-403", u"/noreason"},
         {"small.bin", "small.bin", "small.bin"},
         1},
        {"a source that is gone",
         {u"/noreason", u"/noreason", u"/noreason"},
         {"small.bin", "gone.bin", "small.bin"},
         1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        man_ = httptest::make_man(peer()->port());
        std::vector<std::unique_ptr<KT_HttpActPut>> puts;
        std::vector<KT_HttpAct*> acts;
        for (std::size_t i = 0; i < r.paths.size(); ++i) {
            puts.push_back(std::make_unique<KT_HttpActPut>(
                nullptr, KT_TRANS_BINARY, kt_http_text(file(r.files[i])),
                KT_String(std::u16string_view(r.paths[i]))));
            acts.push_back(puts.back().get());
        }
        ASSERT_TRUE(man_->can_chain());
        EXPECT_EQ(man_->exec_chain(&err_, acts, nullptr), r.ended);
        for (std::size_t i = 0; i < r.paths.size(); ++i)
            EXPECT_EQ(puts[i]->success(), i < r.ended) << i;
        // A refusal of a whole request leaves the connection to the next one.
        EXPECT_EQ(get(u"/noreason"), "ok");
        EXPECT_EQ(man_->connects(), 1u);
        EXPECT_TRUE(err_.texts.empty());
    }
    man_ = httptest::make_man(peer()->port());
    {
        const SlowBody held(*man_, file("slow.bin"));
        KT_HttpActPut slow(nullptr, KT_TRANS_BINARY, kt_http_text(file("slow.bin")),
                           KT_String(u"/noreason"));
        KT_HttpActPut next(nullptr, KT_TRANS_BINARY, kt_http_text(file("small.bin")),
                           KT_String(u"/noreason"));
        const std::vector<KT_HttpAct*> both{&slow, &next};
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(man_->exec_chain(&err_, both, nullptr), 2u);
        EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(4500));
        EXPECT_TRUE(slow.success());
        EXPECT_TRUE(next.success());
    }
    // An answer that never comes ends the chain once the limit has passed after the body.
    KT_HttpActPut hang(nullptr, KT_TRANS_BINARY, kt_http_text(file("small.bin")),
                       KT_String(u"/hang"));
    const std::vector<KT_HttpAct*> hung{&hang};
    const auto t1 = std::chrono::steady_clock::now();
    EXPECT_EQ(man_->exec_chain(&err_, hung, nullptr), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - t1, std::chrono::seconds(8));
    EXPECT_FALSE(hang.success());
    EXPECT_EQ(get(u"/noreason"), "ok");
    EXPECT_TRUE(err_.texts.empty());
}

// ---- bodies announced with "Expect: 100-continue"

// A body from KT_HttpMan::kExpectFrom on waits for the server's "100 Continue"; a smaller one goes
// with its header. Both arrive whole on one connection.
TEST_F(ScriptTest, ALargeBodyWaitsForTheServersGoAhead) {
    const std::size_t from = KT_HttpMan::kExpectFrom;
    for (const auto& [size, expect] :
         {std::pair{from - 1, "none"}, std::pair{from, "100-continue"}}) {
        SCOPED_TRACE(size);
        httptest::write_file(file("up.bin"), std::string(size, 'e'));
        ASSERT_TRUE(httptest::put_from(*man_, err_, u"/expect/ok/a", file("up.bin")))
            << kt_http_utf8(man_->last_err());
        EXPECT_EQ(man_->status(), 201u);
        EXPECT_EQ(get(u"/last/a"), std::string("expect=") + expect + " body=" +
                                        std::to_string(size) + " puts=" +
                                        std::to_string(size == from ? 2 : 1) + " stray=0");
    }
    EXPECT_EQ(man_->connects(), 1u);
    const std::vector<std::string> lines = informer_.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), ">>> HTTP/1.1 100 Continue"), lines.end());
}

// A server that says nothing to the expectation gets the body after the wait, and is not asked
// again; one that refuses it (417) gets the request again without it.
TEST_F(ScriptTest, AServerThatIgnoresOrRefusesTheExpectationGetsTheBodyWithoutIt) {
    httptest::write_file(file("up.bin"), std::string(KT_HttpMan::kExpectFrom, 'i'));
    const std::string body = " body=" + std::to_string(KT_HttpMan::kExpectFrom);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(httptest::put_from(*man_, err_, u"/expect/ignore/b", file("up.bin")))
        << kt_http_utf8(man_->last_err());
    EXPECT_GE(std::chrono::steady_clock::now() - t0,
              std::chrono::milliseconds(KT_HttpMan::kExpectWaitMs - 50));
    EXPECT_EQ(get(u"/last/b"), "expect=100-continue" + body + " puts=1 stray=0");
    ASSERT_TRUE(httptest::put_from(*man_, err_, u"/expect/ignore/b", file("up.bin")));
    EXPECT_EQ(get(u"/last/b"), "expect=none" + body + " puts=2 stray=0");

    auto fresh = httptest::make_man(peer()->port());
    ASSERT_TRUE(httptest::put_from(*fresh, err_, u"/expect/refuse/c", file("up.bin")))
        << kt_http_utf8(fresh->last_err());
    EXPECT_EQ(fresh->status(), 201u);
    EXPECT_EQ(get(u"/last/c"), "expect=none" + body + " puts=1 stray=0");
    EXPECT_TRUE(err_.texts.empty());
}

// An answer given before the body went out is final: the connection is closed without the body.
// An accepted one is no upload; a login asked for is answered on a new connection, where the
// body crosses once.
TEST_F(ScriptTest, AnAnswerBeforeTheBodyClosesTheConnectionWithoutIt) {
    const std::string data(KT_HttpMan::kExpectFrom + 1, 'a');
    httptest::write_file(file("up.bin"), data);
    EXPECT_FALSE(httptest::put_from(*man_, err_, u"/expect/early/d", file("up.bin")));
    EXPECT_EQ(kt_http_utf8(man_->last_err()),
              "The server answered before the request's body was sent.");
    ASSERT_EQ(err_.texts.size(), 1u);
    EXPECT_EQ(err_.texts[0], "HTTP: The server answered before the request's body was sent.");
    EXPECT_EQ(get(u"/last/d"), "none puts=0 stray=0");
    EXPECT_EQ(man_->connects(), 2u);

    auto login = httptest::make_man(peer()->port());
    login->set_login_data(
        KT_HttpLoginData(kt_http_text(peers::kHttpUser), kt_http_text(peers::kHttpPassword)));
    ASSERT_TRUE(httptest::put_from(*login, err_, u"/expect/digest/e", file("up.bin")))
        << kt_http_utf8(login->last_err());
    EXPECT_EQ(login->login_data().auth_type(), KT_HTTP_AUTH_DIGEST);
    EXPECT_EQ(login->connects(), 2u);
    EXPECT_EQ(get(u"/last/e"),
              "expect=100-continue body=" + std::to_string(data.size()) + " puts=1 stray=0");
}

}  // namespace http_script_test

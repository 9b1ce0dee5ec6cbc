// The FTP data source as a file manager against vsftpd (started once for the suite by the peers
// rig): the login question and its answers, and the server check.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/kt_informer.h"
#include "core/kt_msg.h"
#include "core/kt_utf8.h"
#include "engine/kt_file_man_ftp.h"
#include "engine_fixture.h"
#include "ftp_data_peers.h"
#include "login_questions.h"
#include "net/kt_session.h"
#include "requests/kt_file_req_ops.h"
#include "test_text.h"
#include "vsftpd_peer.h"

namespace file_man_ftp_test {

using namespace engine_fixture;
using namespace login_questions;

// A manager's users and busy network operations, counted while a question is open.
std::atomic<std::uint32_t> g_users_while_asked{0};
std::atomic<unsigned> g_conns_while_asked{0};

void count_while_asked(KT_FileManFtp& man) {
    g_while_asked = [&man] {
        g_users_while_asked = man.nreqs(nullptr);
        g_conns_while_asked = man.user().conns();
    };
}

class FileManFtp : public ::testing::Test {
protected:
    static void TearDownTestSuite() { peers::VsftpdPeers::release(); }

    peers::Peer* plain() {
        std::string why;
        peers::Peer* p = peers::VsftpdPeers::get().plain(why);
        if (!p) why_ = why;
        return p;
    }
    // Settings for the server with the given password.
    KT_FileManFtpConn conn(const peers::Peer& p, const std::string& pass) {
        const auto& setup = peers::VsftpdPeers::get().setup();
        KT_FileManFtpConn c;
        c.server = ku("127.0.0.1:" + std::to_string(p.port()));
        c.login = KT_FtpLoginData(ku(setup.user), ku(pass), KT_String());
        c.opts.ftp().set_tmout_cmd_resp(10);
        c.opts.ftp().set_tmout_welcome(5);
        c.opts.set_ngrells(1);
        return c;
    }
    KT_REQ_STAT connect(KT_FileManFtp& man) {
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        EXPECT_TRUE(man.add(new KT_FileReqUMan(eh, 0, KT_MANAGE_CONNECT, KT_String()), nullptr,
                            &obs, KT_REQ_STAT_QUEUED, &id));
        obs.wait();
        return obs.status();
    }
    // Counts the worker status notes with that text and drops every message.
    static int count_status(KT_FileManFtp& man, const char16_t* text) {
        int n = 0;
        while (KT_Msg* msg = man.informer().pop()) {
            if (auto* g = dynamic_cast<KT_MsgGrellNtf*>(msg);
                g && g->ntf() == KT_GRELL_STATUS && g->status() == KT_String(text))
                ++n;
            KT_Informer::destroy(msg);
        }
        return n;
    }

    std::string why_;
    RecordingEh eh;
};

#define VSFTPD_PLAIN(var)                                     \
    peers::Peer* var = plain();                               \
    if (!var) {                                               \
        if (peers::in_ci()) {                                 \
            FAIL() << "vsftpd did not start: " << why_;       \
        } else {                                              \
            GTEST_SKIP() << "vsftpd did not start: " << why_; \
        }                                                     \
    }

TEST_F(FileManFtp, ALoginAnswerReplacesARejectedPassword) {
    VSFTPD_PLAIN(peer);
    Interactive ui(peers::VsftpdPeers::get().setup().password);
    KT_FileManFtp man;
    man.set_params(conn(*peer, "wrong-password"));
    // The first rejection is taken as it is: the request, left without a login, restarts, and
    // its next login asks the user.
    EXPECT_EQ(connect(man), KT_REQ_STAT_READY);
    const int asked = g_questions.load();
    EXPECT_GE(asked, 1);
    EXPECT_FALSE(man.user().refused());
    // The connection stays logged in with the answered password: nothing more is asked.
    EXPECT_EQ(connect(man), KT_REQ_STAT_READY);
    EXPECT_EQ(g_questions.load(), asked);
}

// The question after vsftpd refused the stored password says so in the server's words and offers
// no password: the refused one is not handed back to be confirmed again.
TEST_F(FileManFtp, ARefusedLoginIsAskedForWithTheServersWordsAndNoPassword) {
    VSFTPD_PLAIN(peer);
    Interactive ui(peers::VsftpdPeers::get().setup().password);
    KT_FileManFtp man;
    man.set_params(conn(*peer, "wrong-password"));
    EXPECT_EQ(connect(man), KT_REQ_STAT_READY);
    EXPECT_EQ(g_questions.load(), 1);
    EXPECT_EQ(g_asked_text, "The server refused the login: 530 Login incorrect.");
    EXPECT_EQ(g_offered_pass, "");
}

TEST_F(FileManFtp, ARefusedManagerStaysRefused) {
    VSFTPD_PLAIN(peer);
    Interactive ui;
    KT_FileManFtp man;
    man.set_params(conn(*peer, "wrong-password"));
    EXPECT_EQ(connect(man), KT_REQ_STAT_ERROR);
    EXPECT_EQ(connect(man), KT_REQ_STAT_ERROR);
    EXPECT_TRUE(man.user().refused());
    const int asked = g_questions.load();
    EXPECT_GE(asked, 1);
    EXPECT_EQ(connect(man), KT_REQ_STAT_ERROR);
    EXPECT_EQ(g_questions.load(), asked);
    EXPECT_TRUE(man.user().refused());
}

// The check runs once a manager. It asks for resumption in binary mode: pyftpdlib refuses REST in
// ASCII mode (its first mode) and resumes binary files.
TEST_F(FileManFtp, TheServerCheckRunsOnce) {
    VSFTPD_PLAIN(vsftpd);
    peers::PyftpdConfig py;
    const peers::ScopedTempDir home("check-pyftpd");
    py.home = home.path();
    py.user = peers::VsftpdPeers::get().setup().user;
    py.password = peers::VsftpdPeers::get().setup().password;
    PEER_START(pyftpd, peers::pyftpd_spec(py));
    for (peers::Peer* server : {vsftpd, pyftpd.get()}) {
        SCOPED_TRACE(server == vsftpd ? "vsftpd" : "pyftpdlib");
        KT_FileManFtp man;
        KT_FileManFtpConn c = conn(*server, py.password);
        c.opts.set_can_resume_get(true);
        man.set_params(c);
        EXPECT_FALSE(man.server_check_ok());
        EXPECT_FALSE(man.can_resume_get());
        ParentReq parent(eh);
        parent.reset_executed();
        ASSERT_TRUE(man.server_check(parent));
        EXPECT_TRUE(parent.executed());
        EXPECT_TRUE(man.server_check_ok());
        EXPECT_TRUE(man.can_resume_get());
        EXPECT_EQ(count_status(man, u"Server check"), 1);
        ASSERT_TRUE(man.server_check(parent));
        EXPECT_TRUE(man.server_check_ok());
        EXPECT_EQ(count_status(man, u"Server check"), 0);
    }
}

// A window of the user interface as the informer's target: shown or hidden.
struct FakeWindow {
    std::atomic<bool> shown{false};
};

bool window_shown(void* target) {
    return static_cast<FakeWindow*>(target)->shown.load();
}

// Hands the manager's messages to it for about `ms` milliseconds; the keep-alive requests that
// ran, counted by their status notes.
int pump_keep_alives(KT_FileManFtp& man, unsigned ms, bool stop_at_first) {
    int n = 0;
    for (unsigned waited = 0; waited < ms; waited += 50) {
        while (KT_Msg* msg = man.informer().pop()) {
            (void)man.process_ntf(msg);
            if (auto* g = dynamic_cast<KT_MsgGrellNtf*>(msg);
                g && g->ntf() == KT_GRELL_STATUS && g->status() == KT_String(u"Keep alive"))
                ++n;
            KT_Informer::destroy(msg);
        }
        if (stop_at_first && n > 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return n;
}

TEST_F(FileManFtp, ConnectionsAreKeptAliveOnlyWhileTheWindowIsShown) {
    VSFTPD_PLAIN(peer);
    FakeWindow window;
    KT_Informer::set_impl_visible(&window_shown);
    KT_FileManFtp man;
    man.informer().set_target(&window);
    KT_FileManFtpConn c = conn(*peer, peers::VsftpdPeers::get().setup().password);
    c.opts.ftp().set_keep_alive_int(1);
    man.set_params(c);
    window.shown = true;
    ASSERT_EQ(connect(man), KT_REQ_STAT_READY);
    // Shown: an idle connection gets its keep-alive request (generous bound, not a timing rule).
    EXPECT_GE(pump_keep_alives(man, 15000, true), 1);
    // Hidden: the idle connection is left alone. A keep-alive queued while the window was
    // still shown may run first.
    window.shown = false;
    for (int i = 0; i < 200 && man.contains_reqs(); ++i) (void)pump_keep_alives(man, 50, false);
    (void)pump_keep_alives(man, 200, false);
    EXPECT_EQ(pump_keep_alives(man, 3000, false), 0);
    man.informer().set_target(nullptr);
    KT_Informer::set_impl_visible(nullptr);
}

TEST_F(FileManFtp, AnOpenQuestionCountsAsAUserOfTheManager) {
    Interactive ui("typed");
    KT_FileManFtp man;
    count_while_asked(man);
    g_users_while_asked = 0;
    KT_LoginData ldata;
    ASSERT_TRUE(man.user().get_ldata(ldata, KT_LDATA_ASK_USER));
    EXPECT_EQ(g_questions.load(), 1);
    EXPECT_EQ(g_users_while_asked.load(), 1u);
    EXPECT_EQ(man.nreqs(nullptr), 0u);
    // The trust question holds the manager the same way.
    g_users_while_asked = 0;
    KT_ANS ans = KT_ANS_NONE;
    EXPECT_FALSE(man.user().ask_trust(KT_String(u"Trust?"), KT_ASK_TLS_CERT, ans));
    EXPECT_EQ(g_users_while_asked.load(), 1u);
    EXPECT_EQ(man.nreqs(nullptr), 0u);
}

// The idle notes (kind 8) among the messages, which are dropped.
int idle_notes(KT_Informer& informer) {
    int n = 0;
    while (KT_Msg* msg = informer.pop()) {
        if (auto* ntf = dynamic_cast<KT_MsgManNtf*>(msg); ntf && ntf->ntf() == KT_MAN_NTF_IDLE) ++n;
        KT_Informer::destroy(msg);
    }
    return n;
}

// A worker's request is a busy network operation of the manager (seen from the login question
// the request asks in its midst), over once the request has ended; the end of the last one goes
// to the pool as the idle note, though nothing reads the manager's own messages. The login kept
// open after it, and a keep-alive on it, count nothing and give no note.
TEST_F(FileManFtp, ARequestIsBusyWorkAndAConnectionKeptOpenIsIdle) {
    VSFTPD_PLAIN(peer);
    Interactive ui(peers::VsftpdPeers::get().setup().password);
    KT_Informer pool(false);
    KT_FileManFtp man(KT_FileManId(KT_DsId(2, KT_String(u"FTP"), KT_String(u"site"), KT_String()), 1));
    man.set_pool(&pool, nullptr);
    count_while_asked(man);
    g_conns_while_asked = 0;
    man.set_params(conn(*peer, "wrong-password"));
    EXPECT_EQ(connect(man), KT_REQ_STAT_READY);
    g_while_asked = nullptr;
    ASSERT_GE(g_questions.load(), 1);
    EXPECT_GE(g_conns_while_asked.load(), 1u) << "the login runs for a request";
    EXPECT_EQ(man.user().conns(), 0u);
    EXPECT_GE(idle_notes(pool), 1);
    EXPECT_EQ(idle_notes(man.informer()), 0) << "the note is the pool's";
    EXPECT_GE(KT_Session::sess_count(), 1u) << "the login stays open";

    std::vector<std::uint32_t> workers;
    ASSERT_TRUE(man.grell_ids(workers));
    ASSERT_FALSE(workers.empty());
    KT_FileReqObs obs;
    ASSERT_TRUE(man.add(new KT_FileReqUMan(eh, workers.front(), KT_MANAGE_KEEP_ALIVE, KT_String()),
                        nullptr, &obs, KT_REQ_STAT_QUEUED, nullptr));
    obs.wait();
    EXPECT_EQ(obs.status(), KT_REQ_STAT_READY);
    EXPECT_EQ(man.user().conns(), 0u);
    EXPECT_EQ(idle_notes(pool), 0) << "a keep-alive is no work of a user";
}

#undef VSFTPD_PLAIN

}  // namespace file_man_ftp_test

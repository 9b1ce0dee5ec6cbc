// The transfer worker deleting and moving folder trees on servers: vsftpd over FTP and OpenSSH's
// sshd over SFTP (each started once for its suite). The walks list the server's folders through
// its file manager and change them through the protocol workers.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/kt_file.h"
#include "engine/kt_file_man_ftp.h"
#include "engine/kt_file_man_http.h"
#include "engine/kt_file_man_sftp.h"
#include "engine/kt_grell_trans.h"
#include "fops_fixture.h"
#include "http_peer_util.h"
#include "http_peers.h"
#include "remote_man_fixture.h"
#include "requests/kt_file_req_trans_ren.h"
#include "requests/kt_file_req_trans_rm.h"
#include "requests/kt_tmp_file_man.h"
#include "requests/kt_trans_log_records.h"
#include "sftp_client.h"
#include "sshd_peer.h"
#include "stopped_walk.h"
#include "test_pki.h"
#include "vsftpd_peer.h"

namespace grell_trans_fops_remote_test {

namespace fs = std::filesystem;
using namespace engine_fixture;
using namespace fops_test;

// The server side: the server's file manager with the test's folder on the server, the journal
// folder and the queue of transfer workers.
template <class Man>
class FopsRemote : public RemoteManTest<Man> {
protected:
    void prepare_local() {
        ASSERT_FALSE(scratch_.dir().empty());
        use_journal_folder(scratch_.at("requests"));
        queue_.set_keep_finished(true);
    }
    KT_REQ_STAT run_req(KT_FileReq* req) {
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        if (!queue_.add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id)) return KT_REQ_STAT_ERROR;
        obs.wait();
        return obs.status();
    }
    // A link on the server's side, owned by the server's account.
    void remote_link(const std::string& target, const std::string& name) {
        const std::string path = this->dir_ + "/" + name;
        fs::create_directory_symlink(target, path);
        this->give(path);
    }

    // A tree with a link to a folder outside it goes, the link as a link.
    void tree_delete() {
        for (const char* f :
             {"tree/a.txt", "tree/sub/b.txt", "tree/sub/deeper/c.txt", "outside/precious.txt"}) {
            const std::string path(f);
            this->remote_dir(path.substr(0, path.rfind('/')));
            this->remote_file(path, path);
        }
        remote_link(this->dir_ + "/outside", "tree/sub/link");
        KT_FileReqTransParamsRm params;
        params.set_forced_exec(KT_FEXEC_ON);
        auto* req = new KT_FileReqTransRm(
            this->man_.get(), KT_TransFileSet(path_of(this->dir_), names_of({u"tree"})), params);
        ASSERT_EQ(run_req(req), KT_REQ_STAT_READY);
        EXPECT_EQ(entries(this->dir_), (std::set<std::string>{"outside/", "outside/precious.txt"}));
        EXPECT_EQ(state(req->log(), this->dir_ + "/tree", true), KT_FOP_DONE);
    }

    // A folder moved onto one of the same name is merged into it.
    void merge_move() {
        for (const char* dir : {"src", "src/A", "src/A/sub", "dst", "dst/A"}) this->remote_dir(dir);
        this->remote_file("src/A/x.txt", "x");
        this->remote_file("src/A/sub/y.txt", "y");
        this->remote_file("dst/A/z.txt", "z");
        KT_FileReqTransParamsRen params;
        params.set_forced_exec(KT_FEXEC_ON);
        auto* req = new KT_FileReqTransRen(
            this->man_.get(), KT_TransFileSet(path_of(this->dir_ + "/src"), names_of({u"A"})),
            KT_TransFileSet(path_of(this->dir_ + "/dst"), KTTL::KT_ListVal<KT_String>()), params);
        ASSERT_EQ(run_req(req), KT_REQ_STAT_READY);
        EXPECT_EQ(state(req->log(), this->dir_ + "/src/A", true), KT_FOP_DONE);
        EXPECT_EQ(entries(this->dir_ + "/src"), std::set<std::string>{});
        EXPECT_EQ(entries(this->dir_ + "/dst"),
                  (std::set<std::string>{"A/", "A/sub/", "A/sub/y.txt", "A/x.txt", "A/z.txt"}));
    }

    // The server's side of a tree that a request walks, stops in and finishes after a restart.
    stopped_walk::Side side() {
        stopped_walk::Side s;
        s.man = this->man_.get();
        s.id = copy_child::man_id(u"server");
        s.dir = path_of(this->dir_);
        s.disk = this->dir_;
        s.journals = scratch_.at("requests");
        s.result = scratch_.at("result.txt");
        s.make = [this](const std::string& name, bool folder) {
            if (folder)
                this->remote_dir(name);
            else
                this->remote_file(name, name);
        };
        return s;
    }

    Scratch scratch_;
    KT_FileTransQueue queue_;
};

using FopsFtp = OverVsftpd<FopsRemote<KT_FileManFtp>>;
using FopsSftp = OverSshd<FopsRemote<KT_FileManSftp>>;

TEST_F(FopsFtp, DeletesATreeButNotWhatItsLinksPointTo) {
    tree_delete();
}

TEST_F(FopsSftp, DeletesATreeButNotWhatItsLinksPointTo) {
    tree_delete();
}

TEST_F(FopsFtp, AStoppedTreeDeleteGoesOnFromItsJournals) {
    stopped_walk::delete_tree(side());
}

TEST_F(FopsSftp, AStoppedTreeDeleteGoesOnFromItsJournals) {
    stopped_walk::delete_tree(side());
}

TEST_F(FopsFtp, AStoppedPermissionChangeGoesOnFromItsJournals) {
    stopped_walk::chmod_tree(side());
}

TEST_F(FopsSftp, AStoppedPermissionChangeGoesOnFromItsJournals) {
    stopped_walk::chmod_tree(side());
}

TEST_F(FopsFtp, AStoppedTreeMoveGoesOnFromItsJournals) {
    stopped_walk::move_tree(side());
}

TEST_F(FopsSftp, AStoppedTreeMoveGoesOnFromItsJournals) {
    stopped_walk::move_tree(side());
}

TEST_F(FopsFtp, MovingAFolderOntoAnExistingOneMergesIt) {
    merge_move();
}

TEST_F(FopsSftp, MovingAFolderOntoAnExistingOneMergesIt) {
    merge_move();
}

// nginx's WebDAV site (started once for the suite), its data source as a file manager, the
// journal folder and the queue of transfer workers.
class FopsDav : public ::testing::Test {
protected:
    struct Shared {
        std::unique_ptr<peers::TestPki> pki;
        std::unique_ptr<peers::Peer> peer;
        std::string why;
    };
    static Shared& shared() {
        static Shared s;
        return s;
    }
    static void SetUpTestSuite() {
        Shared& s = shared();
        s.pki = peers::TestPki::make(s.why);
        if (!s.pki) return;
        const std::uint16_t tls_port = peers::free_port();
        s.peer = peers::Peer::start(peers::nginx_spec(*s.pki, tls_port), s.why);
        if (s.peer && !peers::wait_port(tls_port, 10000, s.peer->pid()))
            s.why = "the TLS port never opened";
    }
    static void TearDownTestSuite() { shared() = Shared(); }

    void SetUp() override {
        if (!shared().peer || !shared().why.empty()) {
            if (peers::in_ci()) FAIL() << "nginx did not start: " << shared().why;
            GTEST_SKIP() << "nginx did not start: " << shared().why;
        }
        ASSERT_FALSE(scratch_.dir().empty());
        use_journal_folder(scratch_.at("requests"));
        queue_.set_keep_finished(true);
        man_.set_params(site(0));
    }

    // The site's parameters, with the operations that take automatic locks.
    static KT_FileManParamsHttp site(std::uint16_t lock_auto) {
        KT_FileManParamsHttp p;
        p.set_addr_dst(KT_String::format_impl(u"127.0.0.1:%u", unsigned{shared().peer->port()}));
        p.set_name(KT_String(u"site"));
        p.opts_http().set_ngrells(1);
        p.opts_http().http().set_tmout_hdr_resp(10);
        p.opts_http().set_lock_auto(lock_auto);
        return p;
    }
    std::string www(const std::string& rel) const { return shared().peer->dir() + "/www/" + rel; }
    // A server path of the site, with the data source's prefix.
    static KT_PathDef site_path(const std::u16string& text) {
        KT_PathMan rules(u'/');
        rules.set_dir_pre(KT_String(u"site"));
        KT_PathDef path;
        EXPECT_TRUE(rules.split_path(KT_String(std::u16string_view(text)), path));
        EXPECT_TRUE(path.set_dir_pre(rules));
        return path;
    }
    KT_REQ_STAT run_req(KT_FileReq* req) {
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        if (!queue_.add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id)) return KT_REQ_STAT_ERROR;
        obs.wait();
        return obs.status();
    }
    // The worker status texts so far.
    std::vector<std::string> statuses() {
        std::vector<std::string> texts;
        while (KT_Msg* msg = man_.informer().pop()) {
            if (auto* g = dynamic_cast<KT_MsgGrellNtf*>(msg); g && g->ntf() == KT_GRELL_STATUS)
                texts.push_back(u8(g->status()));
            KT_Informer::destroy(msg);
        }
        return texts;
    }

    Scratch scratch_;
    KT_FileManHttp man_;
    KT_FileTransQueue queue_;
};

TEST_F(FopsDav, DeleteAtOnceRemovesACollectionWithOneRequest) {
    struct Case {
        bool at_once;
        const char* dir;
    };
    for (const Case c : {Case{true, "once"}, Case{false, "walked"}}) {
        SCOPED_TRACE(c.dir);
        const std::string dir(c.dir);
        fs::create_directories(www(dir + "/tree/sub"));
        httptest::write_file(www(dir + "/tree/a.txt"), "a");
        httptest::write_file(www(dir + "/tree/sub/b.txt"), "b");
        peers::open_for_web_user(*shared().peer);
        (void)statuses();
        KT_FileReqTransParamsRm params;
        params.set_forced_exec(KT_FEXEC_ON);
        params.set_del_at_once(c.at_once);
        const std::u16string top = u"/" + std::u16string(dir.begin(), dir.end());
        auto* req = new KT_FileReqTransRm(
            &man_, KT_TransFileSet(site_path(top), names_of({u"tree"})), params);
        ASSERT_EQ(run_req(req), KT_REQ_STAT_READY);
        EXPECT_FALSE(fs::exists(www(dir + "/tree")));
        const std::vector<std::string> sent = statuses();
        EXPECT_TRUE(contains(sent, "DEL /" + dir + "/tree"));
        // Walked, the files go one by one first; at once, one request takes the tree.
        EXPECT_EQ(contains(sent, "DEL /" + dir + "/tree/sub/b.txt"), !c.at_once);
    }
}

TEST_F(FopsDav, MovingACollectionOntoAnExistingOneMergesIt) {
    fs::create_directories(www("merge/src/A/sub"));
    fs::create_directories(www("merge/dst/A"));
    httptest::write_file(www("merge/src/A/x.txt"), "x");
    httptest::write_file(www("merge/src/A/sub/y.txt"), "y");
    httptest::write_file(www("merge/dst/A/z.txt"), "z");
    peers::open_for_web_user(*shared().peer);
    KT_FileReqTransParamsRen params;
    params.set_forced_exec(KT_FEXEC_ON);
    auto* req = new KT_FileReqTransRen(
        &man_, KT_TransFileSet(site_path(u"/merge/src"), names_of({u"A"})),
        KT_TransFileSet(site_path(u"/merge/dst"), KTTL::KT_ListVal<KT_String>()), params);
    ASSERT_EQ(run_req(req), KT_REQ_STAT_READY);
    EXPECT_EQ(entries(www("merge/src")), std::set<std::string>{});
    EXPECT_EQ(entries(www("merge/dst")),
              (std::set<std::string>{"A/", "A/sub/", "A/sub/y.txt", "A/x.txt", "A/z.txt"}));
    // The subfolder that had no counterpart went with one MOVE.
    EXPECT_TRUE(contains(statuses(), "MOVE /merge/src/A/sub -> /merge/dst/A/sub"));
}

TEST_F(FopsDav, DeletionsAndMovesLockTheNamedEntriesFirst) {
    man_.set_params(site(2 | 4));
    fs::create_directories(www("locks/dir"));
    fs::create_directories(www("locks/to"));
    httptest::write_file(www("locks/a.txt"), "a");
    httptest::write_file(www("locks/dir/b.txt"), "b");
    httptest::write_file(www("locks/m.txt"), "m");
    peers::open_for_web_user(*shared().peer);
    (void)statuses();
    // Asked whether to delete, the user said yes to all.
    KT_FileReqTransParamsRm params;
    auto* del = new KT_FileReqTransRm(
        &man_, KT_TransFileSet(site_path(u"/locks"), names_of({u"a.txt", u"dir"})), params);
    ASSERT_TRUE(del->req_preadd());
    KT_TransLogFileGrpAns yes_all;
    yes_all.kind = KT_LOG_ASK_DELETE;
    yes_all.ans = KT_LOG_ANS_YES;
    ASSERT_TRUE(del->log().set_answer(yes_all));
    ASSERT_EQ(run_req(del), KT_REQ_STAT_READY);
    EXPECT_EQ(entries(www("locks")), (std::set<std::string>{"m.txt", "to/"}));
    // A move takes its locks in forced execution too.
    KT_FileReqTransParamsRen ren_params;
    ren_params.set_forced_exec(KT_FEXEC_ON);
    auto* move = new KT_FileReqTransRen(
        &man_, KT_TransFileSet(site_path(u"/locks"), names_of({u"m.txt"})),
        KT_TransFileSet(site_path(u"/locks/to"), KTTL::KT_ListVal<KT_String>()), ren_params);
    ASSERT_EQ(run_req(move), KT_REQ_STAT_READY);
    EXPECT_EQ(entries(www("locks")), (std::set<std::string>{"to/", "to/m.txt"}));
    const std::vector<std::string> sent = statuses();
    for (const char* lock : {"LOCK /locks/a.txt", "LOCK /locks/dir", "LOCK /locks/m.txt"})
        EXPECT_TRUE(contains(sent, lock)) << lock;
    // The locks went with their entries: none is left in the journals.
    for (KT_TransLogTrans* log : {static_cast<KT_TransLogTrans*>(&del->log()),
                                  static_cast<KT_TransLogTrans*>(&move->log())}) {
        std::vector<KT_TransLogFileGrpLck> held;
        ASSERT_TRUE(log->get_lcks(held));
        EXPECT_FALSE(held.empty());
        for (const auto& lck : held) EXPECT_TRUE(lck.token.empty());
    }
}

}  // namespace grell_trans_fops_remote_test

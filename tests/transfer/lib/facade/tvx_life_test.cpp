// The life cycle of the top-level object: the definition files read at start, the clean-up after
// a cancelled load of requests, the transfer thread, and the two remote-control servers.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/kt_init.h"
#include "core/kt_sync_behind.h"
#include "core/kt_trans_log_head.h"
#include "core/kt_uri.h"
#include "http/kt_http_man.h"
#include "model/kt_file_req_info_man.h"
#include "net/kt_socket.h"
#include "peer_rig.h"
#include "requests/kt_tmp_file_man.h"
#include "tvx_fixture.h"

namespace tvx_life_test {

using namespace tvx_test;
namespace fs = std::filesystem;

// The bytes of a committed journal header (as a per-file sub-journal has it).
std::string journal_bytes() {
    std::string b;
    // Each 16-bit unit is written low byte first, whatever the byte order of the machine running
    // the test.
    for (const char16_t c : KT_TransLogHead::kMagic) {
        b.push_back(static_cast<char>(c & 0xFF));
        b.push_back(static_cast<char>(c >> 8));
    }
    b.append(4 + 54, '\0');
    b.push_back(static_cast<char>(1));
    return b;
}

// Requests of a status in the request information.
unsigned listed_status(KT_Tvx& tvx, KT_REQ_STAT status) {
    return tvx.man_info().cnt(status);
}

// The ask hook below captures nothing, so its question count and its answer live at namespace
// scope, where the tests can reach them too.
std::atomic<int> g_asked{0};
std::atomic<KT_ANS> g_answer{KT_ANS_NO};

// Adds a scripted user and prepared journals to the shared fixture. A test calls leftovers() or
// leave_waiting_request() to fill the journal folder, and user_answers() to decide what a question
// gets back.
class TvxLife : public TvxTest {
protected:
    // The hooks and the interactive flag are static and would leak into later tests. They are
    // reset before the base class destroys the top-level object, so that destruction no longer
    // runs with the scripted answers.
    void TearDown() override {
        KT_Informer::set_impl_block(nullptr);
        KT_Informer::set_impl_ask(nullptr);
        KT_Informer::set_interactive(true);
        TvxTest::TearDown();
    }
    // A user who answers every question with `ans`.
    static void user_answers(KT_ANS ans) {
        // The counter survives from test to test, so it restarts here; the tests compare it with
        // exact values.
        g_asked = 0;
        g_answer = ans;
        KT_Informer::set_impl_block([] { return false; });
        KT_Informer::set_impl_ask([](KT_Informer* inf, bool) {
            ++g_asked;
            inf->set_ans(g_answer.load());
        });
    }
    // Three journals and one file that is none, in the journal folder.
    void leftovers() {
        for (const char* name : {"a.log", "b.log", "c.log"})
            std::ofstream(req_dir() + "/" + name, std::ios::binary) << journal_bytes();
        // Plain text without the journal magic, which the clean-up has to tell apart from the
        // three real headers by content.
        std::ofstream(req_dir() + "/notes.txt") << "not a journal";
    }
    // A copy due in an hour enters the queue (its journal is written) and waits there; the
    // library then stops and goes, and the journal stays.
    void leave_waiting_request() {
        std::ofstream(root_ + "/a.txt") << "a";
        const KT_FileManId local(local_ds(), 0);
        KT_FileReqTransParamsCp params;
        KT_Time later;
        later.now();
        params.set_tm_start(later + 3600);
        ASSERT_TRUE(tvx_->start());
        ASSERT_NE(tvx_->copy(local, local, ku(root_ + "/a.txt"), ku(root_ + "/b/"), params,
                             KT_FILEOP_NONE),
                  0u);
        // Nobody else empties the main informer here, so each round processes its messages before
        // counting. The wait ends once exactly one request is listed as suspended, which is how a
        // request with a later start time shows up.
        ASSERT_TRUE(eventually([&] {
            pump();
            return listed_status(*tvx_, KT_REQ_STAT_SUSPENDED) == 1;
        }));
        // stop() is polled because it answers false while threads are still ending; 200 rounds of
        // 20 ms allow about 4 seconds.
        for (int i = 0; i < 200 && !tvx_->stop(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        drain();
        // The object must be gone before a test builds a second one over the same folders, as a
        // new run of the program would.
        tvx_.reset();
    }
    std::string req_dir() const { return root_ + "/requests"; }
    bool has(const char* name) const { return fs::exists(req_dir() + "/" + name); }
};

TEST_F(TvxLife, MissingDefinitionFilesAreNoFailure) {
    std::ofstream(root_ + "/user/wpatt-err.def") << "Request %s failed.";
    std::ofstream(root_ + "/user/crawl-exts.def") << "html,php";
    // Only wpatt-err.def and crawl-exts.def exist in the user folder, and the installation folder
    // was never created. The start must still succeed, leaving the success text empty and loading
    // the failure text.
    ASSERT_TRUE(KT_Tvx::init(u"C.UTF-8", ku("1.2.3.4"), ku("ftp-syst.def"), ku("wpatt-ok.def"),
                             ku("wpatt-err.def"), ku("crawl-exts.def")));
    EXPECT_TRUE(kt_cleanup());
    EXPECT_EQ(u8(KT_Tvx::version()), "1.2.3.4");
    EXPECT_EQ(KT_HttpMan::user_agent(), "Tarvex/1.2.3.4");
    EXPECT_TRUE(KT_Tvx::watch_template(true).empty());
    EXPECT_EQ(u8(KT_Tvx::watch_template(false)), "Request %s failed.");
    // A second start with names that match no file must also clear what the first one loaded, and
    // an empty version must drop the slash from the agent name.
    ASSERT_TRUE(KT_Tvx::init(u"C.UTF-8", ku(""), ku("none.def"), ku("none.def"), ku("none.def"),
                             ku("none.def")));
    EXPECT_TRUE(kt_cleanup());
    EXPECT_TRUE(KT_Tvx::watch_template(false).empty());
    EXPECT_EQ(KT_HttpMan::user_agent(), "Tarvex");
    // A version text never ends the header line.
    KT_HttpMan::set_agent_version(ku("2.0\r\nX-Evil: 1"));
    // The CR, the LF and the space are dropped and the rest is joined, so "2.0\r\nX-Evil: 1"
    // becomes "2.0X-Evil:1" on one line.
    EXPECT_EQ(KT_HttpMan::user_agent(), "Tarvex/2.0X-Evil:1");
    // The agent version and the page extensions are process-wide, so both are emptied for the
    // tests that follow.
    KT_HttpMan::set_agent_version(KT_String());
    KT_UriMan::set_exts_html(KT_String());
}

TEST_F(TvxLife, CancelledLoadAsksOnceAndDeletesOnlyJournals) {
    leftovers();
    user_answers(KT_ANS_YES);
    EXPECT_TRUE(tvx_->load_req_stopped());
    // Three journals lead to one question, not one for each file.
    EXPECT_EQ(g_asked.load(), 1);
    EXPECT_FALSE(has("a.log") || has("b.log") || has("c.log"));
    EXPECT_TRUE(has("notes.txt")) << "a file that is no journal is never deleted";
}

TEST_F(TvxLife, CancelledLoadKeepsEverythingWhenTheUserSaysNo) {
    leftovers();
    user_answers(KT_ANS_NO);
    EXPECT_TRUE(tvx_->load_req_stopped());
    EXPECT_EQ(g_asked.load(), 1);
    EXPECT_TRUE(has("a.log") && has("b.log") && has("c.log") && has("notes.txt"));
}

TEST_F(TvxLife, CancelledLoadDeletesNothingWithoutAUserToAsk) {
    leftovers();
    user_answers(KT_ANS_YES);
    // The scripted user would say yes, so a count of 0 and the surviving journals show that the
    // flag alone prevents the question.
    KT_Informer::set_interactive(false);
    EXPECT_TRUE(tvx_->load_req_stopped());
    EXPECT_EQ(g_asked.load(), 0);
    EXPECT_TRUE(has("a.log") && has("b.log") && has("c.log"));
}

TEST_F(TvxLife, CancelledLoadAsksNothingWithoutJournals) {
    std::ofstream(req_dir() + "/notes.txt") << "not a journal";
    user_answers(KT_ANS_YES);
    EXPECT_TRUE(tvx_->load_req_stopped());
    EXPECT_EQ(g_asked.load(), 0);
    EXPECT_TRUE(has("notes.txt"));
}

TEST_F(TvxLife, LoadingRequestsFromAnEmptyFolderStartsNothing) {
    std::atomic<bool> cancel{false};
    EXPECT_TRUE(tvx_->load_req(cancel, nullptr));
    EXPECT_TRUE(tvx_->init_req(cancel, nullptr));
    // The return value is taken as the setting before the call, so true means deletion was on
    // after the restore, even with nothing to restore.
    EXPECT_TRUE(tvx_->set_deltemp(false)) << "restoring the queue switched the deletion on";
    EXPECT_FALSE(tvx_->contains_reqs());
}

// Gives the remote-control tests a private runtime directory, so their sockets never meet those of
// a program running on the same machine.
class TvxRctrl : public TvxTest {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        saved_runtime_ = old ? old : "";
        runtime_ = peers::temp_dir("runtime");
        ASSERT_EQ(::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1), 0);
        // Runs after the variable is set, so the top-level object is created with the private
        // directory already in place.
        TvxTest::SetUp();
    }
    void TearDown() override {
        // The base class goes first: it destroys the object, and with it the servers, before their
        // directory is removed.
        TvxTest::TearDown();
        ::setenv("XDG_RUNTIME_DIR", saved_runtime_.c_str(), 1);
        peers::remove_tree(runtime_);
    }
    std::string saved_runtime_;
    std::string runtime_;
};

TEST_F(TvxRctrl, TheSystemServerRestartsOnItsOwnSocket) {
    KT_InetAddr first;
    ASSERT_TRUE(tvx_->start_rctrl_sys(first));
    EXPECT_TRUE(tvx_->rctrl_sys_running());
    KT_InetAddr second;
    // No stop comes between the two starts, so the second call has to end the running server
    // itself before it can listen again.
    ASSERT_TRUE(tvx_->start_rctrl_sys(second)) << "the first server was stopped before";
    EXPECT_TRUE(fs::exists(runtime_ + "/tarvex"));
    EXPECT_TRUE(tvx_->stop_rctrl_sys());
    EXPECT_FALSE(tvx_->rctrl_sys_running());
    // Stopping a server that no longer runs counts as success.
    EXPECT_TRUE(tvx_->stop_rctrl_sys());
}

TEST_F(TvxRctrl, TheNetworkServerNeedsASecret) {
    EXPECT_TRUE(tvx_->stop_rctrl_usr()) << "nothing to stop";
    EXPECT_FALSE(tvx_->start_rctrl_usr(ku("127.0.0.1:0"), KT_String()));
    bool refused = false;
    // Reads the queue to its end instead of stopping at the first error notice, because each
    // popped message must be destroyed by whoever took it.
    while (KT_Msg* msg = tvx_->informer().pop()) {
        refused = refused || msg->type() == KT_MSG_ERR_NTF;
        KT_Informer::destroy(msg);
    }
    EXPECT_TRUE(refused) << "the refusal is reported";
    EXPECT_TRUE(tvx_->stop_rctrl_usr());
    EXPECT_FALSE(tvx_->rctrl_usr_running());
}

TEST_F(TvxLife, ARequestLeftByTheLastRunIsRestoredOnItsManagers) {
    leave_waiting_request();
    // A failed ASSERT inside the helper only leaves the helper, so the test has to check for it
    // and return by itself.
    if (HasFatalFailure()) return;

    tvx_ = std::make_unique<KT_Tvx>();
    ASSERT_TRUE(tvx_->load_ds(nullptr));
    // No manager exists before the load, so those found afterwards can only come from the journal.
    EXPECT_TRUE(tvx_->man_ids().empty());
    std::atomic<bool> cancel{false};
    ASSERT_TRUE(tvx_->load_req(cancel, nullptr));
    ASSERT_TRUE(tvx_->init_req(cancel, nullptr));
    EXPECT_TRUE(tvx_->contains_reqs());
    const auto mans = tvx_->man_ids();
    EXPECT_FALSE(mans.empty()) << "the journal's managers run again";
    EXPECT_TRUE(tvx_->delete_zombies());
    // delete_zombies() removes managers nobody uses; an unchanged count shows that the restored
    // request keeps its managers in use.
    EXPECT_EQ(tvx_->man_ids().size(), mans.size()) << "the restored request holds them";
    drain();
}

// A request's end moves its durable journal aside (KT_SyncBehind::retire) instead of deleting
// it; a run killed right after that finds no request to restore, and the start deletes the
// retired file behind it.
TEST_F(TvxLife, AJournalRetiredAtARequestsEndIsNeverRestored) {
    // The usual layout: the journal folder inside the data folder.
    const std::string requests = root_ + "/user/requests";
    // Must come before the request is made, so its journal lands here. req_dir() still names the
    // fixture's old folder, which is why this test works with its own path.
    ASSERT_TRUE(KT_File::set_path(KT_PATH_REQUESTS, ku(requests)));
    ASSERT_TRUE(KT_TmpFileMan::singleton().init());
    leave_waiting_request();
    if (HasFatalFailure()) return;

    // The journal, made durable, is retired as the request's end retires it; the run ends there.
    std::string leaf;
    // The journal's file name is not known in advance, so it is taken from the folder, which holds
    // the one waiting request.
    for (const auto& e : fs::directory_iterator(requests))
        if (e.is_regular_file()) leaf = e.path().filename().string();
    ASSERT_FALSE(leaf.empty());
    const int fd = ::open((requests + "/" + leaf).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fsync(fd), 0);
    ::close(fd);
    ASSERT_TRUE(KT_SyncBehind::retire(ku(requests), ku(leaf), false));
    EXPECT_FALSE(fs::exists(requests + "/" + leaf));
    // Retiring only moves the file: it has left the journal folder but still lies in "spent" under
    // the user data folder.
    ASSERT_FALSE(fs::is_empty(root_ + "/user/spent"));

    ASSERT_TRUE(KT_TmpFileMan::singleton().init());
    tvx_ = std::make_unique<KT_Tvx>();
    ASSERT_TRUE(tvx_->load_ds(nullptr));
    std::atomic<bool> cancel{false};
    ASSERT_TRUE(tvx_->load_req(cancel, nullptr));
    ASSERT_TRUE(tvx_->init_req(cancel, nullptr));
    EXPECT_FALSE(tvx_->contains_reqs()) << "a retired journal is never a request";
    KT_SyncBehind& writer = KT_SyncBehind::singleton();
    KT_String why;
    // The deletion runs in the background, so the test waits for the last sweep before it looks;
    // checking the folder at once could still find the file.
    EXPECT_TRUE(writer.wait(writer.last_sweep(), why));
    EXPECT_TRUE(fs::is_empty(root_ + "/user/spent")) << "deleted behind the start";
    drain();
}

}  // namespace tvx_life_test

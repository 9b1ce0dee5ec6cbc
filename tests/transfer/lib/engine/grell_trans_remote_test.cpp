// The transfer worker copying folder trees between a local folder and servers: vsftpd over FTP and
// OpenSSH's sshd over SFTP (each started once for its suite). The listings come from the server's
// file manager and every file goes through the protocol worker's copy side and a sub-journal.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/kt_file.h"
#include "core/kt_trans_log_cp.h"
#include "engine/kt_file_man_ftp.h"
#include "engine/kt_file_man_sftp.h"
#include "engine/kt_file_man_std.h"
#include "engine/kt_file_trans_man.h"
#include "engine/kt_grell_trans.h"
#include "ftp_data_peers.h"
#include "remote_man_fixture.h"
#include "requests/kt_file_req_trans_cp.h"
#include "requests/kt_tmp_file_man.h"
#include "requests/kt_trans_log_records_cp.h"
#include "requests/kt_trans_req_kinds.h"
#include "sftp_client.h"
#include "sshd_peer.h"
#include "vsftpd_peer.h"

namespace fs = std::filesystem;
using namespace engine_fixture;
using sftptest::k;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every regular file below the folder with its content, by relative path.
std::map<std::string, std::string> tree_of(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out[fs::relative(e.path(), root).string()] = slurp(e.path());
    return out;
}

// Files left in the journal folder (journals and sub-journals), waited for up to 10 s to drop
// to none.
std::size_t leftovers_after_wait(const fs::path& dir) {
    std::size_t n = 0;
    for (int i = 0; i < 1000; ++i) {
        n = 0;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file()) ++n;
        if (n == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return n;
}

// The server side of a transfer test: the server's file manager with the test's folder on the
// server, a local folder, the journal folder and the queue of transfer workers.
template <class Man>
class TransRemote : public RemoteManTest<Man> {
protected:
    void prepare_local() {
        ASSERT_FALSE(scratch_.dir().empty());
        ASSERT_TRUE(KT_File::set_path(KT_PATH_REQUESTS,
                                      KT_File::from_native(scratch_.at("requests").string())));
        ASSERT_TRUE(KT_TmpFileMan::singleton().init());
        fs::create_directories(scratch_.at("local"));
    }
    void TearDown() override {
        queue_.reset();
        RemoteManTest<Man>::TearDown();
    }

    // A tree of three levels and twenty files on the server: five files in the top folder and
    // five in each of a, a/b and c, of different lengths.
    void remote_tree(const std::string& top) {
        this->remote_dir(top);
        for (const char* dir : {"", "a/", "a/b/", "c/"}) {
            if (*dir) this->remote_dir(top + "/" + std::string(dir, std::strlen(dir) - 1));
            for (int i = 0; i < 5; ++i)
                this->remote_file(
                    top + "/" + dir + "f" + std::to_string(i) + ".txt",
                    std::string(dir) + std::string(1000 * (i + 1) + 7, static_cast<char>('a' + i)));
        }
    }

    KT_REQ_STAT copy(KT_FileReqMan& from, const fs::path& src, KT_FileReqMan& to,
                     const fs::path& dst, const fs::path& result) {
        if (!queue_) queue_ = std::make_unique<KT_FileTransQueue>();
        KT_FileReqTransParamsCp params;
        params.set_id_ret(KT_File::from_native(result.string()));
        auto* req = new KT_FileReqTransCp(
            &from, &to, KT_TransFileSet(path_of(src), KTTL::KT_ListVal<KT_String>()),
            KT_TransFileSet(path_of(dst), KTTL::KT_ListVal<KT_String>()), params);
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        if (!queue_->add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id)) return KT_REQ_STAT_ERROR;
        obs.wait();
        return obs.status();
    }

    // Down from the server into the local folder and back up into a second server folder.
    void round_trip() {
        remote_tree("tree");
        const fs::path remote_src = this->dir_ + "/tree";
        const fs::path local = scratch_.at("local");
        const fs::path down_result = scratch_.at("down.txt");
        ASSERT_EQ(copy(*this->man_, remote_src, local_man_, local, down_result), KT_REQ_STAT_READY);
        const auto original = tree_of(remote_src);
        ASSERT_EQ(original.size(), 20u);
        EXPECT_EQ(tree_of(local), original);
        EXPECT_EQ(slurp(down_result), "1.0\r\n1\r\nReady\r\n");
        EXPECT_EQ(leftovers_after_wait(scratch_.at("requests")), 0u);

        this->remote_dir("back");
        const fs::path remote_back = this->dir_ + "/back";
        const fs::path up_result = scratch_.at("up.txt");
        ASSERT_EQ(copy(local_man_, local, *this->man_, remote_back, up_result), KT_REQ_STAT_READY);
        EXPECT_EQ(tree_of(remote_back), original);
        EXPECT_EQ(slurp(up_result), "1.0\r\n1\r\nReady\r\n");
        EXPECT_EQ(leftovers_after_wait(scratch_.at("requests")), 0u);
    }

    // A download that stopped after `held` bytes of a server file left its sub-journal and a
    // copy record in progress; the next run goes on behind those bytes.
    void resumed_download(std::size_t size, std::size_t held) {
        const std::string content = sftptest::random_bytes(size, 4711);
        const std::string remote = this->remote_file("big.bin", content);
        const fs::path local = scratch_.at("local");
        const auto listed = this->scan(this->dir_);
        ASSERT_EQ(listed.count("big.bin"), 1u);
        const KT_FileDataExt& entry = listed.at("big.bin");

        queue_ = std::make_unique<KT_FileTransQueue>();
        queue_->set_keep_finished(true);
        auto* req = new KT_FileReqTransCp(
            this->man_.get(), &local_man_,
            KT_TransFileSet(path_of(this->dir_), KTTL::KT_ListVal<KT_String>()),
            KT_TransFileSet(path_of(local), KTTL::KT_ListVal<KT_String>()),
            KT_FileReqTransParamsCp());
        ASSERT_TRUE(req->req_preadd());
        const KT_String sub_name =
            KT_TmpFileMan::singleton().tmp_name(KT_PATH_REQUESTS, KT_String(u"big.bin"));
        {
            auto sub = KT_TransLogCp::kept(sub_name, entry);
            ASSERT_TRUE(sub && sub->valid());
            ASSERT_TRUE(sub->store_data(0, content.data(), held));
            ASSERT_TRUE(sub->flush());
            ASSERT_TRUE(sub->set_flags(0, KT_TransLogCp::kRequested));
        }
        KT_TransLogFileGrpFopCp rec;
        rec.path_src = KT_PathDefDir(path_of(remote), false);
        rec.path_dst = KT_PathDefDir(path_of(local / "big.bin"), false);
        rec.status = KT_CP_RUNNING;
        rec.size_src = entry.size();
        rec.tm_text = entry.tm_text();
        rec.sub = KT_TransLogName(sub_name);
        ASSERT_TRUE(req->log().set_status(rec, nullptr));
        (void)this->notes();

        KT_FileReqObs obs;
        std::uint32_t id = 0;
        ASSERT_TRUE(queue_->add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
        obs.wait();
        ASSERT_EQ(obs.status(), KT_REQ_STAT_READY);
        EXPECT_EQ(this->digest(slurp(local / "big.bin")), this->digest(content));
        const std::string from = " (" + std::to_string(held) + ")";
        bool resumed = false;
        for (const std::string& text : this->statuses())
            resumed = resumed || (text.rfind("GET ", 0) == 0 && text.size() > from.size() &&
                                  text.compare(text.size() - from.size(), from.size(), from) == 0);
        EXPECT_TRUE(resumed) << "the download went on at byte " << held;
        // The finished file's sub-journal is gone.
        EXPECT_FALSE(fs::exists(KT_File::native(sub_name)));
    }

    Scratch scratch_;
    KT_FileManStd local_man_;
    std::unique_ptr<KT_FileTransQueue> queue_;
};

using TransFtp = OverVsftpd<TransRemote<KT_FileManFtp>>;
using TransSftp = OverSshd<TransRemote<KT_FileManSftp>>;

}  // namespace

TEST_F(TransFtp, CopiesATreeFromTheServerAndBack) {
    round_trip();
}

TEST_F(TransSftp, CopiesATreeFromTheServerAndBack) {
    round_trip();
}

TEST_F(TransFtp, ADownloadGoesOnFromItsSubJournal) {
    resumed_download(3 << 20, 1 << 20);
}

TEST_F(TransSftp, ADownloadGoesOnFromItsSubJournal) {
    resumed_download(3 << 20, 1 << 20);
}

namespace {

// A synchronisation from the scripted FTP peer (its canned listing for every folder) into a local
// folder that holds a file the source does not list.
class TransFtpScript : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(scratch_.dir().empty());
        ASSERT_TRUE(KT_File::set_path(KT_PATH_REQUESTS,
                                      KT_File::from_native(scratch_.at("requests").string())));
        ASSERT_TRUE(KT_TmpFileMan::singleton().init());
    }
    static bool journal_has(KT_FileReqTransCp& req, const std::u16string& text) {
        const std::string bytes = slurp(KT_File::native(req.log().file_name()));
        std::string needle;
        for (char16_t c : text) {
            needle.push_back(static_cast<char>(c & 0xFF));
            needle.push_back(static_cast<char>(c >> 8));
        }
        return bytes.find(needle) != std::string::npos;
    }

    Scratch scratch_;
};

}  // namespace

TEST_F(TransFtpScript, ADoubtfulServerListingDeletesNothing) {
    struct Case {
        const char* what;
        const char* listing;  // JSON lines
        bool deleted;         // the destination-only file goes
    };
    const std::string keep = R"("-rw-r--r-- 1 u g 300 Mar 13 2005 keep.bin")";
    const Case cases[] = {
        {"clean listing", R"(["total 8", )", true},
        {"a line no layout reads", R"(["total 8", "this is no listing line", )", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path local = scratch_.at(std::string("local-") + (c.deleted ? "a" : "b"));
        fs::create_directories(local);
        std::ofstream(local / "stale.txt") << "stale";
        PEER_START(peer, peers::ftp_data_script_spec(std::string(R"({"size": 300, "listing": )") +
                                                     c.listing + keep + "]}"));
        KT_FileManFtp ftp;
        KT_FileManFtpConn conn;
        conn.server = k("127.0.0.1:" + std::to_string(peer->port()));
        conn.login = KT_FtpLoginData(k("u"), k("p"), KT_String());
        conn.opts.ftp().set_tmout_cmd_resp(10);
        conn.opts.ftp().set_tmout_welcome(5);
        conn.opts.set_ngrells(1);
        conn.opts.set_ngrells_rsrv(0);
        ftp.set_params(conn);
        KT_FileManStd local_man;
        KT_FileTransQueue queue;
        queue.set_keep_finished(true);
        KT_FileReqTransParamsCp params;
        params.set_op_mode(KT_FileReqTransCp::kSync);
        params.set_forced_exec(KT_FEXEC_ON);
        auto* req = new KT_FileReqTransCp(
            &ftp, &local_man, KT_TransFileSet(path_of("/data"), KTTL::KT_ListVal<KT_String>()),
            KT_TransFileSet(path_of(local), KTTL::KT_ListVal<KT_String>()), params);
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        ASSERT_TRUE(queue.add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
        obs.wait();
        ASSERT_EQ(obs.status(), KT_REQ_STAT_READY) << peers::ftp_data_script_commands(*peer).size();
        EXPECT_EQ(slurp(local / "keep.bin").size(), 300u);
        EXPECT_EQ(fs::exists(local / "stale.txt"), !c.deleted);
        EXPECT_EQ(journal_has(*req, u" skipped: the source listing had 1 line(s) "), !c.deleted);
    }
}

namespace {

// The running file managers by the identities that journals name.
class ManLookup : public KT_TransManLookup {
public:
    KT_FileReqMan* get_man(const KT_FileManId& id) override {
        for (auto& [known, man] : mans)
            if (known == id) return man;
        return nullptr;
    }
    std::vector<std::pair<KT_FileManId, KT_FileReqMan*>> mans;
};

// A transfer manager without its thread: what start-up put into its queue.
class RestoreMan : public KT_FileTransMan {
public:
    ~RestoreMan() override { close(); }
    std::vector<KT_FileReq*> reqs() {
        std::vector<KT_FileReq*> out;
        for (unsigned i = 0; i < queue().entries(); ++i) out.push_back(queue().at(i));
        with_added([&out](KTTL::KT_ListPtr<KT_FileReq>& added) {
            for (unsigned i = 0; i < added.entries(); ++i) out.push_back(added.at(i));
        });
        return out;
    }
};

KT_FileManId man_id(const char16_t* name) {
    return KT_FileManId(KT_DsId(1, KT_String(name), KT_String(), KT_String()), 1);
}

}  // namespace

TEST_F(TransFtpScript, ACopyJournalIsRestoredQueued) {
    RestoreMan man;  // registers the copy request's kind
    ASSERT_NE(KT_TransReqKinds::singleton().find(KT_LOG_TRANS_CP), nullptr);
    KT_FileManStd src_man, dst_man;
    const fs::path src = scratch_.at("src"), dst = scratch_.at("dst");
    fs::create_directories(src);
    fs::create_directories(dst);
    // A journal of a top request names what it copies.
    KTTL::KT_ListVal<KT_String> names;
    ASSERT_TRUE(names.append(KT_String(u"a.txt")));
    KT_String journal;
    for (const bool known : {true, false}) {
        KT_FileReqTransParamsCp params;
        params.set_op_mode(KT_FileReqTransCp::kSync);
        KT_FileReqTransCp req(&src_man, &dst_man, KT_TransFileSet(path_of(src), names),
                              KT_TransFileSet(path_of(dst), KTTL::KT_ListVal<KT_String>()), params);
        req.set_man_ids(man_id(u"left"), man_id(known ? u"right" : u"gone"));
        ASSERT_TRUE(req.req_preadd());
        ASSERT_TRUE(req.log().set_req_status(KT_REQ_STAT_RUNNING));
        if (known) journal = req.log().file_name();
    }
    ASSERT_TRUE(fs::exists(KT_File::native(journal)));
    ManLookup lookup;
    lookup.mans = {{man_id(u"left"), &src_man}, {man_id(u"right"), &dst_man}};
    std::atomic<bool> cancel{false};
    ASSERT_TRUE(man.load_req(lookup, cancel, nullptr));
    ASSERT_TRUE(man.init_req(cancel, nullptr));
    const auto reqs = man.reqs();
    ASSERT_EQ(reqs.size(), 1u) << "a journal whose file manager does not run is not restored";
    auto* restored = dynamic_cast<KT_FileReqTransCp*>(reqs[0]);
    ASSERT_NE(restored, nullptr);
    // A request that was running when the program ended comes back queued, bound to its file
    // managers, with its folders and parameters from the journal.
    EXPECT_EQ(restored->status(), KT_REQ_STAT_QUEUED);
    EXPECT_EQ(restored->log().file_name(), journal);
    EXPECT_EQ(restored->man_src(), &src_man);
    EXPECT_EQ(restored->man_dst(), &dst_man);
    EXPECT_TRUE(restored->src_set().path() == path_of(src));
    EXPECT_EQ(restored->src_set().list_files().list_count(), 1u);
    EXPECT_TRUE(restored->dst_set().path() == path_of(dst));
    EXPECT_EQ(restored->log().params().op_mode(), KT_FileReqTransCp::kSync);
    EXPECT_TRUE(restored->man_involved(man_id(u"right")));
    EXPECT_FALSE(restored->man_involved(man_id(u"gone")));
}

TEST_F(TransFtpScript, AStoppedDownloadGoesOnFromItsSubJournalAfterARestart) {
    const std::string listing = R"("listing": ["-rw-r--r-- 1 u g 300000 Mar 13 2005 big.bin"])";
    // The first server sends a third of the file and then nothing, until the copy is stopped.
    PEER_START(first, peers::ftp_data_script_spec(R"({"size": 300000, "stall_after": 100000, )" +
                                                  listing + "}"));
    KT_FileManFtp ftp;
    auto conn_to = [](const peers::Peer& peer) {
        KT_FileManFtpConn conn;
        conn.server = k("127.0.0.1:" + std::to_string(peer.port()));
        conn.login = KT_FtpLoginData(k("u"), k("p"), KT_String());
        conn.opts.ftp().set_tmout_cmd_resp(10);
        conn.opts.ftp().set_tmout_welcome(5);
        conn.opts.set_ngrells(1);
        conn.opts.set_ngrells_rsrv(0);
        return conn;
    };
    ftp.set_params(conn_to(*first));
    KT_FileManStd local_man;
    const fs::path local = scratch_.at("local");
    fs::create_directories(local);
    KTTL::KT_ListVal<KT_String> names;
    ASSERT_TRUE(names.append(KT_String(u"big.bin")));
    auto queue = std::make_unique<KT_FileTransQueue>();
    queue->set_keep_finished(true);
    auto* req = new KT_FileReqTransCp(
        &ftp, &local_man, KT_TransFileSet(path_of("/data"), names),
        KT_TransFileSet(path_of(local), KTTL::KT_ListVal<KT_String>()), KT_FileReqTransParamsCp());
    req->set_man_ids(man_id(u"server"), man_id(u"local"));
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    ASSERT_TRUE(queue->add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
    // Waits for the sub-journal to hold what the server sent.
    auto sub_held = [&] {
        for (int i = 0; i < 1000; ++i) {
            for (const auto& e : fs::recursive_directory_iterator(scratch_.at("requests")))
                if (e.is_regular_file() && e.file_size() > 100000) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    ASSERT_TRUE(sub_held()) << [&] {
        std::string out;
        for (const auto& e : fs::recursive_directory_iterator(scratch_.at("requests")))
            if (e.is_regular_file())
                out += e.path().string() + " " + std::to_string(e.file_size()) + "\n";
        for (const auto& c : peers::ftp_data_script_commands(*first)) out += c + "\n";
        return out;
    }();
    req->stop(KT_STOP_1);
    obs.wait();
    EXPECT_EQ(obs.status(), KT_REQ_STAT_CANCELLED);
    const KT_String journal = req->log().file_name();
    // The queue ends: the request goes, its journal and the sub-journal stay.
    queue.reset();
    ASSERT_TRUE(fs::exists(KT_File::native(journal)));
    EXPECT_FALSE(fs::exists(local / "big.bin"));

    // The next start: the request comes back from its journal and the second server is asked
    // for the missing two thirds only.
    PEER_START(second, peers::ftp_data_script_spec(R"({"size": 300000, )" + listing + "}"));
    ftp.set_params(conn_to(*second));
    std::unique_ptr<KT_FileReq> restored(KT_FileReqTransCp::make(journal));
    ASSERT_TRUE(restored->trans_ops()->journal()->restore());
    ManLookup lookup;
    lookup.mans = {{man_id(u"server"), &ftp}, {man_id(u"local"), &local_man}};
    ASSERT_TRUE(restored->trans_ops()->bind_mans(lookup));
    KT_FileTransQueue again;
    KT_FileReqObs obs2;
    ASSERT_TRUE(again.add(restored.release(), nullptr, &obs2, KT_REQ_STAT_QUEUED, &id));
    obs2.wait();
    ASSERT_EQ(obs2.status(), KT_REQ_STAT_READY);
    std::string expected(300000, '\0');
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<char>(i % 251);
    EXPECT_TRUE(slurp(local / "big.bin") == expected);
    const std::vector<std::string> sent = peers::ftp_data_script_commands(*second);
    EXPECT_TRUE(contains(sent, "REST 100000"));
    EXPECT_EQ(leftovers_after_wait(scratch_.at("requests")), 0u);
}

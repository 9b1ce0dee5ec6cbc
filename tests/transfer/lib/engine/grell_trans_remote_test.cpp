// The transfer worker copying folder trees between a local folder and servers: vsftpd over FTP and
// OpenSSH's sshd over SFTP (each started once for its suite). The listings come from the server's
// file manager and every file goes through the protocol worker's copy side and a sub-journal.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "copy_child.h"
#include "core/kt_file.h"
#include "core/kt_sync_behind.h"
#include "core/kt_trans_log_cp.h"
#include "engine/kt_file_man_ftp.h"
#include "engine/kt_file_man_sftp.h"
#include "engine/kt_file_man_std.h"
#include "engine/kt_file_trans_man.h"
#include "engine/kt_grell_trans.h"
#include "fops_fixture.h"
#include "ftp_data_peers.h"
#include "net/kt_session.h"
#include "remote_man_fixture.h"
#include "requests/kt_file_req_trans_cp.h"
#include "requests/kt_req_tasks.h"
#include "requests/kt_tmp_file_man.h"
#include "requests/kt_trans_log_records_cp.h"
#include "requests/kt_trans_req_kinds.h"
#include "sftp_client.h"
#include "sshd_peer.h"
#include "stopped_tree.h"
#include "vsftpd_peer.h"

namespace grell_trans_remote_test {

namespace fs = std::filesystem;
using namespace engine_fixture;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether the journal file holds the text (journals store texts as UTF-16LE).
bool journal_holds(const KT_String& journal, const std::u16string& text) {
    const std::string bytes = slurp(KT_File::native(journal));
    std::string needle;
    for (char16_t c : text) {
        needle.push_back(static_cast<char>(c & 0xFF));
        needle.push_back(static_cast<char>(c >> 8));
    }
    return bytes.find(needle) != std::string::npos;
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

// The sockets this process holds open, by inode.
std::set<std::string> own_sockets() {
    std::set<std::string> inodes;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        const std::string target = fs::read_symlink(entry.path(), ec).string();
        // "socket:[12345]"
        if (!ec && target.starts_with("socket:[") && target.back() == ']')
            inodes.insert(target.substr(8, target.size() - 9));
    }
    return inodes;
}

// The most connections of this process to the server's port that were established at once while
// `run` went, sampled from the kernel's table of TCP connections. The table is not read in one
// piece: while other connections come and go, one line can show twice in a reading, so each
// connection counts once (by its socket's inode), and only this process's own (another program's
// connection to the port is not the test's).
std::size_t most_conns(std::uint16_t port, const std::function<void()>& run) {
    std::atomic<bool> done{false};
    std::size_t most = 0;
    char want[8];
    std::snprintf(want, sizeof want, ":%04X", static_cast<unsigned>(port));
    std::thread watch([&] {
        while (!done.load()) {
            std::ifstream tcp("/proc/net/tcp");
            std::string line;
            std::set<std::string> established;
            std::getline(tcp, line);
            while (std::getline(tcp, line)) {
                std::istringstream fields(line);
                std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout,
                    inode;
                fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >>
                    uid >> timeout >> inode;
                if (state == "01" && remote.size() > 5 &&
                    remote.compare(remote.size() - 5, 5, want) == 0 && inode != "0")
                    established.insert(inode);
            }
            if (!established.empty()) {
                const std::set<std::string> own = own_sockets();
                std::size_t n = 0;
                for (const std::string& inode : established) n += own.count(inode);
                most = std::max(most, n);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    run();
    done = true;
    watch.join();
    return most;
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

    // `mode` is the request's own transfer mode (0: each manager's choice).
    KT_REQ_STAT copy(KT_FileReqMan& from, const fs::path& src, KT_FileReqMan& to,
                     const fs::path& dst, const fs::path& result,
                     KT_TRANS_MODE mode = static_cast<KT_TRANS_MODE>(0)) {
        if (!queue_) queue_ = std::make_unique<KT_FileTransQueue>();
        KT_FileReqTransParamsCp params;
        params.set_id_ret(KT_File::from_native(result.string()));
        params.set_tmode(mode);
        auto* req = new KT_FileReqTransCp(
            &from, &to, KT_TransFileSet(path_of(src), KTTL::KT_ListVal<KT_String>()),
            KT_TransFileSet(path_of(dst), KTTL::KT_ListVal<KT_String>()), params);
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        if (!queue_->add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id)) return KT_REQ_STAT_ERROR;
        obs.wait();
        return obs.status();
    }

    // Adds the request to the queue (made when there is none) and waits for its end.
    KT_REQ_STAT run_queued(KT_FileReqTransCp* req) {
        if (!queue_) queue_ = std::make_unique<KT_FileTransQueue>();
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
        EXPECT_TRUE(got_ending(" (" + std::to_string(held) + ")"))
            << "the download went on at byte " << held;
        // The finished file's sub-journal is gone.
        EXPECT_FALSE(fs::exists(KT_File::native(sub_name)));
    }

    // A download killed in the middle of the file by SIGKILL goes on from its journal in a new
    // run (defined below, with the child process).
    void killed_download(const std::string& proto, const std::string& addr, const std::string& user,
                         const std::string& password);
    KT_REQ_STAT restart_from(const std::string& journal, KT_FileTransQueue& again);
    // Whether a worker said "GET <file><ending>" since the notes were last taken.
    bool got_ending(const std::string& ending) {
        for (const std::string& text : this->statuses())
            if (text.rfind("GET ", 0) == 0 && text.size() > ending.size() &&
                text.compare(text.size() - ending.size(), ending.size(), ending) == 0)
                return true;
        return false;
    }
    // A large file in fragments on several connections.
    void fragments(const std::string& content);
    // A tree copied down in small batches, stopped as the program stops in the middle of a
    // subfolder, and finished after a restart from the journals of the request and its children.
    void stopped_tree_resumes(bool down);
    // An upload killed in the middle of the file goes on behind what the server holds, reading
    // the source where it is (the journal folder holds no copy of it). What happened between
    // the kill and the restart:
    enum class Between {
        kNothing,
        // The sub-journal was rewritten in the form uploads had before they read the source
        // where it is (a copy of the source inside it): it goes on the same way.
        kOldForm,
        // The source was rewritten in place at its length with its modification time set back,
        // so that its listing looks the same: it is sent again from the start.
        kSourceRewritten,
        // The source was replaced by a longer file: sent again from the start.
        kSourceLonger,
    };
    // Returns the content the server's file must hold at the end.
    std::string killed_upload(const std::string& proto, const std::string& addr,
                              const std::string& user, const std::string& password,
                              Between between = Between::kNothing);

    // An upload whose source is rewritten while it is sent: the bytes sent are found to be no
    // longer the source's at the end, the user is told, and the file is sent again whole.
    void source_changed_while_sent();

    // A small upload has no sub-journal: what a restart finds of it at each point a kill can
    // leave it (defined below).
    void small_upload_restarts();

    // Forty small files and one the account may not read, copied down from the server on
    // `conns` connections (one of them kept free of copies): the files go to the workers several
    // at a time, never on more connections than the data source has, all but the unreadable one
    // arrive byte-exact, and that one fails alone with the server's `reason`.
    void small_files_together(std::uint16_t port, std::uint32_t conns, const std::string& reason) {
        this->remote_dir("many");
        std::map<std::string, std::string> want;
        for (int i = 0; i < 40; ++i) {
            const std::string name = "m" + std::to_string(i) + ".bin";
            want[name] = sftptest::random_bytes(static_cast<std::size_t>(997 * (i + 1)),
                                                700u + static_cast<unsigned>(i));
            this->remote_file("many/" + name, want[name]);
        }
        const std::string locked = this->remote_file("many/locked.bin", "secret");
        ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
        const fs::path local = scratch_.at("local");
        (void)this->notes();
        // Whether a second connection carries files depends on the machine: the pool gives a
        // bundle to a connected worker that is free before it connects another, and on a busy
        // machine the first worker may have finished its bundle before the next one is queued.
        // The copy is made again (a few times at most) until the files went on several
        // connections at once; every run checks the rest.
        std::size_t most = 0;
        for (int run = 0; run < 5 && most < 2; ++run) {
            SCOPED_TRACE("run " + std::to_string(run + 1));
            fs::remove_all(local);
            fs::create_directories(local);
            KT_REQ_STAT status = KT_REQ_STAT_QUEUED;
            const std::size_t now = most_conns(port, [&] {
                status = copy(*this->man_, this->dir_ + "/many", local_man_, local,
                              scratch_.at("many.txt"));
            });
            EXPECT_NE(status, KT_REQ_STAT_CANCELLED);
            EXPECT_EQ(tree_of(local), want);
            EXPECT_LE(now, conns);
            most = std::max(most, now);
        }
        EXPECT_GE(most, std::size_t{2}) << "the files went on several connections at once";
        std::vector<std::string> errors;
        while (KT_Msg* msg = this->man_->informer().pop()) {
            if (auto* g = dynamic_cast<KT_MsgGrellNtf*>(msg);
                g && g->ntf() == KT_GRELL_STATUS && u8(g->status()) == "Error")
                errors.push_back(u8(g->error()));
            KT_Informer::destroy(msg);
        }
        ASSERT_FALSE(errors.empty());
        for (const std::string& e : errors) EXPECT_NE(e.find(reason), std::string::npos) << e;
    }

    // A file's local placement does not wait for the batch's other downloads: a cancel that
    // arrives once the first files are in place, while the others are still fetched, ends the
    // request cancelled, leaves every placed file whole and nothing half-written under its
    // name, and nothing of the request in the journal folder.
    void cancel_after_first_placed() {
        const fs::path local = scratch_.at("local");
        const fs::path requests = scratch_.at("requests");
        this->remote_dir("placed");
        constexpr int kFiles = 60;
        std::map<std::string, std::string> want;
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "p" + std::to_string(i);
            want[name] = sftptest::random_bytes(static_cast<std::size_t>(96 << 10) + 131 * i,
                                                900u + static_cast<unsigned>(i));
            this->remote_file("placed/" + name, want[name]);
        }
        queue_ = std::make_unique<KT_FileTransQueue>();
        auto* req = new KT_FileReqTransCp(
            this->man_.get(), &local_man_,
            KT_TransFileSet(path_of(this->dir_ + "/placed"), KTTL::KT_ListVal<KT_String>()),
            KT_TransFileSet(path_of(local), KTTL::KT_ListVal<KT_String>()),
            KT_FileReqTransParamsCp());
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        ASSERT_TRUE(queue_->add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
        const bool placed = nettest::eventually(
            [&] {
                std::error_code ec;
                for (const auto& e : fs::directory_iterator(local, ec))
                    if (e.is_regular_file(ec) && e.path().filename().string()[0] == 'p')
                        return true;
                return false;
            },
            60000);
        ASSERT_TRUE(queue_->add_task(KT_FileReqTaskCancel(id, false, true)));
        ASSERT_TRUE(obs.done(60000)) << "the cancelled request ended";
        ASSERT_TRUE(placed) << "a file was placed before the request ended";
        EXPECT_EQ(obs.status(), KT_REQ_STAT_CANCELLED);
        const auto arrived = tree_of(local);
        EXPECT_GE(arrived.size(), 1u);
        for (const auto& [name, data] : arrived) {
            ASSERT_TRUE(want.count(name)) << "only the files' own names: " << name;
            EXPECT_TRUE(data == want[name]) << name;
        }
        EXPECT_EQ(leftovers_after_wait(requests), 0u);
    }

    Scratch scratch_;
    KT_FileManStd local_man_;
    std::unique_ptr<KT_FileTransQueue> queue_;
};

using TransFtp = OverVsftpd<TransRemote<KT_FileManFtp>>;
using TransSftp = OverSshd<TransRemote<KT_FileManSftp>>;

TEST_F(TransFtp, CopiesATreeFromTheServerAndBack) {
    round_trip();
}

TEST_F(TransSftp, CopiesATreeFromTheServerAndBack) {
    round_trip();
}

// A file vsftpd refuses for good ("550 Failed to open file") is skipped at once while the others
// come down: the request ends Ready and its result names the file it left with the server's
// answer, also when the file lies in a subfolder, whose files a child request of its own copies:
// with the folders that lead to it.
TEST_F(TransFtp, AReadyResultNamesTheFileTheServerKeptRefusing) {
    struct Case {
        const char* top;
        const char* sub;
    };
    const Case cases[] = {{.top = "shut", .sub = ""}, {.top = "deep", .sub = "in/most/"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        const std::string top = c.top;
        const std::string sub = c.sub;
        remote_dir(top);
        for (std::size_t at = 0; (at = sub.find('/', at)) != std::string::npos; ++at)
            remote_dir(top + "/" + sub.substr(0, at));
        remote_file(top + "/a.txt", "first");
        const std::string shut = remote_file(top + "/" + sub + "locked.txt", "not for the account");
        ASSERT_EQ(::chmod(shut.c_str(), 0), 0);
        remote_file(top + "/" + sub + "z.txt", "last");
        const fs::path local = scratch_.at("local-" + top);
        fs::create_directories(local);
        const fs::path result = scratch_.at(top + ".txt");
        ASSERT_EQ(copy(*man_, dir_ + "/" + top, local_man_, local, result), KT_REQ_STAT_READY);
        EXPECT_EQ(tree_of(local), (std::map<std::string, std::string>{{"a.txt", "first"},
                                                                      {sub + "z.txt", "last"}}));
        EXPECT_EQ(slurp(result), "1.0\r\n1\r\nReady\r\nThe file " + sub +
                                     "locked.txt is skipped: 550 Failed to open file.");
    }
}

// A request's start makes its journal durable (and the temporary data sources queued before it)
// while the worker connects, logs in and lists: held back here, the worker gets as far as the
// listings of both folders and waits there, with nothing at the destination yet; once the writes
// have ended the copy goes on. A durable write of a file the requests rely on that failed fails
// the next request with its reason, and nothing is made at the destination, not even its folder.
TEST_F(TransFtp, TheServerChangesOnlyOnceTheStartIsDurable) {
    const fs::path local = scratch_.at("local");
    std::ofstream(local / "one.bin", std::ios::binary) << sftptest::random_bytes(70001, 61);
    const fs::path held = this->remote_dir("held");
    KT_SyncBehind& writer = KT_SyncBehind::singleton();
    std::mutex lock;
    std::condition_variable changed;
    bool go = false;
    writer.set_before_job([&] {
        std::unique_lock guard(lock);
        changed.wait_for(guard, std::chrono::seconds(60), [&] { return go; });
    });
    queue_ = std::make_unique<KT_FileTransQueue>();
    auto* req = new KT_FileReqTransCp(
        &local_man_, this->man_.get(),
        KT_TransFileSet(path_of(local), KTTL::KT_ListVal<KT_String>()),
        KT_TransFileSet(path_of(held), KTTL::KT_ListVal<KT_String>()), KT_FileReqTransParamsCp());
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    ASSERT_TRUE(queue_->add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
    const bool waited = nettest::eventually([&] { return writer.waiting() > 0; }, 30000);
    const bool untouched = fs::is_empty(held);
    {
        std::lock_guard guard(lock);
        go = true;
    }
    changed.notify_all();
    ASSERT_TRUE(obs.done(60000));
    writer.set_before_job(nullptr);
    EXPECT_TRUE(waited) << "the worker waited for the durable writes";
    EXPECT_TRUE(untouched) << "nothing reached the server before the writes ended";
    EXPECT_EQ(obs.status(), KT_REQ_STAT_READY);
    EXPECT_EQ(tree_of(held), tree_of(local));

    const KT_String shared(u"startsync-test.ds");
    (void)writer.defer(
        [](KT_String& why) {
            why = KT_String(u"The file startsync-test.ds could not be written (test).");
            return false;
        },
        shared);
    const fs::path refused = this->remote_dir("refused");
    const fs::path result = scratch_.at("refused.txt");
    // Into a folder not there yet: not even the folder is made.
    EXPECT_EQ(copy(local_man_, local, *this->man_, refused / "new", result), KT_REQ_STAT_ERROR);
    EXPECT_TRUE(fs::is_empty(refused));
    EXPECT_NE(slurp(result).find("could not be written (test)"), std::string::npos)
        << slurp(result);
    // A later write of the same file that succeeds clears the doubt.
    KT_String why;
    EXPECT_TRUE(writer.wait(writer.defer([](KT_String&) { return true; }, shared), why)) << u8(why);
}

TEST_F(TransFtp, SmallFilesGoTogetherWithinTheConnectionCount) {
    KT_FileManFtpConn conn = vsftpd_conn(*peer_, 3);
    conn.opts.set_ngrells_rsrv(1);
    this->man_->set_params(conn);
    small_files_together(static_cast<std::uint16_t>(peer_->port()), 3, "Failed to open");
}

TEST_F(TransSftp, SmallFilesGoTogetherWithinTheConnectionCount) {
    KT_FileManSftpConn conn = sshd_conn(*peer_, *setup_, 3);
    conn.opts.set_ngrells_rsrv(1);
    this->man_->set_params(conn);
    small_files_together(static_cast<std::uint16_t>(peer_->port()), 3, "Permission denied");
}

// A cancel while the files handed to the workers several at a time are in flight: the request
// ends cancelled without waiting for the rest of them, no file passes for a copy that is not
// whole, and nothing of the request is left in the journal folder.
TEST_F(TransSftp, ACancelAmongFilesInFlightStopsThemAll) {
    this->remote_dir("cancel");
    constexpr int kFiles = 80;
    const std::string content = sftptest::random_bytes(1 << 20, 800);
    for (int i = 0; i < kFiles; ++i) this->remote_file("cancel/c" + std::to_string(i), content);
    const fs::path local = scratch_.at("local");
    queue_ = std::make_unique<KT_FileTransQueue>();
    auto* req = new KT_FileReqTransCp(
        this->man_.get(), &local_man_,
        KT_TransFileSet(path_of(this->dir_ + "/cancel"), KTTL::KT_ListVal<KT_String>()),
        KT_TransFileSet(path_of(local), KTTL::KT_ListVal<KT_String>()), KT_FileReqTransParamsCp());
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    ASSERT_TRUE(queue_->add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
    // Cancelled once the workers are fetching.
    const bool fetching = nettest::eventually(
        [&] {
            for (const std::string& text : this->statuses())
                if (text.rfind("GET ", 0) == 0) return true;
            return false;
        },
        30000);
    ASSERT_TRUE(queue_->add_task(KT_FileReqTaskCancel(id, false, true)));
    ASSERT_TRUE(obs.done(60000)) << "the cancelled request ended";
    ASSERT_TRUE(fetching);
    EXPECT_EQ(obs.status(), KT_REQ_STAT_CANCELLED);
    const auto arrived = tree_of(local);
    EXPECT_LT(arrived.size(), static_cast<std::size_t>(kFiles));
    for (const auto& [name, data] : arrived) EXPECT_TRUE(data == content) << name;
    EXPECT_EQ(leftovers_after_wait(scratch_.at("requests")), 0u);
}

TEST_F(TransFtp, ACancelOnceTheFirstFilesArePlacedLeavesThemWhole) {
    cancel_after_first_placed();
}

TEST_F(TransSftp, ACancelOnceTheFirstFilesArePlacedLeavesThemWhole) {
    cancel_after_first_placed();
}

// Each file goes in the transfer mode its manager chooses for it, or the request's own: with the
// automatic setting the extensions of the ASCII list travel as text (CR LF on the wire, LF here;
// this vsftpd stores and sends bytes as they are), the others as they are; the binary setting
// sends every file as it is. Text arrives with other line ends than its source has, so its length
// is no measure of whether all of it came: each file goes once, down and up, and the copy is done.
TEST_F(TransFtp, FilesOfTheAsciiListTravelAsText) {
    prepare_local();
    KT_FileManFtpConn c = vsftpd_conn(*peer_, 2);
    c.opts.ftp().set_amode_exts(KT_String(u"txt"));
    man_->set_params(c);
    remote_dir("text");
    remote_file("text/a.txt", "l1\r\nl2\r\n");
    remote_file("text/lf.txt", "m1\nm2\n");
    remote_file("text/b.bin", "x\r\ny\r\n");
    // How often the server was asked for the file since `from` in its log, by a command.
    const auto asked = [&](const char* command, const std::string& path, std::size_t from) {
        const std::string log = peers::vsftpd_log(*peer_).substr(from);
        const std::string line = std::string("\"") + command + " " + path + "\"";
        std::size_t n = 0;
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++n;
        return n;
    };
    struct Case {
        const char* what;
        KT_TRANS_MODE mode;  // the request's own
        std::map<std::string, std::string> want;
    };
    const Case cases[] = {
        {"the ASCII list", static_cast<KT_TRANS_MODE>(0),
         {{"a.txt", "l1\nl2\n"}, {"lf.txt", "m1\nm2\n"}, {"b.bin", "x\r\ny\r\n"}}},
        {"the request's ASCII mode", KT_TRANS_ASCII,
         {{"a.txt", "l1\nl2\n"}, {"lf.txt", "m1\nm2\n"}, {"b.bin", "x\ny\n"}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const fs::path down = scratch_.at("local") / (k.mode == KT_TRANS_ASCII ? "ascii" : "auto");
        fs::create_directories(down);
        const std::size_t from = peers::vsftpd_log(*peer_).size();
        const fs::path result = scratch_.at("down.txt");
        ASSERT_EQ(copy(*man_, dir_ + "/text", local_man_, down, result, k.mode), KT_REQ_STAT_READY);
        EXPECT_EQ(slurp(result), "1.0\r\n1\r\nReady\r\n");
        EXPECT_EQ(tree_of(down), k.want);
        for (const auto& [name, data] : k.want)
            EXPECT_EQ(asked("RETR", dir_ + "/text/" + name, from), 1u) << name;
    }

    const fs::path up = scratch_.at("local") / "up";
    fs::create_directories(up);
    std::ofstream(up / "u.txt", std::ios::binary) << "p\nq\n";
    std::ofstream(up / "u.bin", std::ios::binary) << "p\nq\n";
    remote_dir("up");
    const std::size_t from = peers::vsftpd_log(*peer_).size();
    ASSERT_EQ(copy(local_man_, up, *man_, dir_ + "/up", scratch_.at("up.txt")), KT_REQ_STAT_READY);
    EXPECT_EQ(slurp(scratch_.at("up.txt")), "1.0\r\n1\r\nReady\r\n");
    EXPECT_EQ(tree_of(dir_ + "/up"),
              (std::map<std::string, std::string>{{"u.bin", "p\nq\n"}, {"u.txt", "p\r\nq\r\n"}}));
    EXPECT_EQ(asked("STOR", dir_ + "/up/u.txt", from), 1u);
    EXPECT_EQ(asked("STOR", dir_ + "/up/u.bin", from), 1u);

    man_->set_tmode(KT_FILE_MAN_TMODE_BINARY);
    const fs::path bin = scratch_.at("local") / "bin";
    fs::create_directories(bin);
    ASSERT_EQ(copy(*man_, dir_ + "/text", local_man_, bin, scratch_.at("bin.txt")),
              KT_REQ_STAT_READY);
    EXPECT_EQ(slurp(bin / "a.txt"), "l1\r\nl2\r\n");
    EXPECT_EQ(leftovers_after_wait(scratch_.at("requests")), 0u);
}

TEST_F(TransFtp, AStoppedTreeDownloadGoesOnAfterARestart) {
    stopped_tree_resumes(true);
}

TEST_F(TransSftp, AStoppedTreeDownloadGoesOnAfterARestart) {
    stopped_tree_resumes(true);
}

TEST_F(TransFtp, AStoppedTreeUploadGoesOnAfterARestart) {
    stopped_tree_resumes(false);
}

TEST_F(TransSftp, AStoppedTreeUploadGoesOnAfterARestart) {
    stopped_tree_resumes(false);
}

TEST_F(TransFtp, ADownloadGoesOnFromItsSubJournal) {
    resumed_download(3 << 20, 1 << 20);
}

TEST_F(TransSftp, ADownloadGoesOnFromItsSubJournal) {
    resumed_download(3 << 20, 1 << 20);
}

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
        return journal_holds(req.log().file_name(), text);
    }
    // The connection to the scripted peer: one worker, short time limits.
    static KT_FileManFtpConn script_conn(const peers::Peer& peer) {
        KT_FileManFtpConn conn;
        conn.server = ku("127.0.0.1:" + std::to_string(peer.port()));
        conn.login = KT_FtpLoginData(ku("u"), ku("p"), KT_String());
        conn.opts.ftp().set_tmout_cmd_resp(10);
        conn.opts.ftp().set_tmout_welcome(5);
        conn.opts.set_ngrells(1);
        conn.opts.set_ngrells_rsrv(0);
        return conn;
    }
    // A copy of the server's /data/<name> into the folder `local` (made here).
    static KT_FileReqTransCp* download_req(KT_FileManFtp& ftp, KT_FileManStd& local_man,
                                           const fs::path& local, const char16_t* name,
                                           const KT_FileReqTransParamsCp& params) {
        fs::create_directories(local);
        KTTL::KT_ListVal<KT_String> names;
        EXPECT_TRUE(names.append(KT_String(name)));
        return new KT_FileReqTransCp(
            &ftp, &local_man, KT_TransFileSet(path_of("/data"), names),
            KT_TransFileSet(path_of(local), KTTL::KT_ListVal<KT_String>()), params);
    }
    // The RETR commands among the commands the scripted peer was sent.
    static std::ptrdiff_t retrs(const std::vector<std::string>& commands) {
        return std::count_if(commands.begin(), commands.end(),
                             [](const auto& l) { return l.rfind("RETR ", 0) == 0; });
    }
    // A download stopped after a third goes on from its sub-journal after a restart, from
    // another server, asking for the missing bytes only; `old_form` rewrites the sub-journal
    // in the form it had before its data area could be a file of its own.
    void stopped_download_resumes(bool old_form);
    // The copy request of `journal` as the next start makes it, bound to the managers "server"
    // and "local"; null when it could not be restored.
    static std::unique_ptr<KT_FileReq> restore(const KT_String& journal, KT_FileManFtp& ftp,
                                               KT_FileManStd& local_man);

    Scratch scratch_;
};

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
        ftp.set_params(script_conn(*peer));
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

// The post-transfer check holds an upload to what the server's listing shows afterwards: a
// server that answers 226 but keeps less than it was sent, or keeps nothing, gets the file sent
// again and, when that keeps failing, skipped, never recorded as done; the same upload that the
// listing shows whole is done after one STOR.
TEST_F(TransFtpScript, AnUploadTheServerDoesNotHoldWholeIsNeverDone) {
    struct Case {
        const char* what;
        const char* after;  // the listing's lines once the upload ended (JSON)
        bool done;
        const char16_t* text;  // in the journal
    };
    const Case cases[] = {
        {"held whole", R"(["-rw-r--r-- 1 u g 5000 Mar 13 2005 up.bin"])", true, nullptr},
        {"cut short", R"(["-rw-r--r-- 1 u g 4096 Mar 13 2005 up.bin"])", false,
         u"Post transfer check: Invalid length of the destination file"},
        {"not kept", R"(["-rw-r--r-- 1 u g 300 Mar 13 2005 other.bin"])", false,
         u"Post transfer check: Uploaded file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path local = scratch_.at(std::string("up-") + c.what);
        fs::create_directories(local);
        std::ofstream(local / "up.bin", std::ios::binary) << std::string(5000, 'u');
        PEER_START(peer, peers::ftp_data_script_spec(
                             std::string(R"({"listing": ["total 0"], "listing_after_stor": )") +
                             c.after + "}"));
        KT_FileManFtp ftp;
        ftp.set_params(script_conn(*peer));
        KT_FileManStd local_man;
        KT_FileTransQueue queue;
        queue.set_keep_finished(true);
        KTTL::KT_ListVal<KT_String> names;
        ASSERT_TRUE(names.append(KT_String(u"up.bin")));
        auto* req = new KT_FileReqTransCp(
            &local_man, &ftp, KT_TransFileSet(path_of(local), names),
            KT_TransFileSet(path_of("/"), KTTL::KT_ListVal<KT_String>()),
            KT_FileReqTransParamsCp());
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        ASSERT_TRUE(queue.add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
        obs.wait();
        const auto commands = peers::ftp_data_script_commands(*peer);
        const auto stored = std::count_if(commands.begin(), commands.end(), [](const auto& l) {
            return l.rfind("STOR ", 0) == 0;
        });
        EXPECT_GE(stored, 1);
        // The request ends; the file's record says whether it was done.
        EXPECT_EQ(obs.status(), KT_REQ_STAT_READY);
        const std::uint8_t record = req->log().status(
            KT_PathDefDir(path_of(local / "up.bin"), false), nullptr, nullptr, nullptr, nullptr,
            nullptr);
        if (c.done) {
            EXPECT_EQ(record, KT_CP_DONE);
            EXPECT_EQ(stored, 1) << "sent once";
        } else {
            EXPECT_EQ(record, KT_CP_SKIP_ERRORS) << "never recorded as done";
            EXPECT_GT(stored, 1) << "sent again before it was given up";
            EXPECT_TRUE(journal_has(*req, c.text));
            EXPECT_TRUE(journal_has(*req, u"is skipped after"));
        }
    }
}

// A download whose first try the server fails (vsftpd's answer when it cannot bind its end of
// the data connection; it ends the session) and whose second try succeeds ends Ready, and its
// result file gives no reason: the failed try stays in the journal only.
TEST_F(TransFtpScript, AResultOfARetriedDownloadCarriesNoOldError) {
    PEER_START(peer, peers::ftp_data_script_spec(
                         R"({"size": 3000, "oops_first": 1, )"
                         R"("listing": ["-rw-r--r-- 1 u g 3000 Mar 13 2005 got.bin"]})"));
    KT_FileManFtp ftp;
    ftp.set_params(script_conn(*peer));
    KT_FileManStd local_man;
    const fs::path local = scratch_.at("local");
    KT_FileTransQueue queue;
    queue.set_keep_finished(true);
    KT_FileReqTransParamsCp params;
    const fs::path result = scratch_.at("result.txt");
    params.set_id_ret(KT_File::from_native(result.string()));
    auto* req = download_req(ftp, local_man, local, u"got.bin", params);
    const KT_REQ_STAT status = fops_test::run_on(queue, req);
    const auto commands = peers::ftp_data_script_commands(*peer);
    ASSERT_EQ(status, KT_REQ_STAT_READY) << ::testing::PrintToString(commands);
    EXPECT_EQ(retrs(commands), 2);
    EXPECT_EQ(slurp(local / "got.bin").size(), 3000u);
    EXPECT_TRUE(journal_has(*req, u"OOPS: vsf_sysutil_bind")) << "the failed try is recorded";
    EXPECT_EQ(slurp(result), "1.0\r\n1\r\nReady\r\n");
}

// A server whose listing does not give the files' true sizes: it lists 300 bytes, RETR sends
// 3000. With its sizes marked unreliable the listed size is no measure of the body: one RETR, the
// whole body, the file done. Taken as exact, the same difference is a source that changed: the
// file is fetched again and, as it keeps differing, skipped, never done.
TEST_F(TransFtpScript, UnreliableSizesAreNoMeasureOfTheBody) {
    std::string body;
    for (int i = 0; i < 3000; ++i) body.push_back(static_cast<char>(i % 251));
    for (const bool unreliable : {true, false}) {
        SCOPED_TRACE(unreliable ? "unreliable sizes" : "exact sizes");
        PEER_START(peer, peers::ftp_data_script_spec(
                             R"({"size": 3000, )"
                             R"("listing": ["-rw-r--r-- 1 u g 300 Mar 13 2005 got.bin"]})"));
        KT_FileManFtpConn conn = script_conn(*peer);
        conn.opts.ftp().set_sz_unrel(unreliable);
        KT_FileManFtp ftp;
        ftp.set_params(conn);
        KT_FileManStd local_man;
        const fs::path local = scratch_.at(unreliable ? "unreliable" : "exact");
        KT_FileTransQueue queue;
        queue.set_keep_finished(true);
        KT_FileReqTransParamsCp params;
        const fs::path result = scratch_.at(unreliable ? "unreliable.txt" : "exact.txt");
        params.set_id_ret(KT_File::from_native(result.string()));
        auto* req = download_req(ftp, local_man, local, u"got.bin", params);
        const KT_REQ_STAT status = fops_test::run_on(queue, req);
        const auto commands = peers::ftp_data_script_commands(*peer);
        const std::ptrdiff_t fetched = retrs(commands);
        ASSERT_EQ(status, KT_REQ_STAT_READY) << ::testing::PrintToString(commands);
        const std::uint8_t record =
            req->log().status(KT_PathDefDir(path_of("/data/got.bin"), false), nullptr, nullptr,
                              nullptr, nullptr, nullptr);
        if (unreliable) {
            EXPECT_EQ(fetched, 1) << ::testing::PrintToString(commands);
            EXPECT_EQ(record, KT_CP_DONE);
            EXPECT_TRUE(slurp(local / "got.bin") == body);
            EXPECT_EQ(slurp(result), "1.0\r\n1\r\nReady\r\n");
            EXPECT_FALSE(journal_has(*req, u"Post transfer check"));
        } else {
            EXPECT_GT(fetched, 1);
            EXPECT_EQ(record, KT_CP_SKIP_ERRORS);
            EXPECT_TRUE(journal_has(*req, u"Post transfer check: The length of the source file"));
        }
    }
}

// The running file managers by the identities that journals name.
using copy_child::ManLookup;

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

using copy_child::man_id;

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

// Writes the sub-journal `now`, read from the file `name`, again in the form whose data lie inside
// it: `bytes` as its single stream, `src_name` as its source name; link, state and flags kept.
void rewrite_with_data_inside(KT_TransLogCp& now, const KT_String& name, const KT_String& src_name,
                              const std::string& bytes) {
    KT_TransLogCp old(nullptr, src_name, now.src(), now.dir_src(), now.dir_dst());
    ASSERT_TRUE(old.set_file_name(name));
    old.set_mode_flags(true, KT_TRANS_BINARY, false, KT_TRANS_BINARY);
    old.init_link(now.link_id(), now.link_name());
    now.close_data();
    ASSERT_TRUE(old.create());
    ASSERT_TRUE(old.set_state(now.state()));
    ASSERT_TRUE(old.set_flags(0, now.trans_flags()));
    ASSERT_TRUE(old.store_data(0, bytes.data(), bytes.size()));
    ASSERT_TRUE(old.flush());
}

// The sub-journal that a stopped download left in `requests`, rewritten in the form journals had
// before a data area could be a file of its own (the data inside it), its data file removed.
void to_old_form(const fs::path& requests) {
    for (const auto& e : fs::recursive_directory_iterator(requests)) {
        const KT_String name = KT_File::from_native(e.path().string());
        const KT_String data = KT_TransLogCp::data_file_of(name);
        if (data.empty()) continue;
        KT_TransLogCp now(nullptr, name);
        ASSERT_TRUE(now.restore());
        std::string bytes(static_cast<std::size_t>(now.stored()), '\0');
        std::size_t n = bytes.size();
        ASSERT_TRUE(now.read_stored_data(0, bytes.data(), n));
        ASSERT_EQ(n, bytes.size());
        ASSERT_FALSE(now.multi_frag());
        rewrite_with_data_inside(now, name, now.src_name(), bytes);
        ASSERT_TRUE(fs::remove(KT_File::native(data)));
        return;
    }
    FAIL() << "no sub-journal with a data area of its own";
}

TEST_F(TransFtpScript, AStoppedDownloadGoesOnFromItsSubJournalAfterARestart) {
    stopped_download_resumes(false);
}

// A sub-journal written before the data area could be a file of its own is resumed the same way.
TEST_F(TransFtpScript, ASubJournalOfTheOldFormGoesOnAfterARestart) {
    stopped_download_resumes(true);
}

void TransFtpScript::stopped_download_resumes(bool old_form) {
    const std::string listing = R"("listing": ["-rw-r--r-- 1 u g 300000 Mar 13 2005 big.bin"])";
    // The first server sends a third of the file and then nothing, until the copy is stopped.
    PEER_START(first, peers::ftp_data_script_spec(R"({"size": 300000, "stall_after": 100000, )" +
                                                  listing + "}"));
    KT_FileManFtp ftp;
    ftp.set_params(script_conn(*first));
    KT_FileManStd local_man;
    const fs::path local = scratch_.at("local");
    auto queue = std::make_unique<KT_FileTransQueue>();
    queue->set_keep_finished(true);
    auto* req = download_req(ftp, local_man, local, u"big.bin", KT_FileReqTransParamsCp());
    req->set_man_ids(man_id(u"server"), man_id(u"local"));
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    ASSERT_TRUE(queue->add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
    // Waits for the data area (in the requests folder, on the destination's file system) to
    // hold what the server sent.
    auto sub_held = [&] {
        for (int i = 0; i < 1000; ++i) {
            for (const auto& e : fs::recursive_directory_iterator(scratch_.at("requests")))
                if (e.is_regular_file() && e.file_size() >= 100000) return true;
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
    if (old_form) to_old_form(scratch_.at("requests"));
    if (HasFatalFailure()) return;

    // The next start: the request comes back from its journal and the second server is asked
    // for the missing two thirds only.
    PEER_START(second, peers::ftp_data_script_spec(R"({"size": 300000, )" + listing + "}"));
    ftp.set_params(script_conn(*second));
    std::unique_ptr<KT_FileReq> restored = restore(journal, ftp, local_man);
    ASSERT_TRUE(restored);
    KT_FileTransQueue again;
    KT_FileReqObs obs2;
    ASSERT_TRUE(again.add(restored.release(), nullptr, &obs2, KT_REQ_STAT_QUEUED, &id));
    obs2.wait();
    ASSERT_EQ(obs2.status(), KT_REQ_STAT_READY);
    std::string expected(300000, '\0');
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<char>(i % 251);
    EXPECT_TRUE(slurp(local / "big.bin") == expected);
    const std::vector<std::string> sent = peers::ftp_data_script_commands(*second);
    EXPECT_TRUE(contains(sent, "REST 100000")) << [&] {
        std::string out;
        for (const auto& c : sent) out += c + "\n";
        return out;
    }();
    EXPECT_EQ(leftovers_after_wait(scratch_.at("requests")), 0u);
}

std::unique_ptr<KT_FileReq> TransFtpScript::restore(const KT_String& journal, KT_FileManFtp& ftp,
                                                     KT_FileManStd& local_man) {
    std::unique_ptr<KT_FileReq> req(KT_FileReqTransCp::make(journal));
    ManLookup lookup;
    lookup.mans = {{man_id(u"server"), &ftp}, {man_id(u"local"), &local_man}};
    if (!req || !req->trans_ops()->journal()->restore() || !req->trans_ops()->bind_mans(lookup))
        return nullptr;
    return req;
}

// A stopped upload goes on after a restart at a server that refuses APPE in both forms and takes
// REST and STOR, but writes from the start whatever the REST (the file then holds the rest only):
// the post-transfer check finds it short and the file is sent again whole, never recorded done
// short.
TEST_F(TransFtpScript, AResumeTheServerWritesFromTheStartEndsWhole) {
    const fs::path local = scratch_.at("local");
    fs::create_directories(local);
    // Larger than a file sent without a sub-journal.
    const std::string content(300000, 'u');
    std::ofstream(local / "up.bin", std::ios::binary) << content;
    KTTL::KT_ListVal<KT_String> names;
    ASSERT_TRUE(names.append(KT_String(u"up.bin")));
    // The first server takes the data and never acknowledges them, until the copy is stopped.
    PEER_START(first, peers::ftp_data_script_spec(R"({"listing": ["total 0"], "late_226_upload": 60})"));
    KT_FileManFtp ftp;
    ftp.set_params(script_conn(*first));
    KT_FileManStd local_man;
    auto queue = std::make_unique<KT_FileTransQueue>();
    queue->set_keep_finished(true);
    auto* req = new KT_FileReqTransCp(
        &local_man, &ftp, KT_TransFileSet(path_of(local), names),
        KT_TransFileSet(path_of("/"), KTTL::KT_ListVal<KT_String>()), KT_FileReqTransParamsCp());
    req->set_man_ids(man_id(u"local"), man_id(u"server"));
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    ASSERT_TRUE(queue->add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
    bool received = false;
    for (int i = 0; i < 1000 && !received; ++i) {
        received = contains(peers::ftp_data_script_commands(*first), "! received 300000");
        if (!received) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(received) << ::testing::PrintToString(peers::ftp_data_script_commands(*first));
    req->stop(KT_STOP_1);
    obs.wait();
    ASSERT_EQ(obs.status(), KT_REQ_STAT_CANCELLED);
    const KT_String journal = req->log().file_name();
    queue.reset();

    // The second server holds the first third of the file.
    PEER_START(second, peers::ftp_data_script_spec(
                           R"({"listing": ["total 0"], "files": {"up.bin": ")" +
                           content.substr(0, 100000) +
                           R"("}, "appe_rest_refuse": "450 No APPE with REST.",
                              "appe_refuse": "502 No APPE.", "stor_rest_from_0": true})"));
    ftp.set_params(script_conn(*second));
    std::unique_ptr<KT_FileReq> restored = restore(journal, ftp, local_man);
    ASSERT_TRUE(restored);
    auto* again = dynamic_cast<KT_FileReqTransCp*>(restored.get());
    ASSERT_NE(again, nullptr);
    KT_FileTransQueue next;
    next.set_keep_finished(true);
    KT_FileReqObs obs2;
    ASSERT_TRUE(next.add(restored.release(), nullptr, &obs2, KT_REQ_STAT_QUEUED, &id));
    obs2.wait();
    std::vector<std::string> lines;
    for (const auto& l : peers::ftp_data_script_commands(*second)) {
        for (const char* w : {"REST", "APPE", "STOR", "! received"})
            if (l.rfind(w, 0) == 0) lines.push_back(l);
    }
    const std::string shown =
        ::testing::PrintToString(peers::ftp_data_script_commands(*second));
    EXPECT_EQ(obs2.status(), KT_REQ_STAT_READY) << shown;
    // The resume sent the rest only, in the one form the server took; the whole file followed.
    const auto stor = std::find(lines.begin(), lines.end(), "STOR /up.bin");
    ASSERT_NE(stor, lines.end()) << shown;
    EXPECT_EQ(*(stor - 1), "REST 100000") << shown;
    EXPECT_EQ(*(stor + 1), "! received 200000") << shown;
    EXPECT_EQ(lines.back(), "! received 300000") << shown;
    EXPECT_EQ(*(lines.end() - 2), "STOR /up.bin") << shown;
    const std::uint8_t record = again->log().status(
        KT_PathDefDir(path_of(local / "up.bin"), false), nullptr, nullptr, nullptr, nullptr,
        nullptr);
    EXPECT_EQ(record, KT_CP_DONE) << shown;
    EXPECT_TRUE(journal_has(*again, u"Post transfer check: Invalid length of the destination file"));
}

// The number after `key` in the text's last line that holds `key`; -1 without one.
long long last_number_after(const std::string& text, const std::string& key) {
    const std::size_t at = text.rfind(key);
    if (at == std::string::npos) return -1;
    std::size_t i = at + key.size();
    while (i < text.size() && (text[i] == ' ' || text[i] == '"')) ++i;
    long long v = -1;
    if (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        v = std::stoll(text.substr(i));
    return v;
}

// A download killed with SIGKILL in the middle of the file goes on from its journal in the next
// process: only the missing bytes are fetched, and the file ends up byte for byte the server's.
// The next run of a killed child's copy: the request rebuilt from its journal, bound to this
// test's managers, run to its end on the queue (which removes it, journal and all, while it runs).
template <class Man>
KT_REQ_STAT TransRemote<Man>::restart_from(const std::string& journal, KT_FileTransQueue& again) {
    std::unique_ptr<KT_FileReq> restored(KT_FileReqTransCp::make(KT_File::from_native(journal)));
    if (!restored->trans_ops()->journal()->restore()) return KT_REQ_STAT_ERROR;
    ManLookup lookup;
    lookup.mans = {{man_id(u"server"), this->man_.get()}, {man_id(u"local"), &local_man_}};
    if (!restored->trans_ops()->bind_mans(lookup)) return KT_REQ_STAT_ERROR;
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    if (!again.add(restored.release(), nullptr, &obs, KT_REQ_STAT_QUEUED, &id))
        return KT_REQ_STAT_ERROR;
    obs.wait();
    return obs.status();
}

template <class Man>
void TransRemote<Man>::stopped_tree_resumes(bool down) {
    remote_tree("tree");
    const fs::path remote = this->dir_;
    const fs::path local = scratch_.at("local");
    if (!down) {
        fs::copy(remote / "tree", local / "tree", fs::copy_options::recursive);
        fs::remove_all(remote / "tree");
    }
    KT_FileReqMan* server = this->man_.get();
    stopped_tree::Sides sides;
    sides.src = down ? server : &local_man_;
    sides.dst = down ? &local_man_ : server;
    sides.src_id = man_id(down ? u"server" : u"local");
    sides.dst_id = man_id(down ? u"local" : u"server");
    sides.from = path_of(down ? remote : local);
    sides.to = path_of(down ? local : remote);
    sides.from_disk = down ? remote : local;
    sides.to_disk = down ? local : remote;
    sides.journals = scratch_.at("requests");
    sides.result = scratch_.at("result.txt");
    sides.mans = {{man_id(u"server"), server}, {man_id(u"local"), &local_man_}};
    stopped_tree::run(sides);
}

template <class Man>
void TransRemote<Man>::killed_download(const std::string& proto, const std::string& addr,
                                       const std::string& user, const std::string& password) {
    const std::string content = sftptest::random_bytes(24 << 20, 4242);
    this->remote_file("big.bin", content);
    const fs::path local = scratch_.at("local");
    const fs::path journals = scratch_.at("requests");
    // Killed once a sub-journal records a megabyte received (its file's length says nothing: the
    // bytes are written before the length that makes them count).
    std::string why;
    const std::string journal = copy_child::killed(
        {proto, addr, user, this->dir_, "big.bin", local.string(), journals.string(), "2000000"},
        password, copy_child::sub_journal_holds(journals, 1 << 20), why);
    ASSERT_FALSE(journal.empty()) << why;
    EXPECT_FALSE(fs::exists(local / "big.bin"));

    KT_FileTransQueue again;
    ASSERT_EQ(restart_from(journal, again), KT_REQ_STAT_READY);
    EXPECT_EQ(this->digest(slurp(local / "big.bin")), this->digest(content));
    EXPECT_EQ(leftovers_after_wait(journals), 0u);
}

// Bytes of the regular files below a folder.
std::uintmax_t bytes_below(const fs::path& dir) {
    std::uintmax_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) n += e.file_size();
    return n;
}

// The upload's sub-journal that a killed run left in `requests`, rewritten in the form uploads
// had before they read the source where it is: the whole source copied into it.
void upload_to_old_form(const fs::path& requests) {
    for (const auto& e : fs::recursive_directory_iterator(requests)) {
        const KT_String name = KT_File::from_native(e.path().string());
        KT_TransLogCp now(nullptr, name);
        if (!e.is_regular_file() || !now.restore() || !now.src_direct()) continue;
        rewrite_with_data_inside(now, name, KT_String(), slurp(KT_File::native(now.src_name())));
        return;
    }
    FAIL() << "no sub-journal of an upload reading its source where it is";
}

template <class Man>
std::string TransRemote<Man>::killed_upload(const std::string& proto, const std::string& addr,
                                            const std::string& user, const std::string& password,
                                            Between between) {
    std::string content = sftptest::random_bytes(24 << 20, 2424);
    const fs::path local = scratch_.at("local");
    const fs::path journals = scratch_.at("requests");
    std::ofstream(local / "up.bin", std::ios::binary) << content;
    const fs::path target = fs::path(this->remote_dir("in")) / "up.bin";
    // Killed once the server holds a megabyte of the file.
    const auto held = [&target](const std::string&) {
        std::error_code ec;
        return fs::file_size(target, ec) >= (1u << 20) && !ec;
    };
    std::string why;
    const std::string journal =
        copy_child::killed({proto, addr, user, target.parent_path().string(), "up.bin",
                            local.string(), journals.string(), "2000000", "up"},
                           password, held, why);
    EXPECT_FALSE(journal.empty()) << why;
    if (journal.empty()) return {};
    EXPECT_LT(fs::file_size(target), content.size());
    // The source was read where it is: nothing like a copy of it waits in the journal folder.
    EXPECT_LT(bytes_below(journals), 1u << 20);
    const fs::path source = local / "up.bin";
    switch (between) {
        case Between::kNothing:
            break;
        case Between::kOldForm:
            upload_to_old_form(journals);
            break;
        case Between::kSourceRewritten: {
            struct stat before {};
            EXPECT_EQ(::stat(source.c_str(), &before), 0);
            content = sftptest::random_bytes(content.size(), 4343);
            std::ofstream(source, std::ios::binary | std::ios::in) << content;
            const struct timespec times[2] = {before.st_atim, before.st_mtim};
            EXPECT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
            break;
        }
        case Between::kSourceLonger:
            content = sftptest::random_bytes(content.size() + 1000, 4545);
            std::ofstream(source, std::ios::binary | std::ios::trunc) << content;
            break;
    }
    (void)this->notes();

    KT_FileTransQueue again;
    EXPECT_EQ(restart_from(journal, again), KT_REQ_STAT_READY);
    EXPECT_EQ(this->digest(slurp(target)), this->digest(content));
    EXPECT_EQ(leftovers_after_wait(journals), 0u);
    return content;
}

// Whether the worker's statuses since the notes were last taken show "PUT up.bin (n)" with n
// between 0 and the file's end (the upload went on behind what the server held), and whether
// they show a PUT of it from the start.
std::pair<bool, bool> put_statuses(const std::vector<std::string>& statuses, long long size) {
    bool resumed = false;
    bool whole = false;
    for (const std::string& text : statuses) {
        if (text.rfind("PUT ", 0) != 0 || text.find("up.bin") == std::string::npos) continue;
        const long long from = last_number_after(text, "up.bin (");
        resumed = resumed || (from > 0 && from < size);
        whole = whole || from < 0;
    }
    return {resumed, whole};
}

TEST_F(TransFtp, AKilledDownloadGoesOnFromItsJournal) {
    if (!copy_child::kTimingHolds) GTEST_SKIP() << "timing of a killed child";
    const auto& setup = peers::VsftpdPeers::get().setup();
    const std::string log = peer_->dir() + "/vsftpd.log";
    const std::size_t before = slurp(log).size();
    killed_download("ftp", "127.0.0.1:" + std::to_string(peer_->port()), setup.user,
                    setup.password);
    // The restart asked for the rest only, and vsftpd counted exactly that.
    const std::string lines = slurp(log).substr(before);
    const long long rest = last_number_after(lines, "\"REST");
    const long long sent = last_number_after(lines, "big.bin\",");
    ASSERT_GT(rest, 0) << lines;
    EXPECT_EQ(sent, (24 << 20) - rest) << lines;
}

TEST_F(TransSftp, AKilledDownloadGoesOnFromItsJournal) {
    if (!copy_child::kTimingHolds) GTEST_SKIP() << "timing of a killed child";
    (void)notes();
    killed_download("sftp", "127.0.0.1:" + std::to_string(peer_->port()), setup_->user,
                    setup_->password);
    // The restart read from where the killed run's sub-journal ended, not from the start.
    bool resumed = false;
    for (const std::string& text : statuses()) {
        const long long from = last_number_after(text, "big.bin (");
        resumed = resumed || (text.rfind("GET ", 0) == 0 && from > 0 && from < (24 << 20));
    }
    EXPECT_TRUE(resumed);
}

// Whatever happened between the kill and the restart: what the server holds of the file at the
// end is the source's, and it went on behind what the server held only while the source was the
// one whose upload began.
TEST_F(TransFtp, AKilledUploadGoesOnBehindWhatTheServerHolds) {
    if (!copy_child::kTimingHolds) GTEST_SKIP() << "timing of a killed child";
    const auto& setup = peers::VsftpdPeers::get().setup();
    KT_FileManFtpConn c = man_->params();
    c.opts.set_can_resume_put(true);
    man_->set_params(c);
    const std::string log = peer_->dir() + "/vsftpd.log";
    for (const Between between : {Between::kNothing, Between::kOldForm, Between::kSourceRewritten,
                                  Between::kSourceLonger}) {
        SCOPED_TRACE(static_cast<int>(between));
        const std::size_t before = slurp(log).size();
        const std::string content =
            killed_upload("ftp", "127.0.0.1:" + std::to_string(peer_->port()), setup.user,
                          setup.password, between);
        // vsftpd's log: a resumed upload sent the rest only (REST and what vsftpd counted of
        // the last upload add up to the file), another one all of it (the last REST is the
        // server check's "REST 0").
        const std::string last = slurp(log).substr(before);
        const long long rest = last_number_after(last, "\"REST");
        const long long got = last_number_after(last, "up.bin\",");
        const bool resumes = between == Between::kNothing || between == Between::kOldForm;
        if (resumes) {
            ASSERT_GT(rest, 0) << last;
            EXPECT_EQ(got, (24 << 20) - rest) << last;
        } else {
            EXPECT_LE(rest, 0) << last;
            EXPECT_EQ(got, static_cast<long long>(content.size())) << last;
        }
        if (HasFailure()) return;
        fs::remove(fs::path(dir_) / "in" / "up.bin");
    }
}

TEST_F(TransSftp, AKilledUploadGoesOnBehindWhatTheServerHolds) {
    if (!copy_child::kTimingHolds) GTEST_SKIP() << "timing of a killed child";
    KT_FileManSftpConn c = man_->params();
    c.opts.set_can_resume_put(true);
    man_->set_params(c);
    for (const Between between : {Between::kNothing, Between::kOldForm, Between::kSourceRewritten,
                                  Between::kSourceLonger}) {
        SCOPED_TRACE(static_cast<int>(between));
        const std::string content =
            killed_upload("sftp", "127.0.0.1:" + std::to_string(peer_->port()), setup_->user,
                          setup_->password, between);
        const auto [resumed, whole] =
            put_statuses(statuses(), static_cast<long long>(content.size()));
        const bool resumes = between == Between::kNothing || between == Between::kOldForm;
        EXPECT_EQ(resumed, resumes);
        EXPECT_EQ(whole, !resumes);
        if (HasFailure()) return;
        fs::remove(fs::path(dir_) / "in" / "up.bin");
    }
}

template <class Man>
void TransRemote<Man>::source_changed_while_sent() {
    const fs::path local = scratch_.at("local");
    const fs::path source = local / "up.bin";
    // Larger than what an upload keeps in flight ahead of what has arrived (about 4 MiB over
    // SFTP), so some of it is still to be read when the source is rewritten.
    const std::string first = sftptest::random_bytes(16 << 20, 61);
    std::ofstream(source, std::ios::binary) << first;
    const fs::path target = fs::path(this->remote_dir("in")) / "up.bin";
    KTTL::KT_ListVal<KT_String> names;
    ASSERT_TRUE(names.append(KT_String(u"up.bin")));
    queue_ = std::make_unique<KT_FileTransQueue>();
    queue_->set_keep_finished(true);
    auto* req = new KT_FileReqTransCp(
        &local_man_, this->man_.get(), KT_TransFileSet(path_of(local), names),
        KT_TransFileSet(path_of(target.parent_path()), KTTL::KT_ListVal<KT_String>()),
        KT_FileReqTransParamsCp());
    // Slow enough that the source changes while it is sent.
    KT_Session::set_bwt_speed_out(1000000);
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    ASSERT_TRUE(queue_->add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
    bool begun = false;
    for (int i = 0; i < 2000 && !begun; ++i) {
        std::error_code ec;
        begun = fs::file_size(target, ec) >= (1u << 20) && !ec;
        if (!begun) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Rewritten in place at its length while the first half is on its way.
    const std::string second = sftptest::random_bytes(first.size(), 62);
    std::ofstream(source, std::ios::binary | std::ios::in) << second;
    std::error_code ec;
    const auto arrived = fs::file_size(target, ec);
    KT_Session::set_bwt_speed_out(0);
    obs.wait();
    EXPECT_TRUE(begun) << "the upload did not begin";
    ASSERT_LT(arrived, first.size()) << "the upload ended before its source was rewritten";
    EXPECT_EQ(obs.status(), KT_REQ_STAT_READY) << ::testing::PrintToString(this->statuses());
    EXPECT_EQ(this->digest(slurp(target)), this->digest(second));
    EXPECT_TRUE(journal_holds(req->log().file_name(),
                              std::u16string(u"The source file ") +
                                  std::u16string(KT_File::from_native(source.string()).view()) +
                                  u" changed while it was sent: it was modified."));
}

TEST_F(TransFtp, ASourceChangedWhileItIsSentIsSentAgain) {
    source_changed_while_sent();
}

TEST_F(TransSftp, ASourceChangedWhileItIsSentIsSentAgain) {
    source_changed_while_sent();
}

// A small file goes up without a sub-journal: its copy record in progress names nothing, and a
// run that finds it so sends the file again whole, over whatever the server holds of it. Each
// row is what a kill left (the record is in progress in every one):
//   nothing on the server (killed before the data began);
//   part of the file (killed while it was sent);
//   the whole file (sent, killed before its record was done);
//   part of the file and a sub-journal of the form an earlier version wrote for a small upload
//     (the source read where it is, its identity, "written" flag): it goes on behind what the
//     server holds, as it did.
// Between the kill and the restart the source is rewritten at its length with its time kept
// (its listing and its record agree), so a file sent again shows the new bytes and a resumed one
// the old; the old form's row keeps the source as it was.
template <class Man>
void TransRemote<Man>::small_upload_restarts() {
    const fs::path local = scratch_.at("local");
    const fs::path source = local / "up.bin";
    const fs::path target = fs::path(this->remote_dir("in")) / "up.bin";
    const fs::path requests = scratch_.at("requests");
    const std::string first = sftptest::random_bytes(40000, 71);
    const std::string second = sftptest::random_bytes(first.size(), 72);
    enum class Held { kNothing, kPart, kWhole, kOldForm };
    struct Row {
        const char* what;
        Held held;
    };
    const Row rows[] = {
        {"nothing on the server", Held::kNothing},
        {"part of the file on the server", Held::kPart},
        {"the whole file on the server", Held::kWhole},
        {"a sub-journal of the old form", Held::kOldForm},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::ofstream(source, std::ios::binary | std::ios::trunc) << first;
        fs::remove(target);
        if (row.held == Held::kPart || row.held == Held::kOldForm)
            (void)this->remote_file("in/up.bin", first.substr(0, 15000));
        if (row.held == Held::kWhole) (void)this->remote_file("in/up.bin", first);
        std::string want = first;
        if (row.held != Held::kOldForm) {
            struct stat info {};
            ASSERT_EQ(::stat(source.c_str(), &info), 0);
            std::ofstream(source, std::ios::binary | std::ios::in) << second;
            const struct timespec times[2] = {info.st_atim, info.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
            want = second;
        }
        // The source as the local manager lists it: the record's length and time text.
        KT_FileListStore store;
        KT_FileReqObs listed;
        std::uint32_t list_id = 0;
        ASSERT_TRUE(local_man_.add(new KT_FileReqScan(this->eh_, path_of(local), &store, false, true),
                                   nullptr, &listed, KT_REQ_STAT_QUEUED, &list_id));
        listed.wait();
        const KT_FileData* entry = nullptr;
        for (const auto& node : store.nodes())
            if (u8(node->data().name()) == "up.bin") entry = &node->data();
        ASSERT_NE(entry, nullptr);

        KTTL::KT_ListVal<KT_String> names;
        ASSERT_TRUE(names.append(KT_String(u"up.bin")));
        queue_ = std::make_unique<KT_FileTransQueue>();
        auto* req = new KT_FileReqTransCp(
            &local_man_, this->man_.get(), KT_TransFileSet(path_of(local), names),
            KT_TransFileSet(path_of(target.parent_path()), KTTL::KT_ListVal<KT_String>()),
            KT_FileReqTransParamsCp());
        ASSERT_TRUE(req->req_preadd());
        KT_String sub_name;
        if (row.held == Held::kOldForm) {
            sub_name = KT_TmpFileMan::singleton().tmp_name(KT_PATH_REQUESTS, KT_String(u"up.bin"));
            auto sub = KT_TransLogCp::direct(sub_name, *entry,
                                             KT_File::from_native(source.string()));
            ASSERT_TRUE(sub && sub->valid());
            const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
            KT_TransLogCp::SrcId id;
            ASSERT_TRUE(KT_TransLogCp::SrcId::of_fd(fd, id));
            ::close(fd);
            ASSERT_TRUE(sub->set_src_id(id));
            ASSERT_TRUE(sub->set_flags(0, KT_TransLogCp::kWritten));
            ASSERT_TRUE(sub->set_state(KT_TransLogCp::kSending));
        }
        KT_TransLogFileGrpFopCp rec;
        rec.path_src = KT_PathDefDir(path_of(source), false);
        rec.path_dst = KT_PathDefDir(path_of(target), false);
        rec.status = KT_CP_RUNNING;
        rec.size_src = entry->size();
        rec.tm_text = entry->tm_text();
        if (!sub_name.empty()) rec.sub = KT_TransLogName(sub_name);
        ASSERT_TRUE(req->log().set_status(rec, nullptr));
        (void)this->notes();

        ASSERT_EQ(run_queued(req), KT_REQ_STAT_READY);
        EXPECT_TRUE(slurp(target) == want) << "the server's file is not the source's";
        const auto [resumed, whole] =
            put_statuses(this->statuses(), static_cast<long long>(first.size()));
        EXPECT_EQ(resumed, row.held == Held::kOldForm);
        EXPECT_EQ(whole, row.held != Held::kOldForm);
        EXPECT_EQ(leftovers_after_wait(requests), 0u);
        if (::testing::Test::HasFailure()) return;
    }
}

TEST_F(TransFtp, ASmallUploadWithoutASubJournalRestartsFromEveryKillPoint) {
    small_upload_restarts();
}

TEST_F(TransSftp, ASmallUploadWithoutASubJournalRestartsFromEveryKillPoint) {
    small_upload_restarts();
}

// A file of several megabytes from a server that can resume comes in fragments on the workers
// the manager has (two here, a megabyte at least each: two halves), each fetched from its
// offset, and ends byte for byte the server's.
template <class Man>
void TransRemote<Man>::fragments(const std::string& content) {
    this->remote_file("big.bin", content);
    const fs::path local = scratch_.at("local");
    (void)this->notes();
    KTTL::KT_ListVal<KT_String> names;
    ASSERT_TRUE(names.append(KT_String(u"big.bin")));
    queue_ = std::make_unique<KT_FileTransQueue>();
    auto* req = new KT_FileReqTransCp(
        this->man_.get(), &local_man_, KT_TransFileSet(path_of(this->dir_), names),
        KT_TransFileSet(path_of(local), KTTL::KT_ListVal<KT_String>()), KT_FileReqTransParamsCp());
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    ASSERT_TRUE(queue_->add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
    obs.wait();
    ASSERT_EQ(obs.status(), KT_REQ_STAT_READY);
    EXPECT_EQ(this->digest(slurp(local / "big.bin")), this->digest(content));
    const std::string half = std::to_string(content.size() / 2);
    const std::string whole = std::to_string(content.size());
    // The worker names the file by its sub-journal; the second fragment is the second half.
    EXPECT_TRUE(this->got_ending(" (" + half + " - " + whole + ")"));
    EXPECT_EQ(leftovers_after_wait(scratch_.at("requests")), 0u);
}

TEST_F(TransFtp, ALargeFileComesInFragmentsOnSeveralConnections) {
    const std::string log = peer_->dir() + "/vsftpd.log";
    const std::size_t before = slurp(log).size();
    fragments(sftptest::random_bytes(4 << 20, 99));
    // vsftpd sent the second half from its offset.
    const std::string lines = slurp(log).substr(before);
    std::size_t retrs = 0;
    for (std::size_t at = lines.find("RETR "); at != std::string::npos;
         at = lines.find("RETR ", at + 1))
        ++retrs;
    EXPECT_EQ(retrs, 2u) << lines;
    EXPECT_NE(lines.find("\"REST 2097152\""), std::string::npos) << lines;
}

TEST_F(TransSftp, ALargeFileComesInFragmentsOnSeveralConnections) {
    fragments(sftptest::random_bytes(4 << 20, 98));
}

// A fragment waits for its connection, and a connection that is free first takes it. This vsftpd
// holds every login for a second: the connection that listed the folder fetches the first half,
// then the second while the other connection still logs in; that one finds nothing left and asks
// the server for nothing.
TEST_F(TransFtp, AFragmentWhoseConnectionLogsInLateGoesToTheConnectionThatIsFree) {
    peers::VsftpdOptions options;
    options.extra = "delay_successful_login=1\n";
    PEER_START(slow, peers::vsftpd_spec(peers::VsftpdPeers::get().setup(), options));
    this->man_->set_params(vsftpd_conn(*slow, 2));
    fragments(sftptest::random_bytes(4 << 20, 97));
    // The server's pid per connection, for each RETR and REST.
    std::map<std::string, std::string> pid_of;
    std::set<std::string> logins;
    std::istringstream lines(peers::vsftpd_log(*slow));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find("[pid ");
        if (at == std::string::npos) continue;
        const std::string pid = line.substr(at, line.find(']', at) - at + 1);
        if (line.find("OK LOGIN") != std::string::npos) logins.insert(pid);
        for (const char* command : {"\"RETR ", "\"REST 2097152\""})
            if (line.find(command) != std::string::npos) pid_of[command] += pid;
    }
    EXPECT_EQ(logins.size(), 2u) << peers::vsftpd_log(*slow);
    const std::string retrs = pid_of["\"RETR "];
    ASSERT_FALSE(retrs.empty()) << peers::vsftpd_log(*slow);
    const std::string first = retrs.substr(0, retrs.find(']') + 1);
    EXPECT_EQ(retrs, first + first) << peers::vsftpd_log(*slow);
    EXPECT_EQ(pid_of["\"REST 2097152\""], first) << peers::vsftpd_log(*slow);
}

// A copy between two FTP servers with direct transfers asked for: every file goes from vsftpd to
// pyftpdlib without passing through this machine's sub-journals (the source's workers announce
// the direct transfer, none a download).
TEST_F(TransFtp, AServerToServerCopyGoesFromVsftpdToPyftpdlib) {
    this->remote_dir("fxp");
    this->remote_dir("fxp/sub");
    this->remote_file("fxp/big.bin", sftptest::random_bytes(3 << 20, 41));
    this->remote_file("fxp/small.txt", "small");
    this->remote_file("fxp/sub/inner.txt", "inner");
    const std::string home = peers::temp_dir("fxp-home");
    peers::PyftpdConfig config;
    config.home = home;
    PEER_START(dst_peer, peers::pyftpd_spec(config));
    KT_FileManFtpConn conn;
    conn.server = ku("127.0.0.1:" + std::to_string(dst_peer->port()));
    conn.login = KT_FtpLoginData(ku(config.user), ku(config.password), KT_String());
    conn.opts.ftp().set_tmout_cmd_resp(10);
    conn.opts.ftp().set_tmout_welcome(5);
    conn.opts.set_ngrells(2);
    conn.opts.set_ngrells_rsrv(0);
    KT_FileManFtp dst_man;
    dst_man.set_params(conn);

    queue_ = std::make_unique<KT_FileTransQueue>();
    KT_FileReqTransParamsCp params;
    params.set_dtrans(true);
    const fs::path result = scratch_.at("fxp.txt");
    params.set_id_ret(KT_File::from_native(result.string()));
    auto* req = new KT_FileReqTransCp(
        this->man_.get(), &dst_man,
        KT_TransFileSet(path_of(this->dir_ + "/fxp"), KTTL::KT_ListVal<KT_String>()),
        KT_TransFileSet(path_of(fs::path("/copy")), KTTL::KT_ListVal<KT_String>()), params);
    (void)this->notes();
    ASSERT_EQ(run_queued(req), KT_REQ_STAT_READY) << dst_peer->log();
    EXPECT_EQ(tree_of(home + "/copy"), tree_of(this->dir_ + "/fxp"));
    EXPECT_EQ(slurp(result), "1.0\r\n1\r\nReady\r\n");
    const std::vector<std::string> said = this->statuses();
    EXPECT_EQ(std::count(said.begin(), said.end(), "FXP: get"), 3)
        << ::testing::PrintToString(said);
    for (const std::string& text : said) EXPECT_NE(text.rfind("GET ", 0), 0u) << text;
    EXPECT_EQ(leftovers_after_wait(scratch_.at("requests")), 0u);
    queue_.reset();
    peers::remove_tree(home);
}

// A comparison of a local folder with a folder on vsftpd reads the server's files through the
// FTP worker's comparison and changes nothing on either side.
TEST_F(TransFtp, ACompareWithTheServerRecordsEachFile) {
    const fs::path local = scratch_.at("local");
    this->remote_dir("cmp");
    for (const auto& [name, there, here] :
         {std::tuple<const char*, const char*, const char*>{"same.txt", "equal", "equal"},
          {"differ.txt", "abcde", "abcdX"},
          {"only_here.txt", nullptr, "h"},
          {"only_there.txt", "t", nullptr}}) {
        if (there) this->remote_file(std::string("cmp/") + name, there);
        if (here) std::ofstream(local / name, std::ios::binary) << here;
    }
    const fs::path remote = this->dir_ + "/cmp";
    const auto before_remote = tree_of(remote);
    const auto before_local = tree_of(local);
    queue_ = std::make_unique<KT_FileTransQueue>();
    queue_->set_keep_finished(true);
    KT_FileReqTransParamsCp params;
    params.set_cmp_method(1 | 4);  // lengths, then contents
    params.set_forced_exec(KT_FEXEC_ON);
    auto* req = new KT_FileReqTransCp(
        &local_man_, this->man_.get(),
        KT_TransFileSet(path_of(local), KTTL::KT_ListVal<KT_String>()),
        KT_TransFileSet(path_of(remote), KTTL::KT_ListVal<KT_String>()), params);
    req->log().set_fileop(KT_FILEOP_COMPARE);
    (void)this->notes();
    ASSERT_EQ(run_queued(req), KT_REQ_STAT_READY);
    auto outcome = [&](const char* name) {
        KT_TransLogFileGrpFopCp rec;
        if (!req->log().record(KT_PathDefDir(path_of(local / name), false), rec)) return -1;
        return int{rec.cmp};
    };
    EXPECT_EQ(outcome("same.txt"), KT_CP_CMP_MATCH);
    EXPECT_EQ(outcome("differ.txt"), KT_CP_CMP_DIFFER);
    EXPECT_EQ(outcome("only_here.txt"), KT_CP_CMP_NO_DST);
    EXPECT_EQ(outcome("only_there.txt"), KT_CP_CMP_NO_SRC);
    const std::vector<std::string> said = this->statuses();
    // The server's files were read, none written.
    const auto starts = [&said](const char* word) {
        return std::count_if(said.begin(), said.end(),
                             [word](const std::string& s) { return s.rfind(word, 0) == 0; });
    };
    EXPECT_EQ(starts("COMPARE "), 2) << ::testing::PrintToString(said);
    EXPECT_EQ(starts("PUT "), 0) << ::testing::PrintToString(said);
    EXPECT_EQ(tree_of(remote), before_remote);
    EXPECT_EQ(tree_of(local), before_local);
}

// An edit of a file on vsftpd: fetched into a local folder, the request waits paused, and after
// the user's confirmation only the changed file goes back to the server. Fetched into the
// program's temporary folder (as the program does), the fetched files are then removed by a child
// delete request that the edit's journal records; anywhere else they stay.
TEST_F(TransFtp, AnEditedFileGoesBackToTheServerAfterConfirmation) {
    const fs::path temp =
        fs::path(KT_File::native(KT_TmpFileMan::singleton().str_path_log())) / "temp";
    ASSERT_TRUE(fs::is_directory(temp));
    for (const bool in_temp : {false, true}) {
        SCOPED_TRACE(in_temp ? "temporary folder" : "user folder");
        const fs::path local = in_temp ? temp : scratch_.at("local");
        // The names are taken in the temporary folder first, as the program does.
        for (const char16_t* name : {u"edited.txt", u"kept.txt"}) {
            KT_PathDef taken;
            ASSERT_TRUE(!in_temp ||
                        KT_TmpFileMan::singleton().new_file(KT_PATH_TEMP, taken, KT_String(name)));
        }
        const std::string ed = in_temp ? "ed1" : "ed0";
        this->remote_dir(ed);
        this->remote_file(ed + "/edited.txt", "original text");
        this->remote_file(ed + "/kept.txt", "kept");
        const fs::path remote = this->dir_ + "/" + ed;
        queue_ = std::make_unique<KT_FileTransQueue>();
        queue_->set_keep_finished(true);
        KTTL::KT_ListVal<KT_String> names;
        ASSERT_TRUE(names.append(KT_String(u"edited.txt")));
        ASSERT_TRUE(names.append(KT_String(u"kept.txt")));
        KT_FileReqTransParamsCp params;
        params.set_forced_exec(KT_FEXEC_ON);
        auto* req = new KT_FileReqTransCp(
            this->man_.get(), &local_man_, KT_TransFileSet(path_of(remote), names),
            KT_TransFileSet(path_of(local), KTTL::KT_ListVal<KT_String>()), params);
        req->log().set_fileop(KT_FILEOP_EDIT);
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        ASSERT_TRUE(queue_->add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
        bool paused = false;
        for (int i = 0; i < 1000 && !paused; ++i) {
            paused = req->paused();
            if (!paused) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(paused);
        EXPECT_EQ(slurp(local / "edited.txt"), "original text");
        std::ofstream(local / "edited.txt", std::ios::binary | std::ios::trunc) << "edited locally";
        (void)this->notes();
        req->set_paused(false);
        obs.wait();
        ASSERT_EQ(obs.status(), KT_REQ_STAT_READY);
        EXPECT_EQ(slurp(remote / "edited.txt"), "edited locally");
        EXPECT_EQ(slurp(remote / "kept.txt"), "kept");
        const std::vector<std::string> said = this->statuses();
        EXPECT_EQ(std::count_if(said.begin(), said.end(),
                                [](const std::string& s) { return s.rfind("PUT ", 0) == 0; }),
                  1)
            << ::testing::PrintToString(said);
        EXPECT_EQ(fs::exists(local / "edited.txt"), !in_temp);
        EXPECT_EQ(fs::exists(local / "kept.txt"), !in_temp);
        const auto fops = req->log().fop_states(8);
        ASSERT_EQ(fops.size(), in_temp ? 1u : 0u);
        if (in_temp) {
            EXPECT_EQ(fops[0].state, KT_FOP_DONE);
            EXPECT_TRUE(fops[0].path == KT_PathDefDir(path_of(temp), true));
        }
        queue_.reset();
    }
}

}  // namespace grell_trans_remote_test

// The FTP data source as a file manager against vsftpd (started once for the suite by the peers
// rig): its workers list, make, rename, delete and change the permissions of entries through
// requests, and download and upload files through sub-journals.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/kt_file_list_store.h"
#include "core/kt_msg.h"
#include "core/kt_trans_log_cp.h"
#include "engine/kt_file_man_ftp.h"
#include "ftp_data_peers.h"
#include "local_servers.h"
#include "null_trans_ops.h"
#include "remote_man_fixture.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_req_trans_ops.h"
#include "sftp_client.h"
#include "vsftpd_peer.h"

namespace grell_ftp_test {

using namespace engine_fixture;
using sftptest::random_bytes;
using sftptest::read_file;
using sftptest::sha256;

class GrellFtp : public RemoteManTest<KT_FileManFtp> {
protected:
    static void TearDownTestSuite() { peers::VsftpdPeers::release(); }

    void SetUp() override {
        std::string why;
        peer_ = peers::VsftpdPeers::get().plain(why);
        if (!peer_) {
            if (peers::in_ci()) FAIL() << "vsftpd did not start: " << why;
            GTEST_SKIP() << "vsftpd did not start: " << why;
        }
        make_dir(setup().work, setup().uid, setup().gid);
        man_ = std::make_unique<KT_FileManFtp>();
        man_->set_params(conn(true));
    }

    static const peers::VsftpdSetup& setup() { return peers::VsftpdPeers::get().setup(); }
    KT_FileManFtpConn conn(bool use_cwd) const {
        KT_FileManFtpConn c;
        c.server = ku("127.0.0.1:" + std::to_string(peer_->port()));
        c.login = KT_FtpLoginData(ku(setup().user), ku(setup().password), KT_String());
        c.opts.ftp().set_tmout_cmd_resp(10);
        c.opts.ftp().set_tmout_welcome(5);
        c.opts.ftp().set_use_cwd(use_cwd);
        c.opts.set_ngrells(1);
        c.opts.set_ngrells_rsrv(0);
        return c;
    }
    static std::size_t count_prefix(const std::vector<std::string>& texts, const std::string& p) {
        return static_cast<std::size_t>(std::count_if(
            texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(p, 0) == 0; }));
    }

    peers::Peer* peer_ = nullptr;
};

TEST_F(GrellFtp, RawListingWritesTheServersLines) {
    expect_raw_listing();
}

// The same operations with and without commands on names in the working directory.
TEST_F(GrellFtp, ListsMakesRenamesAndDeletes) {
    for (const bool use_cwd : {true, false}) {
        SCOPED_TRACE(use_cwd ? "USE_CWD" : "full paths");
        man_->set_params(conn(use_cwd));
        std::filesystem::remove_all(dir_ + "/sub");
        remote_file("a.txt", "alpha");
        remote_dir("sub");
        auto entries = scan(dir_);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_FALSE(entries.at("a.txt").is_dir());
        EXPECT_EQ(entries.at("a.txt").size(), 5);
        EXPECT_TRUE(entries.at("sub").is_dir());

        EXPECT_EQ(run(new KT_FileReqMkdir(eh_, path_of(dir_ + "/made"))), KT_REQ_STAT_READY);
        EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/made"));

        ParentReq parent(eh_);
        EXPECT_EQ(run(new KT_FileReqRen(parent, KT_PathDefDir(path_of(dir_ + "/a.txt"), false),
                                        KT_PathDefDir(path_of(dir_ + "/b.txt"), false), false)),
                  KT_REQ_STAT_READY);
        EXPECT_EQ(read_file(dir_ + "/b.txt"), "alpha");
        EXPECT_EQ(
            run(new KT_FileReqRm(parent, KT_PathDefDir(path_of(dir_ + "/b.txt"), false), false)),
            KT_REQ_STAT_READY);
        EXPECT_EQ(
            run(new KT_FileReqRm(parent, KT_PathDefDir(path_of(dir_ + "/made"), true), false)),
            KT_REQ_STAT_READY);
        EXPECT_FALSE(std::filesystem::exists(dir_ + "/b.txt"));
        EXPECT_FALSE(std::filesystem::exists(dir_ + "/made"));
        const std::vector<std::string> sent = statuses();
        if (use_cwd) {
            // Commands name the entry; the folder was changed into once (the listing's CWD).
            EXPECT_TRUE(contains(sent, "MKDIR made"));
            EXPECT_TRUE(contains(sent, "RENAME a.txt -> b.txt"));
            EXPECT_TRUE(contains(sent, "DEL b.txt"));
            EXPECT_EQ(count_prefix(sent, "CWD "), 1u);
        } else {
            EXPECT_TRUE(contains(sent, "MKDIR " + dir_ + "/made"));
            EXPECT_TRUE(contains(sent, "DEL " + dir_ + "/b.txt"));
        }
        entries = scan(dir_);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_TRUE(entries.count("sub"));
    }
}

TEST_F(GrellFtp, RenameWithOverwriteFailsWhenTheTargetCannotBeDeleted) {
    remote_file("from.txt", "new");
    ParentReq parent(eh_);
    EXPECT_EQ(run(new KT_FileReqRen(parent, KT_PathDefDir(path_of(dir_ + "/from.txt"), false),
                                    KT_PathDefDir(path_of(dir_ + "/missing.txt"), false), true)),
              KT_REQ_STAT_ERROR);
    EXPECT_EQ(read_file(dir_ + "/from.txt"), "new");
    EXPECT_EQ(count_prefix(statuses(), "RENAME"), 0u);
}

TEST_F(GrellFtp, PermissionChangesGoThroughSiteChmod) {
    const std::string path = remote_file("p.txt", "x");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    const auto entries = scan(dir_);
    const KT_FileDataExt& entry = entries.at("p.txt");
    EXPECT_EQ(KT_FileData::mode_bits(entry.accf()), 0644u);
    (void)statuses();
    EXPECT_EQ(run(new KT_FileReqChmod(&entry, eh_, path_of(path), 0600, 0077)), KT_REQ_STAT_READY);
    EXPECT_EQ(mode_of(path), 0600u);
    Notes n = notes();
    EXPECT_TRUE(contains(n.statuses, "CHMOD p.txt"));
    EXPECT_EQ(n.perms, std::vector<std::string>{"-rw-------"});
    // A mask that changes nothing sends nothing and succeeds.
    EXPECT_EQ(run(new KT_FileReqChmod(&entry, eh_, path_of(path), 0644, 0777)), KT_REQ_STAT_READY);
    n = notes();
    EXPECT_TRUE(n.perms.empty());
    EXPECT_EQ(mode_of(path), 0600u);
}

TEST_F(GrellFtp, AFailedCommandEndsWithTheServersReply) {
    EXPECT_EQ(run(new KT_FileReqMkdir(eh_, path_of(dir_ + "/no/such/parent"))), KT_REQ_STAT_ERROR);
    const std::vector<KT_String> texts = eh_.texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(u8(texts.back()).find("FTP: "), std::string::npos) << u8(texts.back());
}

// A request the user stopped failed nothing: its worker's line says Ready again, not Error.
TEST_F(GrellFtp, AStoppedRequestLeavesItsWorkerReady) {
    peers::LocalServer silent([](int fd) { (void)peers::read_n(fd, 1, 60000); });
    ASSERT_TRUE(silent.ok());
    KT_FileManFtpConn c = conn(true);
    c.server = ku("127.0.0.1:" + std::to_string(silent.port()));
    c.opts.ftp().set_tmout_welcome(60);
    man_->set_params(c);
    KT_FileListStore store;
    std::vector<std::string> sent;
    EXPECT_EQ(run_stopped(new KT_FileReqScan(eh_, path_of(dir_), &store, false, true), sent),
              KT_REQ_STAT_CANCELLED);
    EXPECT_FALSE(contains(sent, "Error")) << ::testing::PrintToString(sent);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "Ready") << ::testing::PrintToString(sent);
}

TEST_F(GrellFtp, DownloadAndUploadAreByteExact) {
    round_trip(random_bytes((2 << 20) + 999, 11));
}

// ASCII copies: CR LF on the wire, this system's LF in the files here. vsftpd as configured by
// default sends and stores the bytes as they are, so what it holds shows the conversion of each
// direction (a lone CR stays); vsftpd with its ASCII conversion on and pyftpdlib convert their
// side too, so text goes there and back unchanged.
TEST_F(GrellFtp, AsciiCopiesConvertLineEnds) {
    peers::VsftpdOptions ascii;
    ascii.extra = "ascii_upload_enable=YES\nascii_download_enable=YES\n";
    PEER_START(vsftpd_ascii, peers::vsftpd_spec(setup(), ascii));
    peers::PyftpdConfig py;
    py.home = "/";  // the server paths of the tests are the paths on disk
    py.user = setup().user;
    py.password = setup().password;
    PEER_START(pyftpd, peers::pyftpd_spec(py));
    const std::string local_dir = peers::temp_dir("grell-ascii");
    ParentReq parent(eh_);
    auto copy = [&](bool get, const std::string& remote_path, const std::string& local) {
        auto log = KT_TransLogCp::local(ku(local), KT_FileDataExt());
        if (!log) return KT_REQ_STAT_ERROR;
        log->set_mode_flags(false, KT_TRANS_ASCII, false, KT_TRANS_ASCII);
        const KT_REQ_STAT st =
            get ? run(new KT_FileReqCopy(remote(local), parent, log.get(), remote(remote_path),
                                         nullptr, KT_FileReqCopy::kSrc, 0, 0, 0))
                : run(new KT_FileReqCopy(remote(remote_path), parent, log.get(), remote(local),
                                         nullptr, KT_FileReqCopy::kDst, 0, 0, 0));
        log->close_data();
        return st;
    };
    struct Server {
        const char* name;
        peers::Peer* peer;
        bool converts;
    };
    for (const Server& srv : {Server{"vsftpd", peer_, false},
                              Server{"vsftpd ascii", vsftpd_ascii.get(), true},
                              Server{"pyftpdlib", pyftpd.get(), true}}) {
        SCOPED_TRACE(srv.name);
        KT_FileManFtpConn c = conn(true);
        c.server = ku("127.0.0.1:" + std::to_string(srv.peer->port()));
        man_ = std::make_unique<KT_FileManFtp>();
        man_->set_params(c);
        const std::string local = local_dir + "/text.txt";
        const std::string down = remote_file(
            "down.txt", srv.converts ? "one\ntwo\n\nthree" : "one\r\ntwo\r\nlone\rcr\r\n");
        ASSERT_EQ(copy(true, down, local), KT_REQ_STAT_READY)
            << (eh_.texts().empty() ? std::string() : u8(eh_.texts().back()));
        EXPECT_EQ(read_file(local), srv.converts ? "one\ntwo\n\nthree" : "one\ntwo\nlone\rcr\n");
        std::ofstream(local, std::ios::binary | std::ios::trunc) << "a\nb\r\nc\n";
        const std::string up = dir_ + "/up.txt";
        ASSERT_EQ(copy(false, up, local), KT_REQ_STAT_READY);
        EXPECT_EQ(read_file(up), srv.converts ? "a\nb\nc\n" : "a\r\nb\r\nc\r\n");
        std::filesystem::remove(up);
    }
    peers::remove_tree(local_dir);
}

// A link is a folder when the server changes into it; the listed entry follows.
TEST_F(GrellFtp, LinksResolveToFoldersOrFiles) {
    remote_dir("sub");
    remote_file("a.txt", "alpha");
    std::filesystem::create_symlink(dir_ + "/sub", dir_ + "/to-dir");
    std::filesystem::create_symlink(dir_ + "/a.txt", dir_ + "/to-file");
    struct Case {
        const char* name;
        bool dir;
    };
    for (const Case& c : {Case{"to-dir", true}, Case{"to-file", false}}) {
        SCOPED_TRACE(c.name);
        const std::string target = std::filesystem::read_symlink(dir_ + "/" + c.name).string();
        KT_FileDataExt entry =
            this->entry(c.name, target, c.dir ? KT_FD_LNK : KT_FD_LNK | KT_FD_DIR);
        (void)notes();
        EXPECT_EQ(run(new KT_FileReqResLnk(eh_, path_of(dir_ + "/" + c.name), ku(target), &entry)),
                  KT_REQ_STAT_READY);
        EXPECT_EQ(entry.is_dir(), c.dir);
        const Notes n = notes();
        ASSERT_EQ(n.links.size(), 1u);
        EXPECT_EQ(n.links[0].first, target);
        EXPECT_EQ(n.links[0].second, c.dir);
        // A refused CWD of a file link is no error of the request.
        EXPECT_TRUE(eh_.texts().empty());
    }
}

TEST_F(GrellFtp, TheCurrentFolderIsReportedAfterAChangeInto) {
    EXPECT_EQ(run(new KT_FileReqPwd(eh_, nullptr, ku(dir_))), KT_REQ_STAT_READY);
    Notes n = notes();
    ASSERT_EQ(n.pwds.size(), 1u);
    EXPECT_EQ(n.pwds[0], dir_);
    EXPECT_TRUE(contains(n.statuses, "CWD " + dir_ + "/"));
    // A folder that does not exist is tolerated on a live connection: the server's folder stays.
    EXPECT_EQ(run(new KT_FileReqPwd(eh_, nullptr, ku(dir_ + "/missing"))), KT_REQ_STAT_READY);
    n = notes();
    ASSERT_EQ(n.pwds.size(), 1u);
    EXPECT_EQ(n.pwds[0], dir_);
}

// The transfer request over a server-to-server copy: it names the source and destination
// managers, which is all the copy steps ask of it.
class FxpParent : public KT_FileReq, public NullTransOps {
public:
    FxpParent(KT_ErrHandler& eh, KT_FileReqQueue* src, KT_FileReqQueue* dst)
        : KT_FileReq(eh), src_(src), dst_(dst) {}
    ~FxpParent() override { set_term_status(); }
    const char16_t* op_word() override { return u"Copy"; }
    KT_REQ_TYPE type() const override { return KT_REQ_TYPE_TRANS_CP; }
    KT_FileReqTransOps* trans_ops() override { return this; }

    bool is_child() const override { return false; }
    bool is_hist() const override { return false; }
    bool set_hist(bool) override { return true; }
    KT_FileReqQueue* man_src() const override { return src_; }
    KT_FileReqQueue* man_dst() const override { return dst_; }

private:
    KT_FileReqQueue* src_;
    KT_FileReqQueue* dst_;
};

// A copy from vsftpd to pyftpdlib without the data passing through here: the source worker opens
// the passive port and is held, the destination worker has the server connect to it and the held
// worker send RETR, then frees it.
TEST_F(GrellFtp, ServerToServerCopyFromVsftpdToPyftpdlib) {
    const std::string home = peers::temp_dir("grell-fxp");
    peers::PyftpdConfig config;
    config.home = home;
    PEER_START(dst_peer, peers::pyftpd_spec(config));
    const std::string content = random_bytes((1 << 20) + 77, 23);
    const std::string src = remote_file("fxp.bin", content);

    KT_FileManFtp dst_man;
    KT_FileManFtpConn c = conn(true);
    c.server = ku("127.0.0.1:" + std::to_string(dst_peer->port()));
    c.login = KT_FtpLoginData(ku(config.user), ku(config.password), KT_String());
    dst_man.set_params(c);

    FxpParent parent(eh_, man_.get(), &dst_man);
    const KT_PathMan unix_paths;
    KT_PathDef dst_path;
    ASSERT_TRUE(unix_paths.split_path(KT_String(u"/fxp-copy.bin"), dst_path));
    auto log = KT_TransLogCp::local(ku(home + "/unused"), KT_FileDataExt());
    ASSERT_TRUE(log);
    EXPECT_EQ(run(new KT_FileReqCopy({unix_paths, dst_path}, parent, log.get(), remote(src),
                                     nullptr, KT_FileReqCopy::kSrc, 0, 1, 0)),
              KT_REQ_STAT_READY);
    const KT_TransLogCp::Addr direct = log->addr();
    EXPECT_NE(direct.conn, 0u);
    EXPECT_NE(direct.port, 0u);

    KT_FileReqObs obs;
    std::uint32_t id = 0;
    ASSERT_TRUE(dst_man.add(new KT_FileReqCopy({unix_paths, dst_path}, parent, log.get(),
                                               remote(src), nullptr, KT_FileReqCopy::kDst, 0, 1, 0),
                            nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
    obs.wait();
    EXPECT_EQ(obs.status(), KT_REQ_STAT_READY) << dst_peer->log();
    EXPECT_EQ(sha256(read_file(home + "/fxp-copy.bin")), sha256(content));

    // The source worker is free again: the next request on its manager runs.
    EXPECT_EQ(run(new KT_FileReqMkdir(eh_, path_of(dir_ + "/after"))), KT_REQ_STAT_READY);
    const Notes n = notes();
    EXPECT_TRUE(contains(n.statuses, "FXP: init"));
    EXPECT_TRUE(contains(n.statuses, "FXP: get"));
    EXPECT_TRUE(contains(n.statuses, "Busy"));
    peers::remove_tree(home);
}

// A comparison on the destination side reads the remote file against the local data and records
// the verdict in the sub-journal.
TEST_F(GrellFtp, ACompareStepRecordsWhetherTheDataAreEqual) {
    const std::string local_dir = peers::temp_dir("grell-ftp");
    const std::string local = local_dir + "/data.bin";
    std::ofstream(local, std::ios::binary) << "same text here";
    remote_file("same.bin", "same text here");
    remote_file("other.bin", "same text HERE");
    ParentReq parent(eh_);
    struct Case {
        const char* name;
        bool equal;
    };
    for (const Case& c : {Case{"same.bin", true}, Case{"other.bin", false}}) {
        SCOPED_TRACE(c.name);
        auto log = KT_TransLogCp::local(ku(local), KT_FileDataExt());
        ASSERT_TRUE(log);
        EXPECT_EQ(
            run(new KT_FileReqCopy(remote(dir_ + "/" + c.name), parent, log.get(), remote(local),
                                   nullptr, KT_FileReqCopy::kDst, 0, 0, KT_CMP_EXACT)),
            KT_REQ_STAT_READY);
        EXPECT_EQ((log->trans_flags() & KT_TransLogCp::kCmpEqual) != 0, c.equal);
        EXPECT_EQ(log->cmp_report().empty(), c.equal);
        EXPECT_TRUE(contains(statuses(), "COMPARE " + local));
        // Nothing was written.
        EXPECT_EQ(read_file(dir_ + "/" + c.name), c.equal ? "same text here" : "same text HERE");
    }
    peers::remove_tree(local_dir);
}

// An upload that wrote before goes on behind what the server holds; a first one starts over.
TEST_F(GrellFtp, UploadsResumeOnlyAfterAnEarlierAttempt) {
    KT_FileManFtpConn c = conn(true);
    c.opts.set_can_resume_put(true);
    c.opts.ftp().set_use_append(true);
    man_->set_params(c);
    const std::string content = random_bytes((1 << 20) + 555, 31);
    resumed_upload(content, 300000, true);
    resumed_upload(content, 300000, false);
}

// An upload this copy began goes on behind what the server holds also with "Resume uploads" off
// (the default): the file there is its own work. A server file longer than the data is no part
// of them and is written again from the start.
TEST_F(GrellFtp, ItsOwnUploadResumesWithoutTheOptionUnlessTheServerHoldsMore) {
    KT_FileManFtpConn c = conn(true);
    c.opts.set_can_resume_put(false);
    man_->set_params(c);
    const std::string content = random_bytes((1 << 20) + 555, 32);
    resumed_upload(content, 300000, true);
    resumed_upload(content, 300000, false);
    resumed_upload(content, 300000, true, true);
}

}  // namespace grell_ftp_test

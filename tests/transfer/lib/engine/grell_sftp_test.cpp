// The SFTP data source as a file manager against OpenSSH's sshd (started once for the suite): its
// workers list, make, rename, delete and change the permissions of entries through requests, and
// download and upload files through sub-journals.
#include <fcntl.h>
#include <sys/stat.h>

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
#include "engine/kt_file_man_sftp.h"
#include "login_questions.h"
#include "remote_man_fixture.h"
#include "requests/kt_file_req_ops.h"
#include "sftp_client.h"
#include "sshd_peer.h"

namespace grell_sftp_test {

using namespace engine_fixture;
using sftptest::random_bytes;
using sftptest::read_file;
using sftptest::sha256;

// 2100-01-01 00:00 UTC: beyond the signed 32-bit range, within the protocol's unsigned one.
constexpr std::int64_t kY2100 = 4102444800;

// The fixture keeps one sshd for the whole suite in static members and gives each test its own
// manager with a single worker. Tests send requests through that manager and check the result
// twice: by the request's final status and notes, and by looking at the server's folder directly
// on disk, which works because the server runs on this machine.
class GrellSftp : public RemoteManTest<KT_FileManSftp> {
protected:
    static void SetUpTestSuite() { start_sshd(setup_, peer_, why_); }
    static void TearDownTestSuite() { stop_sshd(setup_, peer_); }
    void SetUp() override {
        // A null peer_ means that there is no server to talk to, and why_ is printed as the
        // reason. In CI this fails, so the suite cannot drop out unnoticed; elsewhere the test is
        // skipped. Either macro returns from SetUp at once, and GoogleTest then leaves out the
        // test body, so nothing below runs without a peer.
        if (!peer_) {
            if (peers::in_ci()) FAIL() << why_;
            GTEST_SKIP() << why_;
        }
        make_dir(setup_->work, setup_->uid, setup_->gid);
        // A new manager per test keeps parameters set by one test, such as an unreachable server
        // or a path prefix, from reaching the next. Only the server and its account are shared.
        man_ = std::make_unique<KT_FileManSftp>();
        man_->user().set_trusted();
        man_->set_params(conn());
    }

    // Answers a fresh value on each call. A test that needs other options changes its own copy and
    // hands that to set_params before its first request. The port is read from the running peer,
    // so peer_ must not be null here.
    KT_FileManSftpConn conn() const {
        KT_FileManSftpConn c;
        c.server = ku("127.0.0.1:" + std::to_string(peer_->port()));
        c.login = KT_SshLoginData(ku(setup_->user), ku(setup_->password));
        c.opts.set_ngrells(1);
        c.opts.set_ngrells_rsrv(0);
        return c;
    }

    // These are static because SetUpTestSuite runs before any fixture object exists, and the one
    // server has to outlast the objects made for the single tests.
    static peers::SshdSetup* setup_;
    static peers::Peer* peer_;
    static std::string why_;
};

peers::SshdSetup* GrellSftp::setup_ = nullptr;
peers::Peer* GrellSftp::peer_ = nullptr;
std::string GrellSftp::why_;

// The question after sshd refused the stored password says so in the server's words (the methods
// that may go on, as OpenSSH's client names them) and offers no password: the refused one is not
// handed back to be confirmed again. The answer logs in.
TEST_F(GrellSftp, ARefusedLoginIsAskedForWithTheServersWordsAndNoPassword) {
    // The correct password goes to the object that answers the question, while the connection
    // below holds a wrong one. It has to stay in scope until the wait has returned, since the
    // login asks while the request runs.
    login_questions::Interactive ui(setup_->password);
    KT_FileManSftp man;
    man.user().set_trusted();
    KT_FileManSftpConn c = conn();
    // Only the password is wrong; the account name stays valid. The login can therefore succeed
    // with nothing but a new password, and the one question counted below is enough.
    c.login = KT_SshLoginData(ku(setup_->user), u"wrong-password");
    man.set_params(c);
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    ASSERT_TRUE(man.add(new KT_FileReqUMan(eh_, 0, KT_MANAGE_CONNECT, KT_String()), nullptr, &obs,
                        KT_REQ_STAT_QUEUED, &id));
    obs.wait();
    EXPECT_EQ(obs.status(), KT_REQ_STAT_READY);
    EXPECT_EQ(login_questions::g_questions.load(), 1);
    EXPECT_EQ(login_questions::g_asked_text,
              "The server refused the login: Permission denied (publickey,password).");
    EXPECT_EQ(login_questions::g_offered_pass, "");
}

TEST_F(GrellSftp, RawListingWritesTheServersLines) {
    expect_raw_listing();
}

TEST_F(GrellSftp, ListsMakesRenamesAndDeletes) {
    remote_file("a.txt", "alpha");
    remote_dir("sub");
    auto entries = scan(dir_);
    // Exactly two entries also means that the names "." and "..", which an SFTP server sends along
    // with a folder's contents, have been left out.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FALSE(entries.at("a.txt").is_dir());
    EXPECT_EQ(entries.at("a.txt").size(), 5);
    EXPECT_TRUE(entries.at("sub").is_dir());

    EXPECT_EQ(run(new KT_FileReqMkdir(eh_, path_of(dir_ + "/made"))), KT_REQ_STAT_READY);
    // Looking at the disk rather than listing again keeps this check independent of the client
    // code under test.
    EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/made"));
    EXPECT_TRUE(contains(statuses(), "MKDIR " + dir_ + "/made"));

    // The rename and both deletes refer to this one parent, so it is declared ahead of them and
    // lives to the end of the test.
    ParentReq parent(eh_);
    EXPECT_EQ(run(new KT_FileReqRen(parent, KT_PathDefDir(path_of(dir_ + "/a.txt"), false),
                                    KT_PathDefDir(path_of(dir_ + "/b.txt"), false), false)),
              KT_REQ_STAT_READY);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/a.txt"));
    EXPECT_EQ(read_file(dir_ + "/b.txt"), "alpha");

    EXPECT_EQ(run(new KT_FileReqRm(parent, KT_PathDefDir(path_of(dir_ + "/b.txt"), false), false)),
              KT_REQ_STAT_READY);
    // The second argument of KT_PathDefDir tells a folder from a file, and SFTP has separate
    // operations for removing the two. The folder is still empty here, which a plain folder
    // removal requires.
    EXPECT_EQ(run(new KT_FileReqRm(parent, KT_PathDefDir(path_of(dir_ + "/sub"), true), false)),
              KT_REQ_STAT_READY);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/b.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/sub"));
    entries = scan(dir_);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries.count("made"));
}

TEST_F(GrellSftp, RenameOverAnExistingTargetReplacesIt) {
    remote_file("from.txt", "new");
    remote_file("to.txt", "old");
    ParentReq parent(eh_);
    // The last argument asks for overwriting. OpenSSH's server refuses a plain SFTP rename onto an
    // existing name, so the old target has to make way first; the next test shows what happens
    // when that step fails.
    EXPECT_EQ(run(new KT_FileReqRen(parent, KT_PathDefDir(path_of(dir_ + "/from.txt"), false),
                                    KT_PathDefDir(path_of(dir_ + "/to.txt"), false), true)),
              KT_REQ_STAT_READY);
    EXPECT_EQ(read_file(dir_ + "/to.txt"), "new");
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/from.txt"));
}

TEST_F(GrellSftp, RenameWithOverwriteFailsWhenTheTargetCannotBeDeleted) {
    remote_file("from.txt", "new");
    ParentReq parent(eh_);
    // The target does not exist, so the delete that comes before an overwriting rename has nothing
    // to remove and fails. That failure ends the whole request, although a rename alone would have
    // worked.
    auto* ren = new KT_FileReqRen(parent, KT_PathDefDir(path_of(dir_ + "/from.txt"), false),
                                  KT_PathDefDir(path_of(dir_ + "/missing.txt"), false), true);
    EXPECT_EQ(run(ren), KT_REQ_STAT_ERROR);
    // The rename was not attempted.
    EXPECT_EQ(read_file(dir_ + "/from.txt"), "new");
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/missing.txt"));
    // rfind with position 0 answers 0 only for a line that begins with the word. This also catches
    // a rename that was tried and refused, which the file checks above could not tell from one
    // never sent.
    for (const std::string& s : statuses()) EXPECT_NE(s.rfind("RENAME", 0), 0u) << s;
}

TEST_F(GrellSftp, PermissionChangesKeepSetIdAndStickyBits) {
    // The modes follow after = (before & ~mask) | (bits & mask). For "suid", 04755 without 0777
    // leaves 04000, and adding 0750 gives 04750. "clear-suid" has only 04000 in its mask, so 0755
    // stays. For "unchanged" the result equals the old mode, so no new permission text is
    // expected.
    struct Case {
        const char* name;
        bool dir;
        std::uint32_t before;
        std::uint32_t bits, mask;
        std::uint32_t after;
        const char* text;  // the result text, empty when nothing is sent
    };
    // In the texts a special bit takes the place of an execute letter: lower case when execute is
    // set too, upper case when it is not. So 02700 shows "S" for the group, while 01755 ends in
    // "t".
    const Case cases[] = {
        {"suid", false, 04755, 0750, 0777, 04750, "-rwsr-x---"},
        {"sgid", false, 02755, 0700, 0777, 02700, "-rwx--S---"},
        {"sticky", true, 01777, 0755, 0777, 01755, "drwxr-xr-t"},
        {"clear-suid", false, 04755, 0, 04000, 0755, "-rwxr-xr-x"},
        {"unchanged", false, 04755, 0755, 0777, 04755, ""},
    };
    // All entries are made first so that one listing serves every case. The explicit chmod makes
    // the starting mode independent of the umask.
    for (const Case& c : cases) {
        const std::string path = c.dir ? remote_dir(c.name) : remote_file(c.name, "x");
        ASSERT_EQ(::chmod(path.c_str(), c.before), 0);
    }
    // The requests below get pointers to entries inside this map, so it has to outlive the loop.
    const auto entries = scan(dir_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_ + "/" + c.name;
        const KT_FileDataExt& entry = entries.at(c.name);
        // The listing shows the special bits.
        EXPECT_EQ(KT_FileData::mode_bits(entry.accf()), c.before);
        (void)statuses();
        EXPECT_EQ(run(new KT_FileReqChmod(&entry, eh_, path_of(path), c.bits, c.mask)),
                  KT_REQ_STAT_READY);
        EXPECT_EQ(mode_of(path), c.after);
        const Notes n = notes();
        const std::vector<std::string>& perms = n.perms;
        // The CHMOD line is expected for "unchanged" too; what is missing in that case is the note
        // with the new permission text.
        EXPECT_TRUE(contains(n.statuses, "CHMOD " + path));
        if (*c.text) {
            EXPECT_EQ(perms, std::vector<std::string>{c.text});
        } else {
            EXPECT_TRUE(perms.empty());
        }
    }
}

TEST_F(GrellSftp, ListingTimesAfter2038StayInTheFuture) {
    const std::string path = remote_file("late", "x");
    // The pair sets access and modification time alike. Read as a signed 32-bit number, 4102444800
    // would turn into -192522496, a date in 1963.
    const timespec times[2] = {{kY2100, 0}, {kY2100, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const auto entries = scan(dir_);
    ASSERT_TRUE(entries.at("late").valid_time());
    EXPECT_EQ(entries.at("late").time().impl(), kY2100);
}

TEST_F(GrellSftp, TheRootOfAPrefixedSourceIsListedWithoutTheServer) {
    KT_FileManSftpConn c = conn();
    c.opts.man_path().set_dir_pre(KT_String(u"site"));
    c.server = KT_String(u"127.0.0.1:1");  // nothing listens: the server must not be asked
    man_->set_params(c);
    KT_PathDef root;
    // The root is built from the same path settings as the connection, so that its prefix matches
    // the one the manager was given.
    ASSERT_TRUE(root.set_dir_pre(c.opts.man_path()));
    KT_FileListStore store;
    EXPECT_EQ(run(new KT_FileReqScan(eh_, root, &store, false, true)), KT_REQ_STAT_READY);
    ASSERT_EQ(store.nodes().size(), 1u);
    EXPECT_EQ(store.nodes()[0]->data().name(), KT_String(u"/"));
    EXPECT_TRUE(store.nodes()[0]->data().is_dir());
}

TEST_F(GrellSftp, DownloadAndUploadAreByteExact) {
    // The size is 3145728 + 4321 = 3150049 bytes, an odd number, so the transfer cannot end on an
    // even block boundary and has to handle a short last block.
    round_trip(random_bytes((3 << 20) + 4321, 7));
}

// With the source's time kept, the uploaded file gets it when the protocol can carry it; a time
// it cannot carry is not wrapped into another.
TEST_F(GrellSftp, UploadsKeepTheSourceTimeWithinTheUnsignedRange) {
    struct Case {
        const char* name;
        std::int64_t time;
        bool kept;
    };
    // The protocol's time field holds 0 to 4294967295, and the second case sits right on the upper
    // limit. Cut to 32 bits, the third would become 86399, still on 1 January 1970, and the
    // negative one 3979348096, a date in 2096.
    const Case cases[] = {
        {"y2100", kY2100, true},
        {"y2106", std::int64_t{UINT32_MAX}, true},
        {"y2107", std::int64_t{UINT32_MAX} + 86400, false},
        {"y1960", -315619200, false},
    };
    KT_FileManSftpConn c = conn();
    c.opts.sftp().set_preserve_tm(true);
    man_->set_params(c);
    const std::string local_dir = peers::temp_dir("grell-sftp");
    const std::string local = local_dir + "/data.bin";
    std::ofstream(local, std::ios::binary) << "some data";
    ParentReq parent(eh_);
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        // The time to keep comes from this entry, not from the local file, which was written a
        // moment ago. The flag marks the entry's time as present.
        KT_FileDataExt src;
        src.set_tm(KT_Time(tc.time));
        src.add_flags(KT_FD_TIME);
        auto log = KT_TransLogCp::local(ku(local), src);
        ASSERT_TRUE(log);
        const std::string dst = dir_ + "/" + tc.name;
        // kDst has the worker act for the destination, which makes this an upload. The request
        // gets a bare pointer to the sub-journal, so log must stay alive until run returns.
        EXPECT_EQ(run(new KT_FileReqCopy(remote(dst), parent, log.get(), remote(local), nullptr,
                                         KT_FileReqCopy::kDst, 0, 0, 0)),
                  KT_REQ_STAT_READY);
        EXPECT_EQ(read_file(dst), "some data");
        struct stat info {};
        ASSERT_EQ(::stat(dst.c_str(), &info), 0);
        // The hour of tolerance in the other branch is wide enough for a slow run, yet far from
        // either wrapped value: 86399 lies decades back and 3979348096 decades ahead.
        if (tc.kept) {
            EXPECT_EQ(static_cast<std::int64_t>(info.st_mtime), tc.time);
        } else {
            // Written just now: neither the time asked for nor a wrapped one.
            EXPECT_LT(std::llabs(static_cast<long long>(info.st_mtime) - ::time(nullptr)), 3600);
        }
    }
    peers::remove_tree(local_dir);
}

// A link's target is read and probed: a folder when it opens as one. The listed entry follows.
TEST_F(GrellSftp, LinksResolveToFoldersOrFiles) {
    remote_dir("sub");
    remote_file("a.txt", "alpha");
    std::filesystem::create_symlink("sub", dir_ + "/to-dir");
    std::filesystem::create_symlink(dir_ + "/a.txt", dir_ + "/to-file");
    struct Case {
        const char* name;
        std::string target;
        bool dir;
    };
    const Case cases[] = {
        {"to-dir", dir_ + "/sub", true},  // relative: made absolute beside the link
        {"to-file", dir_ + "/a.txt", false},
    };
    for (const Case& c : cases) {
        // The call needs this-> because the new variable's name already hides the fixture's method
        // of the same name inside its own initializer.
        SCOPED_TRACE(c.name);
        // The entry starts as the opposite of what the target is.
        KT_FileDataExt entry = this->entry(c.name, "", c.dir ? KT_FD_LNK : KT_FD_LNK | KT_FD_DIR);
        (void)notes();
        EXPECT_EQ(run(new KT_FileReqResLnk(eh_, path_of(dir_ + "/" + c.name), KT_String(), &entry)),
                  KT_REQ_STAT_READY);
        EXPECT_EQ(entry.is_dir(), c.dir);
        const Notes n = notes();
        ASSERT_EQ(n.links.size(), 1u);
        EXPECT_EQ(n.links[0].first, c.target);
        EXPECT_EQ(n.links[0].second, c.dir);
    }
}

TEST_F(GrellSftp, LinksAreLeftAloneWhenNotResolved) {
    std::filesystem::create_symlink("nowhere", dir_ + "/ln");
    KT_FileManSftpConn c = conn();
    c.opts.sftp().set_res_lnks(false);
    c.server = KT_String(u"127.0.0.1:1");  // nothing listens: the server must not be asked
    man_->set_params(c);
    // The link dangles but its entry claims to be a folder. Resolving it would have to clear that
    // flag, so finding it still set shows that the entry was not touched.
    KT_FileDataExt entry = this->entry("ln", "", KT_FD_LNK | KT_FD_DIR);
    EXPECT_EQ(run(new KT_FileReqResLnk(eh_, path_of(dir_ + "/ln"), KT_String(u"x"), &entry)),
              KT_REQ_STAT_READY);
    EXPECT_TRUE(entry.is_dir());
}

TEST_F(GrellSftp, TheCurrentFolderIsTheLoginFolderOrTheOneAskedFor) {
    // With an empty path the request asks for the folder the login starts in, whose name depends
    // on the account. Hence only its form and existence are checked, while the second request must
    // give back exactly the folder it named.
    EXPECT_EQ(run(new KT_FileReqPwd(eh_, nullptr, KT_String())), KT_REQ_STAT_READY);
    Notes n = notes();
    ASSERT_EQ(n.pwds.size(), 1u);
    // The server's folder of the login (the account's home).
    EXPECT_EQ(n.pwds[0].rfind('/', 0), 0u) << n.pwds[0];
    EXPECT_TRUE(std::filesystem::is_directory(n.pwds[0])) << n.pwds[0];
    EXPECT_EQ(run(new KT_FileReqPwd(eh_, nullptr, ku(dir_))), KT_REQ_STAT_READY);
    n = notes();
    ASSERT_EQ(n.pwds.size(), 1u);
    EXPECT_EQ(n.pwds[0], dir_);
}

// An upload that wrote before goes on behind what the server holds; a first one starts over.
TEST_F(GrellSftp, UploadsResumeOnlyAfterAnEarlierAttempt) {
    KT_FileManSftpConn c = conn();
    // Resuming is allowed for both uploads, so the different outcomes come from whether there was
    // an earlier attempt and not from this option.
    c.opts.set_can_resume_put(true);
    man_->set_params(c);
    const std::string content = random_bytes((1 << 20) + 555, 31);
    resumed_upload(content, 300000, true);
    resumed_upload(content, 300000, false);
}

}  // namespace grell_sftp_test

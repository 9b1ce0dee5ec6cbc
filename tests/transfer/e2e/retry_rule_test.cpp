// One retry rule for every protocol, seen through tvx-run as users run it and counted in the real
// servers' logs: a file the server refuses for good (vsftpd's 5xx, sshd's permission denied,
// nginx's 403 and 404) is asked for once, fails with the server's own answer in the warning, the
// result file and the standard error, and the copy goes on with the other files (exit status 4);
// a destination folder that cannot be made does not make the source be listed again and again;
// a subfolder of an upload that the server will not make is skipped with what is below it, as
// is a subfolder of a download whose listing the server refuses for good; a folder read through
// its index pages (a HEAD of every file, nginx's autoindex) is copied as the same folder listed
// through WebDAV is: a file refused, not found or not served for the moment decides for itself
// alone; an HTTP server that does not listen or does not answer ends the copy in error after the
// retries of its data source, with a pause between the attempts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/kt_file.h"
#include "core/kt_utf8.h"
#include "http_peers.h"
#include "peer_rig.h"
#include "sshd_peer.h"
#include "sshd_trust.h"
#include "test_pki.h"
#include "test_text.h"
#include "tests/support/machine_needs.h"
#include "tests/support/process_keeper.h"
#include "vsftpd_peer.h"

namespace retry_rule {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::size_t files_below(const std::string& dir) {
    std::size_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec))
        if (e.is_regular_file()) ++n;
    return n;
}

class RetryRuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = peers::temp_dir("e2e-retry");
        out_ = dir_ + "/in";
        fs::create_directory(out_);
        result_ = dir_ + "/result.txt";
    }
    void TearDown() override {
        if (!dir_.empty()) peers::remove_tree(dir_);
    }

    std::string user_dir() const { return dir_ + "/user"; }
    int tvx(const std::string& line) {
        output_.clear();
        return peers::run_program({TVX_RUN_EXE, "--data", user_dir(), "--timeout", "90", line},
                                  &output_);
    }
    // Copies `src` into the folder `dst`; tvx-run's exit status, the result file in `result_`.
    int cp(const std::string& src, const std::string& dst) {
        fs::remove(result_);
        const int status =
            tvx("CP \"/Result=" + result_ + "\" /Binary /Force \"" + src + "\" \"" + dst + "/\"");
        result_text_ = read_all(result_);
        return status;
    }
    // Registers the data source "R|S|" of the group for the address.
    void reg(const std::string& url) {
        ASSERT_EQ(tvx("REG /NoInfo /RdOnly /UseNew \"" + url + "\" \"R|S|\""), 0) << output_;
    }
    // The copy ended ready with a file skipped: the warning names the file and the server's
    // answer, in the result file and on the standard error.
    void expect_skipped(int status, const std::string& name, const std::string& answer) {
        EXPECT_EQ(status, 4) << output_;
        const std::string warning = name + " is skipped: " + answer;
        EXPECT_EQ(result_text_.rfind("1.0\r\n1\r\nReady\r\n", 0), 0u) << result_text_;
        EXPECT_NE(result_text_.find(warning), std::string::npos) << result_text_;
        EXPECT_NE(output_.find("newest: "), std::string::npos) << output_;
        EXPECT_NE(output_.find(warning), std::string::npos) << output_;
    }

    // A local tree to upload: "up" with a file, a subfolder "yes" with a file, and
    // "shut/inner/deep" with a file on each level below "shut", where the tests' servers refuse
    // to make "inner". The folder that holds "up".
    std::string up_tree() const {
        const std::string local = dir_ + "/local";
        fs::create_directories(local + "/up/shut/inner/deep");
        fs::create_directories(local + "/up/yes");
        std::ofstream(local + "/up/a.log") << "a";
        std::ofstream(local + "/up/yes/b.log") << "b";
        std::ofstream(local + "/up/shut/inner/c.log") << "c";
        std::ofstream(local + "/up/shut/inner/deep/d.log") << "d";
        return local;
    }
    // The upload of up_tree() into `dst` ended ready with "up/shut/inner" skipped with the
    // server's answer, and the rest went up (the server's folder `remote_up`).
    void expect_inner_skipped(int status, const std::string& answer,
                              const std::string& remote_up) {
        expect_skipped(status, "up/shut/inner", answer);
        EXPECT_NE(output_.find("1 entry skipped"), std::string::npos) << output_;
        EXPECT_EQ(read_all(remote_up + "/a.log"), "a");
        EXPECT_EQ(read_all(remote_up + "/yes/b.log"), "b");
        EXPECT_FALSE(fs::exists(remote_up + "/shut/inner"));
    }

    std::string dir_, out_, result_, result_text_, output_;
};

// ---- FTP: vsftpd

class RetryRuleVsftpdTest : public RetryRuleTest {
protected:
    static void TearDownTestSuite() { peers::VsftpdPeers::release(); }
    void SetUp() override {
        std::string why;
        peer_ = peers::VsftpdPeers::get().plain(why);
        LV_NEEDS(peer_, why);
        RetryRuleTest::SetUp();
        const peers::VsftpdSetup& setup = peers::VsftpdPeers::get().setup();
        setup_ = &setup;
        // The test servers do not confine their accounts: the folder's absolute path.
        remote_ = setup.work + "/" + fs::path(dir_).filename().string();
        url_ = "ftp://" + setup.user + ":" + setup.password +
               "@127.0.0.1:" + std::to_string(peer_->port());
        fs::create_directories(remote_);
        give(remote_);
    }
    void TearDown() override {
        if (!remote_.empty()) peers::remove_tree(remote_);
        RetryRuleTest::TearDown();
    }
    // The file or folder belongs to the server's account.
    void give(const std::string& path) const {
        EXPECT_EQ(::chown(path.c_str(), setup_->uid, setup_->gid), 0) << path;
    }
    // A file of the account on the server.
    void put(const std::string& path, const std::string& content) const {
        std::ofstream(path) << content;
        give(path);
    }
    std::string log_since(std::size_t from) const {
        const std::string text = peers::vsftpd_log(*peer_);
        return from < text.size() ? text.substr(from) : std::string();
    }
    std::size_t log_size() const { return peers::vsftpd_log(*peer_).size(); }

    peers::Peer* peer_ = nullptr;
    const peers::VsftpdSetup* setup_ = nullptr;
    std::string remote_, url_;
};

// A file the account may not read (vsftpd: "550 Failed to open file.") or overwrite ("553 Could
// not create file."): one RETR or STOR of it, the others of the folder copied.
TEST_F(RetryRuleVsftpdTest, ARefusedFileIsAskedForOnceAndTheOthersAreCopied) {
    // Download: the folder on the server with a file of mode 000.
    const std::string down = remote_ + "/down";
    fs::create_directories(down);
    give(down);
    put(down + "/open.log", "o");
    put(down + "/locked.log", "not for the account");
    ASSERT_EQ(::chmod((down + "/locked.log").c_str(), 0), 0);
    std::size_t from = log_size();
    expect_skipped(cp(url_ + down, out_), "down/locked.log", "550 Failed to open file.");
    std::string log = log_since(from);
    EXPECT_EQ(count(log, "\"RETR " + down + "/locked.log\""), 1u) << log;
    EXPECT_EQ(count(log, "\"RETR " + down + "/open.log\""), 1u) << log;
    EXPECT_EQ(read_all(out_ + "/down/open.log"), "o");
    EXPECT_FALSE(fs::exists(out_ + "/down/locked.log"));

    // Upload: the server's folder holds a file of root's that the account cannot overwrite.
    const std::string local = dir_ + "/up";
    fs::create_directories(local);
    std::ofstream(local + "/fresh.log") << "f";
    std::ofstream(local + "/taken.log") << "t";
    const std::string up = remote_ + "/up";
    fs::create_directories(up);
    give(up);
    std::ofstream(up + "/taken.log") << "root's";
    ASSERT_EQ(::chmod((up + "/taken.log").c_str(), 0444), 0);
    from = log_size();
    expect_skipped(cp(local, url_ + remote_), "up/taken.log", "553 ");
    log = log_since(from);
    EXPECT_EQ(count(log, "\"STOR " + up + "/taken.log\""), 1u) << log;
    EXPECT_EQ(read_all(up + "/fresh.log"), "f");
    EXPECT_EQ(read_all(up + "/taken.log"), "root's");
}

// 2,000 files in 20 folders, one of them unreadable: each file is asked for once, so the copy
// takes about the time of a clean tree; the other 1,999 arrive and the one fails with the
// server's answer.
TEST_F(RetryRuleVsftpdTest, ATreeWithOneUnreadableFileCopiesTheOthersOnce) {
    const std::string tree = remote_ + "/tree";
    fs::create_directories(tree);
    give(tree);
    for (int d = 0; d < 20; ++d) {
        const std::string folder = tree + "/d" + std::to_string(d);
        fs::create_directory(folder);
        give(folder);
        for (int f = 0; f < 100; ++f)
            put(folder + "/f" + std::to_string(f) + ".log", std::to_string(d * 100 + f));
    }
    ASSERT_EQ(::chmod((tree + "/d7/f42.log").c_str(), 0), 0);
    const std::size_t from = log_size();
    expect_skipped(cp(url_ + tree, out_), "tree/d7/f42.log", "550 Failed to open file.");
    const std::string log = log_since(from);
    EXPECT_EQ(count(log, "\"RETR " + tree + "/d7/f42.log\""), 1u);
    EXPECT_EQ(count(log, "\"RETR "), 2000u);
    EXPECT_EQ(files_below(out_ + "/tree"), 1999u);
    EXPECT_EQ(read_all(out_ + "/tree/d19/f99.log"), "1999");
}

// The destination folder cannot be made (its parent is a file): the copy fails once with the
// reason, and the source folder is listed once, not again for every retry.
TEST_F(RetryRuleVsftpdTest, ADestinationFolderThatCannotBeMadeEndsTheCopy) {
    const std::string src = remote_ + "/src";
    fs::create_directories(src);
    give(src);
    put(src + "/a.log", "a");
    std::ofstream(out_ + "/blocker") << "a file, not a folder";
    const std::size_t from = log_size();
    EXPECT_EQ(cp(url_ + src, out_ + "/blocker/below"), 1) << output_;
    EXPECT_NE(output_.find("reason: "), std::string::npos) << output_;
    const std::string log = log_since(from);
    EXPECT_LE(count(log, "\"LIST"), 1u) << log;
    EXPECT_EQ(count(log, "\"RETR "), 0u) << log;
}

// A subfolder of an upload that the server will not make (vsftpd: "550 Create directory
// operation failed.", in a folder of root's that the account cannot write): that folder and the
// files below it are skipped with the server's answer, its MKD is sent once, and the rest of the
// tree goes up. Refused to the top request of the copy, and to a child request below it.
TEST_F(RetryRuleVsftpdTest, ASubfolderTheServerWillNotMakeIsSkippedAndTheRestGoesUp) {
    const std::string local = up_tree();
    fs::create_directories(remote_ + "/up");
    give(remote_ + "/up");
    const std::string shut = remote_ + "/up/shut";
    fs::create_directories(shut);
    ASSERT_EQ(::chmod(shut.c_str(), 0555), 0);
    struct Case {
        const char* source;  // the local folder copied, below `local`
        const char* named;   // the refused folder as the warning names it
    };
    for (const Case& c : {Case{"up", "up/shut/inner"}, Case{"up/shut", "shut/inner"}}) {
        SCOPED_TRACE(c.source);
        const std::string dst = c.source == std::string("up") ? remote_ : remote_ + "/up";
        const std::size_t from = log_size();
        expect_skipped(cp(local + "/" + c.source, url_ + dst), c.named,
                       "550 Create directory operation failed.");
        const std::string log = log_since(from);
        // Named from its folder after a CWD there, or by its whole path.
        EXPECT_EQ(count(log, "\"MKD inner\"") + count(log, "\"MKD " + shut + "/inner\""), 1u)
            << log;
        EXPECT_EQ(count(log, "c.log"), 0u) << log;
        EXPECT_EQ(count(log, "deep"), 0u) << log;
        EXPECT_NE(output_.find("1 entry skipped"), std::string::npos) << output_;
    }
    EXPECT_EQ(read_all(remote_ + "/up/a.log"), "a");
    EXPECT_EQ(read_all(remote_ + "/up/yes/b.log"), "b");
}

// An entry of the copy whose destination is of the other kind (a file where the destination has a
// folder of its name, a folder where it has a file) fails at once with the reason, as a refusal:
// the folder is listed once, not again for every retry, the entry is not read, and the other
// files of the folder are copied. Both ways over the server.
TEST_F(RetryRuleVsftpdTest, AnEntryOfTheOtherKindAtTheDestinationFailsAtOnce) {
    struct Case {
        bool download;
        bool src_dir;  // the source's entry is the folder, the destination's the file
    };
    int n = 0;
    for (const Case c : {Case{true, false}, Case{true, true}, Case{false, false},
                         Case{false, true}}) {
        const std::string name = "clash" + std::to_string(++n);
        SCOPED_TRACE(name);
        const std::string local_parent = dir_ + "/local";
        const std::string src = (c.download ? remote_ : local_parent) + "/" + name;
        const std::string dst = (c.download ? out_ : remote_) + "/" + name;
        fs::create_directories(src);
        fs::create_directories(dst);
        put(src + "/a.log", "a");
        put(src + "/z.log", "z");
        const std::string from_dir = (c.src_dir ? src : dst) + "/same";
        fs::create_directory(from_dir);
        put(from_dir + "/x.log", "x");
        put((c.src_dir ? dst : src) + "/same", "a file");
        for (const std::string& path : {src, dst, from_dir}) give(path);
        const std::size_t from = log_size();
        expect_skipped(c.download ? cp(url_ + src, out_) : cp(src, url_ + remote_),
                       name + "/same",
                       c.src_dir ? "The file same already exists."
                                 : "The directory same already exists.");
        const std::string log = log_since(from);
        // One round: the folders listed, and listed again by the checks after the files; each
        // retry would list them again.
        EXPECT_LE(count(log, "\"LIST"), 4u) << log;
        const std::string move = c.download ? "\"RETR " : "\"STOR ";
        EXPECT_EQ(count(log, move), 2u) << log;
        EXPECT_EQ(count(log, move + (c.download ? src : dst) + "/z.log\""), 1u) << log;
        EXPECT_EQ(read_all(dst + "/a.log"), "a");
        EXPECT_EQ(read_all(dst + "/z.log"), "z");
        // The destination's entry stayed as it was.
        EXPECT_EQ(fs::is_directory(dst + "/same"), !c.src_dir);
        EXPECT_EQ(c.src_dir ? read_all(dst + "/same") : read_all(dst + "/same/x.log"),
                  c.src_dir ? "a file" : "x");
    }
}

// ---- SFTP: sshd

// The files a process and its descendants try to open (or the other system calls given), as
// strace records them (the server's SFTP subsystem logs nowhere a test can read: its session
// closes the log file and the account has no shell for an external one).
class OpenTrace {
public:
    OpenTrace(pid_t pid, const std::string& file, const std::string& calls = "open,openat")
        : file_(file) {
        const std::string target = std::to_string(pid);
        std::vector<std::string> args = {kStrace, "-f", "-qq", "-e",  "trace=" + calls,
                                         "-o",    file, "-p",  target};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // However the test process ends, strace ends with it.
        strace_ = lvtest::spawn_kept(argv.data(), nullptr);
        if (strace_ < 0) return;
        // Traced once the process names its tracer.
        for (int i = 0; i < 200 && !traced(pid); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~OpenTrace() {
        if (strace_ <= 0) return;
        ::kill(strace_, SIGTERM);
        int status = 0;
        (void)::waitpid(strace_, &status, 0);
        lvtest::release_group(strace_);
    }
    OpenTrace(const OpenTrace&) = delete;
    OpenTrace& operator=(const OpenTrace&) = delete;
    bool running() const { return strace_ > 0; }
    std::string log() const { return read_all(file_); }

    static constexpr const char* kStrace = "/usr/bin/strace";

private:
    static bool traced(pid_t pid) {
        std::istringstream status(read_all("/proc/" + std::to_string(pid) + "/status"));
        for (std::string line; std::getline(status, line);)
            if (line.rfind("TracerPid:", 0) == 0) return std::stol(line.substr(10)) != 0;
        return false;
    }

    std::string file_;
    pid_t strace_ = -1;
};

class RetryRuleSftpTest : public RetryRuleTest {
protected:
    void SetUp() override {
        std::string why;
        LV_NEEDS(peers::have_program(OpenTrace::kStrace), "strace is not installed");
        LV_NEEDS(setup_.prepare(why), why);
        RetryRuleTest::SetUp();
        peers::PeerSpec spec = peers::sshd_spec(setup_, peers::SshdConfig::kDefaults);
        sshd_ = peers::Peer::start(spec, why);
        ASSERT_TRUE(sshd_) << why;
        fs::create_directories(user_dir());
        ASSERT_TRUE(KT_File::set_path(KT_PATH_TRUST_KEYS, ku(user_dir() + "/trusted-pks.bin")));
        EXPECT_TRUE(peers::trust_sshd_keys(setup_, sshd_->port(), why)) << why;
        (void)KT_File::set_path(KT_PATH_TRUST_KEYS, KT_String());
    }

    peers::SshdSetup setup_;
    std::unique_ptr<peers::Peer> sshd_;
};

TEST_F(RetryRuleSftpTest, ARefusedFileIsOpenedOnceAndTheOthersAreCopied) {
    const std::string down = setup_.work + "/down";
    fs::create_directories(down);
    setup_.give(down);
    std::ofstream(down + "/open.log") << "o";
    std::ofstream(down + "/locked.log") << "not for the account";
    setup_.give(down + "/open.log");
    setup_.give(down + "/locked.log");
    ASSERT_EQ(::chmod((down + "/locked.log").c_str(), 0), 0);
    ASSERT_NO_FATAL_FAILURE(reg("sftp://" + setup_.user + ":" + setup_.password +
                                "@127.0.0.1:" + std::to_string(sshd_->port()) + down));
    OpenTrace trace(sshd_->pid(), dir_ + "/opens.txt");
    ASSERT_TRUE(trace.running());
    expect_skipped(cp("tarvex://SFtp|R|S|" + down, out_), "down/locked.log", "Permission denied");
    const std::string log = trace.log();
    EXPECT_EQ(count(log, "\"" + down + "/locked.log\""), 1u) << log;
    EXPECT_NE(log.find("EACCES"), std::string::npos) << log;
    EXPECT_EQ(read_all(out_ + "/down/open.log"), "o");
    fs::remove_all(down);
}

// A subfolder the server will not make (sshd: permission denied, in a folder of root's): skipped
// with its files after one MKDIR, the rest of the tree goes up.
TEST_F(RetryRuleSftpTest, ASubfolderTheServerWillNotMakeIsSkippedAndTheRestGoesUp) {
    const std::string local = up_tree();
    const std::string dst = setup_.work + "/dst";
    fs::create_directories(dst + "/up/shut");
    setup_.give(dst);
    setup_.give(dst + "/up");
    ASSERT_EQ(::chmod((dst + "/up/shut").c_str(), 0555), 0);
    ASSERT_NO_FATAL_FAILURE(reg("sftp://" + setup_.user + ":" + setup_.password +
                                "@127.0.0.1:" + std::to_string(sshd_->port()) + dst));
    OpenTrace trace(sshd_->pid(), dir_ + "/mkdirs.txt", "mkdir,mkdirat");
    ASSERT_TRUE(trace.running());
    expect_inner_skipped(cp(local + "/up", "tarvex://SFtp|R|S|" + dst), "Permission denied",
                         dst + "/up");
    const std::string log = trace.log();
    EXPECT_EQ(count(log, "\"" + dst + "/up/shut/inner\""), 1u) << log;
    EXPECT_EQ(count(log, "deep"), 0u) << log;
    fs::remove_all(dst);
}

// ---- HTTP: nginx, a port nobody listens on, a server that does not answer

class RetryRuleHttpTest : public RetryRuleTest {
protected:
    void SetUp() override {
        RetryRuleTest::SetUp();
        std::string why;
        pki_ = peers::TestPki::make(why);
        tls_port_ = peers::free_port();
        if (pki_) peer_ = peers::Peer::start(peers::nginx_spec(*pki_, tls_port_), why);
        LV_NEEDS(peer_, "nginx did not start: " + why);
        site_ = "http://127.0.0.1:" + std::to_string(peer_->port());
    }
    std::unique_ptr<peers::TestPki> pki_;
    std::unique_ptr<peers::Peer> peer_;
    std::string site_;
    std::uint16_t tls_port_ = 0;
};

// nginx refuses "*.denied" (403) and does not find "*.gone" (404), both listed with their folder:
// alone beside one file, and among a dozen small files that go to the workers several at a time
// (the requests of one worker's files follow each other on its connection, and the one refused
// there is not asked for again).
TEST_F(RetryRuleHttpTest, ARefusedFileIsAskedForOnceAndTheOthersAreCopied) {
    struct Case {
        const char* name;
        const char* answer;
        int others;
    };
    for (const Case& c : {Case{"secret.denied", "403 Forbidden", 0},
                          Case{"lost.gone", "404 Not Found", 0},
                          Case{"m-secret.denied", "403 Forbidden", 12},
                          Case{"m-lost.gone", "404 Not Found", 12}}) {
        SCOPED_TRACE(c.name);
        const std::string folder = std::string("f-") + c.name;
        const std::string www = peer_->dir() + "/www/" + folder;
        fs::create_directories(www);
        std::ofstream(www + "/open.log") << "o";
        std::ofstream(www + "/" + c.name) << "x";
        for (int i = 0; i < c.others; ++i)
            std::ofstream(www + "/" + (i < c.others / 2 ? "a" : "z") + std::to_string(i) + ".log")
                << i;
        peers::open_for_web_user(*peer_);
        const std::string access = peer_->dir() + "/access.log";
        const std::size_t before = read_all(access).size();
        expect_skipped(cp(site_ + "/" + folder, out_), folder + "/" + c.name, c.answer);
        const std::string log = read_all(access).substr(before);
        EXPECT_EQ(count(log, "\"GET /" + folder + "/" + c.name + " "), 1u) << log;
        EXPECT_EQ(read_all(out_ + "/" + folder + "/open.log"), "o");
        for (int i = 0; i < c.others; ++i)
            EXPECT_EQ(read_all(out_ + "/" + folder + "/" + (i < c.others / 2 ? "a" : "z") +
                               std::to_string(i) + ".log"),
                      std::to_string(i));
    }
}

// ---- HTTP: folders read through their index pages (nginx's autoindex), beside WebDAV

// Where the test's folders are served: "/plain/" reads them through their index pages (the page,
// then a HEAD of every file it lists, then the files), "/" lists them with PROPFIND.
struct Served {
    const char* name;
    const char* at;
    bool pages;
};
constexpr Served kServed[] = {{"index pages", "/plain/", true}, {"WebDAV", "/", false}};

class RetryRuleIndexTest : public RetryRuleHttpTest {
protected:
    void SetUp() override {
        RetryRuleHttpTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // A file that fails for the moment is tried twice, then skipped; the copy's own rounds
        // are few, so that a folder failed for want of one file ends the copy soon.
        fs::create_directories(user_dir());
        std::ofstream(user_dir() + "/tarvex.ds")
            << "NODE: TYPE = GROUP|DS NAME = Tarvex\nSET NRETRIES 4\nSET NFRETRIES 1\n";
    }
    // Files below the server's folder `folder` (a path of the site), each holding its name.
    void serve(const std::string& folder, const std::vector<std::string>& names) const {
        const std::string www = peer_->dir() + "/www" + folder;
        for (const std::string& name : names) {
            fs::create_directories(fs::path(www + "/" + name).parent_path());
            std::ofstream(www + "/" + name) << name;
        }
        peers::open_for_web_user(*peer_);
    }
    std::string access() const { return read_all(peer_->dir() + "/access.log"); }
    // A fresh destination folder for one case.
    std::string into(const std::string& name) const {
        const std::string dir = out_ + "/" + name;
        fs::create_directories(dir);
        return dir;
    }
};

// A folder of four readable files and one the server refuses (403): its HEAD's refusal does not
// fail the listing. Named by a mask, named as the folder, or one of the readable files named
// alone: the refused file is asked for with one GET and skipped with the server's answer, the
// others come with one GET each, a file named alone comes whatever its sibling answers; each
// file's HEAD is sent once. As served through WebDAV.
TEST_F(RetryRuleIndexTest, AFileTheServerRefusesDecidesForItselfAlone) {
    const std::vector<std::string> ok = {"ok1.log", "ok2.log", "ok3.log", "ok4.log"};
    struct Line {
        const char* what;
        std::string source;  // below the folder's parent
        std::string skipped;  // the refused file as the warning names it; empty: exit 0
        std::vector<std::string> copied;  // below the destination
    };
    for (const Served& s : kServed) {
        const std::string folder = std::string(s.at) + "perm";
        std::vector<std::string> names = ok;
        names.push_back("locked.denied");
        serve(folder, names);
        const Line lines[] = {
            {"a mask", "perm/*", "locked.denied", ok},
            {"the folder", "perm/", "perm/locked.denied",
             {"perm/ok1.log", "perm/ok2.log", "perm/ok3.log", "perm/ok4.log"}},
            {"one file", "perm/ok1.log", "", {"ok1.log"}},
        };
        for (const Line& l : lines) {
            SCOPED_TRACE(std::string(s.name) + ", " + l.what);
            const std::size_t before = access().size();
            const std::string dst = into(std::string(s.pages ? "pages-" : "dav-") + l.what);
            const int status = cp(site_ + s.at + l.source, dst);
            if (l.skipped.empty()) {
                EXPECT_EQ(status, 0) << output_;
            } else {
                expect_skipped(status, l.skipped, "403 Forbidden");
            }
            for (const std::string& name : l.copied)
                EXPECT_EQ(read_all(dst + "/" + name), fs::path(name).filename().string());
            const std::string log = access().substr(before);
            EXPECT_EQ(count(log, "\"GET " + folder + "/locked.denied "), l.skipped.empty() ? 0u : 1u)
                << log;
            for (const std::string& name : ok) {
                const bool named = l.copied.size() == ok.size() || name == "ok1.log";
                EXPECT_EQ(count(log, "\"GET " + folder + "/" + name + " "), named ? 1u : 0u)
                    << name << "\n" << log;
            }
            for (const std::string& name : names)
                EXPECT_EQ(count(log, "\"HEAD " + folder + "/" + name + " "), s.pages ? 1u : 0u)
                    << name << "\n" << log;
        }
    }
}

// A file that answers 503 (not now) among three readable ones: the others come with one GET
// each while it is tried again alone, its folder's listing is not asked for again at each pause,
// and after its tries it is skipped with the reason.
TEST_F(RetryRuleIndexTest, AFileTheServerCannotServeNowWaitsAlone) {
    const std::vector<std::string> ok = {"a.log", "b.log", "c.log"};
    for (const Served& s : kServed) {
        SCOPED_TRACE(s.name);
        const std::string folder = std::string(s.at) + "busy";
        std::vector<std::string> names = ok;
        names.push_back("x.busy");
        serve(folder, names);
        const std::size_t before = access().size();
        const std::string dst = into(s.pages ? "pages" : "dav");
        const int status = cp(site_ + folder + "/", dst);
        EXPECT_EQ(status, 4) << output_;
        EXPECT_NE(result_text_.find("busy/x.busy is skipped after 2 failed attempts"),
                  std::string::npos)
            << result_text_;
        for (const std::string& name : ok) EXPECT_EQ(read_all(dst + "/busy/" + name), name);
        EXPECT_FALSE(fs::exists(dst + "/busy/x.busy"));
        const std::string log = access().substr(before);
        EXPECT_EQ(count(log, "\"GET " + folder + "/x.busy "), 2u) << log;
        for (const std::string& name : ok)
            EXPECT_EQ(count(log, "\"GET " + folder + "/" + name + " "), 1u) << name << "\n" << log;
        // Listed for each of its two tries, and checked after each.
        EXPECT_LE(count(log, s.pages ? "\"GET " + folder + "/ " : "\"PROPFIND " + folder + "/ "),
                  4u)
            << log;
    }
}

// A file its index page lists but the server does not find (404) leaves the listing, as the
// site's documents, and the program log names it; the copy is a whole one.
TEST_F(RetryRuleIndexTest, AListedFileTheServerDoesNotFindIsNamedInTheProgramLog) {
    serve("/plain/gone", {"a.log", "lost.gone"});
    const std::size_t before = access().size();
    EXPECT_EQ(cp(site_ + "/plain/gone/", out_), 0) << output_;
    EXPECT_EQ(read_all(out_ + "/gone/a.log"), "a.log");
    const std::string log = access().substr(before);
    EXPECT_EQ(count(log, "\"HEAD /plain/gone/lost.gone "), 1u) << log;
    EXPECT_EQ(count(log, "\"GET /plain/gone/lost.gone "), 0u) << log;
    const std::string program = read_all(user_dir() + "/tarvex.log.1");
    EXPECT_NE(program.find("/plain/gone/lost.gone: 404 Not Found; it is left out of the listing."),
              std::string::npos)
        << program;
}

// A subfolder whose listing the server refuses for good (403): skipped with the server's answer
// after one request for its listing, the rest of the folder copied; the copy's rounds do not ask
// for it again.
TEST_F(RetryRuleIndexTest, ASubfolderWhoseListingIsRefusedIsSkipped) {
    for (const Served& s : kServed) {
        SCOPED_TRACE(s.name);
        const std::string folder = std::string(s.at) + "box";
        serve(folder, {"ok.log", "in.shut/a.log"});
        const std::size_t before = access().size();
        const std::string dst = into(s.pages ? "pages" : "dav");
        expect_skipped(cp(site_ + folder + "/", dst), "box/in.shut", "HTTP: 403 Forbidden");
        EXPECT_EQ(read_all(dst + "/box/ok.log"), "ok.log");
        EXPECT_FALSE(fs::exists(dst + "/box/in.shut/a.log"));
        const std::string log = access().substr(before);
        EXPECT_EQ(count(log, "\"PROPFIND " + folder + "/in.shut/ "), 1u) << log;
        EXPECT_EQ(count(log, "\"GET " + folder + "/in.shut/ "), s.pages ? 1u : 0u) << log;
    }
}

// 2,000 files in 20 folders read through their index pages, one of them refused: every file is
// asked for with one HEAD and one GET, so the copy takes about the time of a clean tree; the
// other 1,999 arrive and the one is skipped with the server's answer.
TEST_F(RetryRuleIndexTest, ATreeOfIndexPagesWithOneRefusedFileCopiesTheOthersOnce) {
    std::vector<std::string> names;
    for (int d = 0; d < 20; ++d)
        for (int f = 0; f < 100; ++f)
            names.push_back("d" + std::to_string(d) + "/f" + std::to_string(f) +
                            (d == 7 && f == 42 ? ".denied" : ".log"));
    serve("/plain/tree", names);
    const std::size_t before = access().size();
    expect_skipped(cp(site_ + "/plain/tree", out_), "tree/d7/f42.denied", "403 Forbidden");
    EXPECT_EQ(files_below(out_ + "/tree"), 1999u);
    EXPECT_EQ(read_all(out_ + "/tree/d19/f99.log"), "d19/f99.log");
    const std::string log = access().substr(before);
    EXPECT_EQ(count(log, "\"GET /plain/tree/d7/f42.denied "), 1u);
    EXPECT_EQ(count(log, "\"HEAD /plain/tree/"), 2000u);
    // The files and the 21 pages.
    EXPECT_EQ(count(log, "\"GET /plain/tree/"), 2021u);
}

// A folder marked immutable while it lives (FS_IMMUTABLE_FL): not even root may make an entry
// in it. `held()` is false where the file system or the process cannot set the mark.
class ImmutableFolder {
public:
    explicit ImmutableFolder(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        held_ = fd_ >= 0 && set(FS_IMMUTABLE_FL);
    }
    ~ImmutableFolder() {
        if (held_) (void)set(0);
        if (fd_ >= 0) ::close(fd_);
    }
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;
    bool held() const { return held_; }

private:
    bool set(int mark) {
        int flags = 0;
        if (::ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0) return false;
        flags = (flags & ~FS_IMMUTABLE_FL) | mark;
        return ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
    }

    int fd_ = -1;
    bool held_ = false;
};

// A subfolder the server will not make (this nginx runs as root: its folder is immutable, 403
// Forbidden to MKCOL): skipped with its files after one MKCOL, the rest of the tree goes up.
TEST_F(RetryRuleHttpTest, ASubfolderTheServerWillNotMakeIsSkippedAndTheRestGoesUp) {
    const std::string local = up_tree();
    const std::string www = peer_->dir() + "/www";
    fs::create_directories(www + "/dst/up/shut");
    peers::open_for_web_user(*peer_);
    ImmutableFolder shut(www + "/dst/up/shut");
    LV_NEEDS(shut.held(), "the file system or the test cannot mark a folder immutable");
    const std::string access = peer_->dir() + "/access.log";
    const std::size_t before = read_all(access).size();
    expect_inner_skipped(cp(local + "/up", site_ + "/dst"), "403 Forbidden", www + "/dst/up");
    const std::string log = read_all(access).substr(before);
    EXPECT_EQ(count(log, "\"MKCOL /dst/up/shut/inner/ "), 1u) << log;
    EXPECT_EQ(count(log, "deep"), 0u) << log;
}

// A listener that takes connections and never answers; it notes when each came.
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
            ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~SilentServer() {
        running_ = false;
        if (thread_.joinable()) thread_.join();
        for (int fd : held_) ::close(fd);
        if (fd_ >= 0) ::close(fd_);
    }
    std::uint16_t port() const { return port_; }
    std::vector<Clock::time_point> accepted() {
        std::lock_guard g(lock_);
        return times_;
    }

private:
    void serve() {
        while (running_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            held_.push_back(c);
            std::lock_guard g(lock_);
            times_.push_back(Clock::now());
        }
    }

    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> running_{true};
    std::thread thread_;
    std::vector<int> held_;
    std::mutex lock_;
    std::vector<Clock::time_point> times_;
};

// The longest gap between two of the times, in seconds.
double longest_gap(const std::vector<Clock::time_point>& times) {
    double most = 0;
    for (std::size_t i = 1; i < times.size(); ++i)
        most = std::max(most, std::chrono::duration<double>(times[i] - times[i - 1]).count());
    return most;
}

// The seconds of a line of the program log ("... 04:53:52 2026.846 ..."), -1 when it has none.
double log_seconds(const std::string& line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon < 2) return -1;
    const std::size_t dot = line.find('.', colon);
    if (dot == std::string::npos) return -1;
    const int h = std::stoi(line.substr(colon - 2, 2));
    const int m = std::stoi(line.substr(colon + 1, 2));
    const int s = std::stoi(line.substr(colon + 4, 2));
    return h * 3600.0 + m * 60.0 + s + std::stoi(line.substr(dot + 1, 3)) / 1000.0;
}

// Nobody listens on the port: the copy fails with the reason after its retries (not at
// tvx-run's time limit), each attempt after a pause.
TEST_F(RetryRuleTest, AnHttpServerThatDoesNotListenEndsTheCopyAfterItsRetries) {
    const std::string url = "http://127.0.0.1:" + std::to_string(peers::free_port());
    EXPECT_EQ(cp(url + "/logs/a.log", out_), 1) << output_;
    EXPECT_NE(output_.find("reason: HTTP: couldn't connect"), std::string::npos) << output_;
    EXPECT_EQ(result_text_.rfind("1.0\r\n0\r\nError\r\n", 0), 0u) << result_text_;
    // The attempts in the program log: more than one, fewer than a handful, a pause between.
    std::istringstream log(read_all(user_dir() + "/tarvex.log.1"));
    std::vector<double> at;
    for (std::string line; std::getline(log, line);)
        if (line.find("couldn't connect") != std::string::npos) at.push_back(log_seconds(line));
    ASSERT_GE(at.size(), 2u);
    EXPECT_LE(at.size(), 4u);
    double most = 0;
    for (std::size_t i = 1; i < at.size(); ++i) most = std::max(most, at[i] - at[i - 1]);
    EXPECT_GE(most, 2.5);
}

// The server takes the connection and never answers: each attempt ends at the data source's
// time-out (2 s here), the copy fails with the reason after its retries, the attempts apart.
TEST_F(RetryRuleTest, AnHttpServerThatDoesNotAnswerEndsTheCopyAfterItsRetries) {
    SilentServer silent;
    ASSERT_NE(silent.port(), 0);
    ASSERT_NO_FATAL_FAILURE(reg("http://127.0.0.1:" + std::to_string(silent.port()) + "/"));
    // The time-out of the HTTP data sources, as the user sets it in their group.
    const std::string ds_path = user_dir() + "/tarvex.ds";
    std::string ds = read_all(ds_path);
    const std::string group = "NODE: TYPE = GROUP|HTTP NAME = Tarvex|Http\n";
    const std::size_t at = ds.find(group);
    ASSERT_NE(at, std::string::npos) << ds;
    ds.insert(at + group.size(), "SET TMOUT_HEADER_RESP 2\n");
    std::ofstream(ds_path, std::ios::binary | std::ios::trunc) << ds;
    EXPECT_EQ(cp("tarvex://Http|R|S|/logs/a.log", out_), 1) << output_;
    EXPECT_NE(output_.find("did not answer in time"), std::string::npos) << output_;
    EXPECT_EQ(result_text_.rfind("1.0\r\n0\r\nError\r\n", 0), 0u) << result_text_;
    const std::vector<Clock::time_point> times = silent.accepted();
    EXPECT_GE(times.size(), 2u);
    EXPECT_LE(times.size(), 4u);
    EXPECT_GE(longest_gap(times), 2.5);
}

}  // namespace retry_rule

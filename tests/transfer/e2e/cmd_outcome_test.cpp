// What a copy through tvx-run ends with, against the real servers: the names and masks of a
// source select what they say (vsftpd, pyftpdlib, sshd); a source that is not there ends the
// request in error with the reason in the result file, on the standard error and in the exit
// status (FTP, SFTP, HTTP), and the next run of it copies the file once it is there; a destination
// or a data folder that runs out of room ends the copy at once in error, leaves no destination that
// looks complete and keeps the data received; an unknown host key is refused with its fingerprint
// and the way to trust it; the summary, --help and the exit codes.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/kt_file.h"
#include "ftp_data_peers.h"
#include "http_peers.h"
#include "peer_rig.h"
#include "sshd_peer.h"
#include "sshd_trust.h"
#include "test_pki.h"
#include "test_text.h"
#include "tests/support/machine_needs.h"
#include "tests/support/process_keeper.h"
#include "vsftpd_peer.h"

namespace cmd_outcome {

namespace fs = std::filesystem;

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The names of the regular files of a folder.
std::set<std::string> files_in(const std::string& dir) {
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file()) out.insert(e.path().filename().string());
    return out;
}

// The bytes of the regular files below a folder.
std::uintmax_t bytes_below(const std::string& dir) {
    std::uintmax_t sum = 0;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec))
        if (e.is_regular_file()) sum += e.file_size();
    return sum;
}

// How many times `of` stands in `text`.
std::size_t occurrences(const std::string& text, const std::string& of) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(of, at)) != std::string::npos; ++at) ++n;
    return n;
}

// The bytes the summary line of a run gives ("...; 1.5 Mb in 0.3 s"), -1 without a count.
double summary_bytes(const std::string& output) {
    const std::size_t line = output.rfind(" request(s): ");
    const std::size_t at = line == std::string::npos ? line : output.find("; ", line);
    if (at == std::string::npos) return -1;
    std::istringstream in(output.substr(at + 2));
    double value = 0;
    std::string unit;
    if (!(in >> value >> unit)) return -1;
    const std::map<std::string, double> scale = {
        {"byte(s)", 1}, {"Kb", 1024.0}, {"Mb", 1024.0 * 1024}, {"Gb", 1024.0 * 1024 * 1024}};
    const auto it = scale.find(unit);
    return it == scale.end() ? -1 : value * it->second;
}

// The logs of a set as the servers hold them.
const std::vector<std::pair<std::string, std::string>> kLogs = {
    {"access.log", std::string(70000, 'a') + "\n"},
    {"access.log.1", "127.0.0.1 - - [13/Mar/2006:11:49:08 +0100] \"GET / HTTP/1.1\" 200 5\n"},
    {"error.log", "e\n"},
    {"notes.txt", "n\n"},
};

// A server with the account's folder that holds the logs.
struct Server {
    std::string url;    // scheme://user:password@127.0.0.1:port
    std::string logs;   // the logs' folder as the server's paths name it
    std::string local;  // the same folder on this computer
    unsigned uid = 0;
    unsigned gid = 0;
};

class CmdOutcomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = peers::temp_dir("e2e-outcome");
        out_ = dir_ + "/in";
        fs::create_directory(out_);
        result_ = dir_ + "/result.txt";
    }
    void TearDown() override {
        if (!mounted_.empty()) (void)::umount2(mounted_.c_str(), MNT_DETACH);
        if (!dir_.empty()) peers::remove_tree(dir_);
    }

    int tvx(const std::vector<std::string>& args) {
        output_.clear();
        std::vector<std::string> argv = {TVX_RUN_EXE, "--data", dir_ + "/user", "--timeout", "60"};
        argv.insert(argv.end(), args.begin(), args.end());
        return peers::run_program(argv, &output_);
    }
    int cp(const std::string& src, const std::string& dst, const std::string& extra = "") {
        return tvx({extra + "CP \"/Result=" + result_ + "\" /Binary /Force \"" + src + "\" \"" +
                    dst + "/\""});
    }
    std::string result() {
        std::string text = read_all(result_);
        fs::remove(result_);
        return text;
    }
    // The logs in the server's folder, owned by its account.
    void put_logs(const Server& s) {
        fs::create_directories(s.local);
        for (const auto& [name, content] : kLogs) std::ofstream(s.local + "/" + name) << content;
        for (const auto& e : fs::directory_iterator(s.local))
            EXPECT_EQ(::chown(e.path().c_str(), s.uid, s.gid), 0);
        EXPECT_EQ(::chown(s.local.c_str(), s.uid, s.gid), 0);
    }
    // A small file system of its own at `at` (root may mount tmpfs; anyone else skips).
    bool small_fs(const std::string& at, const std::string& size, bool read_only = false) {
        fs::create_directories(at);
        const std::string opts = "size=" + size + ",mode=0777";
        const unsigned long flags = read_only ? MS_RDONLY : 0;
        if (::mount("tmpfs", at.c_str(), "tmpfs", flags, opts.c_str()) != 0) return false;
        mounted_ = at;
        return true;
    }
    void unmount() {
        if (!mounted_.empty()) {
            EXPECT_EQ(::umount2(mounted_.c_str(), MNT_DETACH), 0);
        }
        mounted_.clear();
    }

    // Each mask form selects exactly the logs it names; the copies are exact.
    void expect_masks(const Server& s) {
        put_logs(s);
        struct Case {
            const char* source;
            std::set<std::string> want;
        };
        const Case cases[] = {
            {"access.log*", {"access.log", "access.log.1"}},
            {"acc*", {"access.log", "access.log.1"}},
            {"*.log", {"access.log", "error.log"}},
            {"?rror.lo?", {"error.log"}},
            {"*", {"access.log", "access.log.1", "error.log", "notes.txt"}},
            {"notes.txt", {"notes.txt"}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.source);
            peers::remove_tree(out_);
            fs::create_directory(out_);
            ASSERT_EQ(cp(s.url + s.logs + "/" + c.source, out_), 0) << output_;
            EXPECT_EQ(result(), "1.0\r\n1\r\nReady\r\n");
            EXPECT_EQ(files_in(out_), c.want);
            for (const std::string& name : c.want)
                EXPECT_TRUE(read_all(out_ + "/" + name) == read_all(s.local + "/" + name)) << name;
        }
    }

    // A name or a mask that selects nothing in an existing folder: an error with the reason,
    // nothing written.
    void expect_not_found(const Server& s) {
        put_logs(s);
        for (const std::string name : {"gone.log", "zz*.log"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(cp(s.url + s.logs + "/" + name, out_), 1) << output_;
            const std::string reason = "The file(s) " + name + " could not be found.";
            EXPECT_EQ(result(), "1.0\r\n0\r\nError\r\n" + reason);
            EXPECT_NE(output_.find("failed"), std::string::npos) << output_;
            EXPECT_NE(output_.find("reason: " + reason), std::string::npos) << output_;
            EXPECT_NE(output_.find("1 request(s): 0 ready, 1 failed"), std::string::npos)
                << output_;
            EXPECT_TRUE(files_in(out_).empty());
            const std::string log = read_all(dir_ + "/user/tarvex.log.1");
            EXPECT_NE(log.find(", Error): Copy"), std::string::npos) << log;
            EXPECT_EQ(log.find(", Completed): Copy"), std::string::npos) << log;
            fs::remove(dir_ + "/user/tarvex.log.1");
        }
    }

    // A copy that failed because its named file was not there is taken up by the next run of
    // the same command: it fails again while the file is still missing, and copies the file once
    // it is there (never "Ready" with nothing copied). A name and a mask alike.
    void expect_found_on_rerun(const Server& s) {
        put_logs(s);
        for (const std::string name : {"late.log", "late*.log"})
            for (const int failing : {1, 2}) {
                SCOPED_TRACE(name + ", runs before it is there: " + std::to_string(failing));
                peers::remove_tree(out_);
                fs::create_directory(out_);
                const std::string reason = "The file(s) " + name + " could not be found.";
                for (int run = 0; run < failing; ++run) {
                    SCOPED_TRACE(run);
                    EXPECT_EQ(cp(s.url + s.logs + "/" + name, out_), 1) << output_;
                    EXPECT_EQ(result(), "1.0\r\n0\r\nError\r\n" + reason);
                    EXPECT_NE(output_.find("reason: " + reason), std::string::npos) << output_;
                    EXPECT_TRUE(files_in(out_).empty());
                }
                const std::string late = s.local + "/late.log";
                std::ofstream(late) << "arrived late\n";
                EXPECT_EQ(::chown(late.c_str(), s.uid, s.gid), 0);
                EXPECT_EQ(cp(s.url + s.logs + "/" + name, out_), 0) << output_;
                EXPECT_EQ(result(), "1.0\r\n1\r\nReady\r\n");
                EXPECT_EQ(files_in(out_), std::set<std::string>{"late.log"});
                EXPECT_EQ(read_all(out_ + "/late.log"), "arrived late\n");
                fs::remove(late);
            }
    }

    std::string dir_, out_, result_, output_, mounted_;
};

// ---- FTP: vsftpd and pyftpdlib

class CmdOutcomeVsftpdTest : public CmdOutcomeTest {
protected:
    static void TearDownTestSuite() { peers::VsftpdPeers::release(); }
    void SetUp() override {
        std::string why;
        peer_ = peers::VsftpdPeers::get().plain(why);
        LV_NEEDS(peer_, why);
        CmdOutcomeTest::SetUp();
        const peers::VsftpdSetup& setup = peers::VsftpdPeers::get().setup();
        // The test servers do not confine their accounts: the folder's absolute path.
        const std::string logs = setup.work + "/" + fs::path(dir_).filename().string();
        server_ = Server{.url = "ftp://" + setup.user + ":" + setup.password +
                                "@127.0.0.1:" + std::to_string(peer_->port()),
                         .logs = logs,
                         .local = logs,
                         .uid = setup.uid,
                         .gid = setup.gid};
    }
    void TearDown() override {
        if (!server_.local.empty()) peers::remove_tree(server_.local);
        CmdOutcomeTest::TearDown();
    }
    // The offsets the test's file was asked for (RETR after REST, 0 without), by the server's
    // log, each session on its own (a file read in fragments is asked for once per fragment).
    std::multiset<std::uint64_t> asked(const std::string& name, std::size_t from = 0) const {
        const std::string text = peers::vsftpd_log(*peer_);
        std::istringstream log(from < text.size() ? text.substr(from) : std::string());
        std::map<std::string, std::uint64_t> rest;  // by the session's process
        std::multiset<std::uint64_t> out;
        for (std::string line; std::getline(log, line);) {
            const std::size_t pid = line.find("[pid ");
            const std::size_t cmd = line.find("FTP command: ");
            if (pid == std::string::npos || cmd == std::string::npos) continue;
            const std::string session = line.substr(pid, line.find(']', pid) - pid);
            const std::size_t r = line.find("\"REST ", cmd);
            if (r != std::string::npos) rest[session] = std::stoull(line.substr(r + 6));
            if (line.find("\"RETR ", cmd) == std::string::npos) continue;
            if (line.find(server_.logs + "/" + name + "\"") != std::string::npos)
                out.insert(rest[session]);
            rest[session] = 0;
        }
        return out;
    }
    // Whether the file was asked for, and no part of it twice (in the log after `from`).
    bool asked_once(const std::string& name, std::size_t from = 0) const {
        const std::multiset<std::uint64_t> offsets = asked(name, from);
        return !offsets.empty() &&
               std::set<std::uint64_t>(offsets.begin(), offsets.end()).size() == offsets.size();
    }

    peers::Peer* peer_ = nullptr;
    Server server_;
};

TEST_F(CmdOutcomeVsftpdTest, MasksSelectTheNamesTheyMatch) {
    expect_masks(server_);
}

TEST_F(CmdOutcomeVsftpdTest, ASourceThatIsNotThereEndsInError) {
    expect_not_found(server_);
}

TEST_F(CmdOutcomeVsftpdTest, ARunAfterTheMissingFileAppearedCopiesIt) {
    expect_found_on_rerun(server_);
}

// A folder the account may not make (vsftpd: "550 Create directory operation failed."): the copy
// fails at once with the server's answer; the folder is asked for once, not again and again
// until the request's tries run out.
TEST_F(CmdOutcomeVsftpdTest, AFolderTheServerWillNotMakeFailsAtOnce) {
    put_logs(server_);
    const std::string shut = server_.local + "/shut";
    fs::create_directories(shut);
    ASSERT_EQ(::chmod(shut.c_str(), 0555), 0);
    const std::string local = dir_ + "/up.log";
    std::ofstream(local) << "u";
    const std::size_t before = peers::vsftpd_log(*peer_).size();
    EXPECT_EQ(cp(local, server_.url + server_.logs + "/shut/inner"), 1) << output_;
    EXPECT_NE(output_.find("reason: FTP: "), std::string::npos) << output_;
    EXPECT_EQ(result().rfind("1.0\r\n0\r\nError\r\n", 0), 0u);
    const std::string log = peers::vsftpd_log(*peer_).substr(before);
    std::size_t asked = 0;
    for (std::size_t at = 0; (at = log.find("\"MKD ", at)) != std::string::npos; ++at) ++asked;
    EXPECT_EQ(asked, 1u) << log;
    EXPECT_FALSE(fs::exists(shut + "/inner"));
}

// A tree whose subfolder holds a file the server refuses (vsftpd: "550 Failed to open file"):
// the others come down and the request ends ready, but the copy is no whole one: the run names
// the file with its subfolder and the server's answer, counts the request apart in the summary
// and exits with its own status; the result file names the file too.
TEST_F(CmdOutcomeVsftpdTest, ATreeWithASkippedFileIsNoWholeSuccess) {
    put_logs(server_);
    const std::string sub = server_.local + "/deeper";
    fs::create_directories(sub);
    std::ofstream(sub + "/locked.log") << "not for the account";
    std::ofstream(sub + "/open.log") << "o";
    for (const std::string& p : {sub, sub + "/locked.log", sub + "/open.log"})
        ASSERT_EQ(::chown(p.c_str(), server_.uid, server_.gid), 0);
    ASSERT_EQ(::chmod((sub + "/locked.log").c_str(), 0), 0);
    EXPECT_EQ(cp(server_.url + server_.logs, out_), 4) << output_;
    // Named as the destination holds it: under the copied folder.
    const std::string reason = "The file " + fs::path(server_.logs).filename().string() +
                               "/deeper/locked.log is skipped: 550 ";
    const std::string got = result();
    EXPECT_EQ(got.rfind("1.0\r\n1\r\nReady\r\n" + reason, 0), 0u) << got;
    EXPECT_NE(output_.find("ready, but 1 entry skipped"), std::string::npos) << output_;
    EXPECT_NE(output_.find("newest: " + reason), std::string::npos) << output_;
    EXPECT_NE(output_.find("1 request(s): 1 ready (1 with entries skipped)"), std::string::npos)
        << output_;
    std::set<std::string> copied;
    for (const auto& e : fs::recursive_directory_iterator(out_))
        if (e.is_regular_file()) copied.insert(e.path().filename().string());
    EXPECT_EQ(copied.count("open.log"), 1u);
    EXPECT_EQ(copied.count("error.log"), 1u);
    EXPECT_EQ(copied.count("locked.log"), 0u);
    const std::string log = read_all(dir_ + "/user/tarvex.log.1");
    EXPECT_NE(log.find(", Completed): Copy"), std::string::npos) << log;
    EXPECT_NE(log.find("): 1 not done"), std::string::npos) << log;
}

// A destination that runs out of room, or cannot be written at all: the copy ends at the first
// failed write, in error, with the reason; no destination file is left that could pass for the
// copy; the bytes received stay for a later run: in the data area beside the destination (its
// hidden temporary file) on a file system that takes files, in the request's data folder where
// none can be made. A large file is written behind by a thread of its own, a small one by the
// connection's thread: both fail alike. (The small file systems are tmpfs mounts of the test,
// which runs as root.)
TEST_F(CmdOutcomeVsftpdTest, AFullOrReadOnlyDestinationEndsTheCopyInError) {
    put_logs(server_);
    struct File {
        const char* name;
        std::size_t size;
        const char* room;  // of the full file system
    };
    const File files[] = {{"big.log", 3u << 20, "1m"}, {"mid.log", 900u << 10, "256k"}};
    for (const File& f : files) {
        const std::string data(f.size, 'b');
        std::ofstream(server_.local + "/" + f.name) << data;
        ASSERT_EQ(::chown((server_.local + "/" + f.name).c_str(), server_.uid, server_.gid), 0);
    }
    struct Case {
        bool read_only;
        const char* reason;
    };
    for (const File& f : files)
        for (const Case& c :
             {Case{false, "No space left on device"}, Case{true, "Read-only file system"}}) {
            SCOPED_TRACE(std::string(f.name) + ": " + c.reason);
            const std::string small = dir_ + (c.read_only ? "/ro" : "/small");
            LV_NEEDS(small_fs(small, c.read_only ? "1m" : f.room, c.read_only),
                     std::string("tmpfs could not be mounted: ") + std::strerror(errno));
            peers::remove_tree(dir_ + "/user");
            const std::string log_before = peers::vsftpd_log(*peer_);

            EXPECT_EQ(cp(server_.url + server_.logs + "/" + f.name, small), 1) << output_;
            const std::string res = result();
            EXPECT_EQ(res, "1.0\r\n0\r\nError\r\nThe file " + small + "/" + f.name +
                               " could not be written: " + c.reason + ".");
            EXPECT_NE(output_.find(std::string("reason: The file ") + small), std::string::npos)
                << output_;
            EXPECT_FALSE(fs::exists(small + "/" + f.name)) << "a cut-short destination was left";
            EXPECT_TRUE(asked_once(f.name, log_before.size())) << "fetched again after the failure";
            if (c.read_only) {
                EXPECT_GE(bytes_below(dir_ + "/user/requests"), f.size)
                    << "the data received are gone";
            } else {
                std::uintmax_t kept = 0;
                for (const auto& e : fs::directory_iterator(small))
                    if (e.path().filename().string().rfind(".tvx-", 0) == 0) kept += e.file_size();
                EXPECT_GT(kept, 0u) << "the data received are gone";
                // The summary counts what was written, not the last progress shown before the
                // failure: all but the block the disk took only in part (a receive of at most
                // 256 KiB, not counted as stored).
                EXPECT_GE(summary_bytes(output_), static_cast<double>(kept) - (256 << 10))
                    << kept << " bytes kept\n" << output_;
            }
            unmount();
        }
}

// A tree copy that ran out of room and is run again once there is room: the run takes up the
// failed request, so the files it placed are not fetched again and those it had begun resume from
// the data kept, and the folders the failure stopped short are finished; the failure leaves no
// empty data area beside the destinations, and the run that ends ready leaves neither journal nor
// data area behind.
TEST_F(CmdOutcomeVsftpdTest, ARunAfterAFullDestinationTakesUpTheFailedCopy) {
    // A folder of logs that fits, then one whose big log and the rest do not.
    std::map<std::string, std::string> files;
    for (int i = 0; i < 12; ++i)
        files["tree/a/f" + std::to_string(i) + ".log"] = std::string(30000 + i, 'a' + i);
    files["tree/b/big.log"] = std::string(2u << 20, 'B');
    for (int i = 0; i < 20; ++i)
        files["tree/b/g" + std::to_string(i) + ".log"] = std::string(20000 + i, 'c' + i % 20);
    // Folders that other workers take up beside b: stopped short by b's fault, never done.
    for (const char* dir : {"c", "d", "e"})
        for (int i = 0; i < 10; ++i)
            files["tree/" + std::string(dir) + "/h" + std::to_string(i) + ".log"] =
                std::string(20000 + i, dir[0]);
    for (const auto& [name, content] : files) {
        const fs::path at = fs::path(server_.local) / name;
        fs::create_directories(at.parent_path());
        std::ofstream(at) << content;
    }
    for (const auto& e : fs::recursive_directory_iterator(server_.local))
        EXPECT_EQ(::chown(e.path().c_str(), server_.uid, server_.gid), 0);
    EXPECT_EQ(::chown(server_.local.c_str(), server_.uid, server_.gid), 0);
    const std::string small = dir_ + "/small";
    LV_NEEDS(small_fs(small, "1m"),
             std::string("tmpfs could not be mounted: ") + std::strerror(errno));
    const auto data_areas = [&] {
        std::map<std::string, std::uintmax_t> out;
        for (const auto& e : fs::recursive_directory_iterator(small))
            if (e.path().filename().string().rfind(".tvx-", 0) == 0)
                out[e.path().string()] = e.file_size();
        return out;
    };
    const std::string line_src = server_.url + server_.logs + "/tree";

    EXPECT_EQ(cp(line_src, small), 1) << output_;
    EXPECT_NE(output_.find("No space left on device"), std::string::npos) << output_;
    (void)result();
    std::uintmax_t kept = 0;
    for (const auto& [path, size] : data_areas()) {
        EXPECT_GT(size, 0u) << "an empty data area stayed: " << path;
        kept += size;
    }
    std::set<std::string> placed;
    for (const auto& [name, content] : files)
        if (fs::exists(small + "/" + name) && read_all(small + "/" + name) == content)
            placed.insert(name);
    // Folders are copied side by side, so b's big log may fill the room before a's files are
    // placed (seen on a loaded machine): then there is nothing placed for the rerun to skip.
    ASSERT_LT(placed.size(), files.size());

    ASSERT_EQ(::mount("tmpfs", small.c_str(), "tmpfs", MS_REMOUNT, "size=16m,mode=0777"), 0)
        << std::strerror(errno);
    const std::size_t from = peers::vsftpd_log(*peer_).size();
    EXPECT_EQ(cp(line_src, small), 0) << output_;
    EXPECT_NE(output_.find("1 request(s): 1 ready"), std::string::npos) << output_;
    EXPECT_EQ(result(), "1.0\r\n1\r\nReady\r\n");
    bool resumed = false;
    for (const auto& [name, content] : files) {
        EXPECT_TRUE(read_all(small + "/" + name) == content) << name;
        const std::multiset<std::uint64_t> offsets = asked(name, from);
        if (placed.count(name)) {
            EXPECT_TRUE(offsets.empty()) << name << " was fetched again";
        }
        for (const std::uint64_t at : offsets) resumed = resumed || at > 0;
    }
    if (kept > 0) {
        EXPECT_TRUE(resumed) << "the data kept were not used";
    }
    EXPECT_TRUE(data_areas().empty());
    std::set<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(dir_ + "/user/requests"))
        if (e.is_regular_file()) left.insert(e.path().string());
    EXPECT_TRUE(left.empty()) << *left.begin();
}

// A download's bytes are written once, on the destination's file system: a small data folder
// (on a file system of its own) holds the journals only, and the file arrives whole.
TEST_F(CmdOutcomeVsftpdTest, ASmallDataFolderHoldsNoDownloadedData) {
    const std::string small = dir_ + "/user/requests";
    LV_NEEDS(small_fs(small, "1m"),
             std::string("tmpfs could not be mounted: ") + std::strerror(errno));
    put_logs(server_);
    const std::string big(3u << 20, 'b');
    std::ofstream(server_.local + "/big.log") << big;
    ASSERT_EQ(::chown((server_.local + "/big.log").c_str(), server_.uid, server_.gid), 0);

    EXPECT_EQ(cp(server_.url + server_.logs + "/big.log", out_), 0) << output_;
    const std::string res = result();
    EXPECT_EQ(res.rfind("1.0\r\n1\r\n", 0), 0u) << res;
    const std::string got = read_all(out_ + "/big.log");
    EXPECT_TRUE(got == big) << got.size();
    EXPECT_TRUE(asked_once("big.log")) << "fetched twice";
    EXPECT_LT(bytes_below(small), 64u << 10) << "the data went through the data folder";
    for (const auto& e : fs::directory_iterator(out_))
        EXPECT_NE(e.path().filename().string().rfind(".tvx-", 0), 0u) << "a data area stayed";
}

// The password a line gives is the one its server is logged in with. A refused login ends the
// run in error with the server's reason, once (no login again with the refused password), also
// when a second run takes up the failed request; the next run with the right password copies the
// file whole through that request; a wrong password after a right one is refused in its turn
// rather than replaced by the one stored. No password shows in the output, the program log or
// the data-source files.
TEST_F(CmdOutcomeVsftpdTest, ARunWithTheRightPasswordAfterAWrongOneCopies) {
    const peers::VsftpdSetup& setup = peers::VsftpdPeers::get().setup();
    const std::string bad = "Wrong-" + setup.password;
    const std::string at = "@127.0.0.1:" + std::to_string(peer_->port()) + server_.logs;
    const std::string right = "ftp://" + setup.user + ":" + setup.password + at + "/big.log";
    const std::string wrong = "ftp://" + setup.user + ":" + bad + at + "/big.log";
    put_logs(server_);
    const std::string big(3u << 20, 'r');
    std::ofstream(server_.local + "/big.log") << big;
    ASSERT_EQ(::chown((server_.local + "/big.log").c_str(), server_.uid, server_.gid), 0);
    const auto refusals = [&](std::size_t from) {
        const std::string log = peers::vsftpd_log(*peer_).substr(from);
        std::size_t n = 0;
        for (std::size_t p = log.find("\"530 "); p != std::string::npos;
             p = log.find("\"530 ", p + 1))
            ++n;
        return n;
    };
    const auto no_password_shown = [&] {
        std::string seen = output_;
        for (const auto& e : fs::recursive_directory_iterator(dir_ + "/user"))
            if (e.is_regular_file() && e.path().extension() != ".tmp")
                seen += read_all(e.path().string());
        for (const std::string& pass : {setup.password, bad})
            EXPECT_EQ(seen.find(pass), std::string::npos) << "a password shows";
    };
    const auto expect_refused = [&](const char* what) {
        SCOPED_TRACE(what);
        const std::size_t from = peers::vsftpd_log(*peer_).size();
        EXPECT_EQ(cp(wrong, out_), 1) << output_;
        const std::string res = result();
        EXPECT_EQ(res.rfind("1.0\r\n0\r\nError\r\nFTP: ", 0), 0u) << res;
        EXPECT_NE(output_.find("failed: Copy: big.log"), std::string::npos) << output_;
        EXPECT_NE(output_.find("  reason: FTP: "), std::string::npos) << output_;
        EXPECT_EQ(output_.find("no reason was given"), std::string::npos) << output_;
        EXPECT_EQ(refusals(from), 1u) << "logged in again with a refused password";
        EXPECT_FALSE(fs::exists(out_ + "/big.log"));
        no_password_shown();
    };

    expect_refused("a wrong password first");
    // The failed request of the first run, taken up by the same line, fails again with its reason.
    expect_refused("the same wrong password again");
    EXPECT_EQ(cp(right, out_), 0) << output_;
    EXPECT_EQ(result(), "1.0\r\n1\r\nReady\r\n");
    EXPECT_NE(output_.find("1 request(s): 1 ready"), std::string::npos) << output_;
    EXPECT_EQ(output_.find("failed"), std::string::npos) << output_;
    EXPECT_TRUE(read_all(out_ + "/big.log") == big) << "the copy is not whole";
    no_password_shown();

    fs::remove(out_ + "/big.log");
    expect_refused("a wrong password after the right one");
}

// Text copies as a user makes them: with /ASCII, or with no mode at all for the extensions that go
// as text by default (*.txt). Files with CR LF and with LF line ends arrive with LF, each asked
// for once, and the copy is ready: their lengths here are not the server's, which is no sign of
// a changed or short file. An upload goes once too (this vsftpd stores the CR LF it receives).
TEST_F(CmdOutcomeVsftpdTest, TextGoesOnceAndEndsReady) {
    const std::map<std::string, std::string> files = {
        {"crlf.log", "l1\r\nl2\r\n"},
        {"lf.log", "m1\nm2\n"},
        {"crlf.txt", "t1\r\nt2\r\n"},
        {"lf.txt", "u1\nu2\n"},
    };
    fs::create_directories(server_.local);
    ASSERT_EQ(::chown(server_.local.c_str(), server_.uid, server_.gid), 0);
    for (const auto& [name, content] : files) {
        std::ofstream(server_.local + "/" + name, std::ios::binary) << content;
        ASSERT_EQ(::chown((server_.local + "/" + name).c_str(), server_.uid, server_.gid), 0);
    }
    const auto copy = [&](const std::string& mode, const std::string& src, const std::string& dst) {
        return tvx(
            {"CP \"/Result=" + result_ + "\" " + mode + "/Force \"" + src + "\" \"" + dst + "/\""});
    };
    struct Case {
        const char* mode;
        const char* source;
        std::map<std::string, std::string> want;
    };
    const Case cases[] = {
        {"/ASCII ", "crlf.log", {{"crlf.log", "l1\nl2\n"}}},
        {"/ASCII ", "lf.log", {{"lf.log", "m1\nm2\n"}}},
        {"", "*.txt", {{"crlf.txt", "t1\nt2\n"}, {"lf.txt", "u1\nu2\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + c.source);
        peers::remove_tree(out_);
        fs::create_directory(out_);
        const std::size_t from = peers::vsftpd_log(*peer_).size();
        EXPECT_EQ(copy(c.mode, server_.url + server_.logs + "/" + c.source, out_), 0) << output_;
        EXPECT_EQ(result(), "1.0\r\n1\r\nReady\r\n");
        EXPECT_NE(output_.find("1 request(s): 1 ready"), std::string::npos) << output_;
        for (const auto& [name, content] : c.want) {
            EXPECT_EQ(read_all(out_ + "/" + name), content) << name;
            EXPECT_EQ(asked(name, from).size(), 1u) << name;
        }
        EXPECT_EQ(files_in(out_).size(), c.want.size());
    }

    const std::string up = dir_ + "/up.txt";
    std::ofstream(up, std::ios::binary) << "p\nq\n";
    const std::size_t from = peers::vsftpd_log(*peer_).size();
    EXPECT_EQ(copy("", up, server_.url + server_.logs), 0) << output_;
    EXPECT_EQ(result(), "1.0\r\n1\r\nReady\r\n");
    EXPECT_EQ(read_all(server_.local + "/up.txt"), "p\r\nq\r\n");
    const std::string log = peers::vsftpd_log(*peer_).substr(from);
    std::size_t stored = 0;
    const std::string stor = "\"STOR " + server_.logs + "/up.txt\"";
    for (std::size_t at = log.find(stor); at != std::string::npos; at = log.find(stor, at + 1))
        ++stored;
    EXPECT_EQ(stored, 1u) << log;
}

class CmdOutcomePyftpdTest : public CmdOutcomeTest {
protected:
    void SetUp() override {
        CmdOutcomeTest::SetUp();
        home_ = dir_ + "/ftp-home";
        fs::create_directories(home_);
        peers::PyftpdConfig config;
        config.home = home_;
        std::string why;
        peer_ = peers::Peer::start(peers::pyftpd_spec(config), why);
        LV_NEEDS(peer_, "pyftpdlib did not start: " + why);
        // pyftpdlib confines the account to its folder: paths start there.
        server_ = Server{.url = "ftp://" + config.user + ":" + config.password +
                                "@127.0.0.1:" + std::to_string(peer_->port()),
                         .logs = "/logs",
                         .local = home_ + "/logs",
                         .uid = ::getuid(),
                         .gid = ::getgid()};
    }
    std::string home_;
    std::unique_ptr<peers::Peer> peer_;
    Server server_;
};

TEST_F(CmdOutcomePyftpdTest, MasksSelectTheNamesTheyMatch) {
    expect_masks(server_);
}

// ---- SFTP: sshd

class CmdOutcomeSftpTest : public CmdOutcomeTest {
protected:
    void SetUp() override {
        std::string why;
        LV_NEEDS(setup_.prepare(why), why);
        sshd_ = peers::Peer::start(peers::sshd_spec(setup_, peers::SshdConfig::kDefaults), why);
        LV_NEEDS(sshd_, "sshd did not start: " + why);
        CmdOutcomeTest::SetUp();
        const std::string logs = setup_.work + "/" + fs::path(dir_).filename().string();
        server_ = Server{.url = "sftp://" + setup_.user + ":" + setup_.password +
                                "@127.0.0.1:" + std::to_string(sshd_->port()),
                         .logs = logs,
                         .local = logs,
                         .uid = setup_.uid,
                         .gid = setup_.gid};
    }
    void TearDown() override {
        if (!server_.local.empty()) peers::remove_tree(server_.local);
        CmdOutcomeTest::TearDown();
    }
    // The server's host keys in the data folder's store, as a user who trusted it always.
    void trust_server() {
        fs::create_directories(dir_ + "/user");
        const std::string store = dir_ + "/user/trusted-pks.bin";
        ASSERT_TRUE(KT_File::set_path(KT_PATH_TRUST_KEYS, ku(store)));
        std::string why;
        EXPECT_TRUE(peers::trust_sshd_keys(setup_, sshd_->port(), why)) << why;
        (void)KT_File::set_path(KT_PATH_TRUST_KEYS, KT_String());
    }

    peers::SshdSetup setup_;
    std::unique_ptr<peers::Peer> sshd_;
    Server server_;
};

TEST_F(CmdOutcomeSftpTest, MasksSelectTheNamesTheyMatch) {
    trust_server();
    expect_masks(server_);
}

TEST_F(CmdOutcomeSftpTest, ASourceThatIsNotThereEndsInError) {
    trust_server();
    expect_not_found(server_);
}

TEST_F(CmdOutcomeSftpTest, ARunAfterTheMissingFileAppearedCopiesIt) {
    trust_server();
    expect_found_on_rerun(server_);
}

// The transfer client's list of trusted servers serves tvx-run when its data folder has none of
// its own: a key trusted always in the client lets the download through.
TEST_F(CmdOutcomeSftpTest, TheClientsTrustedServersAreTrustedHere) {
    put_logs(server_);
    const std::string share = dir_ + "/share";
    const std::string client = share + "/Kestrum/Tarvex";
    fs::create_directories(client);
    ASSERT_TRUE(KT_File::set_path(KT_PATH_TRUST_KEYS, ku(client + "/trusted-pks.bin")));
    std::string why;
    EXPECT_TRUE(peers::trust_sshd_keys(setup_, sshd_->port(), why)) << why;
    (void)KT_File::set_path(KT_PATH_TRUST_KEYS, KT_String());
    const char* was = std::getenv("XDG_DATA_HOME");
    const std::string saved = was ? was : "";
    ::setenv("XDG_DATA_HOME", share.c_str(), 1);
    const int status = cp(server_.url + server_.logs + "/error.log", out_);
    if (was)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(status, 0) << output_;
    EXPECT_EQ(read_all(out_ + "/error.log"), "e\n");
    EXPECT_FALSE(fs::exists(dir_ + "/user/trusted-pks.bin"));
}

// A server whose key nobody trusted: the reason names the key and how to trust it.
TEST_F(CmdOutcomeSftpTest, AnUnknownHostKeyIsRefusedWithItsFingerprint) {
    put_logs(server_);
    EXPECT_EQ(cp(server_.url + server_.logs + "/*", out_), 1) << output_;
    EXPECT_NE(output_.find("Server key not accepted."), std::string::npos) << output_;
    EXPECT_NE(output_.find("(fingerprint SHA256:"), std::string::npos) << output_;
    EXPECT_NE(output_.find("\"Always trust this server\""), std::string::npos) << output_;
    EXPECT_TRUE(files_in(out_).empty());
}

// ---- HTTP: nginx

class CmdOutcomeHttpTest : public CmdOutcomeTest {
protected:
    void SetUp() override {
        CmdOutcomeTest::SetUp();
        std::string why;
        pki_ = peers::TestPki::make(why);
        tls_port_ = peers::free_port();
        if (pki_) peer_ = peers::Peer::start(peers::nginx_spec(*pki_, tls_port_), why);
        if (peer_ && !peers::wait_port(tls_port_, 10000, peer_->pid())) peer_.reset();
        LV_NEEDS(peer_, "nginx did not start: " + why);
        const std::string www = peer_->dir() + "/www";
        fs::create_directories(www + "/logs");
        for (const auto& [name, content] : kLogs) std::ofstream(www + "/logs/" + name) << content;
        peers::open_for_web_user(*peer_);
        site_ = "http://127.0.0.1:" + std::to_string(peer_->port());
    }
    std::unique_ptr<peers::TestPki> pki_;
    std::unique_ptr<peers::Peer> peer_;
    std::string site_;
    std::uint16_t tls_port_ = 0;
};

// A certificate nobody trusted: refused, and the standard error says why, which certificate it
// was (its SHA-256 fingerprint as OpenSSL shows it) and how to trust it, as for a host key.
TEST_F(CmdOutcomeHttpTest, AnUntrustedCertificateIsRefusedWithTheReason) {
    std::string shown;
    ASSERT_EQ(peers::run_program({"/usr/bin/openssl", "x509", "-noout", "-fingerprint", "-sha256",
                                  "-in", pki_->leaf_cert},
                                 &shown),
              0)
        << shown;
    const std::string fingerprint = shown.substr(shown.find('=') + 1, 95);
    EXPECT_EQ(cp("https://127.0.0.1:" + std::to_string(tls_port_) + "/logs/error.log", out_), 1)
        << output_;
    EXPECT_NE(output_.find("request 1 failed"), std::string::npos) << output_;
    EXPECT_EQ(output_.find("no reason was given"), std::string::npos) << output_;
    EXPECT_NE(output_.find("  reason: HTTP: SSL negotiation failed."), std::string::npos)
        << output_;
    EXPECT_NE(output_.find("(SHA-256 fingerprint " + fingerprint + ")"), std::string::npos)
        << fingerprint << "\n" << output_;
    EXPECT_NE(output_.find("\"Always trust this server\""), std::string::npos) << output_;
    EXPECT_EQ(result().rfind("1.0\r\n0\r\nError\r\n", 0), 0u);
    EXPECT_TRUE(files_in(out_).empty());
}

TEST_F(CmdOutcomeHttpTest, ASourceThatIsNotThereEndsInError) {
    struct Case {
        std::string source;
        std::string missing;  // the name the reason gives
    };
    for (const Case& c : {Case{"/logs/gone.log", "gone.log"}, Case{"/nothere/gone.log", ""}}) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(cp(site_ + c.source, out_), 1) << output_;
        const std::string res = result();
        EXPECT_EQ(res.rfind("1.0\r\n0\r\nError\r\n", 0), 0u) << res;
        if (!c.missing.empty()) {
            EXPECT_EQ(res,
                      "1.0\r\n0\r\nError\r\nThe file(s) " + c.missing + " could not be found.");
        }
        EXPECT_NE(output_.find("reason: "), std::string::npos) << output_;
        EXPECT_TRUE(files_in(out_).empty());
    }
    // The one that is there comes.
    ASSERT_EQ(cp(site_ + "/logs/error.log", out_), 0) << output_;
    EXPECT_EQ(read_all(out_ + "/error.log"), "e\n");
}

// An upload the server refuses (413: longer than it takes) is skipped with the server's answer
// and the summary counts no byte of it; one it takes counts its bytes.
TEST_F(CmdOutcomeHttpTest, TheSummaryCountsWhatReachedTheServer) {
    fs::create_directories(peer_->dir() + "/www/limited");
    peers::open_for_web_user(*peer_);
    const std::string big = dir_ + "/big.log";
    const std::string small = dir_ + "/small.log";
    std::ofstream(big) << std::string(200000, 'b');
    std::ofstream(small) << std::string(30000, 's');
    EXPECT_EQ(cp(big, site_ + "/limited"), 4) << output_;
    EXPECT_NE(output_.find("413"), std::string::npos) << output_;
    EXPECT_EQ(summary_bytes(output_), -1) << output_;
    EXPECT_FALSE(fs::exists(peer_->dir() + "/www/limited/big.log"));
    EXPECT_EQ(cp(small, site_ + "/limited"), 0) << output_;
    EXPECT_NEAR(summary_bytes(output_), 30000, 1024) << output_;
    EXPECT_EQ(fs::file_size(peer_->dir() + "/www/limited/small.log"), 30000u);
}

// A destination folder the server will not list (nginx's /small/: no WebDAV listing there, 405,
// and no index page, 403), or whose parent it will not list: the copy fails at once with the
// server's answer, not with a listing that does not parse, and asks for the listing once, not
// again and again until its tries run out.
TEST_F(CmdOutcomeHttpTest, AFolderTheServerWillNotListFailsAtOnce) {
    fs::create_directories(peer_->dir() + "/www/small");
    peers::open_for_web_user(*peer_);
    const std::string local = dir_ + "/up.log";
    std::ofstream(local) << "u";
    const std::string access = peer_->dir() + "/access.log";
    for (const char* folder : {"/small", "/small/inner"}) {
        SCOPED_TRACE(folder);
        const std::size_t before = read_all(access).size();
        EXPECT_EQ(cp(local, site_ + folder), 1) << output_;
        EXPECT_NE(output_.find("reason: HTTP: 40"), std::string::npos) << output_;
        EXPECT_EQ(output_.find("does not parse"), std::string::npos) << output_;
        EXPECT_EQ(result().rfind("1.0\r\n0\r\nError\r\n", 0), 0u);
        const std::string log = read_all(access).substr(before);
        const auto count = [&log](const std::string& line) { return occurrences(log, line); };
        EXPECT_EQ(count("\"PROPFIND /small/ "), 1u) << log;
        EXPECT_LE(count("\"GET /small/ "), 1u) << log;
        EXPECT_EQ(log.find("\"PUT "), std::string::npos) << log;
        EXPECT_EQ(log.find("\"MKCOL "), std::string::npos) << log;
    }
}

// A tree goes up with each new folder made by one MKCOL and not listed after it: the only
// PROPFIND of a folder made here is the check after its files. A folder that was there already is
// listed, so its file is not replaced without /Force.
TEST_F(CmdOutcomeHttpTest, AFolderMadeByTheCopyIsNotListedBeforeItsFiles) {
    const std::string www = peer_->dir() + "/www";
    fs::create_directories(www + "/tree/a/old");
    std::ofstream(www + "/tree/a/old/keep.txt") << "server";
    peers::open_for_web_user(*peer_);
    const std::string up = dir_ + "/up";
    fs::create_directories(up + "/a/new/deep");
    fs::create_directories(up + "/a/old");
    std::ofstream(up + "/a/new/f.txt") << "f";
    std::ofstream(up + "/a/new/deep/g.txt") << "g";
    std::ofstream(up + "/a/old/keep.txt") << "local";
    const std::string access = peer_->dir() + "/access.log";
    const std::size_t before = read_all(access).size();
    (void)tvx({"CP \"/Result=" + result_ + "\" /Binary \"" + up + "/*\" \"" + site_ + "/tree/\""});
    const std::string log = read_all(access).substr(before);
    const auto count = [&log](const std::string& line) { return occurrences(log, line); };
    EXPECT_EQ(read_all(www + "/tree/a/new/f.txt"), "f") << output_;
    EXPECT_EQ(read_all(www + "/tree/a/new/deep/g.txt"), "g") << output_;
    EXPECT_EQ(read_all(www + "/tree/a/old/keep.txt"), "server") << output_;
    for (const char* folder : {"/tree/a/new/", "/tree/a/new/deep/"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(count(std::string("\"MKCOL ") + folder + " "), 1u) << log;
        EXPECT_EQ(count(std::string("\"PROPFIND ") + folder + " "), 1u) << log;
    }
    EXPECT_GE(count("\"PROPFIND /tree/a/old/ "), 1u) << log;
}

// A tree of small files comes down with each folder listed once: a file that came in one piece
// is checked by the bytes that arrived, so its folder is not asked for again after its files.
TEST_F(CmdOutcomeHttpTest, AFolderOfFilesThatCameWholeIsListedOnce) {
    const std::string www = peer_->dir() + "/www";
    for (const char* folder : {"listed", "listed/sub", "listed/sub/deeper"}) {
        fs::create_directories(www + "/" + folder);
        for (const char* name : {"a.log", "b.log"})
            std::ofstream(www + "/" + folder + "/" + name) << folder << name;
    }
    peers::open_for_web_user(*peer_);
    const std::string access = peer_->dir() + "/access.log";
    const std::size_t before = read_all(access).size();
    EXPECT_EQ(cp(site_ + "/listed/", out_), 0) << output_;
    const std::string log = read_all(access).substr(before);
    for (const char* folder : {"listed", "listed/sub", "listed/sub/deeper"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(occurrences(log, std::string("\"PROPFIND /") + folder + "/ "), 1u) << log;
        for (const char* name : {"a.log", "b.log"}) {
            EXPECT_EQ(occurrences(log, std::string("\"GET /") + folder + "/" + name + " "), 1u)
                << log;
            EXPECT_EQ(read_all(out_ + "/" + folder + "/" + name), std::string(folder) + name);
        }
    }
}

// A site that answers every folder with the same page, whose relative links go on below it
// (nginx's catch-all /every/, listed with PROPFIND, and /pages/, read through its pages): a folder
// that lists what a folder above it listed is not descended into, so the copy ends, with the loop
// named on the standard error and in the program log. Only the folders of the copy are compared:
// the files of the folder named on the line come, whatever its parent lists.
TEST_F(CmdOutcomeHttpTest, ACatchAllSiteIsNotDescendedWithoutEnd) {
    fs::create_directories(peer_->dir() + "/www/every");
    std::ofstream(peer_->dir() + "/www/every.html")
        << "<html><body><a href=\"sub/\">sub/</a> <a href=\"page.log\">page.log</a> "
           "<a href=\"../\">up</a></body></html>\n";
    peers::open_for_web_user(*peer_);
    const std::string access = peer_->dir() + "/access.log";
    const std::string page = read_all(peer_->dir() + "/www/every.html");
    int n = 0;
    for (const std::string top : {"/every/", "/every/sub/", "/pages/sub/"}) {
        SCOPED_TRACE(top);
        const std::string dst = out_ + "/" + std::to_string(++n);
        fs::create_directories(dst);
        fs::remove(dir_ + "/user/tarvex.log.1");
        const std::size_t before = read_all(access).size();
        // Ready, with the folder not descended into counted as an entry skipped.
        EXPECT_EQ(cp(site_ + top, dst), 4) << output_;
        const std::string log = read_all(access).substr(before);
        const auto count = [&log](const std::string& text) { return occurrences(log, text); };
        EXPECT_EQ(count(" " + top + "sub/sub/"), 0u) << log;
        EXPECT_LE(count("\"GET " + top + "sub/ "), 1u) << log;
        // The named folder's file comes; its subfolder is the loop.
        const std::string name = fs::path(top).parent_path().filename().string();
        EXPECT_EQ(read_all(dst + "/" + name + "/page.log"), page);
        EXPECT_FALSE(fs::exists(dst + "/" + name + "/sub/page.log"));
        const std::string loop = "The folder " + name +
                                 "/sub lists the same entries as the folder 1 level(s) above it: "
                                 "a loop; it is not descended into.";
        EXPECT_NE(output_.find(loop), std::string::npos) << output_;
        const std::string program = read_all(dir_ + "/user/tarvex.log.1");
        EXPECT_NE(program.find("): " + loop), std::string::npos) << program;
    }
}

// Folders made in one go with the same subfolders list alike (names and times) one level above
// the other; only their last folders hold files. That is a tree, not a loop: every file comes,
// each way, and nothing is named a loop.
TEST_F(CmdOutcomeHttpTest, FoldersThatListAlikeAboveTheirFilesAreCopiedWhole) {
    const auto make_twins = [](const std::string& top) {
        for (const char* a : {"a", "b"})
            for (const char* b : {"a", "b"}) {
                fs::create_directories(top + "/" + a + "/" + b);
                std::ofstream(top + "/" + a + "/" + b + "/f.txt") << a << b;
            }
        const auto when = fs::last_write_time(top);
        for (const char* a : {"a", "b"}) {
            for (const char* b : {"a", "b"}) fs::last_write_time(top + "/" + a + "/" + b, when);
            fs::last_write_time(top + "/" + a, when);
        }
    };
    const std::string www = peer_->dir() + "/www";
    make_twins(www + "/twins");
    peers::open_for_web_user(*peer_);
    const std::string up = dir_ + "/up";
    make_twins(up + "/twins");
    struct Way {
        const char* name;
        std::string src;
        std::string dst;
        std::string landed;
    };
    for (const Way& way : {Way{"download", site_ + "/twins/", out_, out_ + "/twins"},
                           Way{"upload", up + "/twins/", site_ + "/back", www + "/back/twins"}}) {
        SCOPED_TRACE(way.name);
        EXPECT_EQ(cp(way.src, way.dst), 0) << output_;
        for (const char* leaf : {"a/a", "a/b", "b/a", "b/b"}) {
            const std::string name(leaf);
            EXPECT_EQ(read_all(way.landed + "/" + name + "/f.txt"), name.substr(0, 1) + name.substr(2))
                << leaf;
        }
        EXPECT_EQ(output_.find("a loop"), std::string::npos) << output_;
    }
}

// A file whose body is not of the length its listing gives (nginx's /chunked/ lists a file by
// its size on disk and sends it through SSI, which expands it): the copy never places it under
// its own name while it holds the wrong length, fetches it again, and reports it skipped once
// its tries ran out; the disk agrees, no file of that name and no data area is left.
TEST_F(CmdOutcomeHttpTest, AFileOfTheWrongLengthIsNotPlacedWhileReportedSkipped) {
    const std::string www = peer_->dir() + "/www/chunked/grows";
    fs::create_directories(www);
    std::ofstream(www + "/grows.log") << "<!--#echo var=\"DOCUMENT_URI\" -->" << std::string(64, 'g');
    std::ofstream(www + "/plain.log") << "p";
    peers::open_for_web_user(*peer_);
    // The file is tried twice, then skipped.
    fs::create_directories(dir_ + "/user");
    std::ofstream(dir_ + "/user/tarvex.ds")
        << "NODE: TYPE = GROUP|DS NAME = Tarvex\nSET NRETRIES 4\nSET NFRETRIES 1\n";
    const std::string access = peer_->dir() + "/access.log";
    const int status = cp(site_ + "/chunked/grows", out_);
    const std::string res = result();
    EXPECT_EQ(status, 4) << output_;
    EXPECT_NE(res.find("grows.log is skipped after 2 failed attempts"), std::string::npos) << res;
    EXPECT_FALSE(fs::exists(out_ + "/grows/grows.log"));
    EXPECT_EQ(read_all(out_ + "/grows/plain.log"), "p");
    // No file of the final name or hidden data area holds the wrong length.
    std::size_t areas = 0;
    for (const auto& e : fs::directory_iterator(out_ + "/grows"))
        if (e.path().filename().string().rfind(".tvx-", 0) == 0) ++areas;
    EXPECT_EQ(areas, 0u);
    const std::string log = read_all(access);
    EXPECT_EQ(occurrences(log, "\"GET /chunked/grows/grows.log "), 2u) << log;
}

// ---- the program itself

TEST_F(CmdOutcomeTest, ARunAfterTheMissingFileAppearedCopiesIt) {
    const std::string logs = dir_ + "/logs";
    expect_found_on_rerun(
        Server{.url = "", .logs = logs, .local = logs, .uid = ::getuid(), .gid = ::getgid()});
}

TEST_F(CmdOutcomeTest, HelpListsTheExitCodes) {
    ASSERT_EQ(tvx({"--help"}), 0) << output_;
    for (const char* line :
         {"  0  every line", "  1  a line was refused", "  2  a wrong call",
          "  3  the requests had not ended", "  4  every request ended ready, but"})
        EXPECT_NE(output_.find(line), std::string::npos) << line << "\n" << output_;
    EXPECT_EQ(tvx({"--bogus"}), 2);
    EXPECT_NE(output_.find("unknown option --bogus"), std::string::npos) << output_;
}

// A local copy: the summary says what was done; a refused line says why and counts.
TEST_F(CmdOutcomeTest, TheSummarySaysWhatWasDone) {
    const std::string src = dir_ + "/src";
    fs::create_directory(src);
    std::ofstream(src + "/a.log") << "a";
    ASSERT_EQ(cp(src + "/a.log", out_), 0) << output_;
    EXPECT_NE(output_.find("tvx-run: 1 request(s): 1 ready"), std::string::npos) << output_;
    EXPECT_EQ(read_all(out_ + "/a.log"), "a");
    // The program log is written without --verbose, with the request's end.
    const std::string log = read_all(dir_ + "/user/tarvex.log.1");
    EXPECT_NE(log.find("Request (ID = 1, Completed): Copy"), std::string::npos) << log;

    EXPECT_EQ(tvx({"CP /Bogus \"" + src + "/a.log\" \"" + out_ + "/\""}), 1);
    EXPECT_NE(output_.find("Unrecognized parameter"), std::string::npos) << output_;
    EXPECT_NE(output_.find("0 request(s): 0 ready; 1 line(s) refused"), std::string::npos)
        << output_;
}

// Folders of one name made at once in a chain list alike (one folder, same time): that is no loop,
// the file at the bottom comes.
TEST_F(CmdOutcomeTest, AChainOfFoldersOfOneNameIsNoLoop) {
    const std::string src = dir_ + "/src";
    fs::create_directories(src + "/logs/logs/logs/logs");
    std::ofstream(src + "/logs/logs/logs/logs/a.log") << "a";
    ASSERT_EQ(cp(src + "/logs", out_), 0) << output_;
    EXPECT_EQ(read_all(out_ + "/logs/logs/logs/logs/a.log"), "a");
    EXPECT_EQ(output_.find("loop"), std::string::npos) << output_;
}

// A run finds its data folder or its journal folder in use by another run (which holds a lock on
// the folder): it waits, does nothing when its time-out passes and says why; once the folders
// are free the same line runs.
TEST_F(CmdOutcomeTest, AFolderInUseByAnotherRunIsWaitedFor) {
    const std::string src = dir_ + "/src";
    fs::create_directory(src);
    std::ofstream(src + "/a.log") << "a";
    const std::string data = dir_ + "/user";
    const std::string journals = dir_ + "/journals";
    for (const std::string& held : {data, journals}) {
        SCOPED_TRACE(held);
        fs::create_directories(held);
        const int fd = ::open(held.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        const int status = tvx({"--timeout", "1", "--requests", journals,
                                "CP \"" + src + "/a.log\" \"" + out_ + "/\""});
        ::close(fd);
        EXPECT_EQ(status, 3) << output_;
        EXPECT_NE(output_.find("another run uses " + data + " or " + journals), std::string::npos)
            << output_;
        EXPECT_NE(output_.find("nothing was done: the folders are still in use"), std::string::npos)
            << output_;
        EXPECT_FALSE(fs::exists(out_ + "/a.log"));
    }
    ASSERT_EQ(tvx({"--requests", journals, "CP \"" + src + "/a.log\" \"" + out_ + "/\""}), 0)
        << output_;
    EXPECT_EQ(read_all(out_ + "/a.log"), "a");
    EXPECT_EQ(output_.find("another run"), std::string::npos) << output_;
}

// A data-source file that cannot be read stops the run with the file, the line and the reason,
// and the file is left as it was with a copy beside it.
TEST_F(CmdOutcomeTest, ADamagedDataSourceFileIsNamedWithItsLine) {
    const std::string data = dir_ + "/user";
    fs::create_directories(data);
    const std::string bad =
        "NODE: TYPE = GROUP|DS NAME = Tarvex\nSET COMMENT ok\nSET NO_SUCH_KEY 1\n";
    std::ofstream(data + "/tarvex.ds") << bad;
    EXPECT_EQ(tvx({"CP \"" + dir_ + "/none\" \"" + out_ + "/\""}), 2);
    for (const std::string& part :
         {data + "/tarvex.ds: line 3: the setting \"NO_SUCH_KEY\" of \"Tarvex\" is not valid",
          "a copy was kept as " + data + "/tarvex.ds.damaged"})
        EXPECT_NE(output_.find(part), std::string::npos) << part << "\n" << output_;
    EXPECT_EQ(read_all(data + "/tarvex.ds"), bad);
}

// The progress line is for a terminal: under a pseudo-terminal it is drawn (and taken away
// again before the summary), through a pipe it is not.
TEST_F(CmdOutcomeTest, ProgressGoesToATerminalOnly) {
    const std::string src = dir_ + "/src";
    fs::create_directory(src);
    std::ofstream(src + "/big.log") << std::string(1u << 20, 'p');
    const std::string line = "CP /Force \"" + src + "/big.log\" \"" + out_ + "/\"";
    const std::string data = dir_ + "/user";
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::execl(TVX_RUN_EXE, TVX_RUN_EXE, "--data", data.c_str(), "--timeout", "60", line.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The child leads a session of its own, and so a group: however the test process ends, the
    // run ends with it.
    lvtest::keep_group(pid);
    std::string seen;
    for (int i = 0; i < 600; ++i) {  // at most a minute
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;  // the program ended and closed the terminal
        seen.append(buf, static_cast<std::size_t>(n));
    }
    ::close(master);
    int status = 0;
    const pid_t ended = ::waitpid(pid, &status, 0);
    lvtest::release_group(pid);
    ASSERT_EQ(ended, pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
    EXPECT_NE(seen.find("\rtvx-run: 1024.0 Kb of 1024.0 Kb (100%)"), std::string::npos) << seen;
    EXPECT_NE(seen.find("\r\033[K"), std::string::npos) << seen;
    EXPECT_NE(seen.find("1 request(s): 1 ready"), std::string::npos) << seen;

    fs::remove(out_ + "/big.log");
    ASSERT_EQ(tvx({line}), 0) << output_;
    EXPECT_EQ(output_.find('\r'), std::string::npos) << output_;
    EXPECT_NE(output_.find("1 request(s): 1 ready; 1024.0 Kb in "), std::string::npos) << output_;
}

}  // namespace cmd_outcome

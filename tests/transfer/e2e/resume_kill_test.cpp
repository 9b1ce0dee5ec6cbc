// tvx-run killed with SIGKILL at random points of a transfer and started again with the same line,
// as a user whose session died would do: every start goes on with the request restored from the
// journals (the repeated line joins it), the last one ends it, and the result is byte-exact.
// What the FTP server sent or received over all the runs (vsftpd's transfer log) shows how much
// was transferred again.
//
// TVX_KILL_ROUNDS sets the kills per case (default 5), TVX_KILL_MB the size of the single files in
// MB (default 64). TVX_KILL_LONG=1 is the long form run by hand: 20 kills, files of 1 GiB and a
// tree of 2,000 files, the kills spread over the whole transfer. A bandwidth limit in the
// data-source file keeps each transfer long enough that the kills land in the middle of it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/kt_file.h"
#include "http_peers.h"
#include "peer_rig.h"
#include "sftp_client.h"
#include "sshd_peer.h"
#include "sshd_trust.h"
#include "test_text.h"
#include "tests/support/machine_needs.h"
#include "tests/support/process_keeper.h"
#include "vsftpd_peer.h"

namespace resume_kill_test {

// Kills `root` and every process below it at once with SIGKILL: a server that forked a process
// for each session, which may have left the server's process group, ends whole, as in a crash.
void kill_tree(pid_t root) {
    std::map<pid_t, std::vector<pid_t>> children;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(e.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        // "pid (comm) state ppid ...": the name may hold spaces and parentheses.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        if (rest >> state >> parent) children[parent].push_back(std::stoi(name));
    }
    std::vector<pid_t> all = {root};
    for (std::size_t i = 0; i < all.size(); ++i)
        for (const pid_t child : children[all[i]]) all.push_back(child);
    for (const pid_t pid : all) ::kill(pid, SIGKILL);
}

// The most a TCP send buffer grows to by the kernel's tuning (the third field of tcp_wmem).
std::int64_t send_buffer_max() {
    std::ifstream in("/proc/sys/net/ipv4/tcp_wmem");
    std::int64_t low = 0, def = 0, high = 0;
    return in >> low >> def >> high ? high : std::int64_t{4} << 20;
}

unsigned env_number(const char* name, unsigned fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    const unsigned long n = std::strtoul(v, &end, 10);
    return end == v ? fallback : static_cast<unsigned>(n);
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// One tvx-run process, its output in a file.
class TvxRun {
public:
    TvxRun(const std::vector<std::string>& args, const std::string& out) : out_(out) {
        std::vector<std::string> argv = {TVX_RUN_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        // However the test process ends, the run ends with it.
        pid_ = lvtest::spawn_kept(raw.data(), &actions);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~TvxRun() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            (void)wait();
        }
    }
    TvxRun(const TvxRun&) = delete;
    TvxRun& operator=(const TvxRun&) = delete;
    bool started() const { return pid_ > 0; }
    void kill9() {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
    }
    // Its exit status; -1 when it was killed or did not run.
    int wait() {
        if (pid_ <= 0) return -1;
        int status = 0;
        const pid_t got = ::waitpid(pid_, &status, 0);
        lvtest::release_group(pid_);
        pid_ = -1;
        if (got <= 0) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Whether it ended within `ms`; `status` its exit status.
    bool ended_within(unsigned ms, int& status) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            int st = 0;
            const pid_t got = ::waitpid(pid_, &st, WNOHANG);
            if (got == pid_) {
                lvtest::release_group(pid_);
                pid_ = -1;
                status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    std::string out_;
    pid_t pid_ = -1;
};

// The bytes a server log says it sent (`download`) or received for the files below `path`:
// vsftpd's "OK DOWNLOAD: ... "/path", N bytes" and "FAIL DOWNLOAD ..." lines, or the SFTP
// server's "close "/path" bytes read R written W".
std::int64_t logged_bytes(const std::string& log, const std::string& path, bool download) {
    std::int64_t total = 0;
    std::istringstream in(log);
    static const std::regex ftp(
        R"rx((OK|FAIL) (DOWNLOAD|UPLOAD): Client "[^"]*", "([^"]*)", (\d+) bytes)rx");
    static const std::regex sftp(R"rx(close "([^"]*)" bytes read (\d+) written (\d+))rx");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, ftp)) {
            if ((m[2] == "DOWNLOAD") == download && m[3].str().rfind(path, 0) == 0)
                total += std::stoll(m[4]);
        } else if (std::regex_search(line, m, sftp)) {
            if (m[1].str().rfind(path, 0) == 0) total += std::stoll(download ? m[2] : m[3]);
        }
    }
    return total;
}

// How often the FTP server's log shows a download of a file below `path` begun ("RETR").
unsigned retrieved(const std::string& log, const std::string& path) {
    unsigned n = 0;
    std::istringstream in(log);
    const std::string command = "\"RETR " + path;
    for (std::string line; std::getline(in, line);)
        if (line.find("FTP command:") != std::string::npos &&
            line.find(command) != std::string::npos)
            ++n;
    return n;
}

// The downloads of vsftpd's log, by the control connection (its process) that ran them: the
// file, where each RETR began (its REST offset, 0 without one), the bytes vsftpd wrote into its
// data connection, and the reply to the ABOR that followed it ("" when none followed).
struct Retr {
    std::string pid;
    std::string path;
    std::int64_t offset = 0;
    std::int64_t bytes = -1;
    std::string abor_reply;
};

std::vector<Retr> retrs(const std::string& log) {
    static const std::regex pid(R"rx(\[pid (\d+)\])rx");
    // vsftpd shows the Telnet bytes before ABOR as "?".
    static const std::regex command(
        R"rx(FTP command: Client "[^"]*", "(REST (\d+)|RETR ([^"]*)|\?*ABOR"))rx");
    static const std::regex response(R"rx(FTP response: Client "[^"]*", "(\d{3}) )rx");
    static const std::regex sent(R"rx((OK|FAIL) DOWNLOAD: Client .*, (\d+) bytes)rx");
    std::vector<Retr> out;
    std::map<std::string, std::int64_t> rest;
    std::map<std::string, std::size_t> last, aborted;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        std::smatch m, p;
        if (!std::regex_search(line, p, pid)) continue;
        const std::string who = p[1];
        if (std::regex_search(line, m, command)) {
            if (m[2].matched) {
                rest[who] = std::stoll(m[2]);
            } else if (m[1].str().find("ABOR") != std::string::npos) {
                if (last.count(who)) aborted[who] = last[who];
            } else {
                last[who] = out.size();
                out.push_back(
                    {.pid = who, .path = m[3], .offset = rest[who], .bytes = -1, .abor_reply = {}});
                rest[who] = 0;
            }
        } else if (std::regex_search(line, m, sent) && last.count(who)) {
            out[last[who]].bytes = std::stoll(m[2]);
        } else if (std::regex_search(line, m, response) && aborted.count(who) &&
                   m[1] != "426") {
            // The reply to ABOR; a 426 before it is the broken transfer's.
            out[aborted[who]].abor_reply = m[1];
            aborted.erase(who);
        }
    }
    return out;
}

// What one case moves: its files, where from and where to, and the line that does it.
struct Case {
    std::string name;
    std::string line;
    // The files of the source and where each must arrive.
    std::vector<std::pair<std::string, std::string>> files;
    std::string server_path;  // the server's side, for its log
    bool download = true;
    // What the server may count beyond the files' sizes for each run that was killed, and for
    // each that ended by itself (those that ended before their kill and the last).
    std::int64_t per_kill = 0;
    std::int64_t per_end = 0;
    // The most downloads of it the FTP server may see begun per run (0: not counted).
    unsigned pieces_per_run = 0;
};

class ResumeKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = peers::temp_dir("e2e-kill");
        data_ = dir_ + "/user";
        std::filesystem::create_directories(data_);
        long_ = env_number("TVX_KILL_LONG", 0) != 0;
        rounds_ = env_number("TVX_KILL_ROUNDS", long_ ? 20 : 5);
        const unsigned mb = env_number("TVX_KILL_MB", 0);
        size_ =
            mb != 0 ? std::int64_t{mb} * 1000 * 1000 : (long_ ? std::int64_t{1} << 30 : 64000000);
        tree_files_ = long_ ? 2000 : 300;
        const unsigned seed = env_number("TVX_KILL_SEED", static_cast<unsigned>(::getpid()));
        rng_.seed(seed);
        RecordProperty("seed", static_cast<int>(seed));
        std::fprintf(stderr, "kill points from seed %u (TVX_KILL_SEED)\n", seed);
    }
    void TearDown() override {
        if (!HasFailure() && !std::getenv("TVX_KILL_KEEP")) peers::remove_tree(dir_);
    }

    // The data-source file of a first start with a bandwidth limit in both directions (KB/s),
    // and settings of the FTP data sources ("SET RESUME_PUT YES": interrupted uploads resume at
    // the server's size, off by default).
    // `settings`: more of the program's (the retry counts, say).
    void limit_bandwidth(unsigned kb_per_s, const std::string& ftp_settings = "",
                         const std::string& settings = "") {
        kb_per_s_ = kb_per_s;
        std::ofstream(data_ + "/tarvex.ds")
            << "NODE: TYPE = GROUP|DS NAME = Tarvex\nSET BWT_SPEED_IN " << kb_per_s
            << "\nSET BWT_SPEED_OUT " << kb_per_s << "\n"
            << settings
            << (ftp_settings.empty() ? ""
                                     : "NODE: TYPE = GROUP|FTP NAME = Tarvex|Ftp\n" + ftp_settings);
    }

    std::vector<std::string> args(const std::string& line) const {
        // The last run may have most of a long form's transfer left.
        const std::int64_t whole_s = size_ / 1000 / std::max<std::int64_t>(kb_per_s_, 1);
        const std::string limit = std::to_string(std::max<std::int64_t>(120, 3 * whole_s));
        std::vector<std::string> a = {"--data", data_, "--timeout", limit, line};
        if (std::getenv("TVX_KILL_VERBOSE")) a.insert(a.begin(), "--verbose");
        return a;
    }

    // Kills tvx-run `rounds_` times at random points while it runs `c.line`, then lets a last run
    // end it. Returns the last run's exit status.
    int kill_and_finish(const Case& c) {
        const std::string out = dir_ + "/tvx-run.out";
        // Within the first seconds, or spread over the whole transfer where the kills are few
        // for its length.
        std::int64_t bytes = 0;
        for (const auto& file : c.files) {
            std::error_code ec;
            const auto n = std::filesystem::file_size(file.first, ec);
            if (!ec) bytes += static_cast<std::int64_t>(n);
        }
        const std::int64_t ms_whole = bytes / std::max<std::int64_t>(kb_per_s_, 1);
        const auto latest = static_cast<unsigned>(
            std::max<std::int64_t>(2500, ms_whole * 3 / 2 / std::max(rounds_, 1u)));
        std::uniform_int_distribution<unsigned> delay(300, latest);
        for (unsigned i = 0; i < rounds_; ++i) {
            TvxRun run(args(c.line), out);
            if (!run.started()) return -1;
            int status = 0;
            if (run.ended_within(delay(rng_), status)) {
                // Done before the kill: the next round starts from what is there.
                ++early_;
                continue;
            }
            run.kill9();
            (void)run.wait();
            ++kills_;
            most_kept_ = std::max(most_kept_, kept_bytes());
        }
        TvxRun last(args(c.line), out);
        const int status = last.wait();
        output_ = file_text(out);
        return status;
    }

    // The bytes of the files in the requests folder.
    std::int64_t kept_bytes() const {
        std::int64_t bytes = 0;
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(data_ + "/requests", ec))
            if (e.is_regular_file(ec)) bytes += static_cast<std::int64_t>(e.file_size(ec));
        return bytes;
    }
    // The requests folder holds nothing but the journals of ended requests.
    void expect_no_data_area() {
        EXPECT_LT(kept_bytes(), 1 << 20) << "the data area of a finished request stayed";
    }

    std::string dir_, data_, output_;
    bool long_ = false;
    unsigned rounds_ = 5, kills_ = 0, early_ = 0, tree_files_ = 300, kb_per_s_ = 8000;
    // The most the requests folder held when a run was killed.
    std::int64_t most_kept_ = 0;
    std::int64_t size_ = 64000000;
    std::mt19937 rng_;
};

}  // namespace resume_kill_test

namespace resume_kill_test {

// Another line for the copy of a failed run: made from the file's address and the local
// folder; whether it goes on from what the failed run kept, or (copying otherwise) clears it
// and fetches the file anew.
struct OtherLine {
    std::function<std::string(const std::string&, const std::string&)> line;
    bool resumes = true;
};

// A single file, a tree of small files, both ways, over one server.
class ResumeKillServerTest : public ResumeKillTest {
protected:
    // The server's folder for this test's files, owned by its account.
    virtual std::string work() const = 0;
    virtual std::string url() const = 0;
    // The address of a path of the server's disk (the server names it by that path, but for
    // a web server, whose paths start at its content folder).
    virtual std::string at(const std::string& disk) const { return url() + disk; }
    virtual std::string server_log() const = 0;
    virtual void give(const std::string& path) const = 0;
    // Whether the server's log tells the bytes of each transfer.
    virtual bool logs_bytes() const { return true; }
    // Stops the whole server, as a crash or a reboot of its machine would.
    virtual void stop_server() { ADD_FAILURE() << "no restart of this server"; }
    // Starts it again on its port; its log starts empty.
    virtual void start_server_again() { ADD_FAILURE() << "no restart of this server"; }

    std::string make_big(const std::string& path) {
        const std::string content = sftptest::random_bytes(static_cast<std::size_t>(size_), 11);
        std::ofstream(path, std::ios::binary) << content;
        return content;
    }

    // Every file arrived byte for byte; what the server sent or took over all the runs is at
    // most the files' sizes and what the case allows for each run.
    void check(const Case& c, int status) {
        EXPECT_EQ(status, 0) << output_;
        std::int64_t size = 0;
        for (const auto& [from, to] : c.files) {
            const std::string want = file_text(from);
            size += static_cast<std::int64_t>(want.size());
            EXPECT_TRUE(file_text(to) == want) << to << " differs from " << from;
        }
        expect_no_data_area();
        // An upload reads its source where it is: the requests folder never holds a copy.
        if (!c.download) {
            EXPECT_LT(most_kept_, 1 << 20) << "the source was copied";
        }
        std::fprintf(stderr, "%s: %u kills, %u runs ended early; %lld bytes\n", c.name.c_str(),
                     kills_, early_, static_cast<long long>(size));
        // OpenSSH's internal SFTP server logs its transfers to syslog only.
        if (!logs_bytes()) return;
        const std::int64_t moved = logged_bytes(server_log(), c.server_path, c.download);
        std::fprintf(stderr, "%s: the server moved %lld bytes\n", c.name.c_str(),
                     static_cast<long long>(moved));
        EXPECT_GE(moved, size);
        const std::int64_t ends = std::int64_t{early_} + 1;
        EXPECT_LE(moved - size, std::int64_t{kills_} * c.per_kill + ends * c.per_end)
            << "more was transferred again than the kills can explain";
        if (c.pieces_per_run == 0) return;
        const unsigned pieces = retrieved(server_log(), c.server_path);
        std::fprintf(stderr, "%s: %u pieces fetched over %u runs\n", c.name.c_str(), pieces,
                     rounds_ + 1);
        EXPECT_LE(pieces, (rounds_ + 1) * c.pieces_per_run)
            << "what a restart lacked was fetched in many small pieces";
    }

    void single_download(bool in_parts = true) {
        const std::string remote = work() + "/big.bin";
        (void)make_big(remote);
        give(remote);
        const std::string local = dir_ + "/in";
        std::filesystem::create_directories(local);
        // In parts, a run costs about one part: a kill what is in flight on every connection
        // when it lands; and for each part that ended before the file's end, in a run killed or
        // not, what the server had already pushed into its connection (some MB on the loopback).
        const std::int64_t part = (size_ + kParts - 1) / kParts;
        const Case c{.name = "download",
                     .line = "CP /Binary \"" + at(remote) + "\" \"" + local + "/\"",
                     .files = {{remote, local + "/big.bin"}},
                     .server_path = remote,
                     .download = true,
                     .per_kill = in_parts ? std::max(part, kInFlight) : kInFlight,
                     .per_end = in_parts ? part : 0,
                     .pieces_per_run = in_parts ? 2u * static_cast<unsigned>(kParts) : 0u};
        check(c, kill_and_finish(c));
    }

    void single_upload() {
        const std::string local = dir_ + "/big.bin";
        (void)make_big(local);
        const std::string remote = work() + "/up";
        std::filesystem::create_directories(remote);
        give(remote);
        const Case c{.name = "upload",
                     .line = "CP /Binary \"" + local + "\" \"" + at(remote) + "/\"",
                     .files = {{local, remote + "/big.bin"}},
                     .server_path = remote,
                     .download = false,
                     .per_kill = kResent};
        check(c, kill_and_finish(c));
    }

    void tree_download() {
        // Small files go fast: a lower limit keeps the kills inside the tree's transfer.
        limit_bandwidth(1500);
        const std::string remote = work() + "/tree";
        const std::string local = dir_ + "/tree-in";
        std::filesystem::create_directories(local);
        Case c{.name = "tree",
               .line = "CP /Binary \"" + at(remote) + "\" \"" + local + "/\"",
               .files = {},
               .server_path = remote,
               .download = true,
               .per_kill = kInFlight};
        make_tree(remote, local + "/tree", c);
        for (const auto& e : std::filesystem::recursive_directory_iterator(remote))
            give(e.path().string());
        give(remote);
        check(c, kill_and_finish(c));
    }

    // A tree of small files up to the server: every file whole at the end, whatever the kills
    // cut (a file sent but not yet recorded as sent goes again). Small files go without a
    // sub-journal and are sent again whole after a kill: a kill costs at most the files whose
    // records were in progress, those of one batch, which is at most one folder.
    void tree_upload() {
        limit_bandwidth(1500);
        const std::string local = dir_ + "/tree-up";
        const std::string remote = work() + "/tree-dst";
        std::filesystem::create_directories(remote);
        give(remote);
        Case c{.name = "tree upload",
               .line = "CP /Binary \"" + local + "\" \"" + at(remote) + "/\"",
               .files = {},
               .server_path = remote,
               .download = false};
        make_tree(local, remote + "/tree-up", c);
        std::map<std::string, std::int64_t> per_folder;
        for (const auto& file : c.files)
            per_folder[std::filesystem::path(file.first).parent_path().string()] +=
                static_cast<std::int64_t>(std::filesystem::file_size(file.first));
        for (const auto& [folder, bytes] : per_folder) c.per_kill = std::max(c.per_kill, bytes);
        check(c, kill_and_finish(c));
    }

    // Runs the download of the test's big file `remote` into `local` again: it ends ready, the
    // file is whole and nothing is left of the transfer. The bytes the server's log shows sent
    // for the file, -1 where the server logs none.
    std::int64_t rerun(const std::string& line, const std::string& local,
                       const std::string& remote, const std::string& content) {
        const std::string out = dir_ + "/tvx-run.out";
        TvxRun again(args(line), out);
        EXPECT_EQ(again.wait(), 0) << file_text(out);
        EXPECT_TRUE(file_text(local + "/big.bin") == content);
        expect_nothing_left(local);
        return logs_bytes() ? logged_bytes(server_log(), remote, true) : -1;
    }

    // Runs `line` and kills it (SIGKILL) as soon as `due` holds: true when it did within a
    // minute (else the run's output is in `output_`).
    bool kill_when(const std::string& line, const std::function<bool()>& due) {
        const std::string out = dir_ + "/tvx-run.out";
        TvxRun run(args(line), out);
        if (!run.started()) return false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int early = 0;
        while (!due() && !run.ended_within(5, early) && std::chrono::steady_clock::now() < until) {
        }
        const bool hit = due();
        run.kill9();
        (void)run.wait();
        output_ = file_text(out);
        return hit;
    }

    // The server's folder `name` below the work folder holding the test's big file, both the
    // account's: the file's path; `content` receives its bytes.
    std::string big_file_in(const std::string& name, std::string& content) {
        const std::string folder = work() + "/" + name;
        std::filesystem::create_directories(folder);
        give(folder);
        const std::string remote = folder + "/big.bin";
        content = make_big(remote);
        give(remote);
        return remote;
    }

    // The server is lost in the middle of a download: the request fails after its retries and
    // keeps what arrived; the same line run again with the server back fetches only the rest,
    // and leaves neither a sub-journal nor a data area behind. `at_end`: the server is lost
    // just after the file was placed whole instead, which the first run reports as done.
    // `in_parts`: the file comes in parts on several connections (else in one piece).
    // `again`: a rerun by another line of the same copy instead.
    void lost_server_download(bool at_end, bool in_parts = false, const OtherLine& again = {}) {
        namespace fs = std::filesystem;
        size_ = 24000000;
        const std::string frag = in_parts ? "" : "SET MIN_FRAG_SIZE 100000000\n";
        limit_bandwidth(at_end ? 16000 : 3000, frag,
                        "SET NRETRIES 2\nSET NFRETRIES 2\n"
                        "NODE: TYPE = GROUP|SFTP NAME = Tarvex|SFtp\n" +
                            frag);
        std::string content;
        const std::string remote = big_file_in("big", content);
        if (!again.resumes) {
            // Text, which arrives alike in either transfer mode.
            content.clear();
            for (std::size_t n = 0; content.size() < static_cast<std::size_t>(size_); ++n)
                content += "line " + std::to_string(n) + " of a text file\n";
            content.resize(static_cast<std::size_t>(size_ - 1));
            content += '\n';
            std::ofstream(remote, std::ios::binary) << content;
        }
        // The file in a large folder: the listing that checks the source after the transfer
        // takes long enough for the server to be lost in the middle of it.
        if (at_end)
            for (unsigned i = 0; i < 20000; ++i)
                std::ofstream(work() + "/big/pad" + std::to_string(i));
        const std::string local = dir_ + "/in";
        fs::create_directories(local);
        const std::string line = "CP /Binary \"" + at(remote) + "\" \"" + local + "/\"";
        const std::string out = dir_ + "/tvx-run.out";
        std::int64_t kept = 0;
        {
            TvxRun run(args(line), out);
            ASSERT_TRUE(run.started());
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            const auto due = [&] {
                return at_end ? fs::exists(local + "/big.bin") : data_bytes(local) >= size_ / 3;
            };
            int early = 0;
            while (!due() && !run.ended_within(5, early) &&
                   std::chrono::steady_clock::now() < until) {
            }
            ASSERT_TRUE(due()) << file_text(out);
            stop_server();
            kept = data_bytes(local);
            const int status = run.wait();
            output_ = file_text(out);
            if (at_end) {
                EXPECT_EQ(status, 0) << output_;
                EXPECT_TRUE(file_text(local + "/big.bin") == content);
                expect_nothing_left(local);
                return;
            }
            EXPECT_EQ(status, 1) << output_;
            expect_lost_reason(output_);
        }
        EXPECT_GE(data_bytes(local), kept) << "the data received did not stay";
        start_server_again();
        const std::int64_t moved =
            rerun(again.line ? again.line(at(remote), local) : line, local, remote, content);
        if (again.line) {
            // The failed request went with the rerun: no journal of it stays.
            std::error_code ec;
            for (const auto& e : fs::recursive_directory_iterator(data_ + "/requests", ec))
                EXPECT_FALSE(e.is_regular_file(ec)) << e.path() << " stayed";
        }
        if (moved < 0) return;
        if (!again.resumes) {
            EXPECT_GE(moved, size_) << "data kept for another copy were taken up";
            return;
        }
        const unsigned pieces = retrieved(server_log(), remote);
        std::fprintf(stderr, "kept %lld bytes; the server sent %lld after its restart in %u pieces\n",
                     static_cast<long long>(kept), static_cast<long long>(moved), pieces);
        // Each range that is missing goes once. A piece that ends before the file does (over
        // FTP, every one but the last) leaves the server no more beyond it than its own send
        // buffer and this side's receive buffer held when it was cut short.
        const std::int64_t cut_short = in_parts && pieces > 1 ? pieces - 1 : 0;
        EXPECT_LE(moved, size_ - kept + (1 << 20) + cut_short * (send_buffer_max() + (1 << 20)))
            << "more than the rest was sent";
        if (in_parts) {
            EXPECT_LE(pieces, static_cast<unsigned>(kParts)) << "the rest went in many pieces";
        }
    }

    // A tree whose server is lost in the middle, its journals on another file system than the
    // destination (a tmpfs when the machine has one), so that the data areas lie beside the
    // destinations: the run fails, and the same line with the server back copies the rest and
    // leaves no sub-journal and no data area of the failed run anywhere.
    void lost_server_tree() {
        namespace fs = std::filesystem;
        limit_bandwidth(3000, "", "SET NRETRIES 2\nSET NFRETRIES 2\n");
        const std::string remote = work() + "/lost";
        std::vector<std::pair<std::string, std::string>> files;
        const std::string local = dir_ + "/lost-in";
        for (const std::string sub : {"", "/a", "/a/b", "/c"}) {
            fs::create_directories(remote + sub);
            give(remote + sub);
            for (unsigned i = 0; i < 4; ++i) {
                const std::string name = sub + "/f" + std::to_string(i) + ".bin";
                std::ofstream(remote + name, std::ios::binary)
                    << sftptest::random_bytes(1500000 + 1000 * i, i + 3);
                give(remote + name);
                files.emplace_back(remote + name, local + "/lost" + name);
            }
        }
        fs::create_directories(local);
        std::string shm = "/dev/shm/kt-e2e-XXXXXX";
        const bool on_shm = ::mkdtemp(shm.data()) != nullptr;
        struct Gone {
            std::string dir;
            ~Gone() {
                if (!dir.empty()) peers::remove_tree(dir);
            }
        } gone{on_shm ? shm : std::string()};
        const std::string requests = on_shm ? shm + "/requests" : data_ + "/requests";
        const std::vector<std::string> line = {
            "--data", data_, "--requests", requests, "--timeout", "120",
            "CP /Binary \"" + at(remote) + "\" \"" + local + "/\""};
        // The data areas beside the destinations and the sub-journals, by the bytes they hold.
        const auto kept = [&] {
            std::int64_t bytes = 0;
            std::error_code ec;
            for (const std::string& dir : {local, requests})
                for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
                    struct stat info {};
                    const bool area = e.path().filename().string().rfind(".tvx-", 0) == 0;
                    if ((area || dir == requests) && ::lstat(e.path().c_str(), &info) == 0 &&
                        S_ISREG(info.st_mode))
                        bytes += static_cast<std::int64_t>(info.st_blocks) * 512;
                }
            return bytes;
        };
        const std::string out = dir_ + "/tvx-run.out";
        {
            TvxRun run(line, out);
            ASSERT_TRUE(run.started());
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            int early = 0;
            // A third of the tree arrived, placed or in data areas.
            const auto arrived = [&] {
                std::int64_t bytes = 0;
                std::error_code ec;
                for (const auto& e : fs::recursive_directory_iterator(local, ec)) {
                    struct stat info {};
                    if (::lstat(e.path().c_str(), &info) == 0 && S_ISREG(info.st_mode))
                        bytes += static_cast<std::int64_t>(info.st_blocks) * 512;
                }
                return bytes;
            };
            bool ended = false;
            while (arrived() < 8000000 && !(ended = run.ended_within(5, early)) &&
                   std::chrono::steady_clock::now() < until) {
            }
            ASSERT_FALSE(ended) << "the run ended before the server was lost";
            stop_server();
            EXPECT_EQ(run.wait(), 1) << file_text(out);
            expect_lost_reason(file_text(out));
            EXPECT_GT(kept(), 0) << "nothing of what arrived stayed";
        }
        start_server_again();
        TvxRun again(line, out);
        EXPECT_EQ(again.wait(), 0) << file_text(out);
        for (const auto& [from, to] : files)
            EXPECT_TRUE(file_text(to) == file_text(from)) << to << " differs from " << from;
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(local, ec))
            EXPECT_NE(e.path().filename().string().rfind(".tvx-", 0), 0u) << e.path() << " stayed";
        for (const auto& e : fs::recursive_directory_iterator(requests, ec))
            EXPECT_FALSE(e.is_regular_file(ec)) << e.path() << " stayed";
    }

    // The server is lost twice in the middle of a download (it comes back each time): the file
    // has had its tries and is skipped, the request ends ready with that entry skipped (exit 4).
    // What arrived stays for the same line run again, which goes on behind it and leaves
    // nothing behind.
    void lost_server_twice() {
        namespace fs = std::filesystem;
        size_ = 24000000;
        // One piece: what the server sends again is what the rerun lacks.
        limit_bandwidth(3000, "SET MIN_FRAG_SIZE 100000000\n",
                        "SET NRETRIES 6\nSET NFRETRIES 1\n");
        const std::string out = dir_ + "/tvx-run.out";
        const std::string local = dir_ + "/in";
        fs::create_directories(local);
        std::string content;
        const std::string remote = big_file_in("twice", content);
        const std::string line = "CP /Binary \"" + at(remote) + "\" \"" + local + "/\"";
        std::int64_t kept = 0;
        {
            TvxRun run(args(line), out);
            ASSERT_TRUE(run.started());
            for (const std::int64_t due : {size_ / 4, size_ / 2}) {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                int early = 0;
                bool ended = false;
                while (data_bytes(local) < due && !(ended = run.ended_within(5, early)) &&
                       std::chrono::steady_clock::now() < until) {
                }
                ASSERT_FALSE(ended) << file_text(out);
                stop_server();
                start_server_again();
            }
            EXPECT_EQ(run.wait(), 4) << file_text(out);
            kept = data_bytes(local);
            EXPECT_GE(kept, size_ / 2) << "the data received did not stay";
        }
        // The server's log since its last start: the rerun's transfer alone.
        const std::int64_t moved = rerun(line, local, remote, content);
        if (moved < 0) return;
        std::fprintf(stderr, "kept %lld bytes; the rerun was sent %lld\n",
                     static_cast<long long>(kept), static_cast<long long>(moved));
        EXPECT_LE(moved, size_ - kept + (1 << 20)) << "what arrived was fetched again";
    }

    // A run that failed because its server was lost says why: the reason names the lost
    // connection.
    static void expect_lost_reason(const std::string& output) {
        const std::size_t at = output.find("  reason: ");
        ASSERT_NE(at, std::string::npos) << output;
        const std::string reason = output.substr(at, output.find('\n', at) - at);
        EXPECT_EQ(reason.find("no reason was given"), std::string::npos) << output;
        std::string words = reason;
        std::transform(words.begin(), words.end(), words.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        EXPECT_NE(words.find("connect"), std::string::npos) << output;
    }

    // The line that copies the file into the folder naming it there by its own name.
    static std::string named_dst_line(const std::string& remote, const std::string& local) {
        return "CP /Binary \"" + remote + "\" \"" + local + "/big.bin\"";
    }

    // The bytes of the data areas and sub-journals: the journal folder's and hidden files of the
    // destination folder `local`.
    // Counted by the blocks they hold: a data area in parts is written at each part's offset.
    std::int64_t data_bytes(const std::string& local) const {
        std::int64_t bytes = 0;
        const auto add = [&bytes](const std::filesystem::path& path) {
            struct stat info {};
            if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                bytes += static_cast<std::int64_t>(info.st_blocks) * 512;
        };
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(data_ + "/requests", ec))
            add(e.path());
        for (const auto& e : std::filesystem::directory_iterator(local, ec))
            if (e.path().filename().string().rfind(".tvx-", 0) == 0) add(e.path());
        return bytes;
    }
    // No sub-journal and no data area anywhere: the journal folder's temp/ is empty and the
    // destination folder holds no hidden data area.
    void expect_nothing_left(const std::string& local) const {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(data_ + "/requests/temp", ec))
            ADD_FAILURE() << e.path() << " stayed";
        for (const auto& e : std::filesystem::directory_iterator(local, ec))
            if (e.path().filename().string().rfind(".tvx-", 0) == 0)
                ADD_FAILURE() << e.path() << " stayed";
    }

    // The test tree's files of 20-49 KB in `from` and its folders a and a/b, each with where it
    // must arrive below `to`.
    void make_tree(const std::string& from, const std::string& to, Case& c) const {
        std::filesystem::create_directories(from + "/a/b");
        for (unsigned i = 0; i < tree_files_; ++i) {
            const std::string sub = i % 3 == 0 ? "" : (i % 3 == 1 ? "/a" : "/a/b");
            const std::string name = sub + "/f" + std::to_string(i) + ".log";
            std::ofstream(from + name, std::ios::binary)
                << sftptest::random_bytes(20000 + 97 * (i % 300), i);
            c.files.emplace_back(from + name, to + name);
        }
    }

    // What a kill may cost a download: the bytes in flight when it lands, in the sockets (some
    // MiB on the loopback) and received but not yet on the disk. Far below a file sent again
    // from its start.
    static constexpr std::int64_t kInFlight = 16 << 20;
    // What a kill may cost an upload that resumes at the server's size: nothing the server
    // took is sent again.
    static constexpr std::int64_t kResent = 1 << 20;
    // The parts of a download: the data source's connections (five by default) but the one kept
    // free of single-file copies.
    static constexpr std::int64_t kParts = 4;
};

class ResumeKillFtpTest : public ResumeKillServerTest {
protected:
    void SetUp() override {
        ResumeKillTest::SetUp();
        std::string why;
        LV_NEEDS(setup_.prepare(why), why);
        server_ = peers::Peer::start(peers::vsftpd_spec(setup_, peers::VsftpdOptions{}), why);
        LV_NEEDS(server_, why);
        limit_bandwidth(8000);
    }
    std::string work() const override { return setup_.work; }
    std::string url() const override {
        return "ftp://" + setup_.user + ":" + setup_.password +
               "@127.0.0.1:" + std::to_string(server_->port());
    }
    std::string server_log() const override { return peers::vsftpd_log(*server_); }
    void give(const std::string& path) const override {
        EXPECT_EQ(::chown(path.c_str(), setup_.uid, setup_.gid), 0) << path;
    }
    void stop_server() override {
        kill_tree(server_->pid());
        server_->stop();
    }
    void start_server_again() override {
        peers::PeerSpec spec = peers::vsftpd_spec(setup_, peers::VsftpdOptions{});
        spec.port = server_->port();
        std::string why;
        server_ = peers::Peer::start(spec, why);
        ASSERT_TRUE(server_) << why;
    }

    peers::VsftpdSetup setup_;
    std::unique_ptr<peers::Peer> server_;
};

TEST_F(ResumeKillFtpTest, Download) {
    single_download();
}
// One connection: what a restart fetches again is what was in flight when the kill landed.
TEST_F(ResumeKillFtpTest, DownloadInOnePiece) {
    limit_bandwidth(8000, "SET MIN_FRAG_SIZE 1000000\n");
    single_download(false);
}
// Without "Resume uploads" (off by default) too, a restart goes on behind what the server holds
// of the upload this request began.
TEST_F(ResumeKillFtpTest, Upload) {
    single_upload();
}
// With "Resume uploads" on, a restart sends only what the server lacks (REST and STOR).
TEST_F(ResumeKillFtpTest, UploadResumingAtTheServersSize) {
    limit_bandwidth(8000, "SET RESUME_PUT YES\n");
    single_upload();
    EXPECT_NE(peers::vsftpd_log(*server_).find("REST"), std::string::npos);
}
TEST_F(ResumeKillFtpTest, ALostServerKeepsWhatArrivedForTheRerun) {
    lost_server_download(false);
}
TEST_F(ResumeKillFtpTest, ALostServerKeepsThePartsThatArrivedForTheRerun) {
    lost_server_download(false, true);
}
// The rerun spells the copy otherwise: the destination names the file. It takes up the failed
// request and fetches only the rest.
TEST_F(ResumeKillFtpTest, ARerunByAnotherLineOfTheSameCopyTakesUpTheFailedOne) {
    lost_server_download(false, false, {.line = named_dst_line});
}
// The rerun copies in another transfer mode: the failed request cannot be resumed by it and
// goes, with its sub-journal and data area, and the rerun fetches the file anew.
TEST_F(ResumeKillFtpTest, ARerunInAnotherTransferModeClearsTheFailedCopy) {
    lost_server_download(false, false,
                         {.line = [](const std::string& remote, const std::string& local) {
                              return "CP /Ascii \"" + remote + "\" \"" + local + "/\"";
                          },
                          .resumes = false});
}
TEST_F(ResumeKillFtpTest, AServerLostAfterTheLastByteLeavesTheCopyDone) {
    lost_server_download(true);
}
TEST_F(ResumeKillFtpTest, AFileSkippedAfterItsServerWasLostResumesInTheRerun) {
    lost_server_twice();
}
TEST_F(ResumeKillFtpTest, ATreeWhoseServerWasLostLeavesNothingOfTheFailedRun) {
    lost_server_tree();
}

// A download in parts killed in the middle goes on with fewer connections than it has parts:
// each part's rest is fetched once, in one piece (a RETR at the offset where it stopped). A piece
// that ends before the file does is cut off with ABOR, and the server sends little beyond it (its
// own send buffer and what was on its way in the receive window); its control connection, its
// replies read, fetches the next piece. vsftpd acts on ABOR in the middle of a transfer only with
// async_abor_enable; without it the broken data connection ends the transfer.
TEST_F(ResumeKillFtpTest, AResumedDownloadInPartsFetchesEachRestOnceOnTheConnectionsItHas) {
    struct Case {
        const char* name;
        const char* conf;
    };
    const Case cases[] = {
        {.name = "synchronous ABOR", .conf = ""},
        {.name = "asynchronous ABOR", .conf = "async_abor_enable=YES\n"},
    };
    namespace fs = std::filesystem;
    size_ = 24000000;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        peers::VsftpdOptions options;
        options.extra = k.conf;
        peers::PeerSpec spec = peers::vsftpd_spec(setup_, options);
        spec.port = server_->port();
        server_.reset();
        std::string why;
        server_ = peers::Peer::start(spec, why);
        ASSERT_TRUE(server_) << why;
        limit_bandwidth(3000);
        std::string content;
        const std::string remote = big_file_in("parts" + std::to_string(&k - cases), content);
        const std::string local = dir_ + "/in-" + std::to_string(&k - cases);
        fs::create_directories(local);
        const std::string line = "CP /Binary \"" + at(remote) + "\" \"" + local + "/\"";
        const std::string out = dir_ + "/tvx-run.out";
        ASSERT_TRUE(kill_when(line, [&] { return data_bytes(local) >= size_ / 3; })) << output_;
        // Where the parts begin: the offsets of the first run's pieces.
        const std::string first = server_log();
        std::vector<std::int64_t> starts;
        for (const Retr& r : retrs(first)) starts.push_back(r.offset);
        std::sort(starts.begin(), starts.end());
        ASSERT_EQ(starts.size(), static_cast<std::size_t>(kParts)) << first;
        // Two connections for the parts (one more is kept free of single-file copies).
        limit_bandwidth(3000, "SET NTHREADS 3\n");
        {
            TvxRun again(args(line), out);
            ASSERT_EQ(again.wait(), 0) << file_text(out);
        }
        EXPECT_TRUE(file_text(local + "/big.bin") == content);
        expect_nothing_left(local);
        const std::string text = server_log();
        const std::vector<Retr> pieces = retrs(text.substr(first.size()));
        std::set<std::size_t> parts;
        std::set<std::string> connections;
        for (const Retr& r : pieces) {
            const auto after = std::upper_bound(starts.begin(), starts.end(), r.offset);
            const std::size_t part = static_cast<std::size_t>(after - starts.begin()) - 1;
            const std::int64_t end = after == starts.end() ? size_ : *after;
            std::fprintf(stderr, "%s: RETR at %lld of the part ending at %lld: %lld bytes sent\n",
                         k.name, static_cast<long long>(r.offset), static_cast<long long>(end),
                         static_cast<long long>(r.bytes));
            EXPECT_TRUE(parts.insert(part).second) << "part " << part << " fetched again";
            connections.insert(r.pid);
            if (end == size_) {
                EXPECT_EQ(r.bytes, end - r.offset);
                continue;
            }
            EXPECT_LE(r.bytes, end - r.offset + send_buffer_max() + (3 << 20)) << r.offset;
            EXPECT_TRUE(r.abor_reply == "225" || r.abor_reply == "226")
                << "no ABOR answered after the piece at " << r.offset << ": " << r.abor_reply;
        }
        EXPECT_EQ(parts.size(), static_cast<std::size_t>(kParts)) << text;
        EXPECT_LE(connections.size(), 2u) << "a connection was not used again after its ABOR";
        peers::remove_tree(local);
    }
}

// Replaces the first 64-bit little-endian `from` behind the journal head of the file `path` by
// `to`, as an alteration of the disk would; false when the file holds none.
bool alter_number(const std::string& path, std::int64_t from, std::int64_t to) {
    std::string bytes = file_text(path);
    const auto le = [](std::int64_t n) {
        std::string out(8, '\0');
        for (std::size_t i = 0; i < 8; ++i)
            out[i] = static_cast<char>(static_cast<std::uint64_t>(n) >> (8 * i));
        return out;
    };
    const std::string want = le(from), put = le(to);
    const std::size_t at = bytes.find(want, 75);
    if (at == std::string::npos) return false;
    bytes.replace(at, 8, put);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return true;
}

// A download in parts of two files killed in the middle, one file's sub-journal then altered so
// that the file's size reads 2^63-1 (its parts and the data kept are left as they were): the
// rerun takes that sub-journal for damaged and fetches the file anew from its start, in as many
// pieces as a first start cuts it into, asking for nothing past its end; the other file goes on
// from the data it kept. Both arrive byte for byte. The kill comes as the second file begins,
// while the first holds data in its parts (once the second has begun, the first may be placed
// any moment), so the second is the one altered.
TEST_F(ResumeKillFtpTest, AJournalWhoseSizeCannotBeTrueFetchesItsFileAnewOnce) {
    namespace fs = std::filesystem;
    size_ = 12000000;
    limit_bandwidth(3000);
    const std::string folder = work() + "/damage";
    fs::create_directories(folder);
    give(folder);
    std::map<std::string, std::string> content;
    for (const std::string name : {"a.bin", "b.bin"}) {
        content[name] = make_big(folder + "/" + name);
        give(folder + "/" + name);
    }
    const std::string local = dir_ + "/in";
    fs::create_directories(local);
    const std::string line = "CP /Binary \"" + at(folder) + "\" \"" + local + "/\"";
    const std::string out = dir_ + "/tvx-run.out";
    const std::string temp = data_ + "/requests/temp/";
    // Both files begun, the first with data kept.
    ASSERT_TRUE(kill_when(line, [&] {
        return fs::exists(temp + "a.bin") && fs::exists(temp + "b.bin") &&
               data_bytes(local + "/damage") >= size_ / 5;
    })) << output_;
    ASSERT_TRUE(alter_number(temp + "b.bin", size_, std::numeric_limits<std::int64_t>::max()));
    const std::string first = server_log();
    {
        TvxRun again(args(line), out);
        ASSERT_EQ(again.wait(), 0) << file_text(out);
    }
    for (const auto& [name, bytes] : content)
        EXPECT_TRUE(file_text(local + "/damage/" + name) == bytes) << name;
    expect_nothing_left(local + "/damage");
    // Where the rerun's pieces of each file began.
    const std::string rerun = server_log().substr(first.size());
    std::map<std::string, std::vector<std::int64_t>> starts;
    for (const Retr& r : retrs(rerun)) {
        EXPECT_LT(r.offset, size_) << "REST past the end of " << r.path;
        starts[fs::path(r.path).filename().string()].push_back(r.offset);
    }
    for (const auto& [name, at] : starts) {
        std::string list;
        for (const std::int64_t offset : at) list += " " + std::to_string(offset);
        std::fprintf(stderr, "the rerun's pieces of %s begin at%s\n", name.c_str(), list.c_str());
    }
    // The damaged file anew from its start, in at most as many pieces as a first start makes,
    // and whole (what the server pushed past the ends of pieces aside).
    const std::vector<std::int64_t>& b = starts["b.bin"];
    EXPECT_NE(std::find(b.begin(), b.end(), 0), b.end()) << "b.bin was not fetched anew";
    EXPECT_LE(b.size(), static_cast<std::size_t>(kParts));
    EXPECT_GE(logged_bytes(rerun, folder + "/b.bin", true), size_);
    // The sound one only what its parts lacked: behind the bytes each had kept.
    const std::vector<std::int64_t>& a = starts["a.bin"];
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(std::find(a.begin(), a.end(), 0), a.end()) << "a.bin was fetched anew";
}

// A copy killed in the middle and run again in another transfer mode: what the interrupted copy
// kept was received in binary mode, so it is cancelled and goes with its journal and data, and
// the rerun copies anew in the mode asked for (TYPE A, the file from its start), as for a copy
// that failed.
TEST_F(ResumeKillFtpTest, ARerunInAnotherTransferModeTakesTheModeAskedForOfAnInterruptedCopy) {
    namespace fs = std::filesystem;
    size_ = 24000000;
    // In one piece: a text copy goes in one piece anyway.
    limit_bandwidth(3000, "SET MIN_FRAG_SIZE 100000000\n");
    const std::string folder = work() + "/mode";
    fs::create_directories(folder);
    give(folder);
    const std::string remote = folder + "/big.bin";
    // Text, which arrives alike in either transfer mode.
    std::string content;
    for (std::size_t n = 0; content.size() < static_cast<std::size_t>(size_); ++n)
        content += "line " + std::to_string(n) + " of a text file\n";
    content.resize(static_cast<std::size_t>(size_ - 1));
    content += '\n';
    std::ofstream(remote, std::ios::binary) << content;
    give(remote);
    const std::string local = dir_ + "/in";
    fs::create_directories(local);
    const std::string out = dir_ + "/tvx-run.out";
    ASSERT_TRUE(kill_when("CP /Binary \"" + at(remote) + "\" \"" + local + "/\"", [&] {
        return data_bytes(local) >= size_ / 3;
    })) << output_;
    const std::string first = server_log();
    {
        TvxRun again(args("CP /Ascii \"" + at(remote) + "\" \"" + local + "/\""), out);
        ASSERT_EQ(again.wait(), 0) << file_text(out);
    }
    EXPECT_TRUE(file_text(local + "/big.bin") == content);
    expect_nothing_left(local);
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(data_ + "/requests", ec))
        EXPECT_FALSE(e.is_regular_file(ec)) << e.path() << " stayed";
    // The interrupted copy may have begun again before the line came: what counts is the copy
    // that ended it, the whole file in text mode.
    const std::string rerun = server_log().substr(first.size());
    EXPECT_NE(rerun.find("\"TYPE A\""), std::string::npos) << rerun;
    const std::vector<Retr> pieces = retrs(rerun);
    ASSERT_FALSE(pieces.empty()) << rerun;
    EXPECT_EQ(pieces.back().offset, 0) << "the binary copy was taken up\n" << rerun;
    EXPECT_EQ(pieces.back().bytes, size_) << rerun;
}

TEST_F(ResumeKillFtpTest, Tree) {
    tree_download();
}
// A tree of small files goes up, each without a sub-journal.
TEST_F(ResumeKillFtpTest, TreeUpload) {
    tree_upload();
}

// A download killed in the middle whose data source is then removed (here the temporary one its
// address made): the next start drops the request and everything it left, its journal, its
// sub-journal and the data area beside the destination, says so on the standard error, and
// leaves the user's files alone. The journals lie on another file system than the destination
// (a tmpfs when the machine has one), so the data area is made beside the destination.
TEST_F(ResumeKillFtpTest, ARequestWhoseDataSourceIsGoneLeavesNothingBehind) {
    namespace fs = std::filesystem;
    const std::string remote = work() + "/big.bin";
    (void)make_big(remote);
    give(remote);
    const std::string local = dir_ + "/in";
    fs::create_directories(local);
    std::ofstream(local + "/notes.txt") << "mine";
    std::string shm = "/dev/shm/kt-e2e-XXXXXX";
    const bool on_shm = ::mkdtemp(shm.data()) != nullptr;
    const std::string requests = on_shm ? shm + "/requests" : data_ + "/requests";
    struct Gone {
        std::string dir;
        ~Gone() {
            if (!dir.empty()) peers::remove_tree(dir);
        }
    } gone{on_shm ? shm : std::string()};
    const std::string out = dir_ + "/tvx-run.out";
    // Its data area, with bytes in it: in the destination's folder or the journal folder's.
    const auto data_areas = [&] {
        std::vector<std::string> found;
        std::error_code ec;
        for (const std::string& dir : {local, requests + "/temp"})
            for (const auto& e : fs::directory_iterator(dir, ec))
                if (e.path().filename().string().rfind(".tvx-", 0) == 0 && e.is_regular_file(ec) &&
                    e.file_size(ec) > 0)
                    found.push_back(e.path().string());
        return found;
    };
    {
        TvxRun run({"--data", data_, "--requests", requests, "--timeout", "120",
                    "CP /Binary \"" + at(remote) + "\" \"" + local + "/\""},
                   out);
        ASSERT_TRUE(run.started());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (data_areas().empty() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        run.kill9();
        (void)run.wait();
    }
    const std::vector<std::string> areas = data_areas();
    ASSERT_FALSE(areas.empty()) << "no data area when the run was killed";
    if (on_shm) {
        EXPECT_EQ(fs::path(areas.front()).parent_path().string(), local);
    }
    std::size_t subs = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(requests + "/temp", ec))
        subs += e.path().filename().string().rfind(".tvx-", 0) == 0 ? 0 : 1;
    EXPECT_GT(subs, 0u) << "no sub-journal when the run was killed";
    ASSERT_TRUE(fs::remove(data_ + "/tarvex.temp.ds"));

    // The next start, with a line of its own.
    const std::string elsewhere = dir_ + "/out";
    fs::create_directories(elsewhere);
    TvxRun next({"--data", data_, "--requests", requests, "--timeout", "120",
                 "CP /Binary \"" + local + "/notes.txt\" \"" + elsewhere + "/\""},
                out);
    EXPECT_EQ(next.wait(), 0);
    const std::string said = file_text(out);
    EXPECT_NE(said.find("tvx-run: A request was removed at start: a data source it uses no "
                        "longer exists"),
              std::string::npos)
        << said;
    // It names what the request copied, never the login.
    EXPECT_NE(said.find(": big.bin in 127.0.0.1:"), std::string::npos) << said;
    EXPECT_EQ(said.find(setup_.password), std::string::npos) << said;
    for (const auto& e : fs::recursive_directory_iterator(requests, ec))
        EXPECT_FALSE(e.is_regular_file(ec)) << e.path() << " stayed";
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(local, ec))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"notes.txt"});
    EXPECT_EQ(file_text(local + "/notes.txt"), "mine");
    EXPECT_EQ(file_text(elsewhere + "/notes.txt"), "mine");
}

class ResumeKillSftpTest : public ResumeKillServerTest {
protected:
    void SetUp() override {
        ResumeKillTest::SetUp();
        std::string why;
        LV_NEEDS(setup_.prepare(why), why);
        // The SFTP server logs each file's bytes when it is closed, also those of a session
        // that ended under it ("forced close"), but only to syslog (/dev/log): a measurement by
        // hand listens there; the test cannot.
        server_ =
            peers::Peer::start(peers::sshd_spec(setup_, peers::SshdConfig::kDefaults,
                                                "Subsystem sftp internal-sftp -l INFO\n", false),
                               why);
        LV_NEEDS(server_, why);
        limit_bandwidth(8000);
        const std::string store_file = data_ + "/trusted-pks.bin";
        ASSERT_TRUE(KT_File::set_path(KT_PATH_TRUST_KEYS, ku(store_file)));
        EXPECT_TRUE(peers::trust_sshd_keys(setup_, server_->port(), why)) << why;
        (void)KT_File::set_path(KT_PATH_TRUST_KEYS, KT_String());
    }
    std::string work() const override { return setup_.work; }
    std::string url() const override {
        return "sftp://" + setup_.user + ":" + setup_.password +
               "@127.0.0.1:" + std::to_string(server_->port());
    }
    std::string server_log() const override { return peers::sshd_log(*server_); }
    bool logs_bytes() const override { return false; }
    void give(const std::string& path) const override {
        EXPECT_EQ(::chown(path.c_str(), setup_.uid, setup_.gid), 0) << path;
    }
    void stop_server() override {
        kill_tree(server_->pid());
        server_->stop();
    }
    void start_server_again() override {
        peers::PeerSpec spec = peers::sshd_spec(setup_, peers::SshdConfig::kDefaults,
                                                "Subsystem sftp internal-sftp -l INFO\n", false);
        spec.port = server_->port();
        std::string why;
        server_ = peers::Peer::start(spec, why);
        ASSERT_TRUE(server_) << why;
    }

    peers::SshdSetup setup_;
    std::unique_ptr<peers::Peer> server_;
};

TEST_F(ResumeKillSftpTest, Download) {
    single_download();
}
TEST_F(ResumeKillSftpTest, ALostServerKeepsWhatArrivedForTheRerun) {
    lost_server_download(false);
}
TEST_F(ResumeKillSftpTest, ALostServerKeepsThePartsThatArrivedForTheRerun) {
    lost_server_download(false, true);
}
TEST_F(ResumeKillSftpTest, ARerunByAnotherLineOfTheSameCopyTakesUpTheFailedOne) {
    lost_server_download(false, false, {.line = named_dst_line});
}
TEST_F(ResumeKillSftpTest, AServerLostAfterTheLastByteLeavesTheCopyDone) {
    lost_server_download(true);
}
TEST_F(ResumeKillSftpTest, ATreeWhoseServerWasLostLeavesNothingOfTheFailedRun) {
    lost_server_tree();
}
TEST_F(ResumeKillSftpTest, Upload) {
    single_upload();
}
TEST_F(ResumeKillSftpTest, Tree) {
    tree_download();
}
TEST_F(ResumeKillSftpTest, TreeUpload) {
    tree_upload();
}

// WebDAV (nginx): an upload starts over after a restart (a server keeps nothing of a PUT that
// broke off), from the source where it is; a download goes on as over the other protocols.
class ResumeKillDavTest : public ResumeKillServerTest {
protected:
    void SetUp() override {
        ResumeKillTest::SetUp();
        std::string why;
        pki_ = peers::TestPki::make(why);
        LV_NEEDS(pki_ != nullptr, why);
        server_ = peers::Peer::start(peers::nginx_spec(*pki_, peers::free_port()), why);
        LV_NEEDS(server_, why);
        limit_bandwidth(8000);
    }
    std::string www() const { return server_->dir() + "/www"; }
    std::string work() const override {
        const std::string dir = www() + "/kill";
        std::filesystem::create_directories(dir);
        return dir;
    }
    std::string url() const override {
        return "http://127.0.0.1:" + std::to_string(server_->port());
    }
    std::string at(const std::string& disk) const override {
        return url() + disk.substr(www().size());
    }
    std::string server_log() const override { return {}; }
    bool logs_bytes() const override { return false; }
    void give(const std::string&) const override {}

    std::unique_ptr<peers::TestPki> pki_;
    std::unique_ptr<peers::Peer> server_;
};

TEST_F(ResumeKillDavTest, Upload) {
    single_upload();
}
// A tree comes down listed by PROPFIND and fetched by GETs chained on the kept connections.
TEST_F(ResumeKillDavTest, TreeDownload) {
    tree_download();
}
// A tree goes up by PUTs chained on the kept connections, its folders made by MKCOL.
TEST_F(ResumeKillDavTest, TreeUpload) {
    tree_upload();
}

}  // namespace resume_kill_test

#include "peer_rig.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "tests/support/machine_needs.h"
#include "tests/support/process_keeper.h"

extern char** environ;

namespace peers {

namespace {

std::vector<char*> argv_of(std::vector<std::string>& args) {
    std::vector<char*> out;
    for (auto& a : args) out.push_back(a.data());
    out.push_back(nullptr);
    return out;
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

bool in_ci() {
    return lvtest::in_ci();
}

namespace {

enum class Claim { kTaken, kHeld, kNoFolder };

// The lock file of the port, locked, unless another process holds it. A file opened a moment
// before its last holder removed it (the keeper of an ended process removes it under its lock)
// is locked in vain: once locked, the file must still be the one at the path, or the claim is
// tried again on the file there now.
Claim lock_port_file(const std::string& dir, const std::string& file, int& fd) {
    for (int tries = 0; tries < 16; ++tries) {
        if (::mkdir(dir.c_str(), 01777) == 0) ::chmod(dir.c_str(), 01777);
        // Read access is all a lock needs.
        fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        // The folder itself goes when its last file does: made again on the next try.
        if (fd < 0 && errno == ENOENT) continue;
        struct stat there {};
        // A file there that cannot be opened (another's, or a link) is not this process's.
        if (fd < 0) return ::lstat(file.c_str(), &there) == 0 ? Claim::kHeld : Claim::kNoFolder;
        ::fchmod(fd, 0666);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return Claim::kHeld;
        }
        struct stat locked {};
        if (::fstat(fd, &locked) == 0 && ::lstat(file.c_str(), &there) == 0 &&
            locked.st_dev == there.st_dev && locked.st_ino == there.st_ino)
            return Claim::kTaken;
        ::close(fd);
    }
    return Claim::kHeld;
}

}  // namespace

bool claim_port(std::uint16_t port) {
    // Test processes run side by side and a port bound and closed again is free to anyone: two
    // processes could be told the same port a moment apart, and the peer of one would then
    // answer the other's test. A port handed out is claimed machine-wide by a lock on a file
    // under /tmp, held until this process ends (the kernel lets go of it however it ends); the
    // process keeper then removes the file, so that claims leave nothing behind.
    static std::mutex mutex;
    static std::set<std::uint16_t> held;
    const std::lock_guard<std::mutex> lock(mutex);
    if (held.count(port) != 0) return false;
    const std::string dir = "/tmp/lv-test-ports";
    const std::string file = dir + "/" + std::to_string(port);
    int fd = -1;
    switch (lock_port_file(dir, file, fd)) {
        case Claim::kHeld:
            return false;
        case Claim::kNoFolder:
            // No shared folder to claim in: the port is this process's alone at least.
            held.insert(port);
            return true;
        case Claim::kTaken:
            break;
    }
    lvtest::drop_lock_at_end(file);
    held.insert(port);  // the descriptor stays open, and with it the claim
    return true;
}

std::uint16_t free_port() {
    for (int tries = 0; tries < 64; ++tries) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return 0;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        std::uint16_t port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
            port = ntohs(a.sin_port);
        }
        ::close(fd);
        if (port == 0) return 0;
        if (claim_port(port)) return port;
    }
    return 0;
}

std::string temp_dir(const std::string& tag) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/peer-" + tag + ".XXXXXX";
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

void remove_tree(const std::string& dir) {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}

std::string expand(std::string text, const std::map<std::string, std::string>& vars) {
    for (const auto& [key, value] : vars) {
        const std::string mark = "{" + key + "}";
        for (std::size_t at = text.find(mark); at != std::string::npos;
             at = text.find(mark, at + value.size())) {
            text.replace(at, mark.size(), value);
        }
    }
    return text;
}

bool have_program(const std::string& path) {
    return ::access(path.c_str(), X_OK) == 0;
}

int run_program(const std::vector<std::string>& argv_in, std::string* output) {
    std::vector<std::string> args = argv_in;
    std::vector<char*> argv = argv_of(args);
    int pipe_fds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A group of its own reads no terminal: nothing is typed into it.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output && ::pipe2(pipe_fds, O_CLOEXEC) == 0) {
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
    }
    // However the test process ends, the program ends with it.
    const pid_t pid = lvtest::spawn_kept(argv.data(), &actions);
    posix_spawn_file_actions_destroy(&actions);
    if (pipe_fds[1] >= 0) ::close(pipe_fds[1]);
    if (output && pipe_fds[0] >= 0) {
        char buf[4096];
        ssize_t n = 0;
        while ((n = ::read(pipe_fds[0], buf, sizeof buf)) > 0)
            output->append(buf, static_cast<std::size_t>(n));
        ::close(pipe_fds[0]);
    }
    if (pid < 0) return -1;
    int status = 0;
    const pid_t ended = ::waitpid(pid, &status, 0);
    lvtest::release_group(pid);
    if (ended != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ensure_account(const std::string& user, const std::string& password, std::string& why) {
    if (::geteuid() != 0) {
        why = "making the test account " + user + " needs root";
        return false;
    }
    std::string ignored;
    if (run_program({"/usr/bin/id", "-u", user}, &ignored) != 0 &&
        run_program({"/usr/sbin/useradd", "--system", "--no-create-home", "--shell",
                     "/usr/sbin/nologin", user}) != 0) {
        why = "useradd " + user + " failed";
        return false;
    }
    // chpasswd reads "user:password" from its standard input.
    const std::string dir = temp_dir("account");
    const std::string file = dir + "/pw";
    {
        std::ofstream out(file);
        out << user << ":" << password << "\n";
    }
    std::vector<std::string> args = {"/usr/sbin/chpasswd"};
    std::vector<char*> argv = argv_of(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, file.c_str(), O_RDONLY, 0);
    pid_t pid = -1;
    int status = -1;
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (spawned) ::waitpid(pid, &status, 0);
    remove_tree(dir);
    if (!spawned || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        why = "chpasswd for " + user + " failed";
        return false;
    }
    return true;
}

bool ensure_account_retrying(const std::string& user, const std::string& password,
                             std::string& why) {
    std::mt19937 rng(static_cast<unsigned>(::getpid()));
    for (int tries = 0; tries < 8; ++tries) {
        if (ensure_account(user, password, why)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50 + rng() % 200));
    }
    return false;
}

PeerSpec tinyproxy_spec(const std::string& extra) {
    return {.name = "tinyproxy",
            .argv = {"/usr/bin/tinyproxy", "-d", "-c", "{dir}/tinyproxy.conf"},
            .files = {{"tinyproxy.conf",
                       "Port {port}\nListen 127.0.0.1\nTimeout 30\nLogLevel Info\nMaxClients 20\n"
                       "Allow 127.0.0.1\n" +
                           std::string(::geteuid() == 0 ? "User nobody\nGroup nogroup\n" : "") +
                           extra}}};
}

PeerSpec dante_spec() {
    return {.name = "dante",
            .argv = {"/usr/sbin/danted", "-f", "{dir}/danted.conf", "-N", "1"},
            .files = {{"danted.conf",
                       "logoutput: {dir}/danted.log\n"
                       "internal: 127.0.0.1 port = {port}\nexternal: 127.0.0.1\n"
                       "clientmethod: none\nsocksmethod: username none\n"
                       "user.privileged: root\nuser.unprivileged: nobody\n"
                       "client pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n}\n"
                       "socks pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n"
                       "  command: bind connect bindreply\n}\n"}},
            .needs_root = true};
}

bool wait_port(std::uint16_t port, unsigned timeout_ms, pid_t pid, bool v6) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) return false;  // it ended
        const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        sockaddr_in6 a6{};
        a6.sin6_family = AF_INET6;
        a6.sin6_addr = in6addr_loopback;
        a6.sin6_port = htons(port);
        const bool up =
            fd >= 0 && (v6 ? ::connect(fd, reinterpret_cast<sockaddr*>(&a6), sizeof a6)
                           : ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a)) == 0;
        if (fd >= 0) ::close(fd);
        if (up) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::unique_ptr<Peer> Peer::start(const PeerSpec& spec, std::string& why) {
    if (spec.argv.empty() || !have_program(spec.argv[0])) {
        why = spec.name + ": " + (spec.argv.empty() ? std::string("no program") : spec.argv[0]) +
              " is not installed (see scripts/packages/)";
        return nullptr;
    }
    if (spec.needs_root && ::geteuid() != 0) {
        why = spec.name + " needs root";
        return nullptr;
    }
    std::unique_ptr<Peer> peer(new Peer());
    peer->name_ = spec.name;
    peer->dir_ = temp_dir(spec.name);
    peer->port_ = spec.port != 0 ? spec.port : free_port();
    if (peer->dir_.empty() || peer->port_ == 0) {
        why = spec.name + ": no temporary folder or free port";
        return nullptr;
    }
    // Peers that drop privileges (to nobody) still write their files here.
    ::chmod(peer->dir_.c_str(), 0755);
    std::map<std::string, std::string> vars = spec.vars;
    vars["dir"] = peer->dir_;
    vars["port"] = std::to_string(peer->port_);
    for (const auto& [name, content] : spec.files) {
        // A name with folders ("www/.keep") makes them.
        const std::size_t slash = name.rfind('/');
        if (slash != std::string::npos) {
            std::error_code ec;
            std::filesystem::create_directories(peer->dir_ + "/" + name.substr(0, slash), ec);
        }
        std::ofstream out(peer->dir_ + "/" + name);
        out << expand(content, vars);
    }
    std::vector<std::string> args;
    for (const auto& a : spec.argv) args.push_back(expand(a, vars));
    std::vector<char*> argv = argv_of(args);
    const std::string log = peer->dir_ + "/peer.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group, so stop() reaches the children a peer forks.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    const int rc = posix_spawn(&peer->pid_, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        why = spec.name + ": posix_spawn failed: " + std::strerror(rc);
        peer->pid_ = -1;
        return nullptr;
    }
    // However the test process ends, the peer ends with it.
    lvtest::keep_group(peer->pid_);
    if (!wait_port(peer->port_, spec.start_timeout_ms, peer->pid_, spec.loopback6)) {
        why = spec.name + " did not open port " + std::to_string(peer->port_) + "; its log:\n" +
              peer->log();
        return nullptr;  // the destructor stops it and keeps the folder for a look
    }
    return peer;
}

std::string Peer::log() const {
    std::string text = read_all(dir_ + "/peer.log");
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
        const std::string name = entry.path().filename().string();
        if (name != "peer.log" && name.size() > 4 && name.substr(name.size() - 4) == ".log") {
            text += "---- " + name + "\n" + read_all(entry.path().string());
        }
    }
    return text;
}

void Peer::stop() {
    if (pid_ <= 0) return;
    const pid_t group = pid_;
    ::kill(-group, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (pid_ > 0) {
        ::kill(-group, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
    ::kill(-group, SIGKILL);  // children the peer forked and left behind
    lvtest::release_group(group);
    pid_ = -1;
}

Peer::~Peer() {
    const bool failed = ::testing::Test::HasFailure();
    stop();
    if (failed && !dir_.empty()) {
        const std::string text = log();
        std::cerr << "[peer " << name_ << "] kept " << dir_ << "; log tail:\n"
                  << text.substr(text.size() > 4000 ? text.size() - 4000 : 0) << "\n";
        return;
    }
    remove_tree(dir_);
}

}  // namespace peers

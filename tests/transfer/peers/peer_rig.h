// The rig for real peers in tests: a server from Debian's packages started for one test on
// 127.0.0.1. It writes the peer's configuration into a temporary folder, takes a free port,
// starts the program with posix_spawn (standard output and error into "peer.log" of the folder),
// waits until the port accepts connections, and stops the peer at the end (SIGTERM, then
// SIGKILL). When the test failed, the folder and the log stay and the log's tail is printed.
// However the test process ends, its peers end with it (a keeper process ends their groups).
//
// A peer that cannot start (not installed, no root where it needs root, a port that never
// opens) fails the test under CI=true and skips it elsewhere, with the reason:
//
//   peers::PeerSpec spec{.name = "tinyproxy", .argv = {"/usr/bin/tinyproxy", "-d", "-c",
//   "{dir}/t.conf"},
//                        .files = {{"t.conf", "Port {port}\nListen 127.0.0.1\n"}}};
//   PEER_START(proxy, spec);
//   connect to proxy->port() ...
//
// Placeholders in arguments and files: {dir} (the folder), {port} (the peer's port), and any
// {name} of PeerSpec::vars.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace peers {

struct PeerSpec {
    std::string name;
    std::vector<std::string> argv{};  // argv[0] is the program's absolute path
    std::vector<std::pair<std::string, std::string>> files{};  // name in the folder, content
    std::map<std::string, std::string> vars{};
    bool needs_root = false;
    unsigned start_timeout_ms = 60000;
    bool loopback6 = false;  // the peer listens on ::1, not 127.0.0.1
    std::uint16_t port = 0;  // the peer's port; 0 takes a free one (a restart passes the old one)
};

class Peer {
public:
    // Null with the reason in `why` when the peer could not be started.
    static std::unique_ptr<Peer> start(const PeerSpec& spec, std::string& why);
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    std::uint16_t port() const { return port_; }
    const std::string& dir() const { return dir_; }
    pid_t pid() const { return pid_; }
    // The peer's log so far ("peer.log" and any log file the configuration names).
    std::string log() const;
    // Stops the peer now (the destructor does it otherwise).
    void stop();

private:
    Peer() = default;

    std::string name_;
    std::string dir_;
    std::uint16_t port_ = 0;
    pid_t pid_ = -1;
};

// True under CI=true: a peer that cannot start is then a failure, not a skip.
bool in_ci();
// A port on 127.0.0.1 that nothing listens on now, handed out once on this machine while this
// process lives.
std::uint16_t free_port();
// Claims `port` for this process until it ends, unless this or another test process holds it.
bool claim_port(std::uint16_t port);
// A new private folder under $TMPDIR (or /tmp).
std::string temp_dir(const std::string& tag);
void remove_tree(const std::string& dir);
// A folder of temp_dir that goes with its scope.
class ScopedTempDir {
public:
    explicit ScopedTempDir(const std::string& tag) : path_(temp_dir(tag)) {}
    ~ScopedTempDir() { remove_tree(path_); }
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
// "{key}" replaced by each value.
std::string expand(std::string text, const std::map<std::string, std::string>& vars);
// Whether a program exists and can be run.
bool have_program(const std::string& path);
// Runs a program to its end (posix_spawn, no shell, standard input from /dev/null, in a process
// group the keeper ends should the test process end first); its exit status, -1 when it did not
// run.
int run_program(const std::vector<std::string>& argv, std::string* output = nullptr);
// A local account with this password for peers that check system users (dante); needs root.
bool ensure_account(const std::string& user, const std::string& password, std::string& why);
// The same, tried again a few times: test processes run in parallel, and useradd or chpasswd of
// two at once may meet the passwd lock.
bool ensure_account_retrying(const std::string& user, const std::string& password,
                             std::string& why);

// tinyproxy as an HTTP CONNECT proxy on 127.0.0.1; `extra`: more configuration lines
// ("BasicAuth user password").
PeerSpec tinyproxy_spec(const std::string& extra = "");
// dante as a SOCKS4 and SOCKS5 proxy on 127.0.0.1 (no authentication, or a local account's user
// name and password), for CONNECT and BIND.
PeerSpec dante_spec();
// Waits until 127.0.0.1:port (with `v6` [::1]:port) accepts a connection.
bool wait_port(std::uint16_t port, unsigned timeout_ms, pid_t pid, bool v6 = false);

}  // namespace peers

// Starts a peer into `var` (a std::unique_ptr<peers::Peer>), or fails (CI) or skips the test.
#define PEER_START(var, spec)                                    \
    std::string var##_why;                                       \
    auto var = ::peers::Peer::start((spec), var##_why);          \
    if (!var) {                                                  \
        if (::peers::in_ci()) {                                  \
            FAIL() << "peer did not start: " << var##_why;       \
        } else {                                                 \
            GTEST_SKIP() << "peer did not start: " << var##_why; \
        }                                                        \
    }

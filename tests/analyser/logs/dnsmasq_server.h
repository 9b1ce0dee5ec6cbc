// dnsmasq from Debian's package, started on 127.0.0.1 at a free port with a generated
// configuration and a query log, and stopped again at the end of the test.
#pragma once

#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process_keeper.h"

extern char** environ;

namespace logs_test {

inline constexpr const char* kDnsmasq = "/usr/sbin/dnsmasq";

// A UDP port on 127.0.0.1 that nothing uses now; with keep_open the socket stays bound (a
// server that never answers).
class LoopbackUdpPort {
public:
    explicit LoopbackUdpPort(bool keep_open = false) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
        if (!keep_open) Close();
    }
    ~LoopbackUdpPort() { Close(); }
    LoopbackUdpPort(const LoopbackUdpPort&) = delete;
    LoopbackUdpPort& operator=(const LoopbackUdpPort&) = delete;
    [[nodiscard]] int port() const { return port_; }

private:
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
    int port_ = 0;
};

class DnsmasqServer {
public:
    [[nodiscard]] static bool Available() { return ::access(kDnsmasq, X_OK) == 0; }

    DnsmasqServer(const std::filesystem::path& folder, const std::string& name,
                  const std::vector<std::string>& lines)
        : log_(folder / (name + ".log")) {
        // The free UDP port may be taken for TCP, which dnsmasq also listens on; then it ends at
        // once and another port is tried.
        for (int attempt = 0; attempt < 5 && !Start(folder, name, lines); ++attempt) {
        }
    }
    ~DnsmasqServer() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        lvtest::release_group(pid_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    DnsmasqServer(const DnsmasqServer&) = delete;
    DnsmasqServer& operator=(const DnsmasqServer&) = delete;

    [[nodiscard]] bool Running() const {
        return pid_ > 0 && QueryLog().find("started") != std::string::npos;
    }
    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    [[nodiscard]] std::string QueryLog() const {
        std::ifstream in(log_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    // One try on a new port; true once dnsmasq has logged its start.
    bool Start(const std::filesystem::path& folder, const std::string& name,
               const std::vector<std::string>& lines) {
        port_ = LoopbackUdpPort().port();
        std::error_code ignored;
        std::filesystem::remove(log_, ignored);
        const std::filesystem::path conf = folder / (name + ".conf");
        {
            std::ofstream out(conf);
            out << "no-resolv\nno-hosts\nbind-interfaces\nlisten-address=127.0.0.1\n"
                << "port=" << port_ << "\nlog-queries\nlog-facility=" << log_.string() << "\n";
            for (const std::string& line : lines) out << line << "\n";
        }
        std::vector<std::string> args = {kDnsmasq, "--keep-in-foreground",
                                         "--pid-file=", "--conf-file=" + conf.string()};
        if (::geteuid() == 0) args.push_back("--user=root");
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        // A process group of its own, which ends with the test process however that ends.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        const int spawned = ::posix_spawn(&pid_, kDnsmasq, nullptr, &attr, argv.data(), environ);
        posix_spawnattr_destroy(&attr);
        if (spawned != 0) {
            pid_ = 0;
            return false;
        }
        lvtest::keep_group(pid_);
        // Ready once it has logged its start; ended when it could not take the port.
        for (int i = 0; i < 100 && !Running(); ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (Running()) return true;
        ::kill(pid_, SIGTERM);
        lvtest::release_group(pid_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        return false;
    }

    std::filesystem::path log_;
    int port_ = 0;
    pid_t pid_ = 0;
};

}  // namespace logs_test

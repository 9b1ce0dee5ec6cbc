// In-process servers for the tests: an echo server (every connection gets back what it sends)
// and scripted stubs that answer one connection at a time with a script, for the replies real
// peers never give (refusals, odd address types, cut or endless replies).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace peers {

class LocalServer {
public:
    // Runs `serve` for each accepted connection, on a thread of its own; the server closes the
    // socket afterwards.
    explicit LocalServer(std::function<void(int fd)> serve);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    std::uint16_t port() const { return port_; }
    bool ok() const { return listen_fd_ >= 0; }
    unsigned accepted() const { return accepted_.load(); }

private:
    void accept_loop();

    std::function<void(int)> serve_;
    int listen_fd_ = -1;
    int stop_fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<unsigned> accepted_{0};
    std::thread acceptor_;
    std::vector<std::thread> workers_;
};

// Copies what arrives back until the peer closes.
void echo(int fd);
// Reads exactly n bytes (fewer when the peer closed or `timeout_ms` passed).
std::string read_n(int fd, std::size_t n, unsigned timeout_ms = 5000);
// Reads until `end` has arrived (included) or the peer closed.
std::string read_until(int fd, const std::string& end, unsigned timeout_ms = 5000);
bool write_all(int fd, const std::string& bytes);

}  // namespace peers

/*
 * Runs small TCP servers on threads inside the test process, with blocking socket helpers for
 * their scripts. An acceptor thread hands each connection to a worker thread that runs the serve
 * callback. The destructor wakes the acceptor through an eventfd, then joins the threads before
 * closing the descriptors.
 */
#include "local_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace peers {

LocalServer::LocalServer(std::function<void(int fd)> serve) : serve_(std::move(serve)) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    stop_fd_ = ::eventfd(0, EFD_CLOEXEC);
    // sin_port stays 0, so bind lets the kernel choose a port and getsockname reads it back.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listen_fd_ < 0 || stop_fd_ < 0 ||
        ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listen_fd_, 16) != 0 ||
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (listen_fd_ >= 0) ::close(listen_fd_);
        listen_fd_ = -1;
        return;
    }
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
}

LocalServer::~LocalServer() {
    if (stop_fd_ >= 0) {
        const std::uint64_t one = 1;
        (void)!::write(stop_fd_, &one, sizeof one);
    }
    // Once the acceptor has ended nothing adds to workers_, so the loop needs no lock. Each join
    // waits for serve_ to return: a callback still blocked on its socket holds up the destructor.
    if (acceptor_.joinable()) acceptor_.join();
    for (auto& w : workers_) w.join();
    if (listen_fd_ >= 0) ::close(listen_fd_);
    if (stop_fd_ >= 0) ::close(stop_fd_);
}

void LocalServer::accept_loop() {
    for (;;) {
        pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++accepted_;
        workers_.emplace_back([this, fd] {
            serve_(fd);
            ::close(fd);
        });
    }
}

void echo(int fd) {
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return;
        if (!write_all(fd, std::string(buf, static_cast<std::size_t>(n)))) return;
    }
}

namespace {

bool wait_readable(int fd, unsigned timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(timeout_ms)) > 0;
}

}  // namespace

std::string read_n(int fd, std::size_t n, unsigned timeout_ms) {
    std::string out;
    char buf[4096];
    // The timeout covers each wait, not the whole read. For n = 5000 the reads ask for at most
    // 4096 bytes, then 904 after a full first one, so later bytes stay in the socket.
    while (out.size() < n && wait_readable(fd, timeout_ms)) {
        const std::size_t want = std::min(sizeof buf, n - out.size());
        const ssize_t got = ::read(fd, buf, want);
        if (got <= 0) break;
        out.append(buf, static_cast<std::size_t>(got));
    }
    return out;
}

std::string read_until(int fd, const std::string& end, unsigned timeout_ms) {
    std::string out;
    char c = 0;
    // One byte per read, so nothing after `end` is consumed.
    while (out.find(end) == std::string::npos && wait_readable(fd, timeout_ms)) {
        if (::read(fd, &c, 1) != 1) break;
        out.push_back(c);
    }
    return out;
}

bool write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace peers

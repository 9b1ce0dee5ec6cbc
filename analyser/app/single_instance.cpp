/*
 * Decides through a file lock which copy runs, and passes short messages to that copy over a Unix
 * socket. Acquire prepares the folder, takes the lock and only then binds the socket, so the lock
 * alone settles who is first. The running copy calls TakeMessage, while another copy uses the
 * static Tell, which needs no object. Both descriptors stay open until the destructor.
 */
#include "analyser/app/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/app_dirs.h"

namespace {

constexpr const char* kLockName = "/instance.lock";
constexpr const char* kSocketName = "/instance.sock";
constexpr std::size_t kMaxMessage = 64;

// A real folder (not a link) of this user that nobody else may enter.
// The socket's address; false when the path does not fit.
bool SocketAddress(const std::string& folder, sockaddr_un& address) {
    const std::string path = folder + kSocketName;
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    // The terminating zero must fit too: with the 108 bytes that Linux gives sun_path, 107
    // characters is the longest path.
    if (path.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

void SetTimeout(int fd, int option, long milliseconds) {
    const timeval limit{.tv_sec = milliseconds / 1000, .tv_usec = milliseconds % 1000 * 1000};
    (void)::setsockopt(fd, SOL_SOCKET, option, &limit, sizeof(limit));
}

}  // namespace

SingleInstance::SingleInstance(std::string folder) : folder_(std::move(folder)) {}

SingleInstance::~SingleInstance() {
    if (listen_fd_ >= 0) {
        ::close(listen_fd_);
        // Only the copy that holds the lock listens, so the socket file is this copy's own.
        (void)::unlink((folder_ + kSocketName).c_str());
    }
    // Released last: once the lock is free another copy may bind its own socket at this path, and
    // an unlink after that would remove it.
    if (lock_fd_ >= 0) ::close(lock_fd_);
}

std::string SingleInstance::DefaultFolder() {
    return platform::runtime_dir("logvane2006").string();
}

bool SingleInstance::PrepareFolder() {
    if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    // A folder of ours that others may enter is closed again; anything else is refused.
    if (::lstat(folder_.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
        info.st_uid == ::getuid() && (info.st_mode & 077) != 0)
        (void)::chmod(folder_.c_str(), 0700);
    // This test has the last word, whatever mkdir and chmod achieved.
    return platform::is_private_folder(folder_);
}

SingleInstance::Start SingleInstance::Fail(std::string problem) {
    problem_ = std::move(problem);
    start_ = Start::Failed;
    return Start::Failed;
}

SingleInstance::Start SingleInstance::Acquire() {
    // Opening the lock file again would make a second open file description, and flock would
    // refuse it as if another copy held the lock.
    if (start_) return *start_;
    if (!PrepareFolder())
        return Fail("the folder " + folder_ + " is not a private folder of this user");
    const std::string lock_path = folder_ + kLockName;
    lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_fd_ < 0) return Fail(lock_path + ": " + std::strerror(errno));
    if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(lock_fd_);
        lock_fd_ = -1;
        if (error == EWOULDBLOCK) {
            start_ = Start::AlreadyRunning;
            return Start::AlreadyRunning;
        }
        return Fail(lock_path + ": " + std::strerror(error));
    }
    // The holder's process id, for whoever looks at the folder; nothing reads it.
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Cut to nothing first, as a shorter id would leave the tail of a longer one behind. A failure
    // here does not affect the lock.
    if (::ftruncate(lock_fd_, 0) == 0) (void)!::write(lock_fd_, pid.data(), pid.size());
    // Failing to listen is not fatal: the answer stays First with the reason in problem_, and
    // TakeMessage then finds listen_fd_ at -1.
    if (!Listen()) problem_ = folder_ + kSocketName + ": " + std::strerror(errno);
    start_ = Start::First;
    return Start::First;
}

bool SingleInstance::Listen() {
    sockaddr_un address;
    if (!SocketAddress(folder_, address)) {
        // No system call has failed at this point, so errno is set by hand for the text Acquire
        // builds from it.
        errno = ENAMETOOLONG;
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Whoever holds the lock owns the socket: a file there was left by a copy that is gone.
    (void)::unlink(address.sun_path);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(fd, 4) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    listen_fd_ = fd;
    return true;
}

std::optional<std::string> SingleInstance::TakeMessage() {
    if (listen_fd_ < 0) return std::nullopt;
    // The accepted socket is blocking although the listener is not, so the receive timeout applies
    // to each read.
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return std::nullopt;
    ucred peer{};
    socklen_t size = sizeof(peer);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
        ::close(fd);
        return std::nullopt;
    }
    SetTimeout(fd, SO_RCVTIMEO, 500);
    std::string message;
    char buffer[kMaxMessage];
    // A stream may deliver the line in pieces, so reading goes on until a line break, 64 bytes,
    // the end of the data or a timeout. What has arrived by then is kept: "activate" without a
    // line break still counts.
    while (message.size() < kMaxMessage && message.find('\n') == std::string::npos) {
        const ssize_t got = ::read(fd, buffer, kMaxMessage - message.size());
        if (got <= 0) break;
        message.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (const auto end = message.find('\n'); end != std::string::npos) message.resize(end);
    if (message.empty()) return std::nullopt;
    return message;
}

bool SingleInstance::Tell(const std::string& folder, std::string_view message) {
    sockaddr_un address;
    if (!SocketAddress(folder, address)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    SetTimeout(fd, SO_SNDTIMEO, 1000);
    std::string line(message);
    line += '\n';
    // True means the kernel took the bytes, not that the other copy has read them. MSG_NOSIGNAL
    // turns a closed peer into a failed send instead of a SIGPIPE, which by default ends the
    // process.
    const bool sent =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
        ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
    ::close(fd);
    return sent;
}

/*
 * Resolves host names into socket addresses, renders addresses as text, and wraps the Linux socket
 * calls around one owned descriptor. An address is filled by the resolver, from a Unix-domain path
 * or from bytes the kernel returned; create, bind and connect then read its family, type, protocol
 * and length. A client calls create, connect and, if that is non-blocking, connect_result once
 * poll reports the socket writable; a listener calls create, bind, listen and accept. Failures
 * pass through fail(), which keeps errno in last_err_, and shut_ records the directions already
 * shut down.
 */
#include "net/kt_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "core/kt_file.h"
#include "core/kt_uri.h"
#include "net/kt_thread_net.h"

// ---- KT_Port ---------------------------------------------------------------------------------

KT_String KT_Port::as_str() const {
    return KT_String::format_impl(u"%u", static_cast<unsigned>(port_));
}

// Port 5001 is 19 * 256 + 137, so it comes out as "19,137".
KT_String KT_Port::as_ftp_def() const {
    return KT_String::format_impl(u"%u,%u", static_cast<unsigned>(port_ >> 8),
                                  static_cast<unsigned>(port_ & 0xFF));
}

// ---- KT_InetAddr -----------------------------------------------------------------------------

namespace {

// unique_ptr calls its deleter for non-null pointers only, so freeaddrinfo does not get a null
// list.
struct AddrInfoFree {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// The resolver's answer, retried while it says "try again" and the thread is not stopped.
int resolve(KT_ThreadNet* thread, const std::string& node, const std::string& service,
            const addrinfo& hints, std::unique_ptr<addrinfo, AddrInfoFree>& out) {
    constexpr int kTries = 3;
    // Starting from EAI_AGAIN lets the first attempt run, and makes a thread that is already
    // stopped return a failure code without any lookup.
    int rc = EAI_AGAIN;
    for (int attempt = 0; attempt < kTries && rc == EAI_AGAIN && !thread->stopped(); ++attempt) {
        addrinfo* list = nullptr;
        // Declared inside the loop body, so the operation is counted down again at the end of each
        // attempt, not after the last one.
        const KT_ConnCount count(thread);
        rc = getaddrinfo(node.empty() ? nullptr : node.c_str(), service.c_str(), &hints, &list);
        // The list pointer is meaningful only when getaddrinfo succeeds; on any error the holder
        // is emptied instead.
        out.reset(rc == 0 ? list : nullptr);
    }
    return rc;
}

}  // namespace

KT_InetAddr::KT_InetAddr() = default;

// A constructor cannot return the result of set_addr, so it is dropped; a failed lookup leaves the
// family AF_UNSPEC, which `valid` reports as false.
KT_InetAddr::KT_InetAddr(KT_ThreadNet* thread, const KT_String& host, KT_Port port, bool passive,
                         int sock_type, int protocol)
    : passive_(passive), type_(sock_type), protocol_(protocol) {
    (void)set_addr(thread, host, port);
}

// The old address is wiped before anything can fail, so a false return leaves no stale endpoint
// behind. The host text is stored even then, which lets as_str log "name => unknown host".
bool KT_InetAddr::set_addr(KT_ThreadNet* thread, const KT_String& host_text, KT_Port port) {
    addr_ = KT_INET_ADDR{};
    unix_len_ = 0;
    host_ = host_text.trim();
    KT_String name = host_;
    KT_String port_text;
    KT_String bare;
    if (KT_UriMan::cont_port(host_, &port_text, &bare)) {
        name = bare;
        port = KT_Port(static_cast<std::uint16_t>(port_text.as_unsigned()));
    }
    // Brackets belong to the URI notation and the resolver does not take them: "[::1]" must reach
    // it as "::1".
    if (name.length() >= 2 && name.data(0) == u'[' && name.data(name.length() - 1) == u']') {
        name = name.part(1, name.length() - 1);
    }
    // This test has to come before post_log, use_ipv6 and resolve, which all go through the thread
    // pointer.
    KT_Stat st(thread != nullptr, KT_STAT_AT);
    if (!st) return false;
    if (!host_.empty()) {
        thread->post_log(KT_SESS_LOG_STATUS,
                         KT_String::format_impl(u"Resolving host name \"%s\" ...", host_));
    }
    const bool prefer6 = thread->use_ipv6();
    addrinfo hints{};
    hints.ai_flags = passive_ ? AI_PASSIVE : 0;
    // Both families are requested; the preference is applied in the loop below, so the other
    // family remains as a fallback.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = type_;
    hints.ai_protocol = protocol_;
    std::unique_ptr<addrinfo, AddrInfoFree> list;
    st = resolve(thread, KT_File::native(name), std::to_string(static_cast<unsigned>(port)), hints,
                 list) == 0;
    if (!st) return false;
    // Keeps the first address of a family and replaces it only by one of the other family,
    // stopping at the preferred one. With IPv6 preferred and the answers v4a, v4b, v6a: v4a is
    // stored, v4b is skipped because the family is already AF_INET, v6a replaces v4a and ends the
    // loop. Without v6a, v4a stays.
    for (const addrinfo* a = list.get(); a; a = a->ai_next) {
        if (!a->ai_addr) continue;
        // The length limits keep the copy below within the address union.
        const bool v4 = a->ai_family == AF_INET && a->ai_addrlen <= sizeof(sockaddr_in);
        const bool v6 = a->ai_family == AF_INET6 && a->ai_addrlen <= sizeof(sockaddr_in6);
        if ((v4 && family() != AF_INET) || (v6 && family() != AF_INET6)) {
            if (v4 || v6) {
                addr_ = KT_INET_ADDR{};
                std::memcpy(&addr_, a->ai_addr, a->ai_addrlen);
                // Type and protocol follow the chosen answer, so that create(address) opens a
                // socket that fits it.
                type_ = a->ai_socktype;
                protocol_ = a->ai_protocol;
            }
        }
        if ((v6 && prefer6) || (v4 && !prefer6)) break;
    }
    return true;
}

bool KT_InetAddr::set_unix(const KT_String& path) {
    addr_ = KT_INET_ADDR{};
    host_ = path;
    const std::string bytes = KT_File::native(path);
    // The strict comparison reserves one byte of sun_path for the terminating zero, which the
    // wiped union already supplies.
    KT_Stat st(!bytes.empty() && bytes.size() < sizeof addr_.un.sun_path, KT_STAT_AT);
    if (!st) return false;
    addr_.un.sun_family = AF_UNIX;
    std::memcpy(addr_.un.sun_path, bytes.data(), bytes.size());
    // The length covers the bytes before sun_path, the path and its zero: with a two-byte family
    // field, an 11-byte path gives 2 + 11 + 1 = 14.
    unix_len_ = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + bytes.size() + 1);
    type_ = SOCK_STREAM;
    protocol_ = 0;
    return true;
}

// Replaces the socket address only: host text, type and protocol keep their earlier values. A null
// or empty input leaves the address unspecified.
void KT_InetAddr::set_raw(const sockaddr* address, socklen_t length) {
    addr_ = KT_INET_ADDR{};
    unix_len_ = 0;
    if (!address || length == 0) return;
    // The kernel may report a length greater than the buffer it was given, so the copy is capped
    // at the size of the union.
    const socklen_t n = std::min<socklen_t>(length, sizeof addr_);
    std::memcpy(&addr_, address, n);
    if (family() == AF_UNIX) unix_len_ = n;
}

socklen_t KT_InetAddr::sa_size(bool exact) const {
    if (!exact) return sizeof addr_;
    switch (family()) {
        case AF_INET:
            return sizeof(sockaddr_in);
        case AF_INET6:
            return sizeof(sockaddr_in6);
        case AF_UNIX:
            return unix_len_;
        default:
            return 0;
    }
}

// Port 0 makes an IP address invalid here, although it can still be bound. A Unix-domain peer that
// has no path, as a client that never bound one, is invalid too.
bool KT_InetAddr::valid(bool any_family) const {
    if (any_family) return family() != AF_UNSPEC;
    if (family() == AF_UNIX) return addr_.un.sun_path[0] != '\0';
    return is_ip() && port() != 0;
}

KT_Port KT_InetAddr::port() const {
    if (family() == AF_INET) return KT_Port(ntohs(addr_.in4.sin_port));
    if (family() == AF_INET6) return KT_Port(ntohs(addr_.in6.sin6_port));
    return KT_Port(0);
}

// The port is stored in network byte order, and port() converts it back. For families without a
// port the call does nothing.
void KT_InetAddr::set_port(KT_Port port) {
    if (family() == AF_INET) addr_.in4.sin_port = htons(port);
    if (family() == AF_INET6) addr_.in6.sin6_port = htons(port);
}

// AF_UNSPEC wipes the whole address; any other value changes the family field alone and leaves the
// remaining bytes as they are.
void KT_InetAddr::set_family(int fam) {
    if (fam == AF_UNSPEC) addr_ = KT_INET_ADDR{};
    addr_.sa.sa_family = static_cast<sa_family_t>(fam);
}

KT_String KT_InetAddr::numeric() const {
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw = nullptr;
    if (family() == AF_INET) raw = &addr_.in4.sin_addr;
    if (family() == AF_INET6) raw = &addr_.in6.sin6_addr;
    if (family() == AF_UNIX) return KT_File::from_native(addr_.un.sun_path);
    if (!raw || !inet_ntop(family(), raw, text, sizeof text)) return KT_String();
    return KT_File::from_native(text);
}

std::uint32_t KT_InetAddr::as_num() const {
    return family() == AF_INET ? ntohl(addr_.in4.sin_addr.s_addr) : 0;
}

KT_String KT_InetAddr::num_as_ip(std::uint32_t n) {
    return KT_String::format_impl(u"%u.%u.%u.%u", n >> 24, (n >> 16) & 0xFF, (n >> 8) & 0xFF,
                                  n & 0xFF);
}

// Compares the whole structure, so the port counts, and for IPv6 the flow information and scope id
// as well.
bool KT_InetAddr::operator==(const KT_InetAddr& other) const {
    if (family() != other.family()) return false;
    if (family() == AF_INET)
        return std::memcmp(&addr_.in4, &other.addr_.in4, sizeof addr_.in4) == 0;
    if (family() == AF_INET6) {
        return std::memcmp(&addr_.in6, &other.addr_.in6, sizeof addr_.in6) == 0;
    }
    return false;
}

KT_String KT_InetAddr::as_str(KT_IADDR_FORM form) const {
    const bool ok = valid();
    switch (form) {
        case KT_IADDR_FTP:
            return numeric().replace(KT_String(u"."), KT_String(u","), true) + u"," +
                   port().as_ftp_def();
        case KT_IADDR_LOG:
            if (!ok)
                return host_.empty() ? KT_String(u"unknown host")
                                     : KT_String::format_impl(u"%s => %s", host_, u"unknown host");
            if (host_.empty()) {
                return KT_String::format_impl(u"ip: %s, port: %s", numeric(), port().as_str());
            }
            return KT_String::format_impl(u"%s => ip: %s, port: %s", host_, numeric(),
                                          port().as_str());
        case KT_IADDR_NUMERIC:
            if (!ok) return KT_String(u"unknown host");
            if (family() == AF_UNIX) return numeric();
            return KT_String::format_impl(u"%s:%s", numeric(), port().as_str());
    }
    return KT_String();
}

// ---- KT_Socket -------------------------------------------------------------------------------

KT_Socket::~KT_Socket() {
    (void)close();
}

// Without the self test, close() would destroy the very handle that is to be kept. The last error
// and the hang-up flag are not carried over.
void KT_Socket::take(KT_Socket& other) {
    if (&other == this) return;
    (void)close();
    fd_ = other.fd_;
    shut_ = other.shut_;
    other.fd_ = kInvalid;
    other.shut_ = 0;
}

// Has to run directly after the failing call, before another call can change errno. It returns
// false so that it can end a "call succeeded || fail()" expression.
bool KT_Socket::fail() {
    last_err_ = errno;
    return false;
}

// An object can be reused: any handle it still holds is closed before the new one is opened, and
// the shut-down bits start from zero.
bool KT_Socket::create(int family, int type, int protocol) {
    last_err_ = 0;
    (void)close();
    fd_ = ::socket(family, type | SOCK_CLOEXEC, protocol);
    KT_Stat st(fd_ != kInvalid || fail(), KT_STAT_AT);
    shut_ = 0;
    return st;
}

bool KT_Socket::create(const KT_InetAddr& address) {
    return create(address.family(), address.sock_type(), address.sock_prot());
}

bool KT_Socket::bind(const KT_InetAddr& address) {
    last_err_ = 0;
    // The form used by several calls below: without a handle the system call is skipped and
    // last_err_ stays 0; with one, fail() runs only if the call itself failed.
    KT_Stat st(valid() && (::bind(fd_, address.sa(), address.sa_size()) == 0 || fail()),
               KT_STAT_AT);
    return st;
}

bool KT_Socket::listen() {
    last_err_ = 0;
    KT_Stat st(valid() && (::listen(fd_, kBacklog) == 0 || fail()), KT_STAT_AT);
    return st;
}

// `target` gives up its old handle only after a connection has been accepted, so a failure leaves
// it and `peer` unchanged. On Linux the new socket does not inherit non-blocking mode; callers
// that need it must set it.
bool KT_Socket::accept(KT_Socket& target, KT_InetAddr& peer) {
    last_err_ = 0;
    KT_InetAddr::KT_INET_ADDR raw{};
    socklen_t length = sizeof raw;
    const int fd = ::accept4(fd_, &raw.sa, &length, SOCK_CLOEXEC);
    KT_Stat st(fd != kInvalid || fail(), KT_STAT_AT);
    if (!st) return false;
    (void)target.close();
    target.fd_ = fd;
    target.shut_ = 0;
    peer.set_raw(&raw.sa, length);
    return true;
}

bool KT_Socket::connect(const KT_InetAddr& address) {
    last_err_ = 0;
    if (!valid()) return false;
    if (::connect(fd_, address.sa(), address.sa_size()) == 0) return true;
    // With EINPROGRESS the result is true and last_err_ stays 0; the real outcome is fetched later
    // by connect_result.
    KT_Stat st(errno == EINPROGRESS || errno == EAGAIN || fail(), KT_STAT_AT);
    return st;
}

// Reading SO_ERROR also clears it in the kernel, so the outcome has to be taken from the first
// call; it is kept in last_err_.
bool KT_Socket::connect_result() {
    int err = 0;
    socklen_t length = sizeof err;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &length) != 0) return fail();
    last_err_ = err;
    return err == 0;
}

bool KT_Socket::set_nonblocking() {
    last_err_ = 0;
    // The present flags are read first and O_NONBLOCK is added to them, because F_SETFL replaces
    // the whole set.
    const int flags = valid() ? ::fcntl(fd_, F_GETFL) : -1;
    KT_Stat st(flags >= 0 && (::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) == 0 || fail()),
               KT_STAT_AT);
    return st;
}

bool KT_Socket::set_opt(int level, int option, const void* value, socklen_t length) {
    last_err_ = 0;
    KT_Stat st(valid() && (::setsockopt(fd_, level, option, value, length) == 0 || fail()),
               KT_STAT_AT);
    return st;
}

bool KT_Socket::set_opt(int level, int option, int value) {
    return set_opt(level, option, &value, sizeof value);
}

bool KT_Socket::local_addr(KT_InetAddr& address) {
    last_err_ = 0;
    KT_InetAddr::KT_INET_ADDR raw{};
    socklen_t length = sizeof raw;
    KT_Stat st(valid() && (::getsockname(fd_, &raw.sa, &length) == 0 || fail()), KT_STAT_AT);
    if (st) address.set_raw(&raw.sa, length);
    return st;
}

bool KT_Socket::peer_uid(unsigned& uid) {
    ucred cred{};
    socklen_t length = sizeof cred;
    if (!valid() || ::getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return fail();
    uid = cred.uid;
    return true;
}

bool KT_Socket::poll(bool& read, bool& write, bool& except, int timeout_ms, int wake_fd,
                     bool* woken) {
    last_err_ = 0;
    hung_up_ = false;
    pollfd fds[2] = {};
    fds[0].fd = fd_;
    fds[0].events = static_cast<short>((read ? POLLIN : 0) | (write ? POLLOUT : 0));
    fds[1].fd = wake_fd;
    fds[1].events = POLLIN;
    // Without a wake descriptor the second entry is left out of the count, and its revents is not
    // consulted.
    const nfds_t n = wake_fd == kInvalid ? 1 : 2;
    int rc = 0;
    do {
        rc = ::poll(fds, n, timeout_ms);
    } while (rc < 0 && errno == EINTR);
    // The three flags carry the request in and the result out. They are saved and cleared here, so
    // a failed or timed-out wait returns all of them false.
    const bool asked_read = read;
    const bool asked_write = write;
    const bool asked_except = except;
    read = write = except = false;
    if (woken) *woken = rc > 0 && n > 1 && (fds[1].revents & POLLIN) != 0;
    KT_Stat st(rc >= 0 || fail(), KT_STAT_AT);
    // A time-out (rc 0) is a success with no flag set; callers tell it from a failure by the
    // return value.
    if (!st || rc == 0) return st;
    const short got = fds[0].revents;
    hung_up_ = (got & POLLHUP) != 0;
    read = asked_read && (got & (POLLIN | POLLHUP | POLLRDHUP)) != 0;
    write = asked_write && (got & POLLOUT) != 0;
    // poll reports errors whether asked or not, so they are passed on if any condition was asked:
    // a caller waiting only to read also gets `except`.
    except = (asked_except || asked_read || asked_write) && (got & (POLLERR | POLLNVAL)) != 0;
    return true;
}

// The kernel may take fewer bytes than offered; the caller sends the rest, starting `count` bytes
// further on. An interrupted call is treated like a full buffer: 0 bytes and success.
bool KT_Socket::send(const void* bytes, std::size_t& count) {
    last_err_ = 0;
    const ssize_t n = valid() ? ::send(fd_, bytes, count, MSG_NOSIGNAL) : -1;
    if (n >= 0) {
        count = static_cast<std::size_t>(n);
        return true;
    }
    count = 0;
    if (valid() && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
    return fail();
}

bool KT_Socket::recv(void* buffer, std::size_t& count, bool& again) {
    last_err_ = 0;
    again = false;
    const ssize_t n = valid() ? ::recv(fd_, buffer, count, 0) : -1;
    if (n >= 0) {
        count = static_cast<std::size_t>(n);
        return true;
    }
    count = 0;
    // Sets `again` so that an empty or interrupted read is not mistaken for the end of the stream,
    // which also has a count of 0.
    if (valid() && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        again = true;
        return true;
    }
    return fail();
}

bool KT_Socket::shutdown(std::uint8_t which) {
    last_err_ = 0;
    // Drops the directions already shut: with shut_ = 1 (sending) and which = 3, the remainder is
    // 2, so only SHUT_RD is issued and shut_ becomes 3.
    const std::uint8_t todo = which & static_cast<std::uint8_t>(~shut_) & kShutBoth;
    if (todo == 0 || !valid()) return true;
    const int how = todo == kShutBoth ? SHUT_RDWR : todo == kShutSend ? SHUT_WR : SHUT_RD;
    if (::shutdown(fd_, how) != 0) return fail();
    shut_ |= todo;
    return true;
}

// A socket that was never connected (a listener, a failed attempt) refuses the shut-down with
// ENOTCONN; it is closed all the same and that refusal is not an error.
bool KT_Socket::close() {
    if (!valid()) return true;
    bool ok = shutdown(kShutBoth) || last_err_ == ENOTCONN;
    // An error from the shut-down is kept in preference to one from closing. The handle is
    // forgotten in either case, since on Linux the descriptor is released even when close reports
    // an error.
    if (::close(fd_) != 0 && ok) ok = fail();
    fd_ = kInvalid;
    shut_ = 0;
    return ok;
}

// The three value classes that name and reach every endpoint of the library: KT_Socket (one
// socket handle with the last error of its calls), KT_InetAddr (an IPv4, IPv6 or Unix-domain
// endpoint together with the host text it was made from) and KT_Port (a TCP port number with its
// text forms).
//
// Sockets are created close-on-exec, used non-blocking by the network threads, waited on with
// poll (a process may hold more than FD_SETSIZE descriptors), and send with MSG_NOSIGNAL, so a
// peer that hangs up gives EPIPE, never SIGPIPE. A socket object owns its handle: the destructor
// closes it, and `release` hands it over to another object.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_stat.h"
#include "core/kt_string.h"

class KT_ThreadNet;
class KT_Stoppable;
class KT_InetAddr;

class KT_API KT_Port {
public:
    KT_Port(std::uint16_t port = 0) : port_(port) {}  // NOLINT: a port is a number
    KT_Port(std::uint8_t high, std::uint8_t low)
        : port_(static_cast<std::uint16_t>(high * 256 + low)) {}
    operator std::uint16_t() const { return port_; }  // NOLINT
    // "%u".
    KT_String as_str() const;
    // "%u,%u" of the high and the low byte: the tail of an FTP PORT argument.
    KT_String as_ftp_def() const;

private:
    std::uint16_t port_;
};

// Text forms of an address.
enum KT_IADDR_FORM : std::uint32_t {
    KT_IADDR_FTP = 0,      // the argument of FTP's PORT command: 192,168,0,5,19,137
    KT_IADDR_LOG = 1,      // "host => ip: 1.2.3.4, port: 21"
    KT_IADDR_NUMERIC = 2,  // "1.2.3.4:21"
};

class KT_API KT_InetAddr {
public:
    union KT_INET_ADDR {
        sockaddr sa;
        sockaddr_in in4;
        sockaddr_in6 in6;
        sockaddr_un un;
    };

    KT_InetAddr();
    // Resolves at once; callers test `valid`.
    KT_InetAddr(KT_ThreadNet* thread, const KT_String& host, KT_Port port, bool passive = false,
                int sock_type = SOCK_STREAM, int protocol = IPPROTO_TCP);
    KT_InetAddr(const KT_InetAddr&) = default;
    KT_InetAddr& operator=(const KT_InetAddr&) = default;

    // Resolves `host` (which may carry ":port" of its own, overriding `port`) through the
    // system resolver: the first address of the preferred family (IPv6 when the thread prefers
    // it), else the first of the other. An empty host gives the wildcard address when passive,
    // else the loopback address. False when the name does not resolve or there is no thread
    // (the address is then unresolved); a resolver that answers with no address succeeds and
    // leaves it unresolved. Posts "Resolving host name" to the thread's informer.
    [[nodiscard]] bool set_addr(KT_ThreadNet* thread, const KT_String& host, KT_Port port);
    // A Unix-domain stream endpoint: the socket file's path.
    [[nodiscard]] bool set_unix(const KT_String& path);
    // From a socket address the system handed over (accepted peers, local names).
    void set_raw(const sockaddr* address, socklen_t length);

    const sockaddr* sa() const { return &addr_.sa; }
    sockaddr* sa() { return &addr_.sa; }
    // 16 for IPv4, 28 for IPv6, the used length for Unix-domain; with `exact` false the size of
    // the whole buffer.
    socklen_t sa_size(bool exact = true) const;
    int family() const { return addr_.sa.sa_family; }
    int sock_type() const { return type_; }
    int sock_prot() const { return protocol_; }
    bool passive() const { return passive_; }
    void set_passive(bool on) { passive_ = on; }
    const KT_String& addr_def() const { return host_; }
    // IPv4 or IPv6 with a port, or a Unix-domain path; with `any_family` only a family.
    bool valid(bool any_family = false) const;
    bool is_ip() const { return family() == AF_INET || family() == AF_INET6; }

    KT_Port port() const;
    void set_port(KT_Port port);
    void set_family(int family);
    // The numeric address without port ("" when it cannot be formatted); a Unix-domain path.
    KT_String numeric() const;
    explicit operator KT_String() const { return numeric(); }
    // IPv4 as a number, first octet in the high byte; 0 for other families.
    std::uint32_t as_num() const;
    static KT_String num_as_ip(std::uint32_t number);
    // Same family and socket address (host texts not compared); other families never equal.
    bool operator==(const KT_InetAddr& other) const;
    KT_String as_str(KT_IADDR_FORM form) const;

private:
    KT_String host_;
    bool passive_ = false;
    int type_ = SOCK_STREAM;
    int protocol_ = IPPROTO_TCP;
    KT_INET_ADDR addr_{};
    socklen_t unix_len_ = 0;
};

class KT_API KT_Socket {
public:
    static constexpr int kInvalid = -1;
    static constexpr int kBacklog = 100;
    enum : std::uint8_t { kShutSend = 1, kShutRecv = 2, kShutBoth = 3 };

    KT_Socket() = default;
    KT_Socket(const KT_Socket&) = delete;
    KT_Socket& operator=(const KT_Socket&) = delete;
    virtual ~KT_Socket();

    // Takes over the other's handle and shut-down bits; the other is left without a handle.
    void take(KT_Socket& other);
    int handle() const { return fd_; }
    bool valid() const { return fd_ != kInvalid; }
    int last_err() const { return last_err_; }

    [[nodiscard]] bool create(int family, int type, int protocol);
    [[nodiscard]] bool create(const KT_InetAddr& address);
    [[nodiscard]] bool bind(const KT_InetAddr& address);
    [[nodiscard]] bool listen();
    // A connection waiting on this listening socket into `target`, the peer into `peer`.
    [[nodiscard]] bool accept(KT_Socket& target, KT_InetAddr& peer);
    // Success also while a non-blocking connect is in progress.
    [[nodiscard]] bool connect(const KT_InetAddr& address);
    // The outcome of a non-blocking connect once the socket is writable (SO_ERROR).
    [[nodiscard]] bool connect_result();
    [[nodiscard]] bool set_nonblocking();
    [[nodiscard]] bool set_opt(int level, int option, const void* value, socklen_t length);
    [[nodiscard]] bool set_opt(int level, int option, int value);
    [[nodiscard]] bool local_addr(KT_InetAddr& address);
    // The user id of a Unix-domain peer (SO_PEERCRED); false for other sockets.
    [[nodiscard]] bool peer_uid(unsigned& uid);

    // Waits up to `timeout_ms` (-1: without limit) for the asked conditions; `wake_fd`, when not
    // -1, also ends the wait when readable. Each flag comes back true only when it was asked and
    // holds; the read flag also reports a hang-up (the next read gives the end of the stream).
    // `woken`, when given, says whether `wake_fd` was readable (only then has it anything to
    // drain). False when poll failed.
    [[nodiscard]] bool poll(bool& read, bool& write, bool& except, int timeout_ms,
                            int wake_fd = kInvalid, bool* woken = nullptr);
    // Whether the last poll found the connection closed in both directions (POLLHUP, asked or
    // not): nothing sent any more reaches the peer.
    bool hung_up() const { return hung_up_; }

    // `count` in: bytes to send (or buffer size); out: bytes sent (received). A send that would
    // block sends 0 and succeeds. A receive of 0 with `again` false is the peer's end of stream;
    // with `again` true nothing was waiting.
    [[nodiscard]] bool send(const void* bytes, std::size_t& count);
    [[nodiscard]] bool recv(void* buffer, std::size_t& count, bool& again);

    // 1 sending side, 2 receiving side, 3 both; sides already shut are not shut again.
    [[nodiscard]] bool shutdown(std::uint8_t which);
    // Shuts down what is open (a socket that was never connected is not an error) and closes.
    bool close();

private:
    [[nodiscard]] bool fail();

    int fd_ = kInvalid;
    int last_err_ = 0;
    bool hung_up_ = false;
    std::uint8_t shut_ = 0;
};

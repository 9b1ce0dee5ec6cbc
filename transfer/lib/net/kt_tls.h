// TLS over a session's socket with OpenSSL 3. KT_SSLCtxImpl holds what one file manager's
// connections share (own certificate and key, trusted roots, ciphers); KT_SSLSessImpl belongs to
// one network session: it runs the handshake (waiting in poll on the socket, bounded by the
// owner's time-out and the session's stop), moves the session's bytes, closes, and decides whether
// the server's certificate is acceptable.
//
// The decision: a manager that already trusts accepts; a certificate stored under the server name
// in the trust store is accepted; otherwise OpenSSL's chain check and the host-name check (always
// done: RFC 6125 names, IP addresses by value, ports never compared) must both pass, and with the
// explicit-trust bit the user must confirm. What does not pass is put to the user once per file
// manager; a program that is not interactive refuses it, naming the reason. Every step is a
// connection-log line.
#pragma once

#include <cstdint>
#include <memory>

#include "core/kt_export.h"
#include "core/kt_string.h"
#include "core/kt_string_std.h"

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;
typedef struct x509_st X509;
typedef struct x509_store_ctx_st X509_STORE_CTX;

class KT_FileManBase;
class KT_Informer;
class KT_Stoppable;

// What a handshake waits on: the stop of the session's thread, its wake-up descriptor (-1: none)
// and the owner's time-out.
struct KT_TlsWait {
    const KT_Stoppable& stop;
    int wake_fd;
    unsigned timeout_ms;
};
class KT_SSLCertManImpl;

class KT_API KT_SSLCtxImpl {
public:
    // The pass phrase under which the client program keeps the private key's pass phrase in its
    // settings (Blowfish, KT_String::encrypt_bf). A setting with the library's value as default;
    // the library itself gets the pass phrase in clear.
    static KT_String bf_key();
    static void set_bf_key(const KT_String& key);

    // The system bundle used when the program-folder entry 4 is empty.
    static constexpr const char16_t* kDefaultCaFile = u"/etc/ssl/certs/ca-certificates.crt";

    KT_SSLCtxImpl();
    virtual ~KT_SSLCtxImpl();
    KT_SSLCtxImpl(const KT_SSLCtxImpl&) = delete;
    KT_SSLCtxImpl& operator=(const KT_SSLCtxImpl&) = delete;

    // A new context (TLS 1.2 or later) with the own certificate, its key (and pass phrase), the
    // trusted roots and the cipher list; each empty name is skipped. On failure `error` says
    // "<step>: <OpenSSL's reason>".
    bool init(const KT_String& cert_file, const KT_String& key_file, const KT_String& pass,
              const KT_String& ca_file, const KT_String& ciphers, KT_String* error = nullptr);
    // The same from the program-folder entries 7, 5, 6, 4 (default kDefaultCaFile) and 8.
    bool init_from_table(KT_String* error = nullptr);
    void clear();
    operator SSL_CTX*() const { return ctx_; }  // NOLINT
    std::uint32_t id() const { return id_; }

private:
    static int passwd_cb(char* buffer, int size, int rwflag, void* user);

    KT_StringStd pass_;
    SSL_CTX* ctx_ = nullptr;
    std::uint32_t id_;
};

class KT_API KT_SSLSessImpl {
public:
    KT_SSLSessImpl();
    virtual ~KT_SSLSessImpl();
    KT_SSLSessImpl(const KT_SSLSessImpl&) = delete;
    KT_SSLSessImpl& operator=(const KT_SSLSessImpl&) = delete;

    // `server_name`: the trust-store key and the name sent as SNI; `expected_host`: the name the
    // certificate must carry (the server name without its port when empty); `resume`: a TLS
    // session of another connection to resume (see session()).
    bool init(KT_FileManBase* man, KT_SSLCtxImpl& ctx, int socket, KT_Informer* informer,
              std::uint32_t id, const KT_String& server_name, std::uint8_t check_mode,
              const KT_String& expected_host, const KT_String& protocol,
              const std::shared_ptr<void>& resume);
    bool connect(const KT_TlsWait& wait);
    bool accept(const KT_TlsWait& wait);

    // `count` in: room (bytes); out: bytes moved. `closed`: the peer closed the TLS connection.
    bool recv(void* buffer, std::size_t& count, bool& closed, bool& want_write);
    // The bytes must start with those of an unfinished earlier call (the session's output does).
    bool send(const void* bytes, std::size_t& count, bool& closed);
    // Sends the close notification; `pending` tells that the peer's has not come yet.
    bool shutdown(bool& pending);
    bool sd_done() const { return sd_done_; }
    // Bytes waiting inside OpenSSL: decrypted, or whole records read ahead from the socket.
    bool pending() const;
    const KT_String& last_err() const { return last_err_; }
    // This connection's TLS session for another connection to resume; empty before the handshake.
    std::shared_ptr<void> session() const;
    bool reused() const;

    static KT_SSLCertManImpl& man_cert();
    // Writes a certificate in PEM form; false for a null certificate or a file that cannot be
    // written.
    static bool save(X509* cert, const KT_String& file_name);

private:
    bool handshake(const KT_TlsWait& wait, bool client);
    bool verify(bool preverified, X509_STORE_CTX* store);
    bool host_matches(X509* leaf) const;
    bool question(X509* current, X509* leaf);
    void line(const KT_String& text, bool err = false);
    static int verify_cb(int preverified, X509_STORE_CTX* store);
    static int ex_index();

    SSL* ssl_ = nullptr;
    std::uint32_t id_ = 0;
    bool sd_done_ = false;
    bool starved_ = false;  // the last read needed more from the socket
    static constexpr std::size_t kReadAhead = 256 * 1024;
    std::uint8_t check_mode_ = 0;
    KT_String last_err_;
    KT_String expected_host_;
    KT_String protocol_;
    KT_Informer* informer_ = nullptr;
    KT_FileManBase* man_ = nullptr;
    KT_String server_name_;
    std::size_t retry_len_ = 0;
};

// Common name and issuer of a certificate as text ("" when missing).
KT_API KT_String kt_cert_common_name(X509* cert);
KT_API KT_String kt_cert_issuer(X509* cert);

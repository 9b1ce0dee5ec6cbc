/*
 * Runs TLS over an existing socket with OpenSSL: a context holds certificates, key, trusted roots
 * and ciphers, and a session object made from it does the handshake, transfers data and checks the
 * server's certificate. The order is context init, session init, connect or accept, then recv and
 * send, and finally shutdown. During a client handshake OpenSSL calls verify_cb, which finds the
 * session object through the SSL's extra data and lets verify decide, if need be by asking the
 * user through the file manager. last_err_ carries the reason of a failure out of these steps.
 */
#include "net/kt_tls.h"

#include <arpa/inet.h>
#include <poll.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "core/kt_file.h"
#include "core/kt_informer.h"
#include "core/kt_sess_msg.h"
#include "core/kt_stoppable.h"
#include "core/kt_time.h"
#include "core/kt_trust.h"
#include "core/kt_uri.h"
#include "net/kt_comm.h"
#include "net/kt_file_man_base.h"

namespace {

// Source of the context numbers, atomic so that contexts created on different threads get
// different ones; the first is 1.
std::atomic<std::uint32_t> g_ctx_ids{0};

// Null input and a failed append both give an empty string, so callers have a single case to test.
KT_String text_of(const char* bytes) {
    KT_String s;
    if (bytes && !s.append(bytes, static_cast<std::uint32_t>(std::strlen(bytes)), true)) return {};
    return s;
}

// The reason of OpenSSL's first queued error ("" without one); the queue is emptied.
KT_String err_msg() {
    // Peeking takes the oldest error, usually the cause of the later ones. An unknown code has no
    // reason string, and text_of turns that null into "".
    const unsigned long code = ERR_peek_error();
    KT_String reason = code ? text_of(ERR_reason_error_string(code)) : KT_String();
    ERR_clear_error();
    return reason;
}

std::string native(const KT_String& s) {
    return KT_File::native(s);
}

// The host to compare: without a port, without IPv6 brackets.
KT_String bare_host(const KT_String& text) {
    KT_String host = text.trim();
    KT_String port;
    KT_String without;
    if (KT_UriMan::cont_port(host, &port, &without)) host = without;
    // Neither the certificate check nor inet_pton accepts URI brackets: "[::1]" has to become
    // "::1".
    if (host.length() >= 2 && host.data(0) == u'[' && host.data(host.length() - 1) == u']') {
        host = host.part(1, host.length() - 1);
    }
    return host;
}

bool is_ip_literal(const std::string& host) {
    // Sixteen bytes hold either result: inet_pton writes 4 for IPv4 and 16 for IPv6.
    unsigned char bytes[16];
    return inet_pton(AF_INET, host.c_str(), bytes) == 1 ||
           inet_pton(AF_INET6, host.c_str(), bytes) == 1;
}

}  // namespace

// The OpenSSL call returns a negative number when the subject has no common name; that and a null
// certificate both give "".
KT_String kt_cert_common_name(X509* cert) {
    char name[4096] = {};
    if (!cert || X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, name,
                                           sizeof name) < 0) {
        return KT_String();
    }
    return text_of(name);
}

// Gives the whole issuer name on one line, in OpenSSL's "/C=.../O=.../CN=..." form, cut off if it
// exceeds the buffer.
KT_String kt_cert_issuer(X509* cert) {
    char name[4096] = {};
    if (!cert || !X509_NAME_oneline(X509_get_issuer_name(cert), name, sizeof name))
        return KT_String();
    return text_of(name);
}

namespace {

// The SHA-256 digest of a certificate as upper-case hex pairs joined by colons, the form
// `openssl x509 -fingerprint -sha256` shows ("" when it cannot be made).
KT_String cert_sha256(X509* cert) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    if (!cert || X509_digest(cert, EVP_sha256(), md, &len) != 1) return KT_String();
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    // Each byte gives two digits, high half first, so 0x4F becomes "4F". The 32 bytes of SHA-256
    // make 64 digits and 31 colons, 95 characters.
    for (unsigned i = 0; i < len; ++i) {
        if (i > 0) text += ':';
        text += kHex[md[i] >> 4];
        text += kHex[md[i] & 0x0f];
    }
    return text_of(text.c_str());
}

}  // namespace

// ---- KT_SSLCtxImpl ---------------------------------------------------------------------------

namespace {

std::mutex g_key_lock;

KT_String& key_setting() {
    static KT_String key(u"tarvex:tls:key:phrase");  // 21 characters
    return key;
}

}  // namespace

// The copy is made before the guard releases the lock, so a concurrent set_bf_key cannot change
// the text halfway through.
KT_String KT_SSLCtxImpl::bf_key() {
    std::lock_guard guard(g_key_lock);
    return key_setting();
}

void KT_SSLCtxImpl::set_bf_key(const KT_String& key) {
    std::lock_guard guard(g_key_lock);
    key_setting() = key;
}

KT_SSLCtxImpl::KT_SSLCtxImpl() : id_(++g_ctx_ids) {}

KT_SSLCtxImpl::~KT_SSLCtxImpl() {
    clear();
}

// SSL_CTX_free gives up one reference. SSL objects made from the context hold their own, so
// running sessions outlive this call; resetting the pointer makes a second call harmless.
void KT_SSLCtxImpl::clear() {
    if (ctx_) SSL_CTX_free(ctx_);
    ctx_ = nullptr;
}

// OpenSSL calls this while it reads an encrypted private key, with the context object as `user`.
// It returns the length of the pass phrase, or 0 if there is no object or the phrase with its
// terminating zero would not fit: a 10-character phrase needs a size of at least 11.
int KT_SSLCtxImpl::passwd_cb(char* buffer, int size, int, void* user) {
    const auto* self = static_cast<const KT_SSLCtxImpl*>(user);
    if (!self) return 0;
    const int n = static_cast<int>(self->pass_.length());
    if (n >= size) return 0;
    std::memcpy(buffer, self->pass_.data(), static_cast<std::size_t>(n) + 1);
    return n;
}

// Replaces any earlier context and works through the optional steps in order; an empty argument
// skips its step, and the first failure skips the rest. ctx_ can be set even after a failure, so
// callers must go by the return value.
bool KT_SSLCtxImpl::init(const KT_String& cert_file, const KT_String& key_file,
                         const KT_String& pass, const KT_String& ca_file, const KT_String& ciphers,
                         KT_String* error) {
    clear();
    ERR_clear_error();
    (void)pass_.init(pass.data());
    ctx_ = SSL_CTX_new(TLS_method());
    KT_Stat st(ctx_ != nullptr, KT_STAT_AT);
    // Names the step in progress for the error text; while it is null, OpenSSL's reason stands
    // alone.
    const char16_t* step = nullptr;
    if (st) {
        // The context number, lowest byte first: 258 gives 2, 1, 0, 0. A server resumes a session
        // only under the same session id context, so sessions do not cross from one context to
        // another.
        const unsigned char sid[4] = {
            static_cast<unsigned char>(id_), static_cast<unsigned char>(id_ >> 8),
            static_cast<unsigned char>(id_ >> 16), static_cast<unsigned char>(id_ >> 24)};
        SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
        SSL_CTX_set_session_id_context(ctx_, sid, sizeof sid);
        SSL_CTX_set_default_passwd_cb(ctx_, &KT_SSLCtxImpl::passwd_cb);
        SSL_CTX_set_default_passwd_cb_userdata(ctx_, this);
        // The session's output stream is handed over again from its (moved) start after a
        // partial or wanted write; servers that close without a close notification end the
        // stream like one (many FTPS servers do).
        SSL_CTX_set_mode(ctx_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        SSL_CTX_set_options(ctx_, SSL_OP_IGNORE_UNEXPECTED_EOF);
        // For clients OpenSSL stores sessions but does not pick one by itself; resuming needs the
        // explicit SSL_set_session in KT_SSLSessImpl::init.
        SSL_CTX_set_session_cache_mode(ctx_, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_SERVER);
    }
    if (st && !cert_file.empty()) {
        step = u"Loading own certificate";
        st = SSL_CTX_use_certificate_file(ctx_, native(cert_file).c_str(), SSL_FILETYPE_PEM) > 0;
    }
    if (st && !key_file.empty()) {
        step = u"Reading private key";
        // The key is also compared with the certificate, which is why the certificate is loaded
        // first.
        st = SSL_CTX_use_PrivateKey_file(ctx_, native(key_file).c_str(), SSL_FILETYPE_PEM) > 0 &&
             SSL_CTX_check_private_key(ctx_) > 0;
    }
    if (st && !ca_file.empty()) {
        step = u"Loading trusted root certificates";
        st = SSL_CTX_load_verify_locations(ctx_, native(ca_file).c_str(), nullptr) > 0;
    }
    if (st && !ciphers.empty()) {
        step = nullptr;
        // This list governs TLS 1.2 and below; OpenSSL configures the TLS 1.3 suites separately.
        st = SSL_CTX_set_cipher_list(ctx_, native(ciphers).c_str()) > 0;
    }
    // Has to come before the queue is cleared below, since the reason is taken from it. The result
    // reads "Reading private key: <reason>", or just the part that is known.
    if (!st && error) {
        const KT_String reason = err_msg();
        if (step && !reason.empty()) {
            *error = KT_String::format_impl(u"%s: %s", step, reason);
        } else {
            *error = step ? KT_String(step) : reason;
        }
    }
    ERR_clear_error();
    return st;
}

// An empty table entry skips its step in init, except for the trusted roots, which fall back to
// the default file.
bool KT_SSLCtxImpl::init_from_table(KT_String* error) {
    KT_String ca = KT_File::path(KT_PATH_CA_FILE, false);
    if (ca.empty()) ca = kDefaultCaFile;
    return init(KT_File::path(KT_PATH_CERT_FILE, false), KT_File::path(KT_PATH_KEY_FILE, false),
                KT_File::path(KT_PATH_KEY_PASS, false), ca, KT_File::path(KT_PATH_CIPHERS, false),
                error);
}

// ---- KT_SSLSessImpl --------------------------------------------------------------------------

KT_SSLSessImpl::KT_SSLSessImpl() = default;

// The extra data and the verify callback are detached before the SSL is freed, so neither refers
// to this object any longer. The socket stays open, because SSL_set_fd does not take ownership of
// it.
KT_SSLSessImpl::~KT_SSLSessImpl() {
    if (!ssl_) return;
    SSL_set_ex_data(ssl_, ex_index(), nullptr);
    SSL_set_verify(ssl_, SSL_VERIFY_NONE, nullptr);
    SSL_free(ssl_);
}

// The index is allocated once for the process. init stores the object under it and verify_cb looks
// it up there, so both have to use the same number.
int KT_SSLSessImpl::ex_index() {
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

KT_SSLCertManImpl& KT_SSLSessImpl::man_cert() {
    // Never destroyed: sessions that end at process exit may still consult it.
    alignas(KT_SSLCertManImpl) static unsigned char storage[sizeof(KT_SSLCertManImpl)];
    // Placement new into static storage registers no destructor, unlike an ordinary static object.
    static KT_SSLCertManImpl* const store = ::new (storage) KT_SSLCertManImpl();
    return *store;
}

bool KT_SSLSessImpl::save(X509* cert, const KT_String& file_name) {
    if (!cert) return false;
    std::FILE* f = std::fopen(native(file_name).c_str(), "wb");
    if (!f) return false;
    const bool ok = PEM_write_X509(f, cert) == 1;
    // fclose stands first so that the file is closed even after a failed write. Its result counts,
    // since buffered data may reach the disk only now.
    return std::fclose(f) == 0 && ok;
}

// Prepares the SSL object without any network traffic; connect or accept must follow. The context
// has to be initialised already, otherwise there is no SSL_CTX and the call fails.
bool KT_SSLSessImpl::init(KT_FileManBase* man, KT_SSLCtxImpl& ctx, int socket,
                          KT_Informer* informer, std::uint32_t id, const KT_String& server_name,
                          std::uint8_t check_mode, const KT_String& expected_host,
                          const KT_String& protocol, const std::shared_ptr<void>& resume) {
    man_ = man;
    informer_ = informer;
    id_ = id;
    server_name_ = server_name;
    check_mode_ = check_mode;
    // The name the certificate must carry may differ from the server name; without one the server
    // name itself is checked.
    expected_host_ = expected_host.empty() ? server_name : expected_host;
    protocol_ = protocol;
    sd_done_ = false;
    ERR_clear_error();
    ssl_ = static_cast<SSL_CTX*>(ctx) ? SSL_new(ctx) : nullptr;
    KT_Stat st(ssl_ != nullptr && SSL_set_fd(ssl_, socket) == 1, KT_STAT_AT);
    if (!st) return false;
    // One socket read takes as many records as have arrived (up to kReadAhead), not a record
    // header and then its body: a download costs one receive call per block, not two a record.
    SSL_set_default_read_buffer_len(ssl_, kReadAhead);
    SSL_set_read_ahead(ssl_, 1);
    starved_ = false;
    // Must be set before the handshake: verify_cb rejects a certificate if it finds no object
    // here.
    SSL_set_ex_data(ssl_, ex_index(), this);
    SSL_set_verify(ssl_, SSL_VERIFY_PEER, &KT_SSLSessImpl::verify_cb);
    const std::string sni = native(bare_host(server_name_));
    // Server name indication is defined for host names only, so it is left out for IP addresses.
    if (!sni.empty() && !is_ip_literal(sni)) SSL_set_tlsext_host_name(ssl_, sni.c_str());
    // OpenSSL takes its own reference to the session, so the caller's pointer may go away
    // afterwards. This has to happen before the handshake starts.
    if (resume) SSL_set_session(ssl_, static_cast<SSL_SESSION*>(resume.get()));
    return true;
}

bool KT_SSLSessImpl::connect(const KT_TlsWait& wait) {
    return handshake(wait, true);
}

bool KT_SSLSessImpl::accept(const KT_TlsWait& wait) {
    // On the server side this replaces the peer check set by init, so clients are not asked for a
    // certificate.
    SSL_set_verify(ssl_, SSL_VERIFY_NONE, nullptr);
    return handshake(wait, false);
}

// Repeats the handshake step while OpenSSL waits for the socket, waiting in poll (also on the
// session's wake-up, so a stop ends it); bounded by the owner's time-out.
bool KT_SSLSessImpl::handshake(const KT_TlsWait& wait, bool client) {
    const std::int64_t deadline = KT_Time::clock_ms() + wait.timeout_ms;
    for (;;) {
        if (wait.stop.stopped()) {
            last_err_ = KT_String(u"TLS negotiation stopped.");
            return false;
        }
        ERR_clear_error();
        const int rc = client ? SSL_connect(ssl_) : SSL_accept(ssl_);
        if (rc > 0) return true;
        const int e = SSL_get_error(ssl_, rc);
        if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) {
            // verify may already have stored a more precise reason, such as a failed host name
            // check; OpenSSL's general message is used only if it did not.
            if (last_err_.empty()) last_err_ = err_msg();
            if (last_err_.empty()) last_err_ = KT_String(u"TLS negotiation failed.");
            ERR_clear_error();
            return false;
        }
        const std::int64_t left = deadline - KT_Time::clock_ms();
        if (left <= 0) {
            last_err_ = KT_String(u"TLS negotiation timed out.");
            return false;
        }
        pollfd fds[2] = {};
        fds[0].fd = SSL_get_fd(ssl_);
        // The handshake needs both directions in turn, so the socket is watched for the one
        // OpenSSL has just asked for.
        fds[0].events = static_cast<short>(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT);
        fds[1].fd = wait.wake_fd;
        fds[1].events = POLLIN;
        // Waits at most 300 ms at a time, so a stop is noticed even without a wake-up. With 1000
        // ms left it waits up to 300, with 120 left up to 120, and then tries the handshake again.
        const int slice_ms = static_cast<int>(left < 300 ? left : 300);
        if (::poll(fds, fds[1].fd < 0 ? 1 : 2, slice_ms) < 0 && errno != EINTR) {
            last_err_ = KT_String(u"Socket error.");
            return false;
        }
    }
}

// Fills the buffer with as much decrypted data as is on hand. True with a count of 0 means the end
// of the stream if `closed` is set, a wait for the socket to become writable if `want_write` is
// set, and otherwise a wait for more input.
bool KT_SSLSessImpl::recv(void* buffer, std::size_t& count, bool& closed, bool& want_write) {
    closed = false;
    want_write = false;
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t total = 0;
    for (;;) {
        ERR_clear_error();
        std::size_t got = 0;
        if (SSL_read_ex(ssl_, out + total, count - total, &got) == 1) {
            total += got;
            starved_ = false;
            // The records already read from the socket are decrypted in the same call, as far
            // as the room goes.
            if (total < count && (SSL_pending(ssl_) > 0 || SSL_has_pending(ssl_) == 1)) continue;
            count = total;
            return true;
        }
        const int e = SSL_get_error(ssl_, 0);
        // What is left in the read-ahead buffer is at most part of a record. Without this mark
        // pending() would keep reporting data and the caller would read again and again without
        // progress.
        if (e == SSL_ERROR_WANT_READ) starved_ = true;
        if (total > 0) {
            // What was decrypted goes first; the next call meets the same state again.
            want_write = e == SSL_ERROR_WANT_WRITE;
            count = total;
            return true;
        }
        count = 0;
        switch (e) {
            case SSL_ERROR_WANT_READ:
                return true;
            case SSL_ERROR_WANT_WRITE:
                want_write = true;
                return true;
            case SSL_ERROR_ZERO_RETURN:
                closed = true;
                return true;
            case SSL_ERROR_SYSCALL:
                // A system-level failure with no queued OpenSSL error is reported as the end of
                // the stream, not as an error.
                if (ERR_peek_error() == 0) {
                    closed = true;
                    return true;
                }
                break;
            default:
                break;
        }
        last_err_ = err_msg();
        return false;
    }
}

// True with a count of 0 and `closed` clear means nothing was taken yet; the caller must offer the
// same bytes again, possibly with more behind them. As partial writes are enabled, a success may
// also cover only the first part.
bool KT_SSLSessImpl::send(const void* bytes, std::size_t& count, bool& closed) {
    closed = false;
    // OpenSSL rejects a retry that is shorter than the write it interrupted. After an unfinished
    // write of 16000 bytes, an offer of 8000 is put off here, while one of 20000 goes through.
    if (count < retry_len_) {
        count = 0;  // an unfinished write must be repeated with at least its bytes
        return true;
    }
    ERR_clear_error();
    std::size_t written = 0;
    if (SSL_write_ex(ssl_, bytes, count, &written) == 1) {
        count = written;
        retry_len_ = 0;
        return true;
    }
    const int e = SSL_get_error(ssl_, 0);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
        retry_len_ = count;
        count = 0;
        return true;
    }
    count = 0;
    if (e == SSL_ERROR_ZERO_RETURN) {
        closed = true;
        return true;
    }
    last_err_ = err_msg();
    return false;
}

// SSL_shutdown returns 0 once our close notification is sent but the peer's has not arrived, and 1
// when both are done; only then is sd_done_ set. `pending` is also true after a failure, so the
// return value has to be looked at first.
bool KT_SSLSessImpl::shutdown(bool& pending) {
    ERR_clear_error();
    const int rc = SSL_shutdown(ssl_);
    pending = rc == 0;
    if (rc > 0) sd_done_ = true;
    if (rc >= 0) return true;
    const int e = SSL_get_error(ssl_, rc);
    ERR_clear_error();
    pending = true;
    return e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE;
}

// Callers need this before waiting in poll: data already read from the socket no longer makes it
// readable.
bool KT_SSLSessImpl::pending() const {
    // Decrypted bytes, or records read ahead and not yet decrypted, unless the last read found
    // only part of a record there: its rest comes through the socket, which the caller waits on.
    return ssl_ && (SSL_pending(ssl_) > 0 || (!starved_ && SSL_has_pending(ssl_) == 1));
}

// SSL_get1_session adds a reference that the deleter gives back, so the result may outlive this
// object and be passed to another session's init as `resume`. In TLS 1.3 tickets arrive after the
// handshake, so a session fetched before any read may not be resumable.
std::shared_ptr<void> KT_SSLSessImpl::session() const {
    SSL_SESSION* s = ssl_ ? SSL_get1_session(ssl_) : nullptr;
    if (!s) return nullptr;
    return std::shared_ptr<void>(s,
                                 [](void* p) { SSL_SESSION_free(static_cast<SSL_SESSION*>(p)); });
}

bool KT_SSLSessImpl::reused() const {
    return ssl_ && SSL_session_reused(ssl_) == 1;
}

void KT_SSLSessImpl::line(const KT_String& text, bool err) {
    if (!informer_) return;
    // release() gives up ownership; from here on the message belongs to the informer.
    informer_->send(
        std::make_unique<KT_MsgSessLog>(id_, KT_SessLogInfo(KT_SESS_LOG_STATUS, text, err))
            .release());
}

// OpenSSL calls this for the certificates of the chain and for each problem it finds. Returning 0
// aborts the handshake, while returning 1 goes on, even past an error.
int KT_SSLSessImpl::verify_cb(int preverified, X509_STORE_CTX* store) {
    auto* ssl =
        static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* self = ssl ? static_cast<KT_SSLSessImpl*>(SSL_get_ex_data(ssl, ex_index())) : nullptr;
    return self && self->verify(preverified == 1, store) ? 1 : 0;
}

// An IP address is compared with the certificate's IP entries, a name with its host names. A
// wildcard must fill a whole label: "*.example.com" can match, "f*.example.com" cannot. With no
// host to compare, the check fails.
bool KT_SSLSessImpl::host_matches(X509* leaf) const {
    const std::string host = native(bare_host(expected_host_));
    if (host.empty()) return false;
    if (is_ip_literal(host)) return X509_check_ip_asc(leaf, host.c_str(), 0) == 1;
    return X509_check_host(leaf, host.c_str(), host.size(), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS,
                           nullptr) == 1;
}

// What does not pass by itself goes to the user, once per file manager. Answer 2 stores the
// server's certificate. Without a file manager, or when the program is not interactive, it fails.
bool KT_SSLSessImpl::question(X509* current, X509* leaf) {
    if (!man_) return false;
    const KT_String cn = kt_cert_common_name(current);
    const KT_String issuer = kt_cert_issuer(current);
    const KT_String text = KT_String::format_impl(
        u"The SSL verification failed (%s). Continue anyway?\r\n\r\n%s: %s\r\n%s: %s", last_err_,
        u"Name", cn.empty() ? KT_String(u"unknown") : cn, u"Issuer",
        issuer.empty() ? KT_String(u"unknown") : issuer);
    KT_ANS ans = KT_ANS_NONE;
    if (!man_->ask_trust(text, KT_ASK_TLS_CERT, ans)) {
        // Refused, by the user or because nobody could be asked: the reason says which
        // certificate it was (the server's own, the one an answer to trust stores) and how to
        // trust it.
        last_err_ = KT_String::format_impl(
            u"%s. The certificate of %s is not among the trusted servers (SHA-256 fingerprint "
            u"%s). To trust it, connect to the server once with the transfer client and answer "
            u"\"Always trust this server\"; tvx-run reads the same list.",
            last_err_, server_name_, cert_sha256(leaf));
        return false;
    }
    // The result is ignored on purpose of the flow: the user has agreed, so the connection
    // continues even if the certificate could not be stored.
    if (ans == KT_ANS_YES_ALL) (void)man_cert().add(leaf, server_name_, cn, issuer);
    return true;
}

// Decides in a fixed order: trust already given for this file manager, then the stored
// certificates, then OpenSSL's own result with the host name check. The first two accept a
// certificate even when OpenSSL has found an error in its chain.
bool KT_SSLSessImpl::verify(bool preverified, X509_STORE_CTX* store) {
    if (!ssl_) return false;
    // Cleared on each call, so that a reason from an earlier certificate is not reported for this
    // one.
    last_err_ = KT_String();
    X509* leaf = X509_STORE_CTX_get0_cert(store);
    X509* current = X509_STORE_CTX_get_current_cert(store);
    if (!leaf) {
        last_err_ = KT_String(u"no certificate received");
        line(last_err_, true);
        return false;
    }
    if (man_ && man_->trusted()) return true;
    if (man_cert().valid(leaf, server_name_)) {
        if (man_) man_->set_trusted();
        line(KT_String(u"Server certificate found in the local database."));
        return true;
    }
    // Issuer certificates that OpenSSL accepts pass without a log line; host name and registration
    // concern the server's own certificate alone.
    if (preverified && current != leaf) return true;
    if (preverified) {
        line(KT_String(u"Certificate check"));
        const KT_String issuer = kt_cert_issuer(leaf);
        const KT_String cn = kt_cert_common_name(leaf);
        if (!issuer.empty()) line(KT_String::format_impl(u"Certificate issuer: %s", issuer));
        if (!cn.empty()) line(KT_String::format_impl(u"Common name: %s", cn));
        if (!host_matches(leaf)) {
            last_err_ = KT_String::format_impl(u"host name check failed; expected host name: %s",
                                               bare_host(expected_host_));
            line(last_err_, true);
            return question(current, leaf);
        }
        // In this mode a valid chain and a matching name are not enough: a certificate missing
        // from the local database goes to the user.
        if (check_mode_ & KT_TLS_CHECK_EXPLICIT) {
            last_err_ = KT_String(u"Unregistered server certificate");
            return question(current, leaf);
        }
        line(KT_String(u"Done"));
        return true;
    }
    // Reached when OpenSSL itself objects, for instance to an expired certificate or an unknown
    // issuer. Its text becomes the reason shown in the question.
    last_err_ = text_of(X509_verify_cert_error_string(X509_STORE_CTX_get_error(store)));
    line(KT_String::format_impl(u"%s ( %s )", u"Failed",
                                last_err_.empty() ? KT_String(u"unknown reason") : last_err_),
         true);
    return question(current, leaf);
}

/*
 * Carries commands, log lines and confirmations between a controlling client and a serving
 * program, as length-prefixed frames over a Unix socket or TCP. The server admits Unix peers by
 * user id; a TCP peer gets a random nonce and must return its HMAC under the shared secret before
 * any command is taken. An admitted session becomes a log target and answers commands with a
 * confirmation. On the client, connect and send can block in wait_confirm until the session calls
 * set_confirmed or set_closed; l_confirm_ guards the answer and confirm_event_ wakes the waiter.
 */
#include "net/kt_remote_ctrl.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "core/kt_file.h"
#include "core/kt_informer.h"
#include "core/kt_msg.h"
#include "core/kt_uri.h"
#include "core/kt_utf8.h"

// ---- frames ----------------------------------------------------------------------------------

KT_RemoteCtrlFrames::Result KT_RemoteCtrlFrames::next(KT_Stream& in, std::uint32_t& type,
                                                      KT_Stream& payload) {
    // A frame is a little-endian length, a type and the payload. The length counts the type but
    // not itself, so one payload byte gives length 5 and 9 bytes in all. With kIncomplete the
    // input is left untouched and the call can be repeated when more has come.
    if (in.length() < 4) return kIncomplete;
    std::uint32_t n = 0;
    for (unsigned i = 0; i < 4; ++i) n |= std::uint32_t{in.at(i)} << (8 * i);
    // The range is tested before waiting for the body, so an absurd length is refused at once
    // instead of letting input pile up.
    if (n < 4 || n > kMaxBody) return kMalformed;
    if (in.length() < 4 + std::size_t{n}) return kIncomplete;
    type = 0;
    for (unsigned i = 0; i < 4; ++i) type |= std::uint32_t{in.at(4 + i)} << (8 * i);
    payload.clear();
    // The payload is copied out first and the frame removed after, because removing it gives up
    // the bytes being copied.
    if (!payload.append(in.data() + 8, n - 4) || !in.remove(4 + std::size_t{n})) return kMalformed;
    return kFrame;
}

// Lowest byte first whatever the machine's own order: 258 goes out as 2, 1, 0, 0.
void KT_RemoteCtrlFrames::put_u32(std::string& out, std::uint32_t v) {
    for (unsigned i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// The length counts UTF-16 units, not bytes: "Hi" becomes 2, 0, 0, 0 and then 72, 0, 105, 0. The
// form has to suit KT_String::read_bin, with which KT_RemoteCtrlMsgLog reads it back.
void KT_RemoteCtrlFrames::put_string(std::string& out, const KT_String& text) {
    put_u32(out, text.length());
    for (const char16_t u : text.view()) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
}

bool KT_RemoteCtrlFrames::build(std::uint32_t type, const std::string& payload,
                                std::string& frame) {
    // The four bytes of the type count towards kMaxBody, the same limit that next() applies on the
    // other end.
    if (payload.size() > kMaxBody - 4) return false;
    try {
        frame.clear();
        // Eight extra bytes for the length and the type. The frame is replaced, not appended to.
        frame.reserve(payload.size() + 8);
        put_u32(frame, static_cast<std::uint32_t>(payload.size() + 4));
        put_u32(frame, type);
        frame += payload;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// HMAC-SHA256 of the nonce, keyed with the secret in UTF-8 so that both ends work on the same
// bytes. The nonce must have kNonceSize bytes and out must have room for 32.
bool KT_RemoteCtrlFrames::mac(const KT_String& secret, const unsigned char* nonce,
                              unsigned char* out) {
    std::string key;
    if (!kt_utf8_encode(secret.view(), key)) return false;
    unsigned length = 0;
    const bool ok = HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), nonce, kNonceSize,
                         out, &length) != nullptr &&
                    length == 32;
    // The key copy is wiped whether or not the HMAC worked.
    OPENSSL_cleanse(key.data(), key.size());
    return ok;
}

// ---- messages --------------------------------------------------------------------------------

bool KT_RemoteCtrlMsg::write_bin(KT_Storage& storage) const {
    // The type comes first in a body, so each derived write_bin calls this one before adding its
    // own fields.
    KT_Stat st(storage.write_le(static_cast<std::uint32_t>(type())), KT_STAT_AT);
    return st;
}

// KT_RemoteCtrlFrames::next has taken the type off already, so a body without fields has nothing
// left to read.
bool KT_RemoteCtrlMsg::read_bin(KT_Storage&) {
    return true;
}

bool KT_RemoteCtrlMsg::format(KT_Stream& stream) const {
    // The body is built on its own because its length has to precede it. That length includes the
    // type, just as next() expects.
    KT_Stream body(256);
    KT_Stat st(write_bin(body), KT_STAT_AT);
    if (st) st = body.length() <= KT_RemoteCtrlFrames::kMaxBody;
    if (st) st = stream.write_le(static_cast<std::uint32_t>(body.length())) && stream.append(body);
    return st;
}

bool KT_RemoteCtrlMsgConfirm::write_bin(KT_Storage& storage) const {
    return KT_RemoteCtrlMsg::write_bin(storage) && storage.write_le(static_cast<std::uint8_t>(ok_));
}

bool KT_RemoteCtrlMsgConfirm::read_bin(KT_Storage& storage) {
    std::uint8_t b = 0;
    KT_Stat st(storage.read_le(b), KT_STAT_AT);
    // Only 1 means yes; any other byte counts as a refusal.
    if (st) ok_ = b == 1;
    return st;
}

bool KT_RemoteCtrlMsgConfirm::process() {
    if (client_) client_->set_confirmed(ok_);
    return true;
}

bool KT_RemoteCtrlMsgCmd::write_bin(KT_Storage& storage) const {
    return KT_RemoteCtrlMsg::write_bin(storage) && cmd_.write_bin(storage);
}

bool KT_RemoteCtrlMsgCmd::read_bin(KT_Storage& storage) {
    return cmd_.read_bin(storage);
}

bool KT_RemoteCtrlMsgCmd::process() {
    // A command with nowhere to go is a failure, which the server turns into a refusal for the
    // peer.
    if (!informer_) return false;
    // release() gives up ownership, so the informer is responsible for the message from here on.
    informer_->send(std::make_unique<KT_MsgCmd>(cmd_, origin_).release());
    return true;
}

bool KT_RemoteCtrlMsgLog::write_bin(KT_Storage& storage) const {
    return KT_RemoteCtrlMsg::write_bin(storage) && msg_.write_bin(storage) &&
           storage.write_le(static_cast<std::uint32_t>(level_)) &&
           storage.write_le(static_cast<std::uint8_t>(replay_));
}

bool KT_RemoteCtrlMsgLog::read_bin(KT_Storage& storage) {
    // Read into locals first, so a short or invalid body leaves the members unchanged.
    KT_String msg;
    std::uint32_t level = 0;
    std::uint8_t replay = 0;
    KT_Stat st(msg.read_bin(storage) && storage.read_le(level) && storage.read_le(replay),
               KT_STAT_AT);
    // The number comes from the peer and must be within the known levels before it is cast to the
    // enumeration.
    if (st) st = level <= KT_LOG_DEBUG;
    if (!st) return false;
    msg_ = msg;
    level_ = static_cast<KT_LOG_LEVEL>(level);
    replay_ = replay == 1;
    return true;
}

bool KT_RemoteCtrlMsgLog::process() {
    // Without an informer the line is dropped and the call still succeeds; a client that wants no
    // log must not lose its connection over it.
    if (informer_) informer_->send(std::make_unique<KT_MsgLog>(replay_, level_, msg_).release());
    return true;
}

// ---- the network log target ------------------------------------------------------------------

bool KT_LogTargetNet::operator==(const KT_LogTarget* other) const {
    const auto* same = dynamic_cast<const KT_LogTargetNet*>(other);
    // Two targets are equal when they serve the same session, so precleanup can name the
    // registered one by a fresh KT_LogTargetNet.
    return same && same->session_ == session_;
}

std::unique_ptr<KT_LogTarget> KT_LogTargetNet::clone() const {
    return std::make_unique<KT_LogTargetNet>(*this);
}

// Runs under the program log's lock: builds the frames by hand (nothing here may log) and only
// queues them on the session. A replay longer than a frame may carry goes out in several frames,
// cut after a line end where there is one.
bool KT_LogTargetNet::process(bool replay, KT_LOG_LEVEL level, const KT_String& line) {
    const std::u16string_view all = line.view();
    std::size_t from = 0;
    bool ok = true;
    // The test stands at the end so that an empty line still produces one frame.
    do {
        std::size_t n = std::min<std::size_t>(all.size() - from, KT_RemoteCtrlFrames::kReplayChars);
        // Only a piece that is not the last is shortened: with its last line feed at index 9, 10
        // characters go out and the next piece starts on a new line. Without a line feed the full
        // size is used.
        if (from + n < all.size()) {
            const std::size_t lf = all.substr(from, n).rfind(u'\n');
            if (lf != std::u16string_view::npos) n = lf + 1;
        }
        std::string payload;
        std::string frame;
        try {
            KT_RemoteCtrlFrames::put_string(payload, KT_String(all.substr(from, n)));
            KT_RemoteCtrlFrames::put_u32(payload, static_cast<std::uint32_t>(level));
            payload.push_back(static_cast<char>(replay ? 1 : 0));
        } catch (const std::bad_alloc&) {
            return false;
        }
        // ok stands last in the chain, so a piece that failed does not keep later ones from being
        // sent, yet the result remains false.
        ok = KT_RemoteCtrlFrames::build(KT_RCTRL_LOG, payload, frame) &&
             session_->send(frame.data(), frame.size()) && ok;
        from += n;
    } while (from < all.size());
    return ok;
}

// ---- server ----------------------------------------------------------------------------------

KT_RemoteCtrlServer::KT_RemoteCtrlServer(KT_Informer& commands) : commands_(commands) {
    set_multi_session(true);
    set_log_level(KT_LOG_INFO);
    set_informer(&commands);
}

KT_RemoteCtrlServer::~KT_RemoteCtrlServer() {
    // Ends the serving while this object is still whole, as its sessions hold a pointer to it.
    end();
    if (local_ && !sock_path_.empty()) ::unlink(KT_File::native(sock_path_).c_str());
}

// The server and the client's init_local both build the path here, so both must see the same
// XDG_RUNTIME_DIR to meet. An empty variable counts as unset.
KT_String KT_RemoteCtrlServer::sys_path() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const KT_String base =
        runtime && *runtime
            ? KT_File::from_native(runtime)
            : KT_String::format_impl(u"/tmp/tarvex-%u", static_cast<unsigned>(::getuid()));
    return base + u"/tarvex/remote-control";
}

namespace {

// A real folder (not a link) of this user without any of the `denied` permission bits.
bool private_folder(const std::string& path, mode_t denied) {
    struct stat info {};
    // lstat does not follow a link, so a link that points to a folder fails the S_ISDIR test.
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & denied) == 0;
}

}  // namespace

// The folder is made 0700 (or must already be ours, a real folder, 0700); a socket file left by
// an instance that is gone is removed, a live one means another instance serves already.
bool KT_RemoteCtrlServer::prepare_sys_socket(KT_InetAddr& address) {
    sock_path_ = sys_path();
    const std::string path = KT_File::native(sock_path_);
    const std::string folder = path.substr(0, path.rfind('/'));
    const std::string parent = folder.substr(0, folder.rfind('/'));
    // Without a runtime folder the fallback in /tmp must be ours too: whoever owns the folder
    // above could swap the socket's folder.
    const bool fallback = parent.rfind("/tmp/tarvex-", 0) == 0;
    if (fallback) (void)::mkdir(parent.c_str(), 0700);
    // A folder that exists already is no error here, since the next check decides whether it may
    // be used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    // The socket's folder must deny group and others everything (077), while the fallback's parent
    // only has to deny them writing (022).
    if (!private_folder(folder, 077) || (fallback && !private_folder(parent, 022))) return false;
    if (!address.set_unix(sock_path_)) return false;
    KT_Socket probe;
    // A successful connect proves that someone is serving. Otherwise the file has to go, because
    // binding a Unix socket to an existing path fails.
    if (probe.create(AF_UNIX, SOCK_STREAM, 0) && probe.connect(address)) return false;
    (void)::unlink(path.c_str());
    return true;
}

// A null address selects the user's own Unix socket, and any text, even an empty one, selects TCP.
// Returns true only after the listening has been confirmed by wait_listen.
bool KT_RemoteCtrlServer::start(const KT_String* address) {
    KT_InetAddr where;
    local_ = address == nullptr;
    bool ok = true;
    if (local_) {
        ok = prepare_sys_socket(where);
        if (!ok) {
            postlisten(false,
                       KT_String(u"another instance serves, or the runtime folder is not private"));
            return false;
        }
    } else {
        // TCP peers are told apart by the secret alone, so without one the server does not listen
        // at all.
        if (secret().empty()) {
            postlisten(false, KT_String(u"no shared secret is set"));
            return false;
        }
        // "host", "host:port", ":port" or "": an empty host is the loopback address.
        const KT_String text = address->trim();
        KT_String host = text;
        KT_String port;
        // Handled apart from cont_port: ":4000" leaves the host empty, to be filled with the
        // loopback address below, and the port "4000".
        if (!text.empty() && text.data(0) == u':') {
            host = KT_String();
            port = text.part(1, text.length()).trim();
        } else {
            KT_String bare;
            if (KT_UriMan::cont_port(text, &port, &bare)) host = bare;
        }
        if (host.empty()) host = KT_String(u"127.0.0.1");
        const auto number =
            static_cast<std::uint16_t>(port.empty() ? kDefaultPort : port.as_unsigned());
        where = KT_InetAddr(this, host, KT_Port(number), true, SOCK_STREAM, IPPROTO_TCP);
        if (where.is_ip() && where.port() == 0) where.set_port(kDefaultPort);
        ok = where.valid();
        if (!ok) {
            postlisten(false, KT_String::format_impl(u"cannot resolve %s", *address));
            return false;
        }
    }
    return listen(where) && wait_listen();
}

// Success is silent. A failure is set as an error on the informer from the constructor, with the
// reason in brackets on a line of its own.
void KT_RemoteCtrlServer::postlisten(bool ok, const KT_String& error) {
    if (ok) return;
    const KT_String detail =
        error.empty() ? KT_String() : KT_String::format_impl(u"\r\n(%s)", error);
    static_cast<KT_ErrHandler&>(commands_).set_err(
        2, KT_String::format_impl(u"Unable to start remote control%s.", detail));
}

// The system server serves its own user only.
bool KT_RemoteCtrlServer::admit(KT_Socket& socket, const KT_InetAddr& peer) {
    // TCP peers pass here and have to answer the challenge in their session instead. For the rest
    // the kernel's word on the peer's user id decides, and an id that cannot be read means
    // refusal.
    if (peer.family() != AF_UNIX && !local_) return true;
    unsigned uid = 0;
    if (socket.peer_uid(uid) && uid == ::getuid()) return true;
    log_line(KT_LOG_WARN,
             KT_String::format_impl(u"Remote control: a connection of user %u refused.", uid));
    return false;
}

std::unique_ptr<KT_Session> KT_RemoteCtrlServer::create_session(KT_Socket& socket,
                                                                const KT_InetAddr& peer) {
    // local_ becomes the session's admitted flag: a Unix peer has been checked by admit and skips
    // the challenge.
    return std::make_unique<KT_RemoteCtrlServerSess>(socket, this, peer, local_);
}

KT_RemoteCtrlServerSess::KT_RemoteCtrlServerSess(KT_Socket& socket, KT_RemoteCtrlServer* server,
                                                 const KT_InetAddr& peer, bool admitted)
    : KT_Session(socket, server, peer), server_(server), admitted_(admitted) {}

bool KT_RemoteCtrlServerSess::admit_log() {
    // From here on the program's log lines are queued to this peer. logging_ records it so that
    // precleanup knows there is a target to remove.
    logging_ = KT_LogMan::singleton().add_log_target(KT_LogTargetNet(*this));
    return true;
}

bool KT_RemoteCtrlServerSess::init() {
    if (admitted_) return admit_log();
    // Each TCP session draws its own nonce, so an answer recorded from one connection does not fit
    // another. It stays in nonce_ for authenticate.
    if (RAND_bytes(nonce_, sizeof nonce_) != 1) return fail(KT_String(u"No random bytes."));
    std::string payload(reinterpret_cast<const char*>(nonce_), sizeof nonce_);
    std::string frame;
    return KT_RemoteCtrlFrames::build(KT_RCTRL_CHALLENGE, payload, frame) &&
           send(frame.data(), frame.size());
}

// For peers that break the protocol: no confirmation is sent. Returning true ends the session
// through shutdown() rather than as a failed call.
bool KT_RemoteCtrlServerSess::hang_up(const char16_t* why) {
    log_line(KT_LOG_WARN, KT_String::format_impl(u"Remote control: %s", why));
    closing_ = true;
    shutdown();
    return true;
}

// Unlike hang_up, this tells the peer first, which the client sees as kRefused. The confirmation
// is put into the output before shutdown() is called.
bool KT_RemoteCtrlServerSess::refuse(KT_Stream& out) {
    closing_ = true;
    if (!KT_RemoteCtrlMsgConfirm(false).format(out)) return false;
    shutdown();
    return true;
}

bool KT_RemoteCtrlServerSess::authenticate(const KT_Stream& payload, KT_Stream& out) {
    unsigned char expected[32];
    const KT_String secret = server_->secret();
    // The length is tested first because CRYPTO_memcmp reads 32 bytes. Its running time does not
    // depend on where the bytes differ, so timing tells nothing about the expected value. A secret
    // emptied in the meantime refuses everyone.
    const bool good = payload.length() == 32 && !secret.empty() &&
                      KT_RemoteCtrlFrames::mac(secret, nonce_, expected) &&
                      CRYPTO_memcmp(expected, payload.data(), 32) == 0;
    if (!good) {
        log_line(KT_LOG_WARN, KT_String(u"Remote control: a peer failed the challenge."));
        return refuse(out);
    }
    admitted_ = true;
    // The log target is added only after the confirmation has been written.
    return KT_RemoteCtrlMsgConfirm(true).format(out) && admit_log();
}

// Handles all complete frames that have arrived, since one read may bring several, and leaves an
// incomplete one for the next call.
bool KT_RemoteCtrlServerSess::process_in(KT_Stream& in, KT_Stream& out) {
    while (!closing_) {
        std::uint32_t type = 0;
        KT_Stream payload(256);
        const auto got = KT_RemoteCtrlFrames::next(in, type, payload);
        if (got == KT_RemoteCtrlFrames::kIncomplete) return true;
        if (got == KT_RemoteCtrlFrames::kMalformed) return hang_up(u"Malformed frame.");
        if (!admitted_) {
            // Before the challenge is answered nothing else is taken.
            if (type != KT_RCTRL_AUTH) return hang_up(u"Frame before authentication.");
            if (!authenticate(payload, out)) return false;
            continue;
        }
        // The origin travels with the command, so its receiver can tell a local command from one
        // that came over the network.
        KT_RemoteCtrlMsgCmd cmd(&server_->commands(),
                                server_->is_local() ? KT_CMD_LOCAL : KT_CMD_NET);
        const bool ok =
            type == KT_RCTRL_CMD && cmd.read_bin(payload) && payload.empty() && cmd.process();
        if (!ok) return refuse(out);
        // Says that the command was handed to the informer, not what came of it.
        if (!KT_RemoteCtrlMsgConfirm(true).format(out)) return false;
    }
    // Closing: what the peer still sends is dropped.
    in.clear();
    return true;
}

bool KT_RemoteCtrlServerSess::precleanup(bool) {
    // The log target refers to this session, so it must be gone before the session is. Clearing
    // logging_ makes a second call harmless.
    if (logging_) (void)KT_LogMan::singleton().rm_log_target(KT_LogTargetNet(*this));
    logging_ = false;
    return true;
}

// ---- client ----------------------------------------------------------------------------------

KT_RemoteCtrlClient::KT_RemoteCtrlClient(bool wait) : wait_(wait) {}

KT_RemoteCtrlClient::~KT_RemoteCtrlClient() {
    // A closing session calls set_closed on this object, so the sessions have to end while its
    // lock and event still exist.
    close_all();
}

bool KT_RemoteCtrlClient::init(KT_Informer* informer, const KT_InetAddr& dst) {
    log_inf_ = informer;
    dst_ = dst;
    local_sys_ = false;
    return connect();
}

bool KT_RemoteCtrlClient::init(KT_Informer* informer, const KT_String& local,
                               const KT_String& dst) {
    log_inf_ = informer;
    local_text_ = local;
    dst_text_ = dst;
    // Clearing an address left by an earlier init makes connect() resolve the new text instead of
    // reusing it.
    dst_ = KT_InetAddr();
    local_sys_ = false;
    return connect();
}

bool KT_RemoteCtrlClient::init_local(KT_Informer* informer) {
    log_inf_ = informer;
    local_sys_ = true;
    return dst_.set_unix(KT_RemoteCtrlServer::sys_path()) && connect();
}

std::unique_ptr<KT_Session> KT_RemoteCtrlClient::create_session(KT_Socket& socket,
                                                                const KT_InetAddr& peer) {
    return std::make_unique<KT_RemoteCtrlClientSess>(socket, this, peer);
}

void KT_RemoteCtrlClient::set_confirmed(bool ok) {
    std::lock_guard guard(l_confirm_);
    // The answer is stored before the event is set, so a woken waiter finds it in place.
    confirm_ = ok ? kOk : kRefused;
    confirm_event_.set();
}

void KT_RemoteCtrlClient::set_closed() {
    std::lock_guard guard(l_confirm_);
    // An answer that came before the close is kept, so a refusal followed by a hang-up still reads
    // as kRefused.
    if (confirm_ == kNone) confirm_ = kClosed;
    confirm_event_.set();
}

KT_RemoteCtrlClient::Confirm KT_RemoteCtrlClient::wait_confirm() {
    // kNone stands for no answer within kConfirmWaitMs.
    if (confirm_event_.wait(kConfirmWaitMs)) return kNone;
    std::lock_guard guard(l_confirm_);
    return confirm_;
}

// Answers the server's nonce with its HMAC. The session calls it while connect() is waiting for
// the verdict; without a secret it returns false and the session fails.
bool KT_RemoteCtrlClient::challenge(const unsigned char* nonce, KT_Stream& out) {
    unsigned char reply[32];
    if (secret_.empty() || !KT_RemoteCtrlFrames::mac(secret_, nonce, reply)) return false;
    std::string frame;
    return KT_RemoteCtrlFrames::build(KT_RCTRL_AUTH,
                                      std::string(reinterpret_cast<char*>(reply), 32), frame) &&
           out.append(frame.data(), frame.size());
}

bool KT_RemoteCtrlClient::connect() {
    stop_reset();
    // An existing connection is reused, which lets send() call this every time.
    if (connected()) return true;
    close_all();
    stop_reset();
    KT_InetAddr dst = dst_;
    // The text is resolved only if no usable address with a port was given; a port still missing
    // after that becomes the default.
    if (!local_sys_ && !(dst.is_ip() && dst.port() != 0)) {
        dst = KT_InetAddr(this, dst_text_, KT_Port(0), false, SOCK_STREAM, IPPROTO_TCP);
    }
    if (dst.is_ip() && dst.port() == 0) dst.set_port(KT_RemoteCtrlServer::kDefaultPort);
    KT_InetAddr local;
    if (!local_sys_ && !local_text_.empty()) {
        local = KT_InetAddr(this, local_text_, KT_Port(0), false, SOCK_STREAM, IPPROTO_TCP);
    }
    {
        // Cleared before connecting, because the verdict may arrive at any moment afterwards and a
        // later reset would wipe it out.
        std::lock_guard guard(l_confirm_);
        confirm_ = kNone;
        confirm_event_.reset();
    }
    authed_ = false;
    if (!KT_Connector::connect(local, dst, nullptr) || !wait_session()) return false;
    // A Unix server sends no challenge and so no confirmation; waiting for one would only run into
    // the time-out.
    if (dst.family() == AF_UNIX) return true;
    // A TCP server first asks for the challenge's answer and confirms it.
    authed_ = wait_confirm() == kOk;
    if (!authed_) close_all();
    return authed_;
}

bool KT_RemoteCtrlClient::send(const KT_RemoteCtrlMsg& msg) {
    stop_reset();
    if (!connect()) return false;
    {
        // Drops the previous answer, such as the one to the login, so that the wait below ends
        // with one that came after this point.
        std::lock_guard guard(l_confirm_);
        confirm_ = kNone;
        confirm_event_.reset();
    }
    KT_Stream frame(256);
    if (!msg.format(frame) || !send_raw_all(frame.data(), frame.length())) return false;
    // Without waiting, true means only that the bytes were sent.
    if (!wait_) return true;
    const Confirm answer = wait_confirm();
    // A server that refused a frame closes the connection: the next send connects anew.
    if (answer == kRefused || answer == kClosed) close_all();
    return answer == kOk;
}

KT_RemoteCtrlClientSess::KT_RemoteCtrlClientSess(KT_Socket& socket, KT_RemoteCtrlClient* client,
                                                 const KT_InetAddr& peer)
    : KT_Session(socket, client, peer), client_(client) {}

bool KT_RemoteCtrlClientSess::process_in(KT_Stream& in, KT_Stream& out) {
    for (;;) {
        std::uint32_t type = 0;
        KT_Stream payload(256);
        const auto got = KT_RemoteCtrlFrames::next(in, type, payload);
        if (got == KT_RemoteCtrlFrames::kIncomplete) return true;
        if (got == KT_RemoteCtrlFrames::kMalformed) return fail(KT_String(u"Malformed frame."));
        // Answered here without a message object. A challenge of the wrong size matches no type
        // below and fails the session.
        if (type == KT_RCTRL_CHALLENGE && payload.length() == KT_RemoteCtrlFrames::kNonceSize) {
            if (!client_->challenge(payload.data(), out))
                return fail(KT_String(u"No shared secret."));
            continue;
        }
        std::unique_ptr<KT_RemoteCtrlMsg> msg;
        if (type == KT_RCTRL_CONFIRM) msg = std::make_unique<KT_RemoteCtrlMsgConfirm>(client_);
        if (type == KT_RCTRL_LOG)
            msg = std::make_unique<KT_RemoteCtrlMsgLog>(client_->log_informer());
        // Unknown types leave msg null. Bytes left over after reading count as malformed, just as
        // they do on the server.
        if (!msg || !msg->read_bin(payload) || !payload.empty() || !msg->process()) {
            return fail(KT_String(u"Malformed frame."));
        }
    }
}

bool KT_RemoteCtrlClientSess::postcleanup(bool) {
    // Wakes a caller still in wait_confirm, which would otherwise sit out the whole time-out after
    // the connection is gone.
    client_->set_closed();
    return true;
}

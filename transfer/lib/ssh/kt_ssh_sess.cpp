/*
 * Runs the client side of an SSH connection through its states: identification, key exchange,
 * login, channels. process_in() splits the input into packets and dispatch() hands each to the
 * handler for its type, while fill() produces what no message asks for, such as the first offer, a
 * rekey and channel data. Negotiated algorithms are built in the pending records and move to the
 * active ones at NEWKEYS, separately for each direction. kex_running_ holds back channel data and
 * window adjustments during an exchange. Failures are mostly reported through fail_with(), whose
 * false travels up to the caller.
 */
#include "ssh/kt_ssh_sess.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

#include "core/kt_informer.h"
#include "core/kt_msg.h"
#include "core/kt_string_std.h"
#include "core/kt_time.h"
#include "core/kt_utf8.h"
#include "net/kt_file_man_base.h"
#include "ssh/kt_ssh_sess_host.h"
#include "ssh/kt_ssh_wire.h"

namespace {

const char kClientVersion[] = "SSH-2.0-Tarvex";
// Host-key algorithms in order of preference (RFC 8332 names for RSA with SHA-2).
const char* const kHostKeyAlgs[] = {
    "ssh-ed25519", "ecdsa-sha2-nistp256", "rsa-sha2-512", "rsa-sha2-256", "ssh-rsa", "ssh-dss"};
// A marker that a server puts into its list of key exchange methods, not a method that could be
// chosen.
const char kStrictServer[] = "kex-strict-s-v00@openssh.com";

// The view borrows the stream's bytes, so it must not outlive the stream or a change to it.
std::string_view as_view(const KT_Stream& s) {
    return {reinterpret_cast<const char*>(s.data()), s.length()};
}

KT_String text_of(std::string_view bytes) {
    return utf8_to_str(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// The server's words for a refused login: the methods that may continue, as OpenSSH's client
// names them ("Permission denied (publickey,password)."; RFC 4252, section 5.1), or the prompt of
// a request to change the password (section 8). Empty when the message holds neither.
KT_String auth_refusal(std::uint8_t n, std::string_view body) {
    KT_SshReader r(body);
    std::string_view text;
    if (!r.str(text)) return KT_String();
    if (n == KT_SSH_MSG_USERAUTH_FAILURE)
        return KT_String::format_impl(u"Permission denied (%s).", text_of(text));
    return text_of(text);
}

const char16_t* state_name(KT_SshSess::State s) {
    switch (s) {
        case KT_SshSess::State::kConnected:
            return u"connected";
        case KT_SshSess::State::kIdentified:
            return u"identified";
        case KT_SshSess::State::kKex:
            return u"key exchange";
        case KT_SshSess::State::kAuth:
            return u"authentication";
        case KT_SshSess::State::kChannels:
            return u"channels";
    }
    return u"";
}

}  // namespace

// ---- KT_SshChannelMan --------------------------------------------------------------------------

std::uint32_t KT_SshChannelMan::free_id() const {
    // Finds the lowest unused number, which relies on the channels being walked in ascending
    // order: 1, 2, 4 gives 3, and an empty set gives 1.
    std::uint32_t id = 1;
    for (const auto& [n, ch] : channels_) {
        if (n != id) break;
        ++id;
    }
    return id;
}

// Takes ownership. A channel refused for id 0 or for a number already in use is destroyed with the
// parameter.
bool KT_SshChannelMan::add(std::uint32_t id, std::unique_ptr<KT_SshChannel> channel) {
    if (id == 0 || !channel || channels_.count(id)) return false;
    channels_.emplace(id, std::move(channel));
    return true;
}

// The pointer stays the manager's and is valid until remove() is called for that id.
KT_SshChannel* KT_SshChannelMan::find(std::uint32_t id) const {
    const auto it = channels_.find(id);
    return it == channels_.end() ? nullptr : it->second.get();
}

void KT_SshChannelMan::remove(std::uint32_t id) {
    channels_.erase(id);
}

// ---- KT_SshSess: life --------------------------------------------------------------------------

KT_SshSess::KT_SshSess(KT_Socket& socket, const KT_InetAddr& peer, KT_CommBase* owner,
                       KT_SshSessHost* host)
    : KT_Session(socket, owner, peer),
      man_(host),
      // Taken on the creating thread: the manager's options may be replaced while this
      // session's thread runs a later key exchange.
      ciphers_off_(kt_low_bytes(host->opts().ciphers())),
      compress_(host->opts().compress()) {
    set_report(kReportRun | kReportSpeed);
}

KT_SshSess::~KT_SshSess() {
    // The identifier is an input to the derivation of all session keys, so it is wiped before its
    // memory is released.
    OPENSSL_cleanse(session_id_.data(), session_id_.size());
}

namespace {
// One limit for all sessions of the process; it is atomic because sessions read it on their own
// threads while it may be set elsewhere.
std::atomic<std::uint64_t> g_rekey_limit{KT_SshSess::kRekeyBytes};
}  // namespace

void KT_SshSess::set_rekey_limit(std::uint64_t bytes) {
    // Zero brings back the default.
    g_rekey_limit.store(bytes ? bytes : kRekeyBytes);
}

std::uint64_t KT_SshSess::rekey_limit() {
    return g_rekey_limit.load();
}

KT_SshKeyMan& KT_SshSess::man_key() {
    // Created at the first call and shared by all sessions; the language guarantees a single
    // construction even when several threads arrive together.
    static KT_SshKeyMan store;
    return store;
}

bool KT_SshSess::init() {
    if (!man_) return false;
    // Starts the clock of process_idle(), which would otherwise measure the silence from a time
    // before the session began.
    heard_ms_ = KT_Time::clock_ms();
    man_->sess_started();
    note(KT_String(u"Initializing the SSH session ..."));
    return true;
}

bool KT_SshSess::postcleanup(bool) {
    // The channels hear of the end before the manager does. After close_channel() this is a second
    // closed() for the same channel, so closed() has to bear being called twice.
    for (auto& [id, ch] : channels_.all()) ch->closed();
    if (man_) man_->sess_closed();
    return true;
}

void KT_SshSess::note(const KT_String& text, bool err) {
    post_log(KT_SESS_LOG_STATUS, text, err);
    log_line(err ? KT_LOG_ERROR : KT_LOG_DEBUG, text);
}

bool KT_SshSess::fail_with(const KT_String& text) {
    // The owner keeps the text as its last error. The constant false below lets a handler fail
    // with a single return statement.
    if (man_ && owner()) owner()->set_last_err(text);
    note(text, true);
    return false;
}

void KT_SshSess::enter(State next) {
    if (state_ == next) return;
    log_line(KT_LOG_DEBUG,
             KT_String::format_impl(u"SSH state: %s -> %s", state_name(state_), state_name(next)));
    state_ = next;
}

bool KT_SshSess::send(KT_Stream& payload, KT_Stream& out) {
    KT_String error;
    // Uses the algorithms active at this moment, so in on_kex_reply() the order of send() and
    // move_to() decides under which keys a message leaves.
    if (KT_SshPacket::write(out_active_, payload.data(), payload.length(), out, error)) return true;
    return fail_with(error.empty() ? KT_String(u"Couldn't send a message.") : error);
}

bool KT_SshSess::send_unimplemented(std::uint32_t seq, KT_Stream& out) {
    KT_Stream p(16);
    KT_SshWriter(p).u8(KT_SSH_MSG_UNIMPLEMENTED).u32(seq);
    return send(p, out);
}

// ---- input -------------------------------------------------------------------------------------

bool KT_SshSess::process_in(KT_Stream& in, KT_Stream& out) {
    // A packet cut at the end of a pass waits here for its rest: the buffer stays, so a stream
    // of large packets does not allocate it again and again.
    in.keep(4 * KT_Session::kRecvPerPass);
    const bool ok = read_in(in, out);
    // Counted from the end of the handling: a question to the user inside it (a host key, a
    // password) is not the server's silence.
    heard_ms_ = KT_Time::clock_ms();
    return ok;
}

bool KT_SshSess::read_in(KT_Stream& in, KT_Stream& out) {
    if (!man_) return false;
    if (state_ == State::kConnected && !read_ident(in, out)) return false;
    // Still connected means that the identification line is not complete yet; its rest comes with
    // a later pass.
    if (state_ == State::kConnected) return true;
    for (;;) {
        KT_String error;
        const KT_SshPacket::Result r = packet_.read(in_active_, in, error);
        if (r == KT_SshPacket::Result::kNeedMore) break;
        if (r == KT_SshPacket::Result::kError) {
            return fail_with(error.empty() ? KT_String(u"Invalid packet received.") : error);
        }
        // Counted before the dispatch, so on_kexinit() sees 1 when the offer was the very first
        // packet.
        ++packets_in_;
        const unsigned char* p = packet_.payload();
        const bool ok = dispatch(p[0], p, packet_.payload_len(), out);
        // The packet is dropped after its handler has run, because the handler's views point into
        // the input. It is dropped even when the handler failed, as consume() is evaluated first.
        if (!packet_.consume(in) || !ok) return false;
    }
    return fill(out);
}

bool KT_SshSess::process_out(KT_Stream& out) {
    return fill(out) && flush_out(out);
}

// Until the channels are open nothing else bounds a wait for the server: one that takes the
// connection and then says nothing (no identification, no key exchange, no answer to the
// login) would hold the request for ever.
bool KT_SshSess::process_idle(KT_Stream& out) {
    if (!man_) return false;
    // The comparison is strict: with a timeout of 30000, a silence of 30000 ms still waits and
    // 30001 fails. Once the channels are open, no limit applies here.
    if (state_ != State::kChannels &&
        KT_Time::clock_ms() - heard_ms_ > static_cast<std::int64_t>(owner()->tmout())) {
        return fail_with(KT_String(u"The server did not answer in time."));
    }
    return fill(out);
}

// The server's identification (RFC 4253, section 4.2): lines before it are skipped.
bool KT_SshSess::read_ident(KT_Stream& in, KT_Stream&) {
    for (;;) {
        std::size_t lf = 0;
        if (!in.find('\n', lf)) {
            // Up to 1024 bytes may wait for a line end; beyond that the peer is not sending lines.
            // Returning true below leaves the state unchanged, so the next input is tried again.
            if (in.length() > 1024) {
                return fail_with(KT_String::format_impl(
                    u"Invalid protocol version identification (%s).", u"no line end"));
            }
            return true;
        }
        // Copied, because the bytes leave the input on the next line while the text is still being
        // parsed.
        std::string line(reinterpret_cast<const char*>(in.data()), lf);
        if (!in.remove(lf + 1)) return false;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        // A line shorter than four characters compares unequal and counts as one of the lines
        // before the identification.
        if (line.compare(0, 4, "SSH-") != 0) {
            if (++pre_ident_lines_ > kMaxPreIdentLines) {
                return fail_with(KT_String::format_impl(
                    u"Invalid protocol version identification (%s).", u"too many lines"));
            }
            continue;
        }
        const KT_String shown = text_of(line);
        unsigned major = 0;
        unsigned minor = 0;
        std::size_t pos = 4;
        // Reads at most five digits, so the value stays within 99999 and cannot overflow. It
        // advances the shared `pos` and fails when no digit is there.
        const auto number = [&](unsigned& v) {
            const std::size_t start = pos;
            while (pos < line.size() && pos - start < 5 && line[pos] >= '0' && line[pos] <= '9')
                v = v * 10 + static_cast<unsigned>(line[pos++] - '0');
            return pos > start;
        };
        // For "SSH-2.0-Demo x" this reads 2, the dot, 0 and the dash, and leaves pos on the "D".
        // The software name must not be empty or start with a space.
        const bool parsed = number(major) && pos < line.size() && line[pos++] == '.' &&
                            number(minor) && pos < line.size() && line[pos++] == '-' &&
                            pos < line.size() && line[pos] != ' ';
        if (!parsed || line.size() > kMaxIdentLine) {
            return fail_with(
                KT_String::format_impl(u"Invalid protocol version identification (%s).", shown));
        }
        // Version 1.99 is how a server says that it speaks both SSH 1 and 2 (RFC 4253, section
        // 5.1). So 2.0 and 1.99 pass and 1.5 is refused.
        if (!(major > 1 || (major == 1 && minor == 99))) {
            return fail_with(
                KT_String::format_impl(u"Unsupported protocol version (%u.%u).", major, minor));
        }
        // The name ends at the first blank: "Demo" in "SSH-2.0-Demo x". Without a blank, the
        // length is larger than what is left and substr() takes the rest of the line.
        const std::size_t end = line.find_first_of(" \t", pos);
        server_version_ = text_of(std::string_view(line).substr(pos, end - pos));
        // The whole line goes into the exchange hash, comment included but without its line end. A
        // change to it here would make the server's signature fail.
        v_s_ = line;
        enter(State::kIdentified);
        note(KT_String(u"The server is running SSH2"));
        return true;
    }
}

bool KT_SshSess::dispatch(std::uint8_t n, const unsigned char* p, std::size_t len, KT_Stream& out) {
    // len is at least 1, since the packet reader refuses an empty payload.
    const std::string_view body(reinterpret_cast<const char*>(p) + 1, len - 1);
    // Strict key exchange: the initial exchange admits nothing but its own messages.
    if (algs_.strict && !first_kex_done_ &&
        !(n == KT_SSH_MSG_DISCONNECT || n == KT_SSH_MSG_KEXINIT || n == KT_SSH_MSG_NEWKEYS ||
          (n >= 30 && n <= 49))) {
        return fail_with(
            KT_String::format_impl(u"Unexpected message received (message type: %u).", n));
    }
    // Zero means that nothing particular is awaited. The three types let through here leave
    // expect_ set, so the awaited message is still required after them.
    if (expect_ && n != expect_ && n != KT_SSH_MSG_DISCONNECT && n != KT_SSH_MSG_IGNORE &&
        n != KT_SSH_MSG_DEBUG) {
        return fail_with(
            KT_String::format_impl(u"Unexpected message received (message type: %u).", n));
    }
    // Cleared before the handler runs, because on_kex_reply() sets the next expected message
    // itself.
    if (n == expect_) expect_ = 0;
    if (ignore_guess_ && n >= 30 && n <= 49) {
        // The server guessed the method wrong; its guessed packet is dropped (RFC 4253, 7).
        ignore_guess_ = false;
        return true;
    }
    switch (n) {
        case KT_SSH_MSG_DISCONNECT:
            return on_disconnect(body);
        case KT_SSH_MSG_IGNORE:
        case KT_SSH_MSG_DEBUG:
        case KT_SSH_MSG_UNIMPLEMENTED:
        case KT_SSH_MSG_USERAUTH_BANNER:
        case KT_SSH_MSG_CHANNEL_SUCCESS:
        case KT_SSH_MSG_CHANNEL_FAILURE:
            if (n == KT_SSH_MSG_CHANNEL_SUCCESS || n == KT_SSH_MSG_CHANNEL_FAILURE)
                return on_channel(n, body, out);
            return true;
        case KT_SSH_MSG_EXT_INFO:
            return on_ext_info(body);
        case KT_SSH_MSG_KEXINIT:
            return on_kexinit(std::string_view(reinterpret_cast<const char*>(p), len), out);
        case KT_SSH_MSG_NEWKEYS:
            return on_newkeys();
        case KT_SSH_MSG_KEX_ECDH_REPLY:
            return on_kex_reply(body, out);
        case KT_SSH_MSG_SERVICE_ACCEPT:
            return on_service_accept(body, out);
        case KT_SSH_MSG_USERAUTH_FAILURE:
        // After a password login, message 60 asks for a new password (RFC 4252, section 8). It is
        // handled as a refused login.
        case KT_SSH_MSG_USERAUTH_60:
            return on_auth_failure(n, body);
        case KT_SSH_MSG_USERAUTH_SUCCESS:
            return on_auth_success(out);
        case KT_SSH_MSG_GLOBAL_REQUEST:
            return on_global_request(body, out);
        case KT_SSH_MSG_CHANNEL_OPEN_CONFIRMATION:
        case KT_SSH_MSG_CHANNEL_OPEN_FAILURE:
        case KT_SSH_MSG_CHANNEL_WINDOW_ADJUST:
        case KT_SSH_MSG_CHANNEL_DATA:
        case KT_SSH_MSG_CHANNEL_EXTENDED_DATA:
        case KT_SSH_MSG_CHANNEL_EOF:
        case KT_SSH_MSG_CHANNEL_CLOSE:
        case KT_SSH_MSG_CHANNEL_REQUEST:
            return on_channel(n, body, out);
        default:
            // RFC 4253, section 11.4.
            return send_unimplemented(packet_.seq(), out);
    }
}

bool KT_SshSess::on_disconnect(std::string_view body) {
    KT_SshReader r(body);
    std::uint32_t reason = 0;
    std::string_view text;
    // A message that cannot be read loses its log entry but still ends the session. True is
    // returned because a disconnect is not an error of the protocol.
    if (r.u32(reason) && r.str(text)) {
        note(KT_String::format_impl(u"Disconnecting (reason: %u, message: %s)", reason,
                                    text_of(text)));
    }
    shutdown();
    return true;
}

// RFC 8308: the signature algorithms the server accepts for public-key logins.
bool KT_SshSess::on_ext_info(std::string_view body) {
    KT_SshReader r(body);
    std::uint32_t count = 0;
    if (!r.u32(count)) return fail_with(KT_String(u"Invalid extension information received."));
    // The count comes from the server, but each round must read two strings, so a count that is
    // too high fails at the first missing one.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string_view name;
        std::string_view value;
        if (!r.str(name) || !r.str(value)) {
            return fail_with(KT_String(u"Invalid extension information received."));
        }
        // Other extensions are skipped. If the name appears twice, the last value counts;
        // send_auth() uses it to choose the signature algorithm.
        if (name == "server-sig-algs") server_sig_algs_.assign(value);
    }
    return true;
}

// ---- key exchange ------------------------------------------------------------------------------

bool KT_SshSess::send_ident(KT_Stream& out) {
    // Kept without the line end, because the exchange hash covers the line in that form.
    v_c_ = kClientVersion;
    const std::string line = v_c_ + "\r\n";
    if (!out.append(line.data(), line.size())) return false;
    // Login status 1: connected, the protocol started.
    if (KT_Informer* inf = informer()) {
        inf->send(
            std::make_unique<KT_MsgLoginStatNtf>(id(), static_cast<KT_LOGIN_STATUS>(1)).release());
    }
    return true;
}

// Called for the first offer, for a rekey that fill() starts, and from on_kexinit() when the
// server opened the exchange.
bool KT_SshSess::send_kexinit(KT_Stream& out) {
    KT_SshKeyEx offer;
    offer.lists[KT_SshKeyEx::kKex] = KT_SshKexDef::offer();
    // Algorithms whose key the store already holds for this server go first, so a server with
    // several host keys shows the one the user trusted.
    std::string known;
    std::string rest;
    const std::vector<KT_SSH_KEY_TYPE> stored = man_key().types(owner()->tls_host());
    for (const char* alg : kHostKeyAlgs) {
        // A name added to kHostKeyAlgs must also be known to KT_SshSigAlg::find(), as its result
        // is used directly.
        const KT_SshSigAlg* a = KT_SshSigAlg::find(alg);
        std::string& list =
            std::find(stored.begin(), stored.end(), a->key_type) != stored.end() ? known : rest;
        // Both lists keep the order of preference. With an RSA key stored, `known` becomes
        // "rsa-sha2-512,rsa-sha2-256,ssh-rsa" and the other names follow in `rest`.
        if (!list.empty()) list += ',';
        list += alg;
    }
    offer.lists[KT_SshKeyEx::kHostKey] =
        known.empty() ? rest : known + (rest.empty() ? "" : "," + rest);
    offer.lists[KT_SshKeyEx::kEncCtoS] = KT_SshCipherDef::ciphers(ciphers_off_);
    offer.lists[KT_SshKeyEx::kEncStoC] = offer.lists[KT_SshKeyEx::kEncCtoS];
    offer.lists[KT_SshKeyEx::kMacCtoS] = KT_SshMacDef::macs(false);
    offer.lists[KT_SshKeyEx::kMacStoC] = offer.lists[KT_SshKeyEx::kMacCtoS];
    offer.lists[KT_SshKeyEx::kCompCtoS] = KT_SshComp::names(compress_);
    offer.lists[KT_SshKeyEx::kCompStoC] = offer.lists[KT_SshKeyEx::kCompCtoS];
    KT_Stream payload(1024);
    if (!offer.write(payload))
        return fail_with(KT_String(u"Couldn't build the key exchange offer."));
    // The exact bytes sent, type byte included, are kept for the exchange hash; on_kexinit() also
    // parses them again to make the choice.
    i_c_.assign(as_view(payload));
    if (!send(payload, out)) return false;
    kexinit_sent_ = true;
    // From here until the client's own NEWKEYS, channel data, window adjustments and a waiting
    // service request stay back: RFC 4253, section 7.1, allows no such messages between KEXINIT
    // and NEWKEYS.
    kex_running_ = true;
    newkeys_sent_ = false;
    note(KT_String(u"Key (re)exchange started"));
    return true;
}

bool KT_SshSess::on_kexinit(std::string_view payload, KT_Stream& out) {
    // The flag is reset by on_newkeys(), so a second offer within one exchange is refused.
    if (kexinit_received_) return fail_with(KT_String(u"Unexpected key exchange offer."));
    KT_SshKeyEx server;
    if (!server.read(payload.substr(1))) {
        return fail_with(KT_String(u"Invalid key exchange offer received."));
    }
    // The server's first KEXINIT decides whether the strict key exchange is in force; then it
    // must have been the very first packet.
    if (!first_kex_done_ && packets_in_ == 1 &&
        ssh_list_has(server.lists[KT_SshKeyEx::kKex], kStrictServer)) {
        algs_.strict = true;
    } else if (!first_kex_done_ && ssh_list_has(server.lists[KT_SshKeyEx::kKex], kStrictServer)) {
        return fail_with(KT_String(u"Strict key exchange violated: KEXINIT was not first."));
    }
    kexinit_received_ = true;
    // Copied because the payload lies in the input and is gone when on_kex_reply() needs it for
    // the hash.
    i_s_.assign(payload);
    // When the server opens the exchange, the client's own offer has to go out before anything can
    // be chosen.
    if (!kexinit_sent_ && !send_kexinit(out)) return false;
    KT_SshKeyEx client;
    // Read back from the stored bytes, so the choice rests on what was really sent. The first byte
    // is the message type.
    if (!client.read(std::string_view(i_c_).substr(1))) return false;
    // RFC 4253, section 7.1: the client's first name that the server also lists.
    algs_.kex = ssh_choose(client.lists[KT_SshKeyEx::kKex], server.lists[KT_SshKeyEx::kKex]);
    algs_.host_key =
        ssh_choose(client.lists[KT_SshKeyEx::kHostKey], server.lists[KT_SshKeyEx::kHostKey]);
    algs_.enc_cs =
        ssh_choose(client.lists[KT_SshKeyEx::kEncCtoS], server.lists[KT_SshKeyEx::kEncCtoS]);
    algs_.enc_sc =
        ssh_choose(client.lists[KT_SshKeyEx::kEncStoC], server.lists[KT_SshKeyEx::kEncStoC]);
    algs_.mac_cs =
        ssh_choose(client.lists[KT_SshKeyEx::kMacCtoS], server.lists[KT_SshKeyEx::kMacCtoS]);
    algs_.mac_sc =
        ssh_choose(client.lists[KT_SshKeyEx::kMacStoC], server.lists[KT_SshKeyEx::kMacStoC]);
    algs_.comp_cs =
        ssh_choose(client.lists[KT_SshKeyEx::kCompCtoS], server.lists[KT_SshKeyEx::kCompCtoS]);
    algs_.comp_sc =
        ssh_choose(client.lists[KT_SshKeyEx::kCompStoC], server.lists[KT_SshKeyEx::kCompStoC]);
    // The server may send a packet on the guess that its first names will be chosen. The guess
    // holds when both the method and the host key algorithm match; otherwise dispatch() drops that
    // packet.
    if (server.first_kex_follows) {
        const auto first = [](const std::string& list) { return list.substr(0, list.find(',')); };
        ignore_guess_ = first(server.lists[KT_SshKeyEx::kKex]) != algs_.kex ||
                        first(server.lists[KT_SshKeyEx::kHostKey]) != algs_.host_key;
    }
    if (!negotiate()) return false;
    // Must follow negotiate(), which creates kex_ and works out need_.
    if (!kex_->start(need_)) return fail_with(KT_String(u"Key (re)exchange failed"));
    KT_Stream init(256);
    // Type 30 is SSH_MSG_KEX_ECDH_INIT (RFC 5656); the client's public value follows it.
    if (!init.append("\x1e", 1) || !kex_->write_client(init) || !send(init, out)) return false;
    expect_ = KT_SSH_MSG_KEX_ECDH_REPLY;
    // A rekey runs in the login or channel state and leaves that state as it is.
    if (state_ == State::kIdentified) enter(State::kKex);
    return true;
}

bool KT_SshSess::negotiate() {
    // An empty name, left when the two lists share nothing, finds no method. The new algorithms go
    // into the pending records, so traffic continues under the active ones.
    const KT_SshKexDef* kex = KT_SshKexDef::find(algs_.kex);
    if (!kex) return fail_with(KT_String(u"No suitable key exchange method found."));
    if (algs_.host_key.empty())
        return fail_with(KT_String(u"No suitable host key algorithm found."));
    kex_ = std::make_unique<KT_SshKex>(*kex);
    // Becomes the largest key, IV, block or MAC key length of both directions. A 32-byte key,
    // 16-byte IV and block and a 64-byte MAC key give 64.
    need_ = 0;
    // The fields are references, so clearing `mac` for an AEAD cipher also empties the name in
    // algs_ that the log line below shows.
    struct Dir {
        KT_SshDirParams& params;
        std::string& enc;
        std::string& mac;
        const std::string& comp;
        bool compress;
    };
    Dir dirs[] = {{in_pending_, algs_.enc_sc, algs_.mac_sc, algs_.comp_sc, false},
                  {out_pending_, algs_.enc_cs, algs_.mac_cs, algs_.comp_cs, true}};
    for (Dir& d : dirs) {
        const KT_SshCipherDef* cipher = KT_SshCipherDef::find(d.enc);
        if (!cipher) return fail_with(KT_String(u"No suitable cipher found."));
        d.params.cipher = std::make_unique<KT_SshCipherImpl>(*cipher);
        // An AEAD cipher authenticates itself; the MAC lists are not used (RFC 5647, 5.1).
        if (cipher->aead()) {
            d.mac.clear();
            d.params.mac.reset();
        } else {
            d.params.mac = KT_SshMac::create(d.mac);
            if (!d.params.mac || (d.params.mac->key_len() == 0 && !d.params.mac->def().null()))
                return fail_with(KT_String(u"No suitable MAC algorithm found."));
            need_ = std::max<std::size_t>(need_, d.params.mac->key_len());
        }
        d.params.comp = KT_SshComp::create(d.comp);
        if (!d.params.comp || !d.params.comp->init(d.compress))
            return fail_with(KT_String(u"No suitable compression algorithm found."));
        need_ = std::max<std::size_t>({need_, cipher->key_len, cipher->iv_len, cipher->block_size});
    }
    note(
        KT_String::format_impl(u"kex: %s, host key: %s, client->server: %s %s %s, "
                               u"server->client: %s %s %s",
                               text_of(algs_.kex), text_of(algs_.host_key), text_of(algs_.enc_cs),
                               text_of(algs_.mac_cs), text_of(algs_.comp_cs), text_of(algs_.enc_sc),
                               text_of(algs_.mac_sc), text_of(algs_.comp_sc)));
    return true;
}

bool KT_SshSess::on_kex_reply(std::string_view body, KT_Stream& out) {
    // kex_ exists from negotiate() until on_newkeys(), so a reply outside an exchange stops here.
    if (!kex_) return fail_with(KT_String(u"Unexpected key exchange reply."));
    KT_SshReader r(body);
    std::string_view k_s;
    std::string_view value;
    std::string_view sig;
    if (!r.str(k_s)) return fail_with(KT_String(u"Invalid key exchange reply received."));
    const std::string_view rest = r.rest();
    if (!r.str(value) || !r.str(sig) || !r.at_end()) {
        return fail_with(KT_String(u"Invalid key exchange reply received."));
    }
    // Takes the server's value together with its 4-byte length prefix: a value of 32 bytes gives
    // 36. `rest` was saved before the reader moved past it.
    const std::string_view server_value = rest.substr(0, 4 + value.size());
    KT_SshKeyImpl key;
    const KT_SshSigAlg* alg = KT_SshSigAlg::find(algs_.host_key);
    // The key must be of the type that was agreed on, not merely one that can be parsed.
    if (!key.from_blob(k_s) || !alg || key.type() != alg->key_type) {
        return fail_with(KT_String(u"Invalid server host key received."));
    }
    std::string h;
    // finish() has to come first, because the exchange hash also covers the shared secret (RFC
    // 4253, section 8).
    if (!kex_->finish(server_value) || !kex_->exchange_hash(v_c_, v_s_, i_c_, i_s_, k_s, h)) {
        note(KT_String(u"Key (re)exchange failed"), true);
        return fail_with(KT_String(u"Key (re)exchange failed"));
    }
    // Verified before check_host_key(), so the user is asked only about a key whose private half
    // the server has proved to hold.
    if (!key.verify(algs_.host_key, h, sig)) {
        return fail_with(KT_String(u"The server's host key signature does not verify."));
    }
    if (!check_host_key(key)) return false;
    // The hash of the first exchange stays the session identifier for the whole connection; later
    // exchanges have their own h but keep this one.
    if (session_id_.empty()) session_id_ = h;
    // RFC 4253, section 7.2: A and B are the IVs, C and D the keys, E and F the MAC keys.
    struct Take {
        char letter;
        KT_Stream* into;
        std::size_t len;
    };
    KT_SshCipherImpl& c_out = *out_pending_.cipher;
    KT_SshCipherImpl& c_in = *in_pending_.cipher;
    std::vector<Take> takes = {{'A', &c_out.iv(), c_out.def().iv_len},
                               {'B', &c_in.iv(), c_in.def().iv_len},
                               {'C', &c_out.key(), c_out.def().key_len},
                               {'D', &c_in.key(), c_in.def().key_len}};
    if (out_pending_.mac)
        takes.push_back({'E', &out_pending_.mac->key(), out_pending_.mac->key_len()});
    if (in_pending_.mac)
        takes.push_back({'F', &in_pending_.mac->key(), in_pending_.mac->key_len()});
    for (const Take& t : takes) {
        KT_Stream full(128);
        if (!kex_->derive(t.letter, h, session_id_, need_, full)) {
            return fail_with(KT_String(u"Key (re)exchange failed"));
        }
        // Derivation asks for need_ bytes and the front part is used: with need_ at 64, a 16-byte
        // IV takes the first 16.
        t.into->clear();
        if (t.len && !t.into->append(full.data(), t.len)) return false;
        // The temporary stream holds key material, so it is wiped before it is released.
        OPENSSL_cleanse(full.data(), full.length());
    }
    // The ciphers are set up after the loop, once their key and IV streams are filled.
    if (!c_out.init(true) || !c_in.init(false)) {
        return fail_with(KT_String(u"Key (re)exchange failed"));
    }
    KT_Stream newkeys(8);
    // Type 21 is NEWKEYS. It must still leave under the old algorithms, so it is sent before
    // move_to().
    if (!newkeys.append("\x15", 1) || !send(newkeys, out)) return false;
    out_pending_.move_to(out_active_);
    // Strict key exchange restarts the sequence numbers at each NEWKEYS; without it they run on
    // across a change of keys.
    if (algs_.strict) out_active_.seq = 0;
    newkeys_sent_ = true;
    // The client may send again at once, though the server's NEWKEYS is still due. kexinit_sent_
    // stays set until that arrives, so fill() starts no second exchange meanwhile.
    kex_running_ = false;
    expect_ = KT_SSH_MSG_NEWKEYS;
    note(KT_String(u"New keys in use"));
    return true;
}

bool KT_SshSess::on_newkeys() {
    if (!newkeys_sent_) return fail_with(KT_String(u"Unexpected NEWKEYS received."));
    // The server's next packet is under the new keys, so the change happens within this handler.
    // The current packet's size on the wire is already recorded, so consume() is not affected.
    in_pending_.move_to(in_active_);
    if (algs_.strict) in_active_.seq = 0;
    kexinit_sent_ = false;
    kexinit_received_ = false;
    newkeys_sent_ = false;
    kex_.reset();
    if (!first_kex_done_) {
        first_kex_done_ = true;
        enter(State::kAuth);
        // Sent by fill(): the output stream is not at hand here.
        pending_service_ = true;
    }
    return true;
}

// Trusted keys pass; a key that differs from the stored one of its type is a hard failure (the
// user removes or replaces the stored key explicitly); an unknown key is asked about once per
// file manager (a program that is not interactive refuses).
bool KT_SshSess::check_host_key(const KT_SshKeyImpl& key) {
    const KT_String host = owner()->tls_host();
    KT_String md5;
    KT_String sha256;
    // Both fingerprints are made before the lookup, as the texts for a changed key and for an
    // unknown one quote them.
    if (!key.fingerprint(md5) || !key.fingerprint_sha256(sha256)) {
        return fail_with(KT_String(u"Server key not accepted."));
    }
    const KT_SshKeyCheck known = man_key().check(key, host);
    if (known == KT_SshKeyCheck::kTrusted) return true;
    if (known == KT_SshKeyCheck::kChanged) {
        // Every later connection would meet the same key: failed work is not tried again.
        if (KT_FileManBase* fm = owner()->file_man()) fm->set_server_refuses(true);
        return fail_with(KT_String::format_impl(
            u"The host key of %s has changed (now %s, %s); the connection is refused. Remove "
            u"the stored key of this server to trust the new one.",
            host, sha256, text_of(key.str_type())));
    }
    KT_FileManBase* fm = owner()->file_man();
    if (!fm) return fail_with(KT_String(u"Server key not accepted."));
    // Starts as a refusal, so an answer that is left unset stores nothing.
    KT_ANS ans = KT_ANS_NO;
    const KT_String question = KT_String::format_impl(
        u"You're connecting to an untrusted server. (Public key fingerprint: %s, MD5 %s). "
        u"Continue anyway?",
        sha256, md5);
    if (!fm->ask_trust(question, KT_ASK_SSH_HOST_KEY, ans)) {
        // Refused, by the user or because nobody could be asked: the reason says which key it
        // was and how to trust it.
        return fail_with(KT_String::format_impl(
            u"Server key not accepted. The host key of %s is not among the trusted servers "
            u"(fingerprint %s, MD5 %s). To trust it, connect to the server once with the transfer "
            u"client and answer \"Always trust this server\"; tvx-run reads the same list.",
            host, sha256, md5));
    }
    // Another accepted answer lets this connection go on without storing the key. A failure to
    // store is noted in the log and does not stop the connection.
    if (ans == KT_ANS_YES_ALL && !man_key().add(key, host, sha256 + u" " + md5)) {
        note(KT_String(u"The server's key could not be stored."), true);
    }
    return true;
}

// ---- authentication (RFC 4252) -----------------------------------------------------------------

bool KT_SshSess::on_service_accept(std::string_view body, KT_Stream& out) {
    KT_SshReader r(body);
    std::string_view service;
    if (!r.str(service)) return fail_with(KT_String(u"Invalid service acceptance received."));
    // Another service name is ignored; if nothing more comes, process_idle() ends the wait.
    if (service != "ssh-userauth") return true;
    return send_auth(out);
}

// One request, by the method the login record names; names and passwords travel as UTF-8
// (RFC 4252, section 5) and are never logged.
bool KT_SshSess::send_auth(KT_Stream& out) {
    KT_SshLoginData login = man_->login_data();
    const bool password = login.auth() == KT_SSH_AUTH_PASSWORD;
    // A missing name or password is asked for here. The completed record goes back to the manager,
    // so it is there for the next login_data().
    if (password && owner()->file_man()) {
        if (!login.set(owner()->file_man(), KT_LDATA_ASK_USER | KT_LDATA_ASK_PASS)) {
            return fail_with(KT_String(u"User authentication failed"));
        }
        man_->set_login_data(login);
    }
    const std::string user = kt_utf8_from_utf16(login.user().data(), login.user().length());
    KT_Stream p(512);
    KT_SshWriter w(p);
    w.u8(KT_SSH_MSG_USERAUTH_REQUEST).str(user).str(std::string_view("ssh-connection"));
    if (password) {
        std::string pass = kt_utf8_from_utf16(login.pass().data(), login.pass().length());
        // False marks a plain login rather than a change of password (RFC 4252, section 8).
        w.str(std::string_view("password")).boolean(false).str(pass);
        OPENSSL_cleanse(pass.data(), pass.size());
    } else {
        KT_SshKeyImpl key;
        KT_String error;
        if (!key.load_priv(login.pk_fname(), login.pk_pass(), error)) return fail_with(error);
        // The list is empty when the server sent no extension information.
        const std::string alg = key.user_sig_alg(server_sig_algs_);
        // True announces a signature in this same request, so the key is not first offered without
        // one.
        w.str(std::string_view("publickey")).boolean(true).str(alg).str(key.blob());
        // The signature covers the session identifier and the request (RFC 4252, 7).
        KT_Stream signed_data(1024);
        KT_SshWriter sw(signed_data);
        // At this point p holds the request up to the public key, which is the part to be signed.
        // A field added to p before this line becomes part of the signed data.
        sw.str(session_id_).raw(p.data(), p.length());
        KT_Stream sig(1024);
        if (!sw.ok() || !key.sign(alg, as_view(signed_data), sig)) {
            return fail_with(KT_String(u"Couldn't sign with the private key."));
        }
        w.str(sig);
    }
    const bool sent = w.ok() && send(p, out);
    // Wiped before the result is looked at, so the password does not remain in this buffer on
    // either path.
    if (p.data()) OPENSSL_cleanse(p.data(), p.length());
    if (!sent) return false;
    note(KT_String(u"User authentication started"));
    return true;
}

bool KT_SshSess::on_auth_failure(std::uint8_t n, std::string_view body) {
    // No other method is tried on this connection; both branches only prepare what a later
    // connection will do, and the session fails.
    if (man_->login_data().auth() == KT_SSH_AUTH_PASSWORD) {
        // The next connection asks for another password (a program that cannot ask refuses),
        // with the server's words.
        man_->forget_password(auth_refusal(n, body));
    } else if (KT_FileManBase* fm = owner()->file_man()) {
        // The key of the settings is the one method tried: every later login would be refused.
        fm->set_server_refuses(true);
    }
    return fail_with(KT_String(u"User authentication failed"));
}

bool KT_SshSess::on_auth_success(KT_Stream& out) {
    // The state changes to kChannels below, so a second success message is refused instead of
    // opening the channels again.
    if (state_ != State::kAuth) return fail_with(KT_String(u"Unexpected authentication success."));
    if (KT_FileManBase* fm = owner()->file_man()) fm->set_server_refuses(false);
    note(KT_String(u"Opening channel"));
    if (KT_Informer* inf = informer()) {
        inf->send(
            std::make_unique<KT_MsgLoginStatNtf>(id(), static_cast<KT_LOGIN_STATUS>(2)).release());
    }
    if (!man_->add_channels(channels_)) return fail_with(KT_String(u"Couldn't open a channel."));
    for (auto& [local, ch] : channels_.all()) {
        // `local` is the number the server will use when it addresses this channel; its own number
        // arrives with the confirmation. The window announced here is the amount the server may
        // send before an adjustment.
        KT_Stream p(64);
        KT_SshWriter(p)
            .u8(KT_SSH_MSG_CHANNEL_OPEN)
            .str(std::string_view("session"))
            .u32(local)
            .u32(KT_SshChannel::kWindow)
            .u32(KT_SshChannel::kMaxPacket);
        if (!send(p, out)) return false;
    }
    enter(State::kChannels);
    return true;
}

// ---- channels (RFC 4254) -----------------------------------------------------------------------

bool KT_SshSess::on_global_request(std::string_view body, KT_Stream& out) {
    KT_SshReader r(body);
    std::string_view name;
    bool want_reply = false;
    if (!r.str(name) || !r.boolean(want_reply)) {
        return fail_with(KT_String(u"Invalid global request received."));
    }
    // A request that wants an answer gets a refusal whatever its name, which is enough for a
    // server that uses requests to test the connection.
    if (!want_reply) return true;
    KT_Stream p(4);
    KT_SshWriter(p).u8(KT_SSH_MSG_REQUEST_FAILURE);
    return send(p, out);
}

bool KT_SshSess::on_channel(std::uint8_t n, std::string_view body, KT_Stream& out) {
    KT_SshReader r(body);
    std::uint32_t local = 0;
    if (!r.u32(local)) {
        return fail_with(KT_String::format_impl(u"Invalid channel message received (type %u).", n));
    }
    // Messages carry the receiver's channel number, here the id under which the channel was added.
    KT_SshChannel* ch = channels_.find(local);
    if (!ch)
        return fail_with(KT_String::format_impl(u"Invalid channel number received (%u).", local));
    const auto bad = [&] {
        return fail_with(KT_String::format_impl(u"Invalid channel message received (type %u).", n));
    };
    switch (n) {
        case KT_SSH_MSG_CHANNEL_OPEN_CONFIRMATION: {
            // A second confirmation would overwrite the server's number and window in the middle
            // of the traffic.
            if (ch->state_ != KT_SshChannel::kOpening) return bad();
            if (!r.u32(ch->remote_id_) || !r.u32(ch->remote_window_) ||
                !r.u32(ch->remote_max_packet_))
                return bad();
            // Without a subsystem there is no further answer to wait for, and fill() may send data
            // at once.
            if (ch->subsystem_.empty()) {
                ch->state_ = KT_SshChannel::kOpen;
                return true;
            }
            // Asked with want-reply, so a refusal shows at once.
            KT_Stream p(64);
            KT_SshWriter(p)
                .u8(KT_SSH_MSG_CHANNEL_REQUEST)
                .u32(ch->remote_id_)
                .str(std::string_view("subsystem"))
                .boolean(true)
                .str(ch->subsystem_);
            // fill() passes over the channel in this state, so no data leaves before the server
            // has accepted the subsystem.
            ch->state_ = KT_SshChannel::kSubsystem;
            note(KT_String::format_impl(u"Opening subsystem: %s", text_of(ch->subsystem_)));
            return send(p, out);
        }
        case KT_SSH_MSG_CHANNEL_OPEN_FAILURE: {
            std::uint32_t reason = 0;
            if (!r.u32(reason)) return bad();
            // This destroys the channel and leaves `ch` dangling, so nothing below may use it.
            channels_.remove(local);
            return fail_with(KT_String::format_impl(u"Error opening channel (reason: %u)", reason));
        }
        case KT_SSH_MSG_CHANNEL_SUCCESS:
            if (ch->state_ == KT_SshChannel::kSubsystem) ch->state_ = KT_SshChannel::kOpen;
            return true;
        case KT_SSH_MSG_CHANNEL_FAILURE:
            if (ch->state_ != KT_SshChannel::kSubsystem) return true;
            return fail_with(KT_String::format_impl(u"The server refused the subsystem %s.",
                                                    text_of(ch->subsystem_)));
        case KT_SSH_MSG_CHANNEL_WINDOW_ADJUST: {
            std::uint32_t add = 0;
            if (!r.u32(add)) return bad();
            // RFC 4254, section 5.2: a window never grows beyond 2^32 - 1.
            if (std::uint64_t{ch->remote_window_} + add > 0xFFFFFFFFu) {
                return fail_with(KT_String::format_impl(u"Invalid window adjustment (%u).", add));
            }
            // The check above adds in 64 bits, so this sum cannot wrap: 0xFFFFFFF0 plus 0x20 makes
            // 0x100000010 there and is refused, while in 32 bits it would become 0x10.
            ch->remote_window_ += add;
            return true;
        }
        case KT_SSH_MSG_CHANNEL_DATA:
        case KT_SSH_MSG_CHANNEL_EXTENDED_DATA: {
            std::uint32_t code = 0;
            std::string_view data;
            if (n == KT_SSH_MSG_CHANNEL_EXTENDED_DATA && !r.u32(code)) return bad();
            if (!r.str(data)) return bad();
            // Data may arrive before the answer to the subsystem request. A channel that is still
            // opening or already closed must not receive any.
            if (ch->state_ != KT_SshChannel::kOpen && ch->state_ != KT_SshChannel::kSubsystem)
                return bad();
            if (data.size() > ch->local_window_ || data.size() > KT_SshChannel::kMaxPacket) {
                return fail_with(KT_String(u"The server sent more than the channel's window."));
            }
            // The check above keeps this from going below zero. Extended data uses up the window
            // too, although it is dropped.
            ch->local_window_ -= static_cast<std::uint32_t>(data.size());
            // Extended data (the subsystem's error output) is counted and dropped.
            if (n == KT_SSH_MSG_CHANNEL_DATA &&
                !ch->process_in(reinterpret_cast<const unsigned char*>(data.data()), data.size()))
                return false;
            // During a key exchange no adjustment may be sent; fill() makes up for it afterwards.
            return kex_running_ || send_window_adjust(*ch, out);
        }
        case KT_SSH_MSG_CHANNEL_EOF:
            ch->eof_ = true;
            return true;
        case KT_SSH_MSG_CHANNEL_CLOSE:
            return close_channel(local, *ch, out);
        case KT_SSH_MSG_CHANNEL_REQUEST: {
            std::string_view type;
            bool want_reply = false;
            if (!r.str(type) || !r.boolean(want_reply)) return bad();
            // Notices such as an exit status want no answer and are dropped; the others are
            // refused.
            if (!want_reply) return true;
            KT_Stream p(16);
            KT_SshWriter(p).u8(KT_SSH_MSG_CHANNEL_FAILURE).u32(ch->remote_id_);
            return send(p, out);
        }
        default:
            return true;
    }
}

// The server closed the channel: it is closed back (RFC 4254, section 5.3) and, as the
// connection carries nothing else, the session ends in order.
bool KT_SshSess::close_channel(std::uint32_t, KT_SshChannel& ch, KT_Stream& out) {
    ch.state_ = KT_SshChannel::kClosed;
    // During a key exchange the closing message may not be sent, so the channel is then closed on
    // this side alone.
    if (!ch.close_sent_ && !kex_running_) {
        KT_Stream p(8);
        KT_SshWriter(p).u8(KT_SSH_MSG_CHANNEL_CLOSE).u32(ch.remote_id_);
        if (!send(p, out)) return false;
        ch.close_sent_ = true;
    }
    note(KT_String(u"The server closed the channel."));
    ch.closed();
    shutdown();
    return true;
}

// The window is refilled once half of it is used.
bool KT_SshSess::send_window_adjust(KT_SshChannel& ch, KT_Stream& out) {
    // With a window of 1000, 500 left sends nothing, and 499 left sends an adjustment of 501.
    if (ch.state_ == KT_SshChannel::kClosed || ch.local_window_ >= KT_SshChannel::kWindow / 2)
        return true;
    const std::uint32_t add = KT_SshChannel::kWindow - ch.local_window_;
    KT_Stream p(16);
    KT_SshWriter(p).u8(KT_SSH_MSG_CHANNEL_WINDOW_ADJUST).u32(ch.remote_id_).u32(add);
    if (!send(p, out)) return false;
    // Raised after the message is queued, so the server is not credited with room it was not told
    // about.
    ch.local_window_ += add;
    return true;
}

bool KT_SshSess::send_channel_data(KT_SshChannel& ch, KT_Stream& out) {
    KT_Stream& data = ch.out_;
    // What does not fit the server's window or the output limit stays in ch.out_ for a later
    // fill().
    while (!data.empty() && ch.remote_window_ > 0 && out.length() < kOutHigh) {
        // With 100000 bytes waiting, a window of 50000 and a packet limit of 32768, the first
        // packet takes 32768 and the second 17232; then the window is used up.
        std::size_t n = std::min<std::size_t>(data.length(), ch.remote_window_);
        // A server limit of 0 is taken as none; otherwise n would be 0 and the loop would not
        // advance.
        if (ch.remote_max_packet_) n = std::min<std::size_t>(n, ch.remote_max_packet_);
        // Leaves room under the packet limit for the 9-byte header, the padding and the headroom
        // that write() asks for.
        n = std::min<std::size_t>(n, KT_SshDirParams::kMaxPacket - 1024);
        // The type byte, the server's channel number and the data length, both numbers big-endian:
        // a length of 300 is 00 00 01 2C.
        unsigned char head[9];
        head[0] = KT_SSH_MSG_CHANNEL_DATA;
        const std::uint32_t fields[2] = {ch.remote_id_, static_cast<std::uint32_t>(n)};
        for (int i = 0; i < 2; ++i) {
            for (int b = 0; b < 4; ++b)
                head[1 + 4 * i + b] = static_cast<unsigned char>(fields[i] >> (24 - 8 * b));
        }
        KT_String error;
        // Header and data go in separately, so the data can be encrypted straight from the
        // channel's buffer.
        if (!KT_SshPacket::write(out_active_, head, sizeof head, data.data(), n, out, error)) {
            return fail_with(error.empty() ? KT_String(u"Couldn't send a message.") : error);
        }
        ch.remote_window_ -= static_cast<std::uint32_t>(n);
        // Removed after the write, which reads from this buffer.
        if (!data.remove(n)) return false;
    }
    return true;
}

// Produces what is due: identification and offer, the service request, a new key exchange
// after kRekeyBytes, and (outside a key exchange) window adjustments and channel data.
bool KT_SshSess::fill(KT_Stream& out) {
    // Up to kOutHigh and a packet wait here for the socket: the buffer that holds them stays.
    out.keep(4 * kOutHigh);
    if (!ident_sent_) {
        ident_sent_ = true;
        if (!send_ident(out) || !send_kexinit(out)) return false;
    }
    // Set by on_newkeys() after the first exchange; the flag is cleared so the request goes out
    // once.
    if (pending_service_ && !kex_running_) {
        pending_service_ = false;
        KT_Stream p(32);
        KT_SshWriter(p).u8(KT_SSH_MSG_SERVICE_REQUEST).str(std::string_view("ssh-userauth"));
        if (!send(p, out)) return false;
        note(KT_String(u"Authentication service requested"));
    }
    if (!first_kex_done_ || kex_running_) return true;
    // Both flags are clear only when no exchange is under way in either direction. Either
    // direction's byte count is enough to start one, and the exchange renews the keys of both.
    if (!kexinit_sent_ && !kexinit_received_ &&
        (out_active_.bytes > rekey_limit() || in_active_.bytes > rekey_limit())) {
        return send_kexinit(out);
    }
    if (state_ != State::kChannels) return true;
    for (auto& [id, ch] : channels_.all()) {
        if (ch->state_ != KT_SshChannel::kOpen) continue;
        if (!send_window_adjust(*ch, out)) return false;
        // Goes on to the next channel instead of stopping, because the others may still need a
        // window adjustment when the output is full.
        if (out.length() >= kOutHigh) continue;
        // process_out() lets the channel produce its data first, then send_channel_data() packs
        // what lies in ch.out_.
        if (!ch->process_out() || !send_channel_data(*ch, out)) return false;
    }
    return true;
}

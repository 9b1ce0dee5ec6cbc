/*
 * Sends command lines over a connection and cuts the incoming byte stream into lines, answering
 * Telnet option requests on the way. Input runs from process_in to scan, which gathers characters
 * in building_ and sets complete_ at a line end; process_in then copies them to line_ and calls
 * process_line. Both flags and building_ persist between calls, so lines and subnegotiations may
 * arrive in pieces.
 */
#include "net/kt_telnet.h"

#include "core/kt_log.h"

namespace {

// The command codes of RFC 854. scan relies on WILL, WONT, DO and DONT being the consecutive
// values 251 to 254.
constexpr unsigned char kIac = 255;
constexpr unsigned char kDont = 254;
constexpr unsigned char kDo = 253;
constexpr unsigned char kWont = 252;
constexpr unsigned char kWill = 251;
constexpr unsigned char kSb = 250;
constexpr unsigned char kSe = 240;

}  // namespace

// ---- KT_TelnetMan ----------------------------------------------------------------------------

KT_TelnetMan::KT_TelnetMan() {
    set_no_delay(true);
}

// Sessions hold a pointer to this object as their owner, so close_all runs while opts_ and this
// class's overrides still exist.
KT_TelnetMan::~KT_TelnetMan() {
    close_all();
}

bool KT_TelnetMan::open(KT_InetAddr& local, const KT_InetAddr& dst,
                        std::unique_ptr<KT_Proxy> proxy) {
    KT_InetAddr to = dst;
    // A Unix-domain address has no port to fill in, hence the test for IP.
    if (to.is_ip() && to.port() == 0) to.set_port(kDefaultPort);
    return connect(local, to, std::move(proxy));
}

bool KT_TelnetMan::cmd(const KT_String& command, const KT_String* log_text) {
    // log_text changes what the logs show; the bytes sent come from `command` in either case.
    const KT_String shown = KT_String(u"<<< ") + (log_text ? *log_text : command);
    log_line(KT_LOG_DEBUG, shown);
    post_log(KT_SESS_LOG_SENT, KT_LogMan::mask_secrets(shown));
    return send_all(command + u"\r\n");
}

std::unique_ptr<KT_Session> KT_TelnetMan::create_session(KT_Socket& socket,
                                                         const KT_InetAddr& peer) {
    return std::make_unique<KT_TelnetSess>(socket, this, peer);
}

// ---- KT_TelnetSess ---------------------------------------------------------------------------

KT_TelnetSess::KT_TelnetSess(KT_Socket& socket, KT_CommBase* owner, const KT_InetAddr& peer)
    : KT_Session(socket, owner, peer) {
    set_report(kReportRun);
}

// By default a line is dropped: `consumed` is left as the caller set it, true.
bool KT_TelnetSess::process_line(bool&) {
    return true;
}

bool KT_TelnetSess::scan(KT_Stream& in, KT_Stream& out) {
    while (!in.empty()) {
        const unsigned char b = in.at(0);
        if (b != kIac) {
            // Leaves the byte in the stream, so the next line cannot mix with one that is still
            // undelivered.
            if (complete_) return true;  // the complete line is delivered first
            if (!in.remove(1)) return false;
            if (in_sub_) continue;
            if (b == '\r' || b == '\n') {
                complete_ = true;
                continue;
            }
            // A line of exactly 65536 characters is still accepted; one more ordinary byte fails
            // the session.
            if (building_.size() >= kMaxLine) {
                return fail(KT_String(u"The server sent a line longer than 64 KiB."));
            }
            building_.push_back(static_cast<char16_t>(b));
            continue;
        }
        // The lone byte stays in the stream, and the next call sees it again together with what
        // follows.
        if (in.length() < 2) return true;  // the command byte has not arrived
        const unsigned char command = in.at(1);
        if (command == kIac) {  // an escaped data byte 255
            if (complete_) return true;
            if (!in.remove(2)) return false;
            if (!in_sub_) building_.push_back(static_cast<char16_t>(kIac));
            continue;
        }
        if (command >= kWill) {
            if (in.length() < 3) return true;
            const unsigned char option = in.at(2);
            // For example FF FD 01 (DO, option 1) is answered FF FC 01 (WONT, option 1).
            const unsigned char answer = command == kDo || command == kDont ? kWont : kDont;
            const unsigned char reply[3] = {kIac, answer, option};
            if (!out.append(reply, 3) || !in.remove(3)) return false;
            continue;
        }
        // Any other command is consumed; a subnegotiation's data up to IAC SE with it.
        if (command == kSb) in_sub_ = true;
        if (command == kSe) in_sub_ = false;
        if (!in.remove(2)) return false;
    }
    return true;
}

bool KT_TelnetSess::process_in(KT_Stream& in, KT_Stream& out) {
    bool again = true;
    while (again) {
        if (!scan(in, out)) return false;
        again = complete_;
        if (!complete_) break;
        // CR and LF each end a line, so "ok" CR LF gives "ok" and then an empty line, which is
        // dropped here.
        if (building_.empty()) {  // the LF of a CR LF pair, or an empty line
            complete_ = false;
            continue;
        }
        line_ = KT_String(std::u16string_view(building_));
        bool consumed = true;
        if (!process_line(consumed)) return false;
        // complete_ and building_ stay set, so the next call builds the same line again and scan
        // takes no further text.
        if (!consumed) return true;  // offered again before further input
        building_.clear();
        line_ = KT_String();
        complete_ = false;
    }
    return true;
}

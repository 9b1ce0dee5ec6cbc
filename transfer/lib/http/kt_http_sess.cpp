#include "http/kt_http_sess.h"

KT_HttpSess::KT_HttpSess(KT_Socket& socket, KT_CommBase* owner, const KT_InetAddr& peer,
                         KT_HttpSessHost* host)
    : KT_Session(socket, owner, peer), host_(host) {
    set_report(kReportRun | kReportSpeed);
}

bool KT_HttpSess::process_in(KT_Stream& in, KT_Stream& out) {
    if (!host_) {
        in.clear();
        return false;
    }
    if (!host_->sess_input(in)) return false;
    // A response that ended may have let the next request of a chain in: it leaves now, not
    // after the next wait for the socket.
    if (!host_->sess_output(out)) return false;
    if (out.empty()) return true;
    // Refilled after sending as well: a body the input let go (a 100 Continue) would otherwise
    // wait, once its first block has gone, for the next idle pass (up to 200 ms) before the
    // session asks the socket for room again.
    return flush_out(out) && host_->sess_output(out);
}

bool KT_HttpSess::process_out(KT_Stream& out) {
    // Refilled before and after sending, so the socket never waits for a pass.
    if (host_ && !host_->sess_output(out)) return false;
    if (!flush_out(out)) return false;
    return !host_ || host_->sess_output(out);
}

bool KT_HttpSess::process_idle(KT_Stream& out) {
    return !host_ || host_->sess_output(out);
}

bool KT_HttpSess::postcleanup(bool ok) {
    if (host_) host_->sess_closed();
    return ok;
}

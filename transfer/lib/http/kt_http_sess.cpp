#include "http/kt_http_sess.h"

KT_HttpSess::KT_HttpSess(KT_Socket& socket, KT_CommBase* owner, const KT_InetAddr& peer,
                         KT_HttpSessHost* host)
    : KT_Session(socket, owner, peer), host_(host) {
    set_report(kReportRun | kReportSpeed);
}

bool KT_HttpSess::process_in(KT_Stream& in, KT_Stream&) {
    if (!host_) {
        in.clear();
        return false;
    }
    return host_->sess_input(in);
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

// KT_HttpSess: the network session of an HTTP manager's connection. The session thread hands the
// received bytes to its host (the manager, which parses the response and feeds the current
// action) and asks the host for request bytes whenever it can send; when the connection ends it
// tells the host, so every wait of the manager returns.
#pragma once

#include "core/kt_export.h"
#include "net/kt_session.h"

// What the session needs of its manager (the manager implements it).
class KT_API KT_HttpSessHost {
public:
    virtual ~KT_HttpSessHost() = default;
    // Takes what it can of the input; false ends the connection.
    virtual bool sess_input(KT_Stream& in) = 0;
    // Appends request bytes while the output is short; false ends the connection.
    virtual bool sess_output(KT_Stream& out) = 0;
    // The connection ended.
    virtual void sess_closed() = 0;
    // Hands the session's log lines on.
    virtual void sess_log(const KT_String& line, bool error) = 0;
};

class KT_API KT_HttpSess : public KT_Session {
public:
    KT_HttpSess(KT_Socket& socket, KT_CommBase* owner, const KT_InetAddr& peer,
                KT_HttpSessHost* host);

protected:
    bool process_in(KT_Stream& in, KT_Stream& out) override;
    bool process_out(KT_Stream& out) override;
    bool process_idle(KT_Stream& out) override;
    bool postcleanup(bool ok) override;
    KT_SESS_TYPE type() const override { return KT_SESS_HTTP; }

private:
    KT_HttpSessHost* host_;
};

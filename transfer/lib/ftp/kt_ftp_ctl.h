// KT_FtpCtl: the FTP manager as its actions see it. The actions (kt_ftp_act.h) send their command
// lines and read the outcome through this interface; the manager (kt_ftp_man.h) implements it and
// runs the actions, so neither unit includes the other.
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_string.h"
#include "ftp/kt_ftp_reply.h"

class KT_FileManBase;
class KT_FtpAct;
class KT_FtpServer;
class KT_FtpManOpts;
class KT_FtpLoginData;
class KT_ProxyOptsFtp;

// Login states of a control connection.
enum KT_FTP_LOGIN : std::uint8_t {
    KT_FTP_LOGGED_IN = 0,     // reply 230
    KT_FTP_LOGIN_FAILED = 1,  // reply 530
    KT_FTP_NEED_PASS = 2,     // reply 331
    KT_FTP_NEED_ACCT = 3,     // reply 332
    KT_FTP_NEED_USER = 4,     // a new connection or login
};

// TLS modes of a data source.
enum KT_FTP_TLS : std::uint8_t {
    KT_FTP_TLS_NONE = 0,
    KT_FTP_TLS_IMPLICIT = 1,  // TLS from the first byte (port 990 by default)
    KT_FTP_TLS_AUTH_SSL = 2,  // "AUTH SSL"
    KT_FTP_TLS_AUTH_TLS = 3,  // "AUTH TLS"
};

// The outcome of one command line: whether it went out and got a positive final reply, and
// whether the wait for that reply ran out.
struct KT_FtpSent {
    bool ok = false;
    bool timed_out = false;
};

class KT_API KT_FtpCtl {
public:
    KT_FtpCtl() = default;
    virtual ~KT_FtpCtl() = default;
    KT_FtpCtl(const KT_FtpCtl&) = delete;
    KT_FtpCtl& operator=(const KT_FtpCtl&) = delete;

    // ---- the control connection
    // A control session runs.
    virtual bool has_ctrl() = 0;
    // Marks the reply pending and runs the action (also the sub-steps of an action).
    virtual bool run_act(KT_FtpAct& act) = 0;
    // The manager was stopped (a stop of the request or of the worker).
    virtual bool halted() const = 0;
    // Sends one command line and waits for its final reply (the command time-out). `log_text`
    // is what the logs show instead of the line. A line holding CR, LF or NUL is refused unsent.
    virtual KT_FtpSent cmd_wait(const KT_String& line, const KT_String* log_text = nullptr) = 0;
    virtual KT_FTP_REPLY_STAT reply_status() = 0;
    // The text of the last final reply, without its code, and its code (0 none yet).
    virtual KT_String reply() = 0;
    virtual unsigned reply_code() = 0;
    // Keeps the first error text of an `exec`.
    virtual void set_last_err(const KT_String& text) = 0;

    // ---- login
    virtual KT_FTP_LOGIN login_state() = 0;
    // The server's refusal of the last login ("530 Login incorrect."), taken once: empty when
    // none came since the last take. It outlives the connection the refusal closes.
    virtual KT_String take_login_refusal() { return KT_String(); }
    // Waits until the login state differs from `state`, at most `timeout_ms`; true when the wait
    // ended by time-out or stop.
    virtual bool wait_login_state(KT_FTP_LOGIN state, unsigned timeout_ms) = 0;
    // The target server's login data and its address text ("host" or "host:port").
    virtual const KT_FtpLoginData& login_data() const = 0;
    virtual KT_String srv_text() = 0;
    virtual const KT_ProxyOptsFtp& proxy() const = 0;
    // The file manager that answers login questions; none for logins to a proxy.
    virtual KT_FileManBase* login_man() = 0;
    // The current `exec` had to connect or log in.
    virtual bool connecting() const = 0;

    // ---- what the commands depend on
    virtual const KT_FtpManOpts& ftp_opts() const = 0;
    // The TLS mode in effect (0 without a TLS context).
    virtual KT_FTP_TLS sec_mode() const = 0;
    // The server object (listing parser, path notation); null before the type is known.
    virtual KT_FtpServer* server() = 0;
    // The server agreed to UTF-8 on this login (OPTS UTF8 ON, else SITE UTF8). Names travel as
    // kt_ftp_names.h says in either case.
    virtual bool utf8_mode() = 0;
    // The transfer type the connection is known to be in (u'I' or u'A'), 0 when unknown (a new
    // connection, a login, a failed command, a user's own command); TYPE is sent only to change it.
    virtual char16_t cur_type() { return 0; }
    virtual void set_cur_type(char16_t /*type*/) {}
    // The offset of the last REST the server accepted that no transfer command has taken yet
    // (0: none). Some servers keep it past a refused transfer command and apply it to the next.
    virtual std::int64_t rest_mark() { return 0; }
    virtual void set_rest_mark(std::int64_t /*offset*/) {}
    // The FEAT reply is being collected into the feature list (begin empties the list).
    virtual void feat_begin() = 0;
    virtual void feat_end() = 0;
    // The PWD event: cleared before PWD is sent, set by a 257 reply with a quoted path; the wait
    // is true when it ran out.
    virtual void pwd_begin() = 0;
    virtual bool wait_pwd() = 0;
    // The address family of the control connection's peer (AF_INET6: EPSV and EPRT).
    virtual int ctrl_family() = 0;
};

// The actions that bring an FTP connection into a usable state: the login (USER, PASS and ACCT
// driven by the login state the replies set), the command that tells an FTP proxy which server to
// reach, the connection-management command of worker requests (keep-alive, connect, server
// checks) and SYST with the server-type detection.
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_login.h"
#include "core/kt_string.h"
#include "ftp/kt_ftp_act.h"

// USER, PASS and ACCT until the server accepts or refuses the login. Each step waits for the
// login state to move, at most the command time-out: a positive reply that moves nothing (a server
// answering USER with 200) ends the login as failed instead of waiting for ever.
class KT_API KT_FtpActLogin : public KT_FtpAct {
public:
    // `ldata` is updated in place when the file manager supplies other data. With `proxy` the
    // login is the one to an FTP proxy: no file manager is asked or told.
    KT_FtpActLogin(KT_FtpLoginData* ldata, bool proxy) : ldata_(ldata), proxy_(proxy) {}
    bool needs_login() const override { return false; }

protected:
    bool exec() override;

private:
    KT_FtpLoginData* ldata_;
    bool proxy_;
};

// FTP-proxy login styles (the proxy kinds above the tunnels of the connection layer).
enum KT_FTP_PROXY_STYLE : std::uint32_t {
    KT_FTP_PROXY_SITE = 4,       // "SITE host[:port]"
    KT_FTP_PROXY_OPEN = 5,       // "OPEN host[:port]"
    KT_FTP_PROXY_USER_AT = 6,    // "USER user@host[:port]"
    KT_FTP_PROXY_USER_PORT = 7,  // "USER user@host port"
};

// Tells an FTP proxy (after the login to it) which server to reach.
class KT_API KT_FtpActProxyConn : public KT_FtpAct {
public:
    bool needs_login() const override { return false; }

protected:
    bool exec() override;
};

// The commands of worker-management requests.
enum KT_FTP_CONN_CMD : std::uint32_t {
    KT_FTP_CONN_KEEP_ALIVE = 1,
    KT_FTP_CONN_CONNECT = 2,
    KT_FTP_CONN_CHECK = 5,
    KT_FTP_CONN_CHECK_NO_LOGIN = 6,
    KT_FTP_CONN_CHECK_LOGIN = 7,
};

class KT_API KT_FtpActConnMan : public KT_FtpAct {
public:
    explicit KT_FtpActConnMan(std::uint32_t cmd) : cmd_(cmd) {}
    bool needs_login() const override { return cmd_ != KT_FTP_CONN_CHECK_NO_LOGIN; }

protected:
    bool exec() override;

private:
    std::uint32_t cmd_;
};

// SYST and the server type of its reply: the definitions ("pattern, type" lines, "*" and "?"
// wildcards, not case-sensitive) first, then the words of the reply, then generic.
class KT_API KT_FtpActSyst : public KT_FtpAct {
public:
    // `result` holds 0 before the run.
    explicit KT_FtpActSyst(int* result) : result_(result) {}

    // Loads the definitions from a file of the user data folder or, when the user has none
    // there, from the installation data folder that ships the defaults (once at library start).
    static void init_defs(const KT_String& file_name);
    static void set_defs(const KT_String& text);
    // The server type for a SYST reply text; 0 when nothing decides.
    static int detect(const KT_String& reply);

protected:
    bool exec() override;

private:
    int* result_;
};

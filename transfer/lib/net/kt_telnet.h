// The Telnet line layer under line-oriented protocols (FTP's control connection): KT_TelnetMan
// opens one connection and sends command lines; KT_TelnetSess splits what arrives into lines,
// refuses every Telnet option (RFC 854: WILL and WONT are answered DONT, DO and DONT are answered
// WONT), and hands each complete line to process_line. IAC IAC is one data byte 255; other
// commands are consumed (a subnegotiation up to its IAC SE). A line longer than 64 KiB ends the
// session.
#pragma once

#include <string>

#include "core/kt_export.h"
#include "core/kt_string.h"
#include "net/kt_comm.h"
#include "net/kt_session.h"

class KT_API KT_TelnetMan : public KT_Connector {
public:
    static constexpr std::uint16_t kDefaultPort = 23;

    // Switches the thread's no-delay flag on: command lines go out at once.
    KT_TelnetMan();
    ~KT_TelnetMan() override;

    // Connects to `dst` (port 23 when it has none) through `proxy` when given.
    bool open(KT_InetAddr& local, const KT_InetAddr& dst, std::unique_ptr<KT_Proxy> proxy);
    // Sends the command followed by CR LF to every session; the logs show "<<< " and `log_text`
    // when given (a masked password command), else the command.
    virtual bool cmd(const KT_String& command, const KT_String* log_text = nullptr);

    std::unique_ptr<KT_Session> create_session(KT_Socket& socket, const KT_InetAddr& peer) override;
    const KT_SessOpts& sess_opts() const override { return opts_; }
    KT_SessOpts& opts() { return opts_; }

private:
    KT_SessOpts opts_;
};

class KT_API KT_TelnetSess : public KT_Session {
public:
    static constexpr std::size_t kMaxLine = 64 * 1024;

    KT_TelnetSess(KT_Socket& socket, KT_CommBase* owner, const KT_InetAddr& peer);

    // The line being delivered to process_line.
    const KT_String& line() const { return line_; }

protected:
    bool process_in(KT_Stream& in, KT_Stream& out) override;
    bool process_idle(KT_Stream&) override { return true; }
    KT_SESS_TYPE type() const override { return KT_SESS_TELNET; }
    // Handles the complete line; clearing `consumed` keeps it to be offered again before any
    // further input.
    virtual bool process_line(bool& consumed);

private:
    // Scans input until a line is complete or the input is used up; false on failure.
    bool scan(KT_Stream& in, KT_Stream& out);

    bool complete_ = false;
    bool in_sub_ = false;
    KT_String line_;
    std::u16string building_;
};

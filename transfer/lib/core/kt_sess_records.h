// The records that tell the user interface about connections: KT_SessInfo, the statistics of one
// session or, under identifier 0, of all sessions of the process; KT_SessLogInfo, one line of a
// connection's log. Both are plain values copied into the messages of kt_sess_msg.h.
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_string.h"

// The kind of a session.
enum KT_SESS_TYPE : std::uint32_t {
    KT_SESS_PLAIN = 0,   // remote control
    KT_SESS_TELNET = 1,  // line-oriented
    KT_SESS_FTP_CTRL = 2,
    KT_SESS_FTP_DATA = 3,
    KT_SESS_HTTP = 4,
    KT_SESS_SSH = 5,
};

// The kind of a connection-log line.
enum KT_SESS_LOG : std::uint32_t {
    KT_SESS_LOG_NONE = 0,
    KT_SESS_LOG_SENT = 1,
    KT_SESS_LOG_RECV = 2,
    KT_SESS_LOG_LIST = 3,    // listing data
    KT_SESS_LOG_STATUS = 4,  // connection status and connection errors
    KT_SESS_LOG_KEEP_ALIVE = 5,
};

class KT_API KT_SessInfo {
public:
    enum : std::uint8_t { kRunning = 1, kError = 2 };

    bool operator==(const KT_SessInfo&) const = default;

    void set_run(bool on) { set_bit(kRunning, on); }
    void set_err(bool on) { set_bit(kError, on); }
    bool running() const { return flags_ & kRunning; }
    bool error() const { return flags_ & kError; }
    void add_trans_in(std::int64_t n) { trans_in_ += n; }
    void add_trans_out(std::int64_t n) { trans_out_ += n; }
    void set_trans_in(std::int64_t n) { trans_in_ = n; }
    void set_trans_out(std::int64_t n) { trans_out_ = n; }
    void set_speed_in(double v) { speed_in_ = v; }
    void set_speed_out(double v) { speed_out_ = v; }
    void set_sess_cnt(std::uint32_t n) { sess_cnt_ = n; }
    void set_type(KT_SESS_TYPE t) { type_ = t; }
    void set_flags(std::uint8_t f) { flags_ = f; }
    std::int64_t trans_in() const { return trans_in_; }
    std::int64_t trans_out() const { return trans_out_; }
    double speed_in() const { return speed_in_; }
    double speed_out() const { return speed_out_; }
    std::uint32_t sess_cnt() const { return sess_cnt_; }
    KT_SESS_TYPE type() const { return type_; }
    std::uint8_t flags() const { return flags_; }

private:
    void set_bit(std::uint8_t bit, bool on) {
        flags_ = static_cast<std::uint8_t>(on ? flags_ | bit : flags_ & ~bit);
    }

    std::int64_t trans_in_ = 0;
    std::int64_t trans_out_ = 0;
    double speed_in_ = 0;
    double speed_out_ = 0;
    std::uint32_t sess_cnt_ = 0;
    KT_SESS_TYPE type_ = KT_SESS_PLAIN;
    std::uint8_t flags_ = 0;
};

// Lines are kept in arrival order and never merged: they compare neither equal nor less.
class KT_API KT_SessLogInfo {
public:
    KT_SessLogInfo() = default;
    KT_SessLogInfo(KT_SESS_LOG type, const KT_String& msg, bool err)
        : type_(type), msg_(msg), err_(err) {}
    bool operator==(const KT_SessLogInfo&) const { return false; }
    bool operator<(const KT_SessLogInfo&) const { return false; }

    KT_SESS_LOG type() const { return type_; }
    KT_String msg() const { return msg_; }
    bool err() const { return err_; }

private:
    KT_SESS_LOG type_ = KT_SESS_LOG_NONE;
    KT_String msg_;
    bool err_ = false;
};

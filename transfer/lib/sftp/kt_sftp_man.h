// The SFTP engine over the SSH client: KT_SftpMan (an SSH manager that runs one SFTP action at a
// time), KT_SshChannelSftp (the session channel that frames SFTP packets), the action base
// KT_SftpAct and the simple actions (init, connect only, current directory, read link, remove,
// make and remove directory, rename, set attributes).
//
// An action runs on the caller's thread until it is attached to the manager; then the replies
// and idle calls of the connection's session thread drive it (under the manager's lock) until it
// finishes and wakes the caller. Requests are numbered by the manager; a reply to an id that is
// not outstanding ends the connection. A detached request (the CLOSE of a file that was only
// read) is not waited for: the next action starts while its reply is on the way, and the reply is
// dropped when it comes. No reply for the message time-out while requests are
// outstanding ends it with "Message acknowledgment timed out.".
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "core/kt_event.h"
#include "core/kt_export.h"
#include "core/kt_string.h"
#include "model/kt_sftp_opts.h"
#include "sftp/kt_sftp_msg.h"
#include "ssh/kt_ssh_man.h"
#include "ssh/kt_ssh_sess.h"

class KT_SftpMan;

class KT_API KT_SftpAct : public KT_SshActTrans {
public:
    bool init() override;

    // The single request of a simple action, or null.
    virtual std::unique_ptr<KT_SftpMsg> first_msg() { return nullptr; }
    // A reply other than STATUS; false fails it.
    virtual bool process_other(const KT_SftpReply&, KT_SftpMsgList&) { return false; }
    virtual bool process_reply(const KT_SftpReply& reply, KT_SftpMsgList& out);
    virtual bool produce(KT_SftpMsgList& out);
    // A request of this action got its id (called by the manager as it numbers them).
    virtual void sent(const KT_SftpMsg&) {}

    // Sets `finished` and `done`; the caller wakes up.
    void finish();
    bool use_utf8() const;
    KT_SftpMan* sftp() const;
    bool finished() const { return finished_; }
    // The recorded error of the manager (as the caller sees it); a step of KT_SftpActMany keeps
    // it to itself (error()).
    void record(const KT_String& text);
    // A STATUS reply's error: its text and code as above (the code at the manager's
    // refusal(), or for a step of KT_SftpActMany its own code()).
    void record(const KT_SftpReply& reply);
    const KT_String& error() const { return error_; }
    // The status code of the step's error STATUS (0: none).
    std::uint32_t code() const { return code_; }

protected:
    bool run() override;
    // CLOSE once `done` is set and nothing is outstanding; finish after the CLOSE's reply.
    bool try_close(KT_SftpMsgList& out, std::string& handle);
    std::string encode(const KT_String& path) const;
    KT_String decode(std::string_view bytes) const;
    // Requests in flight: outstanding at the manager and queued in `out`.
    std::size_t in_flight(const KT_SftpMsgList& out) const;
    // Whether the CLOSE of try_close is sent detached: the action then ends as soon as the CLOSE
    // leaves, without waiting for its reply (a handle that was only read holds nothing the reply
    // could still take away).
    virtual bool close_detached() const { return false; }

    bool first_ = true;
    bool finished_ = false;
    bool done_ = false;

private:
    friend class KT_SftpActMany;
    // A step of KT_SftpActMany: it counts only its own requests as in flight (own_), keeps its
    // error text, and its end wakes nobody.
    bool grouped_ = false;
    std::size_t own_ = 0;
    KT_String error_;
    std::uint32_t code_ = 0;
};

class KT_API KT_SshChannelSftp : public KT_SshChannel {
public:
    explicit KT_SshChannelSftp(KT_SftpMan& man);
    void closed() override;
    [[nodiscard]] bool process_in(const unsigned char* data, std::size_t n) override;
    [[nodiscard]] bool process_out() override;

private:
    bool packet(std::string_view body);
    bool send_list(KT_SftpMsgList& list);
    void log_in(const KT_SftpReply& reply);
    void log_out(const KT_SftpMsg& msg);

    KT_SftpMan& man_;
    std::string pending_;  // a packet cut between channel messages
    KT_String last_in_;
    KT_String last_out_;
    bool closed_ = false;
};

class KT_API KT_SftpMan : public KT_SshMan {
public:
    KT_SftpMan();
    ~KT_SftpMan() override;

    KT_SftpManOpts& sftp_opts() { return opts_; }
    // Hands new options over while the session of a kept connection may be running on its own
    // thread: that thread reads only the copies below (and the session its algorithm choices,
    // taken when it was made), never opts().
    void set_opts(const KT_SftpManOpts& opts);
    // The options the session's thread uses, as of the last set_opts() or connection.
    bool use_utf8() const { return utf8_.load(); }
    bool aggressive_read() const { return aggr_read_.load(); }
    bool aggressive_write() const { return aggr_write_.load(); }

    // ---- KT_SshMan
    bool add_channels(KT_SshChannelMan& channels) override;
    std::unique_ptr<KT_SshAct> new_init_act() override;
    const char16_t* err_fmt() const override { return u"SFTP: %s"; }
    void sess_closed() override;
    void sess_started() override;
    int kind() const override { return 1; }
    const KT_SshManOpts& opts() const override { return opts_; }
    std::unique_ptr<KT_Session> create_session(KT_Socket& socket, const KT_InetAddr& peer) override;

    // ---- the channel's calls (session thread)
    bool process(const KT_SftpReply& reply, KT_SftpMsgList& out);
    bool idle(KT_SftpMsgList& out);
    void channel_closed();

    // ---- the action's calls
    void attach(KT_SftpAct* act);
    // Waits for `done` (a stop ends the wait).
    void wait_done();
    std::mutex& lock() { return lock_; }
    KT_SftpAct* current() const { return current_; }
    void detach() { current_ = nullptr; }
    void set_done() { done_.set(); }
    // Requests of the current action sent and not answered yet; read under lock().
    std::size_t outstanding() const { return outstanding_.size(); }
    // Every NAME entry as a listing line: the manager's own switch, or the raw-listing switch of
    // the file manager it reports to.
    bool raw_list() const;
    void set_raw_list(bool on) { raw_list_ = on; }
    // Requests ids handed out so far (for tests).
    std::uint32_t last_id() const { return next_id_; }
    // The status code of the first error STATUS an action recorded since clear_refusal (0:
    // none): the server's own word on why the work failed.
    std::uint32_t refusal() const { return refusal_.load(); }
    void clear_refusal() { refusal_ = 0; }
    void note_refusal(std::uint32_t code) {
        std::uint32_t none = 0;
        (void)refusal_.compare_exchange_strong(none, code);
    }

    // The sizes of READ and WRITE requests: 32 KiB, or what the server's limits allow (at most
    // 255 KiB, OpenSSH's own maximum; WRITEs in whole pages of kPage, so 252 KiB there); set by
    // the INIT exchange of each connection.
    static constexpr std::uint32_t kDefaultBlock = 32 * 1024;
    static constexpr std::uint32_t kMaxBlock = 255 * 1024;
    static constexpr std::uint32_t kPage = 4096;
    std::uint32_t read_size() const { return read_size_; }
    std::uint32_t write_size() const { return write_size_; }
    void set_limits(std::uint64_t max_read, std::uint64_t max_write);
    // Requests in flight for a block size: about 4 MiB, from 16 to 128 requests.
    static unsigned in_flight_for(std::uint32_t block);

protected:
    void stop_done(KT_STOP_TYPE level, KT_STOP_TYPE own_type) override;

private:
    bool assign_ids(KT_SftpMsgList& out);
    void copy_opts();

    std::mutex lock_;
    KT_Event done_{false, true};
    std::set<std::uint32_t> outstanding_;
    std::set<std::uint32_t> detached_;  // detached requests not answered yet
    KT_SftpAct* current_ = nullptr;
    KT_SftpManOpts opts_;
    // opts_'s, for the session's thread
    std::atomic<std::uint32_t> tmout_msg_resp_{0};
    std::atomic<bool> utf8_{false};
    std::atomic<bool> aggr_read_{false};
    std::atomic<bool> aggr_write_{false};
    std::int64_t last_activity_ = 0;
    std::uint32_t next_id_ = 0;
    std::uint32_t read_size_ = kDefaultBlock;
    std::uint32_t write_size_ = kDefaultBlock;
    bool raw_list_ = false;
    std::atomic<std::uint32_t> refusal_{0};
};

// ---- the simple actions ------------------------------------------------------------------------

// INIT; when the server announces "limits@openssh.com", its limits are asked for too.
class KT_API KT_SftpActInit : public KT_SftpAct {
public:
    std::unique_ptr<KT_SftpMsg> first_msg() override;
    bool process_reply(const KT_SftpReply& reply, KT_SftpMsgList& out) override;
};

// Connects, logs in and runs INIT; nothing more.
class KT_API KT_SftpActConnMan : public KT_SftpAct {
public:
    bool produce(KT_SftpMsgList& out) override;
};

// REALPATH of the empty path (the current directory), or READLINK of a path.
class KT_API KT_SftpActName : public KT_SftpAct {
public:
    KT_SftpActName(KT_SFTP_TYPE type, const KT_String& path) : type_(type), path_(path) {}
    std::unique_ptr<KT_SftpMsg> first_msg() override;
    bool process_reply(const KT_SftpReply& reply, KT_SftpMsgList& out) override;
    const KT_String& result() const { return result_; }

private:
    KT_SFTP_TYPE type_;
    KT_String path_;
    KT_String result_;
};

class KT_API KT_SftpActPwd : public KT_SftpActName {
public:
    KT_SftpActPwd() : KT_SftpActName(KT_SFTP_REALPATH, KT_String()) {}
    const KT_String& path() const { return result(); }
};

class KT_API KT_SftpActRdLnk : public KT_SftpActName {
public:
    explicit KT_SftpActRdLnk(const KT_String& path) : KT_SftpActName(KT_SFTP_READLINK, path) {}
    const KT_String& target() const { return result(); }
};

// REMOVE, MKDIR, RMDIR and SETSTAT of one path; STATUS 0 is success.
class KT_API KT_SftpActPath : public KT_SftpAct {
public:
    KT_SftpActPath(KT_SFTP_TYPE type, const KT_String& path,
                   const KT_SftpFileAttr& attr = KT_SftpFileAttr())
        : type_(type), path_(path), attr_(attr) {}
    std::unique_ptr<KT_SftpMsg> first_msg() override;

private:
    KT_SFTP_TYPE type_;
    KT_String path_;
    KT_SftpFileAttr attr_;
};

class KT_API KT_SftpActDel : public KT_SftpActPath {
public:
    explicit KT_SftpActDel(const KT_String& path) : KT_SftpActPath(KT_SFTP_REMOVE, path) {}
};
class KT_API KT_SftpActMkDir : public KT_SftpActPath {
public:
    explicit KT_SftpActMkDir(const KT_String& path) : KT_SftpActPath(KT_SFTP_MKDIR, path) {}
};
class KT_API KT_SftpActRmDir : public KT_SftpActPath {
public:
    explicit KT_SftpActRmDir(const KT_String& path) : KT_SftpActPath(KT_SFTP_RMDIR, path) {}
};
class KT_API KT_SftpActSetstat : public KT_SftpActPath {
public:
    KT_SftpActSetstat(const KT_SftpFileAttr& attr, const KT_String& path)
        : KT_SftpActPath(KT_SFTP_SETSTAT, path, attr) {}
};

class KT_API KT_SftpActRen : public KT_SftpAct {
public:
    KT_SftpActRen(const KT_String& old_path, const KT_String& new_path)
        : old_(old_path), new_(new_path) {}
    std::unique_ptr<KT_SftpMsg> first_msg() override;

private:
    KT_String old_;
    KT_String new_;
};

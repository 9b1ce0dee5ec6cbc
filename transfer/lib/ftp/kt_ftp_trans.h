// The FTP actions that move data over a data connection: downloads (RETR, whole, from an offset,
// one fragment, or compared with stored data), uploads (STOR; resumed with REST and APPE, APPE
// alone or REST and STOR, whichever the server takes), the listing (LIST through the server
// type's parser) and the two halves of a server-to-server transfer.
//
// KT_FtpActTrans runs the fixed sequence around the transfer command: PRET when the server wants
// it, PASV or EPSV (or PORT or EPRT with a local listener), the data connection, REST, the command,
// and the waits for the start, the end of the data and the server's acknowledgment. In the
// automatic connection mode a transfer that failed before any byte moved runs once more in the
// other mode. The action is the data connection's host and user (kt_ftp_data.h): the data session
// calls it on its own thread.
//
// Every wait ends: the start and the acknowledgment at their time-outs, the end of the data when
// the data connection ends (a connection on which nothing moves ends as stalled). A transfer that
// ends without the final reply to its command (a time-out, a stop) closes the control
// connection, so that a late 226 can never be taken for the reply of a later command.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/kt_aconv.h"
#include "core/kt_err_handler.h"
#include "core/kt_export.h"
#include "core/kt_file.h"
#include "core/kt_file_comparator.h"
#include "core/kt_file_frag.h"
#include "core/kt_file_list_store.h"
#include "core/kt_informer.h"
#include "core/kt_path.h"
#include "core/kt_string.h"
#include "core/kt_trans_log_cp.h"
#include "ftp/kt_ftp_act.h"
#include "ftp/kt_ftp_data.h"
#include "ftp/kt_ftp_man.h"
#include "ftp/kt_ftp_server.h"

// Retry states of a transfer.
enum KT_FTP_RETRY : std::int32_t {
    KT_FTP_RETRY_FRESH = 0,
    KT_FTP_RETRY_PASSIVE = 1,  // the retry runs in passive mode
    KT_FTP_RETRY_ACTIVE = 2,   // the retry runs in active mode
    KT_FTP_RETRY_MOVED = 3,    // data moved: no retry any more
};

// The forms of a resumed upload's commands. Servers differ in the ones they take: vsftpd takes all
// three; pyftpdlib refuses APPE while a REST is pending (450) and keeps the REST, but takes the
// others; proftpd takes all or, without store restarts allowed, none (451).
enum KT_FTP_RESUME : std::uint8_t {
    KT_FTP_RESUME_NONE = 0,       // not resumed, or not known yet
    KT_FTP_RESUME_REST_APPE = 1,  // REST <offset>, APPE
    KT_FTP_RESUME_APPE = 2,       // APPE alone: the server appends at its file's end
    KT_FTP_RESUME_REST_STOR = 3,  // REST <offset>, STOR
};

// PASV, or EPSV when the control connection runs over IPv6; the reply handler keeps the address.
class KT_API KT_FtpActPasv : public KT_FtpAct {
protected:
    bool exec() override;
};

// PORT with the address, or EPRT for an IPv6 address.
class KT_API KT_FtpActPort : public KT_FtpAct {
public:
    explicit KT_FtpActPort(const KT_InetAddr& address) : addr_(address) {}

protected:
    bool exec() override;

private:
    KT_InetAddr addr_;
};

// PRET with the transfer command's word and path (servers that choose the data host per file).
class KT_API KT_FtpActPret : public KT_FtpAct {
public:
    KT_FtpActPret(const KT_String& word, const KT_String& path) : word_(word), path_(path) {}

protected:
    bool exec() override;

private:
    KT_String word_;
    KT_String path_;
};

class KT_API KT_FtpActTrans : public KT_FtpAct, public KT_FtpDataUser, public KT_FtpDataHost {
public:
    KT_FtpActTrans() = default;
    ~KT_FtpActTrans() override;

    void reset() override { retry_ = KT_FTP_RETRY_FRESH; }
    KT_FTP_RETRY retry_state() const { return retry_; }
    // The data-connection mode the last run used (1 active, 2 passive); 0 before.
    int mode_used() const { return mode_used_; }

    // ---- KT_FtpDataUser (the data connection's thread)
    bool on_open() override { return true; }
    bool on_data(KT_Stream& in, bool& done) override;
    bool fill_data(KT_Stream& out, bool& done, std::uint32_t block) override;
    bool on_close() override { return true; }
    bool needs_clean_close() const override { return false; }
    void data_result(bool ok) override { join_result(ok); }

    // ---- KT_FtpDataHost
    KT_FtpDataUser* data_user() override { return this; }
    KT_CommBase& data_ctrl() override { return *ftp(); }
    const KT_FtpManOpts& data_opts() const override;
    void data_opened() override;
    bool data_wait_go(unsigned ms) override;
    void data_closed() override;
    bool data_ctrl_ok() override;
    void data_err(const KT_String& text) override;
    void data_tls_kept(std::shared_ptr<void> session) override;
    bool data_may_close() override;
    void data_hold(KT_Session* waiting) override;

    // The shortest wait for the replies to ABOR, before the data connection is dropped and again
    // after; longer where the transfer command's own reply took long (kAborWaitRtts times that),
    // never longer than the command time-out.
    static constexpr unsigned kAborWaitMinMs = 250;
    static constexpr unsigned kAborWaitRtts = 8;

protected:
    // The transfer command line ("" when the server type refuses the path).
    virtual KT_String cmd_line() = 0;
    // The word and path for PRET; false when PRET does not apply.
    virtual bool pret_args(KT_String& /*word*/, KT_String& /*path*/) { return false; }
    // The 226 reply itself ends the data phase.
    virtual bool reply_ends_data() const { return false; }
    // A server-to-server half; may fill the address for PORT or EPRT.
    virtual bool direct_addr(KT_InetAddr& /*address*/) { return false; }
    // An upload handed its last byte over and needs no acknowledgment.
    virtual bool all_sent() const { return false; }
    // After the command was accepted and the data connection let go.
    virtual bool after_cmd() { return true; }
    // The REST step.
    virtual bool restart() { return true; }
    // The REST step sends an offset of its own (which takes the place of a standing one).
    virtual bool rests() const { return false; }
    // A failed run may be tried once more in the other connection mode (automatic mode) when its
    // data connection is what failed: it did not open, or the server said it could not open it
    // (425). The other mode only helps a data connection: a refusal of the command itself (450
    // for a busy file, 451, any 5xx) would come again, and the retry rule of the request decides
    // when the command is sent again.
    virtual bool mode_retry() const { return cmd_refusal_ == 0 || cmd_refusal_ == 425; }

    // The configured mode, the retry in the other mode (automatic mode).
    bool run_transfer();
    // One transfer in a mode (1 active, 2 passive).
    bool transfer(int mode);
    KT_FtpMan* ftp() const;
    // "<word> <path>" with the path in the server's notation; "" when it has none.
    KT_String path_line(const char16_t* word, const KT_String& path, bool is_file);
    void moved() { retry_ = KT_FTP_RETRY_MOVED; }
    // The data connection's thread: the transfer takes nothing more though the server may send
    // on (a range reached its end, a comparison found a difference). The server is told with
    // ABOR (RFC 959 4.1.3), and the data connection, of which nothing more is read, stays open
    // until the replies to it came (the transfer's own as well, a 426 for the broken transfer or
    // its 226) or a short wait passed (abor_wait_ms; none for a server known to answer only once
    // the data connection is gone); the transfer then reads the replies still due instead of
    // waiting for the transfer's end.
    void end_early();
    // The code of the server's refusal of the last run's transfer command (0: it was accepted or
    // never sent).
    unsigned cmd_refusal() const { return cmd_refusal_; }

private:
    bool open_data(int mode);
    bool send_cmd(bool direct);
    void clear_rest_mark();
    void wait_start();
    void wait_data_end();
    void wait_ack();
    // The replies of a transfer ended with ABOR; a server that gives them not within the short
    // wait loses its control connection (the next command connects anew): no reply it may never
    // send (a server that answers ABOR with a preliminary reply alone) holds the transfer up.
    void wait_abort();
    unsigned abor_wait_ms() const;
    void join_wait(bool late);

    KT_FTP_RETRY retry_ = KT_FTP_RETRY_FRESH;
    int mode_used_ = 0;
    bool cmd_ok_ = false;    // the transfer command was accepted
    unsigned cmd_refusal_ = 0;
    bool acked_ = false;     // its final reply came
    bool run_here_ = false;  // the data connection's session runs on this thread
    // The final replies counted before the transfer command went out; the count that ends the
    // replies to ABOR once it went out.
    unsigned finals_before_ = 0;
    unsigned abor_until_ = 0;
    std::atomic<bool> abor_sent_{false};
    // When the data connection closes after ABOR at the latest (monotonic milliseconds).
    std::int64_t abor_close_at_ = 0;
    // How long the server took to answer the transfer command.
    std::int64_t cmd_reply_ms_ = 0;
};

class KT_API KT_FtpActGet : public KT_FtpActTrans {
public:
    // One fragment of the file (binary); the download ends at the fragment's end.
    KT_FtpActGet(KT_FileFrag* frag, const KT_String& path, KT_TransLogCp* sublog);
    // The file from an offset; with a comparator the data are compared, not stored.
    KT_FtpActGet(KT_TRANS_MODE mode, const KT_String& path, std::int64_t offset,
                 KT_TransLogCp* sublog, KT_FileComparator* cmp);

    std::int64_t offset() const { return offset_; }
    // The fragment is taken when the connection is ready, by `claim`: the fragment to fetch
    // (another than the one given when that was taken meanwhile), or null when none is left and
    // the action has nothing to do.
    void set_claim(std::function<KT_FileFrag*()> claim) { claim_ = std::move(claim); }

    bool on_open() override;
    bool on_data(KT_Stream& in, bool& done) override;
    bool on_close() override;
    std::int64_t data_left() override;

protected:
    bool exec() override;
    KT_String cmd_line() override;
    bool pret_args(KT_String& word, KT_String& path) override;
    bool restart() override;

private:
    std::size_t to_local(const unsigned char* bytes, std::size_t n, std::string& out);

    KT_String path_;
    KT_FileFrag* frag_ = nullptr;
    KT_TransLogCp* sublog_;
    KT_TRANS_MODE mode_;
    std::int64_t offset_;
    std::int64_t start_;
    KT_FileComparator* cmp_ = nullptr;
    std::function<KT_FileFrag*()> claim_;
    // ASCII mode: the text in this system's form (CR LF from the server becomes LF), and a CR
    // that ended the last block, held until the next byte shows whether a LF follows.
    std::string text_;
    bool held_cr_ = false;
};

class KT_API KT_FtpActPut : public KT_FtpActTrans {
public:
    // The data come from the sub-journal's own file when it keeps them, else from its local file
    // (the source itself, sent up to the size recorded when its transfer began and checked at
    // both ends; `local` when there is no sub-journal, which fails the transfer all the same).
    KT_FtpActPut(KT_TransLogCp* sublog, KT_TRANS_MODE mode, const KT_String& local,
                 const KT_String& path, std::int64_t offset);

    // The server passed the resume check (REST 100, then REST 0): REST may precede APPE or STOR.
    void set_srv_check_ok(bool ok) { srv_check_ok_ = ok; }
    // A resumed upload begins with this form when the options allow it (the one the server took
    // last); the others follow when the server refuses it.
    void set_resume_form(KT_FTP_RESUME form) { hint_ = form; }
    // The form the last run's resumed upload went with; KT_FTP_RESUME_NONE when it was no
    // resumed upload or it failed.
    KT_FTP_RESUME resume_form() { return success() ? form_ : KT_FTP_RESUME_NONE; }
    void reset() override;
    // Receives "Couldn't open the file ..." (kind 2).
    void set_eh(KT_ErrHandler* eh) { eh_ = eh; }
    std::int64_t offset() const { return offset_; }

    bool on_open() override;
    bool fill_data(KT_Stream& out, bool& done, std::uint32_t block) override;
    bool on_close() override;
    bool needs_clean_close() const override { return true; }

protected:
    bool exec() override;
    KT_String cmd_line() override;
    bool pret_args(KT_String& word, KT_String& path) override;
    bool reply_ends_data() const override { return true; }
    bool all_sent() const override { return all_sent_.load(); }
    bool restart() override;
    bool rests() const override;

private:
    const char16_t* word() const;
    // The forms the options allow, in the order they are tried; their number.
    int resume_forms(KT_FTP_RESUME (&order)[3]) const;
    // The server refused the form of the resumed upload, not the upload: its reply to the
    // command is no answer about the file, its folder or the space left.
    bool form_refused() const;
    bool fill_frags(KT_Stream& out, bool& done, std::uint32_t block);
    // A source read where it is that changed: `why` goes to the user and the transfer fails.
    // True when there is nothing to say.
    bool src_fault(const KT_String& why);

    KT_File file_;
    KT_String path_;
    KT_TransLogCp* sublog_;
    KT_TRANS_MODE mode_;
    std::atomic<bool> all_sent_{false};
    std::int64_t offset_;
    std::int64_t start_;
    bool srv_check_ok_ = false;
    KT_FTP_RESUME hint_ = KT_FTP_RESUME_NONE;
    KT_FTP_RESUME form_ = KT_FTP_RESUME_NONE;
    unsigned tried_ = 0;  // the forms tried in this exec, a bit each
    bool next_form_ = false;  // the next run takes the next form
    // The manager's error as it was before the first form was tried.
    KT_FtpMan::ExecErr err_before_;
    KT_ErrHandler* eh_ = nullptr;
    std::unique_ptr<unsigned char[]> buf_;
    std::uint32_t buf_len_ = 0;
    // ASCII mode: the local text with CR LF line ends for the server, and whether the last byte
    // sent was a CR (a LF after it is already a line end).
    std::string text_;
    bool last_cr_ = false;
};

// Where a listing goes: into a store, or as KT_MsgTreeScan messages (one per received block) to a
// receiver. `dir` names the messages and anchors relative link targets.
struct KT_API KT_FtpListDest {
    KT_FileListStore* store = nullptr;
    KT_Informer* receiver = nullptr;
    KT_PathMan* path_man = nullptr;
    KT_PathDef dir;
    // Copy every listing line into the session log.
    bool log_raw = false;
};

class KT_API KT_FtpActList : public KT_FtpActTrans {
public:
    explicit KT_FtpActList(KT_FtpListDest* dest) : dest_(dest) {}

    // What the last listing left out: lines no layout took, entries dropped (".", "..", names no
    // path can hold), with the reasons.
    std::uint32_t unparsed() const { return unparsed_; }
    std::uint32_t dropped() const { return dropped_; }
    const std::vector<KT_String>& warnings() const { return warnings_; }
    // The entries given (store or messages).
    std::uint32_t entries() const { return entries_; }

    bool on_open() override;
    bool on_data(KT_Stream& in, bool& done) override;
    bool on_close() override;

protected:
    bool exec() override { return run_transfer(); }
    KT_String cmd_line() override;
    bool pret_args(KT_String& word, KT_String& path) override;

private:
    // Parses the complete lines of the buffer and hands their entries on.
    bool process_lines();
    bool deliver(std::vector<KT_FileDataExt>& entries);

    KT_Stream buffer_{64 * 1024};
    KT_FtpListDest* dest_;
    std::unique_ptr<KT_FtpListReader> reader_;
    // The destination asks for the listing lines, or the file manager's raw-listing switch does.
    bool log_raw_ = false;
    std::uint32_t unparsed_ = 0;
    std::uint32_t dropped_ = 0;
    std::uint32_t entries_ = 0;
    std::vector<KT_String> warnings_;
};

// The source half of a server-to-server transfer as the destination side starts it: the worker
// of the source connection runs KT_FtpActGetDirect there.
class KT_API KT_FtpDirectSource {
public:
    virtual ~KT_FtpDirectSource();
    // False when the source half could not be started.
    virtual bool start_source(const KT_String& src_path, std::int64_t offset) = 0;
};

// The source half: RETR on the connection that holds the passive address of an earlier PASV.
class KT_API KT_FtpActGetDirect : public KT_FtpActTrans {
public:
    KT_FtpActGetDirect(const KT_String& path, std::int64_t offset) : path_(path), offset_(offset) {}

protected:
    bool exec() override;
    KT_String cmd_line() override;
    bool reply_ends_data() const override { return true; }
    bool direct_addr(KT_InetAddr&) override { return true; }

private:
    KT_String path_;
    std::int64_t offset_;
};

// The destination half: PORT or EPRT with the source server's passive address, REST when
// resuming, STOR or APPE; once the command is accepted the source half is started.
class KT_API KT_FtpActPutDirect : public KT_FtpActTrans {
public:
    KT_FtpActPutDirect(const KT_InetAddr& partner, const KT_String& src_path,
                       const KT_String& dst_path, KT_FtpDirectSource* source, std::int64_t offset);

    void set_srv_check_ok(bool ok) { srv_check_ok_ = ok; }

protected:
    bool exec() override;
    KT_String cmd_line() override;
    bool reply_ends_data() const override { return true; }
    bool direct_addr(KT_InetAddr& address) override;
    bool after_cmd() override;

private:
    KT_InetAddr addr_;
    KT_String src_path_;
    KT_String dst_path_;
    KT_FtpDirectSource* source_;
    std::int64_t offset_;
    bool srv_check_ok_ = false;
};

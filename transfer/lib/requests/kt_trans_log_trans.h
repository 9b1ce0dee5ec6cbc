// KT_TransLogTrans: the journal of one transfer request. After the header of KT_TransLog it holds
// the request's status, its times, its history flag and its parameter record, then the kind's
// own fields, then the records appended while the request runs (kt_trans_log_records.h).
//
// Body (file offsets, little-endian):
//   75  4  u32 request status          (rewritten in place)
//   79  1  u8 matches flag             (rewritten in place)
//   80  4  u32 label                   } only in a journal with its own parameters (a top-level
//   84  8  i64 start time              } request: no link to a parent journal); a child journal
//   92  8  i64 finish time, -1 unset   } holds its top request's record in memory only and has
//  100  1  u8 history flag             } its kind's fields at offset 80
//  101  .. parameter record (rewritten in place, same length)
//   ..  .. the kind's fields, then records until the end of the file
//
// Every change is on the disk before it replaces the value in memory. When the journal is read
// back, a later record of the same key replaces an earlier one, and a record cut short at the end
// is dropped: the file is cut back to the last whole record, where the next one is appended.
//
// Each request kind derives its journal from this class: it supplies type(), the parameter record
// (params_impl) and its own fields (write_kind, read_kind), and may read further record types
// (read_elem).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/kt_err_handler.h"
#include "core/kt_export.h"
#include "core/kt_file_data.h"
#include "core/kt_informer.h"
#include "core/kt_path.h"
#include "core/kt_string.h"
#include "core/kt_time.h"
#include "core/kttl_list.h"
#include "model/kt_req_records.h"
#include "model/kt_trans_log_params.h"
#include "requests/kt_trans_log.h"
#include "requests/kt_trans_log_records.h"

class KT_MsgReqLog;

class KT_API KT_TransLogTrans : public KT_TransLog {
public:
    static bool end_status(std::uint32_t s) {
        return s >= KT_REQ_STAT_READY && s <= KT_REQ_STAT_CANCELLED;
    }

    // What some_processed asks for.
    enum ProcCheck : std::uint8_t { kProcNone = 0, kProcDone = 1, kProcNotDone = 2 };
    // Commands on one file-operation record.
    enum LogCmd : std::uint8_t { kCmdPause = 1, kCmdResume = 2, kCmdSkip = 3 };

    explicit KT_TransLogTrans(const KT_String& file_name);
    ~KT_TransLogTrans() override;

    // A new journal, with this journal as its own error handler.
    [[nodiscard]] bool create();
    [[nodiscard]] bool restore(std::uint8_t* type_out = nullptr);
    // Starts the journal again from nothing under the same name (label and link are kept; the
    // history flag only when `keep_hist`).
    [[nodiscard]] virtual bool restart(bool keep_hist);
    // Closes the journal and deletes its file, which must lie in the journal folder.
    [[nodiscard]] virtual bool del_log();
    // Deletes the sub-journals that file-operation records name, those in the journal folder
    // only; a name outside it is left alone and counted in `outside`.
    [[nodiscard]] virtual bool del_sublogs(unsigned* outside = nullptr);
    // Empties the record lists.
    void cleanup();

    // ---- head fields ----
    std::uint32_t req_status() { return locked(status_); }
    [[nodiscard]] bool set_req_status(std::uint32_t status);
    [[nodiscard]] bool set_matches(bool on);
    bool matches_flag() { return locked(matches_); }
    void set_tm_started();
    KT_Time tm_started() { return locked(tm_started_); }
    [[nodiscard]] bool set_tm_finished();
    KT_Time tm_finished() { return locked(tm_finished_); }
    // The scheduled start of a journal with its own parameters; unset when it has none, or when
    // its parameters schedule nothing (KT_FileReqTransParams::scheduled).
    KT_Time tm_start();
    // The parameters schedule nothing any more (the request starts now); rewritten in place.
    [[nodiscard]] bool clr_schedule();
    bool req_hist() { return locked(hist_); }
    [[nodiscard]] bool set_req_hist(bool on);
    std::uint32_t label() { return locked(label_); }
    // Gives the journal the next label when it has none; the label.
    std::uint32_t set_label_id();
    static void set_new_label_id(std::uint32_t label);
    // The request whose log the user is viewing (0: none); process-wide.
    static std::uint32_t id_log_req();
    static void set_id_log_req(std::uint32_t id);
    std::uint32_t srt() { return locked(srt_); }
    void set_fileop(std::uint32_t op);
    std::uint32_t fileop() { return locked(fileop_); }
    void set_eh(KT_ErrHandler* eh);
    // Whether the journal keeps the parameter record in its file (a top-level request).
    bool own_params() const { return id_master() == 0 && !has_link(); }

    // ---- parameters ----
    // A copy owned by the caller.
    std::unique_ptr<KT_FileReqTransParams> clone_params();
    // Replaces the record; a journal with its own parameters rewrites it in place first, and
    // refuses a record whose length differs from the one written.
    [[nodiscard]] bool set_trans_params(const KT_FileReqTransParams& params);
    bool forced_exec();
    bool no_hist();
    KT_String name();
    KT_String id_ret();

    // ---- status and messages ----
    // The newest of the three newest messages that is a non-empty error or warning, or "".
    KT_String last_err();
    // The newest non-empty warning of all messages (since retry_warned), or "".
    KT_String last_warn();
    // How many warnings were recorded, repeats counted (since retry_warned, if it was called).
    unsigned warn_count();
    // What a request that ended Ready left not done: the newest warning; for a journal that
    // holds none but has entries skipped after their errors (written before warnings had a kind
    // of their own, its skips are errors), how many; else "".
    KT_String ready_reason();
    // How many parts a request that ended Ready left not done: its warnings, else its entries
    // skipped after their errors.
    unsigned not_done_count();
    KT_String last_msg(KT_Time* time = nullptr);
    virtual void set_paused(bool paused);
    // An active status (running, paused) becomes `status` (the request's own ends first).
    [[nodiscard]] bool clr_running_status(std::uint32_t status);
    // Puts the label, the start and finish times and the last error into a snapshot; for a
    // request that ended Ready its ready_reason and not_done_count instead.
    void get_info(KT_FileReqInfo& info);
    // Writes the automation result files of a top-level request that reached a final status: the
    // result-file name of its parameters (once a run: a request that ended before has answered
    // its own command) and those of the commands that joined it since it last
    // ended (answer_also), each with success for Ready, the status word and the reason: for
    // Ready its ready_reason (an error that a later try made good is no reason), for any other
    // status the last error. The journal file is closed first. Child journals and journals without
    // a result-file name to write write nothing (true); false when a file could not be written.
    [[nodiscard]] bool send_result(std::uint32_t status);
    // A command whose request joined this one (a duplicate) waits for its result file: the next
    // send_result writes it too. Kept in memory only; an empty name or one already waiting is
    // ignored.
    void answer_also(const KT_String& result_file);

    // ---- answers ----
    [[nodiscard]] bool set_answer(const KT_TransLogFileGrpAns& answer);
    std::uint8_t answer(std::uint8_t kind, const KT_PathDef& path);
    // Clears the current answer of the records of that kind (any kind for 0) and path.
    [[nodiscard]] bool clr_answer(std::uint8_t kind, const KT_PathDef& path);

    // Asks the user a question of kind 1 to 4 (KT_LOG_ASK) about an entry through the informer,
    // unless `answer` is already yes (1) or no (2), and records the reply: yes and no for the
    // path, yes-to-all and no-to-all for every path (`for_all` set); a "no" to skipping an entry
    // after an error is not recorded. A closed dialog asks again, at most kMaxAsks times. A
    // journal with forced execution answers yes without asking or recording. When the informer
    // cannot reach a user, overwriting and deleting are answered no (recorded, with a message
    // saying why). False for another kind, when no reply came, or when the answer could not be
    // recorded.
    static constexpr unsigned kMaxAsks = 16;
    [[nodiscard]] bool prompt(std::uint8_t kind, std::uint8_t& answer, bool& for_all,
                              const KT_PathDef& path, KT_Informer& informer,
                              const KT_FileData& entry, KT_ASK ask, void* context);
    // Whether the overwrite question is the explicit one ("Are you sure ...").
    virtual bool overwrite_exp() { return false; }
    // Every line of the journal: answers, messages, file operations; kinds add their own.
    virtual bool get_log_impl(KT_FileReqLog& log, ProcCheck check) {
        return add_log_lines(log, check);
    }

    // Puts a log line for every answer, message and file-operation record into the log (answers
    // and messages whose time is unset are left out) and marks the log as holding lines. An error
    // message also becomes the log's last error. File operations that satisfy `check` are marked
    // (0x10).
    [[nodiscard]] bool add_log_lines(KT_FileReqLog& log, ProcCheck check = kProcNone);

    // ---- the request log on display ----
    // The user interface shows the log of one request family at a time: the query that asked
    // for it last, the family's request (id_log_req) and which entries the query marks; all
    // process-wide.
    static std::uint32_t id_log_query();
    // The marking check of the query for a request of that status: none until it has ended.
    static ProcCheck log_proc(KT_REQ_STAT status);
    // No log is on display any more.
    static void clr_req_query();
    // Whether the log on display is this journal's (`own`) or its family's (the master's id,
    // or its own for a top journal).
    bool log_this(bool own);
    // Answers a log query: a new query (not 0) puts this journal's family on display, marking
    // with `check`. While the family is on display a log message goes through `informer`: with
    // the information record when one is given, the request's status, and all lines when
    // `flags` has KT_FILE_REQ_LOG_LINES. Nothing is sent without an informer or for another
    // family. False when the lines could not be gathered.
    [[nodiscard]] bool get_log(KT_Informer* informer, std::uint32_t query, std::uint8_t flags,
                               ProcCheck check, const KT_FileReqInfo* info, KT_REQ_STAT status);
    // Fills a log with all lines (the old ones dropped) while the family is on display; a log of
    // another family is left empty.
    [[nodiscard]] bool get_log(KT_FileReqLog& log);
    // When this journal's log is on display: a message that clears it, and no log is on display.
    void log_clr(KT_Informer* informer);
    // Where the log messages of changes go while a family's log is on display (the transfer
    // manager's informer); null: nowhere. Process-wide.
    static void set_log_informer(KT_Informer* informer);
    static KT_Informer* log_informer();
    // The owning request's status changed: while this journal's own log is on display, a message
    // with the status and its word; before the first record also the operation word, the
    // description and the start time.
    void req_status_changed(KT_REQ_STAT status, const char16_t* operation, const KT_String& descr);

    // ---- messages ----
    // Records a message, or counts a repeat of a recent one (see the .cpp for the search).
    [[nodiscard]] bool add_msg(const KT_String& text, std::uint8_t kind, bool search);
    // Records a warning (KT_LOG_MSG_WARN): a part of the request that stays not done.
    template <class... A>
    [[nodiscard]] bool add_warn(const char16_t* format, const A&... args) {
        std::u16string text = kt_format(format, args...);
        if (text.size() > KT_ErrHandler::kMaxText) text.resize(KT_ErrHandler::kMaxText);
        return add_msg(KT_String(std::u16string_view(text)), KT_LOG_MSG_WARN, true);
    }
    bool nomsgs();
    unsigned msg_count();

    // ---- locks ----
    [[nodiscard]] bool set_lck(const KT_TransLogFileGrpLck& lock);
    // Appends a copy of every lock record.
    [[nodiscard]] bool get_lcks(std::vector<KT_TransLogFileGrpLck>& out);
    // The token of the deepest lock above the path (the path itself counts when `inclusive`).
    KT_String lck_tkn(const KT_PathDef& path, bool inclusive);

    // ---- file operations ----
    [[nodiscard]] bool set_status(const KT_TransLogFileGrpFop& record, std::uint32_t* seq_out);
    // The state of the record of that path, 0 when none.
    std::uint8_t status(const KT_PathDefDir& path, KT_String* sub_out, std::uint32_t* skip_out,
                        bool* found_out);
    [[nodiscard]] bool set_id_req_child(const KT_PathDefDir& path, std::uint32_t id);
    // Counts an error of the entry: 2 (too many errors) once `limit` errors were counted, else
    // the record's skip reason (0 counts the error).
    virtual std::uint32_t inc_err(const KT_PathDefDir& path, std::uint32_t limit);
    virtual bool some_processed(ProcCheck check);
    // Whether a warning was recorded or an entry was skipped after its errors.
    bool some_skipped();
    // How many entries were skipped after their errors.
    virtual unsigned skip_count();
    // Whether an entry skipped after its errors keeps data that a rerun goes on from.
    virtual bool keeps_skipped_data() { return false; }
    // Whether a record names that sub-journal.
    virtual bool tmp_used(const KT_String& full_name, bool take_lock = true);
    // Appends the full name of every sub-journal that a file-operation record names. A kind
    // that names sub-journals in records of its own adds them, as it answers tmp_used for them.
    virtual void sub_names(std::vector<KT_String>& out);
    // Pauses, resumes or skips the record with that sequence number.
    [[nodiscard]] virtual bool log_cmd(std::uint32_t seq, LogCmd cmd);
    unsigned fop_count();
    // The path and state of every file-operation record of that operation, in path order.
    struct FopState {
        KT_PathDefDir path;
        std::uint8_t state = 0;
    };
    std::vector<FopState> fop_states(std::uint8_t op);

protected:
    // Under lock(): the entries warned of so far are tried again (a run took the request up),
    // so their warnings no longer count for what it leaves not done.
    void retry_warned_locked() { warn_from_ = msgs_.size(); }
    // A log message of a change, made only while this journal's family is on display and a log
    // informer is set, and sent when it goes out of scope if it carries lines or flags. Declared
    // before a journal lock guard it goes out after the lock is released.
    class LivePost {
    public:
        explicit LivePost(KT_TransLogTrans& journal, bool own = false);
        ~LivePost();
        LivePost(const LivePost&) = delete;
        LivePost& operator=(const LivePost&) = delete;
        // The message's log, null when nothing is to be sent.
        KT_FileReqLog* log();

    private:
        KT_Informer* informer_ = nullptr;
        std::unique_ptr<KT_MsgReqLog> msg_;
    };
    std::unique_ptr<KT_MsgReqLog> new_log_msg();

    // The kind's parameter record (never null).
    virtual KT_FileReqTransParams* params_impl() = 0;
    // Called by set_req_status after the change is on the disk.
    virtual void changing_status(std::uint32_t old_status, std::uint32_t new_status);
    // The lines whose texts depend on whether the request has ended, under lock(): every
    // file-operation line; kinds add their own.
    virtual bool add_status_lines(KT_FileReqLog& log);
    // Every file-operation line, under lock(), with the check of the request's status.
    bool add_fop_lines(KT_FileReqLog& log);
    // The kind's own fields after the head.
    virtual bool write_kind(KT_Stream&) { return true; }
    virtual bool read_kind(KT_TransLogIn&) { return true; }
    // A record of another type than 1 to 4; set `go_on` to read further.
    virtual bool read_elem(std::uint32_t type, KT_TransLogIn& in, bool& go_on);
    // An error report: recorded as a message, code 2 passed on to the external handler.
    void process_err(unsigned char code, const KT_String& text) override;

    bool write_data(KT_Stream& out) final;
    bool read_data(KT_TransLogIn& in) final;

    // Appends a record (already given its sequence number) at the end, under lock().
    [[nodiscard]] bool append(const KT_Stream& record, std::int64_t& pos);
    // Gives a new record the next sequence number and appends it.
    template <class R>
    [[nodiscard]] bool append_record(R& record) {
        record.seq = srt_ + 1;
        KT_Stream out(128);
        if (!record.write_bin(out) || !append(out, record.pos)) return false;
        took_seq(record.seq);
        return true;
    }
    void took_seq(std::uint32_t seq) {
        if (seq > srt_) srt_ = seq;
    }
    // In-place write of a field, under lock().
    bool patch_field(std::int64_t at, const unsigned char* bytes, std::size_t n) {
        return patch(at, bytes, n);
    }
    // The request status and the file operation, under lock().
    std::uint32_t status_locked() const { return status_; }
    std::uint32_t fileop_locked() const { return fileop_; }
    void set_fileop_locked(std::uint32_t op) { fileop_ = op; }
    // Deletes a file inside the journal folder (del_inside), under lock().
    bool del_file(const KT_String& full_name);
    // A log command on a record's paused flag and skip reason (the latter at `skip_at` in the
    // file), under lock(); the record's lock is taken here.
    bool run_log_cmd(LogCmd cmd, std::mutex& record_lock, bool& paused, std::uint32_t& skip,
                     std::int64_t skip_at);

private:
    struct AnsKey {
        std::uint8_t kind;
        KT_PathDef path;
        bool operator<(const AnsKey& o) const {
            if (kind != o.kind) return kind < o.kind;
            return path < o.path;
        }
    };
    using AnsMap = std::map<AnsKey, std::unique_ptr<KT_TransLogFileGrpAns>>;
    using LckMap = std::map<KT_PathDefDir, std::unique_ptr<KT_TransLogFileGrpLck>>;
    using FopMap = std::map<KT_PathDefDir, std::unique_ptr<KT_TransLogFileGrpFop>>;

    bool read_head(KT_TransLogIn& in);
    bool read_records(KT_TransLogIn& in);
    bool add_read(std::uint32_t type, KT_TransLogIn& in, std::int64_t pos, bool& whole);
    // A copy of a member taken under lock().
    template <class T>
    T locked(const T& field) {
        std::lock_guard guard(lock());
        return field;
    }
    // Writes a one-byte flag at its position; memory takes it once written.
    bool set_flag(std::int64_t pos, bool on, bool& field);
    // `written` gets the record that was appended or counted again.
    bool add_msg_locked(const KT_String& text, std::uint8_t kind, bool search,
                        KT_TransLogFileGrpMsg** written);
    // The reply when no user can be asked: overwriting and deleting are refused (the refusal is
    // recorded as a message; 0 when that failed), other questions take their default yes when
    // the program is not interactive and no when the user interface has no question hook.
    KT_ANS unasked_reply(std::uint8_t kind, const KT_String& question);
    KT_TransLogFileGrpFop* find_fop(const KT_PathDefDir& path);
    // A file operation counts as processed (under lock()).
    bool fop_done(const KT_TransLogFileGrpFop& rec) const;
    bool add_fop_line(KT_FileReqLog& log, KT_TransLogFileGrpFop& rec, ProcCheck check);
    // One line of a record, under lock(); the answer line needs a stamped answer.
    bool add_ans_line(KT_FileReqLog& log, const KT_TransLogFileGrpAns& rec);
    bool add_msg_line(KT_FileReqLog& log, const KT_TransLogFileGrpMsg& rec);

    AnsMap ans_;
    std::vector<std::unique_ptr<KT_TransLogFileGrpMsg>> msgs_;
    // The first message whose warnings count for what the request left not done: the entries
    // that earlier runs warned of are tried again by a run that took the request up.
    std::size_t warn_from_ = 0;
    LckMap lcks_;
    FopMap fops_;

    std::uint32_t label_ = 0;
    // Whether the result file of the own parameters was written in this run; the result files of
    // joined commands still to write.
    bool own_answered_ = false;
    std::vector<KT_String> joined_results_;
    KT_Time tm_started_;
    KT_Time tm_finished_;
    KT_ErrHandler* eh_ = nullptr;

    std::int64_t pos_status_ = 0;
    std::int64_t pos_params_ = 0;
    std::int64_t len_params_ = 0;
    std::int64_t pos_hist_ = 0;
    std::int64_t pos_end_ = 0;
    std::int64_t pos_finished_ = 0;
    std::int64_t pos_matches_ = 0;

    bool paused_ = false;
    bool hist_ = false;
    bool matches_ = false;
    std::uint32_t status_ = KT_REQ_STAT_QUEUED;
    std::uint32_t fileop_ = 0;
    std::uint32_t srt_ = 0;
};

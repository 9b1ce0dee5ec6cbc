// KT_TransLogTransCp: the journal (type 2) of a copy request: plain copy, move, synchronise,
// mirror, compare and the file operations that fetch a file to work on it. After the common body
// (kt_trans_log_trans.h, which ends with the copy parameter record) it holds, little-endian:
//   u32 file operation, the source and destination file managers (KT_FileManId), the source and
//   destination file sets (KT_TransFileSet), u8 phase (rewritten in place), i64 time of the last
//   mirror pass (-1 none; rewritten in place)
// then the records, among them one copy record (kt_trans_log_records_cp.h) per file or directory
// handled. A record names the entry's subordinate journal: the per-file sub-journal of a file
// (whose head is linked back to the record) or the child copy journal of a directory.
//
// Phases: 0 transfer; 1 a file operation that works on fetched files waits (edit until the user
// confirms the upload); 2 write-back of changed files, source and destination sides exchanged;
// 3 done.
//
// Subordinate journal names are stored relative to the journal folder; only files inside that
// folder are ever deleted, whatever a (damaged) journal names.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "core/kt_ds_id.h"
#include "core/kt_export.h"
#include "core/kt_path.h"
#include "core/kt_string.h"
#include "core/kt_time.h"
#include "core/kt_trans_log_cp.h"
#include "core/kttl_list.h"
#include "model/kt_req_params.h"
#include "model/kt_trans_file_set.h"
#include "requests/kt_trans_log_records_cp.h"
#include "requests/kt_trans_log_trans.h"

class KT_API KT_TransLogTransCp : public KT_TransLogTrans, public KT_TransLogCpOwner {
public:
    enum Phase : std::uint8_t { kTransfer = 0, kWait = 1, kWriteBack = 2, kDone = 3 };

    KT_TransLogTransCp(const KT_String& file_name, const KT_TransFileSet& src,
                       const KT_TransFileSet& dst, const KT_FileReqTransParamsCp& params);
    ~KT_TransLogTransCp() override;

    std::uint8_t type() const override { return KT_LOG_TRANS_CP; }
    // The journal types a copy journal links to: sub-journals, child copy and delete journals.
    static bool can_contain(std::uint8_t type) {
        return type == KT_LOG_CP || type == KT_LOG_TRANS_CP || type == KT_LOG_DEL;
    }

    void set_ids(const KT_FileManId& src, const KT_FileManId& dst);
    KT_FileManId id_man_src();
    KT_FileManId id_man_dst();

    // ---- parameters
    KT_FileReqTransParamsCp params();
    bool mirror();
    bool synchro();
    // 0 unless the operation is compare: 1 exact, 2 ignore case, 3 ignore white space, 4 both.
    std::uint32_t cmp_type();
    // The automatic-lock bit of HTTP data sources that belongs to the file operation.
    std::uint16_t lock_auto();
    // Destination names are converted for plain transfers only.
    bool can_conv_dst();
    bool overwrite_exp() override;
    // Whether a question of that kind is answered yes without asking: overwriting in the
    // write-back phase, deleting when the parameters force execution.
    bool forced_exec(std::uint8_t kind);
    using KT_TransLogTrans::forced_exec;

    // ---- sides (exchanged in the write-back phase; path_src_const never)
    KT_PathDef path_src();
    KT_PathDef path_dst();
    KT_PathDef path_src_const();
    KT_TransFileSet set_src();
    KT_TransFileSet set_dst();
    // The source file names; false (none) for a journal linked to a parent and for the file
    // operations find to upper case. The destination names; false when there are none.
    bool files_cp_src(KTTL::KT_ListVal<KT_String>& out);
    bool files_cp_dst(KTTL::KT_ListVal<KT_String>& out);
    // Records the two folders as description messages ("Source: ...", "Destination: ...") built
    // with each side's path rules; `shown` becomes true unless the operation is find.
    [[nodiscard]] bool add_info(const KT_PathMan& src_rules, const KT_PathMan& dst_rules,
                                bool& shown);
    // While the request neither runs nor is paused and either set differs: both are taken.
    bool set_sets(const KT_TransFileSet& src, const KT_TransFileSet& dst);

    // ---- phase
    std::uint8_t phase();
    void set_phase(std::uint8_t phase);
    // The phase whose records the record accessors and the log use: the current one, the
    // transfer's while waiting, the last working phase's once done.
    std::uint8_t rec_phase();
    // Whether the request moves file data (`content`: the filter has content conditions).
    bool copy(bool content);
    // 0 to 3, or 0 to 1 to 2 to 3 for operations that change fetched files; rewritten in place.
    [[nodiscard]] bool next_phase();
    KT_Time tm_last_cp();
    [[nodiscard]] bool set_tm_last_cp(const KT_Time& time);

    // ---- copy records (paths whole; the records store them relative where they can)
    // Stores an entry's state from a probe (kind, paths, status, comparison, source size, time
    // text, tag, message, subordinate name): an existing record takes it in place, else a new
    // record is appended. `seq_out` gets the record's sequence number.
    [[nodiscard]] bool set_status(const KT_TransLogFileGrpFopCp& probe, std::uint32_t* seq_out);
    using KT_TransLogTrans::set_status;
    // set_status for several probes in their order, the file left as by one call each: the
    // status parts of existing records that lie close together are written in one go (the
    // bytes between them rewritten as they are), any other probe by itself. Nothing is synced.
    [[nodiscard]] bool set_statuses(std::span<const KT_TransLogFileGrpFopCp* const> probes);
    // Records this far apart at most, and a stretch this long at most, go in one write.
    static constexpr std::int64_t kNearRecords = 4096;
    static constexpr std::int64_t kStatusSpanMax = std::int64_t{1} << 20;
    [[nodiscard]] bool set_props_dst(const KT_PathDefDir& src, std::int64_t size,
                                     const KT_Time& time);
    [[nodiscard]] bool update_prog(const KT_PathDefDir& src, std::int32_t percent,
                                   std::int64_t transferred, std::int64_t total);
    // The status of the current phase's record (0 without one) and the asked fields.
    std::uint8_t status(const KT_PathDefDir& src, KT_String* sub, std::int64_t* size,
                        KT_String* tm_text, KT_String* tag, std::uint32_t* skip);
    using KT_TransLogTrans::status;
    std::uint32_t skipped(const KT_PathDefDir& src);
    // 5 (not completely transferred) for a phase-0 record that is not done, else 0; `child`
    // gets the record's child request.
    std::uint32_t skip_del(const KT_PathDefDir& src, KT_FileReq** child = nullptr);
    // Binds a child copy request (not owned) to the current phase's record; the one bound before
    // is released: marked for forced deletion and its queue woken. Null releases alone.
    [[nodiscard]] bool set_req_cp(const KT_PathDefDir& src, KT_FileReq* child);
    // Binds a child rebuilt from its journal to the record (of any phase) that names that
    // journal as its subordinate; false when no record names it.
    [[nodiscard]] bool bind_child(const KT_String& full_name, KT_FileReq* child);
    // Forgets a child that goes away (nothing is released).
    void unbind_child(const KT_FileReq* child);
    // The child request of the current phase's record (null without one) and its subordinate
    // journal's name.
    KT_FileReq* req_cp(const KT_PathDefDir& src, KT_String* sub = nullptr);
    // Bytes done and to do over all records: a finished record counts its total, one with
    // nothing known its transferred bytes, a sending one its total when downloads count (else
    // transferred), a receiving one its transferred bytes when downloads count (else 0). Totals
    // come from the records with a child request; -1 when one is unknown or fewer children than
    // `expected` are bound.
    void sum_sz(std::int64_t& done, std::int64_t& total, bool count_down, unsigned expected);
    // The bytes done of sum_sz alone, kept as running totals: constant time however many records.
    std::int64_t done_sz(bool count_down);
    // Releases every child request and empties the id lists and paused flags.
    void truncate_cp();
    std::uint32_t inc_err(const KT_PathDefDir& src, std::uint32_t limit) override;
    [[nodiscard]] bool log_cmd(std::uint32_t seq, LogCmd cmd) override;
    // Who carries out the entry of the copy record with that sequence number: the id of its
    // child copy request (0: none) and the ids of the requests queued for it at the source and
    // the destination. False when no copy record has that number.
    bool log_ctrl_ids(std::uint32_t seq, std::uint32_t& child, std::vector<std::uint32_t>& src,
                      std::vector<std::uint32_t>& dst);
    bool some_processed(ProcCheck check) override;
    unsigned skip_count() override;
    // The last name of every record's source path.
    void rm_tmp_files(std::vector<KT_String>& names);
    // Whether the local file differs from the destination recorded for the phase-0 record.
    bool fop_changed(const KT_PathDefDir& src, const KT_String& local_file);
    // Whether any record with a destination and a known destination time names a local file
    // (built with `rules`) that changed in the sense of fop_changed.
    bool some_changed(const KT_PathMan& rules);
    // What the request log shows of a record: the display kind (the status, 2 and 3 for the
    // request's end, 7 for a warning), the display flags (8, 11 while running, 13 paused), the
    // status text and the percentage (-1 none). `copy_data`: the request moves file data.
    struct View {
        std::uint8_t kind = 0;
        std::uint8_t flags = 8;
        KT_String text;
        std::int32_t percent = -1;
    };
    bool view(const KT_PathDefDir& src, bool copy_data, View& out);
    // A copy of the current phase's record with whole paths.
    bool record(const KT_PathDefDir& src, KT_TransLogFileGrpFopCp& out);
    unsigned cp_count();

    // ---- file operations
    // Runs the file operation on a transferred file, in the transfer phase only (plain copies
    // do nothing): the local name of `dst` is built with the destination's path rules; replace
    // and the line-end and case conversions rewrite it (`confirm` agrees before the rewrite
    // takes the file's place); find and compare do nothing; open, view, edit, print and the
    // others set `announce` for the caller to hand the file to the client. Afterwards the
    // record of `src` takes the file's size and update time, or -1 for both when it changed,
    // so the write-back phase sees it as changed.
    [[nodiscard]] bool exec_fileop(const KT_PathDefDir& src, const KT_PathDefDir& dst,
                                   const KT_PathMan& rules, KT_Stoppable* stop,
                                   KT_ReplaceMan* confirm, bool& announce);

    // ---- subordinate journals
    // Links a sub-journal's head to the record with that sequence number.
    [[nodiscard]] bool link_sublog(KT_TransLogCp& sub, std::uint32_t seq);
    // For the current phase's record: resets its status part when asked, then clears its
    // subordinate name in place and deletes that file when it lies in the journal folder.
    [[nodiscard]] bool del_sublog(const KT_PathDefDir& src, bool reset);
    // Closes the sub-journal's file, then the above without reset for its source path.
    [[nodiscard]] bool del_sublog(KT_TransLogCp& sub);
    [[nodiscard]] bool del_sublogs(unsigned* outside = nullptr) override;
    // The current phase's record of `src`, done, names a data area that is gone (renamed into
    // place): it stops naming it here, so that the journal's deletion does not look for it. The
    // journal's file keeps the name; a run that loads it finds the area gone, as this one did,
    // and never resumes a done record. A record not done, or bound to a child, is left alone.
    void forget_gone_area(const KT_PathDefDir& src);
    // Deletes the sub-journals of files whose transfer never began (their data areas hold no
    // byte) and resets their records, so that a request that ended leaves no empty data area
    // beside a destination; a later run copies those files anew. Sub-journals with data stay.
    [[nodiscard]] bool drop_unbegun_sublogs();
    // The files of the current phase skipped after errors are to be tried again (a failed
    // request taken up by a rerun): their records go back in progress when they name a
    // sub-journal, so the data received stay and the next try goes on behind them, else to not
    // begun; their error counts start anew, and their warnings no longer count for what the
    // request leaves not done. A request that had ended ready runs its last working phase
    // again.
    [[nodiscard]] bool reopen_skipped_errors();
    // A file skipped after its errors (a server that was lost, say) whose record still names
    // its sub-journal: what arrived stays for a rerun.
    bool keeps_skipped_data() override;
    // del_sublog with reset for the source path of a destination path.
    [[nodiscard]] bool file_del(const KT_PathDefDir& dst);
    [[nodiscard]] bool restart(bool keep_hist) override;
    [[nodiscard]] bool del_log() override;
    // Deletes the local leftovers of file operations that fetch files to work on them (edit,
    // replace and the conversions, find with content conditions) between managers that are not
    // both local: every record's destination, its local name built with `rules`, in passes until
    // one deletes nothing (emptied directories go in the next). Only names inside the journal
    // folder are deleted. False when a name cannot be built.
    [[nodiscard]] bool del_zombies(const KT_PathMan& rules);
    // del_zombies with the destination manager's path rules, then del_log.
    [[nodiscard]] bool del_log(const KT_PathMan& rules);
    // The common pause, then every record's paused flag follows it.
    void set_paused(bool paused) override;
    bool tmp_used(const KT_String& full_name, bool take_lock = true) override;
    // The common records' sub-journals, then what each copy record names: a file's sub-journal
    // or bare data area, a folder's child journal.
    void sub_names(std::vector<KT_String>& out) override;
    // Drops the records; the sets too when asked.
    void cleanup_cp(bool clear_sets);

    // KT_TransLogCpOwner: the progress of a sub-journal.
    void sub_progress(const KT_PathDefDir& src, std::int32_t percent, std::int64_t count,
                      std::int64_t size) override;

protected:
    KT_FileReqTransParams* params_impl() override { return &params_; }
    bool write_kind(KT_Stream& out) override;
    bool read_kind(KT_TransLogIn& in) override;
    bool read_elem(std::uint32_t type, KT_TransLogIn& in, bool& go_on) override;
    // The common lines, then one copy line (KT_FILE_REQ_LOG_COPY) per entry of the current
    // phase: its name, display kind, status text and percentage, marked (0x10) when it passes
    // `check`.
    bool get_log_impl(KT_FileReqLog& log, ProcCheck check) override;
    bool add_status_lines(KT_FileReqLog& log) override;

private:
    struct Key {
        std::uint8_t kind;
        bool rel;
        KT_PathDefDir path;
        bool operator<(const Key& o) const {
            if (kind != o.kind) return kind < o.kind;
            if (rel != o.rel) return !rel;
            return path < o.path;
        }
    };
    // A source path read as its record's key without the key being built: the names of `path`
    // from `skip` on (those below the request's source folder when `rel`).
    struct KeyView {
        std::uint8_t kind;
        bool rel;
        const KT_PathDefDir* path;
        unsigned skip;
    };
    // Orders keys and views alike, so that a view finds its record.
    struct KeyLess {
        using is_transparent = void;
        bool operator()(const Key& a, const Key& b) const { return a < b; }
        bool operator()(const Key& a, const KeyView& b) const { return cmp(a, b) < 0; }
        bool operator()(const KeyView& a, const Key& b) const { return cmp(b, a) > 0; }
        static int cmp(const Key& a, const KeyView& b);
    };
    using CpMap = std::map<Key, std::unique_ptr<KT_TransLogFileGrpFopCp>, KeyLess>;

    // A path below `dir` as the names under it (true), else the path whole (false).
    static bool stored_of(const KT_PathDef& dir, const KT_PathDefDir& whole, KT_PathDefDir& out);
    static KT_PathDefDir whole_of(const KT_PathDef& dir, const KT_PathDefDir& stored, bool rel);
    KeyView key_of(std::uint8_t kind, const KT_PathDefDir& src) const;
    // The phase whose records the record accessors and the log use, under lock(): the current
    // one, the transfer's while waiting, and the last working phase's once done.
    std::uint8_t rec_phase_locked() const;
    // The record of (kind, source path), under lock().
    KT_TransLogFileGrpFopCp* find(std::uint8_t kind, const KT_PathDefDir& src);
    bool copy_locked(bool content);
    bool del_sublog_locked(KT_TransLogFileGrpFopCp& rec, bool reset);
    bool processed(const KT_TransLogFileGrpFopCp& rec, ProcCheck check) const;
    View view_of(const KT_TransLogFileGrpFopCp& rec, bool copy_data) const;
    // The copy line of a record, under lock(): always when `whole` (the whole log is built),
    // else only when it differs from what the log on display last showed.
    bool add_cp_line(KT_FileReqLog& log, KT_TransLogFileGrpFopCp& rec, ProcCheck check, bool whole);
    // The line of a changed record for the log on display (a no-op without one), under lock().
    void post_cp_line(LivePost& post, KT_TransLogFileGrpFopCp& rec);
    // set_status's work under lock().
    bool set_status_locked(LivePost& post, const KT_TransLogFileGrpFopCp& probe,
                           std::uint32_t* seq_out);
    // The status parts of existing records: memory, then the file (set_statuses).
    bool patch_statuses(
        LivePost& post,
        const std::vector<std::pair<KT_TransLogFileGrpFopCp*, const KT_TransLogFileGrpFopCp*>>&
            run);
    static bool changed(const KT_TransLogFileGrpFopCp& rec, const KT_String& local_file);
    // The text of a record whose work is done, by the file operation.
    void done_text(const KT_TransLogFileGrpFopCp& rec, const char16_t* word, bool running,
                   View& v) const;
    // What a record adds to the bytes done of sum_sz (-1 counts nothing).
    static std::int64_t done_of(const KT_TransLogFileGrpFopCp& rec, bool count_down);
    // Adds (`sign` 1) or takes away (-1) a record's share of the running totals, under lock().
    void count_done(const KT_TransLogFileGrpFopCp& rec, int sign);
    // Marks a released child for forced deletion and wakes its queue.
    static void release(KT_FileReq* child);
    void release_all();

    KT_FileReqTransParamsCp params_;
    KT_TransFileSet set_src_;
    KT_TransFileSet set_dst_;
    KT_FileManId id_src_;
    KT_FileManId id_dst_;
    std::uint8_t phase_ = kTransfer;
    KT_Time tm_last_cp_;
    std::int64_t pos_phase_ = 0;
    std::int64_t pos_tm_last_cp_ = 0;
    CpMap cps_;
    // The bytes done over cps_, counted both ways (downloads counted, or not), under lock().
    std::int64_t done_down_ = 0;
    std::int64_t done_up_ = 0;
};
